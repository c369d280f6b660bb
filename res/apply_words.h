#pragma once

#include <string>
#include <string_view>

#include "plan/plan_application.h"
#include "res/exchange_words.h"

namespace brindlemoor {

// The words for a device's result, as the table and the report give them.
std::string_view ApplyResultWords(ApplyResult result);

// Why a device ended as it did; empty where its result says it all. UTF-8,
// may hold device texts.
std::string ApplyWhyWords(const DeviceApplication& device);

// "SN A, DHCP 1, STATIC IP x": values by the English headings of their columns.
std::string ShownValues(const DeviceValues& values);

// Why a line of a plan was refused: the devices that answered with its MAC,
// and how to choose.
std::string SharedMacWords(const SharedMac& shared);

// The words the programs hand to ApplyPlan.
inline constexpr ApplyWords kApplyWords{kCommandWords, &ApplyWhyWords};

}  // namespace brindlemoor

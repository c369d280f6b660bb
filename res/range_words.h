#pragma once

#include <string>

#include "exchange/address_range.h"

namespace brindlemoor {

// Why a range as written cannot be asked: "10.0.0.0/15 holds 131070
// addresses, more than the 65536 of a /16".
std::string UnreadRangeWords(const UnreadRange& range);

// The command line's help for --range, from the rules ranges are read by.
std::string RangeHelp();

}  // namespace brindlemoor

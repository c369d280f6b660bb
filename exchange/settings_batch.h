#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "exchange/way_failure.h"
#include "network/network_adapters.h"
#include "protocol/device_record.h"

namespace brindlemoor {

// One device's new settings: where they go and which way.
struct SettingsDelivery {
  RecordBytes record{};
  std::uint32_t target = 0;  // the address the device answers from
  // The static address the settings ask for, from which the device may
  // already answer.
  std::optional<std::uint32_t> requestedStaticAddress;
  // The adapter the device was found through; none for the routes' way.
  std::optional<NetworkAdapter> adapter;
};

enum class DeliveryResult {
  kAccepted,     // the device answered with a non-zero result word
  kRefused,      // the device answered 0
  kNoAnswer,     // nothing came from the device after every attempt
  kNotSent,      // its way could not be opened or sent through
  kInterrupted,  // a stop was asked for before its request went out; nothing was sent
};

struct DeliveryOutcome {
  DeliveryResult result = DeliveryResult::kNotSent;
  std::optional<WayFailure> failure;  // why it was not sent
};

struct SettingsBatchOptions {
  // Requests awaiting their answer at any one time.
  std::size_t parallel = 32;
  // How long one request waits for its device...
  std::chrono::milliseconds silence{1000};
  // ...and how often it is sent before the device counts as silent.
  int attempts = 2;
  // When set, asked while the batch runs: once it says stop, nothing more is
  // sent (no new request, no second attempt); the requests already out wait
  // for their answers until their time is up, and the rest are not sent.
  std::function<bool()> stopRequested;
};

// Sends many devices their settings at once over one socket per adapter,
// bound to LOCAL_PORT, with at most `parallel` requests awaiting an answer.
// A set-configuration reply names no device, so each is credited by its
// sender and the way it came in through (see CreditOf). Two requests that
// could be answered from one address through one adapter never wait at the
// same time, so no answer is credited to the wrong device.
//
// `progress` hears the number of deliveries settled so far. Returns one
// outcome per delivery, in order; `failure` says why, when no way could be
// opened at all.
std::vector<DeliveryOutcome> DeliverSettings(std::span<const SettingsDelivery> deliveries,
                                             const SettingsBatchOptions& options,
                                             const std::function<void(std::size_t)>& progress,
                                             std::optional<WayFailure>& failure);

}  // namespace brindlemoor

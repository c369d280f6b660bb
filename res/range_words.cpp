#include "res/range_words.h"

#include "protocol/ipv4_text.h"
#include "res/messages.h"

namespace brindlemoor {
namespace {

std::string_view WhatItIs(TargetKind kind) {
  switch (kind) {
    case TargetKind::kLimitedBroadcast:
      return messages::kLimitedBroadcastAddress;
    case TargetKind::kDirectedBroadcast:
      return messages::kBroadcastAddressOfANetwork;
    case TargetKind::kMulticast:
      return messages::kMulticastAddress;
    case TargetKind::kThisNetwork:
      return messages::kThisNetworkAddress;
    case TargetKind::kReserved:
    case TargetKind::kOnAdapterNetwork:
    case TargetKind::kRouted:
      break;
  }
  return messages::kReservedAddress;
}

}  // namespace

std::string UnreadRangeWords(const UnreadRange& range) {
  const RangeReading& reading = range.reading;
  switch (reading.fault.value_or(RangeFault::kUnreadable)) {
    case RangeFault::kReversed:
      return messages::RangeReversed(range.text);
    case RangeFault::kTooLarge:
      return messages::RangeTooLarge(range.text, reading.size, kLargestUnforcedRange);
    case RangeFault::kNotAHost:
      return messages::RangeHoldsNoHost(range.text, FormatIpv4(reading.address),
                                        WhatItIs(reading.kind));
    case RangeFault::kUnreadable:
      break;
  }
  return messages::RangeUnreadable(range.text);
}

std::string RangeHelp() { return messages::RangeHelp(kLargestUnforcedRange); }

}  // namespace brindlemoor

#include "exchange/reply_intake.h"

#include <algorithm>
#include <utility>

#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "table/mac_key.h"

namespace brindlemoor {

Credit CreditOf(const AwaitedAnswer& awaited, std::uint32_t from, std::size_t way,
                std::optional<std::string_view> replyMac) {
  if (awaited.way && *awaited.way != way) return Credit::kNotItsAnswer;
  // With both MACs known, they decide alone: a mismatch never falls through to the address test,
  // which would credit a different device now holding the target address.
  if (awaited.mac && replyMac) {
    if (SameMac(*awaited.mac, *replyMac)) return Credit::kItsAnswer;
    return from == awaited.target ? Credit::kAnotherDevice : Credit::kNotItsAnswer;
  }
  if (awaited.target == kAllOnesAddress) return Credit::kItsAnswer;
  const auto addresses = AnsweringAddresses(awaited);
  return std::find(addresses.begin(), addresses.end(), from) != addresses.end()
             ? Credit::kItsAnswer
             : Credit::kNotItsAnswer;
}

std::vector<std::uint32_t> AnsweringAddresses(const AwaitedAnswer& awaited) {
  if (awaited.target == kAllOnesAddress) return {};
  std::vector<std::uint32_t> addresses{awaited.target};
  if (awaited.requestedStaticAddress && *awaited.requestedStaticAddress != awaited.target)
    addresses.push_back(*awaited.requestedStaticAddress);
  return addresses;
}

bool IsWithinProtocolSize(const UdpSocket::Datagram& datagram) {
  return !datagram.oversized && datagram.length <= kMaxDatagramSize;
}

int TakeDiscoveryReply(std::span<const std::uint8_t> datagram, std::uint32_t from, std::size_t way,
                       const NetworkAdapter* adapter, std::string_view range, DeviceTable& table,
                       ReplyWatch* watch) {
  auto record = DecodeDiscoveryReply(datagram);
  if (!record) return 0;
  if (watch) {
    switch (CreditOf(watch->awaited, from, way, record->macAddress)) {
      case Credit::kItsAnswer:
        watch->answered = true;
        break;
      case Credit::kAnotherDevice:
        if (!watch->otherMac) watch->otherMac = record->macAddress;
        break;
      case Credit::kNotItsAnswer:
        break;
    }
  }
  return table.AddDeviceRow(std::move(*record), FormatIpv4(from), adapter, range);
}

std::optional<std::uint32_t> TakeSetResult(std::span<const std::uint8_t> datagram,
                                           std::uint32_t from, std::size_t way,
                                           const AwaitedAnswer& awaited) {
  const auto reply = DecodeSetConfigReply(datagram);
  if (!reply) return std::nullopt;
  // A set-configuration reply carries no MAC: its sender alone says whose it is.
  if (CreditOf(awaited, from, way, std::nullopt) != Credit::kItsAnswer) return std::nullopt;
  // A result word of 0 is still an answer here, distinct from nullopt.
  return reply;
}

}  // namespace brindlemoor

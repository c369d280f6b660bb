#include "exchange/reply_intake.h"

#include <utility>

#include "protocol/ipv4_text.h"
#include "protocol/packet.h"

namespace brindlemoor {

bool IsWithinProtocolSize(const UdpSocket::Datagram& datagram) {
  return !datagram.oversized && datagram.length <= kMaxDatagramSize;
}

int TakeDiscoveryReply(std::span<const std::uint8_t> datagram, std::uint32_t from,
                       std::uint32_t target, const NetworkAdapter* adapter, DeviceTable& table,
                       ReplyWatch* watch) {
  auto record = DecodeDiscoveryReply(datagram);
  if (!record) return 0;
  // Only the device asked can make a reboot a success: a reply from where the
  // request went, or one carrying its MAC text. A reboot sent to every device
  // is answered by any of them.
  if (watch && (from == target || target == kAllOnesAddress ||
                (watch->mac && *watch->mac == record->macAddress))) {
    watch->answered = true;
  }
  return table.AddDeviceRow(std::move(*record), FormatIpv4(from), adapter);
}

std::optional<std::uint32_t> TakeSetResult(std::span<const std::uint8_t> datagram,
                                           std::uint32_t from, const SetReplySource& source) {
  const auto reply = DecodeSetConfigReply(datagram);
  if (!reply) return std::nullopt;
  const bool fromTarget = source.anySender || from == source.target ||
                          (source.requestedStaticAddress && from == *source.requestedStaticAddress);
  if (!fromTarget) return std::nullopt;
  return reply;
}

}  // namespace brindlemoor

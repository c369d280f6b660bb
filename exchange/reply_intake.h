#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "exchange/udp_socket.h"
#include "table/device_table.h"

namespace brindlemoor {

// How an exchange treats each datagram it receives, apart from the socket, so
// that the same rules also run where no network may be opened.

// Who a reboot is waiting to hear from: the address it went to, and the MAC
// text of the device it is meant for.
struct ReplyWatch {
  std::optional<std::string_view> mac;
  // Set when a discovery reply came from the target or carried `mac`, or
  // from anyone after a broadcast.
  bool answered = false;
};

// Where a set-configuration reply has to come from to count.
struct SetReplySource {
  bool anySender = false;  // the request was a broadcast
  std::uint32_t target = 0;
  // The static address the request asks for: the device may already answer from it.
  std::optional<std::uint32_t> requestedStaticAddress;
};

// A datagram longer than the protocol allows is never read.
bool IsWithinProtocolSize(const UdpSocket::Datagram& datagram);

// A discovery reply from `from` adds its device to the table and tells the
// watch whether the device asked to reboot answered; anything else is passed
// over. Returns how many rows were added. `target` is where the request went;
// `adapter` the one the reply came in through, if known.
int TakeDiscoveryReply(std::span<const std::uint8_t> datagram, std::uint32_t from,
                       std::uint32_t target, const NetworkAdapter* adapter, DeviceTable& table,
                       ReplyWatch* watch);

// The result word of a set-configuration reply from the device the request
// went to; nothing for any other datagram.
std::optional<std::uint32_t> TakeSetResult(std::span<const std::uint8_t> datagram,
                                           std::uint32_t from, const SetReplySource& source);

}  // namespace brindlemoor

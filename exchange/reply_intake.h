#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/udp_socket.h"
#include "table/device_table.h"

namespace brindlemoor {

// How an exchange treats each datagram it receives, apart from the socket, so
// that the same rules also run where no network may be opened.

// Whose reply answers a request. Replies name no request, so one is credited
// by where it came from and, where the device's MAC is known, by the MAC it
// carries.
struct AwaitedAnswer {
  // Where the request went; after a broadcast (kAllOnesAddress) anyone answers.
  std::uint32_t target = 0;
  // The static address new settings ask for: the device may answer from it already.
  std::optional<std::uint32_t> requestedStaticAddress;
  // The device's MAC text: only a reply carrying it is the device's, from
  // whatever address (a restarting device may take a new one).
  std::optional<std::string> mac;
  // The way (socket) the request went out of; none when it went out of every one.
  std::optional<std::size_t> way;
};

enum class Credit {
  kNotItsAnswer,
  kItsAnswer,
  // A reply from where the request went, but carrying another MAC: another
  // device answers there now.
  kAnotherDevice,
};

// The one rule for whose reply counts: a reply that came in through `way`
// from `from`, carrying `replyMac` where its kind of reply has one.
Credit CreditOf(const AwaitedAnswer& awaited, std::uint32_t from, std::size_t way,
                std::optional<std::string_view> replyMac);

// The addresses an answer may come from when no MAC says whose it is; empty
// after a broadcast, which anyone answers. Two requests that share one of
// them through one way must not wait at the same time.
std::vector<std::uint32_t> AnsweringAddresses(const AwaitedAnswer& awaited);

// What a reboot heard of the device it is meant for.
struct ReplyWatch {
  AwaitedAnswer awaited;
  bool answered = false;
  // The MAC text of another device that answered from the target.
  std::optional<std::string> otherMac;
};

// A datagram longer than the protocol allows is never read.
bool IsWithinProtocolSize(const UdpSocket::Datagram& datagram);

// A discovery reply from `from`, come in through `way` (and `adapter`, if
// known; `range`, where a range asked it), adds its device to the table and
// tells the watch what it says of the device asked to reboot; anything else
// is passed over. Returns how many rows were added.
int TakeDiscoveryReply(std::span<const std::uint8_t> datagram, std::uint32_t from, std::size_t way,
                       const NetworkAdapter* adapter, std::string_view range, DeviceTable& table,
                       ReplyWatch* watch);

// The result word of a set-configuration reply that answers `awaited`;
// nothing for any other datagram.
std::optional<std::uint32_t> TakeSetResult(std::span<const std::uint8_t> datagram,
                                           std::uint32_t from, std::size_t way,
                                           const AwaitedAnswer& awaited);

}  // namespace brindlemoor

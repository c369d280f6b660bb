#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "exchange/exchange_observer.h"
#include "exchange/exchange_socket.h"
#include "exchange/range_sweep.h"
#include "exchange/reply_intake.h"
#include "exchange/way_failure.h"
#include "network/network_adapters.h"
#include "table/device_table.h"

namespace brindlemoor {

// When one exchange sent its request, received its last reply and ended:
// what a scan's duration is made of.
struct ExchangeTimes {
  std::chrono::steady_clock::time_point sent;
  std::optional<std::chrono::steady_clock::time_point> lastReply;  // none when nothing came
  std::chrono::steady_clock::time_point ended;
  // When the last request to an address range left; none without ranges.
  std::optional<std::chrono::steady_clock::time_point> lastRangeRequest{};
};

// What one exchange is to do, and how.
struct ExchangeRequest {
  ExchangeTiming timing{};
  // The adapters the request goes out of, each through a socket of its own;
  // when empty, the system's routes choose the way.
  std::vector<NetworkAdapter> adapters{};
  // Set configuration only: the static address the settings ask for, from
  // which the device may already answer.
  std::optional<std::uint32_t> requestedStaticAddress{};
  // Reboot only: the answer awaited, and whether it came.
  ReplyWatch* watch = nullptr;
  // Discovery only: the address ranges asked one address at a time, each
  // out of the adapter its route leads through, at `rangeRate` a second.
  std::vector<RangeLeg> ranges{};
  double rangeRate = kDefaultRangeRate;
  // Empties the table once the request has left, so that a scan that cannot
  // use the network leaves the list as it was.
  bool clearTableOnceSent = false;
  // When set, follows the exchange and may stop it.
  ExchangeObserver* observer = nullptr;
};

// What exchanges came to, besides their result: one report may gather
// several exchanges of a command.
struct ExchangeReport {
  // Why the socket could not be opened or the request not sent; nothing was
  // received then.
  std::optional<WayFailure> networkFailure;
  // The ways that failed while others worked, each told once.
  std::vector<WayFailure> troubles;
  std::vector<ExchangeNotice> notices;
  // One for every exchange that sent its request.
  std::vector<ExchangeTimes> times;
};

// Runs one whole exchange: opens the sockets, sends the command with its body
// to `target`, receives, closes. Returns for CMD_DISCOVER and CMD_REBOOT the
// number of rows the replies added, for CMD_SET_CONFIG the device's result
// word (0 for no answer), and -1 for any other command, for which nothing is
// sent. What else happened is added to `report`.
int SendDeviceCommand(DeviceTable& table, std::string_view target, std::uint32_t command,
                      std::span<const std::uint8_t> body, const ExchangeRequest& request,
                      ExchangeReport& report);

// Runs one discovery pass of a scan: the broadcast out of every adapter of
// `request`, unless it names none, and a request to every address of its
// ranges, while the replies are collected. Returns how many rows they added.
int RunDiscoveryPass(DeviceTable& table, const ExchangeRequest& request, ExchangeReport& report);

}  // namespace brindlemoor

/*
 * Runs a single request and its replies through a CNetProcApp that lives only for the call,
 * copying what it learned into the caller's report before it goes. A return of 0 also covers
 * failures before anything was received, so callers have to look at networkFailure to tell these
 * apart. Times are added only for a request that was sent.
 */
#include "exchange/command_exchange.h"

#include <algorithm>

#include "protocol/packet.h"

namespace brindlemoor {

int SendDeviceCommand(DeviceTable& table, std::string_view target, std::uint32_t command,
                      std::span<const std::uint8_t> body, const ExchangeRequest& request,
                      ExchangeReport& report) {
  if (command != CMD_DISCOVER && command != CMD_SET_CONFIG && command != CMD_REBOOT) return -1;
  if (body.size() > kMaxBodySize) {
    report.networkFailure = WayFailure{WayStage::kTooLarge};
    return 0;
  }
  CNetProcApp exchange(request.timing);
  exchange.Observe(request.observer);
  const auto datagram =
      EncodePacket(command, command == CMD_SET_CONFIG ? body : std::span<const std::uint8_t>{});
  // Called on each way out once the endpoint has been tried, as the notices would otherwise be
  // lost with the exchange.
  const auto tell = [&] {
    report.notices.insert(report.notices.end(), exchange.Notices().begin(),
                          exchange.Notices().end());
  };
  if (!exchange.OpenEndpoint(target, request.adapters)) {
    tell();
    report.networkFailure = exchange.Failure();
    return 0;
  }
  const auto sent = std::chrono::steady_clock::now();
  if (!exchange.Send(datagram)) {
    tell();
    report.networkFailure = exchange.Failure();
    return 0;
  }
  // Has to stay between sending and collecting: earlier, a failed send would cost the old rows;
  // later, the new ones would be wiped.
  if (request.clearTableOnceSent) table.Clear();
  if (request.observer) request.observer->OnRequestSent();
  const int result = command == CMD_SET_CONFIG
                         ? static_cast<int>(exchange.AwaitSetResult(request.requestedStaticAddress))
                         : exchange.CollectDeviceReplies(table, request.watch);
  tell();
  for (const WayFailure& trouble : exchange.Troubles()) {
    // Both passes of a scan meet the same troubles; each is told once.
    if (std::find(report.troubles.begin(), report.troubles.end(), trouble) ==
        report.troubles.end()) {
      report.troubles.push_back(trouble);
    }
  }
  report.times.push_back({sent, exchange.LastReplyTime(), std::chrono::steady_clock::now()});
  return result;
}

}  // namespace brindlemoor

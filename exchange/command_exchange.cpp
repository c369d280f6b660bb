#include "exchange/command_exchange.h"

#include <algorithm>

#include "protocol/ipv4_text.h"
#include "protocol/packet.h"

namespace brindlemoor {
namespace {

// What an exchange told besides its result goes to `report`.
void TellNotices(const CNetProcApp& exchange, ExchangeReport& report) {
  report.notices.insert(report.notices.end(), exchange.Notices().begin(), exchange.Notices().end());
}

// The ways could not be opened or the request not sent: nothing was received.
int Unusable(const CNetProcApp& exchange, ExchangeReport& report) {
  TellNotices(exchange, report);
  report.networkFailure = exchange.Failure();
  return 0;
}

// Receives the exchange's answer, once its request has left at `sent`.
int Receive(CNetProcApp& exchange, DeviceTable& table, std::uint32_t command,
            const ExchangeRequest& request, ExchangeReport& report,
            std::chrono::steady_clock::time_point sent) {
  if (request.clearTableOnceSent) table.Clear();
  if (request.observer) request.observer->OnRequestSent();
  const int result = command == CMD_SET_CONFIG
                         ? static_cast<int>(exchange.AwaitSetResult(request.requestedStaticAddress))
                         : exchange.CollectDeviceReplies(table, request.watch);
  TellNotices(exchange, report);
  for (const WayFailure& trouble : exchange.Troubles()) {
    // Both passes of a scan meet the same troubles; each is told once.
    if (std::find(report.troubles.begin(), report.troubles.end(), trouble) ==
        report.troubles.end()) {
      report.troubles.push_back(trouble);
    }
  }
  report.times.push_back({sent, exchange.LastReplyTime(), std::chrono::steady_clock::now(),
                          exchange.Sweep().LastSent()});
  return result;
}

}  // namespace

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
  if (!exchange.OpenEndpoint(target, request.adapters)) return Unusable(exchange, report);
  const auto sent = std::chrono::steady_clock::now();
  if (!exchange.Send(datagram)) return Unusable(exchange, report);
  return Receive(exchange, table, command, request, report, sent);
}

int RunDiscoveryPass(DeviceTable& table, const ExchangeRequest& request, ExchangeReport& report) {
  CNetProcApp exchange(request.timing);
  exchange.Observe(request.observer);
  const bool broadcast = !request.adapters.empty();
  if (broadcast && !exchange.OpenEndpoint(kBroadcastTarget, request.adapters))
    return Unusable(exchange, report);
  if (!request.ranges.empty() && !exchange.OpenSweep(request.ranges, request.rangeRate) &&
      !broadcast) {
    return Unusable(exchange, report);
  }
  const auto sent = std::chrono::steady_clock::now();
  if (broadcast && !exchange.Send(EncodePacket(CMD_DISCOVER, {}))) {
    if (exchange.Sweep().Finished()) return Unusable(exchange, report);
    // The ranges are still asked.
    report.troubles.push_back(exchange.Failure());
  }
  return Receive(exchange, table, CMD_DISCOVER, request, report, sent);
}

}  // namespace brindlemoor

#include "exchange/command_exchange.h"

#include <algorithm>

#include "protocol/packet.h"

namespace brindlemoor {

int SendDeviceCommand(DeviceTable& table, std::string_view target, std::uint32_t command,
                      std::span<const std::uint8_t> body, ExchangeContext& context) {
  if (command != CMD_DISCOVER && command != CMD_SET_CONFIG && command != CMD_REBOOT) return -1;
  if (body.size() > kMaxBodySize) {
    context.networkFailure = "The request does not fit one datagram.";
    return 0;
  }
  CNetProcApp exchange(context.notifier, context.timing);
  exchange.Observe(context.observer);
  const auto request =
      EncodePacket(command, command == CMD_SET_CONFIG ? body : std::span<const std::uint8_t>{});
  if (!exchange.OpenEndpoint(target, context.adapters)) {
    context.networkFailure = exchange.Failure();
    return 0;
  }
  const auto sent = std::chrono::steady_clock::now();
  if (!exchange.Send(request)) {
    context.networkFailure = exchange.Failure();
    return 0;
  }
  if (context.clearTableOnceSent) table.Clear();
  if (context.observer) context.observer->OnRequestSent();
  const int result = command == CMD_SET_CONFIG
                         ? static_cast<int>(exchange.AwaitSetResult(context.requestedStaticAddress))
                         : exchange.CollectDeviceReplies(table, context.watch);
  for (const std::string& trouble : exchange.Troubles()) {
    // Both passes of a scan meet the same troubles; each is told once.
    if (std::find(context.troubles.begin(), context.troubles.end(), trouble) ==
        context.troubles.end()) {
      context.troubles.push_back(trouble);
    }
  }
  if (context.times) {
    context.times->push_back({sent, exchange.LastReplyTime(), std::chrono::steady_clock::now()});
  }
  return result;
}

}  // namespace brindlemoor

/*
 * Runs one command against one target, from checking the request to waiting for the answer. The
 * command decides the ending: a set-configuration waits for a result word, while the other two
 * collect replies into the table. The socket belongs to the local exchange object, so every return
 * after its creation gives it up.
 */
#include "exchange/send_device_command.h"

#include <optional>

#include "protocol/ipv4_text.h"
#include "protocol/packet.h"

namespace brindlemoor {
namespace {

// The static address a set-configuration request asks the device to take;
// the device may already answer from it.
std::optional<std::uint32_t> RequestedStaticAddress(std::span<const std::uint8_t> body) {
  // Without this check, first would read past the end of a short body; bytes beyond the record are
  // ignored.
  if (body.size() < kDeviceRecordSize) return std::nullopt;
  const auto record = DecodeDeviceRecord(body.first<kDeviceRecordSize>());
  return ParseIpv4Text(record.staticIp);
}

}  // namespace

int SendDeviceCommand(DeviceTable& table, std::string_view target, std::uint32_t command,
                      std::span<const std::uint8_t> body, ExchangeContext& context) {
  if (command != CMD_DISCOVER && command != CMD_SET_CONFIG && command != CMD_REBOOT) return -1;
  if (body.size() > kMaxBodySize) {
    context.notifier.Notify("The request does not fit one datagram.");
    return 0;
  }
  CNetProcApp exchange(context.notifier, context.timing);
  // A body given with a discover or reboot is dropped here, though its size was still checked
  // above.
  const auto request =
      EncodePacket(command, command == CMD_SET_CONFIG ? body : std::span<const std::uint8_t>{});
  if (!exchange.OpenEndpoint(target)) {
    context.socketError = true;
    return 0;
  }
  const auto sent = std::chrono::steady_clock::now();
  if (!exchange.Send(request)) {
    context.socketError = true;
    return 0;
  }
  const int result = command == CMD_SET_CONFIG
                         ? static_cast<int>(exchange.AwaitSetResult(RequestedStaticAddress(body)))
                         : exchange.CollectDeviceReplies(table, context.watch);
  if (context.times) {
    context.times->push_back({sent, exchange.LastDatagramTime(), std::chrono::steady_clock::now()});
  }
  return result;
}

}  // namespace brindlemoor

#include "exchange/device_commands.h"

#include <string>
#include <variant>

#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "res/messages.h"

namespace brindlemoor {
namespace {

CommandOutcome Outcome(CommandStatus status, std::string_view message, std::string detail = {}) {
  return {status, std::string(message), std::move(detail)};
}

}  // namespace

CommandOutcome DeviceCommands::Scan() {
  ExchangeContext context = Context();
  context.clearTableOnceSent = true;
  int found = SendDeviceCommand(table_, kBroadcastTarget, CMD_DISCOVER, {}, context);
  context.clearTableOnceSent = false;
  if (!context.networkFailure) {
    found += SendDeviceCommand(table_, kBroadcastTarget, CMD_DISCOVER, {}, context);
  }
  // Said once, in place of a count that would only stand for "nothing heard".
  if (context.networkFailure)
    return Outcome(CommandStatus::kNetworkUnusable, *context.networkFailure);
  return Outcome(CommandStatus::kSuccess, messages::DevicesFound(static_cast<unsigned>(found)));
}

CommandOutcome DeviceCommands::SetConfig(std::optional<std::size_t> selectedRow) {
  if (!selectedRow) return Outcome(CommandStatus::kNothingSelected, messages::kSelectDevice);
  const RowSettings settings = table_.ReadRow(*selectedRow);
  return SendSettings(settings.record, settings.target);
}

CommandOutcome DeviceCommands::Reboot(std::optional<std::size_t> selectedRow) {
  if (!selectedRow) return Outcome(CommandStatus::kNothingSelected, messages::kSelectDevice);
  // Copies: the reboot's replies may add rows and move the table's storage.
  const std::string target = table_.Cell(*selectedRow, kColumnLiveIp);
  const std::string mac = table_.Cell(*selectedRow, kColumnMac);
  return RebootDevice(target, mac);
}

CommandOutcome DeviceCommands::SendSettings(const DeviceRecord& record, std::string_view target) {
  const auto encoded = EncodeDeviceRecord(record);
  if (const auto* overflow = std::get_if<FieldOverflow>(&encoded)) {
    return Outcome(CommandStatus::kRefusedInput, messages::kFormatError,
                   DescribeOverflow(*overflow));
  }
  ExchangeContext context = Context();
  context.requestedStaticAddress = ParseIpv4Text(record.staticIp);
  const int result =
      SendDeviceCommand(table_, target, CMD_SET_CONFIG, std::get<RecordBytes>(encoded), context);
  if (context.networkFailure) {
    return Outcome(CommandStatus::kNetworkUnusable, messages::kFail, *context.networkFailure);
  }
  if (result != 0) return Outcome(CommandStatus::kSuccess, messages::kSuccess);
  return Outcome(CommandStatus::kFailed, messages::kFail);
}

CommandOutcome DeviceCommands::RebootDevice(std::string_view target,
                                            std::optional<std::string_view> mac) {
  ReplyWatch watch{mac};
  ExchangeContext context = Context();
  context.watch = &watch;
  SendDeviceCommand(table_, target, CMD_REBOOT, {}, context);
  if (context.networkFailure) {
    return Outcome(CommandStatus::kNetworkUnusable, messages::kFail, *context.networkFailure);
  }
  if (watch.answered) return Outcome(CommandStatus::kSuccess, messages::kRebootSuccess);
  return Outcome(CommandStatus::kFailed, messages::kFail);
}

}  // namespace brindlemoor

#include "exchange/device_commands.h"

#include <string>
#include <variant>

#include "exchange/messages.h"
#include "exchange/send_device_command.h"
#include "protocol/ipv4_text.h"
#include "protocol/packet.h"

namespace brindlemoor {

CommandOutcome DeviceCommands::Scan() {
  table_.Clear();
  ExchangeContext context = Context();
  const int first = SendDeviceCommand(table_, kBroadcastTarget, CMD_DISCOVER, {}, context);
  const int second = SendDeviceCommand(table_, kBroadcastTarget, CMD_DISCOVER, {}, context);
  const auto found = static_cast<unsigned>(first + second);
  // The count is reported either way; the notifier has already said what failed.
  return {messages::DevicesFound(found), !context.socketError, {}};
}

CommandOutcome DeviceCommands::SetConfig(std::optional<std::size_t> selectedRow) {
  if (!selectedRow) return {std::string(messages::kSelectDevice), false, {}};
  const RowSettings settings = table_.ReadRow(*selectedRow);
  const auto encoded = EncodeDeviceRecord(settings.record);
  if (const auto* overflow = std::get_if<FieldOverflow>(&encoded)) {
    return {std::string(messages::kFormatError), false, DescribeOverflow(*overflow)};
  }
  const RecordBytes& body = std::get<RecordBytes>(encoded);
  ExchangeContext context = Context();
  const int result = SendDeviceCommand(table_, settings.target, CMD_SET_CONFIG, body, context);
  if (result != 0) return {std::string(messages::kSuccess), true, {}};
  return {std::string(messages::kFail), false, {}};
}

CommandOutcome DeviceCommands::Reboot(std::optional<std::size_t> selectedRow) {
  if (!selectedRow) return {std::string(messages::kSelectDevice), false, {}};
  const std::string target = table_.Cell(*selectedRow, kColumnLiveIp);
  const std::string mac = table_.Cell(*selectedRow, kColumnMac);
  ReplyWatch watch{mac};
  ExchangeContext context = Context(&watch);
  const int added = SendDeviceCommand(table_, target, CMD_REBOOT, {}, context);
  if (added != 0 || watch.answered) return {std::string(messages::kRebootSuccess), true, {}};
  return {std::string(messages::kFail), false, {}};
}

}  // namespace brindlemoor

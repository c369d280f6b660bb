#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "exchange/net_proc_app.h"
#include "exchange/notifier.h"
#include "table/device_table.h"

namespace brindlemoor {

struct ExchangeContext {
  Notifier& notifier;
  ExchangeTiming timing = {};
  // Reboot only: tells whether the device asked to restart answered.
  ReplyWatch* watch = nullptr;
  // Set when the socket could not be opened or the request not sent; the
  // notifier has been told why.
  bool socketError = false;
};

// Runs one whole exchange: opens the socket, sends the command with its body
// to `target`, receives, closes. Returns for CMD_DISCOVER and CMD_REBOOT the
// number of rows the replies added, for CMD_SET_CONFIG the device's result
// word (0 for no answer), and -1 for any other command, for which nothing is
// sent.
int SendDeviceCommand(DeviceTable& table, std::string_view target, std::uint32_t command,
                      std::span<const std::uint8_t> body, ExchangeContext& context);

}  // namespace brindlemoor

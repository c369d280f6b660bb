#pragma once

#include <string>

namespace brindlemoor {

// How a command ended, for the front ends to act on: the command line picks
// its exit code from it, never from the message text.
enum class CommandStatus {
  kSuccess,
  kFailed,           // the device refused, or nobody answered
  kRefusedInput,     // a value cannot be sent as it stands; nothing was sent
  kNothingSelected,  // no row to act on; nothing was sent
  kNetworkUnusable,  // the socket could not be opened or the request not sent
};

// What a command tells the user when it is done.
struct CommandOutcome {
  CommandStatus status = CommandStatus::kFailed;
  std::string message;  // the command's own text
  std::string detail;   // why, where the message alone does not say; may be empty

  bool Succeeded() const { return status == CommandStatus::kSuccess; }
};

}  // namespace brindlemoor

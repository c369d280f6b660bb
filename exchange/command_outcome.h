#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "exchange/address_range.h"
#include "exchange/way_failure.h"
#include "network/network_adapters.h"
#include "protocol/device_record.h"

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

enum class CommandKind { kScan, kSet, kReboot };

// A device that did not answer at `target`, whose address is on none of the
// networks the request went out to (`adapters`), or, where the routes chose
// the way (`adapters` empty), on none of this computer's.
struct OffNetworkTarget {
  std::string target;
  std::vector<NetworkAdapter> adapters;
};

// A restart meant for the device with MAC `asked` was answered from `target`
// by the device with MAC `answered`.
struct OtherDeviceAnswered {
  std::string target;
  std::string answered;
  std::string asked;
};

// What a command came to, as facts.
struct CommandFacts {
  CommandKind kind = CommandKind::kScan;
  std::size_t devicesFound = 0;  // a scan's
  std::optional<WayFailure> networkFailure{};
  std::optional<FieldOverflow> overflow{};  // the value that cannot be sent
  std::optional<OtherDeviceAnswered> otherDevice{};
  std::vector<WayFailure> troubles{};  // ways that failed while others worked
  std::optional<OffNetworkTarget> offNetwork{};
  std::vector<UnreadRange> unreadRanges{};  // a scan's ranges that were not asked
};

// The words a command's facts are told in; the programs give them.
struct CommandWords {
  std::string (*message)(CommandStatus status, const CommandFacts& facts);
  std::string (*detail)(const CommandFacts& facts);  // may be empty
  std::string (*notice)(ExchangeNotice notice);
};

// What a command tells the user when it is done.
struct CommandOutcome {
  CommandStatus status = CommandStatus::kFailed;
  CommandFacts facts{};
  std::string message;  // the command's own text
  std::string detail;   // why, where the message alone does not say; may be empty

  bool Succeeded() const { return status == CommandStatus::kSuccess; }
};

}  // namespace brindlemoor

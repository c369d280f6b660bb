#pragma once

#include <optional>
#include <string>

#include "exchange/notifier.h"

namespace brindlemoor {

enum class ChangeAction { kSet, kReboot, kApply };

// The settings a change replaces or sends, as cells hold them: code page 936
// bytes, DHCP as its digit.
struct SettingsValues {
  std::string serialNumber;
  std::string dhcp;
  std::string staticIp;
  friend bool operator==(const SettingsValues&, const SettingsValues&) = default;
};

// What one change to one device (or, by broadcast, to all) is about.
struct ChangeFacts {
  ChangeAction action = ChangeAction::kSet;
  // The adapters it goes out of, described; empty where the routes choose.
  std::string adapter;
  std::string target;              // the address it is sent to
  std::optional<std::string> mac;  // the device's MAC text, where known
  std::optional<SettingsValues> before;
  std::optional<SettingsValues> after;  // the values sent
};

enum class ChangeStatus {
  kSuccess,
  kRefused,            // the device answered no
  kNoAnswer,           // the device did not answer
  kRefusedOrNoAnswer,  // a lone settings exchange tells these two apart by nothing
  kNotVerified,        // it answered, but the scan after does not show the values sent
  kNotSent,            // the network could not be used
  kInterrupted,        // stopped before the answer came
};

struct ChangeResult {
  ChangeStatus status = ChangeStatus::kNotSent;
  std::string detail;  // UTF-8; may be empty
};

// Told of every change a command makes to a device, before its request is
// sent and once its outcome is known, so that it can be kept on record. A
// recorder that cannot keep its record tells `notifier` why, once.
class ChangeRecorder {
 public:
  virtual ~ChangeRecorder() = default;
  virtual void Intent(const ChangeFacts& facts, Notifier& notifier) = 0;
  virtual void Outcome(const ChangeFacts& facts, const ChangeResult& result,
                       Notifier& notifier) = 0;
};

}  // namespace brindlemoor

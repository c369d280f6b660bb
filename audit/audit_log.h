#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "audit/audit_line.h"
#include "exchange/change_recorder.h"

namespace brindlemoor {

// Where the lines of an audit log go. Appends one whole line, or returns
// false with the reason in words.
using AuditLineSink = std::function<bool(std::string_view line, std::string& reason)>;

// What the user is told when a line cannot be written, `reason` being the
// sink's.
using AuditTroubleWords = std::function<std::string(std::string_view reason)>;

// Keeps a record of every change, one JSON line for its intent and one for
// its outcome. Commands call it from any thread; lines never mix. A line that
// cannot be written is told once, the first time, and the commands go on.
class AuditLog final : public ChangeRecorder {
 public:
  AuditLog(AuditProgram program, AuditLineSink sink, AuditTroubleWords troubleWords);

  void Intent(const ChangeFacts& facts, Notifier& notifier) override;
  void Outcome(const ChangeFacts& facts, const ChangeResult& result, Notifier& notifier) override;

 private:
  AuditStamp Stamp() const;
  void Write(const std::string& line, Notifier& notifier);

  AuditProgram program_;
  AuditLineSink sink_;
  AuditTroubleWords troubleWords_;
  std::string user_;
  std::string computer_;
  std::mutex mutex_;  // one line at a time, and the trouble told once
  bool troubleTold_ = false;
};

}  // namespace brindlemoor

/*
 * Stamps each change, formats it as a line and hands it to the sink under a lock. The user and
 * computer names are read once, at construction, while the time is taken anew for every line.
 */
#include "audit/audit_log.h"

#include <chrono>
#include <optional>
#include <utility>

#include "audit/local_identity.h"

namespace brindlemoor {

AuditLog::AuditLog(AuditProgram program, AuditLineSink sink, AuditTroubleWords troubleWords)
    : program_(program),
      sink_(std::move(sink)),
      troubleWords_(std::move(troubleWords)),
      user_(CurrentUserName()),
      computer_(ComputerName()) {}

AuditStamp AuditLog::Stamp() const {
  return {UtcTimestamp(std::chrono::system_clock::now()), user_, computer_, program_};
}

void AuditLog::Intent(const ChangeFacts& facts, Notifier& notifier) {
  Write(FormatIntentLine(Stamp(), facts), notifier);
}

void AuditLog::Outcome(const ChangeFacts& facts, const ChangeResult& result, Notifier& notifier) {
  Write(FormatOutcomeLine(Stamp(), facts, result), notifier);
}

void AuditLog::Write(const std::string& line, Notifier& notifier) {
  std::optional<std::string> trouble;
  {
    const std::lock_guard lock(mutex_);
    std::string reason;
    // exchange runs only after a failure, so the first failed line sets the flag and later ones
    // stay silent, even if writes succeeded in between.
    if (!sink_(line, reason) && !std::exchange(troubleTold_, true)) trouble = std::move(reason);
  }
  // Outside the lock: a notifier may wait for the window.
  if (trouble) notifier.Notify(troubleWords_(*trouble));
}

}  // namespace brindlemoor

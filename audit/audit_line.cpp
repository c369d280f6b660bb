/*
 * Turns one change to a device into one line of JSON for the audit log. The intent and outcome
 * formatters share a builder that lays out the stamp, the event name and the facts, and an outcome
 * then adds its status and detail at the end. The ordered JSON type keeps keys in the order they
 * are inserted, so the order of the assignments is the order in the log.
 */
#include "audit/audit_line.h"

#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "format/device_text_json.h"
#include "format/json_line.h"

namespace brindlemoor {
namespace {

using Json = nlohmann::ordered_json;

std::string_view ProgramWord(AuditProgram program) {
  return program == AuditProgram::kWindow ? "window" : "cli";
}

std::string_view ActionWord(ChangeAction action) {
  switch (action) {
    case ChangeAction::kSet:
      return "set";
    case ChangeAction::kReboot:
      return "reboot";
    case ChangeAction::kApply:
      break;
  }
  // Reached by kApply's break, and also by a value outside the enum, so every path returns a word.
  return "apply";
}

std::string_view StatusWord(ChangeStatus status) {
  switch (status) {
    case ChangeStatus::kSuccess:
      return "success";
    case ChangeStatus::kRefused:
      return "refused";
    case ChangeStatus::kNoAnswer:
      return "no answer";
    case ChangeStatus::kRefusedOrNoAnswer:
      return "refused or no answer";
    case ChangeStatus::kNotVerified:
      return "not verified";
    case ChangeStatus::kNotSent:
      return "not sent";
    case ChangeStatus::kInterrupted:
      break;
  }
  return "interrupted";
}

Json ValuesJson(const std::optional<SettingsValues>& values) {
  // Becomes JSON null, which keeps unknown values distinct from empty ones.
  if (!values) return nullptr;
  Json object = Json::object();
  PutDeviceText(object, "sn", values->serialNumber);
  object["dhcp"] = values->dhcp;
  PutDeviceText(object, "static_ip", values->staticIp);
  return object;
}

Json LineJson(const AuditStamp& stamp, std::string_view event, const ChangeFacts& facts) {
  // An empty adapter name is written as null, not as an empty string.
  Json line{{"time", stamp.time},
            {"user", stamp.user},
            {"computer", stamp.computer},
            {"program", ProgramWord(stamp.program)},
            {"event", event},
            {"action", ActionWord(facts.action)},
            {"adapter", facts.adapter.empty() ? Json() : Json(facts.adapter)},
            {"target", facts.target}};
  if (facts.mac) {
    PutDeviceText(line, "mac", *facts.mac);
  } else {
    // Both keys stay in the line as null when the MAC is unknown.
    line["mac"] = nullptr;
    line["mac_hex"] = nullptr;
  }
  line["before"] = ValuesJson(facts.before);
  line["after"] = ValuesJson(facts.after);
  return line;
}

}  // namespace

std::string UtcTimestamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // Floor rounds towards the past, so the time of day is never negative: 1 ms before the 1970
  // epoch gives 1969-12-31 and 23:59:59.999, where truncation would give day zero and minus 1 ms.
  const auto milliseconds = floor<std::chrono::milliseconds>(time);
  const auto day = floor<days>(milliseconds);
  const year_month_day date(day);
  const hh_mm_ss clock(milliseconds - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()),
                int(clock.subseconds().count()));
  return text;
}

std::string FormatIntentLine(const AuditStamp& stamp, const ChangeFacts& facts) {
  return JsonLine(LineJson(stamp, "intent", facts));
}

std::string FormatOutcomeLine(const AuditStamp& stamp, const ChangeFacts& facts,
                              const ChangeResult& result) {
  Json line = LineJson(stamp, "outcome", facts);
  line["status"] = StatusWord(result.status);
  line["detail"] = result.detail;
  return JsonLine(line);
}

}  // namespace brindlemoor

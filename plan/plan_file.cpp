#include "plan/plan_file.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "format/cell_argument.h"
#include "format/hex_bytes.h"
#include "format/table_format.h"
#include "table/cp936_text.h"
#include "table/device_columns.h"
#include "table/device_table.h"

namespace brindlemoor {
namespace {

// The columns a plan is read from, in the table's order.
struct PlanColumn {
  int column;
  std::string PlannedDevice::*field;
};
constexpr std::array<PlanColumn, 4> kPlanColumns = {{
    {kColumnSerialNumber, &PlannedDevice::serialNumber},
    {kColumnDhcp, &PlannedDevice::dhcp},
    {kColumnStaticIp, &PlannedDevice::staticIp},
    {kColumnMac, &PlannedDevice::mac},
}};

std::string_view Heading(int column) {
  return DeviceColumnsFor(kLanguageEnglish)[static_cast<std::size_t>(column)].heading;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

std::size_t LineAt(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// Collects a record's refused values into one refusal for its line.
class LineCheck {
 public:
  explicit LineCheck(std::size_t line) : line_(line) {}
  void Refuse(std::string reason) {
    reasons_ += (reasons_.empty() ? "" : "; ") + std::move(reason);
  }
  // Stores an accepted value, or refuses it saying which field it was.
  void Take(std::string_view name, CellArgument argument, std::string& cell) {
    if (argument.cellText) {
      cell = std::move(*argument.cellText);
    } else {
      Refuse(std::string(name) + " " + argument.refusal);
    }
  }
  bool Passed() const { return reasons_.empty(); }
  PlanRefusal Refusal() const { return {line_, reasons_}; }

 private:
  std::size_t line_;
  std::string reasons_;
};

// --- CSV ---

struct CsvRecord {
  std::size_t line = 0;
  std::vector<std::string> fields;
};

// The separator of the heading: a comma, unless it holds none but semicolons,
// as spreadsheets write where the comma is the decimal sign.
char SeparatorOf(std::string_view text) {
  const std::string_view heading = text.substr(0, text.find('\n'));
  const bool commas = heading.find(',') != std::string_view::npos;
  return !commas && heading.find(';') != std::string_view::npos ? ';' : ',';
}

// Splits CSV into records; a quoted field may hold separators, doubled quotes
// and line breaks. Nothing when a quote is left open; `openLine` then says
// where its record started.
std::optional<std::vector<CsvRecord>> SplitCsv(std::string_view text, char separator,
                                               std::size_t& openLine) {
  std::vector<CsvRecord> records;
  CsvRecord record{1, {""}};
  std::size_t line = 1;
  bool quoted = false;
  const auto endRecord = [&] {
    const bool blank = record.fields.size() == 1 && record.fields[0].empty();
    if (!blank) records.push_back(std::move(record));
    record = {line, {""}};
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        record.fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        if (c == '\n') ++line;
        record.fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      record.fields.emplace_back();
    } else if (c == '\n') {
      ++line;
      endRecord();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // The CR of a CR LF line end.
    } else {
      record.fields.back() += c;
    }
  }
  if (quoted) {
    openLine = record.line;
    return std::nullopt;
  }
  endRecord();
  return records;
}

void ReadCsvPlan(std::string_view text, Plan& plan) {
  std::size_t openLine = 0;
  const auto records = SplitCsv(text, SeparatorOf(text), openLine);
  if (!records) {
    plan.refusals.push_back({openLine, "a quoted field is not closed"});
    return;
  }
  if (records->empty()) return;
  const CsvRecord& heading = records->front();
  std::array<std::size_t, kPlanColumns.size()> fieldOf{};
  LineCheck headingCheck(heading.line);
  for (std::size_t c = 0; c < kPlanColumns.size(); ++c) {
    const std::string wanted = Upper(Heading(kPlanColumns[c].column));
    const auto found = std::find_if(heading.fields.begin(), heading.fields.end(),
                                    [&](const std::string& f) { return Upper(f) == wanted; });
    if (found == heading.fields.end()) {
      headingCheck.Refuse("the heading names no " + wanted + " column");
    } else {
      fieldOf[c] = static_cast<std::size_t>(found - heading.fields.begin());
    }
  }
  if (!headingCheck.Passed()) {
    plan.refusals.push_back(headingCheck.Refusal());
    return;
  }
  for (auto record = records->begin() + 1; record != records->end(); ++record) {
    LineCheck check(record->line);
    PlannedDevice device;
    device.line = record->line;
    for (std::size_t c = 0; c < kPlanColumns.size(); ++c) {
      const PlanColumn& column = kPlanColumns[c];
      const std::string_view name = Heading(column.column);
      if (fieldOf[c] >= record->fields.size()) {
        check.Refuse("has no " + std::string(name) + " field");
        continue;
      }
      check.Take(name, ReadCellArgument(column.column, record->fields[fieldOf[c]]),
                 device.*column.field);
    }
    if (check.Passed()) {
      plan.devices.push_back(std::move(device));
    } else {
      plan.refusals.push_back(check.Refusal());
    }
  }
}

// --- JSON ---

// The line on which each element of the top-level array starts.
std::vector<std::size_t> ElementLines(std::string_view text) {
  std::vector<std::size_t> lines;
  std::size_t line = 1;
  int depth = 0;
  bool inString = false;
  bool expectElement = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') ++line;
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (depth == 1 && expectElement && !space && c != ']') {
      lines.push_back(line);
      expectElement = false;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth == 1) expectElement = true;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 1) {
      expectElement = true;
    }
  }
  return lines;
}

// A value of the object as text: strings as they are, whole numbers in
// decimal (a DHCP mode typed as 1); nothing for anything else.
std::optional<std::string> TextOf(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  return std::nullopt;
}

CellArgument ReadJsonCell(const nlohmann::json& object, const PlanColumn& column) {
  const std::string key(JsonKeyOf(column.column));
  const auto text = TextOf(object.at(key));
  if (!text) return {std::nullopt, "must be a string"};
  const auto twin = object.find(key + std::string(kJsonHexKeySuffix));
  if (twin != object.end() && twin->is_string()) {
    const auto bytes = FromHex(twin->get<std::string>());
    if (bytes && Cp936ToUtf8(*bytes) == *text) {
      return ReadHexCellArgument(column.column, twin->get<std::string>());
    }
  }
  return ReadCellArgument(column.column, *text);
}

void ReadJsonPlan(std::string_view text, Plan& plan) {
  nlohmann::json devices;
  try {
    devices = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    plan.refusals.push_back(
        {LineAt(text, error.byte), "is not JSON: " + std::string(error.what())});
    return;
  }
  if (!devices.is_array()) {
    plan.refusals.push_back({1, "the plan must be an array of devices"});
    return;
  }
  const std::vector<std::size_t> lines = ElementLines(text);
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const std::size_t line = i < lines.size() ? lines[i] : 1;
    LineCheck check(line);
    PlannedDevice device;
    device.line = line;
    if (!devices[i].is_object()) {
      check.Refuse("is not an object");
    } else {
      for (const PlanColumn& column : kPlanColumns) {
        const std::string_view key = JsonKeyOf(column.column);
        if (!devices[i].contains(key)) {
          check.Refuse("has no \"" + std::string(key) + "\"");
          continue;
        }
        check.Take(key, ReadJsonCell(devices[i], column), device.*column.field);
      }
    }
    if (check.Passed()) {
      plan.devices.push_back(std::move(device));
    } else {
      plan.refusals.push_back(check.Refusal());
    }
  }
}

// A device planned twice cannot become both.
void RefuseRepeatedDevices(Plan& plan) {
  std::map<std::string, std::size_t> firstLine;
  std::erase_if(plan.devices, [&](const PlannedDevice& device) {
    const auto [first, isNew] = firstLine.emplace(MacKey(device.mac), device.line);
    if (isNew) return false;
    plan.refusals.push_back({device.line, "MAC " + device.mac + " is planned on line " +
                                              std::to_string(first->second) + " already"});
    return true;
  });
  std::stable_sort(plan.refusals.begin(), plan.refusals.end(),
                   [](const PlanRefusal& a, const PlanRefusal& b) { return a.line < b.line; });
}

}  // namespace

Plan ReadPlan(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  Plan plan;
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && (text[first] == '[' || text[first] == '{')) {
    ReadJsonPlan(text, plan);
  } else {
    ReadCsvPlan(text, plan);
  }
  RefuseRepeatedDevices(plan);
  if (plan.devices.empty() && plan.refusals.empty())
    plan.refusals.push_back({1, "the plan lists no device"});
  return plan;
}

}  // namespace brindlemoor

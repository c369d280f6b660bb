#include "plan/plan_file.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "files/text_conventions.h"
#include "res/cell_words.h"
#include "table/device_columns.h"
#include "table/device_table.h"
#include "text/cp936_text.h"
#include "text/hex_bytes.h"
#include "text/utf8_validity.h"

namespace brindlemoor {
namespace {

// The values a plan sets, in the table's order; the MAC says which device.
struct PlanColumn {
  int column;
  PlannedCell PlannedDevice::*cell;
};
constexpr std::array<PlanColumn, 3> kValueColumns = {{
    {kColumnSerialNumber, &PlannedDevice::serialNumber},
    {kColumnDhcp, &PlannedDevice::dhcp},
    {kColumnStaticIp, &PlannedDevice::staticIp},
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

// The length of the line end at `at`: 2 for CR LF, 1 for a lone CR or LF, 0
// for none. Spreadsheets on every system save with one of the three.
std::size_t LineEndAt(std::string_view text, std::size_t at) {
  if (text[at] == '\n') return 1;
  if (text[at] != '\r') return 0;
  return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

std::size_t LineAt(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  for (std::size_t at = 0; at < offset; ++at) {
    if (const std::size_t end = LineEndAt(text, at); end > 0) {
      ++line;
      at += end - 1;
    }
  }
  return line;
}

// The refusal of an argument, with the column named as the plan names it.
PlanArgument Named(std::string_view name, CellArgument argument) {
  if (argument.cellText) return {std::move(argument.cellText), {}};
  return {std::nullopt, std::string(name) + " " + CellRefusalWords(*argument.refusal)};
}

// Collects a record's refusals into one for its line.
class LineCheck {
 public:
  explicit LineCheck(std::size_t line) : line_(line) {}
  void Refuse(std::string reason) {
    reasons_ += (reasons_.empty() ? "" : "; ") + std::move(reason);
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
  const std::string_view heading = text.substr(0, text.find_first_of("\r\n"));
  const bool commas = heading.find(',') != std::string_view::npos;
  return !commas && heading.find(';') != std::string_view::npos ? ';' : ',';
}

// Splits CSV into records; a quoted field may hold separators, doubled quotes
// and line breaks. Blanks around a field are layout ("MAC, SN"), as people
// type them; inside quotes they are the field's own. Nothing when a quote is
// left open; `openLine` then says where its record started.
std::optional<std::vector<CsvRecord>> SplitCsv(std::string_view text, char separator,
                                               std::size_t& openLine) {
  constexpr std::string_view kBlanks = " \t";
  std::vector<CsvRecord> records;
  std::size_t line = 1;
  CsvRecord record{line, {}};
  std::string field;
  // Where the quoted part of `field` begins and ends, if it has one.
  std::size_t quotedFrom = std::string::npos;
  std::size_t quotedTo = 0;
  bool quoted = false;
  const auto endField = [&] {
    std::size_t begin = field.find_first_not_of(kBlanks);
    begin = std::min(begin == std::string::npos ? field.size() : begin, quotedFrom);
    std::size_t end = field.find_last_not_of(kBlanks);
    end = end == std::string::npos ? 0 : end + 1;
    if (quotedFrom != std::string::npos) end = std::max(end, quotedTo);
    record.fields.push_back(begin < end ? field.substr(begin, end - begin) : std::string());
    field.clear();
    quotedFrom = std::string::npos;
    quotedTo = 0;
  };
  const auto endRecord = [&] {
    endField();
    const bool blank = record.fields.size() == 1 && record.fields[0].empty();
    if (!blank) records.push_back(std::move(record));
    record = {line, {}};
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const std::size_t lineEnd = LineEndAt(text, i);
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
        quotedTo = field.size();
      } else if (lineEnd > 0) {
        field += text.substr(i, lineEnd);
        i += lineEnd - 1;
        ++line;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
      if (quotedFrom == std::string::npos) quotedFrom = field.size();
    } else if (c == separator) {
      endField();
    } else if (lineEnd > 0) {
      i += lineEnd - 1;
      ++line;
      endRecord();
    } else {
      field += c;
    }
  }
  if (quoted) {
    openLine = record.line;
    return std::nullopt;
  }
  endRecord();
  return records;
}

PlannedCell CsvCell(int column, std::string text) {
  PlannedCell cell;
  cell.change = Named(Heading(column), ReadCellArgument(column, text));
  cell.text = std::move(text);
  cell.shownAs = OutputFormat::kCsv;
  return cell;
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
  // Where each column of the table is in a record.
  std::map<int, std::size_t> fieldOf;
  LineCheck headingCheck(heading.line);
  for (const int column : {kColumnSerialNumber, kColumnDhcp, kColumnStaticIp, kColumnMac}) {
    const std::string wanted = Upper(Heading(column));
    const auto named = [&](const std::string& f) { return Upper(f) == wanted; };
    const auto found = std::find_if(heading.fields.begin(), heading.fields.end(), named);
    if (found == heading.fields.end()) {
      headingCheck.Refuse("the heading names no " + wanted + " column");
    } else if (std::count_if(found, heading.fields.end(), named) > 1) {
      headingCheck.Refuse("the heading names " + wanted + " more than once");
    } else {
      fieldOf[column] = static_cast<std::size_t>(found - heading.fields.begin());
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
    const auto fieldFor = [&](int column) -> const std::string* {
      if (fieldOf[column] < record->fields.size()) return &record->fields[fieldOf[column]];
      check.Refuse("has no " + std::string(Heading(column)) + " field");
      return nullptr;
    };
    for (const PlanColumn& column : kValueColumns) {
      if (const std::string* field = fieldFor(column.column))
        device.*column.cell = CsvCell(column.column, *field);
    }
    // The MAC says which device, so it must be one before anything is scanned.
    if (const std::string* field = fieldFor(kColumnMac)) {
      PlanArgument mac = Named(Heading(kColumnMac), ReadCellArgument(kColumnMac, *field));
      if (mac.cellText) {
        device.mac = std::move(*mac.cellText);
      } else {
        check.Refuse(std::move(mac.refusal));
      }
    }
    if (check.Passed()) {
      plan.devices.push_back(std::move(device));
    } else {
      plan.refusals.push_back(check.Refusal());
    }
  }
}

// --- JSON ---

// Where a top-level element starts and where each of its keys is.
struct ElementLines {
  std::size_t line = 1;
  std::map<std::string, std::size_t, std::less<>> keys;
  std::size_t LineOf(std::string_view key) const {
    const auto found = keys.find(key);
    return found == keys.end() ? line : found->second;
  }
};

// The lines of the top-level array's elements, in a text that parses as JSON.
std::vector<ElementLines> LinesOfElements(std::string_view text) {
  std::vector<ElementLines> elements;
  std::size_t line = 1;
  int depth = 0;
  bool expectElement = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (const std::size_t end = LineEndAt(text, i); end > 0) {
      ++line;
      i += end - 1;
      continue;
    }
    if (c == ' ' || c == '\t') continue;
    if (depth == 1 && expectElement && c != ']') {
      elements.push_back({line, {}});
      expectElement = false;
    }
    if (c == '"') {
      const std::size_t start = i + 1;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      const std::size_t next = text.find_first_not_of(" \t\r\n", i + 1);
      if (depth == 2 && next != std::string_view::npos && text[next] == ':')
        elements.back().keys.emplace(text.substr(start, i - start), line);
    } else if (c == '[' || c == '{') {
      if (++depth == 1) expectElement = true;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 1) {
      expectElement = true;
    }
  }
  return elements;
}

// A JSON value as the plan wrote it, for a refusal.
std::string Described(const nlohmann::json& value) {
  if (value.is_array()) return "an array";
  if (value.is_object()) return "an object";
  return value.dump();
}

// The text of a JSON value for a column: a string, or for DHCP also the
// number 0 or 1; else nothing, and why.
std::optional<std::string> JsonText(const nlohmann::json& value, int column, std::string& refusal) {
  if (value.is_string()) return value.get<std::string>();
  const std::string key(JsonKeyOf(column));
  if (column != kColumnDhcp) {
    refusal = key + " must be a string, not " + Described(value);
  } else if (value.is_number_integer() && (value == 0 || value == 1)) {
    return value.dump();
  } else {
    refusal = key + " must be 0 or 1, not " + Described(value);
  }
  return std::nullopt;
}

PlannedCell JsonCell(const nlohmann::json& object, int column, std::string text) {
  const std::string key(JsonKeyOf(column));
  PlannedCell cell;
  cell.shownAs = OutputFormat::kJson;
  const auto twin = object.find(key + std::string(kJsonHexKeySuffix));
  std::optional<std::string> bytes;
  if (twin != object.end() && twin->is_string()) bytes = FromHex(twin->get<std::string>());
  if (bytes && ShownCell(*bytes, OutputFormat::kJson) == text) {
    cell.change = Named(key, ReadHexCellArgument(column, twin->get<std::string>()));
    cell.exactBytes = std::move(bytes);
  } else {
    cell.change = Named(key, ReadCellArgument(column, text));
  }
  cell.text = std::move(text);
  return cell;
}

// The refusals of one element, each on the line of what it is about.
std::vector<PlanRefusal> ReadJsonDevice(const nlohmann::json& element, const ElementLines& where,
                                        PlannedDevice& device) {
  if (!element.is_object()) return {{where.line, "is not an object"}};
  std::vector<PlanRefusal> refused;
  const auto cellOf = [&](int column) -> std::optional<PlannedCell> {
    const std::string_view key = JsonKeyOf(column);
    const auto value = element.find(key);
    if (value == element.end()) {
      refused.push_back({where.line, "has no \"" + std::string(key) + "\""});
      return std::nullopt;
    }
    std::string refusal;
    auto text = JsonText(*value, column, refusal);
    if (!text) {
      refused.push_back({where.LineOf(key), std::move(refusal)});
      return std::nullopt;
    }
    return JsonCell(element, column, std::move(*text));
  };
  for (const PlanColumn& column : kValueColumns) {
    if (auto cell = cellOf(column.column)) device.*column.cell = std::move(*cell);
  }
  if (auto mac = cellOf(kColumnMac)) {
    if (mac->change.cellText) {
      device.mac = std::move(*mac->change.cellText);
    } else {
      refused.push_back({where.LineOf(JsonKeyOf(kColumnMac)), std::move(mac->change.refusal)});
    }
  }
  return refused;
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
  const std::vector<ElementLines> lines = LinesOfElements(text);
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const ElementLines where = i < lines.size() ? lines[i] : ElementLines{};
    PlannedDevice device;
    device.line = where.line;
    std::vector<PlanRefusal> refused = ReadJsonDevice(devices[i], where, device);
    if (refused.empty()) {
      plan.devices.push_back(std::move(device));
    } else {
      plan.refusals.insert(plan.refusals.end(), refused.begin(), refused.end());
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

PlanArgument AskedOf(const PlannedCell& cell, std::string_view current) {
  const bool unchanged =
      cell.exactBytes ? *cell.exactBytes == current : cell.text == ShownCell(current, cell.shownAs);
  if (unchanged) return {std::string(current), {}};
  return cell.change;
}

Plan ReadPlan(std::string_view text) {
  if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
  // A spreadsheet on a Chinese system saves in code page 936. Decoded whole
  // before it is split, so that a byte of a character is never taken for a
  // separator or a quote.
  std::string decoded;
  if (!IsValidUtf8(text)) {
    decoded = Cp936ToUtf8(text);
    text = decoded;
  }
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

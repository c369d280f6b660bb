/*
 * Renders a device table as aligned text, CSV or JSON, and tallies its conflicts by column
 * heading. Cells pass through ShownCell, which decodes them and settles how control characters
 * appear; text and CSV then gather a row into a Line, while JSON takes its cells from RowJson and
 * adds the sequence and conflicts around them. Headings, keys and cells are all indexed by the
 * same column numbers, so these must stay in step. The conflict parts read the table's own
 * ConflictIndex and compute no sharing themselves.
 */
#include "format/table_format.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "format/row_json.h"
#include "protocol/ipv4_text.h"
#include "table/conflict_keys.h"
#include "table/device_columns.h"
#include "text/control_characters.h"
#include "text/cp936_text.h"
#include "text/display_width.h"

namespace brindlemoor {
namespace {

using Line = std::array<std::string, kDeviceColumnCount>;

// The window's English headings: a file written here reads like the window.
Line Headings() {
  Line headings;
  const auto columns = DeviceColumnsFor(kLanguageEnglish);
  for (int column = 0; column < kDeviceColumnCount; ++column) {
    headings[column] = std::string(columns[static_cast<std::size_t>(column)].heading);
  }
  return headings;
}
// Indexed by column number, so the order here must match the kColumn constants.
constexpr std::array<std::string_view, kDeviceColumnCount> kJsonKeys = {
    "seq", "sn", "dhcp", "static_ip", "mac", "live_ip"};

Line RowAsShown(const DeviceTable& table, std::size_t row, OutputFormat format) {
  Line line;
  for (int column = 0; column < kDeviceColumnCount; ++column) {
    line[column] = ShownCell(table.Cell(row, column), format);
  }
  return line;
}

// The adapter a row was found through, "name" and "address/prefix", as CSV
// and JSON show it; empty texts for a row found through none.
struct AdapterTexts {
  std::string name;
  std::string address;
};
AdapterTexts AdapterOf(const DeviceTable& table, std::size_t row) {
  const NetworkAdapter* adapter = table.AdapterOf(row);
  // Two empty texts still give two empty CSV fields, which keeps the range in its own column.
  if (!adapter) return {};
  return {adapter->name, AdapterAddressText(*adapter)};
}

// Shown cells hold no CR or LF, so only a comma or a quote needs quoting, and
// blanks at either end, which a reader would otherwise take for layout.
std::string CsvField(std::string_view text) {
  // The empty test comes first because front() and back() are undefined on an empty text.
  const bool padded = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  if (!padded && text.find_first_of(",\"") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    // A quote inside a quoted field is doubled: a"b comes out as "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace

std::string ShownCell(std::string_view cellBytes, OutputFormat format) {
  // Decoding must precede the replacement: in code page 936 the bytes 0x81 to 0x9F are lead bytes
  // of characters, not C1 controls.
  std::string decoded = Cp936ToUtf8(cellBytes);
  // JSON escapes control characters instead.
  return format == OutputFormat::kJson ? decoded : ReplaceControlCharacters(decoded);
}

std::string FormatAligned(const std::vector<std::vector<std::string>>& lines) {
  std::vector<std::size_t> widths;
  for (const auto& line : lines) {
    // Lines may differ in length, so the widths only ever grow, and a new column starts at 0.
    widths.resize(std::max(widths.size(), line.size()));
    for (std::size_t column = 0; column < line.size(); ++column) {
      widths[column] = std::max(widths[column], DisplayWidth(line[column]));
    }
  }
  std::string text;
  for (const auto& line : lines) {
    for (std::size_t column = 0; column < line.size(); ++column) {
      text += line[column];
      // The subtraction cannot wrap, since the first pass took the maximum over these same cells.
      // With a column width of 5, a cell 3 wide gets 4 spaces.
      text.append(widths[column] - DisplayWidth(line[column]) + 2, ' ');
    }
    // Neither padding nor empty cells at the end leave spaces there.
    text.erase(text.find_last_not_of(' ') + 1);
    // Added after the trim, because this newline stops the next line's trim from reaching back
    // into this one.
    text += '\n';
  }
  return text;
}

std::string FormatTableText(const DeviceTable& table) {
  const Line headings = Headings();
  std::vector<std::vector<std::string>> lines{{headings.begin(), headings.end()}};
  for (std::size_t row = 0; row < table.RowCount(); ++row) {
    Line line = RowAsShown(table, row, OutputFormat::kText);
    lines.emplace_back(std::make_move_iterator(line.begin()), std::make_move_iterator(line.end()));
  }
  return FormatAligned(lines);
}

std::string FormatTableCsv(const DeviceTable& table) {
  std::string csv;
  const auto appendRecord = [&csv](const Line& line, const AdapterTexts& adapter,
                                   std::string_view range) {
    for (int column = 0; column < kDeviceColumnCount; ++column) {
      if (column > 0) csv += ',';
      csv += CsvField(line[column]);
    }
    // Unlike the cells, the adapter's name has not been through ShownCell, so its control
    // characters are replaced here; CsvField does not look for CR or LF.
    csv += ',' + CsvField(ReplaceControlCharacters(adapter.name));
    csv += ',' + CsvField(adapter.address);
    csv += ',' + CsvField(range);
    csv += "\r\n";
  };
  appendRecord(Headings(), {"ADAPTER", "ADAPTER IP"}, "RANGE");
  for (std::size_t row = 0; row < table.RowCount(); ++row) {
    appendRecord(RowAsShown(table, row, OutputFormat::kCsv), AdapterOf(table, row),
                 table.RangeOf(row));
  }
  return csv;
}

namespace {

// Per kind of shared value, the other rows sharing it by their SEQ. Factory
// defaults can give thousands of rows one static address, so only the first
// kJsonConflictRows are named; "others" counts them all.
constexpr std::size_t kJsonConflictRows = 100;

nlohmann::ordered_json ConflictsOf(const DeviceTable& table, std::size_t row) {
  auto conflicts = nlohmann::ordered_json::object();
  const ConflictIndex& index = table.Conflicts();
  for (const ConflictKind kind : kConflictKinds) {
    // A kind without a conflict gets no key, so a row that shares nothing yields an empty object.
    if (!index.InConflict(row, kind)) continue;
    auto rows = nlohmann::ordered_json::array();
    for (const std::size_t other : index.OthersSharing(row, kind, kJsonConflictRows)) {
      rows.push_back(Cp936ToUtf8(table.Cell(other, kColumnSequence)));
    }
    // SharingCount includes the row itself, hence the 1 taken off: with 250 rows on one address,
    // "others" is 249 while "rows" names 100.
    conflicts[std::string(JsonKeyOf(ColumnOf(kind)))] = {
        {"others", index.SharingCount(row, kind) - 1}, {"rows", std::move(rows)}};
  }
  return conflicts;
}

}  // namespace

// There is no range check: the column must be from 0 to kDeviceColumnCount - 1.
std::string_view JsonKeyOf(int column) { return kJsonKeys[static_cast<std::size_t>(column)]; }

std::string AdapterAddressText(const NetworkAdapter& adapter) {
  return FormatIpv4(adapter.address) + "/" + std::to_string(adapter.prefixLength);
}

std::string FormatTableJson(const DeviceTable& table) {
  auto devices = nlohmann::ordered_json::array();
  for (std::size_t row = 0; row < table.RowCount(); ++row) {
    // Ordered JSON keeps insertion order, so "seq" is set first, then RowJson's keys, then
    // "conflicts".
    nlohmann::ordered_json device{
        {std::string(kJsonKeys[kColumnSequence]),
         ShownCell(table.Cell(row, kColumnSequence), OutputFormat::kJson)}};
    // Kept in a named variable because items() only refers to the object it walks, and the loop
    // moves the values out of it.
    nlohmann::ordered_json own =
        RowJson(table.RowAt(row), table.AdapterOf(row), table.RangeOf(row));
    for (auto& [key, value] : own.items()) device[key] = std::move(value);
    device["conflicts"] = ConflictsOf(table, row);
    devices.push_back(std::move(device));
  }
  // Escaping can run over the whole document because DEL and C1 characters occur only inside its
  // strings, never in the JSON syntax around them.
  return EscapeDelAndC1(devices.dump(2)) + '\n';
}

std::string FormatTable(const DeviceTable& table, OutputFormat format) {
  switch (format) {
    case OutputFormat::kCsv:
      return FormatTableCsv(table);
    case OutputFormat::kJson:
      return FormatTableJson(table);
    case OutputFormat::kText:
      break;
  }
  // Text is also the result for a value that matches none of the cases.
  return FormatTableText(table);
}

ConflictTally ConflictTallyOf(const DeviceTable& table) {
  const ConflictIndex& conflicts = table.Conflicts();
  ConflictTally tally{conflicts.ConflictCount(), {}};
  const Line headings = Headings();
  // Columns form the outer loop so that the entries follow column order, whatever the order of
  // kConflictKinds; kinds with a count of 0 are left out.
  for (int column = 0; column < kDeviceColumnCount; ++column) {
    for (const ConflictKind kind : kConflictKinds) {
      const std::size_t count = conflicts.ConflictCount(kind);
      if (ColumnOf(kind) == column && count > 0)
        tally.byHeading.emplace_back(headings[column], count);
    }
  }
  return tally;
}

}  // namespace brindlemoor

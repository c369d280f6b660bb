#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table/device_table.h"

namespace brindlemoor {

enum class OutputFormat { kText, kCsv, kJson };

// Each form shows the cells decoded from code page 936 to UTF-8, and none
// writes a control character raw.

// A cell's text as `format` shows it: decoded, and in text and CSV with each
// control character as U+FFFD (JSON escapes them when it is written out).
std::string ShownCell(std::string_view cellBytes, OutputFormat format);

// Lines of columns, left-aligned by display width and two spaces apart; no
// line ends in spaces.
std::string FormatAligned(const std::vector<std::vector<std::string>>& lines);

// Columns under English headings, left-aligned by display width and two
// spaces apart; one line per row.
std::string FormatTableText(const DeviceTable& table);

// A heading record and one record per row, quoted as RFC 4180 has it, lines
// ending in CR LF. Control characters show as U+FFFD, as in the text form.
// A field with a blank at either end is quoted, so that the blank is kept.
// After the six columns come the adapter the row was found through: its
// name (ADAPTER) and address/prefix (ADAPTER IP), empty for none; then the
// address range it was asked through (RANGE), empty for none.
std::string FormatTableCsv(const DeviceTable& table);

// An array of one object per row, every value a string; DEL and C1 characters
// are escaped like C0. After each text a device sends (sn, static_ip, mac)
// comes its exact bytes in lowercase hex (sn_hex, static_ip_hex, mac_hex).
// Then comes "adapter": {"name", "address": "address/prefix"}, or null,
// "range": the address range it was asked through, or null, and last
// "conflicts": per shared value (keys static_ip, live_ip, sn, mac) the number
// of other rows sharing it and the SEQ of the first hundred of them.
std::string FormatTableJson(const DeviceTable& table);

// The JSON form's key of a column ("sn"), and what the key of its exact bytes
// adds to it ("sn_hex"), for readers of that form.
std::string_view JsonKeyOf(int column);
inline constexpr std::string_view kJsonHexKeySuffix = "_hex";

// An adapter's "address/prefix" ("198.18.64.1/18"), as CSV and JSON show the
// adapter a row was found through.
std::string AdapterAddressText(const NetworkAdapter& adapter);

std::string FormatTable(const DeviceTable& table, OutputFormat format);

// How many values rows share: in all, and of each kind that any are, by the
// heading of its column, in column order.
struct ConflictTally {
  std::size_t total = 0;
  std::vector<std::pair<std::string, std::size_t>> byHeading;
};
ConflictTally ConflictTallyOf(const DeviceTable& table);

}  // namespace brindlemoor

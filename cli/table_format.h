#pragma once

#include <string>

#include "table/device_table.h"

namespace brindlemoor::cli {

enum class OutputFormat { kText, kCsv, kJson };

// Each form shows the cells decoded from code page 936 to UTF-8.

// Columns under English headings, left-aligned by display width and two
// spaces apart; one line per row.
std::string FormatTableText(const DeviceTable& table);

// A heading record and one record per row, quoted as RFC 4180 has it, lines
// ending in CR LF.
std::string FormatTableCsv(const DeviceTable& table);

// An array of one object per row, every value a string.
std::string FormatTableJson(const DeviceTable& table);

std::string FormatTable(const DeviceTable& table, OutputFormat format);

}  // namespace brindlemoor::cli

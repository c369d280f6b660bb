/*
 * Holds the headings, alignments and widths of the device table for two languages and picks the
 * set for a language number.
 */
#include "table/device_columns.h"

#include "table/device_table.h"

namespace brindlemoor {
namespace {

constexpr ColumnDefinition kChineseColumns[kDeviceColumnCount] = {
    {"序号", ColumnAlignment::kLeft, 40},       {"SN", ColumnAlignment::kCenter, 140},
    {"DHCP模式", ColumnAlignment::kCenter, 80}, {"静态IP地址", ColumnAlignment::kCenter, 140},
    {"MAC地址", ColumnAlignment::kCenter, 180}, {"当前IP地址", ColumnAlignment::kCenter, 140},
};

// Entries match columns by position, so a new column needs its entry at the same place in both
// tables. The compiler accepts a short list and leaves the remaining headings empty.
constexpr ColumnDefinition kEnglishColumns[kDeviceColumnCount] = {
    {"SEQ", ColumnAlignment::kLeft, 40},    {"SN", ColumnAlignment::kCenter, 140},
    {"DHCP", ColumnAlignment::kCenter, 80}, {"STATIC IP", ColumnAlignment::kCenter, 140},
    {"MAC", ColumnAlignment::kCenter, 180}, {"LIVE IP", ColumnAlignment::kCenter, 140},
};

}  // namespace

std::span<const ColumnDefinition> DeviceColumnsFor(int language) {
  switch (language) {
    case kLanguageChinese:
      return kChineseColumns;
    case kLanguageEnglish:
      return kEnglishColumns;
    default:
      // Callers must expect an empty span here, with no first column to read.
      return {};
  }
}

}  // namespace brindlemoor

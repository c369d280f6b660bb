#pragma once

#include <span>
#include <string_view>

namespace brindlemoor {

// The interface languages `config.ini` can choose.
inline constexpr int kLanguageChinese = 10;
inline constexpr int kLanguageEnglish = 11;

enum class ColumnAlignment { kLeft, kCenter };

struct ColumnDefinition {
  std::string_view heading;  // UTF-8
  ColumnAlignment alignment;
  int width;  // pixels
};

// The six columns of the device table in a language, in column order; none
// for a language other than Chinese or English.
std::span<const ColumnDefinition> DeviceColumnsFor(int language);

}  // namespace brindlemoor

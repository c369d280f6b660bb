#include "text/display_width.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace brindlemoor {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// The wide (W) and fullwidth (F) blocks of Unicode's East Asian Width
// property, coarsely: every character code page 936 can hold is covered.
constexpr CodePointRange kWideRanges[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

bool IsWide(char32_t codePoint) {
  const auto* range = std::lower_bound(
      std::begin(kWideRanges), std::end(kWideRanges), codePoint,
      [](const CodePointRange& candidate, char32_t value) { return candidate.last < value; });
  return range != std::end(kWideRanges) && range->first <= codePoint;
}

// Length of the sequence a lead byte announces, or 0 for a byte that leads none.
std::size_t SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::size_t DisplayWidth(std::string_view utf8) {
  std::size_t width = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto lead = static_cast<std::uint8_t>(utf8[pos]);
    const std::size_t length = SequenceLength(lead);
    if (length == 0 || pos + length > utf8.size()) {
      ++width;
      ++pos;
      continue;
    }
    char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
    bool wellFormed = true;
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<std::uint8_t>(utf8[pos + i]);
      wellFormed = wellFormed && (next & 0xC0) == 0x80;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (!wellFormed) {
      ++width;
      ++pos;
      continue;
    }
    width += IsWide(codePoint) ? 2 : 1;
    pos += length;
  }
  return width;
}

}  // namespace brindlemoor

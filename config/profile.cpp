#include "config/profile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace brindlemoor {
namespace {

// Lines longer than this are cut; no sensible profile comes near it.
constexpr std::size_t kLongestLine = 4096;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The next line of at most kLongestLine bytes; the rest of a longer one is skipped.
bool ReadLine(std::istream& in, std::string& line) {
  line.clear();
  char c;
  bool any = false;
  while (in.get(c)) {
    any = true;
    if (c == '\n') return true;
    if (line.size() < kLongestLine) line.push_back(c);
  }
  return any;
}

std::optional<std::string> FindValue(std::istream& in, std::string_view section,
                                     std::string_view key) {
  std::string line;
  bool inSection = false;
  bool sectionSeen = false;
  bool firstLine = true;
  while (ReadLine(in, line)) {
    std::string_view text = line;
    if (firstLine && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    firstLine = false;
    text = Trim(text);
    if (text.empty() || text.front() == ';') continue;
    if (text.front() == '[') {
      if (inSection) return std::nullopt;  // only the first section of the name counts
      const auto close = text.find(']');
      const auto name = Trim(
          text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      inSection = !sectionSeen && EqualsIgnoringCase(name, section);
      sectionSeen = sectionSeen || inSection;
      continue;
    }
    if (!inSection) continue;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos || !EqualsIgnoringCase(Trim(text.substr(0, equals)), key))
      continue;
    std::string_view value = Trim(text.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return std::nullopt;
}

// The leading integer of a text, wrapping like a 32-bit register.
int LeadingInteger(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  unsigned base = 10;
  if (pos + 1 < text.size() && text[pos] == '0') {
    const char prefix = static_cast<char>(std::tolower(static_cast<unsigned char>(text[pos + 1])));
    if (prefix == 'x') base = 16;
    if (prefix == 'o') base = 8;
    if (prefix == 'b') base = 2;
    if (base != 10) pos += 2;
  }
  std::uint32_t value = 0;
  for (; pos < text.size(); ++pos) {
    const int c = std::tolower(static_cast<unsigned char>(text[pos]));
    const unsigned digit = std::isdigit(c)          ? static_cast<unsigned>(c - '0')
                           : (c >= 'a' && c <= 'z') ? static_cast<unsigned>(c - 'a' + 10)
                                                    : base;
    if (digit >= base) break;
    value = value * base + digit;
  }
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

}  // namespace

int ReadProfileInt(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, int fallback) {
  // Opening a named pipe waits for a writer and a device may never end:
  // either would keep the program from starting.
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return fallback;
  std::ifstream in(file, std::ios::binary);
  if (!in) return fallback;
  const auto value = FindValue(in, section, key);
  if (!value || value->empty()) return fallback;
  return LeadingInteger(*value);
}

}  // namespace brindlemoor

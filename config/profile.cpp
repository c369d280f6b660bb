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

enum class Encoding { kBytes, kUtf16LittleEndian, kUtf16BigEndian };

// The encoding a byte order mark names, the mark skipped, as the Windows
// profile functions read a file: UTF-16 either way round, or UTF-8. A file
// without a mark is read as bytes, UTF-8 or a code page: only ASCII counts.
Encoding ReadByteOrderMark(std::istream& in) {
  char mark[3] = {};
  in.read(mark, sizeof mark);
  const std::string_view read(mark, static_cast<std::size_t>(in.gcount()));
  in.clear();
  std::streamoff skip = 0;
  Encoding encoding = Encoding::kBytes;
  if (read.starts_with("\xEF\xBB\xBF")) {
    skip = 3;
  } else if (read.starts_with("\xFF\xFE")) {
    skip = 2;
    encoding = Encoding::kUtf16LittleEndian;
  } else if (read.starts_with("\xFE\xFF")) {
    skip = 2;
    encoding = Encoding::kUtf16BigEndian;
  }
  in.seekg(skip);
  return encoding;
}

void AppendUtf8(std::string& text, char32_t c) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (c < 0x80) {
    text += byte(c);
  } else if (c < 0x800) {
    text += byte(0xC0 | c >> 6);
    text += byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += byte(0xE0 | c >> 12);
    text += byte(0x80 | (c >> 6 & 0x3F));
    text += byte(0x80 | (c & 0x3F));
  } else {
    text += byte(0xF0 | c >> 18);
    text += byte(0x80 | (c >> 12 & 0x3F));
    text += byte(0x80 | (c >> 6 & 0x3F));
    text += byte(0x80 | (c & 0x3F));
  }
}

// The file's lines in UTF-8 (or as bytes, where it has no UTF-16 mark), each
// of at most kLongestLine bytes: the rest of a longer one is skipped.
class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(in), encoding_(ReadByteOrderMark(in)) {}

  bool Next(std::string& line) {
    line.clear();
    bool any = false;
    if (encoding_ == Encoding::kBytes) {
      for (char c; in_.get(c);) {
        any = true;
        if (c == '\n') return true;
        if (line.size() < kLongestLine) line.push_back(c);
      }
      return any;
    }
    for (char32_t c; NextCharacter(c);) {
      any = true;
      if (c == U'\n') return true;
      if (line.size() < kLongestLine) AppendUtf8(line, c);
    }
    return any;
  }

 private:
  bool NextUnit(char16_t& unit) {
    if (pending_ >= 0) {
      unit = static_cast<char16_t>(pending_);
      pending_ = -1;
      return true;
    }
    char pair[2];
    if (!in_.read(pair, 2)) return false;  // an odd last byte is no character
    const auto first = static_cast<unsigned char>(pair[0]);
    const auto second = static_cast<unsigned char>(pair[1]);
    unit = static_cast<char16_t>(encoding_ == Encoding::kUtf16LittleEndian ? first | second << 8
                                                                           : first << 8 | second);
    return true;
  }

  // A surrogate without its other half reads as U+FFFD.
  bool NextCharacter(char32_t& c) {
    char16_t unit;
    if (!NextUnit(unit)) return false;
    c = unit;
    if (unit >= 0xDC00 && unit <= 0xDFFF) c = U'\uFFFD';
    if (unit < 0xD800 || unit > 0xDBFF) return true;
    char16_t low;
    if (!NextUnit(low)) {
      c = U'\uFFFD';
    } else if (low < 0xDC00 || low > 0xDFFF) {
      c = U'\uFFFD';
      pending_ = low;
    } else {
      c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
    return true;
  }

  std::istream& in_;
  const Encoding encoding_;
  int pending_ = -1;  // a unit read ahead, or none
};

std::optional<std::string> FindValue(std::istream& in, std::string_view section,
                                     std::string_view key) {
  LineReader lines(in);
  std::string line;
  bool inSection = false;
  bool sectionSeen = false;
  while (lines.Next(line)) {
    const std::string_view text = Trim(line);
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

std::optional<std::string> ReadProfileString(const std::filesystem::path& file,
                                             std::string_view section, std::string_view key) {
  // Opening a named pipe waits for a writer and a device may never end:
  // either would keep the program from starting.
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return FindValue(in, section, key);
}

int ReadProfileInt(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, int fallback) {
  const auto value = ReadProfileString(file, section, key);
  if (!value || value->empty()) return fallback;
  return LeadingInteger(*value);
}

}  // namespace brindlemoor

/*
 * Turns address texts into 32-bit values in host byte order and back. Parsing first collects up to
 * four numbers and packs them only afterwards, because the room for the last one depends on how
 * many came before it.
 */
#include "protocol/ipv4_text.h"

#include <array>
#include <charconv>

namespace brindlemoor {
namespace {

bool IsDigitOfBase(char c, unsigned base) {
  if (base == 16) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  return c >= '0' && c < static_cast<char>('0' + base);
}

unsigned DigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

}  // namespace

std::optional<std::uint32_t> ParseIpv4Text(std::string_view text) {
  std::array<std::uint64_t, 4> parts{};
  std::size_t count = 0;
  std::size_t pos = 0;
  while (true) {
    // Every part starts with a digit; "0x" alone reads as zero, as inet_addr has it.
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return std::nullopt;
    unsigned base = 10;
    // A leading zero makes the part octal: "010" reads as 8, "08" is refused at its second digit,
    // and "0" alone leaves the value zero.
    if (text[pos] == '0') {
      base = 8;
      ++pos;
      if (pos < text.size() && (text[pos] == 'x' || text[pos] == 'X')) {
        base = 16;
        ++pos;
      }
    }
    std::uint64_t value = 0;
    while (pos < text.size() && text[pos] != '.') {
      if (!IsDigitOfBase(text[pos], base)) return std::nullopt;
      value = value * base + DigitValue(text[pos]);
      // Checked after each digit, so the 64-bit value cannot wrap however long the part is.
      if (value > 0xFFFFFFFFu) return std::nullopt;
      ++pos;
    }
    parts[count++] = value;
    if (pos == text.size()) break;
    if (count == 4) return std::nullopt;
    ++pos;  // the dot
  }

  // The last part fills the bytes that the earlier parts leave.
  std::uint64_t address = 0;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (parts[i] > 0xFF) return std::nullopt;
    address |= parts[i] << (24 - 8 * i);
  }
  // "10.1.2" leaves 32 - 16 = 16 bits for its last part and gives 10.1.0.2. A single part has all
  // 32 bits, a limit the digit loop has already enforced.
  const unsigned lastBits = 32 - 8 * static_cast<unsigned>(count - 1);
  if (lastBits < 32 && parts[count - 1] >> lastBits != 0) return std::nullopt;
  address |= parts[count - 1];
  return static_cast<std::uint32_t>(address);
}

std::uint32_t InetAddr(std::string_view text) {
  return ParseIpv4Text(text).value_or(kAllOnesAddress);
}

std::string FormatIpv4(std::uint32_t address) {
  // Written into one buffer: this runs once for every reply of a scan.
  std::array<char, 16> text;
  // Four numbers of up to three digits and three dots take at most 15 of the 16 characters.
  char* end = std::to_chars(text.data(), text.data() + 3, address >> 24).ptr;
  for (int shift = 16; shift >= 0; shift -= 8) {
    *end++ = '.';
    end = std::to_chars(end, end + 3, (address >> shift) & 0xFF).ptr;
  }
  return std::string(text.data(), end);
}

}  // namespace brindlemoor

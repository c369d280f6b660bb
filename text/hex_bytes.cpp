/*
 * Converts bytes to hexadecimal text and back, keeping no state between calls.
 */
#include "text/hex_bytes.h"

#include <charconv>
#include <cstddef>

namespace brindlemoor {

std::string ToHex(std::string_view bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // A plain char may be negative and would index outside the digits; as unsigned, 0xAB gives 10
    // and 11, hence "ab".
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t at = 0; at < hex.size(); at += 2) {
    unsigned value = 0;
    const char* pair = hex.data() + at;
    // Both characters must be digits: from_chars stops at the first that is not.
    const auto [end, error] = std::from_chars(pair, pair + 2, value, 16);
    // "1g" parses as 1 without an error, so only the end position shows that a character was left
    // over.
    if (error != std::errc() || end != pair + 2) return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

}  // namespace brindlemoor

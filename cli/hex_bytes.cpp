/*
 * Looks up the high half of each byte, then the low half, so that 0x0A becomes "0a".
 */
#include "cli/hex_bytes.h"

namespace brindlemoor::cli {

std::string ToHex(std::string_view bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // A negative char would index before the digits.
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

}  // namespace brindlemoor::cli

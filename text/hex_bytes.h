#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brindlemoor {

// Bytes as lowercase hexadecimal digits, two per byte.
std::string ToHex(std::string_view bytes);

// The bytes that pairs of hexadecimal digits (either case) spell, or nothing
// when the text holds an odd number of digits or anything else.
std::optional<std::string> FromHex(std::string_view hex);

}  // namespace brindlemoor

#pragma once

#include <string>
#include <string_view>

namespace brindlemoor::cli {

// Bytes as lowercase hexadecimal digits, two per byte.
std::string ToHex(std::string_view bytes);

}  // namespace brindlemoor::cli

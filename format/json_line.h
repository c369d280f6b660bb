#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace brindlemoor {

// A JSON value written as one line, ending in a newline, whatever its texts
// hold: bytes that are no UTF-8 (a user's or an adapter's name) show as
// U+FFFD, and every control character as an escape.
std::string JsonLine(const nlohmann::ordered_json& value);

}  // namespace brindlemoor

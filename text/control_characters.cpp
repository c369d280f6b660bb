#include "text/control_characters.h"

#include <cstddef>
#include <cstdio>

namespace brindlemoor {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// How many bytes of a control character start `text` at `at`: 1 for C0 and
// DEL, 2 for C1 (C2 80 to C2 9F in UTF-8), else 0.
std::size_t ControlCharacterAt(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x20 || byte == 0x7F) return 1;
  if (byte == 0xC2 && at + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

}  // namespace

std::string ReplaceControlCharacters(std::string_view utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    if (const std::size_t length = ControlCharacterAt(utf8, at); length > 0) {
      shown += kReplacementCharacter;
      at += length;
    } else {
      shown += utf8[at++];
    }
  }
  return shown;
}

std::string EscapeDelAndC1(std::string_view json) {
  std::string escaped;
  escaped.reserve(json.size());
  for (std::size_t at = 0; at < json.size();) {
    const auto byte = static_cast<unsigned char>(json[at]);
    // C0 never gets here raw: the writer escapes it inside strings, and
    // outside them there is only its own layout.
    const std::size_t length = byte < 0x20 ? 0 : ControlCharacterAt(json, at);
    if (length == 0) {
      escaped += json[at++];
      continue;
    }
    const unsigned codePoint = length == 1 ? byte : static_cast<unsigned char>(json[at + 1]);
    char escape[7];
    std::snprintf(escape, sizeof escape, "\\u%04x", codePoint);
    escaped += escape;
    at += length;
  }
  return escaped;
}

}  // namespace brindlemoor

#pragma once

#include <string>
#include <string_view>

namespace brindlemoor {

// A device may send any byte. Written raw, a control character would move the
// cursor, retitle the terminal or worse, so no output form writes one: C0
// (U+0000-U+001F), DEL (U+007F) and C1 (U+0080-U+009F).

// The UTF-8 text with each control character shown as U+FFFD.
std::string ReplaceControlCharacters(std::string_view utf8);

// Serialized JSON with each DEL and C1 character written as a \u00xx escape,
// the form its writer already uses for C0; every other character stays as it
// is, so that Chinese remains readable.
std::string EscapeDelAndC1(std::string_view json);

}  // namespace brindlemoor

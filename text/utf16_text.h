#pragma once

// Windows only: the core's texts are UTF-8, the Windows API's are UTF-16.

#include <optional>
#include <string>
#include <string_view>

namespace brindlemoor {

// For what must name the same thing on both sides, such as a file's name:
// nothing when the input is not valid (UTF-8 that IsValidUtf8 refuses, UTF-16
// with a surrogate that has no partner), with the system's last error set to
// ERROR_NO_UNICODE_TRANSLATION. Nothing is ever replaced. An empty text
// converts to an empty one.
std::optional<std::wstring> WidenExactly(std::string_view utf8);
std::optional<std::string> NarrowExactly(std::wstring_view utf16);

// For what people read: what is not valid becomes U+FFFD. Windows XP leaves
// invalid UTF-8 out instead (its own conversion); an unpaired surrogate
// becomes U+FFFD on every system.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace brindlemoor

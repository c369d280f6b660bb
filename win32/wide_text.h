#pragma once

#include <string>
#include <string_view>

namespace brindlemoor::win32 {

// The window's texts are UTF-8 in the core and UTF-16 for the Windows API.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace brindlemoor::win32

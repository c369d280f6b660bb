/*
 * Converts text between UTF-8 and UTF-16 in two passes: a call without a buffer measures the
 * result, then a second call fills a string of that size.
 */
#include "win32/wide_text.h"

#include <windows.h>

namespace brindlemoor::win32 {

std::wstring Widen(std::string_view utf8) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  // Empty input ends here too, as a length of 0 makes the API return 0, just as failure does.
  if (size <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Narrow(std::wstring_view utf16) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                       nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), narrow.data(), size,
                      nullptr, nullptr);
  return narrow;
}

}  // namespace brindlemoor::win32

#include "text/utf16_text.h"

#include <windows.h>

#include <algorithm>

#include "text/utf8_validity.h"

namespace brindlemoor {
namespace {

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Where the first surrogate without its partner stands; npos when there is none.
std::size_t UnpairedSurrogate(std::wstring_view utf16, std::size_t from = 0) {
  for (std::size_t i = from; i < utf16.size(); ++i) {
    if (IsHighSurrogate(utf16[i]) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(utf16[i]) || IsLowSurrogate(utf16[i])) {
      return i;
    }
  }
  return std::wstring_view::npos;
}

// The system's conversions, without flags: for valid input they are exact on
// every version of Windows, and each version treats invalid input its own way.
std::wstring SystemWiden(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring utf16(static_cast<std::size_t>(std::max(size, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), utf16.data(), size);
  return utf16;
}

std::string SystemNarrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

}  // namespace

std::optional<std::wstring> WidenExactly(std::string_view utf8) {
  if (!IsValidUtf8(utf8)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return std::nullopt;
  }
  return SystemWiden(utf8);
}

std::optional<std::string> NarrowExactly(std::wstring_view utf16) {
  if (UnpairedSurrogate(utf16) != std::wstring_view::npos) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return std::nullopt;
  }
  return SystemNarrow(utf16);
}

std::wstring Widen(std::string_view utf8) { return SystemWiden(utf8); }

// Replaced here rather than by the system, which does so only from Windows
// Vista on.
std::string Narrow(std::wstring_view utf16) {
  std::size_t unpaired = UnpairedSurrogate(utf16);
  if (unpaired == std::wstring_view::npos) return SystemNarrow(utf16);
  std::wstring replaced(utf16);
  while (unpaired != std::wstring_view::npos) {
    replaced[unpaired] = L'\xFFFD';
    unpaired = UnpairedSurrogate(replaced, unpaired + 1);
  }
  return SystemNarrow(replaced);
}

}  // namespace brindlemoor

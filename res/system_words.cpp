/*
 * Fetches the Windows text for an error code and converts it to trimmed UTF-8.
 */
#include "res/system_words.h"

#include <windows.h>

#include "text/utf16_text.h"

namespace brindlemoor {

std::string SystemErrorWords(unsigned long code) {
  wchar_t* words = nullptr;
  // The system allocates the buffer and stores its address in words, hence the cast and the
  // LocalFree below.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  // On failure words stays null and the view is empty.
  std::wstring_view wide(words, words ? length : 0);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' '))
    wide.remove_suffix(1);
  std::string utf8 = Narrow(wide);
  LocalFree(words);
  return utf8;
}

}  // namespace brindlemoor

#include "cli/utf8_arguments.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace brindlemoor::cli {

std::vector<std::string> Utf8Arguments() {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; words && i < count; ++i) {
    const int wordLength = static_cast<int>(wcslen(words[i]));
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, words[i], wordLength, nullptr, 0, nullptr, nullptr);
    std::string word(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, words[i], wordLength, word.data(), size, nullptr, nullptr);
    arguments.push_back(std::move(word));
  }
  LocalFree(words);
  return arguments;
}

}  // namespace brindlemoor::cli

/*
 * Splits the wide command line into words and narrows each one to UTF-8.
 */
#include "cli/utf8_arguments.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "text/utf16_text.h"

namespace brindlemoor::cli {

std::vector<std::string> Utf8Arguments() {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // words is null when the split fails, which leaves the list empty.
  for (int i = 0; words && i < count; ++i) arguments.push_back(Narrow(words[i]));
  LocalFree(words);
  return arguments;
}

}  // namespace brindlemoor::cli

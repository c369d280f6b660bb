#pragma once

#include <string>
#include <vector>

namespace brindlemoor::cli {

// This process's command line as UTF-8 words, the program's name first.
// Windows hands main() the words in the ANSI code page, where a character it
// lacks (Chinese in a Western one) turns into '?'; the wide command line
// keeps every character.
std::vector<std::string> Utf8Arguments();

}  // namespace brindlemoor::cli

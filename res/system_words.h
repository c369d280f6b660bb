#pragma once

#include <string>

namespace brindlemoor {

#ifdef _WIN32
// The system's own words for the error `code` (of GetLastError or
// WSAGetLastError), in the user's language, as UTF-8 and without the line
// break the system ends them with; empty when the system has none.
std::string SystemErrorWords(unsigned long code);
#endif

}  // namespace brindlemoor

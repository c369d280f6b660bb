/*
 * Asks the system for the names that go into the audit stamp, with one version for Windows and one
 * for POSIX. A failed lookup gives an empty string, except for the POSIX user, who is then shown
 * by number.
 */
#include "audit/local_identity.h"

#ifdef _WIN32
#include <windows.h>

#include "text/utf16_text.h"
#else
#include <pwd.h>
#include <unistd.h>

#include <vector>
#endif

namespace brindlemoor {

#ifdef _WIN32

std::string CurrentUserName() {
  wchar_t name[257] = {};
  DWORD size = 257;
  return GetUserNameW(name, &size) ? Narrow(name) : std::string();
}

std::string ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &size) ? Narrow(name) : std::string();
}

#else

std::string CurrentUserName() {
  const uid_t uid = geteuid();
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // pw_name points into `buffer`, so it is copied into the returned string before the buffer goes.
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_name;
  return std::to_string(uid);
}

std::string ComputerName() {
  char name[256] = {};
  // One byte less than the array is offered, so a name cut short still ends in a zero.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

#endif

}  // namespace brindlemoor

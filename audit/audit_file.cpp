/*
 * Turns a path into a function that appends one audit line and, on failure, gives the reason in
 * words. The file is opened, written and closed again for each line, so no handle is kept between
 * calls. Each platform has its own StateFolder and AppendLine; the default path and both sinks are
 * built on top of them. Paths cross the interface as UTF-8 and are converted at the edges.
 */
#include "audit/audit_file.h"

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>
#endif

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace brindlemoor {
namespace {

// Goes through char8_t because a path built from plain char is read in the system's code page on
// Windows, which would garble names outside ASCII.
std::filesystem::path PathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

#ifdef _WIN32

std::optional<std::filesystem::path> StateFolder() {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
    return std::nullopt;
  return std::filesystem::path(folder) / "Brindlemoor";
}

std::string LastErrorText() {
  return std::system_category().message(static_cast<int>(GetLastError()));
}

// FILE_APPEND_DATA alone makes every write land at the end of the file, but
// not every file system (nor Wine) keeps two programs' appends apart. A lock
// on one byte far past any end the log will reach makes each line's append
// whole, and leaves the lines themselves free to read meanwhile.
bool AppendLine(const std::filesystem::path& path, std::string_view line, std::string& reason) {
  // LockFileEx needs read or write access, which FILE_APPEND_DATA does not count as, hence
  // GENERIC_READ. GENERIC_WRITE would lose the append-only behaviour.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason = "Cannot open " + Utf8(path) + ": " + LastErrorText();
    return false;
  }
  OVERLAPPED sentinel{};
  sentinel.OffsetHigh = 0x7FFFFFFF;
  // Without LOCKFILE_FAIL_IMMEDIATELY this waits for another holder to finish its line.
  const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &sentinel);
  DWORD written = 0;
  const bool whole =
      locked && WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
      written == line.size();
  // Read before the unlock and close, which can change the thread's last error.
  if (!whole) reason = "Cannot write " + Utf8(path) + ": " + LastErrorText();
  if (locked) UnlockFileEx(file, 0, 1, 0, &sentinel);
  CloseHandle(file);
  return whole;
}

#else

std::optional<std::filesystem::path> StateFolder() {
  // Relative values are to be ignored, as the base directory rules say.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
    return std::filesystem::path(state) / "brindlemoor";
  std::string home;
  // An empty HOME counts as unset and falls through to the account's entry.
  if (const char* variable = std::getenv("HOME"); variable && *variable) {
    home = variable;
  } else {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with a null `found` when the account has no entry, so both are tested.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || !*found->pw_dir)
      return std::nullopt;
    home = found->pw_dir;
  }
  return std::filesystem::path(home) / ".local" / "state" / "brindlemoor";
}

bool AppendLine(const std::filesystem::path& path, std::string_view line, std::string& reason) {
  // O_APPEND moves to the end of the file as part of each write. Mode 0600 applies only when the
  // file is created here; an existing file keeps its permissions.
  const int file = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (file < 0) {
    reason = "Cannot open " + Utf8(path) + ": " + std::generic_category().message(errno);
    return false;
  }
  ssize_t written;
  do {
    // Repeated only when a signal came before any byte was written. A short write is not
    // continued, as the rest could land after another program's line: 150 of 200 bytes written
    // gives EIO and false.
    written = write(file, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  // Saved before close, which may overwrite errno.
  const int error = written < 0 ? errno : EIO;
  close(file);
  if (written == static_cast<ssize_t>(line.size())) return true;
  reason = "Cannot write " + Utf8(path) + ": " + std::generic_category().message(error);
  return false;
}

#endif

}  // namespace

std::optional<std::string> DefaultAuditLogPath() {
  const auto folder = StateFolder();
  if (!folder) return std::nullopt;
  return Utf8(*folder / "audit.jsonl");
}

std::string_view DefaultAuditLogPlace() {
#ifdef _WIN32
  return "%LOCALAPPDATA%\\Brindlemoor\\audit.jsonl";
#else
  return "$XDG_STATE_HOME/brindlemoor/audit.jsonl (else ~/.local/state/brindlemoor/audit.jsonl)";
#endif
}

AuditLineSink AppendToFile(std::string utf8Path) {
  return [path = PathOf(utf8Path)](std::string_view line, std::string& reason) {
    return AppendLine(path, line, reason);
  };
}

AuditLineSink AppendToDefaultFile() {
  const std::optional<std::string> path = DefaultAuditLogPath();
  if (!path) {
    // With no folder the sink still exists and fails on every line, so the caller hears of it the
    // same way as of a failed write.
    return [](std::string_view, std::string& reason) {
      reason = "no folder for it: the system names no home folder";
      return false;
    };
  }
  return [path = PathOf(*path)](std::string_view line, std::string& reason) {
    std::error_code error;
    // Run for each line, so a folder removed meanwhile is made again. The return value is false
    // for a folder that already exists, so only `error` tells failure.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
      reason = "Cannot create " + Utf8(path.parent_path()) + ": " + error.message();
      return false;
    }
    return AppendLine(path, line, reason);
  };
}

}  // namespace brindlemoor

/*
 * Writes the bytes to a newly created temporary file in the target's own folder, flushes and
 * closes it, then renames it over the target. Each platform half defines the same small set of
 * functions, and the shared code below goes through these alone. A failed step leaves its cause in
 * the system's last error (errno or GetLastError), so LastErrorText has to run before any clean-up
 * call can overwrite it. Temporary names draw on a process-wide atomic count, so threads writing
 * at the same time get different names.
 */
#include "format/whole_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <utility>

namespace brindlemoor {
namespace {

#ifdef _WIN32

using FileHandle = HANDLE;
// CreateFileW reports failure with this value, not with a null handle.
const FileHandle kNoFile = INVALID_HANDLE_VALUE;

constexpr std::string_view kSeparators = "\\/";

// The first call only measures, the second fills. Lengths are passed explicitly, so no terminator
// is counted: a two-byte "é" gives size 1. An empty or failed conversion gives an empty string.
std::wstring Widen(std::string_view utf8) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Narrow(std::wstring_view utf16) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

// In the user's language, as the system words it.
std::string LastErrorText() {
  const DWORD code = GetLastError();
  wchar_t* text = nullptr;
  // ALLOCATE_BUFFER makes the system store a pointer to its own buffer through this argument,
  // hence the cast of `&text`; LocalFree releases it. IGNORE_INSERTS is needed because no values
  // are passed for placeholders in the text.
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = text ? Narrow(text) : "error " + std::to_string(code);
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

unsigned long ProcessNumber() { return GetCurrentProcessId(); }

// `taken` tells a name that is already in use from every other failure.
FileHandle CreateNewFile(const std::string& path, bool* taken) {
  const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  *taken = file == INVALID_HANDLE_VALUE &&
           (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS);
  return file;
}

bool WriteAll(FileHandle file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile counts in 32 bits, so a 5 GiB size would be cut to 1 GiB. In pieces of at most 1
    // GiB, 2.5 GiB goes out as 1, 1 and 0.5.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
    // Success without progress would loop forever; setting an error gives LastErrorText something
    // to report.
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

bool FlushToDisk(FileHandle file) { return FlushFileBuffers(file) != FALSE; }
bool CloseFile(FileHandle file) { return CloseHandle(file) != FALSE; }

// Write-through: the rename itself is on the disk when this returns.
bool ReplaceWith(const std::string& from, const std::string& to) {
  return MoveFileExW(Widen(from).c_str(), Widen(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

void RemoveFile(const std::string& path) { DeleteFileW(Widen(path).c_str()); }

#else

using FileHandle = int;
constexpr FileHandle kNoFile = -1;

constexpr std::string_view kSeparators = "/";

std::string LastErrorText() { return std::generic_category().message(errno); }

unsigned long ProcessNumber() { return static_cast<unsigned long>(getpid()); }

// `taken` tells a name that is already in use from every other failure. The
// file gets the modes the user's umask leaves, as any file a program creates.
FileHandle CreateNewFile(const std::string& path, bool* taken) {
  // O_EXCL makes an existing name fail with EEXIST instead of opening that file.
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  *taken = file < 0 && errno == EEXIST;
  return file;
}

bool WriteAll(FileHandle file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(file, bytes.data(), bytes.size());
    // Interrupted by a signal before any byte was written: the same bytes are tried again.
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool FlushToDisk(FileHandle file) { return fsync(file) == 0; }
bool CloseFile(FileHandle file) { return close(file) == 0; }
bool ReplaceWith(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}
void RemoveFile(const std::string& path) { unlink(path.c_str()); }

#endif

// Where the file's name starts: after the folder and its separator.
std::size_t NameStart(std::string_view path) {
  const std::size_t separator = path.find_last_of(kSeparators);
  return separator == std::string_view::npos ? 0 : separator + 1;
}

// The folder as a user would name it: without its last separator, except
// where that is all there is of it ("/", "C:\").
std::string FolderOf(std::string_view path) {
  // "docs/a.txt" gives "docs", "a.txt" gives ".", and "/a.txt" gives "/", since nothing is left
  // before its separator.
  const std::size_t nameStart = NameStart(path);
  if (nameStart == 0) return ".";
  const std::string_view folder = path.substr(0, nameStart - 1);
  if (folder.empty() || folder.back() == ':') return std::string(path.substr(0, nameStart));
  return std::string(folder);
}

// Names of new files differ by process and by a count within it; one left
// behind by an earlier process of the same number is stepped over.
constexpr int kNameAttempts = 100;
std::atomic<unsigned> nameCount{0};

// With process 42 and count 0, "docs/a.txt" becomes "docs/.a.txt.42-0.tmp". Keeping the folder
// keeps the later rename within one directory; the count moves on with each call, so a retry gets
// a new name.
std::string TemporaryName(std::string_view path) {
  const std::size_t nameStart = NameStart(path);
  return std::string(path.substr(0, nameStart)) + "." + std::string(path.substr(nameStart)) + "." +
         std::to_string(ProcessNumber()) + "-" + std::to_string(nameCount++) + ".tmp";
}

bool Fail(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
  return false;
}

}  // namespace

bool WriteWholeFile(std::string_view utf8Path, std::string_view bytes, std::string* reason) {
  const std::string path(utf8Path);
  std::string temporary;
  FileHandle file = kNoFile;
  // Starts true to let the first attempt run. After that only a name in use leads to another try;
  // a missing folder, for example, ends the loop at once.
  bool taken = true;
  for (int attempt = 0; file == kNoFile && taken && attempt < kNameAttempts; ++attempt) {
    temporary = TemporaryName(path);
    file = CreateNewFile(temporary, &taken);
  }
  if (file == kNoFile) {
    const std::string why = LastErrorText();
    return Fail(reason, "Cannot create a file in " + FolderOf(path) + ": " + why);
  }

  // The flush is skipped after a failed write, so the error read below belongs to the step that
  // failed first.
  if (!WriteAll(file, bytes) || !FlushToDisk(file)) {
    const std::string why = LastErrorText();
    // Closed before removal: on Windows the file was opened without sharing and could not be
    // deleted while the handle is open.
    CloseFile(file);
    RemoveFile(temporary);
    return Fail(reason, "Cannot write " + path + ": " + why);
  }
  // Closing can still report a failed write, so the target is not replaced until it succeeds.
  if (!CloseFile(file)) {
    const std::string why = LastErrorText();
    RemoveFile(temporary);
    return Fail(reason, "Cannot write " + path + ": " + why);
  }
  if (!ReplaceWith(temporary, path)) {
    const std::string why = LastErrorText();
    RemoveFile(temporary);
    return Fail(reason, "Cannot replace " + path + ": " + why);
  }
  return true;
}

}  // namespace brindlemoor

#include "files/whole_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#endif

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include "text/utf16_text.h"
#endif

namespace brindlemoor {
namespace {

#ifdef _WIN32

using FileHandle = HANDLE;
const FileHandle kNoFile = INVALID_HANDLE_VALUE;

constexpr std::string_view kSeparators = "\\/";

std::error_code LastError() { return {static_cast<int>(GetLastError()), std::system_category()}; }

bool LastErrorIsNotFound() {
  const DWORD code = GetLastError();
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

unsigned long ProcessNumber() { return GetCurrentProcessId(); }

// `taken` tells a name that is already in use from every other failure.
FileHandle CreateNewFile(const std::string& path, bool* taken) {
  const std::optional<std::wstring> widePath = WidenExactly(path);
  const HANDLE file = widePath ? CreateFileW(widePath->c_str(), GENERIC_WRITE, 0, nullptr,
                                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)
                               : INVALID_HANDLE_VALUE;
  *taken = file == INVALID_HANDLE_VALUE &&
           (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS);
  return file;
}

bool WriteAll(FileHandle file, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return false;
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
void RemoveFile(const std::string& path) {
  if (const auto widePath = WidenExactly(path)) DeleteFileW(widePath->c_str());
}

#else

using FileHandle = int;
constexpr FileHandle kNoFile = -1;

constexpr std::string_view kSeparators = "/";

std::error_code LastError() { return {errno, std::generic_category()}; }
bool LastErrorIsNotFound() { return errno == ENOENT; }

unsigned long ProcessNumber() { return static_cast<unsigned long>(getpid()); }

// `taken` tells a name that is already in use from every other failure. The
// file gets the modes the user's umask leaves, as any file a program creates.
FileHandle CreateNewFile(const std::string& path, bool* taken) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  *taken = file < 0 && errno == EEXIST;
  return file;
}

bool WriteAll(FileHandle file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(file, bytes.data(), bytes.size());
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
  const std::size_t nameStart = NameStart(path);
  if (nameStart == 0) return ".";
  const std::string_view folder = path.substr(0, nameStart - 1);
  if (folder.empty() || folder.back() == ':') return std::string(path.substr(0, nameStart));
  return std::string(folder);
}

// Why a step failed.
struct Cause {
  FileObstacle obstacle = FileObstacle::kSystemError;
  std::error_code error;
};

Cause SystemError() { return {FileObstacle::kSystemError, LastError()}; }
Cause Obstacle(FileObstacle obstacle) { return {obstacle, {}}; }

// How the bytes reach what stands at the path.
enum class Way {
  kCreate,   // nothing: a new file made beside it takes the name
  kReplace,  // a regular file: the same, over it, keeping whose it is
  kThrough,  // a device or a pipe: written as it is, never replaced
  kRefuse,   // anything else, which is left alone
};

struct Destination {
  Way way = Way::kCreate;
  // kCreate, kReplace: the file's own path, past any link to it.
  std::string path;
  // kThrough: open for writing.
  FileHandle through = kNoFile;
  bool flushThrough = false;  // kThrough: a disk lies behind it
  // kRefuse: why.
  Cause refusal;
#ifndef _WIN32
  struct stat replaced {};  // kReplace: its owner and modes
#endif
};

Destination FileAt(Way way, std::string path) {
  Destination destination;
  destination.way = way;
  destination.path = std::move(path);
  return destination;
}

Destination Refusal(Cause why) {
  Destination destination;
  destination.way = Way::kRefuse;
  destination.refusal = why;
  return destination;
}

Destination WriteThrough(FileHandle file, bool flush) {
  Destination destination;
  destination.way = Way::kThrough;
  destination.through = file;
  destination.flushThrough = flush;
  return destination;
}

#ifdef _WIN32

// The path of the file open as `file`, opened as `opened`, with the links to
// it followed, in the form users know ("C:\…", "\\server\…"); empty when
// the system cannot tell it or UTF-8 cannot hold it (a surrogate without its
// partner). Windows XP, which has no links to files, lacks the call that
// tells it: there the path opened is the file's.
std::string FinalPathOf(HANDLE file, const std::string& opened) {
  using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
  static const auto finalPathName = reinterpret_cast<FinalPathFunction>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
  if (!finalPathName) return opened;
  constexpr DWORD kNormalizedDosPath = 0;  // FILE_NAME_NORMALIZED | VOLUME_NAME_DOS
  std::wstring path(MAX_PATH, L'\0');
  DWORD size =
      finalPathName(file, path.data(), static_cast<DWORD>(path.size()), kNormalizedDosPath);
  if (size >= path.size()) {
    path.resize(size);
    size = finalPathName(file, path.data(), static_cast<DWORD>(path.size()), kNormalizedDosPath);
  }
  if (size == 0 || size >= path.size()) return {};
  path.resize(size);
  constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
  constexpr std::wstring_view kLong = L"\\\\?\\";
  if (path.starts_with(kUnc)) {
    path.replace(0, kUnc.size(), L"\\\\");
  } else if (path.starts_with(kLong)) {
    path.erase(0, kLong.size());
  }
  return NarrowExactly(path).value_or(std::string());
}

// Opening the path follows links; a link whose target is gone is not
// followed but refused, as is a folder. Devices and pipes are written through
// the handle opened here.
Destination Examine(const std::string& path) {
  const std::optional<std::wstring> widePath = WidenExactly(path);
  if (!widePath) return Refusal(SystemError());
  const HANDLE file = CreateFileW(widePath->c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const bool notFound = LastErrorIsNotFound();
    const Cause why = SystemError();
    // Of the name itself: a link is not followed here.
    const DWORD attributes = GetFileAttributesW(widePath->c_str());
    const bool named = attributes != INVALID_FILE_ATTRIBUTES;
    if (notFound && named && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return Refusal(Obstacle(FileObstacle::kLinkToNothing));
    if (notFound) return FileAt(Way::kCreate, path);
    if (named && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return Refusal(Obstacle(FileObstacle::kIsAFolder));
    return Refusal(why);
  }
  if (GetFileType(file) != FILE_TYPE_DISK) return WriteThrough(file, false);
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(file, &information) != FALSE;
  const bool folder = known && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  const std::string finalPath = known && !folder ? FinalPathOf(file, path) : std::string();
  const Cause why = finalPath.empty() ? SystemError() : Cause{};
  CloseHandle(file);
  if (folder) return Refusal(Obstacle(FileObstacle::kIsAFolder));
  if (finalPath.empty()) return Refusal(why);
  return FileAt(Way::kReplace, finalPath);
}

// A replaced file keeps its attributes, its permissions and the rest of what
// the system keeps with a file.
bool PutInPlace(const std::string& temporary, const Destination& destination) {
  const std::optional<std::wstring> from = WidenExactly(temporary);
  if (!from) return false;
  const std::optional<std::wstring> to = WidenExactly(destination.path);
  if (!to) return false;
  if (destination.way == Way::kCreate) {
    return MoveFileExW(from->c_str(), to->c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
  }
  return ReplaceFileW(to->c_str(), from->c_str(), nullptr, 0, nullptr, nullptr) != FALSE;
}

#else

// Where a chain of links that leads to nothing ends: the name a new file
// takes. Each link's target counts from the folder the link is in.
std::string DanglingLinkTarget(std::string path) {
  // As many links in a row as the system itself follows.
  constexpr int kMostLinks = 40;
  for (int link = 0; link < kMostLinks; ++link) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t size = readlink(path.c_str(), target, sizeof target);
    if (size <= 0) break;
    const std::string text(target, static_cast<std::size_t>(size));
    path = text.front() == '/' ? text : path.substr(0, NameStart(path)) + text;
  }
  return path;
}

Destination Examine(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return FileAt(Way::kCreate, DanglingLinkTarget(path));
    // No folder, or one that may not be looked into: making the file there
    // tells which.
    if (errno == ENOTDIR || errno == EACCES) return FileAt(Way::kCreate, path);
    return Refusal(SystemError());
  }
  if (S_ISDIR(status.st_mode)) return Refusal(Obstacle(FileObstacle::kIsAFolder));
  if (S_ISSOCK(status.st_mode)) return Refusal(Obstacle(FileObstacle::kIsASocket));
  if (S_ISREG(status.st_mode)) {
    // Replaced where it lies, and only where it may be written, as any
    // program that writes into it would find.
    char* const real = realpath(path.c_str(), nullptr);
    const bool writable = real && faccessat(AT_FDCWD, real, W_OK, AT_EACCESS) == 0;
    const Cause why = writable ? Cause{} : SystemError();
    Destination destination = FileAt(Way::kReplace, real ? real : "");
    std::free(real);
    if (!writable) return Refusal(why);
    destination.replaced = status;
    return destination;
  }
  // A device or a pipe. Opened without waiting, as a pipe nobody reads from
  // would keep the program waiting for ever; written to waiting, as usual.
  const int file = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0 && S_ISFIFO(status.st_mode) && errno == ENXIO)
    return Refusal(Obstacle(FileObstacle::kNoPipeReader));
  if (file < 0) return Refusal(SystemError());
  fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
  return WriteThrough(file, S_ISBLK(status.st_mode));
}

enum class Kept { kAll, kNotTheOwner, kNothing };

// The new file takes the owner, group and modes of the one it replaces; the
// owner first, as a change of owner clears the set-user-ID bits.
Kept KeepOwnerAndModes(int file, const struct stat& replaced) {
  struct stat mine {};
  if (fstat(file, &mine) != 0) return Kept::kNothing;
  if ((mine.st_uid != replaced.st_uid || mine.st_gid != replaced.st_gid) &&
      fchown(file, replaced.st_uid, replaced.st_gid) != 0) {
    return errno == EPERM ? Kept::kNotTheOwner : Kept::kNothing;
  }
  return fchmod(file, replaced.st_mode & 07777) == 0 ? Kept::kAll : Kept::kNothing;
}

bool PutInPlace(const std::string& temporary, const Destination& destination) {
  return std::rename(temporary.c_str(), destination.path.c_str()) == 0;
}

#endif

// Names of new files differ by process and by a count within it; one left
// behind by an earlier process of the same number is stepped over.
constexpr int kNameAttempts = 100;
std::atomic<unsigned> nameCount{0};

std::string TemporaryName(std::string_view path) {
  const std::size_t nameStart = NameStart(path);
  return std::string(path.substr(0, nameStart)) + "." + std::string(path.substr(nameStart)) + "." +
         std::to_string(ProcessNumber()) + "-" + std::to_string(nameCount++) + ".tmp";
}

bool Fail(FileFailure* failure, FileStep step, std::string path, Cause cause) {
  if (failure) *failure = {step, std::move(path), cause.obstacle, cause.error};
  return false;
}

// Why no file could be made in `folder`, the system having said `why`. Some
// file systems say that nothing is there where they only take no new files.
Cause WhyNotCreated(const std::string& folder, bool notFound, Cause why) {
  std::error_code error;
  const auto type = std::filesystem::status(
                        std::filesystem::path(std::u8string(folder.begin(), folder.end())), error)
                        .type();
  if (type == std::filesystem::file_type::not_found) return Obstacle(FileObstacle::kFolderMissing);
  if (!error && type != std::filesystem::file_type::directory)
    return Obstacle(FileObstacle::kNotAFolder);
  if (!error && notFound) return Obstacle(FileObstacle::kFolderTakesNoFiles);
  return why;
}

bool WriteInto(const std::string& path, FileHandle file, bool flush, std::string_view bytes,
               FileFailure* failure) {
  bool written = WriteAll(file, bytes) && (!flush || FlushToDisk(file));
  Cause why = written ? Cause{} : SystemError();
  if (!CloseFile(file) && written) {
    written = false;
    why = SystemError();
  }
  return written || Fail(failure, FileStep::kWrite, path, why);
}

}  // namespace

bool WriteWholeFile(std::string_view utf8Path, std::string_view bytes, FileFailure* failure) {
  const std::string path(utf8Path);
  const Destination destination = Examine(path);
  if (destination.way == Way::kRefuse) {
    return Fail(failure, FileStep::kWrite, path, destination.refusal);
  }
  if (destination.way == Way::kThrough) {
    return WriteInto(path, destination.through, destination.flushThrough, bytes, failure);
  }

  std::string temporary;
  FileHandle file = kNoFile;
  bool taken = true;
  for (int attempt = 0; file == kNoFile && taken && attempt < kNameAttempts; ++attempt) {
    temporary = TemporaryName(destination.path);
    file = CreateNewFile(temporary, &taken);
  }
  if (file == kNoFile) {
    const bool notFound = LastErrorIsNotFound();
    const std::string folder = FolderOf(destination.path);
    return Fail(failure, FileStep::kCreateIn, folder,
                WhyNotCreated(folder, notFound, SystemError()));
  }

#ifndef _WIN32
  if (destination.way == Way::kReplace) {
    const Kept kept = KeepOwnerAndModes(file, destination.replaced);
    if (kept != Kept::kAll) {
      const Cause why = SystemError();
      CloseFile(file);
      RemoveFile(temporary);
      if (kept == Kept::kNothing) return Fail(failure, FileStep::kWrite, path, why);
      // Another's file that may be written, in a folder where files may be
      // made: written into, as the only way it stays the other's.
      const int inPlace = open(destination.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (inPlace < 0) return Fail(failure, FileStep::kWrite, path, SystemError());
      return WriteInto(path, inPlace, true, bytes, failure);
    }
  }
#endif

  if (!WriteAll(file, bytes) || !FlushToDisk(file)) {
    const Cause why = SystemError();
    CloseFile(file);
    RemoveFile(temporary);
    return Fail(failure, FileStep::kWrite, path, why);
  }
  if (!CloseFile(file)) {
    const Cause why = SystemError();
    RemoveFile(temporary);
    return Fail(failure, FileStep::kWrite, path, why);
  }
  if (!PutInPlace(temporary, destination)) {
    const Cause why = SystemError();
    RemoveFile(temporary);
    return Fail(failure, FileStep::kReplace, path, why);
  }
  return true;
}

}  // namespace brindlemoor

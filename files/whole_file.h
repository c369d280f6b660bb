#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace brindlemoor {

// The step at which a file could not be written.
enum class FileStep {
  kRead,      // reading what the file holds now, which the new one keeps
  kCreateIn,  // making the new file in the folder
  kWrite,     // writing the file (or finding out what stands at its path)
  kReplace,   // putting the new file in the place of the old one
};

// What stood in the way, where the system's error does not tell it.
enum class FileObstacle {
  kSystemError,         // the system's error says why
  kIsAFolder,           // the path names a folder
  kIsASocket,           //
  kNoPipeReader,        // a named pipe nobody reads from
  kLinkToNothing,       // Windows: a link whose target cannot be told
  kFolderMissing,       // kCreateIn: the folder does not exist
  kNotAFolder,          // kCreateIn: what would be the folder is not one
  kFolderTakesNoFiles,  // kCreateIn: the folder exists but takes no new files
};

// Why a file was not written: the step that failed, on which file (or, for
// kCreateIn, folder), and the cause.
struct FileFailure {
  FileStep step = FileStep::kWrite;
  std::string path;  // UTF-8
  FileObstacle obstacle = FileObstacle::kSystemError;
  // kSystemError: errno on POSIX systems, GetLastError's code on Windows.
  std::error_code error;
};

// Writes `bytes` as the file at `utf8Path`, whole or not at all: they go to a
// new file beside it, which is flushed to the disk and then renamed over the
// path, so that a reader finds either the old file or the whole new one, never
// a part. On failure the path is left as it was, the new file is removed, and
// `failure` tells which step failed and why.
//
// What stands at the path is never replaced by something of another kind:
// - a link is followed: the file it leads to is the one written, beside which
//   the new file is made; a link to nothing makes that file (on Windows,
//   where the target of a link to nothing cannot be told, it is refused);
// - a regular file keeps its owner, group and modes (on Windows, its
//   attributes and permissions), and one that may not be written is refused;
//   where only its owner could keep it, another's file is written into;
// - a device or a named pipe is written through as it is, and a pipe that
//   nobody reads from is refused rather than waited on;
// - a folder or a socket is refused.
bool WriteWholeFile(std::string_view utf8Path, std::string_view bytes, FileFailure* failure);

}  // namespace brindlemoor

#pragma once

#include <string>
#include <string_view>

namespace brindlemoor {

// Writes `bytes` as the file at `utf8Path`, whole or not at all: they go to a
// new file beside it, which is flushed to the disk and then renamed over the
// path, so that a reader finds either the old file or the whole new one, never
// a part. On failure the path is left as it was, the new file is removed, and
// `reason` says in words which step failed and why.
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
bool WriteWholeFile(std::string_view utf8Path, std::string_view bytes, std::string* reason);

}  // namespace brindlemoor

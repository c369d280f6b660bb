#pragma once

#include <string>
#include <string_view>

namespace brindlemoor {

// Writes `bytes` as the file at `utf8Path`, whole or not at all: they go to a
// new file beside it, which is flushed to the disk and then renamed over the
// path, so that a reader finds either the old file or the whole new one, never
// a part. On failure the path is left as it was, the new file is removed, and
// `reason` says in words which step failed and why.
bool WriteWholeFile(std::string_view utf8Path, std::string_view bytes, std::string* reason);

}  // namespace brindlemoor

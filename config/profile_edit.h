#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "files/whole_file.h"

namespace brindlemoor {

// `file`, the bytes of a profile (.ini) file, with `key` of `section` set to
// `value` (ASCII), as the Windows profile functions read it back: the first
// key of that name (in any case) in the first section of that name takes the
// value; a section without the key gains it after its last line that is not
// blank; a file without the section gains the section at its end.
// Everything else stays as it was, byte for byte: comments, other sections
// and keys, a byte order mark, UTF-16 in either byte order (with its mark),
// and the file's line ends; a file with none takes `lineEnd`.
std::string WithProfileValue(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view value, std::string_view lineEnd);

// Sets `key` of `section` to `value` in the profile file at `path`, keeping
// the rest of it (WithProfileValue), written whole or not at all
// (WriteWholeFile): a missing file is made. False with `failure` telling why
// when the file cannot be read or written.
bool WriteProfileString(const std::filesystem::path& path, std::string_view section,
                        std::string_view key, std::string_view value, FileFailure* failure);

}  // namespace brindlemoor

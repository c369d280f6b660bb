#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brindlemoor {

// Reads an integer from a Windows profile (.ini) file the way the Windows
// profile API does: the file may be UTF-16 (either byte order) or UTF-8 with
// a byte order mark, or bytes without one (UTF-8 or a code page); section and key names match
// regardless of case, the first section and the first key of that name count, the value's leading
// integer is taken (decimal, or 0x/0o/0b prefixed, with an optional sign) and
// a value without digits reads as 0. A missing file, section, key or an empty
// value gives `fallback`, and so does anything but a regular file (or a link
// to one).
int ReadProfileInt(const std::filesystem::path& file, std::string_view section,
                   std::string_view key, int fallback);

// The text of a key, found the same way and without the blanks or the quotes
// around it: UTF-8 from a UTF-16 file, else the file's own bytes. Nothing
// when there is no such regular file, section or key.
std::optional<std::string> ReadProfileString(const std::filesystem::path& file,
                                             std::string_view section, std::string_view key);

}  // namespace brindlemoor

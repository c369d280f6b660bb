#pragma once

#include <filesystem>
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

}  // namespace brindlemoor

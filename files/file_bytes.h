#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace brindlemoor {

// Every byte of the regular file at `utf8Path`, following links; nothing,
// with `error` set (errno on POSIX systems, GetLastError's code on Windows),
// when it cannot be opened or read. Only for regular files: a pipe or a
// device could keep the reader waiting, so the caller checks first.
std::optional<std::string> ReadFileBytes(std::string_view utf8Path, std::error_code& error);

}  // namespace brindlemoor

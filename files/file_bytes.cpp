#include "files/file_bytes.h"

#include <array>

#ifdef _WIN32
#include <windows.h>

#include "text/utf16_text.h"
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace brindlemoor {

#ifdef _WIN32

std::optional<std::string> ReadFileBytes(std::string_view utf8Path, std::error_code& error) {
  const auto widePath = WidenExactly(utf8Path);
  if (!widePath) {
    error = {ERROR_INVALID_NAME, std::system_category()};
    return std::nullopt;
  }
  const HANDLE file = CreateFileW(widePath->c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = {static_cast<int>(GetLastError()), std::system_category()};
    return std::nullopt;
  }
  std::string bytes;
  std::array<char, 8192> chunk;
  DWORD read = 0;
  while (true) {
    if (!ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr)) {
      error = {static_cast<int>(GetLastError()), std::system_category()};
      CloseHandle(file);
      return std::nullopt;
    }
    if (read == 0) break;
    bytes.append(chunk.data(), read);
  }
  CloseHandle(file);
  return bytes;
}

#else

std::optional<std::string> ReadFileBytes(std::string_view utf8Path, std::error_code& error) {
  const int file = open(std::string(utf8Path).c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    error = {errno, std::generic_category()};
    return std::nullopt;
  }
  std::string bytes;
  std::array<char, 8192> chunk;
  while (true) {
    const ssize_t read = ::read(file, chunk.data(), chunk.size());
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) {
      error = {errno, std::generic_category()};
      close(file);
      return std::nullopt;
    }
    if (read == 0) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(read));
  }
  close(file);
  return bytes;
}

#endif

}  // namespace brindlemoor

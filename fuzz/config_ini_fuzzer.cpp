// Reading the interface language from a config.ini of any content.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/profile.h"
#include "fuzz/fuzz_check.h"

namespace {

// The file lives in memory, so that a run touches no disk and leaves nothing behind.
class MemoryFile {
 public:
  MemoryFile() : descriptor_(memfd_create("config.ini", 0)) {
    if (descriptor_ < 0) std::abort();
  }
  std::filesystem::path Path() const { return "/proc/self/fd/" + std::to_string(descriptor_); }
  void Fill(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(descriptor_, 0) != 0) std::abort();
    std::size_t written = 0;
    while (written < size) {
      const ssize_t n =
          pwrite(descriptor_, data + written, size - written, static_cast<off_t>(written));
      if (n <= 0) std::abort();
      written += static_cast<std::size_t>(n);
    }
  }

 private:
  int descriptor_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file;
  file.Fill(data, size);
  const std::string content(reinterpret_cast<const char*>(data), size);
  const int first = brindlemoor::ReadProfileInt(file.Path(), "System", "Language", -1);
  const int second = brindlemoor::ReadProfileInt(file.Path(), "System", "Language", -2);
  // The fallback only ever stands for a value that is not there.
  FUZZ_CHECK(first == second || (first == -1 && second == -2));
  if (content.find('=') == std::string::npos || content.find('[') == std::string::npos) {
    FUZZ_CHECK(first == -1 && second == -2);
  }
  return 0;
}

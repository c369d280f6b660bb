#include "cli/descriptor_output.h"

#include <unistd.h>

#include <cerrno>

namespace brindlemoor::cli {

std::streamsize DescriptorOutput::xsputn(const char* text, std::streamsize count) {
  std::streamsize written = 0;
  while (error_ == 0 && written < count) {
    const ssize_t step = write(fd_, text + written, static_cast<std::size_t>(count - written));
    if (step > 0) {
      written += step;
    } else if (step == 0) {
      error_ = EIO;  // no progress and no reason: retrying would spin
    } else if (errno != EINTR) {
      error_ = errno;
    }
  }
  return written;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char character = traits_type::to_char_type(c);
  return xsputn(&character, 1) == 1 ? c : traits_type::eof();
}

}  // namespace brindlemoor::cli

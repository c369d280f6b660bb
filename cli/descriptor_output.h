#pragma once

#include <streambuf>

namespace brindlemoor::cli {

// A stream buffer that writes straight to a file descriptor and remembers why
// the first write failed. A buffered stream loses that reason: by the time a
// flush reports the failure, errno may tell something else, and the library
// has dropped the bytes it could not write. Writing at once keeps both.
class DescriptorOutput : public std::streambuf {
 public:
  explicit DescriptorOutput(int fd) : fd_(fd) {}

  // The errno of the first write that failed, or 0 while none has.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;

 private:
  int fd_;
  int error_ = 0;
};

}  // namespace brindlemoor::cli

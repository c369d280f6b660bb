#pragma once

#include <streambuf>
#ifdef _WIN32
#include <string>
#endif

namespace brindlemoor::cli {

// A stream buffer that writes straight to a file descriptor and remembers why
// the first write failed. A buffered stream loses that reason: by the time a
// flush reports the failure, errno may tell something else, and the library
// has dropped the bytes it could not write. Writing at once keeps both.
//
// The bytes written are UTF-8 and reach pipes and files unchanged. On Windows
// the descriptor is put in binary mode, so that no "\n" gains a "\r", and a
// console is written in UTF-16, which it shows whatever its code page.
class DescriptorOutput : public std::streambuf {
 public:
  explicit DescriptorOutput(int fd);

  // The errno of the first write that failed, or 0 while none has.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;

 private:
  int fd_;
  int error_ = 0;
#ifdef _WIN32
  void WriteToConsole(const char* text, std::streamsize count);

  void* console_ = nullptr;  // the console's handle, when the descriptor is one
  std::string partial_;      // the first bytes of a character whose rest is still to come
#endif
};

}  // namespace brindlemoor::cli

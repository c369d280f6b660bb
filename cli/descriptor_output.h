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
// The bytes written are UTF-8 and reach pipes and files with the system's
// line ends (kSystemText): on Windows each "\n" that no "\r" comes before
// becomes "\r\n", so that CSV's "\r\n" stays as it is. A Windows console is
// written in UTF-16, which it shows whatever its code page.
class DescriptorOutput : public std::streambuf {
 public:
  explicit DescriptorOutput(int fd);

  // The errno of the first write that failed, or 0 while none has.
  int error() const { return error_; }

  // Whether the descriptor is a Windows console, which takes characters
  // rather than bytes.
  bool IsConsole() const;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;

 private:
  std::streamsize WriteBytes(const char* bytes, std::streamsize count);

  int fd_;
  int error_ = 0;
  bool afterCr_ = false;  // the last byte written was "\r"
#ifdef _WIN32
  void WriteToConsole(const char* text, std::streamsize count);

  void* console_ = nullptr;  // the console's handle, when the descriptor is one
  std::string partial_;      // the first bytes of a character whose rest is still to come
#endif
};

}  // namespace brindlemoor::cli

/*
 * Text comes in through xsputn, or one character at a time through overflow, which hands it on to
 * xsputn. From there a console gets it through WriteToConsole, and any other descriptor through
 * WriteBytes, after the line ends are converted where the system wants that. Both ways share
 * error_: once it is set, neither writes again and the caller gets a short count. Nothing waits
 * for a flush; only a character split between two console writes is held back, in partial_.
 */
#include "cli/descriptor_output.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <string>

#include "files/text_conventions.h"
#ifdef _WIN32
#include "text/utf16_text.h"
#endif

namespace brindlemoor::cli {

#ifdef _WIN32

namespace {

// How many bytes at the end of `text` start a UTF-8 character they do not finish.
std::size_t UnfinishedTail(const std::string& text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    // After E2 82 the loop skips 82 and finds E2 two back, which announces three bytes: 2 are
    // unfinished. With AC added, back is 3 and nothing is.
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

DescriptorOutput::DescriptorOutput(int fd) : fd_(fd) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    console_ = handle;
  } else {
    // In text mode the runtime would put a second "\r" into the line ends xsputn has converted.
    _setmode(fd, _O_BINARY);
  }
}

void DescriptorOutput::WriteToConsole(const char* text, std::streamsize count) {
  partial_.append(text, static_cast<std::size_t>(count));
  const std::size_t whole = partial_.size() - UnfinishedTail(partial_);
  if (whole == 0) return;
  const std::wstring wide = Widen(std::string_view(partial_).substr(0, whole));
  partial_.erase(0, whole);
  for (std::size_t done = 0; error_ == 0 && done < wide.size();) {
    DWORD step = 0;
    if (!WriteConsoleW(console_, wide.data() + done, static_cast<DWORD>(wide.size() - done), &step,
                       nullptr) ||
        step == 0) {
      // WriteConsoleW does not report through errno, so a general error stands for its failure.
      error_ = EIO;
    }
    done += step;
  }
}

bool DescriptorOutput::IsConsole() const { return console_ != nullptr; }

#else

DescriptorOutput::DescriptorOutput(int fd) : fd_(fd) {}

bool DescriptorOutput::IsConsole() const { return false; }

#endif

std::streamsize DescriptorOutput::xsputn(const char* text, std::streamsize count) {
#ifdef _WIN32
  if (console_) {
    if (error_ == 0) WriteToConsole(text, count);
    // Bytes held in partial_ count as taken, or the caller would see a failure.
    return error_ == 0 ? count : 0;
  }
#endif
  if (!kSystemText.crLfLineEnds || count == 0) return WriteBytes(text, count);
  const std::string ended =
      WithLineEnds({text, static_cast<std::size_t>(count)}, kSystemText, afterCr_);
  // "\r" and "\n" may come in separate calls; the "\n" must then get no second "\r".
  afterCr_ = text[count - 1] == '\r';
  const auto size = static_cast<std::streamsize>(ended.size());
  // The converted text can be longer than the caller's, so a partial write is reported as none.
  return WriteBytes(ended.data(), size) == size ? count : 0;
}

std::streamsize DescriptorOutput::WriteBytes(const char* bytes, std::streamsize count) {
  std::streamsize written = 0;
  while (error_ == 0 && written < count) {
    const auto step = write(fd_, bytes + written, static_cast<std::size_t>(count - written));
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

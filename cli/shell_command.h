#pragma once

#include <string>
#include <string_view>

namespace brindlemoor::cli {

// How a command the system's shell ran came to its end.
struct ShellCommandEnd {
  enum class How {
    kExited,      // `code` is its exit status
    kSignalled,   // a signal ended it: `code` is its number
    kNotStarted,  // `code` is the errno of why not
  };
  How how = How::kExited;
  int code = 0;

  bool Succeeded() const { return how == How::kExited && code == 0; }
};

// Runs `command` through the system's shell (sh -c; cmd.exe /c on Windows)
// with `input` on its standard input, then closed, and waits for it to end.
// Its stdout and stderr are the program's. A command that stops reading
// before the end of its input only misses the rest; on POSIX systems that
// needs SIGPIPE ignored, which the command itself gets back as the default.
ShellCommandEnd RunShellCommand(const std::string& command, std::string_view input);

}  // namespace brindlemoor::cli

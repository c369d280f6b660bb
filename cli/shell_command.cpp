#include "cli/shell_command.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include "text/utf16_text.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace brindlemoor::cli {

#ifdef _WIN32

ShellCommandEnd RunShellCommand(const std::string& command, std::string_view input) {
  // _wpopen runs the command through %COMSPEC% /c, with a pipe to its stdin.
  FILE* pipe = _wpopen(Widen(command).c_str(), L"wb");
  if (!pipe) return {ShellCommandEnd::How::kNotStarted, errno};
  std::fwrite(input.data(), 1, input.size(), pipe);
  const int status = _pclose(pipe);
  if (status == -1) return {ShellCommandEnd::How::kNotStarted, errno};
  return {ShellCommandEnd::How::kExited, status};
}

#else

namespace {

// What posix_spawn needs, released whatever happens.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

ShellCommandEnd RunShellCommand(const std::string& command, std::string_view input) {
  int ends[2];
  // Close-on-exec, so that only the command's stdin holds the reading end
  // and it alone the writing end: the command sees the end of its input.
  if (pipe2(ends, O_CLOEXEC) != 0) return {ShellCommandEnd::How::kNotStarted, errno};
  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(setup.actions(), ends[0], STDIN_FILENO);
  // An ignored signal stays ignored in a program started: the command gets
  // SIGPIPE as any other command would.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(setup.attributes(), &defaults);
  posix_spawnattr_setflags(setup.attributes(), POSIX_SPAWN_SETSIGDEF);
  const char* arguments[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  const int spawnError = posix_spawn(&pid, "/bin/sh", setup.actions(), setup.attributes(),
                                     const_cast<char* const*>(arguments), environ);
  close(ends[0]);
  if (spawnError != 0) {
    close(ends[1]);
    return {ShellCommandEnd::How::kNotStarted, spawnError};
  }
  for (std::size_t written = 0; written < input.size();) {
    const ssize_t step = write(ends[1], input.data() + written, input.size() - written);
    if (step > 0) {
      written += static_cast<std::size_t>(step);
    } else if (step < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // it stopped reading
    }
  }
  close(ends[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {ShellCommandEnd::How::kNotStarted, errno};
  }
  if (WIFSIGNALED(status)) return {ShellCommandEnd::How::kSignalled, WTERMSIG(status)};
  return {ShellCommandEnd::How::kExited, WEXITSTATUS(status)};
}

#endif

}  // namespace brindlemoor::cli

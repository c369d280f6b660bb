/*
 * Starts a program with posix_spawn, drains its output pipes to end of file, killing it once the
 * time limit passes, then waits for it and turns its status into one number. Both pipes are read
 * in one poll loop, because a program blocked on a full stderr pipe would stall if stdout were
 * read to its end first. The order matters: spawn, close the parent's write ends, read, then wait.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace brindlemoor::tests {
namespace {

class Pipe {
 public:
  Pipe() {
    // Close-on-exec keeps the original pipe ends out of the program, which would otherwise hold
    // extra copies of them.
    if (pipe2(ends_, O_CLOEXEC) != 0) throw std::runtime_error(std::strerror(errno));
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int ReadEnd() const { return ends_[0]; }
  int WriteEnd() const { return ends_[1]; }
  void CloseRead() { Close(ends_[0]); }
  void CloseWrite() { Close(ends_[1]); }

 private:
  // Setting the descriptor to -1 makes a second close do nothing, so RunProcess can close an end
  // early and the destructor can still run over both.
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  int ends_[2] = {-1, -1};
};

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// A program killed at its limit ends by SIGKILL, signal 9, and so gives 128 + 9 = 137.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         const std::optional<std::string>& stdoutFile,
                         const std::function<void(int pid)>& started) {
  Pipe out;
  Pipe err;
  SpawnActions actions;
  // The duplicates lose O_CLOEXEC, so only they reach the program.
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (stdoutFile) {
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, stdoutFile->c_str(), O_WRONLY,
                                     0);
  } else {
    posix_spawn_file_actions_adddup2(actions.get(), out.WriteEnd(), STDOUT_FILENO);
  }
  posix_spawn_file_actions_adddup2(actions.get(), err.WriteEnd(), STDERR_FILENO);

  // These pointers borrow the strings in argv, which must outlive the spawn; the list has to end
  // with a null pointer.
  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);

  pid_t pid = 0;
  const int spawnError =
      posix_spawn(&pid, arguments[0], actions.get(), nullptr, arguments.data(), environ);
  // posix_spawn returns its error number instead of setting errno.
  if (spawnError != 0) {
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawnError));
  }
  if (started) started(pid);
  // While the parent holds a write end, reading that pipe cannot reach end of file and the loop
  // below would not finish.
  out.CloseWrite();
  err.CloseWrite();
  if (stdoutFile) out.CloseRead();  // nothing will come through it

  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd streams[] = {{out.ReadEnd(), POLLIN, 0}, {err.ReadEnd(), POLLIN, 0}};
  std::string* texts[] = {&result.out, &result.err};
  while (streams[0].fd >= 0 || streams[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (!result.killed && left.count() <= 0) {
      kill(pid, SIGKILL);
      result.killed = true;
    }
    // After the kill, poll waits without a limit for the pipes to close. Before it, the timeout is
    // at least 1 ms, since a remainder such as 0.4 ms truncates to 0 and takes the kill branch.
    const int timeout = result.killed ? -1 : static_cast<int>(left.count());
    if (poll(streams, 2, timeout) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a closed pipe may report only POLLHUP, and the
      // read returning 0 is what retires the stream.
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(streams[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        streams[i].fd = -1;  // poll skips a negative descriptor; the pipe closes itself
      }
    }
  }

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = ExitCodeOf(status);
  return result;
}

}  // namespace brindlemoor::tests

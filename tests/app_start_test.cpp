// The window program started from directories in a poor state: it reads only
// config.ini beside itself, so whatever that directory holds, it must come up
// and stay up rather than stop or crash. (A start that never ends cannot be
// told from a window waiting from outside; config_test covers those cases
// where the language is read.) Started through links, as the package's
// /usr/bin/brindlemoor is, it still reads the config.ini beside its real file.
// Nothing here scans.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "process_runner.h"
#include "temp_dir.h"

extern char** environ;

namespace brindlemoor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using tests::TempDir;

TEST(AppStart, ComesUpWhateverLiesBesideIt) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> prepare;
  };
  const auto english = [](const fs::path& dir) {
    std::ofstream(dir / "config.ini") << "[System]\nLanguage=11\n";
  };
  const Case cases[] = {
      {"read-only directory",
       [&](const fs::path& dir) {
         english(dir);
         fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
       }},
      {"no config.ini", [](const fs::path&) {}},
      {"config.ini is a directory",
       [](const fs::path& dir) { fs::create_directory(dir / "config.ini"); }},
      {"config.ini is binary",
       [](const fs::path& dir) {
         std::ofstream(dir / "config.ini", std::ios::binary) << std::string("\0\xFF[\x01=\n", 6);
       }},
  };
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path program = dir.path() / "brindlemoor";
    fs::copy_file(BRINDLEMOOR_APP, program);
    c.prepare(dir.path());
    // Still running when its time is up: the window is open and waiting.
    const auto result = tests::RunProcess({program.string()}, 3s);
    EXPECT_TRUE(result.killed) << c.name << ": ended with " << result.exitCode << "\n"
                               << result.err;
    EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << c.name << "\n" << result.err;
    EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << c.name << "\n" << result.err;
  }
}

// Which of `watched` the program opens first when started as `command`,
// watched with inotify from before it starts; the program is ended as soon as
// it has opened one (or after `limit`, opening none). Empty when it opened
// none of them.
std::set<fs::path> ConfigFilesOpenedAtStart(const fs::path& command,
                                            const std::vector<fs::path>& watched,
                                            std::chrono::milliseconds limit) {
  const int inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotify < 0) throw std::runtime_error(std::strerror(errno));
  std::map<int, fs::path> watches;
  for (const fs::path& file : watched) {
    const int watch = inotify_add_watch(inotify, file.c_str(), IN_OPEN);
    if (watch < 0) throw std::runtime_error(file.string() + ": " + std::strerror(errno));
    watches[watch] = file;
  }

  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string path = command.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  const int spawnError = posix_spawn(&pid, argv[0], &quiet, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawnError != 0) throw std::runtime_error(std::strerror(spawnError));

  // Until the first open, the program's end or the limit, whichever comes first.
  // Through syscall(): some glibc 2.36 builds declare pidfd_open without C linkage.
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  pollfd waits[] = {{inotify, POLLIN, 0}, {process, POLLIN, 0}};
  while (poll(waits, process < 0 ? 1 : 2, static_cast<int>(limit.count())) < 0 && errno == EINTR) {
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  if (process >= 0) close(process);

  std::set<fs::path> opened;
  alignas(inotify_event) char events[4096];
  for (ssize_t got; (got = read(inotify, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->mask & IN_OPEN) opened.insert(watches.at(event->wd));
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  close(inotify);
  return opened;
}

TEST(AppStart, ReadsTheConfigBesideItsRealFileWhenStartedThroughLinks) {
  // Each case reaches the program in real/ its own way, started as bin/brindlemoor
  // where it makes that link; bin/ and lib/ hold a config.ini of their own,
  // which must stay unread.
  struct Case {
    const char* name;
    std::function<void(const fs::path& root)> link;
  };
  const Case cases[] = {
      {"by its own path", [](const fs::path&) {}},
      {"absolute link",
       [](const fs::path& root) {
         fs::create_symlink(root / "real" / "brindlemoor", root / "bin" / "brindlemoor");
       }},
      {"relative link",
       [](const fs::path& root) {
         fs::create_symlink("../real/brindlemoor", root / "bin" / "brindlemoor");
       }},
      {"link to a link",
       [](const fs::path& root) {
         fs::create_symlink("../real/brindlemoor", root / "lib" / "brindlemoor");
         fs::create_symlink("../lib/brindlemoor", root / "bin" / "brindlemoor");
       }},
  };
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path root = dir.path();
    std::vector<fs::path> configs;
    for (const char* folder : {"real", "bin", "lib"}) {
      fs::create_directory(root / folder);
      std::ofstream(root / folder / "config.ini") << "[System]\nLanguage=11\n";
      configs.push_back(root / folder / "config.ini");
    }
    fs::copy_file(BRINDLEMOOR_APP, root / "real" / "brindlemoor");
    c.link(root);
    const fs::path command = fs::is_symlink(root / "bin" / "brindlemoor")
                                 ? root / "bin" / "brindlemoor"
                                 : root / "real" / "brindlemoor";

    EXPECT_EQ(ConfigFilesOpenedAtStart(command, configs, 30s),
              std::set<fs::path>{root / "real" / "config.ini"})
        << c.name;
  }
}

}  // namespace
}  // namespace brindlemoor

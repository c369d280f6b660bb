// The window program started from directories in a poor state: it reads only
// config.ini beside itself, so whatever that directory holds, it must come up
// and stay up rather than stop or crash. (A start that never ends cannot be
// told from a window waiting from outside; config_test covers those cases
// where the language is read.) Nothing here scans.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "process_runner.h"
#include "temp_dir.h"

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

}  // namespace
}  // namespace brindlemoor

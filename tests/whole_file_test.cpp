// Writing a file whole or not at all, on the real file system.
#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "tests/without_capabilities.h"
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "format/whole_file.h"
#include "tests/temp_dir.h"

namespace brindlemoor {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using tests::TempDir;

using tests::ReadAll;
using tests::Utf8;

// What a folder holds, folders within it included.
std::set<fs::path> Listing(const fs::path& folder) {
  std::set<fs::path> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    entries.insert(fs::relative(entry.path(), folder));
  }
  return entries;
}

// Bytes a text-mode writer would change: CR LF, a lone LF, a NUL and
// Chinese (设备).
const std::string kBytes = "SEQ,SN\r\n1,\xE8\xAE\xBE\xE5\xA4\x87\n\0end"s;

TEST(WholeFile, WritesANewFileOrReplacesTheOldOneWhole) {
  struct Case {
    const char* name;
    fs::path file;
    std::optional<std::string> old;
    std::string bytes;
  };
  const Case cases[] = {
      {"a new file", "devices.csv", std::nullopt, kBytes},
      // Longer than the new bytes: nothing of it may show after them.
      {"over a longer file", "devices.csv", std::string(5000, 'x'), kBytes},
      {"nothing over a file", "devices.json", "[]\n", ""},
      {"a Chinese name", fs::path(u8"设备列表.json"), std::nullopt, kBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path target = dir.path() / c.file;
    if (c.old) std::ofstream(target, std::ios::binary) << *c.old;
    std::string reason;
    EXPECT_TRUE(WriteWholeFile(Utf8(target), c.bytes, &reason)) << reason;
    EXPECT_EQ(ReadAll(target), c.bytes);
    // No new file is left beside it.
    EXPECT_EQ(Listing(dir.path()), std::set<fs::path>{c.file});
  }
}

// What a failure has to leave: the folder as it was, an old file included,
// and the step that failed named with the path.
TEST(WholeFile, AFailureSaysWhyAndLeavesTheFolderAsItWas) {
  enum class Step { kCreate, kWrite, kReplace };
  struct Case {
    const char* name;
    // Prepares the folder; returns the path to write.
    std::function<fs::path(const fs::path& dir)> prepare;
    // Holds for the write only.
    std::function<std::shared_ptr<void>()> restrict;
    Step failedStep;
    const char* linuxWhy;  // the system's words on Linux
  };
  const auto unrestricted = [] { return std::shared_ptr<void>(); };
#ifdef __linux__
  const auto oldFile = [](const fs::path& dir) {
    std::ofstream(dir / "devices.csv", std::ios::binary) << "old\r\n";
    return dir / "devices.csv";
  };
#endif
  const Case cases[] = {
      {"the path is a folder",
       [](const fs::path& dir) {
         fs::create_directories(dir / "devices.csv" / "inside");
         return dir / "devices.csv";
       },
       unrestricted, Step::kReplace, "Is a directory"},
      {"the folder does not exist",
       [](const fs::path& dir) { return dir / "gone" / "devices.csv"; }, unrestricted,
       Step::kCreate, "No such file or directory"},
#ifdef __linux__
      {"the folder is read-only",
       [&](const fs::path& dir) {
         const fs::path target = oldFile(dir);
         fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
         return target;
       },
       [] { return std::make_shared<tests::WithoutCapabilities>(); }, Step::kCreate,
       "Permission denied"},
      // A disk that fills up part way through the file: writes past the
      // limit fail as they would on a full disk.
      {"the disk fills up", oldFile,
       [] {
         struct FileSizeLimit {
           FileSizeLimit() {
             getrlimit(RLIMIT_FSIZE, &saved);
             previousHandler = std::signal(SIGXFSZ, SIG_IGN);
             rlimit limit = saved;
             limit.rlim_cur = 1000;
             setrlimit(RLIMIT_FSIZE, &limit);
           }
           ~FileSizeLimit() {
             setrlimit(RLIMIT_FSIZE, &saved);
             std::signal(SIGXFSZ, previousHandler);
           }
           rlimit saved{};
           void (*previousHandler)(int) = SIG_DFL;
         };
         return std::make_shared<FileSizeLimit>();
       },
       Step::kWrite, "File too large"},
#endif
  };
  const std::string bytes(5000, 'n');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path target = c.prepare(dir.path());
    const std::set<fs::path> before = Listing(dir.path());
    const std::string old = fs::is_regular_file(target) ? ReadAll(target) : std::string();
    std::string reason;
    bool written = false;
    {
      const auto restriction = c.restrict();
      written = WriteWholeFile(Utf8(target), bytes, &reason);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(Listing(dir.path()), before);
    EXPECT_EQ(fs::is_regular_file(target) ? ReadAll(target) : std::string(), old);

    std::string what;
    switch (c.failedStep) {
      case Step::kCreate:
        what = "Cannot create a file in " + Utf8(target.parent_path());
        break;
      case Step::kWrite:
        what = "Cannot write " + Utf8(target);
        break;
      case Step::kReplace:
        what = "Cannot replace " + Utf8(target);
        break;
    }
#ifdef __linux__
    EXPECT_EQ(reason, what + ": " + c.linuxWhy);
#else
    // The system's words differ by language.
    EXPECT_EQ(reason.substr(0, what.size() + 2), what + ": ");
    EXPECT_GT(reason.size(), what.size() + 2);
#endif
  }
}

#ifdef __linux__
TEST(WholeFile, ANewFileHasTheModesTheUmaskLeaves) {
  struct Case {
    mode_t umask;
    fs::perms modes;
  };
  const Case cases[] = {
      {022, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read},
      {077, fs::perms::owner_read | fs::perms::owner_write},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const mode_t previous = umask(c.umask);
    EXPECT_TRUE(WriteWholeFile(Utf8(dir.path() / "devices.csv"), kBytes, nullptr));
    umask(previous);
    EXPECT_EQ(fs::status(dir.path() / "devices.csv").permissions(), c.modes) << c.umask;
  }
}
#endif

}  // namespace
}  // namespace brindlemoor

// Writing a file whole or not at all, on the real file system.
#include <gtest/gtest.h>

#ifdef __linux__
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>

#include "tests/device_node.h"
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

#include "files/whole_file.h"
#include "res/file_words.h"
#include "tests/temp_dir.h"

namespace brindlemoor {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using tests::TempDir;

using tests::ReadAll;
using tests::Utf8;

// WriteWholeFile, with why it failed as the user reads it.
bool WriteWholeFile(const fs::path& target, std::string_view bytes, std::string* reason) {
  FileFailure failure;
  // The qualified name finds the function the header declares in brindlemoor, not this wrapper in
  // the unnamed namespace. On success `reason` is left as it was, so callers pass an empty string
  // to tell the two outcomes apart.
  if (brindlemoor::WriteWholeFile(Utf8(target), bytes, &failure)) return true;
  *reason = FileFailureWords(failure);
  return false;
}

// What a folder holds, folders within it included, links as links.
std::set<fs::path> Listing(const fs::path& folder) {
  // By default the iterator does not descend into linked folders, and lexically_relative works on
  // the path's text alone, so a link is listed under its own name rather than as what it leads to.
  std::set<fs::path> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    entries.insert(entry.path().lexically_relative(folder));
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
    // A new folder for each case, so that the listing below can be compared with exactly one name.
    TempDir dir;
    const fs::path target = dir.path() / c.file;
    if (c.old) std::ofstream(target, std::ios::binary) << *c.old;
    std::string reason;
    EXPECT_TRUE(WriteWholeFile(target, c.bytes, &reason)) << reason;
    EXPECT_EQ(ReadAll(target), c.bytes);
    // No new file is left beside it.
    EXPECT_EQ(Listing(dir.path()), std::set<fs::path>{c.file});
  }
}

// What a failure has to leave: the folder as it was, an old file included,
// and the step that failed named with the path and the real cause.
TEST(WholeFile, AFailureSaysWhyAndLeavesTheFolderAsItWas) {
  // Chooses how the expected message starts: kCreate names the folder that should take the new
  // file, kWrite names the target itself.
  enum class Step { kCreate, kWrite };
  struct Case {
    const char* name;
    // Prepares the folder; returns the path to write.
    std::function<fs::path(const fs::path& dir)> prepare;
    // Holds for the write only.
    std::function<std::shared_ptr<void>()> restrict;
    Step failedStep;
    const char* why;
    bool systemWords;  // `why` is the system's, as Linux words it
  };
  // An empty pointer restricts nothing. The others own an object whose constructor sets the
  // restriction and whose destructor lifts it; shared_ptr<void> still runs the right destructor
  // because it keeps the deleter of the type it was made with.
  const auto unrestricted = [] { return std::shared_ptr<void>(); };
#ifdef __linux__
  const auto oldFile = [](const fs::path& dir) {
    // The temporary stream is closed at the end of this statement, so the old bytes are in the
    // file before the path is returned.
    std::ofstream(dir / "devices.csv", std::ios::binary) << "old\r\n";
    return dir / "devices.csv";
  };
#endif
  const Case cases[] = {
      {"the folder does not exist",
       [](const fs::path& dir) { return dir / "gone" / "devices.csv"; }, unrestricted,
       Step::kCreate, "the folder does not exist", false},
      {"a file stands where the folder would",
       [](const fs::path& dir) {
         // A regular file takes the place of the parent folder, so the path can't be resolved
         // through it.
         std::ofstream(dir / "notes.txt") << "notes\n";
         return dir / "notes.txt" / "devices.csv";
       },
       unrestricted, Step::kCreate, "it is not a folder", false},
#ifdef __linux__
      // The system says that nothing is there.
      {"a folder whose file system takes no new files",
       [](const fs::path&) { return fs::path("/proc/devices.csv"); }, unrestricted, Step::kCreate,
       "the folder does not take new files", false},
      {"the folder is read-only",
       [&](const fs::path& dir) {
         const fs::path target = oldFile(dir);
         // Read and execute remain so that the folder can still be listed and the old file read
         // for the comparisons; only adding, renaming or removing entries is denied.
         fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
         return target;
       },
       [] { return std::make_shared<tests::WithoutCapabilities>(); }, Step::kCreate,
       "Permission denied", true},
      // A disk that fills up part way through the file: writes past the
      // limit fail as they would on a full disk.
      {"the disk fills up", oldFile,
       [] {
         // Lowers the process's file size limit to 1000 bytes, so that of the 5000 bytes written
         // below only a first part fits. It is process-wide, hence it must live no longer than the
         // write.
         struct FileSizeLimit {
           FileSizeLimit() {
             getrlimit(RLIMIT_FSIZE, &saved);
             // Going past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
             // lets the write fail with EFBIG, "File too large". This comes before the limit is
             // lowered, so that the signal is never deadly while the limit holds.
             previousHandler = std::signal(SIGXFSZ, SIG_IGN);
             rlimit limit = saved;
             // Only the soft limit changes. The hard one stays as saved, so the destructor may
             // raise the soft limit again without privilege.
             limit.rlim_cur = 1000;
             setrlimit(RLIMIT_FSIZE, &limit);
           }
           ~FileSizeLimit() {
             // Undone in reverse: the limit goes back up before the signal regains its old
             // handler.
             setrlimit(RLIMIT_FSIZE, &saved);
             std::signal(SIGXFSZ, previousHandler);
           }
           rlimit saved{};
           void (*previousHandler)(int) = SIG_DFL;
         };
         return std::make_shared<FileSizeLimit>();
       },
       Step::kWrite, "File too large", true},
#endif
  };
  // Five times the 1000-byte limit above, so that case fails after some bytes could already be
  // written, not at the first one.
  const std::string bytes(5000, 'n');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path target = c.prepare(dir.path());
    // Taken after prepare, so it includes what the case itself put there, and before the
    // restriction begins.
    const std::set<fs::path> before = Listing(dir.path());
    // Empty when no regular file is at the target, as with "gone/devices.csv"; the same expression
    // after the write then also proves that none has appeared there.
    const std::string old = fs::is_regular_file(target) ? ReadAll(target) : std::string();
    std::string reason;
    bool written = false;
    {
      // The block ends the restriction before anything is checked, so the listing and the reads
      // below run with the usual rights and limits.
      const auto restriction = c.restrict();
      written = WriteWholeFile(target, bytes, &reason);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(Listing(dir.path()), before);
    EXPECT_EQ(fs::is_regular_file(target) ? ReadAll(target) : std::string(), old);

    // The first case, for example, expects "Cannot create a file in", then the path of "gone",
    // then ": the folder does not exist".
    const std::string what = c.failedStep == Step::kCreate
                                 ? "Cannot create a file in " + Utf8(target.parent_path())
                                 : "Cannot write " + Utf8(target);
#ifndef __linux__
    if (c.systemWords) {
      // The system's words differ by language.
      EXPECT_EQ(reason.substr(0, what.size() + 2), what + ": ");
      EXPECT_GT(reason.size(), what.size() + 2);
      continue;
    }
#endif
    EXPECT_EQ(reason, what + ": " + c.why);
  }
}

#ifdef _WIN32
// A name whose bytes are not UTF-8 names no file Windows could hold: it is
// refused, not written under a name with replacement characters in it.
TEST(WholeFile, ANameThatIsNotUtf8IsRefused) {
  TempDir dir;
  // Built as a string, not as a path, so that the byte 0xFF, which UTF-8 never holds, reaches the
  // function as it is.
  const std::string target = Utf8(dir.path()) + "\\devices-\xFF.csv";
  FileFailure failure;
  EXPECT_FALSE(brindlemoor::WriteWholeFile(target, kBytes, &failure));
  const std::string reason = FileFailureWords(failure);
  // Checks for a file under any name, so one made with a replacement character in its name would
  // fail here as well.
  EXPECT_TRUE(fs::is_empty(dir.path()));
  // The system's words differ by language.
  const std::string what = "Cannot write " + target + ": ";
  EXPECT_EQ(reason.substr(0, what.size()), what);
  EXPECT_GT(reason.size(), what.size());
}
#endif

// Whatever stands at the path stays what it is: a link stays a link, and the
// file it leads to is written; a device or a pipe is written as it is; a
// regular file keeps whose it is; what cannot be written is refused.
TEST(WholeFile, WhatStandsAtThePathKeepsItsKind) {
  // Each case runs as prepare, write, reason, check. The functions take the folder because its
  // path is known only once the loop has made it.
  struct Case {
    const char* name;
    // Prepares `dir`; returns the path to write.
    std::function<fs::path(const fs::path& dir)> prepare;
    // Why the write fails, or nothing when it succeeds.
    std::function<std::string(const fs::path& dir)> reason;
    // What must hold of `dir` after it.
    std::function<void(const fs::path& dir)> check;
    bool unprivileged = false;  // written without any capability, as any user
  };
  // An empty reason stands for success; the loop derives the expected return value from it.
  const auto succeeds = [](const fs::path&) { return std::string(); };
#ifdef __linux__
  const auto oldFile = [](const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "old\r\n";
    return file;
  };
  // Gives "uid:gid modes", with the modes in decimal, since to_string knows no octal: 0640 is 6*64
  // + 4*8 = 416. The mask 07777 drops the file type and keeps the set-id and sticky bits.
  const auto ownerAndModes = [](const fs::path& file) {
    struct stat status {};
    stat(file.c_str(), &status);
    return std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid) + " " +
           std::to_string(status.st_mode & 07777);
  };
  const std::string me = std::to_string(getuid()) + ":" + std::to_string(getgid());
  // Read by a reader that was there before the write.
  int pipeReader = -1;
  // These variables carry state from a case's prepare to its later functions. The lambdas hold
  // them by reference, so they are declared before the table and outlive it.
  std::string piped;
  fs::path device;
#endif
  const Case cases[] = {
      {"a folder",
       [](const fs::path& dir) {
         // The folder within shows that the refused write leaves the contents alone too.
         fs::create_directories(dir / "devices.csv" / "inside");
         return dir / "devices.csv";
       },
       [](const fs::path& dir) {
         return "Cannot write " + Utf8(dir / "devices.csv") + ": it is a folder";
       },
       [](const fs::path& dir) {
         EXPECT_EQ(Listing(dir), (std::set<fs::path>{"devices.csv", "devices.csv/inside"}));
       }},
#ifdef _WIN32
      {"the null device", [](const fs::path&) { return fs::path("NUL"); }, succeeds,
       [](const fs::path& dir) { EXPECT_TRUE(fs::is_empty(dir)); }},
#endif
#ifdef __linux__
      {"a regular file with modes 0640",
       [&](const fs::path& dir) {
         const fs::path file = oldFile(dir / "devices.csv");
         // By default fs::permissions replaces the modes, so the file has exactly these whatever
         // the umask made of it.
         fs::permissions(file,
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         return file;
       },
       succeeds,
       [&](const fs::path& dir) {
         EXPECT_EQ(ReadAll(dir / "devices.csv"), kBytes);
         EXPECT_EQ(ownerAndModes(dir / "devices.csv"), me + " 416");  // 0640
         EXPECT_EQ(Listing(dir), std::set<fs::path>{"devices.csv"});
       }},
      {"another's file",
       [&](const fs::path& dir) {
         const fs::path file = oldFile(dir / "devices.csv");
         // Giving a file to another user takes CAP_CHOWN, so this case relies on being run as
         // root.
         chown(file.c_str(), 4321, 4322);
         fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::group_write);
         return file;
       },
       succeeds,
       [&](const fs::path& dir) {
         EXPECT_EQ(ReadAll(dir / "devices.csv"), kBytes);
         EXPECT_EQ(ownerAndModes(dir / "devices.csv"), "4321:4322 432");  // 0660
         EXPECT_EQ(Listing(dir), std::set<fs::path>{"devices.csv"});
       }},
      // Only its owner could make a new file another's: it is written into.
      {"another's file that its group may write, written by one of the group",
       [&](const fs::path& dir) {
         const fs::path file = oldFile(dir / "devices.csv");
         // The owner is a stranger but the group is the writer's own, so without capabilities the
         // access comes from the group bits of 0660 alone. The chown itself needs the
         // capabilities, which are therefore dropped only after prepare.
         chown(file.c_str(), 4321, getgid());
         fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::group_write);
         return file;
       },
       succeeds,
       [&](const fs::path& dir) {
         EXPECT_EQ(ReadAll(dir / "devices.csv"), kBytes);
         EXPECT_EQ(ownerAndModes(dir / "devices.csv"),
                   "4321:" + std::to_string(getgid()) + " 432");  // 0660
         EXPECT_EQ(Listing(dir), std::set<fs::path>{"devices.csv"});
       },
       true},
      {"a read-only file",
       [&](const fs::path& dir) {
         const fs::path file = oldFile(dir / "devices.csv");
         // Root's capabilities would override these modes, so the case is written without them;
         // otherwise the write would not be refused.
         fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
         return file;
       },
       [](const fs::path& dir) {
         return "Cannot write " + Utf8(dir / "devices.csv") + ": Permission denied";
       },
       [&](const fs::path& dir) {
         EXPECT_EQ(ReadAll(dir / "devices.csv"), "old\r\n");
         EXPECT_EQ(ownerAndModes(dir / "devices.csv"), me + " 288");  // 0440
         EXPECT_EQ(Listing(dir), std::set<fs::path>{"devices.csv"});
       },
       true},
      // In a folder of its own: the new file is made beside the file, not the link.
      {"a link to a file",
       [&](const fs::path& dir) {
         oldFile(dir / "there" / "devices.csv");
         fs::create_directory(dir / "here");
         // The target is relative to the link's own folder "here", not to the working directory.
         // Resolved from anywhere else, it would not lead to the file in "there".
         fs::create_symlink("../there/devices.csv", dir / "here" / "devices.csv");
         return dir / "here" / "devices.csv";
       },
       succeeds,
       [](const fs::path& dir) {
         EXPECT_EQ(tests::LinkTarget(dir / "here" / "devices.csv"), "../there/devices.csv");
         EXPECT_EQ(ReadAll(dir / "there" / "devices.csv"), kBytes);
         EXPECT_EQ(Listing(dir),
                   (std::set<fs::path>{"here", "here/devices.csv", "there", "there/devices.csv"}));
       }},
      {"a link to a link to a file",
       [&](const fs::path& dir) {
         oldFile(dir / "c" / "devices.csv");
         fs::create_directory(dir / "a");
         fs::create_directory(dir / "b");
         // The first link's target is relative to its folder, the second's is the full path, so
         // one chain exercises both ways of resolving a step. Both links must survive and only the
         // file in "c" may change.
         fs::create_symlink("../b/step", dir / "a" / "devices.csv");
         fs::create_symlink(dir / "c" / "devices.csv", dir / "b" / "step");
         return dir / "a" / "devices.csv";
       },
       succeeds,
       [](const fs::path& dir) {
         EXPECT_EQ(tests::LinkTarget(dir / "a" / "devices.csv"), "../b/step");
         EXPECT_EQ(tests::LinkTarget(dir / "b" / "step"), dir / "c" / "devices.csv");
         EXPECT_EQ(ReadAll(dir / "c" / "devices.csv"), kBytes);
         EXPECT_EQ(Listing(dir),
                   (std::set<fs::path>{"a", "a/devices.csv", "b", "b/step", "c", "c/devices.csv"}));
       }},
      {"a link to nothing",
       [](const fs::path& dir) {
         fs::create_directory(dir / "there");
         // The folder "there" exists but the file does not, so the write has to create the file
         // where the link points and leave the link in place.
         fs::create_symlink("there/made.csv", dir / "devices.csv");
         return dir / "devices.csv";
       },
       succeeds,
       [](const fs::path& dir) {
         EXPECT_EQ(tests::LinkTarget(dir / "devices.csv"), "there/made.csv");
         EXPECT_EQ(ReadAll(dir / "there" / "made.csv"), kBytes);
         EXPECT_EQ(Listing(dir), (std::set<fs::path>{"devices.csv", "there", "there/made.csv"}));
       }},
      {"a link to nothing in a folder that does not exist",
       [](const fs::path& dir) {
         fs::create_symlink("gone/made.csv", dir / "devices.csv");
         return dir / "devices.csv";
       },
       [](const fs::path& dir) {
         // The message names the folder the link leads to, not the one that holds the link, since
         // that is where the file could not be made.
         return "Cannot create a file in " + Utf8(dir / "gone") + ": the folder does not exist";
       },
       [](const fs::path& dir) {
         EXPECT_EQ(tests::LinkTarget(dir / "devices.csv"), "gone/made.csv");
         EXPECT_EQ(Listing(dir), std::set<fs::path>{"devices.csv"});
       }},
      {"a link that leads back to itself",
       [](const fs::path& dir) {
         // Following this link never ends; the system gives up with ELOOP, whose words the case
         // expects.
         fs::create_symlink("devices.csv", dir / "devices.csv");
         return dir / "devices.csv";
       },
       [](const fs::path& dir) {
         return "Cannot write " + Utf8(dir / "devices.csv") + ": Too many levels of symbolic links";
       },
       [](const fs::path& dir) {
         EXPECT_EQ(tests::LinkTarget(dir / "devices.csv"), "devices.csv");
         EXPECT_EQ(Listing(dir), std::set<fs::path>{"devices.csv"});
       }},
      {"a named pipe that is read",
       [&](const fs::path& dir) {
         mkfifo((dir / "devices.csv").c_str(), 0644);
         // With O_NONBLOCK the open returns at once instead of waiting for a writer. The reader
         // has to be there before the write, and must stay open until check has drained the pipe.
         pipeReader = open((dir / "devices.csv").c_str(), O_RDONLY | O_NONBLOCK);
         return dir / "devices.csv";
       },
       succeeds,
       [&](const fs::path& dir) {
         // The writer is gone: the pipe holds what it wrote, then its end.
         char buffer[4096];
         // No reader runs during the write: the 21 bytes of kBytes fit in the pipe's buffer and
         // wait there. Once they are taken, read returns 0 because no writer has the pipe open,
         // and the loop ends.
         for (ssize_t got; (got = read(pipeReader, buffer, sizeof buffer)) > 0;) {
           piped.append(buffer, static_cast<std::size_t>(got));
         }
         close(pipeReader);
         EXPECT_EQ(piped, kBytes);
         EXPECT_EQ(fs::status(dir / "devices.csv").type(), fs::file_type::fifo);
         EXPECT_EQ(Listing(dir), std::set<fs::path>{"devices.csv"});
       }},
      {"a named pipe nobody reads",
       [](const fs::path& dir) {
         // A plain open for writing would wait here until a reader came; the case expects a
         // failure instead, with the pipe left in place.
         mkfifo((dir / "devices.csv").c_str(), 0644);
         return dir / "devices.csv";
       },
       [](const fs::path& dir) {
         return "Cannot write " + Utf8(dir / "devices.csv") +
                ": nothing reads from this named pipe";
       },
       [](const fs::path& dir) {
         EXPECT_EQ(fs::status(dir / "devices.csv").type(), fs::file_type::fifo);
         EXPECT_EQ(Listing(dir), std::set<fs::path>{"devices.csv"});
       }},
      {"a socket",
       [](const fs::path& dir) {
         const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = (dir / "devices.csv").string();
         // The address starts zeroed and its last byte is never copied over, so the name stays
         // terminated. A longer path would be cut short and bound under another name, so the
         // temporary folder's path must be short enough.
         path.copy(address.sun_path, sizeof address.sun_path - 1);
         bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
         // Closing the descriptor does not remove the name that bind made, so the socket file is
         // still there for the write.
         close(socket);
         return dir / "devices.csv";
       },
       [](const fs::path& dir) {
         return "Cannot write " + Utf8(dir / "devices.csv") + ": it is a socket, not a file";
       },
       [](const fs::path& dir) {
         EXPECT_EQ(fs::status(dir / "devices.csv").type(), fs::file_type::socket);
         EXPECT_EQ(Listing(dir), std::set<fs::path>{"devices.csv"});
       }},
      {"the null device",
       [&](const fs::path& dir) { return device = tests::DeviceNode(dir, "null"); }, succeeds,
       [&](const fs::path&) { EXPECT_TRUE(tests::IsDevice(device, "null")); }},
      {"the full device",
       [&](const fs::path& dir) { return device = tests::DeviceNode(dir, "full"); },
       [&](const fs::path&) {
         // This device can be opened, but each write to it fails with ENOSPC, so the failure comes
         // from the writing step.
         return "Cannot write " + Utf8(device) + ": No space left on device";
       },
       [&](const fs::path&) { EXPECT_TRUE(tests::IsDevice(device, "full")); }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path target = c.prepare(dir.path());
    std::string reason;
    bool written = false;
    {
#ifdef __linux__
      // Filled only for cases that ask for it, after prepare has used its privileges; the end of
      // the block gives the capabilities back before check runs.
      std::optional<tests::WithoutCapabilities> unprivileged;
      if (c.unprivileged) unprivileged.emplace();
#endif
      written = WriteWholeFile(target, kBytes, &reason);
    }
    // Asked for only after prepare has run, because the device cases build the text from the path
    // that prepare stored.
    const std::string expected = c.reason(dir.path());
    EXPECT_EQ(written, expected.empty());
    EXPECT_EQ(reason, expected);
    c.check(dir.path());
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
    // The umask belongs to the whole process, so it is set just around the write, after the folder
    // is made, and put back before anything else is created.
    const mode_t previous = umask(c.umask);
    EXPECT_TRUE(brindlemoor::WriteWholeFile(Utf8(dir.path() / "devices.csv"), kBytes, nullptr));
    umask(previous);
    // The modes are 0666 less the umask's bits: 022 leaves 0644 and 077 leaves 0600. On failure
    // the umask is printed in decimal, 022 as 18.
    EXPECT_EQ(fs::status(dir.path() / "devices.csv").permissions(), c.modes) << c.umask;
  }
}
#endif

}  // namespace
}  // namespace brindlemoor

/*
 * Checks how settings are read from and written to INI files, and how the language code is found.
 * Byte strings written to a temporary config.ini are read back through ReadProfileInt, while edits
 * are compared as whole files, since an edit must not disturb its surroundings. The language tests
 * place that file beside an executable's path and vary the working directory, the permissions and
 * the kind of file. On Linux those reads run in a forked child whose answer returns through a
 * pipe, so a read that hangs fails one case and does not stop the suite.
 */
#include <gtest/gtest.h>

#ifdef __linux__
#include <linux/capability.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "config/language_setting.h"
#include "config/profile.h"
#include "config/profile_edit.h"
#include "temp_dir.h"
#ifdef __linux__
#include "without_capabilities.h"
#endif

namespace brindlemoor {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using tests::TempDir;

TEST(ProfileInt, ReadsAsTheWindowsProfileFunctionsDo) {
  struct Case {
    const char* name;
    std::string content;
    int expected;
  };
  // The default of -7 is no value in these files, so it separates "nothing found" from a value
  // read as zero: "Language=abc" gives 0, but "Language=" gives -7. A repeated section is not
  // searched on: the key in the second [System] is never reached. The binary case gives its
  // length, 24, because it contains NUL bytes.
  const Case cases[] = {
      {"plain", "[System]\nLanguage=11\n", 11},
      {"blanks and CRLF", "  [ System ]  \r\n  Language  =  10  \r\n", 10},
      {"names in another case", "[SYSTEM]\nlanguage=11\n", 11},
      {"leading integer only", "[System]\nLanguage=11abc\n", 11},
      {"no digits reads as zero", "[System]\nLanguage=abc\n", 0},
      {"empty value gives the default", "[System]\nLanguage=\n", -7},
      {"hexadecimal", "[System]\nLanguage=0x0B\n", 11},
      {"negative", "[System]\nLanguage=-3\n", -3},
      {"quoted", "[System]\nLanguage=\"10\"\n", 10},
      {"key twice: the first counts", "[System]\nLanguage=10\nLanguage=11\n", 10},
      {"section twice: the first counts", "[System]\nOther=1\n[System]\nLanguage=11\n", -7},
      {"key in another section", "[Display]\nLanguage=11\n", -7},
      {"comment line", "[System]\n;Language=10\nLanguage=11\n", 11},
      {"byte order mark", "\xEF\xBB\xBF[System]\nLanguage=11\n", 11},
      {"empty file", "", -7},
      {"no final newline", "[System]\nLanguage=10", 10},
      {"binary", std::string("\0\xFF[System\x01\n=\n\0Language=9", 24), -7},
      {"huge line before the key", "[System]\n" + std::string(1 << 20, 'x') + "\nLanguage=11\n",
       11},
      {"huge file before the section",
       [] {
         // Builds about 3.3 million bytes of keys that stand before any section. The lambda is
         // called on the spot, so the table stores the finished string.
         std::string lines;
         for (int i = 0; i < 200000; ++i) lines += "Key" + std::to_string(i) + "=value\r\n";
         return lines + "[System]\nLanguage=11\n";
       }(),
       11},
      {"section name in another case, key twice", "[sYsTeM]\nLANGUAGE=11\nLanguage=10\n", 11},
  };
  TempDir dir;
  for (const auto& c : cases) {
    // Every case rewrites the same file name, so a result kept from an earlier read of that path
    // would show up as a failure.
    const fs::path file = dir.Write("config.ini", c.content);
    EXPECT_EQ(ReadProfileInt(file, "System", "Language", -7), c.expected) << c.name;
  }
  // A file that is not there and a path that is no file both give the default, like a missing key.
  EXPECT_EQ(ReadProfileInt(dir.path() / "missing.ini", "System", "Language", -7), -7);
  EXPECT_EQ(ReadProfileInt(dir.path(), "System", "Language", -7), -7) << "a directory";
}

// Notepad saves "Unicode" as UTF-16 LE and "Unicode big endian" as UTF-16 BE,
// each after its byte order mark, and "UTF-8" with or without one.
TEST(ProfileInt, ReadsTheEncodingsWindowsProfilesComeIn) {
  struct Case {
    const char* name;
    std::string bytes;
    int expected;
  };
  // The s suffix keeps the NUL bytes that a plain literal would be cut at. Literals are split
  // before digits because \0 followed by 1 would be read as the octal escape \01. With lone
  // surrogates, the high one must not swallow the "=" after it, and the low one makes its line a
  // different key, so 9 is passed over and 11 is found. A single byte left at the end is dropped,
  // which leaves 10.
  const Case cases[] = {
      {"UTF-8", "[System]\r\nLanguage=11\r\n", 11},
      {"UTF-8 with its mark", "\xEF\xBB\xBF[System]\r\nLanguage=11\r\n", 11},
      {"UTF-16 LE",
       "\xFF\xFE"
       "[\0S\0y\0s\0t\0e\0m\0]\0\r\0\n\0"
       "L\0a\0n\0g\0u\0a\0g\0e\0=\0"
       "1\0"
       "1\0\r\0\n\0"s,
       11},
      {"UTF-16 BE",
       "\xFE\xFF"
       "\0[\0S\0y\0s\0t\0e\0m\0]\0\r\0\n"
       "\0L\0a\0n\0g\0u\0a\0g\0e\0=\0"
       "1\0"
       "0\0\r\0\n"s,
       10},
      {"UTF-16 LE without a last line end",
       "\xFF\xFE"
       "[\0S\0y\0s\0t\0e\0m\0]\0\n\0"
       "L\0a\0n\0g\0u\0a\0g\0e\0=\0"
       "1\0"
       "1\0"s,
       11},
      // 语言 (U+8BED U+8A00) and 😀 (U+1F600, a surrogate pair) before the key.
      {"UTF-16 LE with Chinese and a character past U+FFFF",
       "\xFF\xFE"
       ";\0\xED\x8B\x00\x8A\x3D\xD8\x00\xDE\r\0\n\0"
       "[\0S\0y\0s\0t\0e\0m\0]\0\r\0\n\0"
       "L\0a\0n\0g\0u\0a\0g\0e\0=\0"
       "1\0"
       "1\0\r\0\n\0"s,
       11},
      // A high surrogate without its low half, then a low one alone.
      {"UTF-16 LE with lone surrogates",
       "\xFF\xFE"
       "[\0S\0y\0s\0t\0e\0m\0]\0\r\0\n\0"
       "\x3D\xD8=\0"
       "1\0\r\0\n\0"
       "\x00\xDE"
       "L\0a\0n\0g\0u\0a\0g\0e\0=\0"
       "9\0\r\0\n\0"
       "L\0a\0n\0g\0u\0a\0g\0e\0=\0"
       "1\0"
       "1\0\r\0\n\0"s,
       11},
      {"UTF-16 LE ending in half a character",
       "\xFF\xFE"
       "[\0S\0y\0s\0t\0e\0m\0]\0\r\0\n\0"
       "L\0a\0n\0g\0u\0a\0g\0e\0=\0"
       "1\0"
       "0\0"
       "1"s,
       10},
      {"only a UTF-16 mark", "\xFF\xFE", -7},
      // Without its mark, Windows reads UTF-16 as bytes, and finds no section.
      {"UTF-16 LE without its mark",
       "[\0S\0y\0s\0t\0e\0m\0]\0\r\0\n\0"
       "L\0a\0n\0g\0u\0a\0g\0e\0=\0"
       "1\0"
       "1\0\r\0\n\0"s,
       -7},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const fs::path file = dir.Write("config.ini", c.bytes);
    EXPECT_EQ(ReadProfileInt(file, "System", "Language", -7), c.expected) << c.name;
  }
}

// Setting one key keeps every other byte of the file where it was.
TEST(ProfileEdit, SetsOneKeyAndKeepsTheRestOfTheFile) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"a new file", "", "[Scan]\nRanges=10.77.0.0/24\n"},
      {"the key replaced, comments and other sections kept",
       "; plant A\r\n[System]\r\nLanguage=11\r\n\r\n[Scan]\r\n; theirs\r\n"
       "  ranges = 10.1.0.0/16\r\nOther=1\r\n",
       "; plant A\r\n[System]\r\nLanguage=11\r\n\r\n[Scan]\r\n; theirs\r\n"
       "  ranges=10.77.0.0/24\r\nOther=1\r\n"},
      {"the key added after the section's last entry, before its blank lines",
       "[scan]\nOther=1\n\n[System]\nLanguage=10\n",
       "[scan]\nOther=1\nRanges=10.77.0.0/24\n\n[System]\nLanguage=10\n"},
      {"the section added, after a last line without its end", "[System]\r\nLanguage=10",
       "[System]\r\nLanguage=10\r\n[Scan]\r\nRanges=10.77.0.0/24\r\n"},
      {"only the first section and key of the name",
       "[Scan]\nRanges=a\nRanges=b\n[Scan]\nRanges=c\n",
       "[Scan]\nRanges=10.77.0.0/24\nRanges=b\n[Scan]\nRanges=c\n"},
      {"a commented key is no key", "[Scan]\n;Ranges=a\n",
       "[Scan]\n;Ranges=a\nRanges=10.77.0.0/24\n"},
      {"a UTF-8 mark kept", "\xEF\xBB\xBF[Scan]\nRanges=\n",
       "\xEF\xBB\xBF[Scan]\nRanges=10.77.0.0/24\n"},
      {"UTF-16 LE with Chinese kept", "\xFF\xFE;\0\xED\x8B\r\0\n\0[\0S\0c\0a\0n\0]\0\r\0\n\0"s,
       "\xFF\xFE;\0\xED\x8B\r\0\n\0[\0S\0c\0a\0n\0]\0\r\0\n\0"
       "R\0a\0n\0g\0e\0s\0=\0"
       "1\0"
       "0\0.\0"
       "7\0"
       "7\0.\0"
       "0\0.\0"
       "0\0/\0"
       "2\0"
       "4\0\r\0\n\0"s},
      {"UTF-16 BE, a new section", "\xFE\xFF\0;\0\n"s,
       "\xFE\xFF\0;\0\n\0[\0S\0c\0a\0n\0]\0\n\0R\0a\0n\0g\0e\0s\0=\0"
       "1\0"
       "0\0.\0"
       "7\0"
       "7\0.\0"
       "0\0.\0"
       "0\0/\0"
       "2\0"
       "4\0\n"s},
  };
  for (const Case& c : cases) {
    // This works on bytes in memory and touches no file. The last argument is the line end for
    // contents that show none of their own, such as the empty file.
    EXPECT_EQ(WithProfileValue(c.before, "Scan", "Ranges", "10.77.0.0/24", "\n"), c.after)
        << c.name;
  }
}

// The file is written whole, through a link to where it is kept (as the
// package's /usr/lib/brindlemoor/config.ini leads to /etc); one that cannot
// be read is left alone rather than written without its contents.
TEST(ProfileEdit, WritesTheFileWholeAndLeavesAnUnreadableOneAlone) {
  TempDir dir;
  const fs::path kept = dir.Write("kept.ini", "[System]\nLanguage=11\n");
#ifdef _WIN32
  // Wine makes no links; Windows' own need a privilege.
  const fs::path link = kept;
#else
  const fs::path link = dir.path() / "config.ini";
  fs::create_symlink(kept, link);
#endif
  FileFailure failure;
  // The section does not exist yet, so it is added at the end and the [System] entry must survive.
  ASSERT_TRUE(WriteProfileString(link, "Scan", "Refresh", "1", &failure));
#ifndef _WIN32
  // Replacing the link itself with a new file would leave the kept file outdated.
  EXPECT_TRUE(fs::is_symlink(link));
#endif
  EXPECT_EQ(tests::ReadAll(kept), "[System]\nLanguage=11\n[Scan]\nRefresh=1\n");
  // Section and key are found in another case than they were written in.
  EXPECT_EQ(ReadProfileString(link, "scan", "refresh"), "1");
  EXPECT_EQ(ReadProfileInt(link, "System", "Language", 0), 11);

  const fs::path missing = dir.path() / "new";
  fs::create_directory(missing);
  // The folder exists but the file does not, so the write creates it. An empty value still writes
  // its key.
  ASSERT_TRUE(WriteProfileString(missing / "config.ini", "Scan", "Ranges", "", &failure));
  // A new file ends its lines as the system's own programs do.
#ifdef _WIN32
  EXPECT_EQ(tests::ReadAll(missing / "config.ini"), "[Scan]\r\nRanges=\r\n");
#else
  EXPECT_EQ(tests::ReadAll(missing / "config.ini"), "[Scan]\nRanges=\n");
#endif

  // The path names a folder, and the failure has to say so.
  EXPECT_FALSE(WriteProfileString(dir.path(), "Scan", "Ranges", "", &failure));
  EXPECT_EQ(failure.obstacle, FileObstacle::kIsAFolder);
#ifdef __linux__
  // The file can now be written but not read. A writer that skipped the read would succeed here
  // and lose the [System] section.
  fs::permissions(kept, fs::perms::owner_write);
  {
    // Root's capabilities would override the file mode and let the read through. The block
    // confines this object to the one write.
    const tests::WithoutCapabilities asAnyUser;
    EXPECT_FALSE(WriteProfileString(link, "Scan", "Refresh", "0", &failure));
  }
  // The failure comes from the reading step, before anything is written.
  EXPECT_EQ(failure.step, FileStep::kRead);
  EXPECT_EQ(failure.error, std::errc::permission_denied);
  // The test itself needs to read the file again for the last check.
  fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(tests::ReadAll(kept), "[System]\nLanguage=11\n[Scan]\nRefresh=1\n");
#endif
}

TEST(LanguageSetting, ComesFromBesideTheExecutableNeverTheWorkingDirectory) {
  TempDir program;
  TempDir work;
  // The working directory says 10 and the program's directory later says 11, so the result shows
  // which file was used.
  work.Write("config.ini", "[System]\nLanguage=10\n");
  // Only the path matters: no such executable is created.
  const fs::path executable = program.path() / "brindlemoor";
  // The working directory belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  const fs::path previous = fs::current_path();
  fs::current_path(work.path());

  EXPECT_EQ(ReadLanguageCode(executable), 0) << "nothing beside the executable";
  program.Write("config.ini", "[System]\nLanguage=11\n");
  EXPECT_EQ(ReadLanguageCode(executable), 11);
  EXPECT_EQ(ConfigPathBeside(executable), program.path() / "config.ini");

  fs::current_path(previous);
}

#ifdef __linux__
// File modes, named pipes and devices as Linux has them.

// ReadLanguageCode in a child process without any capability, so that file
// permissions hold even for root, and that a read which never ends can be
// stopped. Nothing when it did not return within `limit`.
std::optional<int> LanguageCodeAsUnprivileged(const fs::path& executable,
                                              std::chrono::milliseconds limit) {
  // The child writes its answer to result[1] and the parent reads it from result[0].
  int result[2];
  if (pipe(result) != 0) return std::nullopt;
  const pid_t child = fork();
  // The child leaves only through _exit, so it does not run the exit handlers or flush the buffers
  // it inherited from the test process.
  if (child == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the header takes two of these structures, 32 capabilities in each. Zeroed, they
    // clear the effective, permitted and inheritable sets.
    __user_cap_data_struct none[2]{};
    if (syscall(SYS_capset, &header, none) != 0) _exit(2);
    const int code = ReadLanguageCode(executable);
    // An int fits in the pipe's buffer, so the child can finish before the parent reads. Status 0
    // means that the whole int was written.
    _exit(write(result[1], &code, sizeof code) == sizeof code ? 0 : 1);
  }
  // With its own copy of the write end open, the parent would wait forever in the read below if
  // the child had ended without an answer.
  close(result[1]);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // WNOHANG returns 0 while the child is still running, so the loop can check the deadline every
  // 10 milliseconds instead of blocking.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // SIGKILL cannot be ignored, so this wait ends, and it collects the child so that no zombie
      // remains.
      waitpid(child, &status, 0);
      close(result[0]);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int code = -1;
  const bool read = ::read(result[0], &code, sizeof code) == sizeof code;
  close(result[0]);
  // A failed child yields nothing rather than a code, and nothing equals no expected value, so its
  // case fails.
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return code;
}

TEST(LanguageSetting, BrokenEnvironmentsReadAsNoLanguageAndNeverHang) {
  struct Case {
    const char* name;
    // Prepares the executable's directory; returns the executable's path.
    std::function<fs::path(const fs::path& dir)> prepare;
    int expected;
  };
  const auto english = [](const fs::path& dir) {
    // The stream is a temporary, closed at the end of the statement, so the contents are on disk
    // before a case changes permissions. Its 11 tells a file that was read from the 0 of one that
    // was not.
    std::ofstream(dir / "config.ini") << "[System]\nLanguage=11\n";
  };
  const Case cases[] = {
      {"executable's directory gone",
       [](const fs::path& dir) { return dir / "gone" / "brindlemoor"; }, 0},
      {"read-only directory and file",
       [&](const fs::path& dir) {
         english(dir);
         fs::permissions(dir / "config.ini",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         // The directory is locked last, since the file could not be created in it afterwards.
         fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
         return dir / "brindlemoor";
       },
       11},
      {"config.ini unreadable",
       [&](const fs::path& dir) {
         english(dir);
         fs::permissions(dir / "config.ini", fs::perms::none);
         return dir / "brindlemoor";
       },
       0},
      {"directory not searchable",
       [&](const fs::path& dir) {
         fs::create_directory(dir / "locked");
         english(dir / "locked");
         // The file keeps its ordinary mode; it is the missing search permission on its directory
         // that puts it out of reach.
         fs::permissions(dir / "locked", fs::perms::none);
         return dir / "locked" / "brindlemoor";
       },
       0},
      {"config.ini is a directory",
       [](const fs::path& dir) {
         fs::create_directory(dir / "config.ini");
         return dir / "brindlemoor";
       },
       0},
      {"config.ini links to nothing",
       [](const fs::path& dir) {
         fs::create_symlink(dir / "nowhere.ini", dir / "config.ini");
         return dir / "brindlemoor";
       },
       0},
      {"config.ini links to a file elsewhere",
       [&](const fs::path& dir) {
         fs::create_directory(dir / "elsewhere");
         english(dir / "elsewhere");
         fs::create_symlink(dir / "elsewhere" / "config.ini", dir / "config.ini");
         return dir / "brindlemoor";
       },
       11},
      // Neither ends: reading one would keep the program from ever starting.
      {"config.ini is a named pipe nobody writes to",
       [](const fs::path& dir) {
         // An ordinary open of a named pipe for reading waits until someone opens it for writing,
         // which nobody does here.
         mkfifo((dir / "config.ini").c_str(), 0644);
         return dir / "brindlemoor";
       },
       0},
      {"config.ini links to an endless device",
       [](const fs::path& dir) {
         // A read of /dev/zero never reaches an end, so reading to the end of the file would go on
         // without limit.
         fs::create_symlink("/dev/zero", dir / "config.ini");
         return dir / "brindlemoor";
       },
       0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    fs::permissions(dir.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path executable = c.prepare(dir.path());
    // A read that takes longer than ten seconds comes back as nothing and fails the case.
    EXPECT_EQ(LanguageCodeAsUnprivileged(executable, std::chrono::seconds(10)), c.expected)
        << c.name;
    // The top directory comes first, because the loop must be able to list it.
    fs::permissions(dir.path(), fs::perms::owner_all);
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      // The iterator enters a directory only when it is advanced, so "locked" is opened up just
      // before its contents are needed. Links are skipped because setting permissions would follow
      // them to their target.
      if (entry.is_directory() && !entry.is_symlink()) fs::permissions(entry, fs::perms::owner_all);
    }
  }
}
#endif

}  // namespace
}  // namespace brindlemoor

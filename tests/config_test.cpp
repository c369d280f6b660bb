#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/language_setting.h"
#include "app/profile.h"

namespace brindlemoor {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "brindlemoor-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  fs::path Write(const std::string& name, const std::string& content) const {
    std::ofstream(path_ / name, std::ios::binary) << content;
    return path_ / name;
  }

 private:
  fs::path path_;
};

TEST(ProfileInt, ReadsAsTheWindowsProfileFunctionsDo) {
  struct Case {
    const char* name;
    std::string content;
    int expected;
  };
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
  };
  TempDir dir;
  for (const auto& c : cases) {
    const fs::path file = dir.Write("config.ini", c.content);
    EXPECT_EQ(ReadProfileInt(file, "System", "Language", -7), c.expected) << c.name;
  }
  EXPECT_EQ(ReadProfileInt(dir.path() / "missing.ini", "System", "Language", -7), -7);
  EXPECT_EQ(ReadProfileInt(dir.path(), "System", "Language", -7), -7) << "a directory";
}

TEST(LanguageSetting, ComesFromBesideTheExecutableNeverTheWorkingDirectory) {
  TempDir program;
  TempDir work;
  work.Write("config.ini", "[System]\nLanguage=10\n");
  const fs::path executable = program.path() / "brindlemoor";
  const fs::path previous = fs::current_path();
  fs::current_path(work.path());

  EXPECT_EQ(ReadLanguageCode(executable), 0) << "nothing beside the executable";
  program.Write("config.ini", "[System]\nLanguage=11\n");
  EXPECT_EQ(ReadLanguageCode(executable), 11);
  EXPECT_EQ(ConfigPathBeside(executable), program.path() / "config.ini");

  fs::current_path(previous);
}

}  // namespace
}  // namespace brindlemoor

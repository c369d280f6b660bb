// Which file an export writes, and in which form, from the name and file
// type chosen in the save dialog.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "presenter/export_file.h"
#include "res/file_words.h"
#include "tests/temp_dir.h"
#ifdef __linux__
#include "tests/device_node.h"
#include "tests/without_capabilities.h"
#endif

namespace brindlemoor {
namespace {

TEST(ExportFile, TheNameChoosesTheFormAndANameWithoutExtensionGetsTheFilters) {
  struct Case {
    std::string chosen;
    std::size_t filter;  // 0 CSV, 1 JSON
    std::string path;
    OutputFormat format;
  };
  const Case cases[] = {
      // The extension, in any case, wins over the filter.
      {"/home/user/devices.csv", 1, "/home/user/devices.csv", OutputFormat::kCsv},
      {"/home/user/devices.JSON", 0, "/home/user/devices.JSON", OutputFormat::kJson},
      {"/home/user/devices.Csv", 1, "/home/user/devices.Csv", OutputFormat::kCsv},
      // None: the filter's, in its form.
      {"/home/user/devices", 0, "/home/user/devices.csv", OutputFormat::kCsv},
      {"/home/user/devices", 1, "/home/user/devices.json", OutputFormat::kJson},
      // A dot in a folder's name is no extension of the file's.
      {"/home/user/v1.2/devices", 0, "/home/user/v1.2/devices.csv", OutputFormat::kCsv},
      {"C:\\Users\\user\\v1.2\\devices", 1, "C:\\Users\\user\\v1.2\\devices.json",
       OutputFormat::kJson},
      // Another extension is kept, as typed, in the filter's form.
      {"/home/user/devices.txt", 1, "/home/user/devices.txt", OutputFormat::kJson},
      {"/home/user/devices.csv.bak", 0, "/home/user/devices.csv.bak", OutputFormat::kCsv},
      // A Chinese name, bytes of UTF-8 that are no ASCII letters.
      {"/home/user/设备", 1, "/home/user/设备.json", OutputFormat::kJson},
      // A filter the dialog did not offer counts as the first.
      {"/home/user/devices", 7, "/home/user/devices.csv", OutputFormat::kCsv},
  };
  for (const Case& c : cases) {
    const ExportFile file = ExportFileFor(c.chosen, c.filter);
    EXPECT_EQ(file.utf8Path, c.path) << c.chosen << " " << c.filter;
    EXPECT_EQ(file.format, c.format) << c.chosen << " " << c.filter;
  }
}

namespace fs = std::filesystem;
using tests::ReadAll;
using tests::Utf8;

// An export goes where the user chose, through a link to the file it leads
// to, into a device as it is; a folder, or a place that takes no files, is
// refused with the real cause.
TEST(ExportFile, WritesThroughLinksAndDevicesAndSaysWhyWhereItCannot) {
  DeviceTable table;
  table.AddDeviceRow({0, "10.0.0.1", "SERIAL01", "00:11:22:33:44:01"}, "198.18.1.1");
  const std::string csv =
      "SEQ,SN,DHCP,STATIC IP,MAC,LIVE IP,ADAPTER,ADAPTER IP,RANGE\r\n"
      "1,SERIAL01,0,10.0.0.1,00:11:22:33:44:01,198.18.1.1,,,\r\n";
  struct Case {
    const char* name;
    // Prepares `dir`; returns the path chosen in the save dialog.
    std::function<fs::path(const fs::path& dir)> prepare;
    // Why the export fails, or nothing when it is written.
    std::function<std::string(const fs::path& dir)> reason;
    // What must hold of `dir` after it.
    std::function<void(const fs::path& dir)> check;
    bool unprivileged = false;  // written without the power to ignore file modes
  };
  fs::path device;
  const Case cases[] = {
      {"a folder",
       [](const fs::path& dir) {
         fs::create_directories(dir / "devices.csv" / "inside");
         return dir / "devices.csv";
       },
       [](const fs::path& dir) {
         return "Cannot write " + Utf8(dir / "devices.csv") + ": it is a folder";
       },
       [](const fs::path& dir) { EXPECT_TRUE(fs::is_directory(dir / "devices.csv" / "inside")); }},
#ifdef __linux__
      {"a link to a file",
       [](const fs::path& dir) {
         fs::create_directory(dir / "there");
         std::ofstream(dir / "there" / "devices.csv") << "old\n";
         fs::create_symlink("there/devices.csv", dir / "devices.csv");
         return dir / "devices.csv";
       },
       [](const fs::path&) { return std::string(); },
       [&](const fs::path& dir) {
         EXPECT_EQ(tests::LinkTarget(dir / "devices.csv"), "there/devices.csv");
         EXPECT_EQ(ReadAll(dir / "there" / "devices.csv"), csv);
       }},
      // A name the dialog would leave as it is: one without an extension gets one.
      {"a link to the full device",
       [&](const fs::path& dir) {
         device = tests::DeviceNode(dir, "full");
         fs::create_symlink(device, dir / "devices.csv");
         return dir / "devices.csv";
       },
       [&](const fs::path& dir) {
         return "Cannot write " + Utf8(dir / "devices.csv") + ": No space left on device";
       },
       [&](const fs::path& dir) {
         EXPECT_EQ(tests::LinkTarget(dir / "devices.csv"), device);
         EXPECT_TRUE(tests::IsDevice(device, "full"));
       }},
      {"a folder that cannot be written",
       [](const fs::path& dir) {
         fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
         return dir / "devices.csv";
       },
       [](const fs::path& dir) {
         return "Cannot create a file in " + Utf8(dir) + ": Permission denied";
       },
       [](const fs::path& dir) { EXPECT_TRUE(fs::is_empty(dir)); }, true},
      {"a folder that takes no new files",
       [](const fs::path&) { return fs::path("/proc/devices.csv"); },
       [](const fs::path&) {
         return std::string("Cannot create a file in /proc: the folder does not take new files");
       },
       [](const fs::path&) { EXPECT_FALSE(fs::exists("/proc/devices.csv")); }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TempDir dir;
    const SaveChoice choice{Utf8(c.prepare(dir.path())), 0};
    FileFailure failure;
    const std::string expected = c.reason(dir.path());
#ifdef __linux__
    std::optional<tests::WithoutCapabilities> unprivileged;
    if (c.unprivileged) unprivileged.emplace();
#endif
    const bool written = WriteExport(table, choice, &failure);
#ifdef __linux__
    unprivileged.reset();
#endif
    EXPECT_EQ(written, expected.empty());
    EXPECT_EQ(written ? std::string() : FileFailureWords(failure), expected);
    c.check(dir.path());
  }
}

}  // namespace
}  // namespace brindlemoor

// Which file an export writes, and in which form, from the name and file
// type chosen in the save dialog.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "presenter/export_file.h"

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

}  // namespace
}  // namespace brindlemoor

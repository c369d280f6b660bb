#include "presenter/export_file.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

#include "files/text_conventions.h"

namespace brindlemoor {
namespace {

constexpr OutputFormat kFilterFormats[] = {OutputFormat::kCsv, OutputFormat::kJson};
static_assert(std::size(kFilterFormats) == std::size(kExportFilters));

// ".csv" of "*.csv".
std::string_view ExtensionOf(const FileFilter& filter) { return filter.pattern.substr(1); }

// The extension of the path's last name, dot included, or nothing. Either
// slash ends a folder, so that the rule is the same on every system; a name
// that starts with its only dot has no extension.
std::string_view NameExtension(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

ExportFile ExportFileFor(std::string_view utf8Path, std::size_t filter) {
  const std::string_view extension = NameExtension(utf8Path);
  for (std::size_t known = 0; known < std::size(kExportFilters); ++known) {
    if (SameIgnoringCase(extension, ExtensionOf(kExportFilters[known]))) {
      return {std::string(utf8Path), kFilterFormats[known]};
    }
  }
  const std::size_t chosen = filter < std::size(kExportFilters) ? filter : 0;
  std::string path(utf8Path);
  if (extension.empty()) path += ExtensionOf(kExportFilters[chosen]);
  return {std::move(path), kFilterFormats[chosen]};
}

bool WriteExport(const DeviceTable& table, const SaveChoice& choice, FileFailure* failure) {
  const ExportFile file = ExportFileFor(choice.utf8Path, choice.filter);
  return WriteWholeFile(file.utf8Path, AsTextFile(FormatTable(table, file.format), file.format),
                        failure);
}

}  // namespace brindlemoor

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files/whole_file.h"
#include "format/table_format.h"
#include "presenter/main_window_view.h"
#include "table/device_table.h"

namespace brindlemoor {

// The file types the table is exported as, in the order the save dialog
// offers them: the forms of the command line's scan.
inline constexpr FileFilter kExportFilters[] = {{"CSV (*.csv)", "*.csv"},
                                                {"JSON (*.json)", "*.json"}};

struct ExportFile {
  std::string utf8Path;
  OutputFormat format;
};

// Where and in which form the table goes when the user chose `utf8Path` with
// the filter at `filter` of kExportFilters (any other place counts as the
// first). The name's extension chooses
// (.csv or .json, in any case); a name without an extension gets the
// filter's, and one with another keeps it; both take the filter's form.
ExportFile ExportFileFor(std::string_view utf8Path, std::size_t filter);

// Writes `table` to the file and in the form ExportFileFor tells for
// `choice`, laid out as the system's programs read it (AsTextFile), whole or
// not at all (WriteWholeFile); false, with `failure` telling why, when it
// could not.
bool WriteExport(const DeviceTable& table, const SaveChoice& choice, FileFailure* failure);

}  // namespace brindlemoor

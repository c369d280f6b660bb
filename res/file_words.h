#pragma once

#include <string>

#include "files/whole_file.h"

namespace brindlemoor {

// Why a file (an export, a report) was not written, in a line: the step that
// failed, on which file or folder, and the cause, in the system's words
// ("Cannot write /tmp/devices.csv: No space left on device") or in ours.
std::string FileFailureWords(const FileFailure& failure);

}  // namespace brindlemoor

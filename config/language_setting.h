#pragma once

#include <filesystem>

namespace brindlemoor {

// config.ini in the executable's own directory, never the working directory.
std::filesystem::path ConfigPathBeside(const std::filesystem::path& executable);

// The interface language from [System] Language, 0 when it is not set.
int ReadLanguageCode(const std::filesystem::path& executable);

}  // namespace brindlemoor

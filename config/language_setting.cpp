/*
 * Has ReadProfileInt parse the file beside the executable; a missing file and a value without
 * leading digits both give 0.
 */
#include "config/language_setting.h"

#include "config/profile.h"

namespace brindlemoor {

std::filesystem::path ConfigPathBeside(const std::filesystem::path& executable) {
  return executable.parent_path() / "config.ini";
}

int ReadLanguageCode(const std::filesystem::path& executable) {
  return ReadProfileInt(ConfigPathBeside(executable), "System", "Language", 0);
}

}  // namespace brindlemoor

#include "presenter/profile_window_settings.h"

#include <utility>

#include "config/profile.h"
#include "config/profile_edit.h"

namespace brindlemoor {
namespace {

constexpr std::string_view kSection = "Scan";
constexpr std::string_view kRangesKey = "Ranges";
constexpr std::string_view kRefreshKey = "Refresh";

}  // namespace

ProfileWindowSettings::ProfileWindowSettings(std::filesystem::path file)
    : file_(std::move(file)),
      ranges_(ReadProfileString(file_, kSection, kRangesKey).value_or("")),
      refresh_(ReadProfileInt(file_, kSection, kRefreshKey, 0) != 0) {}

bool ProfileWindowSettings::SaveRanges(std::string_view ranges, FileFailure* failure) {
  // Kept for this run even when the file cannot take it.
  ranges_ = ranges;
  return WriteProfileString(file_, kSection, kRangesKey, ranges, failure);
}

bool ProfileWindowSettings::SaveRefresh(bool on, FileFailure* failure) {
  refresh_ = on;
  return WriteProfileString(file_, kSection, kRefreshKey, on ? "1" : "0", failure);
}

}  // namespace brindlemoor

#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "presenter/window_settings.h"

namespace brindlemoor {

// The window's settings in config.ini, section [Scan]: Ranges (the list) and
// Refresh (1 for on). Read once; each change is written into the file at
// once, which keeps all else it holds.
class ProfileWindowSettings : public WindowSettings {
 public:
  explicit ProfileWindowSettings(std::filesystem::path file);
  std::string Ranges() const override { return ranges_; }
  bool Refresh() const override { return refresh_; }
  bool SaveRanges(std::string_view ranges, FileFailure* failure) override;
  bool SaveRefresh(bool on, FileFailure* failure) override;

 private:
  std::filesystem::path file_;
  std::string ranges_;
  bool refresh_ = false;
};

}  // namespace brindlemoor

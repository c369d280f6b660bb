#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "files/whole_file.h"

namespace brindlemoor {

// What the window keeps from one run to the next: the address ranges its
// scans ask besides the broadcast, and whether it scans again by itself.
class WindowSettings {
 public:
  virtual ~WindowSettings() = default;
  // As kept: "10.77.0.0/24;10.80.1.5-10.80.1.40", or empty.
  virtual std::string Ranges() const = 0;
  virtual bool Refresh() const = 0;
  // Keeps a new value; false, with why, when it could not be kept.
  virtual bool SaveRanges(std::string_view ranges, FileFailure* failure) = 0;
  virtual bool SaveRefresh(bool on, FileFailure* failure) = 0;
};

// Settings kept for one run only, by a program that writes no file.
class RunWindowSettings : public WindowSettings {
 public:
  RunWindowSettings() = default;
  RunWindowSettings(std::string ranges, bool refresh)
      : ranges_(std::move(ranges)), refresh_(refresh) {}
  std::string Ranges() const override { return ranges_; }
  bool Refresh() const override { return refresh_; }
  bool SaveRanges(std::string_view ranges, FileFailure*) override {
    ranges_ = ranges;
    return true;
  }
  bool SaveRefresh(bool on, FileFailure*) override {
    refresh_ = on;
    return true;
  }

 private:
  std::string ranges_;
  bool refresh_ = false;
};

}  // namespace brindlemoor

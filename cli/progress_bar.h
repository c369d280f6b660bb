#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "plan/plan_application.h"

namespace brindlemoor::cli {

// True when the descriptor is a terminal, where a progress bar can redraw
// itself; a file or a pipe gets none.
bool IsTerminal(int fd);

// One line on a terminal that redraws itself in place, at most ten times a
// second, and is wiped by Finish:
//   Sending settings  [##########----------]  512/1000
//   Pass 1, asking ranges  [###-----------------]  9800/65534 requests, 12 devices
class ProgressBar : public ApplyProgress {
 public:
  explicit ProgressBar(std::ostream& terminal) : terminal_(terminal) {}
  void OnProgress(ApplyStage stage, std::size_t done, std::size_t total) override;
  // A scan's pass has sent `sent` of the `total` requests to its ranges and
  // found `found` devices so far.
  void OnRangeProgress(int pass, std::uint64_t sent, std::uint64_t total, std::size_t found);
  void Finish();

 private:
  // Draws `what`, a bar of `done` out of `total` and `after`, unless the last
  // drawing is too recent and this is no first or last step.
  void Draw(std::string what, std::uint64_t done, std::uint64_t total, std::string_view after);

  std::ostream& terminal_;
  std::size_t drawnWidth_ = 0;
  std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace brindlemoor::cli

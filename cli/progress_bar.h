#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>

#include "plan/plan_application.h"

namespace brindlemoor::cli {

// True when the descriptor is a terminal, where a progress bar can redraw
// itself; a file or a pipe gets none.
bool IsTerminal(int fd);

// One line on a terminal that redraws itself in place, at most ten times a
// second, and is wiped by Finish:
//   Sending settings  [##########----------]  512/1000
class ProgressBar : public ApplyProgress {
 public:
  explicit ProgressBar(std::ostream& terminal) : terminal_(terminal) {}
  void OnProgress(ApplyStage stage, std::size_t done, std::size_t total) override;
  void Finish();

 private:
  std::ostream& terminal_;
  std::size_t drawnWidth_ = 0;
  std::chrono::steady_clock::time_point lastDrawn_;
};

}  // namespace brindlemoor::cli

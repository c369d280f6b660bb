#include "cli/progress_bar.h"

#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace brindlemoor::cli {
namespace {

constexpr std::size_t kBarWidth = 30;
constexpr std::chrono::milliseconds kRedrawInterval{100};

std::string StageWords(ApplyStage stage) {
  switch (stage) {
    case ApplyStage::kScanning:
      return "Scanning";
    case ApplyStage::kSending:
      return "Sending settings";
    case ApplyStage::kVerifying:
      break;
  }
  return "Scanning again to check";
}

}  // namespace

bool IsTerminal(int fd) {
#ifdef _WIN32
  return _isatty(fd) != 0;
#else
  return isatty(fd) != 0;
#endif
}

void ProgressBar::OnProgress(ApplyStage stage, std::size_t done, std::size_t total) {
  Draw(StageWords(stage), done, total, "");
}

void ProgressBar::OnRangeProgress(int pass, std::uint64_t sent, std::uint64_t total,
                                  std::size_t found) {
  Draw("Pass " + std::to_string(pass) + ", asking ranges", sent, total,
       " requests, " + std::to_string(found) + (found == 1 ? " device" : " devices"));
}

void ProgressBar::Draw(std::string what, std::uint64_t done, std::uint64_t total,
                       std::string_view after) {
  const auto now = std::chrono::steady_clock::now();
  // Every stage's first and last step shows; in between, what the eye can follow.
  const bool edge = done == 0 || done == total;
  if (!edge && now - lastDrawn_ < kRedrawInterval) return;
  lastDrawn_ = now;
  std::string line = std::move(what);
  if (total > 0) {
    const auto filled = static_cast<std::size_t>(kBarWidth * done / total);
    line += "  [" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "]  " +
            std::to_string(done) + "/" + std::to_string(total) + std::string(after);
  } else {
    line += "…";
  }
  // Spaces wipe what a longer line left; every terminal understands them.
  const std::size_t width = line.size();
  if (width < drawnWidth_) line += std::string(drawnWidth_ - width, ' ');
  drawnWidth_ = width;
  terminal_ << '\r' << line << std::flush;
}

void ProgressBar::Finish() {
  // Nothing is drawn, or it is wiped already.
  if (drawnWidth_ == 0) return;
  terminal_ << '\r' << std::string(drawnWidth_, ' ') << '\r' << std::flush;
  drawnWidth_ = 0;
}

}  // namespace brindlemoor::cli

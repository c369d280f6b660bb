#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "presenter/main_window_view.h"

namespace brindlemoor {

// A message box's words: its text, and a second line saying why, or nothing.
struct MessageWords {
  std::string text;
  std::string detail;
};

MessageWords NoticeWords(const WindowNotice& notice);
// The window's title while a scan runs.
std::string ScanProgressWords(const ScanProgress& progress);

// A main window that shows in words what its presenter tells in facts: every
// window words them here, the same way.
class WordingWindowView : public MainWindowView {
 public:
  void ShowNotice(const WindowNotice& notice) final;
  void ShowScanProgress(const std::optional<ScanProgress>& progress) final;
  void ShowRefreshFailure(const std::optional<std::string>& why) final;
  std::optional<std::string> AskRanges(const std::vector<std::string>& ranges,
                                       const RangeCheck& check) final;

  // A modal message box over the window: `utf8Detail`, when not empty, is a
  // second line saying why.
  virtual void ShowMessage(std::string_view utf8Text, std::string_view utf8Detail) = 0;
  // The window's title; empty gives it back its caption.
  virtual void ShowProgress(std::string_view utf8Text) = 0;
  // The ranges dialog (AskRanges) showing `utf8Ranges`, one a line; on OK
  // `refusal` gives, for what was typed, the words of why some ranges cannot
  // be asked (one a line), or nothing when all can.
  virtual std::optional<std::string> AskRangesText(
      std::string_view utf8Ranges,
      const std::function<std::string(std::string_view typed)>& refusal) = 0;
};

}  // namespace brindlemoor

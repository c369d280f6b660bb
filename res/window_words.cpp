#include "res/window_words.h"

#include "res/file_words.h"
#include "res/messages.h"
#include "res/range_words.h"

namespace brindlemoor {

MessageWords NoticeWords(const WindowNotice& notice) {
  switch (notice.kind) {
    case WindowNotice::Kind::kSelectDevice:
      return {std::string(messages::kSelectDevice), {}};
    case WindowNotice::Kind::kFormatError:
      return {std::string(messages::kFormatError), {}};
    case WindowNotice::Kind::kExportFailed:
      return {std::string(messages::kExportFailed), FileFailureWords(notice.fileFailure)};
    case WindowNotice::Kind::kSettingNotSaved:
      return {std::string(messages::kSettingNotSaved), FileFailureWords(notice.fileFailure)};
    case WindowNotice::Kind::kCommandWords:
      break;
  }
  return {notice.text, notice.detail};
}

std::string ScanProgressWords(const ScanProgress& progress) {
  return messages::ScanProgress(progress.pass, progress.found, progress.secondsSinceLastReply,
                                progress.rangeRequestsSent, progress.rangeRequestsTotal);
}

void WordingWindowView::ShowNotice(const WindowNotice& notice) {
  const MessageWords words = NoticeWords(notice);
  ShowMessage(words.text, words.detail);
}

void WordingWindowView::ShowScanProgress(const std::optional<ScanProgress>& progress) {
  // An absent progress becomes empty text, the signal to restore the caption.
  ShowProgress(progress ? ScanProgressWords(*progress) : std::string());
}

void WordingWindowView::ShowRefreshFailure(const std::optional<std::string>& why) {
  ShowProgress(why ? messages::RefreshFailed(*why) : std::string());
}

std::optional<std::string> WordingWindowView::AskRanges(const std::vector<std::string>& ranges,
                                                        const RangeCheck& check) {
  std::string shown;
  for (const std::string& range : ranges) {
    if (!shown.empty()) shown += '\n';
    shown += range;
  }
  return AskRangesText(shown, [&](std::string_view typed) {
    std::string why;
    for (const UnreadRange& range : check(typed)) {
      if (!why.empty()) why += '\n';
      why += UnreadRangeWords(range);
    }
    return why;
  });
}

}  // namespace brindlemoor

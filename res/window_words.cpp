/*
 * Puts the presenter's notices and scan progress into words. ShowNotice and ShowScanProgress do
 * the wording and hand plain text to ShowMessage and ShowProgress, which each concrete window
 * supplies.
 */
#include "res/window_words.h"

#include "res/file_words.h"
#include "res/messages.h"

namespace brindlemoor {

MessageWords NoticeWords(const WindowNotice& notice) {
  switch (notice.kind) {
    case WindowNotice::Kind::kSelectDevice:
      return {std::string(messages::kSelectDevice), {}};
    case WindowNotice::Kind::kFormatError:
      return {std::string(messages::kFormatError), {}};
    case WindowNotice::Kind::kExportFailed:
      return {std::string(messages::kExportFailed), FileFailureWords(notice.exportFailure)};
    case WindowNotice::Kind::kCommandWords:
      // This kind brings its own words, which the return below passes on unchanged.
      break;
  }
  return {notice.text, notice.detail};
}

std::string ScanProgressWords(const ScanProgress& progress) {
  return messages::ScanProgress(progress.pass, progress.found, progress.secondsSinceLastReply);
}

void WordingWindowView::ShowNotice(const WindowNotice& notice) {
  const MessageWords words = NoticeWords(notice);
  ShowMessage(words.text, words.detail);
}

void WordingWindowView::ShowScanProgress(const std::optional<ScanProgress>& progress) {
  // An absent progress becomes empty text, the signal to restore the caption.
  ShowProgress(progress ? ScanProgressWords(*progress) : std::string());
}

}  // namespace brindlemoor

#include "res/file_words.h"

#include "res/messages.h"
#ifdef _WIN32
#include "res/system_words.h"
#endif

namespace brindlemoor {
namespace {

// In the user's language, as the system words it.
std::string SystemErrorText(const std::error_code& error) {
#ifdef _WIN32
  // Windows may have no words for a code; the number is then shown, as in "error 5", so that the
  // cause is not left blank.
  const std::string words = SystemErrorWords(static_cast<unsigned long>(error.value()));
  return words.empty() ? "error " + std::to_string(error.value()) : words;
#else
  return error.message();
#endif
}

// failure.error is read only for kSystemError; the other obstacles are fully told by their fixed
// words.
std::string CauseWords(const FileFailure& failure) {
  switch (failure.obstacle) {
    case FileObstacle::kIsAFolder:
      return std::string(messages::kIsAFolder);
    case FileObstacle::kIsASocket:
      return std::string(messages::kIsASocket);
    case FileObstacle::kNoPipeReader:
      return std::string(messages::kNoPipeReader);
    case FileObstacle::kLinkToNothing:
      return std::string(messages::kLinkToNothing);
    case FileObstacle::kFolderMissing:
      return std::string(messages::kFolderMissing);
    case FileObstacle::kNotAFolder:
      return std::string(messages::kNotAFolder);
    case FileObstacle::kFolderTakesNoFiles:
      return std::string(messages::kFolderTakesNoFiles);
    case FileObstacle::kSystemError:
      break;
  }
  return SystemErrorText(failure.error);
}

}  // namespace

std::string FileFailureWords(const FileFailure& failure) {
  const std::string why = CauseWords(failure);
  switch (failure.step) {
    case FileStep::kRead:
      return messages::CannotRead(failure.path, why);
    case FileStep::kCreateIn:
      return messages::CannotCreateFileIn(failure.path, why);
    case FileStep::kReplace:
      return messages::CannotReplace(failure.path, why);
    case FileStep::kWrite:
      break;
  }
  return messages::CannotWrite(failure.path, why);
}

}  // namespace brindlemoor

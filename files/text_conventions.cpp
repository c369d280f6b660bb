/*
 * Turns finished text into the form a file needs: an optional byte order mark, for CSV alone,
 * followed by the text with its line ends converted.
 */
#include "files/text_conventions.h"

namespace brindlemoor {

std::string_view LeadOf(OutputFormat format, TextConventions conventions) {
  return format == OutputFormat::kCsv && conventions.csvByteOrderMark ? kUtf8ByteOrderMark
                                                                      : std::string_view();
}

std::string WithLineEnds(std::string_view text, TextConventions conventions, bool afterCr) {
  if (!conventions.crLfLineEnds) return std::string(text);
  std::string ended;
  ended.reserve(text.size() + text.size() / 32);
  for (const char c : text) {
    // A line feed that already follows a carriage return is left alone: "a\n" becomes "a\r\n", and
    // "a\r\n" stays. Passing afterCr lets text continue from a piece that ended in a carriage
    // return.
    if (c == '\n' && !afterCr) ended += '\r';
    ended += c;
    afterCr = c == '\r';
  }
  return ended;
}

std::string AsTextFile(std::string_view text, OutputFormat format, TextConventions conventions) {
  return std::string(LeadOf(format, conventions)) + WithLineEnds(text, conventions);
}

}  // namespace brindlemoor

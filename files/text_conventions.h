#pragma once

#include <string>
#include <string_view>

#include "format/table_format.h"

namespace brindlemoor {

// How the text a program writes for people and their programs is laid out on
// a system. Windows programs take a CSV file without a byte order mark for
// the ANSI code page (Excel on a Chinese system reads UTF-8 as code page 936)
// and end lines in CR LF, as the C runtime's text mode does; elsewhere UTF-8
// comes without a mark and lines end in LF.
struct TextConventions {
  bool csvByteOrderMark = false;  // CSV starts with the UTF-8 byte order mark
  bool crLfLineEnds = false;      // every line ends in CR LF
};

inline constexpr TextConventions kWindowsText{.csvByteOrderMark = true, .crLfLineEnds = true};
inline constexpr TextConventions kUnixText{};
#ifdef _WIN32
inline constexpr TextConventions kSystemText = kWindowsText;
#else
inline constexpr TextConventions kSystemText = kUnixText;
#endif

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// What comes before a table in `format` written as bytes (to a file or a
// pipe): the byte order mark where CSV takes one, else nothing.
std::string_view LeadOf(OutputFormat format, TextConventions conventions = kSystemText);

// `text` with each LF that no CR comes before ended as CR LF where lines end
// so; lines that already end in CR LF (CSV's) stay as they are. `afterCr`
// says that the text written just before `text` ended in CR.
std::string WithLineEnds(std::string_view text, TextConventions conventions = kSystemText,
                         bool afterCr = false);

// A whole file of `text` in `format`: its lead, then the text with the
// system's line ends.
std::string AsTextFile(std::string_view text, OutputFormat format,
                       TextConventions conventions = kSystemText);

}  // namespace brindlemoor

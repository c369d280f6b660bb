#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brindlemoor {

// Cells and datagrams carry code page 936 (GBK) bytes; people read and type
// Unicode. These are the only two crossings between them.

// UTF-8 for display. A byte sequence that code page 936 does not define shows
// as U+FFFD; the bytes themselves stay as they are wherever they are kept.
std::string Cp936ToUtf8(std::string_view bytes);

// Code page 936 bytes of a UTF-8 text, or nothing when the text holds a
// character that code page 936 cannot represent (or is not valid UTF-8):
// such text is refused, never replaced.
std::optional<std::string> Utf8ToCp936(std::string_view text);

}  // namespace brindlemoor

#pragma once

#include <string_view>

namespace brindlemoor {

// Whether a typed text is acceptable for a column of the device table.
// Lengths count bytes of the code page 936 text; a serial number is exactly
// 8 bytes, none of them NUL. Returns 1 or 0.
int ValidateCellText(int column, std::string_view text);

}  // namespace brindlemoor

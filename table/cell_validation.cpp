#include "table/cell_validation.h"

#include "protocol/ipv4_text.h"
#include "table/device_table.h"

namespace brindlemoor {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Six two-digit hexadecimal groups joined by colons.
bool IsMacText(std::string_view text) {
  if (text.size() != 17) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i % 3 == 2 ? text[i] != ':' : !IsHexDigit(text[i])) return false;
  }
  return true;
}

}  // namespace

int ValidateCellText(int column, std::string_view text) {
  switch (column) {
    case kColumnSerialNumber:
      // A NUL ends the text on the wire: the device would get a shorter one.
      return text.size() == 8 && text.find('\0') == std::string_view::npos;
    case kColumnDhcp:
      return text == "0" || text == "1";
    case kColumnStaticIp:
      return InetAddr(text) != kAllOnesAddress;
    case kColumnMac:
      return IsMacText(text);
    default:
      return 1;
  }
}

}  // namespace brindlemoor

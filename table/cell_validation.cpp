/*
 * Holds the rules for typed cell texts, one case per column, with CellTextRefusal giving the
 * reason and ValidateCellText reducing it to 1 or 0.
 */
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
  if (text.size() != kExampleMac.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Every third character is the separator, at 2, 5, 8, 11 and 14; the text ends at 16, so no
    // colon follows the last group.
    if (i % 3 == 2 ? text[i] != ':' : !IsHexDigit(text[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<CellRefusal> CellTextRefusal(int column, std::string_view text) {
  switch (column) {
    case kColumnSerialNumber:
      if (text.size() != kSerialNumberBytes)
        return CellRefusal{CellRefusalReason::kSerialNumberLength, text.size()};
      // A NUL ends the text on the wire: the device would get a shorter one.
      if (text.find('\0') != std::string_view::npos)
        return CellRefusal{CellRefusalReason::kSerialNumberHoldsNul};
      return std::nullopt;
    case kColumnDhcp:
      if (text == kDhcpOff || text == kDhcpOn) return std::nullopt;
      return CellRefusal{CellRefusalReason::kDhcpNotOnOrOff};
    case kColumnStaticIp:
      // Only this one result is refused: multicast, which DeviceAcceptsSettings turns down by
      // value, has no test of its own here.
      if (InetAddr(text) != kAllOnesAddress) return std::nullopt;
      return CellRefusal{CellRefusalReason::kNotIpv4Address};
    case kColumnMac:
      if (IsMacText(text)) return std::nullopt;
      return CellRefusal{CellRefusalReason::kMacNotInForm};
    default:
      // Columns without a rule, such as kColumnLiveIp, take any text.
      return std::nullopt;
  }
}

int ValidateCellText(int column, std::string_view text) {
  // A refusal present means not acceptable, hence the swapped order.
  return CellTextRefusal(column, text) ? 0 : 1;
}

}  // namespace brindlemoor

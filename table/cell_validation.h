#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace brindlemoor {

// A serial number is exactly this many bytes of code page 936 text.
inline constexpr std::size_t kSerialNumberBytes = 8;
// The texts of the DHCP column: the device takes an address by DHCP, or
// keeps its static one.
inline constexpr std::string_view kDhcpOn = "1";
inline constexpr std::string_view kDhcpOff = "0";
// A MAC in the form the MAC column takes: six two-digit hexadecimal numbers
// joined by colons.
inline constexpr std::string_view kExampleMac = "00:1A:2B:3C:4D:5E";

// Why a text is refused for a column.
enum class CellRefusalReason {
  kSerialNumberLength,    // not kSerialNumberBytes bytes; `bytes` says how many
  kSerialNumberHoldsNul,  // a NUL would end it early on the wire
  kDhcpNotOnOrOff,        // neither kDhcpOn nor kDhcpOff
  kNotIpv4Address,        //
  kMacNotInForm,          // not in the form of kExampleMac
  kNotCodePage936,        // a typed text holds a character code page 936 lacks
  kNotHexPairs,           // a text typed as bytes is not pairs of hexadecimal digits
};

struct CellRefusal {
  CellRefusalReason reason;
  std::size_t bytes = 0;  // kSerialNumberLength: the text's length in bytes

  bool operator==(const CellRefusal&) const = default;
};

// Why a typed text, as code page 936 bytes, is not acceptable for a column of
// the device table; nothing when it is.
std::optional<CellRefusal> CellTextRefusal(int column, std::string_view text);

// Whether a typed text is acceptable for a column of the device table
// (CellTextRefusal finds no reason against it). Returns 1 or 0.
int ValidateCellText(int column, std::string_view text);

}  // namespace brindlemoor

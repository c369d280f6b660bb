/*
 * Words the rules for a device's values, both as refusals and as command-line help. The byte
 * count, the two DHCP values, the example MAC and the column headings are taken from shared
 * constants instead of being typed into the sentences, so the text follows when one of them
 * changes. The functions build new strings and keep no state.
 */
#include "res/cell_words.h"

#include <string_view>

#include "table/device_columns.h"
#include "table/device_table.h"

namespace brindlemoor {
namespace {

// A serial number's bytes as --sn-hex takes them.
constexpr std::string_view kExampleSerialNumberHex = "ffff414243444546";
// Two hex digits make one byte, so the 16 digits stand for 8 bytes. If the length of a serial
// number changes, the build stops here until the example is changed too.
static_assert(kExampleSerialNumberHex.size() == 2 * kSerialNumberBytes);

std::string Heading(int column) {
  return std::string(DeviceColumnsFor(kLanguageEnglish)[column].heading);
}

}  // namespace

// refusal.bytes is read only for a serial number of the wrong length; the other texts depend on
// the reason alone.
std::string CellRefusalWords(const CellRefusal& refusal) {
  switch (refusal.reason) {
    case CellRefusalReason::kSerialNumberLength:
      return "must be " + std::to_string(kSerialNumberBytes) + " bytes in code page 936, not " +
             std::to_string(refusal.bytes);
    case CellRefusalReason::kSerialNumberHoldsNul:
      return "must not hold a NUL byte";
    case CellRefusalReason::kDhcpNotOnOrOff:
      return "must be " + std::string(kDhcpOff) + " or " + std::string(kDhcpOn);
    case CellRefusalReason::kNotIpv4Address:
      return "is not an IPv4 address";
    case CellRefusalReason::kMacNotInForm:
      return "must be six two-digit hexadecimal numbers joined by colons, like " +
             std::string(kExampleMac);
    case CellRefusalReason::kNotCodePage936:
      return "holds a character that code page 936 cannot represent";
    case CellRefusalReason::kNotHexPairs:
      break;
  }
  // Placed after the switch so that a value outside the enumerators still gets a text, while a
  // switch without a default lets the compiler warn about a new reason that has no case.
  return "must be pairs of hexadecimal digits, one pair per byte";
}

std::string SerialNumberHelp() {
  return "Serial number, " + std::to_string(kSerialNumberBytes) + " bytes";
}

std::string SerialNumberHexHelp() {
  return "Serial number as its " + std::to_string(kSerialNumberBytes) +
         " bytes of code page 936 in hex, like " + std::string(kExampleSerialNumberHex);
}

std::string DhcpHelp() {
  return std::string(kDhcpOn) + " to take an address by DHCP, " + std::string(kDhcpOff) +
         " for the static one";
}

std::string StaticIpHelp() { return "Static IPv4 address"; }

std::string NewMacHelp() { return "MAC address to give it, like " + std::string(kExampleMac); }

std::string PlanFileHelp() {
  return "CSV or JSON file in the form scan writes: " + Heading(kColumnMac) +
         " says which device, " + Heading(kColumnSerialNumber) + ", " + Heading(kColumnDhcp) +
         " and " + Heading(kColumnStaticIp) + " what it is to become";
}

}  // namespace brindlemoor

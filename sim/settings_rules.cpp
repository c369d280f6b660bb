/*
 * Judges a settings record as a simulated device would, accepting it only when the serial number,
 * DHCP mode, static address and MAC all pass.
 */
#include "sim/settings_rules.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <cstdint>
#include <cstdio>

namespace brindlemoor::sim {
namespace {

bool IsUsableStaticAddress(const std::string& text) {
  in_addr address{};
  if (inet_aton(text.c_str(), &address) == 0) return false;
  const std::uint32_t value = ntohl(address.s_addr);
  const bool multicastOrAbove = value >= 0xE0000000u;
  return value != 0 && !multicastOrAbove;
}

bool IsMacText(const std::string& text) {
  unsigned octets[6];
  int consumed = 0;
  // %n does not count towards the result, hence 6. A NUL inside the 17 bytes stops sscanf early
  // and fails the test of consumed.
  if (text.size() != 17 ||
      std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%n", &octets[0], &octets[1], &octets[2],
                  &octets[3], &octets[4], &octets[5], &consumed) != 6 ||
      consumed != 17) {
    return false;
  }
  // sscanf would also take a sign or a lone digit in a group.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Colons belong at 2, 5, 8, 11 and 14 and nowhere else.
    const bool separator = i % 3 == 2;
    if (separator != (text[i] == ':')) return false;
    if (!separator && !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace

bool DeviceAcceptsSettings(const DeviceRecord& settings) {
  return settings.serialNumber.size() == 8 && settings.dhcpMode <= 1 &&
         IsUsableStaticAddress(settings.staticIp) && IsMacText(settings.macAddress);
}

}  // namespace brindlemoor::sim

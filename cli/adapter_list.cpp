#include "cli/adapter_list.h"

#include "format/control_characters.h"
#include "format/table_format.h"
#include "protocol/ipv4_text.h"

namespace brindlemoor::cli {
namespace {

std::string Scanned(const NetworkAdapter& adapter) {
  if (adapter.Usable()) return "yes";
  if (adapter.loopback) return "no (loopback)";
  if (!adapter.up) return "no (down)";
  return "no (cannot broadcast)";
}

}  // namespace

std::string FormatAdapterList(const std::vector<NetworkAdapter>& adapters) {
  std::vector<std::vector<std::string>> lines{{"NAME", "ADDRESS", "BROADCAST", "STATE", "SCANNED"}};
  for (const NetworkAdapter& adapter : adapters) {
    const auto broadcast = adapter.DirectedBroadcast();
    lines.push_back({ReplaceControlCharacters(adapter.name),
                     FormatIpv4(adapter.address) + "/" + std::to_string(adapter.prefixLength),
                     adapter.canBroadcast && broadcast ? FormatIpv4(*broadcast) : "-",
                     adapter.up ? "up" : "down", Scanned(adapter)});
  }
  return FormatAligned(lines);
}

}  // namespace brindlemoor::cli

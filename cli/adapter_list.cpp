/*
 * Builds the table of adapters as rows of strings, a heading row first, and leaves the padding to
 * FormatAligned. Scanned fills the last column by asking the adapter why it is unusable and
 * putting the words from Describe in brackets.
 */
#include "cli/adapter_list.h"

#include "format/table_format.h"
#include "protocol/ipv4_text.h"
#include "text/control_characters.h"

namespace brindlemoor::cli {
namespace {

std::string Scanned(const NetworkAdapter& adapter) {
  const auto unusable = adapter.WhyUnusable();
  return unusable ? "no (" + std::string(Describe(*unusable)) + ")" : "yes";
}

}  // namespace

std::string_view Describe(AdapterUnusable reason) {
  switch (reason) {
    case AdapterUnusable::kLoopback:
      return "loopback";
    case AdapterUnusable::kDown:
      return "down";
    case AdapterUnusable::kCannotBroadcast:
      // Leaving the switch for the shared return gives the function a result even for a value that
      // matches no case.
      break;
  }
  return "cannot broadcast";
}

std::string FormatAdapterList(const std::vector<NetworkAdapter>& adapters) {
  std::vector<std::vector<std::string>> lines{{"NAME", "ADDRESS", "BROADCAST", "STATE", "SCANNED"}};
  for (const NetworkAdapter& adapter : adapters) {
    // May hold nothing, so it is read only after both tests below pass; otherwise the column shows
    // "-".
    const auto broadcast = adapter.DirectedBroadcast();
    lines.push_back({ReplaceControlCharacters(adapter.name),
                     FormatIpv4(adapter.address) + "/" + std::to_string(adapter.prefixLength),
                     adapter.canBroadcast && broadcast ? FormatIpv4(*broadcast) : "-",
                     adapter.up ? "up" : "down", Scanned(adapter)});
  }
  return FormatAligned(lines);
}

}  // namespace brindlemoor::cli

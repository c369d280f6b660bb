/*
 * Turns fault texts of the form NAME or NAME=VALUE into fields of a FaultOptions, and tells
 * whether the chosen faults touch replies. AddFault splits the text, looks the name up among the
 * flags that take no value, and otherwise hands the value to the check for its kind. A field is
 * written only after its value has passed, so a refused text leaves the options as they were. The
 * help text repeats the names and limits coded here, so they have to change together.
 */
#include "sim/fault_options.h"

#include <charconv>
#include <cmath>

#include "protocol/ipv4_text.h"

namespace brindlemoor::sim {
namespace {

// Zero is refused along with text that does not parse, because a source of 0 makes
// MultiAddressSocket::SendFrom leave the choice of address to the system.
std::optional<std::uint32_t> HostAddress(std::string_view text) {
  const auto address = ParseIpv4Text(text);
  if (!address || *address == 0 || *address == kAllOnesAddress) return std::nullopt;
  return address;
}

std::optional<double> Share(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end test is what refuses "0.3x".
  // The range is a negated conjunction because from_chars also reads "nan", which would slip past
  // value < 0 || value > 1.
  if (error != std::errc() || end != text.data() + text.size() || !(value >= 0 && value <= 1)) {
    return std::nullopt;
  }
  return value;
}

std::optional<unsigned> Rate(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reads no minus sign for an unsigned type and reports a number too large for it, so
  // neither can wrap into range. Zero is refused because junkFloodRate uses it for no flood.
  if (error != std::errc() || end != text.data() + text.size() || value == 0 ||
      value > 10'000'000) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

const std::string_view kFaultHelp =
    "Faults (--fault NAME[=VALUE], repeated or joined by commas; random choices follow --seed):\n"
    "  drop=P                each reply is lost with probability P (0 to 1)\n"
    "  duplicate             each reply is sent twice\n"
    "  twice-from=A          each reply is sent again from address A (one of this host's)\n"
    "  junk                  junk goes before each reply: random bytes, a wrong magic, the magic\n"
    "                        in big-endian order, other command codes, a header cut short\n"
    "  empty                 an empty datagram goes before each reply\n"
    "  oversized             a 600-byte datagram goes before each reply\n"
    "  short                 replies end after their last non-zero byte past the header\n"
    "  full-width            discovery replies fill every text field to its full width, no NUL\n"
    "  non-gbk               serial numbers start with bytes code page 936 does not define\n"
    "  stranger-set-reply=A  every set-configuration request also gets a success reply from A\n"
    "  lose-set-replies      set-configuration replies are lost; the settings still take effect\n"
    "  forgetful=MAC         the device with this MAC text answers success to new settings\n"
    "                        but keeps its old ones\n"
    "  junk-flood=R          R junk datagrams per second (up to 10000000) to whoever sent the\n"
    "                        latest request, from that request on\n";

bool FaultOptions::ShapesReplies() const {
  // An optional counts as soon as it holds a value, while drop=0 on its own leaves the result
  // false.
  return dropShare > 0 || duplicate || twiceFrom || junk || empty || oversized || shortReplies ||
         fullWidthTexts || nonGbkTexts || strangerSetReply || loseSetReplies;
}

std::optional<std::string> AddFault(std::string_view text, FaultOptions& faults) {
  const auto equals = text.find('=');
  const std::string_view name = text.substr(0, equals);
  // "junk" and "junk=" both give an empty value; this flag keeps them apart, so that the second is
  // refused.
  const bool hasValue = equals != std::string_view::npos;
  const std::string_view value = hasValue ? text.substr(equals + 1) : std::string_view();

  struct Flag {
    std::string_view name;
    bool FaultOptions::*member;
  };
  constexpr Flag kFlags[] = {
      {"duplicate", &FaultOptions::duplicate}, {"junk", &FaultOptions::junk},
      {"empty", &FaultOptions::empty},         {"oversized", &FaultOptions::oversized},
      {"short", &FaultOptions::shortReplies},  {"full-width", &FaultOptions::fullWidthTexts},
      {"non-gbk", &FaultOptions::nonGbkTexts}, {"lose-set-replies", &FaultOptions::loseSetReplies},
  };
  for (const Flag& flag : kFlags) {
    if (name != flag.name) continue;
    if (hasValue) return std::string(name) + " takes no value";
    faults.*flag.member = true;
    return std::nullopt;
  }

  if (name == "drop") {
    // A missing value arrives here as empty text, which Share refuses, so hasValue needs no test
    // of its own.
    const auto share = Share(value);
    if (!share) return "drop needs a share from 0 to 1, like drop=0.3";
    faults.dropShare = *share;
  } else if (name == "twice-from" || name == "stranger-set-reply") {
    const auto address = HostAddress(value);
    if (!address)
      return std::string(name) + " needs a host address, like " + std::string(name) +
             "=198.18.1.200";
    (name == "twice-from" ? faults.twiceFrom : faults.strangerSetReply) = *address;
  } else if (name == "forgetful") {
    if (value.empty())
      return "forgetful needs a device's MAC text, like forgetful=02:00:00:00:00:01";
    // Copied, because the view may not outlive the caller's text. The MAC's form is not checked.
    faults.forgetfulMac = std::string(value);
  } else if (name == "junk-flood") {
    const auto rate = Rate(value);
    if (!rate)
      return "junk-flood needs datagrams per second from 1 to 10000000, like junk-flood=100000";
    faults.junkFloodRate = *rate;
  } else {
    return "unknown fault \"" + std::string(name) + "\"";
  }
  return std::nullopt;
}

}  // namespace brindlemoor::sim

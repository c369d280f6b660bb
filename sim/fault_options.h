#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindlemoor::sim {

// The ways the simulator can misbehave, to try the tool against a hostile or
// broken network. Each can be combined with any other.
struct FaultOptions {
  // Each reply is lost with this probability.
  double dropShare = 0;
  // Each reply is sent twice.
  bool duplicate = false;
  // Each reply is sent again from this address.
  std::optional<std::uint32_t> twiceFrom;
  // Before each reply: junk datagrams, an empty one, one longer than the protocol allows.
  bool junk = false;
  bool empty = false;
  bool oversized = false;
  // Replies end after their last non-zero byte past the header.
  bool shortReplies = false;
  // Discovery replies fill their text fields, leaving no NUL.
  bool fullWidthTexts = false;
  // Serial numbers start with bytes code page 936 does not define.
  bool nonGbkTexts = false;
  // Every set-configuration request also gets a success reply from this address.
  std::optional<std::uint32_t> strangerSetReply;
  // Set-configuration replies are lost; the settings still take effect.
  bool loseSetReplies = false;
  // The device with this MAC text answers success to new settings but keeps
  // its old ones.
  std::optional<std::string> forgetfulMac;
  // Junk datagrams per second to whoever sent the latest request.
  unsigned junkFloodRate = 0;

  // Whether any reply is shaped; the junk flood runs on its own.
  bool ShapesReplies() const;
};

// Adds one fault given as NAME or NAME=VALUE (see kFaultHelp) to `faults`.
// Returns why the text is refused, or nothing.
std::optional<std::string> AddFault(std::string_view text, FaultOptions& faults);

// The faults and their syntax, for --help.
extern const std::string_view kFaultHelp;

}  // namespace brindlemoor::sim

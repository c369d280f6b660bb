#pragma once

#include <string>
#include <string_view>

#include "exchange/command_outcome.h"
#include "exchange/way_failure.h"

namespace brindlemoor {

// The system's words for socket error `code` (errno, or WSAGetLastError on
// Windows), with its number on Windows.
std::string SocketErrorWords(int code);
// Those of the last socket error of this thread.
std::string LastSocketError();

// Why a way could not be used: "Cannot listen on UDP port 8011: Address
// already in use through lan1 (10.0.0.1/24)".
std::string WayFailureWords(const WayFailure& failure);

// The words of an exchange's notice.
std::string ExchangeNoticeWords(ExchangeNotice notice);

// What a command says when done, and why, from what it came to.
std::string CommandMessage(CommandStatus status, const CommandFacts& facts);
std::string CommandDetail(const CommandFacts& facts);

// The words the programs hand to DeviceCommands.
inline constexpr CommandWords kCommandWords{&CommandMessage, &CommandDetail, &ExchangeNoticeWords};

}  // namespace brindlemoor

#include "res/exchange_words.h"

#include <cstring>
#include <vector>

#include "exchange/udp_socket.h"
#include "protocol/packet.h"
#include "res/messages.h"
#include "res/range_words.h"

#ifdef _WIN32
#include "res/system_words.h"
#endif

namespace brindlemoor {
namespace {

// The separator goes in only once there is text before it: "a" and "b" give "a; b", and no parts
// give an empty string.
std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

std::string Described(const std::vector<NetworkAdapter>& adapters) {
  std::string names;
  for (const NetworkAdapter& adapter : adapters)
    names += (names.empty() ? "" : ", ") + adapter.Describe();
  return names;
}

// "" for the routes' way, " through NAME (ADDRESS/PREFIX)" for an adapter's.
std::string Through(const WayFailure& failure) {
  return failure.adapter ? " through " + failure.adapter->Describe() : "";
}

}  // namespace

std::string SocketErrorWords(int code) {
#ifdef _WIN32
  // The system may have no words for the code; SocketError then puts "socket error" before the
  // number, as in "socket error (10048)".
  return messages::SocketError(SystemErrorWords(static_cast<unsigned long>(code)), code);
#else
  return std::strerror(code);
#endif
}

// To be called right after the socket call that failed, since a later call can replace the code.
std::string LastSocketError() { return SocketErrorWords(LastSocketErrorCode()); }

std::string WayFailureWords(const WayFailure& failure) {
  switch (failure.stage) {
    case WayStage::kNoUsableAdapter:
      return std::string(messages::kNoUsableAdapter);
    case WayStage::kAdapterDown:
      return messages::AdapterDown(failure.adapter ? failure.adapter->Describe() : "");
    case WayStage::kTooLarge:
      return std::string(messages::kRequestTooLarge);
    case WayStage::kNoRoute:
      return messages::NoRouteToRange(failure.target);
    case WayStage::kCreate:
      return messages::CannotCreateSocket(SocketErrorWords(failure.systemError)) + Through(failure);
    case WayStage::kBind:
      return messages::CannotListen(LOCAL_PORT, SocketErrorWords(failure.systemError)) +
             Through(failure);
    case WayStage::kSend:
      break;
  }
  // A plan's settings go to each device's own address through its own way.
  if (failure.target.empty()) return messages::CannotSend(SocketErrorWords(failure.systemError));
  return messages::CannotSendTo(failure.target + Through(failure),
                                failure.targetIsAddress ? SocketErrorWords(failure.systemError)
                                                        : std::string(messages::kNotAnIpv4Address));
}

std::string ExchangeNoticeWords(ExchangeNotice notice) {
  switch (notice) {
    case ExchangeNotice::kSocketLibraryNotStarted:
      return std::string(messages::kSocketLibraryError);
    case ExchangeNotice::kNonBlockingRefused:
      break;
  }
  return std::string(messages::kSettingFailed);
}

// The first switch settles every status but success, and the second picks the success text by the
// kind of command. devicesFound is therefore read only for a scan that succeeded.
std::string CommandMessage(CommandStatus status, const CommandFacts& facts) {
  switch (status) {
    case CommandStatus::kRefusedInput:
      return std::string(messages::kFormatError);
    case CommandStatus::kNothingSelected:
      return std::string(messages::kSelectDevice);
    case CommandStatus::kNetworkUnusable:
      // A scan says why at once; a command for one device says it failed, then why.
      if (facts.kind == CommandKind::kScan && facts.networkFailure)
        return WayFailureWords(*facts.networkFailure);
      return std::string(messages::kFail);
    case CommandStatus::kFailed:
      return std::string(messages::kFail);
    case CommandStatus::kSuccess:
      break;
  }
  switch (facts.kind) {
    case CommandKind::kScan:
      return messages::DevicesFound(static_cast<unsigned>(facts.devicesFound));
    case CommandKind::kReboot:
      return std::string(messages::kRebootSuccess);
    case CommandKind::kSet:
      break;
  }
  return std::string(messages::kSuccess);
}

std::string CommandDetail(const CommandFacts& facts) {
  if (facts.overflow) return DescribeOverflow(*facts.overflow);
  if (facts.networkFailure && facts.kind != CommandKind::kScan)
    return WayFailureWords(*facts.networkFailure);
  std::vector<std::string> parts;
  if (facts.otherDevice) {
    parts.push_back(messages::AnotherDeviceAnswered(
        facts.otherDevice->target, facts.otherDevice->answered, facts.otherDevice->asked));
  }
  for (const UnreadRange& range : facts.unreadRanges)
    parts.push_back(messages::RangeNotScanned(UnreadRangeWords(range)));
  for (const WayFailure& trouble : facts.troubles) parts.push_back(WayFailureWords(trouble));
  if (facts.offNetwork) {
    parts.push_back(facts.offNetwork->adapters.empty()
                        ? messages::NotOnAnyAdapterNetwork(facts.offNetwork->target)
                        : messages::NotOnAdapterNetwork(facts.offNetwork->target,
                                                        Described(facts.offNetwork->adapters)));
  }
  return Joined(parts);
}

}  // namespace brindlemoor

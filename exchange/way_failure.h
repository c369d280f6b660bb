#pragma once

#include <optional>
#include <string>

#include "network/network_adapters.h"

namespace brindlemoor {

// The step at which a way to the devices failed.
enum class WayStage {
  kNoUsableAdapter,  // no adapter is up with an IPv4 address that can broadcast
  kAdapterDown,      // an adapter a scan was to go out of is down or gone
  kTooLarge,         // the request does not fit one datagram
  kCreate,           // the UDP socket could not be created
  kBind,             // LOCAL_PORT could not be bound
  kSend,             // the request could not be sent
  kNoRoute,          // no route leads to an address range (`target`)
};

// Why a way (the routes' or an adapter's) could not be used: the step, the
// system's error number and where it was going.
struct WayFailure {
  WayStage stage = WayStage::kCreate;
  int systemError = 0;  // errno, or WSAGetLastError on Windows; 0 when the step has none
  // The adapter of the way; none for the routes' way, or where every way
  // failed alike.
  std::optional<NetworkAdapter> adapter{};
  std::string target{};         // kSend: the address the request was for
  bool targetIsAddress = true;  // kSend: false when `target` is no IPv4 address
  friend bool operator==(const WayFailure&, const WayFailure&) = default;
};

// What an exchange tells while it runs, besides its result.
enum class ExchangeNotice {
  kSocketLibraryNotStarted,  // Windows Sockets could not be started
  kNonBlockingRefused,       // a socket could not be made non-blocking
};

}  // namespace brindlemoor

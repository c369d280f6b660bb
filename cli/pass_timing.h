#pragma once

#include <span>
#include <string>

#include "exchange/command_exchange.h"

namespace brindlemoor::cli {

// One line per discovery pass, for `scan --timing`: how long the pass took
// from its request to its end, and when its last reply arrived, both in
// seconds from the request. The protocol cannot end a pass sooner than one
// second after its last reply, so these lines tell how close a scan came to
// its shortest possible duration.
//   pass 1: 1.204113 s, last reply at 0.203871 s
//   pass 2: 1.000520 s, no reply
std::string DescribePassTimes(std::span<const ExchangeTimes> passes);

}  // namespace brindlemoor::cli

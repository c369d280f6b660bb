/*
 * Turns the clock readings of each pass into seconds since its request was sent, numbering the
 * passes from 1 in the order given.
 */
#include "cli/pass_timing.h"

#include <chrono>
#include <cstdio>

namespace brindlemoor::cli {
namespace {

double Seconds(std::chrono::steady_clock::duration duration) {
  // A count in double keeps the fraction that whole seconds would drop.
  return std::chrono::duration<double>(duration).count();
}

}  // namespace

std::string DescribePassTimes(std::span<const ExchangeTimes> passes) {
  std::string lines;
  for (std::size_t i = 0; i < passes.size(); ++i) {
    const ExchangeTimes& pass = passes[i];
    char line[96];
    // lastReply is empty when nothing answered, and must not be read then.
    if (pass.lastReply) {
      std::snprintf(line, sizeof line, "pass %zu: %.6f s, last reply at %.6f s\n", i + 1,
                    Seconds(pass.ended - pass.sent), Seconds(*pass.lastReply - pass.sent));
    } else {
      std::snprintf(line, sizeof line, "pass %zu: %.6f s, no reply\n", i + 1,
                    Seconds(pass.ended - pass.sent));
    }
    lines += line;
  }
  return lines;
}

}  // namespace brindlemoor::cli

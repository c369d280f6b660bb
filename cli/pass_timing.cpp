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
    std::snprintf(line, sizeof line, "pass %zu: %.6f s", i + 1, Seconds(pass.ended - pass.sent));
    lines += line;
    if (pass.lastRangeRequest) {
      std::snprintf(line, sizeof line, ", last range request at %.6f s",
                    Seconds(*pass.lastRangeRequest - pass.sent));
      lines += line;
    }
    if (pass.lastReply) {
      std::snprintf(line, sizeof line, ", last reply at %.6f s\n",
                    Seconds(*pass.lastReply - pass.sent));
    } else {
      std::snprintf(line, sizeof line, ", no reply\n");
    }
    lines += line;
  }
  return lines;
}

}  // namespace brindlemoor::cli

// Linked into every test program that sends datagrams: it refuses to run
// anywhere but in a namespace made by scripts/isolate, so that no test
// traffic, least of all a broadcast, ever reaches a real network.
#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

namespace {

bool InTestRange(std::uint32_t address, bool routed) {
  if ((address >> 24) == 127 || (address >> 17) == (0xC612u >> 1)) return true;  // 127/8, 198.18/15
  return routed && (address >> 8) == 0xC63364;  // 198.51.100/24, the routed site's wan
}

// Why this namespace is not an isolated one, or nothing.
std::string WhyNotIsolated() {
  const char* marker = std::getenv("BRINDLEMOOR_ISOLATED");
  if (!marker || std::string(marker) != "1") return "BRINDLEMOOR_ISOLATED is not set";
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "the interfaces cannot be listed";
  std::set<std::string> allowed{"lo", "v0", "v1"};
  // scripts/isolate --lans makes these in place of v0 and v1; their far ends
  // sit in namespaces of the run's own.
  if (std::getenv("BRINDLEMOOR_LANS")) allowed.insert({"lan1", "lan2", "lan3", "lan4"});
  // scripts/isolate --routed adds wan, whose far end is the run's own router.
  const bool routed = std::getenv("BRINDLEMOOR_ROUTED_NET") != nullptr;
  if (routed) allowed.insert("wan");
  std::string problem;
  for (const ifaddrs* entry = list; entry && problem.empty(); entry = entry->ifa_next) {
    if (!allowed.count(entry->ifa_name)) {
      problem = std::string("interface ") + entry->ifa_name + " is present";
    } else if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET) {
      const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
      if (!InTestRange(ntohl(ipv4->sin_addr.s_addr), routed))
        problem = std::string("interface ") + entry->ifa_name + " has an outside address";
    }
  }
  freeifaddrs(list);
  return problem;
}

// A failure here would only skip the tests, which CTest counts as passed:
// the program ends with an error instead.
class IsolatedNetworkEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    const std::string why = WhyNotIsolated();
    if (why.empty()) return;
    std::cerr << "network tests run only inside scripts/isolate (" << why << ")\n";
    std::exit(EXIT_FAILURE);
  }
};

const auto* const kGuard = testing::AddGlobalTestEnvironment(new IsolatedNetworkEnvironment);

}  // namespace

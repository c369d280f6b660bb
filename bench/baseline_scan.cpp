// brindlemoor-baseline-scan: the plain exchange, kept only to be measured
// against. Each discovery pass opens a socket with the system's default
// receive buffer, takes one datagram per turn of its loop with a one-second
// receive timeout, tests each reply for a duplicate by walking every row's MAC
// text, and ends on the first second of silence. Never linked into the
// product.
//
// Prints one tab-separated line per row on stdout and, like
// `brindlemoor-cli scan --timing`, one line per pass on stderr.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "protocol/ipv4_text.h"
#include "protocol/packet.h"

namespace {

using namespace brindlemoor;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kDevicePort = 8010;
constexpr std::uint16_t kLocalPort = 8011;

using Row = std::array<std::string, 6>;  // seq, sn, dhcp, static ip, mac, live ip
constexpr std::size_t kMacCell = 4;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// Adds the reply's row unless some row already shows its MAC text.
int AddDeviceRow(std::vector<Row>& rows, const DeviceRecord& record, std::uint32_t from) {
  for (const Row& row : rows) {
    if (row[kMacCell] == record.macAddress) return 0;
  }
  rows.push_back({std::to_string(rows.size() + 1), record.serialNumber,
                  std::to_string(record.dhcpMode), record.staticIp, record.macAddress,
                  FormatIpv4(from)});
  return 1;
}

// One discovery pass; false when the network could not be used.
bool DiscoveryPass(std::vector<Row>& rows, int pass) {
  const int handle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (handle < 0) return false;
  const int enabled = 1;
  setsockopt(handle, SOL_SOCKET, SO_BROADCAST, &enabled, sizeof enabled);
  const timeval second{1, 0};
  setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(kLocalPort);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(kDevicePort);
  remote.sin_addr.s_addr = htonl(kAllOnesAddress);
  const auto request = EncodePacket(CMD_DISCOVER);
  if (bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    close(handle);
    return false;
  }
  const auto sent = Clock::now();
  if (sendto(handle, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&remote),
             sizeof remote) < 0) {
    close(handle);
    return false;
  }
  std::optional<Clock::time_point> lastDatagram;
  std::array<std::uint8_t, kMaxDatagramSize> buffer;
  while (true) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = recvfrom(handle, buffer.data(), buffer.size(), 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) break;
    lastDatagram = Clock::now();
    const auto record = DecodeDiscoveryReply(
        std::span<const std::uint8_t>(buffer).first(static_cast<std::size_t>(n)));
    if (record) AddDeviceRow(rows, *record, ntohl(from.sin_addr.s_addr));
  }
  close(handle);
  const auto ended = Clock::now();
  if (lastDatagram) {
    std::fprintf(stderr, "pass %d: %.6f s, last reply at %.6f s\n", pass, Seconds(ended - sent),
                 Seconds(*lastDatagram - sent));
  } else {
    std::fprintf(stderr, "pass %d: %.6f s, no reply\n", pass, Seconds(ended - sent));
  }
  return true;
}

}  // namespace

int main() {
  const char* isolated = std::getenv("BRINDLEMOOR_ISOLATED");
  if (!isolated || std::string(isolated) != "1") {
    std::fprintf(stderr, "brindlemoor-baseline-scan: run me through scripts/isolate\n");
    return 2;
  }
  std::vector<Row> rows;
  for (int pass = 1; pass <= 2; ++pass) {
    if (!DiscoveryPass(rows, pass)) {
      std::perror("brindlemoor-baseline-scan");
      return 1;
    }
  }
  for (const Row& row : rows) {
    std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", row[0].c_str(), row[1].c_str(), row[2].c_str(),
                row[3].c_str(), row[4].c_str(), row[5].c_str());
  }
  std::fprintf(stderr, "%zu device found\n", rows.size());
  return 0;
}

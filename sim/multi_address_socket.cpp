#include "sim/multi_address_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "protocol/ipv4_text.h"
#include "res/exchange_words.h"

namespace brindlemoor::sim {
namespace {

// Room for the replies of thousands of devices to one broadcast, and for a
// burst of requests while replies are going out.
constexpr int kBufferRequest = 16 << 20;

void EnlargeSendBuffer(NativeSocket socket, int bytes) {
  // A privileged process may go past the system's ceiling.
  if (setsockopt(socket, SOL_SOCKET, SO_SNDBUFFORCE, &bytes, sizeof bytes) != 0) {
    setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
  }
}

// A datagram to send from a chosen source address, with room for all a
// sendmsg needs to point at.
struct SourcedMessage {
  sockaddr_in address{};
  iovec data{};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};

  void Fill(msghdr& message, const MultiAddressSocket::Outgoing& datagram) {
    address.sin_family = AF_INET;
    address.sin_port = htons(datagram.to.port);
    address.sin_addr.s_addr = htonl(datagram.to.address);
    data = {const_cast<std::uint8_t*>(datagram.bytes.data()), datagram.bytes.size()};
    message = {};
    message.msg_name = &address;
    message.msg_namelen = sizeof address;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* entry = CMSG_FIRSTHDR(&message);
    entry->cmsg_level = IPPROTO_IP;
    entry->cmsg_type = IP_PKTINFO;
    entry->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(datagram.source);
    std::memcpy(CMSG_DATA(entry), &info, sizeof info);
  }
};

}  // namespace

bool MultiAddressSocket::Open(Ipv4Endpoint local, std::string* error) {
  const auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + LastSocketError();
    socket_.Close();
    return false;
  };
  if (!socket_.Open()) return fail("cannot open a UDP socket");
  const int enabled = 1;
  if (setsockopt(socket_.Native(), IPPROTO_IP, IP_PKTINFO, &enabled, sizeof enabled) != 0) {
    return fail("cannot ask for packet information");
  }
  // Spares each reply the kernel's test that its source address is local: a
  // walk along a hash chain that, with tens of thousands of addresses in the
  // namespace, costs more than the rest of the send. The sources are the
  // devices' own addresses all the same. Only a privileged process may skip
  // the test; any other sends as before, only slower.
  setsockopt(socket_.Native(), IPPROTO_IP, IP_TRANSPARENT, &enabled, sizeof enabled);
  socket_.EnlargeReceiveBuffer(kBufferRequest);
  EnlargeSendBuffer(socket_.Native(), kBufferRequest);
  if (!socket_.SetNonBlocking()) return fail("cannot make the socket non-blocking");
  // Broadcast permission is never asked for, so no reply can go to a
  // broadcast address even if a request claims to come from one.
  if (!socket_.Bind(local)) {
    return fail("cannot bind to " + FormatIpv4(local.address) + ":" + std::to_string(local.port));
  }
  return true;
}

MultiAddressSocket::Receive MultiAddressSocket::ReceiveFrom(std::span<std::uint8_t> buffer,
                                                            Arrival& arrival) {
  sockaddr_in from{};
  iovec data{buffer.data(), buffer.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
  msghdr message{};
  message.msg_name = &from;
  message.msg_namelen = sizeof from;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t n = recvmsg(socket_.Native(), &message, MSG_DONTWAIT);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED) {
      return Receive::kNothing;
    }
    return Receive::kError;
  }
  arrival = {};
  arrival.length =
      static_cast<std::size_t>(n) < buffer.size() ? static_cast<std::size_t>(n) : buffer.size();
  arrival.from = {ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
  for (cmsghdr* entry = CMSG_FIRSTHDR(&message); entry; entry = CMSG_NXTHDR(&message, entry)) {
    if (entry->cmsg_level != IPPROTO_IP || entry->cmsg_type != IP_PKTINFO) continue;
    in_pktinfo info;
    std::memcpy(&info, CMSG_DATA(entry), sizeof info);
    arrival.to = ntohl(info.ipi_addr.s_addr);
    arrival.localAddress = ntohl(info.ipi_spec_dst.s_addr);
  }
  // For a datagram to one of its addresses the system answers from that very
  // address; for a broadcast it names another (the interface's own), which
  // also covers the directed broadcasts of subnets nobody configured one for.
  arrival.broadcast = arrival.to == kAllOnesAddress || arrival.to != arrival.localAddress;
  return Receive::kDatagram;
}

MultiAddressSocket::Send MultiAddressSocket::SendFrom(std::span<const std::uint8_t> datagram,
                                                      std::uint32_t source, Ipv4Endpoint to) {
  SourcedMessage sourced;
  msghdr message;
  sourced.Fill(message, {datagram, source, to});
  const ssize_t sent = sendmsg(socket_.Native(), &message, MSG_DONTWAIT);
  if (sent >= 0)
    return static_cast<std::size_t>(sent) == datagram.size() ? Send::kSent : Send::kFailed;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Send::kBufferFull;
  if (errno == ENOBUFS) return Send::kNoBuffers;
  return Send::kFailed;
}

std::size_t MultiAddressSocket::SendEach(std::span<const Outgoing> datagrams) {
  constexpr std::size_t kMostAtOnce = 256;
  std::array<SourcedMessage, kMostAtOnce> sourced;
  std::array<mmsghdr, kMostAtOnce> messages;
  std::size_t done = 0;
  while (done < datagrams.size()) {
    const std::size_t count = std::min(datagrams.size() - done, kMostAtOnce);
    for (std::size_t i = 0; i < count; ++i) {
      sourced[i].Fill(messages[i].msg_hdr, datagrams[done + i]);
    }
    const int sent =
        sendmmsg(socket_.Native(), messages.data(), static_cast<unsigned>(count), MSG_DONTWAIT);
    if (sent <= 0) return done;
    done += static_cast<std::size_t>(sent);
    if (static_cast<std::size_t>(sent) < count) return done;
  }
  return done;
}

}  // namespace brindlemoor::sim

#include "exchange/udp_socket.h"

#include <algorithm>
#include <array>
#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace brindlemoor {
namespace {

// Zeroing the structure first also clears its padding bytes.
sockaddr_in ToSockaddr(Ipv4Endpoint endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.port);
  address.sin_addr.s_addr = htonl(endpoint.address);
  return address;
}

Ipv4Endpoint FromSockaddr(const sockaddr_in& address) {
  return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

}  // namespace

#ifdef _WIN32

SocketLibrary::SocketLibrary() {
  // MAKEWORD(2, 2) asks for version 2.2. WSAStartup returns its error directly, so only success is
  // kept here.
  WSADATA data;
  started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

// One cleanup per start-up attempt, whether or not it succeeded.
SocketLibrary::~SocketLibrary() { WSACleanup(); }

int LastSocketErrorCode() { return WSAGetLastError(); }

bool IsSendQueueFull(int error) { return error == WSAEWOULDBLOCK || error == WSAENOBUFS; }

void UdpSocket::Close() {
  if (handle_ != kNoSocket) closesocket(handle_);
  // Resetting the handle makes a second Close harmless. A stale one might close an unrelated
  // socket that has since been given the same number.
  handle_ = kNoSocket;
}

bool UdpSocket::SetNonBlocking() {
  u_long enabled = 1;
  return ioctlsocket(handle_, FIONBIO, &enabled) == 0;
}

UdpSocket::Wait UdpSocket::WaitAnyReadable(std::span<UdpSocket* const> sockets,
                                           std::chrono::milliseconds timeout,
                                           std::vector<bool>& readable) {
  // select() rather than WSAPoll, which Windows XP lacks. Its set holds
  // FD_SETSIZE sockets, far more than a computer has adapters.
  fd_set set;
  FD_ZERO(&set);
  for (const UdpSocket* socket : sockets) FD_SET(socket->handle_, &set);
  // select takes seconds and microseconds apart: 1500 ms becomes 1 s and 500000 microseconds.
  const auto milliseconds = timeout.count();
  timeval limit{static_cast<long>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000 * 1000)};
  // Windows ignores the first argument. On return the set holds only the readable sockets, so
  // after a timeout every flag below comes out false.
  const int ready = select(0, &set, nullptr, nullptr, &limit);
  readable.assign(sockets.size(), false);
  if (ready < 0) return Wait::kError;
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    readable[i] = FD_ISSET(sockets[i]->handle_, &set) != 0;
  }
  return ready == 0 ? Wait::kTimeout : Wait::kReadable;
}

UdpSocket::Receive UdpSocket::ReceiveFrom(std::span<std::uint8_t> buffer, Datagram& datagram) {
  sockaddr_in from{};
  int fromLength = sizeof from;
  const int n =
      recvfrom(handle_, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
               reinterpret_cast<sockaddr*>(&from), &fromLength);
  // Zero is a valid length: UDP allows empty datagrams, and there is no connection whose end it
  // could mean.
  if (n >= 0) {
    datagram = {static_cast<std::size_t>(n), false, FromSockaddr(from)};
    return Receive::kDatagram;
  }
  switch (WSAGetLastError()) {
    // Windows reports a datagram too large for the buffer as an error, although it has filled the
    // buffer and the sender. It is turned into a datagram marked oversized, as in the other
    // branch.
    case WSAEMSGSIZE:
      datagram = {buffer.size(), true, FromSockaddr(from)};
      return Receive::kDatagram;
    case WSAEWOULDBLOCK:
    case WSAECONNRESET:  // an ICMP "port unreachable" for an earlier send, not a datagram
      return Receive::kNothing;
    default:
      return Receive::kError;
  }
}

#else

SocketLibrary::SocketLibrary() : started_(true) {}
SocketLibrary::~SocketLibrary() = default;

int LastSocketErrorCode() { return errno; }

bool IsSendQueueFull(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS;
}

void UdpSocket::Close() {
  if (handle_ != kNoSocket) ::close(handle_);
  handle_ = kNoSocket;
}

bool UdpSocket::SetNonBlocking() {
  // The existing flags are read first and kept, since F_SETFL replaces the whole set.
  const int flags = fcntl(handle_, F_GETFL);
  return flags >= 0 && fcntl(handle_, F_SETFL, flags | O_NONBLOCK) == 0;
}

UdpSocket::Wait UdpSocket::WaitAnyReadable(std::span<UdpSocket* const> sockets,
                                           std::chrono::milliseconds timeout,
                                           std::vector<bool>& readable) {
  std::vector<pollfd> entries;
  // A closed socket has handle -1, which poll skips, leaving its revents at 0. The entries keep
  // the order of sockets, so the indexes match below.
  for (const UdpSocket* socket : sockets) entries.push_back({socket->handle_, POLLIN, 0});
  int ready;
  do {
    ready = poll(entries.data(), entries.size(), static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  readable.assign(sockets.size(), false);
  if (ready < 0) return Wait::kError;
  // Any event counts, including POLLERR, so that a following receive picks up the pending error.
  // Testing POLLIN alone would leave it unnoticed, and poll would return at once each time.
  for (std::size_t i = 0; i < sockets.size(); ++i) readable[i] = entries[i].revents != 0;
  return ready == 0 ? Wait::kTimeout : Wait::kReadable;
}

UdpSocket::Receive UdpSocket::ReceiveFrom(std::span<std::uint8_t> buffer, Datagram& datagram) {
  sockaddr_in from{};
  iovec data{buffer.data(), buffer.size()};
  msghdr message{};
  message.msg_name = &from;
  message.msg_namelen = sizeof from;
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  // recvmsg is used because its msg_flags tell whether the datagram was cut short; plain recvfrom
  // would just return the shortened length.
  const ssize_t n = recvmsg(handle_, &message, MSG_DONTWAIT);
  if (n >= 0) {
    datagram = {static_cast<std::size_t>(n), (message.msg_flags & MSG_TRUNC) != 0,
                FromSockaddr(from)};
    return Receive::kDatagram;
  }
  // ECONNREFUSED stems from an earlier send that was turned away, so it says nothing against
  // receiving further.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED)
    return Receive::kNothing;
  return Receive::kError;
}

#endif

#ifdef __linux__
UdpSocket::Receive UdpSocket::ReceiveBatch(Batch& batch) {
  constexpr std::size_t kMostAtOnce = 256;
  // The arrays below have a fixed size, so a batch of 300 slots takes at most 256 datagrams in one
  // call; the rest wait for the next.
  const std::size_t capacity = std::min(batch.Capacity(), kMostAtOnce);
  std::array<mmsghdr, kMostAtOnce> messages{};
  std::array<iovec, kMostAtOnce> data{};
  std::array<sockaddr_in, kMostAtOnce> senders{};
  // Each header points to its own slot and sender, so slot i, sender i and datagram i belong
  // together after the call.
  for (std::size_t i = 0; i < capacity; ++i) {
    const auto slot = batch.Slot(i);
    data[i] = {slot.data(), slot.size()};
    messages[i].msg_hdr.msg_name = &senders[i];
    messages[i].msg_hdr.msg_namelen = sizeof senders[i];
    messages[i].msg_hdr.msg_iov = &data[i];
    messages[i].msg_hdr.msg_iovlen = 1;
  }
  // Cleared before the call so that a failed receive does not leave the previous datagrams looking
  // new.
  batch.size_ = 0;
  const int n =
      recvmmsg(handle_, messages.data(), static_cast<unsigned>(capacity), MSG_DONTWAIT, nullptr);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNREFUSED)
      return Receive::kNothing;
    return Receive::kError;
  }
  for (int i = 0; i < n; ++i) {
    const mmsghdr& message = messages[static_cast<std::size_t>(i)];
    // msg_len is the number of bytes stored in the slot, which BytesAt later uses as the length of
    // its view.
    batch.datagrams_[static_cast<std::size_t>(i)] = {
        message.msg_len, (message.msg_hdr.msg_flags & MSG_TRUNC) != 0,
        FromSockaddr(senders[static_cast<std::size_t>(i)])};
  }
  batch.size_ = static_cast<std::size_t>(n);
  return n > 0 ? Receive::kDatagram : Receive::kNothing;
}
#else
// Does the same with one call for each datagram, writing straight into the next free slot.
UdpSocket::Receive UdpSocket::ReceiveBatch(Batch& batch) {
  batch.size_ = 0;
  while (batch.size_ < batch.Capacity()) {
    const Receive status = ReceiveFrom(batch.Slot(batch.size_), batch.datagrams_[batch.size_]);
    // An error counts only when nothing was taken. After some datagrams it just ends the loop, so
    // that those already received are still delivered.
    if (status == Receive::kError && batch.size_ == 0) return Receive::kError;
    if (status != Receive::kDatagram) break;
    ++batch.size_;
  }
  return batch.size_ > 0 ? Receive::kDatagram : Receive::kNothing;
}
#endif

// The source is left closed, so the handle has one owner and is closed once.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoSocket)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  // Without this test, assigning a socket to itself would close it.
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNoSocket);
  }
  return *this;
}

bool UdpSocket::Open() {
  Close();
#ifdef SOCK_CLOEXEC
  // A program started meanwhile (a watch's command, a test's tool) must not
  // keep the port bound after this socket is closed.
  handle_ = static_cast<NativeSocket>(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
#else
  handle_ = static_cast<NativeSocket>(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
#endif
  return IsOpen();
}

// The system refuses to send to a broadcast address until this option is set.
bool UdpSocket::EnableBroadcast() {
  const int enabled = 1;
  return setsockopt(handle_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&enabled),
                    sizeof enabled) == 0;
}

int UdpSocket::EnlargeReceiveBuffer(int bytes) {
#ifdef SO_RCVBUFFORCE
  // A privileged process may go past the system's ceiling.
  if (setsockopt(handle_, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
#endif
    setsockopt(handle_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
  // The size is read back because the system may grant another than was asked for, without
  // reporting an error. If reading fails, the result is 0.
  int granted = 0;
  socklen_t length = sizeof granted;
  getsockopt(handle_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&granted), &length);
  return granted;
}

UdpSocket::Wait UdpSocket::WaitReadable(std::chrono::milliseconds timeout) {
  UdpSocket* const self[] = {this};
  std::vector<bool> readable;
  return WaitAnyReadable(self, timeout, readable);
}

bool UdpSocket::SendUnicastThrough(std::uint32_t interfaceIndex) {
  // Both systems take the index in network byte order.
  const std::uint32_t index = htonl(interfaceIndex);
  return setsockopt(handle_, IPPROTO_IP, IP_UNICAST_IF, reinterpret_cast<const char*>(&index),
                    sizeof index) == 0;
}

bool UdpSocket::Bind(Ipv4Endpoint local) {
  const sockaddr_in address = ToSockaddr(local);
  return bind(handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool UdpSocket::Connect(Ipv4Endpoint remote) {
  const sockaddr_in address = ToSockaddr(remote);
  return connect(handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

std::optional<Ipv4Endpoint> UdpSocket::LocalEndpoint() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(handle_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return std::nullopt;
  return FromSockaddr(address);
}

bool UdpSocket::SendTo(std::span<const std::uint8_t> datagram, Ipv4Endpoint to) {
  const sockaddr_in address = ToSockaddr(to);
  const auto sent = sendto(handle_, reinterpret_cast<const char*>(datagram.data()),
                           static_cast<int>(datagram.size()), 0,
                           reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // The sign is tested first, since -1 converted to size_t would become a huge number. A partial
  // count is a failure too.
  return sent >= 0 && static_cast<std::size_t>(sent) == datagram.size();
}

}  // namespace brindlemoor

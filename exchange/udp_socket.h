#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brindlemoor {

// An IPv4 address and port, both in host byte order.
struct Ipv4Endpoint {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  friend bool operator==(const Ipv4Endpoint&, const Ipv4Endpoint&) = default;
};

// One reference to the platform's socket library: Windows Sockets 2.2 is
// started and released with it; elsewhere there is nothing to start.
class SocketLibrary {
 public:
  SocketLibrary();
  ~SocketLibrary();
  SocketLibrary(const SocketLibrary&) = delete;
  SocketLibrary& operator=(const SocketLibrary&) = delete;
  bool Started() const { return started_; }

 private:
  bool started_ = false;
};

// The number of the last socket error of this thread: errno, or
// WSAGetLastError on Windows.
int LastSocketErrorCode();

// Whether a send failed with `error` only because the socket's or the
// system's queue of datagrams is full for now.
bool IsSendQueueFull(int error);

#ifdef _WIN32
using NativeSocket = std::uintptr_t;
inline constexpr NativeSocket kNoSocket = ~NativeSocket{0};
#else
using NativeSocket = int;
inline constexpr NativeSocket kNoSocket = -1;
#endif

// A UDP socket over IPv4, closed when it goes out of scope.
class UdpSocket {
 public:
  UdpSocket() = default;
  ~UdpSocket() { Close(); }
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  bool Open();
  bool IsOpen() const { return handle_ != kNoSocket; }
  NativeSocket Native() const { return handle_; }
  void Close();

  bool EnableBroadcast();
  // Unicast datagrams leave through this interface whatever the routes say;
  // a destination no route of it names is taken to be on its link.
  bool SendUnicastThrough(std::uint32_t interfaceIndex);
  // Asks for a receive buffer of `bytes`; returns what the system granted.
  int EnlargeReceiveBuffer(int bytes);
  bool Bind(Ipv4Endpoint local);
  // Fixes the peer, which makes the system choose the route and the local
  // address to it; a datagram socket sends nothing for it.
  bool Connect(Ipv4Endpoint remote);
  // The address and port the socket is bound to, or would send from.
  std::optional<Ipv4Endpoint> LocalEndpoint() const;
  bool SetNonBlocking();
  bool SendTo(std::span<const std::uint8_t> datagram, Ipv4Endpoint to);

  enum class Wait { kReadable, kTimeout, kError };
  Wait WaitReadable(std::chrono::milliseconds timeout);
  // Waits until a datagram waits at one of `sockets` or `timeout` passes;
  // `readable` then tells which have one.
  static Wait WaitAnyReadable(std::span<UdpSocket* const> sockets,
                              std::chrono::milliseconds timeout, std::vector<bool>& readable);

  struct Datagram {
    std::size_t length = 0;  // bytes stored in the buffer
    bool oversized = false;  // the datagram did not fit the buffer
    Ipv4Endpoint from;
  };
  enum class Receive { kDatagram, kNothing, kError };
  // Takes one waiting datagram without blocking.
  Receive ReceiveFrom(std::span<std::uint8_t> buffer, Datagram& datagram);

  class Batch;
  // Takes as many waiting datagrams as the batch holds, in one system call
  // where the platform has one, without blocking. kDatagram when at least one
  // was taken.
  Receive ReceiveBatch(Batch& batch);

 private:
  NativeSocket handle_ = kNoSocket;
};

// Room for several datagrams, each in a slot of its own.
class UdpSocket::Batch {
 public:
  Batch(std::size_t capacity, std::size_t slotSize)
      : slotSize_(slotSize), bytes_(capacity * slotSize), datagrams_(capacity) {}

  std::size_t Capacity() const { return datagrams_.size(); }
  std::size_t Size() const { return size_; }
  const Datagram& At(std::size_t i) const { return datagrams_[i]; }
  std::span<const std::uint8_t> BytesAt(std::size_t i) const {
    return std::span<const std::uint8_t>(bytes_).subspan(i * slotSize_, datagrams_[i].length);
  }

 private:
  friend class UdpSocket;
  std::span<std::uint8_t> Slot(std::size_t i) {
    return std::span<std::uint8_t>(bytes_).subspan(i * slotSize_, slotSize_);
  }

  std::size_t slotSize_;
  std::vector<std::uint8_t> bytes_;
  std::vector<Datagram> datagrams_;
  std::size_t size_ = 0;
};

}  // namespace brindlemoor

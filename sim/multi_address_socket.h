#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "exchange/udp_socket.h"

namespace brindlemoor::sim {

// A non-blocking UDP socket that tells where each datagram was sent and sends
// each datagram from a chosen local address, so that one socket can answer for
// any number of local addresses.
class MultiAddressSocket {
 public:
  // Opens the socket with large buffers and binds it. On failure returns false
  // with the reason.
  bool Open(Ipv4Endpoint local, std::string* error);
  void Close() { socket_.Close(); }
  NativeSocket Native() const { return socket_.Native(); }

  struct Arrival {
    std::size_t length = 0;  // bytes stored in the buffer
    Ipv4Endpoint from;
    std::uint32_t to = 0;  // the datagram's destination address
    // The local address the system answers from for this datagram.
    std::uint32_t localAddress = 0;
    // Sent to a broadcast address rather than to one of ours.
    bool broadcast = false;
  };
  enum class Receive { kDatagram, kNothing, kError };
  Receive ReceiveFrom(std::span<std::uint8_t> buffer, Arrival& arrival);

  enum class Send {
    kSent,
    kBufferFull,  // the send buffer is full: worth retrying once writable
    kNoBuffers,   // the system is short of buffers: worth retrying shortly
    kFailed,
  };
  // A source of 0 leaves the choice to the system.
  Send SendFrom(std::span<const std::uint8_t> datagram, std::uint32_t source, Ipv4Endpoint to);

  struct Outgoing {
    std::span<const std::uint8_t> bytes;
    std::uint32_t source = 0;
    Ipv4Endpoint to;
  };
  // Sends datagrams in order, many per system call, until one cannot go at
  // once; returns how many went. That one is for SendFrom to retry.
  std::size_t SendEach(std::span<const Outgoing> datagrams);

 private:
  UdpSocket socket_;
};

}  // namespace brindlemoor::sim

#include "sim/fault_injection.h"

#include <algorithm>
#include <utility>

#include "protocol/packet.h"
#include "sim/junk_datagrams.h"

namespace brindlemoor::sim {
namespace {

constexpr RecordField kTextFields[] = {kStaticIpField, kSerialNumberField, kMacAddressField};

// Fills each text field of a discovery reply past its text, so that no NUL ends it.
void FillTextFields(std::vector<std::uint8_t>& reply) {
  for (const RecordField& field : kTextFields) {
    const auto begin = reply.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + field.offset);
    const auto end = begin + static_cast<std::ptrdiff_t>(field.width);
    std::replace(std::find(begin, end, std::uint8_t{0}), end, std::uint8_t{0}, std::uint8_t{'#'});
  }
}

// 0xFF is never a code page 936 byte; 0x81 opens a two-byte character that
// the serial number's third byte cannot end.
void PutNonGbkBytes(std::vector<std::uint8_t>& reply) {
  const std::size_t serial = kHeaderSize + kSerialNumberField.offset;
  reply[serial] = 0xFF;
  reply[serial + 1] = 0x81;
}

// The header stays whole: a datagram shorter than a header is junk, not a short reply.
void CutTrailingZeros(std::vector<std::uint8_t>& reply) {
  while (reply.size() > kHeaderSize && reply.back() == 0) reply.pop_back();
}

}  // namespace

FaultInjector::FaultInjector(FaultOptions faults, std::uint32_t seed)
    : faults_(std::move(faults)), random_(seed) {}

void FaultInjector::Shape(PendingReply reply, ReplyQueue& queue) {
  if (faults_.dropShare > 0 &&
      std::uniform_real_distribution<double>(0, 1)(random_) < faults_.dropShare) {
    return;
  }
  if (faults_.loseSetReplies && IsPacketOf(reply.bytes, CMD_SET_CONFIG_REPLY)) return;
  if (IsPacketOf(reply.bytes, CMD_DISCOVER_REPLY) && reply.bytes.size() == kDiscoveryReplySize) {
    if (faults_.fullWidthTexts) FillTextFields(reply.bytes);
    if (faults_.nonGbkTexts) PutNonGbkBytes(reply.bytes);
  }
  if (faults_.shortReplies) CutTrailingZeros(reply.bytes);
  QueueJunkBefore(reply, queue);
  if (faults_.duplicate) queue.Push(reply);
  if (faults_.twiceFrom) {
    PendingReply again = reply;
    again.source = *faults_.twiceFrom;
    queue.Push(std::move(reply));
    queue.Push(std::move(again));
    return;
  }
  queue.Push(std::move(reply));
}

void FaultInjector::AnswerAsStranger(const MultiAddressSocket::Arrival& request,
                                     ReplyQueue& queue) {
  if (!faults_.strangerSetReply) return;
  const auto success = EncodeSetConfigReply(1);
  queue.Push(
      {Clock::now(), {success.begin(), success.end()}, *faults_.strangerSetReply, request.from});
}

void FaultInjector::QueueJunkBefore(const PendingReply& reply, ReplyQueue& queue) {
  const auto queueJunk = [&](JunkKind kind) {
    queue.Push({reply.due, MakeJunk(kind, random_), reply.source, reply.to});
  };
  if (faults_.junk) {
    for (const JunkKind kind : kEveryJunkKind) {
      if (kind != JunkKind::kEmpty && kind != JunkKind::kOversized) queueJunk(kind);
    }
  }
  if (faults_.empty) queueJunk(JunkKind::kEmpty);
  if (faults_.oversized) queueJunk(JunkKind::kOversized);
}

}  // namespace brindlemoor::sim

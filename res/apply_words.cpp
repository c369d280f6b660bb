/*
 * Turns the outcome of applying a plan into English text. A result gives a short fixed phrase; the
 * reason behind it gives a longer one, put together from the fixed texts in messages and the facts
 * in the DeviceApplication. Socket failures are worded by WayFailureWords and refused cells by
 * CellRefusalWords, so a cause reads the same here as in a command's own message. The functions
 * keep no state.
 */
#include "res/apply_words.h"

#include <algorithm>
#include <vector>

#include "res/cell_words.h"
#include "res/messages.h"
#include "table/device_columns.h"
#include "table/device_table.h"
#include "text/cp936_text.h"

namespace brindlemoor {

std::string_view ApplyResultWords(ApplyResult result) {
  switch (result) {
    case ApplyResult::kChanged:
      return "changed and verified";
    case ApplyResult::kAlreadyAsAsked:
      return "already as asked";
    case ApplyResult::kFailed:
      return "failed";
    case ApplyResult::kNotFound:
      return "not found";
    case ApplyResult::kNotVerified:
      return "accepted, not verified";
    case ApplyResult::kInterrupted:
      return "interrupted, not sent";
    case ApplyResult::kWouldChange:
      break;
  }
  return "would change";
}

// The headings are the English ones whatever the interface language, because they go into English
// sentences. The serial number and the static address are converted from code page 936; the DHCP
// value is appended as it stands.
std::string ShownValues(const DeviceValues& values) {
  const auto columns = DeviceColumnsFor(kLanguageEnglish);
  return std::string(columns[kColumnSerialNumber].heading) + " " +
         Cp936ToUtf8(values.serialNumber) + ", " + std::string(columns[kColumnDhcp].heading) + " " +
         values.dhcp + ", " + std::string(columns[kColumnStaticIp].heading) + " " +
         Cp936ToUtf8(values.staticIp);
}

std::string ApplyWhyWords(const DeviceApplication& device) {
  const ApplyWhy& why = device.why;
  // Worded ahead of the switch because two kinds use it: kNotSent returns it alone, and
  // kUncheckable appends it to a text that already ends in a colon and a space. Like the other
  // optional facts below, an absent one becomes an empty string.
  const std::string failure = why.failure ? WayFailureWords(*why.failure) : "";
  switch (why.kind) {
    case ApplyWhy::Kind::kNone:
      return {};
    case ApplyWhy::Kind::kValueRefused:
      return why.refusal;
    case ApplyWhy::Kind::kDhcpNotSendable:
      // The refusal of a DHCP value starts with "must be", so it reads on from the heading and
      // leads into the value asked for.
      return messages::DhcpNotSendable(DeviceColumnsFor(kLanguageEnglish)[kColumnDhcp].heading,
                                       why.cellRefusal ? CellRefusalWords(*why.cellRefusal) : "",
                                       device.asked ? device.asked->dhcp : "");
    case ApplyWhy::Kind::kTooLong:
      return why.overflow ? DescribeOverflow(*why.overflow) : "";
    case ApplyWhy::Kind::kNothingSent:
      return std::string(messages::kNothingWasSent);
    case ApplyWhy::Kind::kRefused:
      return std::string(messages::kDeviceRefusedSettings);
    case ApplyWhy::Kind::kNoAnswerInterrupted:
      return std::string(messages::kNoAnswerInterrupted);
    case ApplyWhy::Kind::kNotSent:
      return failure;
    case ApplyWhy::Kind::kUncheckable:
      return std::string(why.answered ? messages::kAcceptedUncheckable
                                      : messages::kNoAnswerUncheckable) +
             failure;
    case ApplyWhy::Kind::kNotSeenAfter:
      return std::string(why.answered ? messages::kAcceptedNotSeenAfter
                                      : messages::kNoAnswerNotSeenAfter);
    case ApplyWhy::Kind::kSeveralAfter:
      return messages::SeveralAnsweredAfter(why.devicesAfter);
    case ApplyWhy::Kind::kTookEffectUnanswered:
      return std::string(messages::kTookEffectUnanswered);
    case ApplyWhy::Kind::kReportsOther:
      break;
  }
  // Both texts end in a space, ready for the values in device.after.
  return std::string(why.answered ? messages::kAcceptedReportsOther
                                  : messages::kNoAnswerReportsOther) +
         (device.after ? ShownValues(*device.after) : "");
}

std::string SharedMacWords(const SharedMac& shared) {
  std::vector<std::string> devices;
  for (const SharedMac::Device& device : shared.devices)
    devices.push_back(messages::DeviceThrough(device.liveIp, device.adapter));
  // In an order of their own, not that of the replies.
  std::sort(devices.begin(), devices.end());
  return messages::MacOfSeveralDevices(shared.mac, devices, shared.adapterChooses);
}

}  // namespace brindlemoor

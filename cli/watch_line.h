#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "watch/watch_event.h"

namespace brindlemoor::cli {

// The name of an event as its line gives it under "event": "appeared",
// "changed", "gone", "conflict_started", "conflict_ended", "scan_failed".
std::string_view EventName(WatchEventKind kind);

// An event as `watch` writes it: one JSON object on one line, ending in a
// newline. "event", then "time" (UTC, to the millisecond), then:
//   appeared, gone: "device", as the device's object of `scan --format json`
//     without "seq" and "conflicts", which tell of its place in one scan;
//   changed: "device" as it is now, then "changes": for each field that
//     changed (sn, dhcp, static_ip, live_ip, adapter, range), {"before",
//     "after"}, each as "device" gives that field;
//   conflict_started, conflict_ended: "kind" (static_ip, live_ip, sn, mac),
//     "value" and "devices", the objects of the devices sharing it;
//   scan_failed: "reason", in words.
std::string WatchLine(const WatchEvent& event, std::chrono::system_clock::time_point time);

}  // namespace brindlemoor::cli

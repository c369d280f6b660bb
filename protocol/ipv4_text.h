#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindlemoor {

// The text that selects the limited broadcast.
inline constexpr std::string_view kBroadcastTarget = "255.255.255.255";
inline constexpr std::uint32_t kAllOnesAddress = 0xFFFFFFFFu;

// Address texts by the classic inet_addr rules: one to four parts separated by
// dots, each decimal, octal (leading 0) or hexadecimal (leading 0x); the last
// part fills the remaining bytes. Nothing may follow the last part. Returns the
// address in host byte order, or nothing for a text that is not an address.
std::optional<std::uint32_t> ParseIpv4Text(std::string_view text);

// The inet_addr result: the all-ones value stands for every refused text,
// which is why the broadcast address itself can never be told from an error.
std::uint32_t InetAddr(std::string_view text);

// Dotted decimal, as inet_ntoa writes it.
std::string FormatIpv4(std::uint32_t address);

}  // namespace brindlemoor

#pragma once

#include <string_view>

namespace brindlemoor::res {

// The string table.
inline constexpr std::string_view kAboutMenuText = "关于 Brindlemoor(&A)...";         // 101
inline constexpr std::string_view kSocketsInitFailed = "Windows 套接字初始化失败。";  // 103
// The window's menu entry that exports the table; Ctrl+S does the same.
inline constexpr std::string_view kExportMenuText = "Export…\tCtrl+S";  // 104
// The entries that open the address ranges dialog and turn the refresh on and off.
inline constexpr std::string_view kRangesMenuText = "Ranges…";              // 105
inline constexpr std::string_view kRefreshMenuText = "Refresh every 15 s";  // 106

}  // namespace brindlemoor::res

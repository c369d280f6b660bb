#pragma once

#include <string_view>

namespace brindlemoor::res {

// The string table.
inline constexpr std::string_view kAboutMenuText = "关于 Brindlemoor(&A)...";         // 101
inline constexpr std::string_view kSocketsInitFailed = "Windows 套接字初始化失败。";  // 103
// The window's menu entry that exports the table; Ctrl+S does the same.
inline constexpr std::string_view kExportMenuText = "Export…\tCtrl+S";  // 104

}  // namespace brindlemoor::res

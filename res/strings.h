#pragma once

#include <string_view>

namespace brindlemoor::res {

// The string table.
inline constexpr std::string_view kAboutMenuText = "关于 Brindlemoor(&A)...";         // 101
inline constexpr std::string_view kSocketsInitFailed = "Windows 套接字初始化失败。";  // 103

}  // namespace brindlemoor::res

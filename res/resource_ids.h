#pragma once

namespace brindlemoor::res {

// Resource numbers: windows, controls, strings and the icon. The Qt front end
// also uses them as object names, so that a control can be found by its id.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_BRINDLEMOOR_DIALOG = 102;
inline constexpr int IDP_SOCKETS_INIT_FAILED = 103;
inline constexpr int IDS_EXPORT = 104;
inline constexpr int IDS_RANGES = 105;
inline constexpr int IDS_REFRESH = 106;
inline constexpr int IDD_RANGES = 107;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDC_SCAN = 1003;
inline constexpr int IDC_SET = 1005;
inline constexpr int IDC_DEVICE_TABLE = 1006;
inline constexpr int IDC_CELL_EDITOR = 1007;
inline constexpr int IDC_REBOOT = 1008;
inline constexpr int IDC_RANGES_EDIT = 1009;

// The system-menu commands that open the About box, export the table, open
// the address ranges dialog and turn the refresh on and off.
inline constexpr int IDM_ABOUTBOX = 0x0010;
inline constexpr int IDM_EXPORT = 0x0020;
inline constexpr int IDM_RANGES = 0x0030;
inline constexpr int IDM_REFRESH = 0x0040;

}  // namespace brindlemoor::res

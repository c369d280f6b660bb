// Drives brindlemoor.exe from another process as a user would (buttons, a
// double click on a cell, typing, keys, the system menu, the save dialog) and
// checks what the window shows, what reached the simulated devices and what
// it exported.
//
// Usage: window_driver BRINDLEMOOR_EXE WORK_DIR SIMULATOR_LOG
//        window_driver --screenshot BRINDLEMOOR_EXE WORK_DIR LANGUAGE DEVICES PNG
//
// The simulator (three devices from 198.18.1.1 on) runs beside it and logs
// one line per request to SIMULATOR_LOG. Prints each failed check and exits 1
// when there was one.
//
// --screenshot opens the window in LANGUAGE, presses Scan, closes the message
// box, selects the second row and writes the window as the screen shows it
// to PNG (scripts/screenshot-windows); DEVICES is how many answer.

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <dlgs.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "presenter/window_placement.h"
#include "res/conflict_tint.h"
#include "res/dialog_template.h"
#include "res/messages.h"
#include "res/resource_ids.h"
#include "res/strings.h"
#include "table/device_columns.h"
#include "text/utf16_text.h"

namespace {

using namespace brindlemoor;

int failures = 0;

void Check(bool passed, const std::string& what) {
  std::printf("%s %s\n", passed ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!passed) ++failures;
}

void CheckText(std::wstring_view shown, std::string_view expected, const std::string& what) {
  const std::string text = Narrow(shown);
  Check(text == expected, what + ": \"" + text + "\" (expected \"" + std::string(expected) + "\")");
}

// A stuck window is a failure, not a hang: waits are bounded, generously.
bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 750; ++i) {
    if (condition()) return true;
    Sleep(20);
  }
  return false;
}

// WM_GETTEXT, which the system carries across processes: GetWindowText
// gives another process's controls only their captions, not an edit's text.
std::wstring TextOf(HWND window) {
  std::wstring text(512, L'\0');
  DWORD_PTR length = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_NORMAL, 60000, &length);
  text.resize(length);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

std::string RectText(const RECT& rect) {
  return std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top) +
         " at " + std::to_string(rect.left) + "," + std::to_string(rect.top);
}

PixelRect ToPixelRect(const RECT& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

RECT WindowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

// Where the window rule puts a frame of this size, over `centreOn`.
PixelPoint ExpectedTopLeft(HWND window, const RECT& centreOn) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT frame = WindowRect(window);
  return PlaceWindow(frame.right - frame.left, frame.bottom - frame.top, ToPixelRect(centreOn),
                     ToPixelRect(monitor.rcWork));
}

struct DialogSearch {
  DWORD processId;
  HWND owner;
  const wchar_t* title;
  HWND found;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<DialogSearch*>(parameter);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId != search.processId || !IsWindowVisible(window) || ClassOf(window) != L"#32770" ||
      GetWindow(window, GW_OWNER) != search.owner ||
      (search.title && TextOf(window) != search.title)) {
    return TRUE;
  }
  search.found = window;
  return FALSE;
}

// The program under test, started from its own directory.
class Program {
 public:
  explicit Program(const std::wstring& exe) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process_)) {
      return;
    }
    WaitFor([this] {
      main_ = FindOwnedDialog(nullptr, L"Brindlemoor");
      return main_ != nullptr;
    });
    // The list's items live in the program: so do the structures that ask for them.
    remote_ = static_cast<char*>(VirtualAllocEx(process_.hProcess, nullptr, kRemoteSize,
                                                MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  }
  ~Program() {
    if (!process_.hProcess) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      if (remote_) VirtualFreeEx(process_.hProcess, remote_, 0, MEM_RELEASE);
      TerminateProcess(process_.hProcess, 1);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return main_ != nullptr && remote_ != nullptr; }
  HWND Main() const { return main_; }
  HWND Control(int id) const { return GetDlgItem(main_, id); }
  HWND List() const { return Control(res::IDC_DEVICE_TABLE); }
  HWND Editor() const { return Control(res::IDC_CELL_EDITOR); }

  // Returns once the window's thread has handled everything posted to it
  // before. A sent message alone would overtake posted ones: the marker is a
  // posted setting nothing uses (the list's hover time, which only matters
  // for hover selection), read back until it has arrived.
  void Sync() const {
    const LPARAM marker = ++syncCount_ + 100000;
    PostMessageW(List(), LVM_SETHOVERTIME, 0, marker);
    WaitFor([&] {
      DWORD_PTR hoverTime = 0;
      SendMessageTimeoutW(List(), LVM_GETHOVERTIME, 0, 0, SMTO_NORMAL, 60000, &hoverTime);
      return static_cast<LPARAM>(hoverTime) == marker;
    });
  }

  HWND Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(process_.dwThreadId, &info);
    return info.hwndFocus;
  }

  // A visible dialog of the program owned by `owner` (a top-level one for
  // null), with `title` when given.
  HWND FindOwnedDialog(HWND owner, const wchar_t* title) const {
    DialogSearch search{process_.dwProcessId, owner, title, nullptr};
    EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  HWND WaitForBox() const {
    HWND box = nullptr;
    WaitFor([&] {
      box = FindOwnedDialog(main_, nullptr);
      return box != nullptr;
    });
    return box;
  }

  // Waits for the message box, closes it with OK and returns its text.
  std::wstring TakeMessage() const {
    const HWND box = WaitForBox();
    if (!box) return L"(no message box)";
    std::wstring text = TextOf(GetDlgItem(box, 0xFFFF));
    lastBoxTitle_ = TextOf(box);
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    WaitFor([box] { return !IsWindow(box); });
    Sync();
    return text;
  }
  const std::wstring& LastBoxTitle() const { return lastBoxTitle_; }

  bool NoBox() const {
    Sync();
    return FindOwnedDialog(main_, nullptr) == nullptr;
  }

  void Press(int id) const { PostMessageW(Control(id), BM_CLICK, 0, 0); }

  void Key(HWND window, UINT key) const {
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
    Sync();
  }

  // A key pressed on the keyboard, which reaches the window with the focus.
  void RealKey(WORD key) const {
    SetForegroundWindow(main_);
    INPUT keys[2] = {};
    for (INPUT& input : keys) {
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = key;
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
    Sync();
  }

  // A key pressed with Ctrl held down, on the keyboard.
  void RealCtrlKey(WORD key) const { RealKeyWith(VK_CONTROL, key); }

  // A key pressed with `modifier` (Ctrl, Shift) held down, on the keyboard.
  void RealKeyWith(WORD modifier, WORD key) const {
    SetForegroundWindow(main_);
    const WORD order[] = {modifier, key, key, modifier};
    INPUT keys[4] = {};
    for (int i = 0; i < 4; ++i) {
      keys[i].type = INPUT_KEYBOARD;
      keys[i].ki.wVk = order[i];
      if (i >= 2) keys[i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendInput(4, keys, sizeof(INPUT));
  }

  void Type(HWND window, std::wstring_view text) const {
    for (const wchar_t c : text) PostMessageW(window, WM_CHAR, c, 1);
    Sync();
  }

  int RowCount() const { return static_cast<int>(SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0)); }

  std::wstring Cell(int row, int column) const {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = reinterpret_cast<LPWSTR>(remote_ + kTextOffset);
    item.cchTextMax = kTextChars;
    Write(0, &item, sizeof item);
    SendMessageW(List(), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote_));
    return ReadText();
  }

  std::vector<std::wstring> Headings() const {
    const auto header = reinterpret_cast<HWND>(SendMessageW(List(), LVM_GETHEADER, 0, 0));
    const int count = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    std::vector<std::wstring> headings;
    for (int column = 0; column < count; ++column) {
      LVCOLUMNW info{};
      info.mask = LVCF_TEXT;
      info.pszText = reinterpret_cast<LPWSTR>(remote_ + kTextOffset);
      info.cchTextMax = kTextChars;
      Write(0, &info, sizeof info);
      SendMessageW(List(), LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(remote_));
      headings.push_back(ReadText());
    }
    return headings;
  }

  // The cell's rectangle in the list's client coordinates.
  RECT CellRect(int row, int column) const {
    RECT rect{};
    rect.top = column;
    rect.left = LVIR_BOUNDS;
    Write(0, &rect, sizeof rect);
    SendMessageW(List(), LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(remote_));
    Read(0, &rect, sizeof rect);
    return rect;
  }

  void SelectRow(int row) const {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    Write(0, &item, sizeof item);
    SendMessageW(List(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(remote_));
  }

  int SelectedRow() const {
    return static_cast<int>(SendMessageW(List(), LVM_GETNEXTITEM, -1, LVNI_SELECTED));
  }

  // A real double click on the cell's middle.
  void DoubleClickCell(int row, int column) const {
    RECT cell = CellRect(row, column);
    MapWindowPoints(List(), nullptr, reinterpret_cast<POINT*>(&cell), 2);
    ClickAt((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2, 2);
    WaitFor([this] { return IsWindowVisible(Editor()) != FALSE; });
    Sync();
  }

  // A real click on the middle of a control.
  void Click(HWND control) const {
    const RECT rect = WindowRect(control);
    ClickAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, 1);
  }

  // A real drag with the left button held down, between two points of the screen.
  void Drag(POINT from, POINT to) const {
    SetForegroundWindow(main_);
    SetCursorPos(from.x, from.y);
    INPUT steps[3] = {};
    for (INPUT& step : steps) step.type = INPUT_MOUSE;
    steps[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    // Absolute moves count in 65536ths of the screen.
    steps[1].mi.dx = MulDiv(to.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    steps[1].mi.dy = MulDiv(to.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    steps[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    steps[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(3, steps, sizeof(INPUT));
  }

  bool Exited() const { return WaitForSingleObject(process_.hProcess, 30000) == WAIT_OBJECT_0; }

 private:
  static constexpr std::size_t kRemoteSize = 4096;
  static constexpr std::size_t kTextOffset = 512;
  static constexpr int kTextChars = 1024;

  void ClickAt(int x, int y, int clicks) const {
    SetForegroundWindow(main_);
    SetCursorPos(x, y);
    INPUT buttons[4] = {};
    for (int i = 0; i < 2 * clicks; ++i) {
      buttons[i].type = INPUT_MOUSE;
      buttons[i].mi.dwFlags = i % 2 == 0 ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    }
    SendInput(static_cast<UINT>(2 * clicks), buttons, sizeof(INPUT));
  }

  void Write(std::size_t offset, const void* data, std::size_t size) const {
    WriteProcessMemory(process_.hProcess, remote_ + offset, data, size, nullptr);
  }
  void Read(std::size_t offset, void* data, std::size_t size) const {
    ReadProcessMemory(process_.hProcess, remote_ + offset, data, size, nullptr);
  }
  std::wstring ReadText() const {
    std::wstring text(kTextChars, L'\0');
    Read(kTextOffset, text.data(), kTextChars * sizeof(wchar_t));
    text.resize(text.find(L'\0'));
    return text;
  }

  PROCESS_INFORMATION process_{};
  HWND main_ = nullptr;
  char* remote_ = nullptr;
  mutable std::wstring lastBoxTitle_;
  mutable LPARAM syncCount_ = 0;
};

// Requests of one kind the simulator has logged so far.
int LoggedRequests(const std::wstring& log, std::string_view command, std::string_view to = {}) {
  std::ifstream file{std::filesystem::path(log)};
  int count = 0;
  for (std::string line; std::getline(file, line);) {
    if (line.rfind(std::string(command) + " (", 0) == 0 &&
        (to.empty() || line.ends_with(" to " + std::string(to)))) {
      ++count;
    }
  }
  return count;
}

std::wstring PrepareCopy(const std::wstring& exe, const std::wstring& workDir,
                         const std::wstring& name, std::optional<std::string> config) {
  const std::wstring dir = workDir + L"\\" + name;
  CreateDirectoryW(workDir.c_str(), nullptr);
  CreateDirectoryW(dir.c_str(), nullptr);
  const std::wstring copy = dir + L"\\brindlemoor.exe";
  CopyFileW(exe.c_str(), copy.c_str(), FALSE);
  const std::wstring ini = dir + L"\\config.ini";
  DeleteFileW(ini.c_str());
  if (config) std::ofstream(std::filesystem::path(ini), std::ios::binary) << *config;
  return copy;
}

// Reads a DLGTEMPLATEEX resource: the dialog and its controls as built.
class TemplateReader {
 public:
  explicit TemplateReader(const void* data) : at_(static_cast<const WORD*>(data)) {}
  WORD Word() { return *at_++; }
  DWORD Dword() {
    const DWORD low = Word();
    return low | static_cast<DWORD>(Word()) << 16;
  }
  short Short() { return static_cast<short>(Word()); }
  // A text, or an ordinal as "#N", or nothing.
  std::wstring TextOrOrdinal() {
    if (*at_ == 0xFFFF) {
      ++at_;
      return L"#" + std::to_wstring(Word());
    }
    std::wstring text;
    while (*at_ != 0) text += static_cast<wchar_t>(*at_++);
    ++at_;
    return text;
  }
  void AlignToDword() {
    while (reinterpret_cast<std::uintptr_t>(at_) % 4 != 0) ++at_;
  }
  void Skip(std::size_t bytes) { at_ += (bytes + 1) / 2; }

 private:
  const WORD* at_;
};

void CheckTemplate(HMODULE module, const res::DialogTemplate& expected) {
  const std::string what = "template " + std::to_string(expected.id);
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(expected.id), RT_DIALOG);
  Check(found != nullptr, what + ": present");
  if (!found) return;
  TemplateReader reader(LockResource(LoadResource(module, found)));
  const WORD version = reader.Word();
  const WORD signature = reader.Word();
  Check(version == 1 && signature == 0xFFFF, what + ": an extended template");
  reader.Dword();  // help id
  reader.Dword();  // extended style
  const DWORD style = reader.Dword();
  const WORD count = reader.Word();
  const res::DialogRect size{reader.Short(), reader.Short(), reader.Short(), reader.Short()};
  Check(size.width == expected.width && size.height == expected.height, what + ": size");
  reader.TextOrOrdinal();  // menu
  reader.TextOrOrdinal();  // class
  CheckText(reader.TextOrOrdinal(), expected.caption, what + ": caption");
  Check((style & DS_SETFONT) != 0, what + ": has a font");
  const int points = reader.Word();
  reader.Word();  // weight
  reader.Word();  // italic, character set
  CheckText(reader.TextOrOrdinal(), expected.fontFamily, what + ": font");
  Check(points == expected.fontPointSize, what + ": font size");
  Check(count == expected.controls.size(), what + ": " + std::to_string(count) + " controls");
  for (std::size_t i = 0; i < std::min<std::size_t>(count, expected.controls.size()); ++i) {
    const res::ControlTemplate& control = expected.controls[i];
    const std::string name = what + " control " + std::to_string(i);
    reader.AlignToDword();
    reader.Dword();  // help id
    reader.Dword();  // extended style
    reader.Dword();  // style
    const res::DialogRect rect{reader.Short(), reader.Short(), reader.Short(), reader.Short()};
    const int id = static_cast<int>(reader.Dword());
    reader.TextOrOrdinal();  // class
    const std::wstring text = reader.TextOrOrdinal();
    reader.Skip(reader.Word());
    Check(id == control.id, name + ": id " + std::to_string(id));
    Check(rect.x == control.rect.x && rect.y == control.rect.y &&
              rect.width == control.rect.width && rect.height == control.rect.height,
          name + ": place and size");
    // An icon names its resource; every other control shows its caption.
    const std::string_view expectedText =
        control.kind == res::ControlKind::kIcon ? std::string_view("#128") : control.caption;
    CheckText(text, expectedText, name + ": text");
  }
}

// The resources built into the executable hold what res/ says.
void CheckResources(const std::wstring& exe) {
  const HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  Check(module != nullptr, "resources: the executable loads as data");
  if (!module) return;
  CheckTemplate(module, res::kMainDialog);
  CheckTemplate(module, res::kAboutDialog);
  CheckTemplate(module, res::kRangesDialog);
  struct Text {
    int id;
    std::string_view text;
  };
  for (const Text& text :
       {Text{res::IDS_ABOUTBOX, res::kAboutMenuText},
        Text{res::IDP_SOCKETS_INIT_FAILED, res::kSocketsInitFailed},
        Text{res::IDS_EXPORT, res::kExportMenuText}, Text{res::IDS_RANGES, res::kRangesMenuText},
        Text{res::IDS_REFRESH, res::kRefreshMenuText}}) {
    wchar_t buffer[256] = {};
    LoadStringW(module, static_cast<UINT>(text.id), buffer, 256);
    CheckText(buffer, text.text, "string " + std::to_string(text.id));
  }
  Check(FindResourceW(module, MAKEINTRESOURCEW(res::IDR_MAINFRAME), RT_GROUP_ICON) != nullptr,
        "resources: icon 128");
  FreeLibrary(module);
}

// The columns keep their widths: the header is disabled, so that a real drag
// on the SEQ/SN divider moves nothing.
void CheckFixedColumns(const Program& program) {
  const auto header = reinterpret_cast<HWND>(SendMessageW(program.List(), LVM_GETHEADER, 0, 0));
  Check(header && !IsWindowEnabled(header), "fixed columns: the header is disabled");
  if (!header) return;
  const RECT strip = WindowRect(header);
  const auto width = [&](int column) {
    return static_cast<int>(SendMessageW(program.List(), LVM_GETCOLUMNWIDTH, column, 0));
  };
  const POINT divider{strip.left + width(0), (strip.top + strip.bottom) / 2};
  program.Drag(divider, {divider.x + 70, divider.y});
  // A click on Set follows the drag through the same input queue: once its
  // message shows, the drag has been handled.
  program.Click(program.Control(res::IDC_SET));
  CheckText(program.TakeMessage(), "Select a device please!",
            "fixed columns: a click after the drag");
  Check(width(0) == 40 && width(1) == 140,
        "fixed columns: SEQ " + std::to_string(width(0)) + " px, SN " + std::to_string(width(1)) +
            " px after a drag on their divider (expected 40 and 140)");
}

// Captions, headings, title and placement in each language setting.
void CheckLanguages(const std::wstring& exe, const std::wstring& workDir) {
  struct Case {
    const wchar_t* name;
    std::optional<std::string> config;
    int language;
    const char* captions[3];
  };
  const Case cases[] = {
      {L"chinese", "[System]\r\nLanguage=10\r\n", 10, {"扫  描", "设  置", "设备重启"}},
      {L"english", "[system]\r\nlanguage=11\r\n", 11, {"Scan", "Set", "Reboot"}},
      {L"other", "[System]\r\nLanguage=12\r\n", 12, {"Button1", "Button1", "Button1"}},
      {L"none", std::nullopt, 0, {"Button1", "Button1", "Button1"}},
  };
  for (const Case& c : cases) {
    const std::string name = Narrow(c.name);
    Program program(PrepareCopy(exe, workDir, c.name, c.config));
    Check(program.Started(), name + ": the window opens");
    if (!program.Started()) continue;
    CheckText(TextOf(program.Main()), "Brindlemoor", name + ": title");
    const int ids[] = {res::IDC_SCAN, res::IDC_SET, res::IDC_REBOOT};
    for (int i = 0; i < 3; ++i) {
      CheckText(TextOf(program.Control(ids[i])), c.captions[i], name + ": caption");
    }
    const auto columns = DeviceColumnsFor(c.language);
    const std::vector<std::wstring> headings = program.Headings();
    Check(headings.size() == columns.size(), name + ": " + std::to_string(headings.size()) +
                                                 " columns, expected " +
                                                 std::to_string(columns.size()));
    for (std::size_t i = 0; i < std::min(headings.size(), columns.size()); ++i) {
      CheckText(headings[i], columns[i].heading, name + ": heading");
    }
    Check(!IsWindowVisible(program.Editor()), name + ": the editor is hidden");
    Check(program.Focus() == program.Control(res::IDC_SCAN), name + ": Scan has the focus");
    if (c.language == 11) CheckFixedColumns(program);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(program.Main(), MONITOR_DEFAULTTONEAREST), &monitor);
    const PixelPoint expected = ExpectedTopLeft(program.Main(), monitor.rcWork);
    const RECT frame = WindowRect(program.Main());
    Check(frame.left == expected.x && frame.top == expected.y,
          name + ": the window opens centred on its screen");
    // Esc with the focus on a button ends the program.
    program.Key(program.Focus(), VK_ESCAPE);
    Check(program.Exited(), name + ": Esc closes the window");
  }
}

struct Device {
  const char* serial;
  const char* dhcp;
  const char* staticIp;
  const char* mac;
  const char* liveIp;
};

// The simulator's three devices.
constexpr Device kDevices[] = {
    {"BM000001", "0", "192.168.1.101", "02:00:00:00:00:01", "198.18.1.1"},
    {"BM000002", "1", "192.168.1.102", "02:00:00:00:00:02", "198.18.1.2"},
    {"BM000003", "0", "192.168.1.103", "02:00:00:00:00:03", "198.18.1.3"},
};

int RowOf(const Program& program, std::string_view liveIp) {
  for (int row = 0; row < program.RowCount(); ++row) {
    if (Narrow(program.Cell(row, 5)) == liveIp) return row;
  }
  return -1;
}

enum class ScanBy { kEnterOnFocus, kClick };

void CheckScan(const Program& program, const char* serialOfSecond, ScanBy by) {
  if (by == ScanBy::kEnterOnFocus) {
    // Enter presses the button with the focus, Scan's from the start.
    Check(program.Focus() == program.Control(res::IDC_SCAN), "Scan: it has the focus");
    program.Key(program.Focus(), VK_RETURN);
  } else {
    program.Press(res::IDC_SCAN);
  }
  // While it runs, the window stays free: Scan reads Stop, Set and Reboot
  // wait, the title tells the progress.
  const HWND scan = program.Control(res::IDC_SCAN);
  Check(WaitFor([&] {
          const std::string text = Narrow(TextOf(scan));
          return text == "Stop" || text == "停止";
        }),
        "Scan: the button reads Stop while the scan runs");
  Check(!IsWindowEnabled(program.Control(res::IDC_SET)) &&
            !IsWindowEnabled(program.Control(res::IDC_REBOOT)),
        "Scan: Set and Reboot are disabled while it runs");
  const std::string title = Narrow(TextOf(program.Main()));
  Check(title.rfind("Brindlemoor \xE2\x80\x94 Scanning: pass ", 0) == 0,
        "Scan: the title tells the progress: \"" + title + "\"");
  CheckText(program.TakeMessage(), "3 device found！", "Scan: message");
  Check(Narrow(TextOf(scan)) != "Stop" && Narrow(TextOf(scan)) != "停止" &&
            IsWindowEnabled(program.Control(res::IDC_SET)),
        "Scan: the buttons are back once it ended");
  CheckText(TextOf(program.Main()), "Brindlemoor", "Scan: the title is the caption again");
  CheckText(program.LastBoxTitle(), "brindlemoor", "Scan: message box title");
  Check(program.RowCount() == 3, "Scan: 3 rows, got " + std::to_string(program.RowCount()));
  for (int row = 0; row < program.RowCount(); ++row) {
    CheckText(program.Cell(row, 0), std::to_string(row + 1), "Scan: sequence number");
  }
  for (const Device& device : kDevices) {
    const int row = RowOf(program, device.liveIp);
    Check(row >= 0, std::string("Scan: a row for ") + device.liveIp);
    if (row < 0) continue;
    const bool second = std::string_view(device.liveIp) == kDevices[1].liveIp;
    const char* cells[] = {second ? serialOfSecond : device.serial, device.dhcp, device.staticIp,
                           device.mac};
    for (int column = 1; column <= 4; ++column) {
      CheckText(program.Cell(row, column), cells[column - 1],
                std::string("Scan: ") + device.liveIp + " column " + std::to_string(column));
    }
  }
}

// Whether the editor is open over the cell, with the focus and the cell's
// text; waits for it first, as keys arrive after posted messages.
bool CheckEditorOver(const Program& program, int row, int column, const std::string& what) {
  // Over the cell, one pixel beyond it on each side, as wide as the column plus two.
  RECT cell{};
  RECT editor{};
  int columnWidth = 0;
  const auto over = [&] {
    cell = program.CellRect(row, column);
    MapWindowPoints(program.List(), nullptr, reinterpret_cast<POINT*>(&cell), 2);
    editor = WindowRect(program.Editor());
    columnWidth = static_cast<int>(SendMessageW(program.List(), LVM_GETCOLUMNWIDTH, column, 0));
    return editor.left == cell.left - 1 && editor.top == cell.top - 1 &&
           editor.right - editor.left == columnWidth + 2 &&
           editor.bottom - editor.top == cell.bottom - cell.top + 2;
  };
  WaitFor([&] {
    return IsWindowVisible(program.Editor()) && program.Focus() == program.Editor() && over();
  });
  const bool shown = IsWindowVisible(program.Editor()) != FALSE;
  Check(shown, what + ": the editor opens");
  if (!shown) return false;
  Check(program.Focus() == program.Editor(), what + ": the editor has the focus");
  CheckText(TextOf(program.Editor()), Narrow(program.Cell(row, column)),
            what + ": the editor shows the cell");
  Check(over(),
        what + ": the editor " + RectText(editor) + " lies over the cell " + RectText(cell));
  return true;
}

// Opens the editor on a cell by a double click; true when it opened over it.
bool OpenEditor(const Program& program, int row, int column, const std::string& what) {
  program.DoubleClickCell(row, column);
  return CheckEditorOver(program, row, column, what);
}

void ReplaceEditorText(const Program& program, std::wstring_view text) {
  SendMessageW(program.Editor(), EM_SETSEL, 0, -1);
  program.Type(program.Editor(), text);
}

std::string ReadFile(const std::wstring& path) {
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().wstring());
  }
  return names;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The save dialog's file name box: a combo box from Windows XP on, an edit
// box in the older layout Wine keeps.
HWND FileNameBox(HWND dialog) {
  const HWND combo = GetDlgItem(dialog, cmb13);
  return combo ? combo : GetDlgItem(dialog, edt1);
}

// Whether an exported file lists the rows as the window shows them: the
// headings and the six cells of each row in CSV; each row's texts in JSON.
// The exact bytes of both forms are the core's, tested there.
void CheckExportedRows(const Program& program, const std::string& file, bool csv,
                       const std::string& what) {
  const auto rows = static_cast<std::size_t>(program.RowCount());
  if (csv) {
    // After the byte order mark that makes Excel read it as UTF-8.
    Check(file.rfind("\xEF\xBB\xBFSEQ,SN,DHCP,STATIC IP,MAC,LIVE IP,ADAPTER,ADAPTER IP,RANGE\r\n",
                     0) == 0,
          what + ": the CSV headings");
    Check(Occurrences(file, "\r\n") == rows + 1, what + ": a CSV record for each row");
  } else {
    Check(file.rfind("[\r\n", 0) == 0, what + ": a JSON array");
    Check(Occurrences(file, "\"seq\": ") == rows, what + ": a JSON object for each row");
  }
  const char* keys[] = {"seq", "sn", "dhcp", "static_ip", "mac", "live_ip"};
  for (int row = 0; row < program.RowCount(); ++row) {
    std::string record = "\r\n";
    for (int column = 0; column < 6; ++column) {
      const std::string cell = Narrow(program.Cell(row, column));
      record += cell + ",";
      if (!csv) {
        Check(file.find(std::string("\"") + keys[column] + "\": \"" + cell + "\"") !=
                  std::string::npos,
              what + ": row " + std::to_string(row) + " " + keys[column]);
      }
    }
    if (csv) Check(file.find(record) != std::string::npos, what + ": row " + std::to_string(row));
  }
}

// Export through the real save dialog, opened from the system menu and by
// Ctrl+S wherever the focus is, and cancelled.
void CheckExport(const Program& program, const std::wstring& workDir) {
  const int third = RowOf(program, kDevices[2].liveIp);
  struct Case {
    const char* name;
    std::function<void()> open;
    int filter;              // 0 CSV, 1 JSON, -1 Cancel
    const wchar_t* written;  // what the name "devices" becomes
  };
  const Case cases[] = {
      {"system menu", [&] { PostMessageW(program.Main(), WM_SYSCOMMAND, res::IDM_EXPORT, 0); }, 0,
       L"devices.csv"},
      {"Ctrl+S on the list",
       [&] {
         SendMessageW(program.Main(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(program.List()),
                      TRUE);
         program.RealCtrlKey('S');
       },
       1, L"devices.json"},
      // The edit is settled first, and the file holds it.
      {"Ctrl+S in the cell editor",
       [&] {
         if (third >= 0 && OpenEditor(program, third, 3, "Export from the editor")) {
           ReplaceEditorText(program, L"10.2.0.1");
         }
         program.RealCtrlKey('S');
       },
       0, L"devices.csv"},
      {"cancelled", [&] { program.RealCtrlKey('S'); }, -1, nullptr},
  };
  const std::string filterTexts[] = {"CSV (*.csv)", "JSON (*.json)"};
  int number = 0;
  for (const Case& c : cases) {
    const std::string what = std::string("Export (") + c.name + ")";
    const std::wstring folder = workDir + L"\\export-" + std::to_wstring(++number);
    CreateDirectoryW(folder.c_str(), nullptr);
    c.open();
    HWND dialog = nullptr;
    WaitFor([&] {
      dialog = program.FindOwnedDialog(program.Main(), nullptr);
      return dialog != nullptr;
    });
    Check(dialog != nullptr, what + ": the save dialog opens");
    if (!dialog) continue;
    const HWND types = GetDlgItem(dialog, cmb1);
    CheckText(TextOf(types), filterTexts[0], what + ": CSV is the file type at first");
    if (c.filter < 0) {
      PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    } else {
      // Both notifications a choice in the list makes: the dialog may
      // follow either.
      SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(c.filter), 0);
      for (const WORD notification : {CBN_SELCHANGE, CBN_SELENDOK}) {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, notification),
                     reinterpret_cast<LPARAM>(types));
      }
      CheckText(TextOf(types), filterTexts[c.filter], what + ": the file type chosen");
      const std::wstring name = folder + L"\\devices";
      SendMessageW(FileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
      PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    }
    Check(WaitFor([dialog] { return !IsWindow(dialog); }), what + ": the save dialog closes");
    Check(program.NoBox(), what + ": no message");
    Check(!IsWindowVisible(program.Editor()), what + ": no editor stays open");
    const std::vector<std::wstring> files = FilesIn(folder);
    if (!c.written) {
      Check(files.empty(), what + ": nothing is written");
      continue;
    }
    Check(files == std::vector<std::wstring>{c.written},
          what + ": " + Narrow(c.written) + " alone");
    CheckExportedRows(program, ReadFile(folder + L"\\" + c.written), c.filter == 0, what);
  }
  if (third >= 0) CheckText(program.Cell(third, 3), "10.2.0.1", "Export: the edit is kept");
}

void CheckDevices(const std::wstring& exe, const std::wstring& workDir, const std::wstring& log) {
  Program program(PrepareCopy(exe, workDir, L"devices", "[System]\r\nLanguage=11\r\n"));
  Check(program.Started(), "devices: the window opens");
  if (!program.Started()) return;

  CheckScan(program, kDevices[1].serial, ScanBy::kEnterOnFocus);

  // Set: a serial number edited in place travels to the row's device, which
  // shows it at the next scan.
  const int second = RowOf(program, kDevices[1].liveIp);
  if (second >= 0 && OpenEditor(program, second, 1, "Set")) {
    ReplaceEditorText(program, L"BMEDIT02");
    program.Key(program.Editor(), VK_RETURN);
    Check(!IsWindowVisible(program.Editor()), "Set: Enter closes the editor");
    Check(program.NoBox(), "Set: Enter commits without a message");
    Check(program.Focus() == program.List(), "Set: the list takes the focus back");
    CheckText(program.Cell(second, 1), "BMEDIT02", "Set: the cell takes the text");
    if (program.SelectedRow() != second) program.SelectRow(second);
    program.Press(res::IDC_SET);
    CheckText(program.TakeMessage(), "Success!", "Set: message");
    Check(LoggedRequests(log, "SET_CONFIG") == 1 &&
              LoggedRequests(log, "SET_CONFIG", kDevices[1].liveIp) == 1,
          "Set: one request, to the row's live address");
    CheckScan(program, "BMEDIT02", ScanBy::kClick);
  }

  // A refused edit: the press that settled it sends nothing, the next one does.
  const int first = RowOf(program, kDevices[0].liveIp);
  struct Press {
    const char* name;
    std::function<void()> press;
  };
  const Press presses[] = {
      {"BM_CLICK", [&] { program.Press(res::IDC_SET); }},
      {"mouse", [&] { program.Click(program.Control(res::IDC_SET)); }},
  };
  for (const Press& press : presses) {
    const std::string what = std::string("Refused edit (") + press.name + ")";
    if (first < 0 || !OpenEditor(program, first, 2, what)) continue;
    const int sent = LoggedRequests(log, "SET_CONFIG");
    const int sentToRow = LoggedRequests(log, "SET_CONFIG", kDevices[0].liveIp);
    ReplaceEditorText(program, L"7");
    press.press();
    CheckText(program.TakeMessage(), "Format error！", what + ": message");
    Check(program.NoBox(), what + ": the press is dropped");
    Check(LoggedRequests(log, "SET_CONFIG") == sent, what + ": nothing is sent");
    CheckText(program.Cell(first, 2), kDevices[0].dhcp, what + ": the cell keeps its text");
    Check(!IsWindowVisible(program.Editor()), what + ": the editor closes");
    program.SelectRow(first);
    press.press();
    CheckText(program.TakeMessage(), "Success!", what + ": the next press runs");
    Check(LoggedRequests(log, "SET_CONFIG", kDevices[0].liveIp) == sentToRow + 1,
          what + ": the next press sends the row");
  }

  // Esc abandons an edit without closing the window; Enter on the list does nothing.
  if (first >= 0 && OpenEditor(program, first, 3, "Esc in the editor")) {
    ReplaceEditorText(program, L"10.0.0.1");
    program.Key(program.Editor(), VK_ESCAPE);
    Check(IsWindow(program.Main()) && !IsWindowVisible(program.Editor()),
          "Esc in the editor: the editor closes, the window stays");
    CheckText(program.Cell(first, 3), kDevices[0].staticIp,
              "Esc in the editor: the cell keeps its text");
    Check(program.Focus() == program.List(), "Esc in the editor: the list takes the focus");
    program.Key(program.List(), VK_RETURN);
    Check(program.NoBox() && IsWindow(program.Main()), "Enter on the list does nothing");
  }

  // F2 on the list opens the editor on the selected row's SN; Tab commits
  // and moves it to the row's next cell, Shift+Tab back.
  if (first >= 0) {
    program.SelectRow(first);
    SendMessageW(program.Main(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(program.List()), TRUE);
    program.RealKey(VK_F2);
    if (CheckEditorOver(program, first, 1, "F2 on the list")) {
      ReplaceEditorText(program, L"BMKEY001");
      program.RealKey(VK_TAB);
      const bool moved = CheckEditorOver(program, first, 2, "Tab in the editor");
      CheckText(program.Cell(first, 1), "BMKEY001", "Tab in the editor: the cell takes the text");
      if (moved) {
        program.RealKeyWith(VK_SHIFT, VK_TAB);
        CheckEditorOver(program, first, 1, "Shift+Tab in the editor");
      }
      Check(program.NoBox(), "Tab in the editor: no message");
      program.Key(program.Editor(), VK_ESCAPE);
    }
  }

  // The table moving under an open edit settles it.
  const int third = RowOf(program, kDevices[2].liveIp);
  struct Move {
    const char* name;
    bool toWindow;  // else to the list
    UINT message;
    WPARAM wParam;
  };
  const Move moves[] = {
      {"scroll bar", false, WM_VSCROLL, SB_LINEDOWN},
      {"wheel", false, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA))},
      {"horizontal scroll bar", false, WM_HSCROLL, SB_LINERIGHT},
      {"window minimised", true, WM_SYSCOMMAND, SC_MINIMIZE},
  };
  const char* staticIps[] = {"10.1.0.1", "10.1.0.2", "10.1.0.3", "10.1.0.4"};
  static_assert(std::size(staticIps) == std::size(moves));
  for (std::size_t i = 0; i < std::size(moves) && third >= 0; ++i) {
    const std::string what = std::string("Table moved (") + moves[i].name + ")";
    if (!OpenEditor(program, third, 3, what)) continue;
    ReplaceEditorText(program, Widen(staticIps[i]));
    PostMessageW(moves[i].toWindow ? program.Main() : program.List(), moves[i].message,
                 moves[i].wParam, 0);
    Check(program.NoBox(), what + ": no message");
    Check(!IsWindowVisible(program.Editor()), what + ": the editor closes");
    CheckText(program.Cell(third, 3), staticIps[i], what + ": the edit is committed");
    if (IsIconic(program.Main())) {
      PostMessageW(program.Main(), WM_SYSCOMMAND, SC_RESTORE, 0);
      WaitFor([&] { return !IsIconic(program.Main()); });
    }
  }
  if (third >= 0 && OpenEditor(program, third, 4, "Scrolling a refused edit")) {
    ReplaceEditorText(program, L"not a mac");
    PostMessageW(program.List(), WM_VSCROLL, SB_LINEDOWN, 0);
    CheckText(program.TakeMessage(), "Format error！", "Scrolling a refused edit: message");
    CheckText(program.Cell(third, 4), kDevices[2].mac,
              "Scrolling a refused edit: the cell keeps its text");
    program.SelectRow(third);
    program.Press(res::IDC_SET);
    CheckText(program.TakeMessage(), "Success!", "Scrolling a refused edit: the next press runs");
  }

  // Space presses the button that has the focus.
  if (third >= 0) program.SelectRow(third);
  const HWND set = program.Control(res::IDC_SET);
  SendMessageW(program.Main(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(set), TRUE);
  const int setsToThird = LoggedRequests(log, "SET_CONFIG", kDevices[2].liveIp);
  program.Key(set, VK_SPACE);
  CheckText(program.TakeMessage(), "Success!", "Space on Set: message");
  Check(LoggedRequests(log, "SET_CONFIG", kDevices[2].liveIp) == setsToThird + 1,
        "Space on Set: the row is sent");

  // Tab order: Scan, Set, list, Reboot; the hidden editor is skipped.
  SendMessageW(program.Main(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(program.List()), TRUE);
  program.Key(program.List(), VK_TAB);
  const HWND reboot = program.Control(res::IDC_REBOOT);
  const HWND order[] = {reboot, program.Control(res::IDC_SCAN), program.Control(res::IDC_SET),
                        program.List(), reboot};
  for (std::size_t i = 0; i < std::size(order); ++i) {
    if (i > 0) program.Key(program.Focus(), VK_TAB);
    Check(program.Focus() == order[i], "Tab moves to control " +
                                           std::to_string(GetDlgCtrlID(order[i])) + " (at " +
                                           std::to_string(GetDlgCtrlID(program.Focus())) + ")");
  }

  // Enter presses the button that has the focus: Reboot.
  if (program.Focus() == reboot) {
    program.Key(reboot, VK_RETURN);
    CheckText(program.TakeMessage(), "Success，please scan again in a short while!",
              "Reboot: message");
    Check(LoggedRequests(log, "REBOOT") == 1 &&
              LoggedRequests(log, "REBOOT", kDevices[2].liveIp) == 1,
          "Reboot: one request, to the row's live address");
  }

  // The system menu's About entry, and F1.
  const std::wstring aboutTitle = Widen(res::kAboutDialog.caption);
  struct AboutOpener {
    const char* name;
    std::function<void()> open;
  };
  const AboutOpener openers[] = {
      {"system menu", [&] { PostMessageW(program.Main(), WM_SYSCOMMAND, res::IDM_ABOUTBOX, 0); }},
      {"F1", [&] { program.RealKey(VK_F1); }},
  };
  for (const AboutOpener& opener : openers) {
    const std::string what = std::string("About (") + opener.name + ")";
    opener.open();
    HWND about = nullptr;
    WaitFor([&] {
      about = program.FindOwnedDialog(program.Main(), aboutTitle.c_str());
      return about != nullptr;
    });
    Check(about != nullptr, what + ": the About box opens");
    if (!about) continue;
    std::vector<std::string> texts;
    for (HWND child = GetWindow(about, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      // The icon's static holds the icon's resource name, not a text.
      const bool icon = (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
      if (ClassOf(child) == L"Static" && !icon) texts.push_back(Narrow(TextOf(child)));
    }
    std::string shown;
    for (const std::string& text : texts) shown += " \"" + text + "\"";
    Check(texts == std::vector<std::string>{"Brindlemoor，1.0 版", "版权所有 (C) 2026"},
          what + ": its texts:" + shown);
    const PixelPoint expected = ExpectedTopLeft(about, WindowRect(program.Main()));
    const RECT frame = WindowRect(about);
    Check(frame.left == expected.x && frame.top == expected.y, what + ": centred over the window");
    PostMessageW(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
    Check(WaitFor([about] { return !IsWindow(about); }), what + ": OK closes it");
  }

  CheckExport(program, workDir);

  // Esc on the list ends the program.
  program.Key(program.List(), VK_ESCAPE);
  Check(program.Exited(), "Esc on the list closes the window");
}

// The colour the screen shows a few pixels into a cell, once it is
// `expected` or after a generous wait.
// The system menu's Ranges… and Refresh every 15 s: the dialog refuses what
// cannot be asked, config.ini keeps what it takes, the scan asks it; the
// refresh is checked, kept, and scans again by itself, telling nothing.
void CheckRangesAndRefresh(const std::wstring& exe, const std::wstring& workDir,
                           const std::wstring& log) {
  const std::wstring dir = workDir + L"\\ranges";
  Program program(PrepareCopy(exe, workDir, L"ranges", "[System]\r\nLanguage=11\r\n"));
  Check(program.Started(), "ranges: the window opens");
  if (!program.Started()) return;
  const std::wstring title = Widen(res::kRangesDialog.caption);
  PostMessageW(program.Main(), WM_SYSCOMMAND, res::IDM_RANGES, 0);
  HWND dialog = nullptr;
  WaitFor([&] {
    dialog = program.FindOwnedDialog(program.Main(), title.c_str());
    return dialog != nullptr;
  });
  Check(dialog != nullptr, "ranges: the system menu's entry opens the dialog");
  if (!dialog) return;
  const HWND edit = GetDlgItem(dialog, res::IDC_RANGES_EDIT);
  CheckText(TextOf(edit), "", "ranges: none at first");
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"10.77"));
  PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  HWND box = nullptr;
  WaitFor([&] {
    box = program.FindOwnedDialog(dialog, nullptr);
    return box != nullptr;
  });
  Check(box != nullptr, "ranges: a range that cannot be asked is told over the dialog");
  if (box) {
    const std::string refusal = Narrow(TextOf(GetDlgItem(box, 0xFFFF)));
    Check(refusal.rfind("Format error！", 0) == 0 &&
              refusal.find("10.77 is not an address range") != std::string::npos,
          "ranges: the refusal names the range: \"" + refusal + "\"");
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    WaitFor([box] { return !IsWindow(box); });
  }
  Check(IsWindow(dialog) != FALSE, "ranges: the dialog stays open after a refusal");
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"198.18.1.1-198.18.1.2\r\n"));
  PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  Check(WaitFor([dialog] { return !IsWindow(dialog); }), "ranges: OK takes them");
  CheckText(Widen(ReadFile(dir + L"\\config.ini")),
            "[System]\r\nLanguage=11\r\n[Scan]\r\nRanges=198.18.1.1-198.18.1.2\r\n",
            "ranges: config.ini keeps them beside the language");

  const int unicastsBefore = LoggedRequests(log, "DISCOVER", "198.18.1.1");
  program.Press(res::IDC_SCAN);
  CheckText(program.TakeMessage(), "3 device found！", "ranges: the scan's message");
  Check(LoggedRequests(log, "DISCOVER", "198.18.1.1") == unicastsBefore + 2,
        "ranges: each pass asked 198.18.1.1 itself");

  program.SelectRow(2);
  PostMessageW(program.Main(), WM_SYSCOMMAND, res::IDM_REFRESH, 0);
  program.Sync();
  // Its check mark is not looked at: under Wine, GetMenuState on the system
  // menu of another process's window answers -1.
  CheckText(Widen(ReadFile(dir + L"\\config.ini")),
            "[System]\r\nLanguage=11\r\n[Scan]\r\nRanges=198.18.1.1-198.18.1.2\r\nRefresh=1\r\n",
            "refresh: config.ini keeps it");
  const int broadcastsBefore = LoggedRequests(log, "DISCOVER", "255.255.255.255");
  // Its first scan comes 15 s after it was turned on.
  bool refreshed = false;
  for (int i = 0; i < 3 && !refreshed; ++i) {
    refreshed = WaitFor(
        [&] { return LoggedRequests(log, "DISCOVER", "255.255.255.255") >= broadcastsBefore + 2; });
  }
  Check(refreshed, "refresh: the window scans again by itself");
  Check(program.NoBox(), "refresh: and tells nothing");
  Check(program.RowCount() == 3 && program.SelectedRow() == 2,
        "refresh: the rows and the selection stay");
}

COLORREF CellColour(const Program& program, int row, int column, COLORREF expected) {
  RECT cell = program.CellRect(row, column);
  MapWindowPoints(program.List(), nullptr, reinterpret_cast<POINT*>(&cell), 2);
  COLORREF shown = CLR_INVALID;
  WaitFor([&] {
    const HDC screen = GetDC(nullptr);
    shown = GetPixel(screen, cell.left + 3, cell.top + 3);
    ReleaseDC(nullptr, screen);
    return shown == expected;
  });
  return shown;
}

std::string ColourText(COLORREF colour) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(colour), GetGValue(colour),
                GetBValue(colour));
  return text;
}

void CheckColour(const Program& program, int row, int column, COLORREF expected,
                 const std::string& what) {
  const COLORREF shown = CellColour(program, row, column, expected);
  Check(shown == expected,
        what + ": " + ColourText(shown) + " (expected " + ColourText(expected) + ")");
}

// Cells whose value another row shares are tinted, in both rows, and the
// tint goes from both once an edit ends the sharing; a selected row shows
// the selection instead.
void CheckConflicts(const std::wstring& exe, const std::wstring& workDir) {
  Program program(PrepareCopy(exe, workDir, L"conflicts", "[System]\r\nLanguage=11\r\n"));
  Check(program.Started(), "conflicts: the window opens");
  if (!program.Started()) return;
  program.Press(res::IDC_SCAN);
  CheckText(program.TakeMessage(), "3 device found！", "conflicts: Scan");
  const int first = RowOf(program, kDevices[0].liveIp);
  const int second = RowOf(program, kDevices[1].liveIp);
  const int third = RowOf(program, kDevices[2].liveIp);
  if (first < 0 || second < 0 || third < 0) return;
  const COLORREF tint =
      RGB(res::kConflictTint.red, res::kConflictTint.green, res::kConflictTint.blue);
  const COLORREF plain = GetSysColor(COLOR_WINDOW);

  // Both devices have DHCP off: the third is given the first's static address.
  if (!OpenEditor(program, third, 3, "conflicts: editing")) return;
  ReplaceEditorText(program, Widen(kDevices[0].staticIp));
  program.Key(program.Editor(), VK_RETURN);
  program.SelectRow(second);
  CheckColour(program, first, 3, tint, "conflicts: the first row's static address");
  CheckColour(program, third, 3, tint, "conflicts: the third row's static address");
  CheckColour(program, first, 4, plain, "conflicts: the first row's MAC");

  program.SelectRow(first);
  SendMessageW(program.Main(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(program.List()), TRUE);
  program.Sync();
  CheckColour(program, first, 3, GetSysColor(COLOR_HIGHLIGHT),
              "conflicts: the selected row shows the selection");

  if (!OpenEditor(program, third, 3, "conflicts: editing back")) return;
  ReplaceEditorText(program, Widen(kDevices[2].staticIp));
  program.Key(program.Editor(), VK_RETURN);
  program.SelectRow(second);
  CheckColour(program, first, 3, plain, "conflicts: the tint leaves the first row");
  CheckColour(program, third, 3, plain, "conflicts: the tint leaves the third row");

  program.Key(program.List(), VK_ESCAPE);
  Check(program.Exited(), "conflicts: Esc closes the window");
}

// Encodes the bitmap as a PNG file with the Windows Imaging Component.
bool WritePng(HBITMAP bitmap, const std::wstring& path) {
  using Microsoft::WRL::ComPtr;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICBitmap> source;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&factory))) &&
         SUCCEEDED(
             factory->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapIgnoreAlpha, &source)) &&
         SUCCEEDED(factory->CreateStream(&stream)) &&
         SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
         SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
         SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) &&
         SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) &&
         SUCCEEDED(frame->Initialize(nullptr)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
         SUCCEEDED(frame->WriteSource(source.Get(), nullptr)) && SUCCEEDED(frame->Commit()) &&
         SUCCEEDED(encoder->Commit());
}

// The window's pixels as the screen shows them, frame included.
bool CaptureWindow(HWND window, const std::wstring& path) {
  const RECT frame = WindowRect(window);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  const HGDIOBJ previous = SelectObject(memory, bitmap);
  const bool copied =
      BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY) != FALSE;
  SelectObject(memory, previous);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  const bool written = copied && WritePng(bitmap, path);
  DeleteObject(bitmap);
  return written;
}

void Screenshot(const std::wstring& exe, const std::wstring& workDir, const std::wstring& language,
                int devices, const std::wstring& png) {
  Program program(PrepareCopy(exe, workDir, L"screenshot-" + language,
                              "[System]\r\nLanguage=" + Narrow(language) + "\r\n"));
  Check(program.Started(), "screenshot: the window opens");
  if (!program.Started()) return;
  program.Press(res::IDC_SCAN);
  CheckText(program.TakeMessage(), messages::DevicesFound(devices), "screenshot: Scan");
  Check(program.RowCount() == devices, "screenshot: " + std::to_string(program.RowCount()) +
                                           " rows, expected " + std::to_string(devices));
  program.SelectRow(1);
  SendMessageW(program.Main(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(program.List()), TRUE);
  program.Sync();
  // Painting follows the posted messages; the window reaches the screen as
  // a whole, so once the selection shows there, so does everything else.
  CheckColour(program, 1, 3, GetSysColor(COLOR_HIGHLIGHT),
              "screenshot: the selected row shows the selection");
  Check(CaptureWindow(program.Main(), png), "screenshot: written to " + Narrow(png));
  program.Key(program.List(), VK_ESCAPE);
  Check(program.Exited(), "screenshot: Esc closes the window");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 7 && std::wstring_view(argv[1]) == L"--screenshot") {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Screenshot(argv[2], argv[3], argv[4], _wtoi(argv[5]), argv[6]);
    return failures == 0 ? 0 : 1;
  }
  if (argc != 4) {
    std::fprintf(
        stderr,
        "usage: window_driver BRINDLEMOOR_EXE WORK_DIR SIMULATOR_LOG\n"
        "       window_driver --screenshot BRINDLEMOOR_EXE WORK_DIR LANGUAGE DEVICES PNG\n");
    return 2;
  }
  CheckResources(argv[1]);
  CheckLanguages(argv[1], argv[2]);
  CheckDevices(argv[1], argv[2], argv[3]);
  CheckRangesAndRefresh(argv[1], argv[2], argv[3]);
  CheckConflicts(argv[1], argv[2]);
  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}

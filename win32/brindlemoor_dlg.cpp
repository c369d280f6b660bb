#include "win32/brindlemoor_dlg.h"

// After windows.h, which it needs.
#include <commdlg.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "presenter/background_command.h"
#include "res/conflict_tint.h"
#include "res/dialog_template.h"
#include "res/exchange_words.h"
#include "res/resource_ids.h"
#include "res/row_words.h"
#include "table/device_columns.h"
#include "text/cp936_text.h"
#include "text/utf16_text.h"
#include "win32/about_dlg.h"
#include "win32/ranges_dlg.h"
#include "win32/window_support.h"

namespace brindlemoor::win32 {
namespace {

// Posted once the input that settled an edit has been handled: a refusal
// only stops the press that caused it.
constexpr UINT kForgetRefusal = WM_APP + 1;
// The timer that drives a running command, and the one that refreshes.
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT_PTR kRefreshTimer = 2;

// Sent by comctl32 6 when the list starts to scroll; earlier versions only
// show it as the list's own scroll messages.
constexpr UINT kListBeginScroll = LVN_FIRST - 80;

// Horizontal wheels exist from Windows Vista on.
constexpr UINT kMouseHorizontalWheel = 0x020E;

constexpr wchar_t kDialogProperty[] = L"Brindlemoor.MainWindow";

// What Ctrl+S types: DC3, the control character of S.
constexpr WPARAM kCtrlSCharacter = 0x13;

}  // namespace

CBrindlemoorDlg::CBrindlemoorDlg(HINSTANCE instance, int language, WindowSettings& settings,
                                 ExchangeTiming timing)
    : instance_(instance),
      language_(language),
      presenter_(*this, std::make_unique<ExchangeCommandRunner>(kCommandWords, timing), settings) {}

CBrindlemoorDlg::~CBrindlemoorDlg() {
  presenter_.Table().SetObserver(nullptr);
  if (icon_) DestroyIcon(icon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
}

INT_PTR CBrindlemoorDlg::DoModal() {
  return DialogBoxParamW(instance_, MAKEINTRESOURCEW(res::IDD_BRINDLEMOOR_DIALOG), nullptr,
                         DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CBrindlemoorDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CBrindlemoorDlg*>(lParam);
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    self->dialog_ = dialog;
    self->OnInitDialog();
    // The focus is set: Scan, as the first control.
    return FALSE;
  }
  auto* self = reinterpret_cast<CBrindlemoorDlg*>(GetWindowLongPtrW(dialog, DWLP_USER));
  return self ? self->OnMessage(message, wParam, lParam) : FALSE;
}

void CBrindlemoorDlg::OnInitDialog() {
  list_ = GetDlgItem(dialog_, res::IDC_DEVICE_TABLE);
  editor_ = GetDlgItem(dialog_, res::IDC_CELL_EDITOR);
  scan_ = GetDlgItem(dialog_, res::IDC_SCAN);
  set_ = GetDlgItem(dialog_, res::IDC_SET);
  reboot_ = GetDlgItem(dialog_, res::IDC_REBOOT);

  icon_ =
      static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(res::IDR_MAINFRAME), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  smallIcon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(res::IDR_MAINFRAME),
                                             IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  SendMessageW(dialog_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(dialog_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

  // The editor opens over the list: just above it in the stacking order, so
  // that it is drawn over the list and Tab leaves it for the list.
  ShowWindow(editor_, SW_HIDE);
  SetWindowPos(editor_, set_, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  for (HWND control : {editor_, list_, scan_, set_, reboot_}) Subclass(control);

  ApplyButtonCaptions();
  SetupDeviceTable();
  AddExportEntry();
  AddRangesEntries();
  AddAboutEntry();
  presenter_.OnInitDialog();
  PlaceOnScreen(dialog_, nullptr);
  // The columns keep the widths they were given: the header takes neither
  // drags nor clicks.
  EnableWindow(ListView_GetHeader(list_), FALSE);
  // Through the dialog manager, so that Scan also becomes the button Enter presses.
  SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(scan_), TRUE);
}

void CBrindlemoorDlg::ApplyButtonCaptions() {
  const auto captions = res::ButtonCaptionsFor(language_);
  if (!captions) return;
  SetWindowTextW(scan_, Widen(captions->scan).c_str());
  SetWindowTextW(set_, Widen(captions->set).c_str());
  SetWindowTextW(reboot_, Widen(captions->reboot).c_str());
}

void CBrindlemoorDlg::SetupDeviceTable() {
  // The info tip names the adapter a row was found through. The scroll bars
  // are flat and without arrows: the wheel and the keys scroll.
  ListView_SetExtendedListViewStyle(
      list_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_INFOTIP | LVS_EX_FLATSB);
  DisableFlatScrollArrows(list_);
  const auto columns = DeviceColumnsFor(language_);
  for (std::size_t index = 0; index < columns.size(); ++index) {
    std::wstring heading = Widen(columns[index].heading);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = columns[index].alignment == ColumnAlignment::kCenter ? LVCFMT_CENTER : LVCFMT_LEFT;
    column.cx = columns[index].width;
    column.pszText = heading.data();
    column.iSubItem = static_cast<int>(index);
    SendMessageW(list_, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
  }
  presenter_.Table().SetObserver(this);
}

void CBrindlemoorDlg::AddExportEntry() {
  const std::wstring text = LoadText(instance_, res::IDS_EXPORT);
  HMENU menu = GetSystemMenu(dialog_, FALSE);
  if (text.empty() || !menu) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, res::IDM_EXPORT, text.c_str());
}

void CBrindlemoorDlg::AddRangesEntries() {
  HMENU menu = GetSystemMenu(dialog_, FALSE);
  if (!menu) return;
  AppendMenuW(menu, MF_STRING, res::IDM_RANGES, LoadText(instance_, res::IDS_RANGES).c_str());
  AppendMenuW(menu, MF_STRING | MF_UNCHECKED, res::IDM_REFRESH,
              LoadText(instance_, res::IDS_REFRESH).c_str());
}

void CBrindlemoorDlg::AddAboutEntry() {
  const std::wstring text = LoadText(instance_, res::IDS_ABOUTBOX);
  HMENU menu = GetSystemMenu(dialog_, FALSE);
  if (text.empty() || !menu) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, res::IDM_ABOUTBOX, text.c_str());
}

void CBrindlemoorDlg::Subclass(HWND control) {
  SetPropW(control, kDialogProperty, this);
  originals_[originalCount_++] = {
      control, reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                   control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc)))};
}

LRESULT CALLBACK CBrindlemoorDlg::ControlProc(HWND control, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  auto* self = static_cast<CBrindlemoorDlg*>(GetPropW(control, kDialogProperty));
  return self->OnControlMessage(control, message, wParam, lParam);
}

LRESULT CBrindlemoorDlg::CallOriginal(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto original =
      std::find_if(originals_, originals_ + originalCount_,
                   [control](const Original& entry) { return entry.control == control; });
  return CallWindowProcW(original->proc, control, message, wParam, lParam);
}

LRESULT CBrindlemoorDlg::OnControlMessage(HWND control, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  if (message == WM_NCDESTROY) {
    RemovePropW(control, kDialogProperty);
    return CallOriginal(control, message, wParam, lParam);
  }
  // Ctrl+S exports wherever the focus is: a dialog has no accelerator table,
  // and every control of this one passes through here. With Alt too it is
  // AltGr, which types a character on some keyboards.
  if (message == WM_KEYDOWN && wParam == 'S' && GetKeyState(VK_CONTROL) < 0 &&
      GetKeyState(VK_MENU) >= 0 && GetKeyState(VK_SHIFT) >= 0) {
    presenter_.OnExport();
    return 0;
  }
  // The character Ctrl+S also makes would only beep in the editor.
  if (message == WM_CHAR && wParam == kCtrlSCharacter) return 0;
  if (control == editor_) {
    const bool enterOrEsc = wParam == VK_RETURN || wParam == VK_ESCAPE;
    // Tab and Shift+Tab; with Ctrl or Alt it is another key.
    const auto isTab = [](WPARAM key) {
      return key == VK_TAB && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
    };
    switch (message) {
      case WM_GETDLGCODE: {
        // Enter, Esc and Tab belong to the editor, not to the dialog's
        // buttons and focus order.
        const auto* keyMessage = reinterpret_cast<const MSG*>(lParam);
        const LRESULT code = CallOriginal(control, message, wParam, lParam);
        if (keyMessage && keyMessage->message == WM_KEYDOWN &&
            (keyMessage->wParam == VK_RETURN || keyMessage->wParam == VK_ESCAPE ||
             isTab(keyMessage->wParam))) {
          return code | DLGC_WANTALLKEYS | DLGC_WANTTAB;
        }
        return code;
      }
      case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
          OnEditorKillFocus();
          return 0;
        }
        if (wParam == VK_ESCAPE) {
          presenter_.OnEditorAbandon();
          return 0;
        }
        if (isTab(wParam)) {
          presenter_.OnEditorTab(GetKeyState(VK_SHIFT) < 0 ? CellStep::kPrevious : CellStep::kNext);
          return 0;
        }
        break;
      case WM_CHAR:
        // Their characters would only beep.
        if (enterOrEsc || wParam == L'\n' || wParam == L'\t') return 0;
        break;
      default:
        break;
    }
  } else if (control == list_) {
    switch (message) {
      case WM_KEYDOWN:
        if (wParam == VK_F2 && presenter_.OnTableKey(TableKey::kF2)) return 0;
        break;
      case WM_VSCROLL:
      case WM_HSCROLL:
      case WM_MOUSEWHEEL:
      case kMouseHorizontalWheel:
        // The editor stands over one cell; once the table moves under it,
        // it would stand over another. The edit is settled first.
        OnEditorKillFocus();
        break;
      default:
        break;
    }
  } else if (message == WM_LBUTTONDOWN) {
    // Taking the focus settles an open edit; when it is refused, the press
    // is dropped before the button can report it.
    const LRESULT result = CallOriginal(control, message, wParam, lParam);
    if (presenter_.DropPressAfterRefusal()) {
      if (GetCapture() == control) ReleaseCapture();
      SendMessageW(control, BM_SETSTATE, FALSE, 0);
    }
    return result;
  }
  return CallOriginal(control, message, wParam, lParam);
}

INT_PTR CBrindlemoorDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY:
      // A dialog procedure hands a notification's result back this way.
      SetWindowLongPtrW(dialog_, DWLP_MSGRESULT, OnNotify(*reinterpret_cast<NMHDR*>(lParam)));
      return TRUE;
    case kForgetRefusal:
      presenter_.ForgetRefusal();
      return TRUE;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == static_cast<WPARAM>(res::IDM_ABOUTBOX)) {
        OnAbout();
        return TRUE;
      }
      if ((wParam & 0xFFF0) == static_cast<WPARAM>(res::IDM_EXPORT)) {
        presenter_.OnExport();
        return TRUE;
      }
      if ((wParam & 0xFFF0) == static_cast<WPARAM>(res::IDM_RANGES)) {
        presenter_.OnRanges();
        return TRUE;
      }
      if ((wParam & 0xFFF0) == static_cast<WPARAM>(res::IDM_REFRESH)) {
        presenter_.OnToggleRefresh();
        return TRUE;
      }
      return FALSE;
    case WM_HELP:
      // There is no help file: F1 opens the About box instead.
      OnAbout();
      return TRUE;
    case WM_SIZE:
      // The editor would stand over nothing while the window is minimised.
      if (wParam == SIZE_MINIMIZED) OnEditorKillFocus();
      return FALSE;
    case WM_PAINT:
      return PaintMinimised() ? TRUE : FALSE;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(icon_);
    case WM_TIMER:
      if (wParam == kTickTimer) presenter_.OnTick();
      if (wParam == kRefreshTimer) presenter_.OnRefreshTimer();
      return TRUE;
    case WM_SETCURSOR:
      // Working in the background: the window still takes the mouse. A
      // refresh goes unseen.
      if (state_ == CommandState::kIdle || state_ == CommandState::kRefreshing ||
          LOWORD(lParam) != HTCLIENT)
        return FALSE;
      SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
      SetWindowLongPtrW(dialog_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_CLOSE:
      Close();
      return TRUE;
    default:
      return FALSE;
  }
}

void CBrindlemoorDlg::OnCommand(int id, int code) {
  switch (id) {
    case IDCANCEL:
      // Esc closes the window, except in the editor, where it abandons the edit.
      if (GetFocus() != editor_) Close();
      return;
    case res::IDC_CELL_EDITOR:
      if (code == EN_KILLFOCUS) OnEditorKillFocus();
      return;
    case res::IDC_SCAN:
    case res::IDC_SET:
    case res::IDC_REBOOT:
      if (code != BN_CLICKED || presenter_.DropPressAfterRefusal()) return;
      if (id == res::IDC_SCAN) presenter_.OnScan();
      if (id == res::IDC_SET) presenter_.OnSetConfig();
      if (id == res::IDC_REBOOT) presenter_.OnReboot();
      return;
    case IDOK:
      // Enter where no button has the focus. On the list it is the
      // presenter's to take; nothing happens where it is not taken.
      if (GetFocus() == list_) presenter_.OnTableKey(TableKey::kEnter);
      return;
    default:
      return;
  }
}

LRESULT CBrindlemoorDlg::OnNotify(NMHDR& header) {
  if (header.hwndFrom != list_) return 0;
  switch (header.code) {
    case LVN_GETDISPINFOW:
      OnCellText(reinterpret_cast<NMLVDISPINFOW&>(header));
      break;
    case NM_DBLCLK: {
      LVHITTESTINFO hit{};
      hit.pt = reinterpret_cast<NMITEMACTIVATE&>(header).ptAction;
      SendMessageW(list_, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      presenter_.OnCellDoubleClick((hit.flags & LVHT_ONITEM) ? hit.iItem : -1, hit.iSubItem);
      break;
    }
    case LVN_GETINFOTIPW:
      OnRowTip(reinterpret_cast<NMLVGETINFOTIPW&>(header));
      break;
    case kListBeginScroll:
      OnEditorKillFocus();
      break;
    case NM_CUSTOMDRAW:
      return OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(header));
    default:
      break;
  }
  return 0;
}

void CBrindlemoorDlg::OnCellText(NMLVDISPINFOW& info) {
  LVITEMW& item = info.item;
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  const DeviceTable& table = presenter_.Table();
  std::wstring text;
  if (item.iItem >= 0 && static_cast<std::size_t>(item.iItem) < table.RowCount() &&
      item.iSubItem >= 0 && item.iSubItem < kDeviceColumnCount) {
    // Cells hold code page 936 bytes; they are converted only to be shown.
    text = Widen(Cp936ToUtf8(table.Cell(static_cast<std::size_t>(item.iItem), item.iSubItem)));
  }
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax - 1));
  std::copy_n(text.data(), length, item.pszText);
  item.pszText[length] = L'\0';
}

void CBrindlemoorDlg::OnRowTip(NMLVGETINFOTIPW& tip) {
  const DeviceTable& table = presenter_.Table();
  if (!tip.pszText || tip.cchTextMax <= 0 || tip.iItem < 0 ||
      static_cast<std::size_t>(tip.iItem) >= table.RowCount()) {
    return;
  }
  const std::wstring lines = Widen(RowToolTip(table, static_cast<std::size_t>(tip.iItem)));
  if (lines.empty()) return;
  // A label too narrow for its text arrives with the text: the lines follow it.
  std::wstring text = tip.pszText;
  if (!text.empty()) text += L"\r\n";
  for (const wchar_t c : lines) {
    if (c == L'\n') text += L'\r';
    text += c;
  }
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(tip.cchTextMax - 1));
  std::copy_n(text.data(), length, tip.pszText);
  tip.pszText[length] = L'\0';
}

LRESULT CBrindlemoorDlg::OnCustomDraw(NMLVCUSTOMDRAW& draw) {
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      break;
    default:
      return CDRF_DODEFAULT;
  }
  // Each cell is asked for: a tint left in place would colour the next one.
  // The list draws a selected row in the selection's colours all the same.
  const DeviceTable& table = presenter_.Table();
  const auto row = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
  const bool tinted = row < table.RowCount() && draw.iSubItem >= 0 &&
                      draw.iSubItem < kDeviceColumnCount &&
                      table.ConflictingCells(row).test(static_cast<std::size_t>(draw.iSubItem));
  draw.clrTextBk =
      tinted ? RGB(res::kConflictTint.red, res::kConflictTint.green, res::kConflictTint.blue)
             : CLR_DEFAULT;
  return CDRF_NEWFONT;
}

bool CBrindlemoorDlg::PaintMinimised() {
  if (!IsIconic(dialog_)) return false;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(dialog_, &paint);
  SendMessageW(dialog_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(dialog_, &client);
  const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, icon_);
  EndPaint(dialog_, &paint);
  return true;
}

void CBrindlemoorDlg::OnAbout() { ShowAboutBox(instance_, dialog_); }

void CBrindlemoorDlg::OnEditorKillFocus() {
  if (!presenter_.IsEditing()) return;
  presenter_.OnEditorKillFocus();
  // A button press that took the focus is delivered after this returns; once
  // it has been, a refusal no longer stands in the way.
  PostMessageW(dialog_, kForgetRefusal, 0, 0);
}

std::optional<std::size_t> CBrindlemoorDlg::SelectedRow() const {
  const int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
  if (row < 0) return std::nullopt;
  return static_cast<std::size_t>(row);
}

void CBrindlemoorDlg::BringIntoView(int row, int column) {
  ListView_EnsureVisible(list_, row, FALSE);
  RECT cell{};
  cell.top = column;
  cell.left = LVIR_BOUNDS;
  SendMessageW(list_, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
  if (column == 0) cell.right = cell.left + ListView_GetColumnWidth(list_, 0);
  RECT client;
  GetClientRect(list_, &client);
  int dx = 0;
  if (cell.left < client.left) {
    dx = cell.left - client.left;
  } else if (cell.right > client.right) {
    dx = std::min(cell.right - client.right, cell.left - client.left);
  }
  if (dx != 0) ListView_Scroll(list_, dx, 0);
}

CellGeometry CBrindlemoorDlg::GeometryOf(int row, int column) const {
  RECT cell{};
  cell.top = column;
  cell.left = LVIR_BOUNDS;
  SendMessageW(list_, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
  const int width = ListView_GetColumnWidth(list_, column);
  // The first column's bounds are the whole row's.
  if (column == 0) cell.right = cell.left + width;
  RECT outer;
  GetWindowRect(list_, &outer);
  MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&outer), 2);
  return {{cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top},
          width,
          {outer.left, outer.top}};
}

void CBrindlemoorDlg::ShowEditor(const PixelRect& rect, std::string_view utf8Text) {
  const std::wstring text = Widen(utf8Text);
  SetWindowTextW(editor_, text.c_str());
  SetWindowPos(editor_, nullptr, rect.left, rect.top, rect.width, rect.height,
               SWP_NOZORDER | SWP_SHOWWINDOW);
  SetFocus(editor_);
  SendMessageW(editor_, EM_SETSEL, text.size(), text.size());
}

std::string CBrindlemoorDlg::EditorText() const {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(editor_)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(editor_, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

void CBrindlemoorDlg::HideEditor() {
  if (GetFocus() == editor_) {
    SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(list_), TRUE);
  }
  SetWindowTextW(editor_, L"");
  ShowWindow(editor_, SW_HIDE);
}

void CBrindlemoorDlg::ShowMessage(std::string_view utf8Text, std::string_view utf8Detail) {
  ShowWarning(dialog_, utf8Text, utf8Detail);
}

std::optional<SaveChoice> CBrindlemoorDlg::AskSaveFileName(std::span<const FileFilter> filters) {
  // Text and pattern of each filter, each ending in a NUL; the string's own
  // NUL ends the list.
  std::wstring filterList;
  for (const FileFilter& filter : filters) {
    filterList += Widen(filter.text) + L'\0' + Widen(filter.pattern) + L'\0';
  }
  std::wstring path(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = dialog_;
  dialog.lpstrFilter = filterList.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = static_cast<DWORD>(path.size());
  // No default extension, of which the dialog appends only three letters
  // ("jso"): the presenter gives a name without one the chosen filter's.
  dialog.Flags =
      OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  // Also false when the dialog could not open, which leaves nothing to do either.
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  path.resize(path.find(L'\0'));
  return SaveChoice{Narrow(path), dialog.nFilterIndex > 0 ? dialog.nFilterIndex - 1 : 0};
}

void CBrindlemoorDlg::ShowCommandState(CommandState state) {
  // A refresh ticks, and otherwise leaves the window as it is when idle.
  const bool ticking = state != CommandState::kIdle;
  const bool running = ticking && state != CommandState::kRefreshing;
  if (ticking && state_ == CommandState::kIdle) {
    scanCaption_.assign(static_cast<std::size_t>(GetWindowTextLengthW(scan_)) + 1, L'\0');
    scanCaption_.resize(static_cast<std::size_t>(
        GetWindowTextW(scan_, scanCaption_.data(), static_cast<int>(scanCaption_.size()))));
    SetTimer(dialog_, kTickTimer, static_cast<UINT>(kTickInterval.count()), nullptr);
  } else if (!ticking) {
    KillTimer(dialog_, kTickTimer);
  }
  state_ = state;
  SetWindowTextW(scan_, state == CommandState::kScanning
                            ? Widen(res::StopCaptionFor(language_)).c_str()
                            : scanCaption_.c_str());
  EnableWindow(scan_, state != CommandState::kSending);
  EnableWindow(set_, !running);
  EnableWindow(reboot_, !running);
  // The list is still changing: there is nothing whole to export yet.
  EnableMenuItem(GetSystemMenu(dialog_, FALSE), res::IDM_EXPORT,
                 MF_BYCOMMAND | (running ? MF_GRAYED : MF_ENABLED));
}

void CBrindlemoorDlg::ShowProgress(std::string_view utf8Text) {
  std::wstring title = Widen(res::kMainDialog.caption);
  if (!utf8Text.empty()) title += L" \x2014 " + Widen(utf8Text);
  SetWindowTextW(dialog_, title.c_str());
}

std::optional<std::string> CBrindlemoorDlg::AskRangesText(
    std::string_view utf8Ranges,
    const std::function<std::string(std::string_view typed)>& refusal) {
  return ShowRangesDialog(instance_, dialog_, utf8Ranges, refusal);
}

void CBrindlemoorDlg::ShowRefresh(bool on) {
  CheckMenuItem(GetSystemMenu(dialog_, FALSE), res::IDM_REFRESH,
                MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  if (on) {
    const auto interval = std::chrono::duration_cast<std::chrono::milliseconds>(kRefreshInterval);
    SetTimer(dialog_, kRefreshTimer, static_cast<UINT>(interval.count()), nullptr);
  } else {
    KillTimer(dialog_, kRefreshTimer);
  }
}

void CBrindlemoorDlg::Close() {
  // A running command ends with the window.
  presenter_.OnClose();
  KillTimer(dialog_, kTickTimer);
  KillTimer(dialog_, kRefreshTimer);
  state_ = CommandState::kIdle;
  EndDialog(dialog_, IDCANCEL);
}

void CBrindlemoorDlg::OnRowsAppended(std::size_t, std::size_t) {
  ListView_SetItemCountEx(list_, static_cast<int>(presenter_.Table().RowCount()),
                          LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

void CBrindlemoorDlg::OnCleared() { ListView_SetItemCountEx(list_, 0, 0); }

void CBrindlemoorDlg::OnCellChanged(std::size_t row, int) {
  ListView_RedrawItems(list_, static_cast<int>(row), static_cast<int>(row));
}

void CBrindlemoorDlg::OnConflictsChanged(std::span<const std::size_t> rows) {
  for (const std::size_t row : rows) {
    ListView_RedrawItems(list_, static_cast<int>(row), static_cast<int>(row));
  }
}

}  // namespace brindlemoor::win32

#include "win32/ranges_dlg.h"

#include "res/messages.h"
#include "res/resource_ids.h"
#include "text/utf16_text.h"
#include "win32/window_support.h"

namespace brindlemoor::win32 {
namespace {

struct Exchange {
  std::wstring shown;
  const std::function<std::string(std::string_view)>* refusal = nullptr;
  std::optional<std::string> typed;
};

// An edit control shows each line break as CR LF.
std::wstring WithCrLf(const std::wstring& text) {
  std::wstring shown;
  for (const wchar_t c : text) {
    if (c == L'\n') shown += L'\r';
    shown += c;
  }
  return shown;
}

std::wstring EditText(HWND edit) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  return text;
}

INT_PTR CALLBACK RangesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* exchange = reinterpret_cast<Exchange*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      exchange = reinterpret_cast<Exchange*>(lParam);
      SetDlgItemTextW(dialog, res::IDC_RANGES_EDIT, WithCrLf(exchange->shown).c_str());
      PlaceOnScreen(dialog, GetWindow(dialog, GW_OWNER));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        const std::string typed = Narrow(EditText(GetDlgItem(dialog, res::IDC_RANGES_EDIT)));
        const std::string why = (*exchange->refusal)(typed);
        if (!why.empty()) {
          ShowWarning(dialog, messages::kRangesRefused, why);
          return TRUE;
        }
        exchange->typed = typed;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

std::optional<std::string> ShowRangesDialog(
    HINSTANCE instance, HWND owner, std::string_view utf8Ranges,
    const std::function<std::string(std::string_view typed)>& refusal) {
  Exchange exchange{Widen(utf8Ranges), &refusal, std::nullopt};
  DialogBoxParamW(instance, MAKEINTRESOURCEW(res::IDD_RANGES), owner, RangesProc,
                  reinterpret_cast<LPARAM>(&exchange));
  return exchange.typed;
}

}  // namespace brindlemoor::win32

// The find and replace dialog. It stays open over the control while the user
// steps from one occurrence to the next.
#include "outside/trw8evp/DialogTemplate.h"
#include "outside/tredit3/Control.h"

namespace tre {

namespace {
// The numbers stay clear of IDOK (1) and IDCANCEL (2), which share the same WM_COMMAND switchboard
// in FindProc.
enum { kIdFind = 101, kIdWith = 102, kIdCase = 103, kIdReplace = 104, kIdReplaceAll = 105 };

std::wstring ItemText(HWND dlg, int id) {
  HWND item = GetDlgItem(dlg, id);
  // The find-only form has no kIdWith field, so asking for it gives an empty text.
  if (!item) return {};
  // One character more than the length, because GetWindowTextW also writes a terminator; the
  // resize then cuts to the count really copied. "abc" takes a buffer of 4 and ends with size 3.
  std::wstring s(GetWindowTextLengthW(item) + 1, L'\0');
  s.resize(GetWindowTextW(item, s.data(), static_cast<int>(s.size())));
  return s;
}

// Serves both forms of the dialog. The control travels in as the init parameter and is kept in
// DWLP_USER; messages that arrive before WM_INITDIALOG find null there and go to the default
// handling.
INT_PTR CALLBACK FindProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* ctrl = reinterpret_cast<EdControl*>(GetWindowLongPtrW(dlg, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    ctrl = reinterpret_cast<EdControl*>(lp);
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    SetDlgItemTextW(dlg, kIdFind, ctrl->FindSeed().c_str());
    SetDlgItemTextW(dlg, kIdWith, ctrl->lastReplace.c_str());
    CheckDlgButton(dlg, kIdCase, ctrl->lastMatchCase ? BST_CHECKED : BST_UNCHECKED);
    // Selects the whole seed, so that typing replaces it.
    SendDlgItemMessageW(dlg, kIdFind, EM_SETSEL, 0, -1);
    return TRUE;
  }
  if (msg != WM_COMMAND || !ctrl) return FALSE;
  int id = LOWORD(wp);
  // Esc and the title bar's close button arrive as IDCANCEL too. This is the one path that ends
  // the dialog; the search buttons leave it open.
  if (id == IDCANCEL) {
    EndDialog(dlg, IDCANCEL);
    return TRUE;
  }
  // Edit fields and the check box also notify through WM_COMMAND, and those messages must not
  // start a search.
  if (id != IDOK && id != kIdReplace && id != kIdReplaceAll) return FALSE;
  ctrl->lastFind = ItemText(dlg, kIdFind);
  ctrl->lastReplace = ItemText(dlg, kIdWith);
  ctrl->lastMatchCase = IsDlgButtonChecked(dlg, kIdCase) == BST_CHECKED;
  // An empty search text skips all three actions and only beeps.
  bool ok = !ctrl->lastFind.empty();
  if (ok && id == IDOK) ok = ctrl->FindNext(dlg);
  else if (ok && id == kIdReplace) ok = ctrl->ReplaceOne(dlg);
  else if (ok) ok = ctrl->ReplaceAll() > 0;
  if (!ok) MessageBeep(MB_OK);
  return TRUE;
}
}  // namespace

// Builds the template in dialog units and runs it modally, so ctrl is in use until the call
// returns. The order of the items matters: it sets the tab order, and a label's access key moves
// to the field that follows it.
void RunFindDialog(EdControl& ctrl, bool replace) {
  short h = replace ? 78 : 60;
  evp::DialogTemplate t(replace ? L"Замена" : L"Поиск", 262, h);
  using evp::kButton, evp::kEdit, evp::kStatic;
  t.Item(kStatic, L"&Найти:", SS_LEFT, 7, 9, 46, 8, 0xFFFF);
  t.Item(kEdit, L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 55, 7, 140, 12, kIdFind);
  short y = 25;
  if (replace) {
    t.Item(kStatic, L"&Заменить на:", SS_LEFT, 7, 27, 46, 8, 0xFFFF);
    t.Item(kEdit, L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 55, 25, 140, 12, kIdWith);
    y = 43;
  }
  t.Item(kButton, L"С учетом &регистра", BS_AUTOCHECKBOX | WS_TABSTOP, 7, y, 120, 10, kIdCase);
  t.Item(kButton, L"Найти &далее", BS_DEFPUSHBUTTON | WS_TABSTOP, 202, 6, 54, 14, IDOK);
  if (replace) {
    t.Item(kButton, L"&Заменить", BS_PUSHBUTTON | WS_TABSTOP, 202, 23, 54, 14, kIdReplace);
    t.Item(kButton, L"Заменить &все", BS_PUSHBUTTON | WS_TABSTOP, 202, 40, 54, 14, kIdReplaceAll);
  }
  t.Item(kButton, L"Закрыть", BS_PUSHBUTTON | WS_TABSTOP, 202, replace ? 57 : 23, 54, 14, IDCANCEL);
  // The control is a child window; the modal loop has to disable the top-level window around it.
  HWND owner = GetAncestor(ctrl.hwnd, GA_ROOT);
  DialogBoxIndirectParamW(Module(), t.Get(), owner, FindProc, reinterpret_cast<LPARAM>(&ctrl));
  SetFocus(ctrl.hwnd);
}

}  // namespace tre

// The diagnosis window: the text the program gives, the parameters checked
// and, for faulty ones that can be fixed, the choice to fix them.
#include <windows.h>

#include <cstdio>
#include <fstream>

#include "outside/trbdecfg/Checks.h"
#include "outside/trbdecfg/trbdecfg.h"
#include "outside/trw8evp/DialogTemplate.h"

namespace {

using evp::DialogTemplate;
constexpr WORD kList = 101, kSkip = 102, kHelp = 9, kListBox = 0x83;

// Lives on the stack of TrBdeCfgDiag; the dialog reaches it through DWLP_USER, which works because
// the dialog is modal.
struct State {
  std::vector<std::wstring> lines;
  bool canFix = false, skip = false;
  TBdeHelpCallback help = nullptr;
};

INT_PTR CALLBACK DiagProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Is null until WM_INITDIALOG stores the pointer, so nothing before that message may use it.
  auto* st = reinterpret_cast<State*>(GetWindowLongPtrW(dlg, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    st = reinterpret_cast<State*>(lp);
    for (const std::wstring& line : st->lines)
      SendDlgItemMessageW(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    if (!st->canFix) EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wp)) {
    case IDOK:
    case IDCANCEL:
      // Read on both ways out, so the wish to skip later checks holds even when nothing is fixed.
      // Without the check box, as when all parameters are listed, it reads as unchecked.
      st->skip = IsDlgButtonChecked(dlg, kSkip) == BST_CHECKED;
      EndDialog(dlg, LOWORD(wp));
      return TRUE;
    case kHelp:
      if (st->help) st->help("h8.bde.check");
      return TRUE;
  }
  return FALSE;
}

}  // namespace

// Runs the checks, shows them in a modal dialog and, when the user picks the fix button, writes
// the fix lines to a new temporary file whose name goes into result. Answers 0 on each other path,
// including a dialog that could not be opened.
TRBDECFG_API int __stdcall TrBdeCfgDiag(HWND window, const wchar_t* text, int flags, wchar_t* result, int capacity,
                                        uint32_t* skip, TBdeHelpCallback help) {
  bool all = (flags & 1) != 0;
  std::vector<bdecfg::Check> checks = bdecfg::RunChecks();
  State st;
  st.help = help;
  std::wstring fixes;
  for (const bdecfg::Check& c : checks) {
    if (!all && c.ok) continue;
    // The ending gives the verdict: nothing when sound, otherwise whether a fix is possible, which
    // an empty fix denies.
    st.lines.push_back(c.name + L": " + c.value + (c.ok ? L"" : c.fix.empty() ? L" — не исправляется" : L" — будет исправлено"));
    if (!c.ok && !c.fix.empty()) fixes += c.fix + L"\n";
  }
  // A sound computer: nothing to show at the check.
  if (!all && st.lines.empty()) return 0;
  if (all)
    for (const std::wstring& line : bdecfg::EngineConfig()) st.lines.push_back(line);
  // Fixes are written only where the program can have them applied.
  st.canFix = !all && !fixes.empty() && result && capacity > 0;
  DialogTemplate t(L"Настройка драйверов BDE", 300, 170);
  t.Item(evp::kStatic, text ? text : L"", SS_LEFT, 7, 7, 286, 20, 0xFFFF);
  t.Item(kListBox, L"", WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 7, 30, 286, 100, kList);
  if (!all) t.Item(evp::kButton, L"Не проверять при запуске", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 133, 200, 12, kSkip);
  if (!all) t.Item(evp::kButton, L"Исправить", BS_DEFPUSHBUTTON | WS_TABSTOP, 120, 150, 55, 14, IDOK);
  t.Item(evp::kButton, L"Закрыть", WS_TABSTOP | (all ? BS_DEFPUSHBUTTON : 0), 180, 150, 55, 14, IDCANCEL);
  t.Item(evp::kButton, L"Справка", WS_TABSTOP, 240, 150, 53, 14, kHelp);
  INT_PTR answer = DialogBoxIndirectParamW(evp::ThisModule(), t.Get(), window, DiagProc, reinterpret_cast<LPARAM>(&st));
  // Set to 1 and left untouched otherwise, so the caller must give it a starting value.
  if (skip && st.skip) *skip = 1;
  if (answer != IDOK || !st.canFix) return 0;
  wchar_t folder[MAX_PATH] = {}, file[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  if (!GetTempFileNameW(folder, L"bde", 0, file) || int(wcslen(file)) > capacity) return 0;
  std::wofstream(file) << fixes;
  wcscpy(result, file);
  return 1;
}

// The library's own dialogs: its settings and the list of copies.
#include <windows.h>

#include "outside/trw8bk/Library.h"
#include "outside/trw8evp/DialogTemplate.h"

namespace trw8bk {

namespace {

using evp::DialogTemplate;
using evp::kButton;
using evp::kEdit;
using evp::kStatic;
// Runs two modal dialogs from templates built in memory, one that edits a Settings object and one
// that picks a copy from a list. Each opening function puts a State on its stack and passes its
// address as the dialog parameter; the dialog procedure stores it in the window at WM_INITDIALOG
// and reads it back for later messages. Results travel through that State: the settings procedure
// writes straight into the caller's Settings on OK, the list procedure fills in the chosen folder.
// Nothing is saved to disk or restored here; that is left to the callers.
constexpr WORD kFolder = 101, kStart = 102, kExit = 103, kTimer = 104, kKeep = 105, kList = 106;
constexpr WORD kHelp = 9;
constexpr WORD kListBox = 0x83;

// Borrowed pointers to the caller's objects, valid while the modal call runs. The settings dialog
// fills settings, the list dialog fills copies, so each procedure may touch only its own one.
struct State {
  Settings* settings = nullptr;
  const std::vector<CopyInfo>* copies = nullptr;
  std::string chosen;
  TBkHelpCallback help = nullptr;
};

// Text beyond MAX_PATH - 1 characters (259) is cut off, since the buffer also holds the
// terminator.
std::wstring ItemText(HWND dlg, int id) {
  wchar_t text[MAX_PATH] = {};
  GetDlgItemTextW(dlg, id, text, MAX_PATH);
  return text;
}

// Until WM_INITDIALOG has stored the pointer, st is null; earlier messages such as WM_SETFONT must
// therefore leave before it is used.
INT_PTR CALLBACK SettingsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = reinterpret_cast<State*>(GetWindowLongPtrW(dlg, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    st = reinterpret_cast<State*>(lp);
    Settings& s = *st->settings;
    SetDlgItemTextW(dlg, kFolder, W(s.folder).c_str());
    CheckDlgButton(dlg, kStart, s.onStart ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, kExit, s.onExit ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, kTimer, s.onTimer ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(dlg, kKeep, s.keep, FALSE);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wp)) {
    case IDOK: {
      Settings& s = *st->settings;
      std::wstring folder = ItemText(dlg, kFolder);
      BOOL number = FALSE;
      UINT keep = GetDlgItemInt(dlg, kKeep, &number, FALSE);
      // number is FALSE for an empty or unreadable field. All checks come before the first write
      // to s, so a refused entry leaves the caller's settings as they were and the dialog open.
      if (folder.empty() || !number || keep < 1 || keep > 999) {
        MessageBoxW(dlg, L"Укажите папку копий и число хранимых копий от 1 до 999.", L"Резервное копирование",
                    MB_OK | MB_ICONWARNING);
        return TRUE;
      }
      s.folder = A(folder);
      s.onStart = IsDlgButtonChecked(dlg, kStart) == BST_CHECKED;
      s.onExit = IsDlgButtonChecked(dlg, kExit) == BST_CHECKED;
      s.onTimer = IsDlgButtonChecked(dlg, kTimer) == BST_CHECKED;
      s.keep = int(keep);
      EndDialog(dlg, IDOK);
      return TRUE;
    }
    case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
    case kHelp:
      // The callback is optional; without one the button does nothing.
      if (st->help) st->help("h8.bk.settings");
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK ChooseProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = reinterpret_cast<State*>(GetWindowLongPtrW(dlg, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    st = reinterpret_cast<State*>(lp);
    HWND list = GetDlgItem(dlg, kList);
    // Lines are added in the order of the vector, so a line's index in the list box is also the
    // index of its copy.
    for (const CopyInfo& c : *st->copies) {
      // "YYYY-MM-DD HH:MM:SS" is 19 characters; a shorter text is taken whole.
      std::wstring line = W(c.when.substr(0, 19)) + L"   " + W(c.user);
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wp);
  if (id == IDOK || (id == kList && HIWORD(wp) == LBN_DBLCLK)) {
    LRESULT i = SendDlgItemMessageW(dlg, kList, LB_GETCURSEL, 0, 0);
    // With nothing selected LB_GETCURSEL answers LB_ERR, which is -1; the dialog then stays open.
    if (i < 0 || size_t(i) >= st->copies->size()) return TRUE;
    std::wstring text = L"Восстановить базу данных из копии от " + W((*st->copies)[i].when.substr(0, 19)) +
                        L"?\nПрограмма будет закрыта и запущена снова после восстановления.";
    // Any answer but Yes returns to the list, where another copy can be picked.
    if (MessageBoxW(dlg, text.c_str(), L"Восстановление", MB_YESNO | MB_ICONQUESTION) != IDYES) return TRUE;
    // Set only after the confirmation, so an empty chosen means that the user backed out.
    st->chosen = (*st->copies)[i].folder;
    EndDialog(dlg, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) EndDialog(dlg, IDCANCEL);
  if (id == kHelp && st->help) st->help("h8.bk.restore");
  return id == IDCANCEL || id == kHelp;
}

}  // namespace

bool SettingsDialog(HWND owner, Settings& s, TBkHelpCallback help) {
  DialogTemplate t(L"Настройка резервного копирования", 250, 132);
  t.Item(kStatic, L"Папка копий:", SS_LEFT, 7, 9, 60, 10, 0xFFFF);
  t.Item(kEdit, L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 70, 7, 173, 13, kFolder);
  t.Item(kButton, L"Копировать при запуске программы", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 28, 236, 12, kStart);
  t.Item(kButton, L"Копировать при выходе из программы", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 44, 236, 12, kExit);
  t.Item(kButton, L"Копировать каждые 10 минут", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 60, 236, 12, kTimer);
  t.Item(kStatic, L"Хранить копий:", SS_LEFT, 7, 81, 60, 10, 0xFFFF);
  t.Item(kEdit, L"", WS_BORDER | WS_TABSTOP | ES_NUMBER, 70, 79, 40, 13, kKeep);
  t.Item(kButton, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 76, 110, 50, 14, IDOK);
  t.Item(kButton, L"Отмена", WS_TABSTOP, 132, 110, 50, 14, IDCANCEL);
  t.Item(kButton, L"Справка", WS_TABSTOP, 188, 110, 50, 14, kHelp);
  State st;
  st.settings = &s;
  st.help = help;
  // A cancelled dialog and one that could not be created (-1) both count as no change.
  return DialogBoxIndirectParamW(evp::ThisModule(), t.Get(), owner, SettingsProc, reinterpret_cast<LPARAM>(&st)) ==
         IDOK;
}

std::string ChooseCopyDialog(HWND owner, const std::vector<CopyInfo>& copies, TBkHelpCallback help) {
  DialogTemplate t(L"Восстановление из резервной копии", 250, 150);
  t.Item(kStatic, L"Резервные копии (дата, пользователь):", SS_LEFT, 7, 7, 236, 10, 0xFFFF);
  // LBS_SORT must stay out of the style: sorted lines would no longer match the indexes that
  // ChooseProc uses on the vector.
  t.Item(kListBox, L"", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 7, 19, 236, 104, kList);
  t.Item(kButton, L"Восстановить", BS_DEFPUSHBUTTON | WS_TABSTOP, 66, 129, 60, 14, IDOK);
  t.Item(kButton, L"Отмена", WS_TABSTOP, 132, 129, 50, 14, IDCANCEL);
  t.Item(kButton, L"Справка", WS_TABSTOP, 188, 129, 50, 14, kHelp);
  State st;
  st.copies = &copies;
  st.help = help;
  // The dialog's result is not needed, because chosen stays empty unless a copy was confirmed.
  DialogBoxIndirectParamW(evp::ThisModule(), t.Get(), owner, ChooseProc, reinterpret_cast<LPARAM>(&st));
  return st.chosen;
}

}  // namespace trw8bk

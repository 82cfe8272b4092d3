// The find dialog: what to find (with the texts found before), where (the
// program's groups, then all text files), in which folders, case and whole
// word. Its choices are the environment's state, kept between runs.
#include <algorithm>

#include "outside/trpane3/PaneInternal.h"
#include "outside/trw8evp/DialogTemplate.h"

namespace ffc {

namespace {

constexpr int kText = 101, kWhere = 102, kFolders = 103, kCase = 104, kWord = 105, kHelp = 106;
constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082, kCombo = 0x0085;

// Lives on the stack of RunFindDialog while the modal dialog is open, and reaches DialogProc as
// its init parameter. Accept fills in the choices. groups and chosen point into the Env, so its
// group list must not change meanwhile.
struct Dialog {
  Env* env;
  std::vector<const Group*> groups;  // in the order of the list
  const Group* chosen = nullptr;
  std::wstring text, folders;
  bool matchCase = false, wholeWord = false;
};

std::wstring ItemText(HWND dlg, int id) {
  HWND item = GetDlgItem(dlg, id);
  // One more character than the text length makes room for the closing zero; the string is then
  // cut to what was really copied.
  std::wstring s(size_t(GetWindowTextLengthW(item)) + 1, L'\0');
  s.resize(size_t(GetWindowTextW(item, s.data(), int(s.size()))));
  return s;
}

// The folder line shows a group's own folders read only; a group without
// them searches the folder typed there.
void ShowFolders(HWND dlg, Dialog& d) {
  int at = int(SendDlgItemMessageW(dlg, kWhere, CB_GETCURSEL, 0, 0));
  // With nothing selected the list returns -1, which leaves g null and the folder line open for
  // typing.
  const Group* g = at >= 0 && size_t(at) < d.groups.size() ? d.groups[at] : nullptr;
  bool own = g && !g->folders.empty();
  // For a group without folders the folder used last comes first, then the environment's own. A
  // change of group rewrites the line, so a folder typed but not yet accepted is lost.
  std::wstring shown = own ? g->folders : (!d.env->state.folder.empty() ? d.env->state.folder : d.env->folder);
  SetDlgItemTextW(dlg, kFolders, shown.c_str());
  SendDlgItemMessageW(dlg, kFolders, EM_SETREADONLY, own, 0);
}

void Init(HWND dlg, Dialog& d) {
  Env& env = *d.env;
  HWND text = GetDlgItem(dlg, kText);
  for (const std::wstring& h : env.state.history) SendMessageW(text, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(h.c_str()));
  SetWindowTextW(text, env.findText.c_str());
  for (const Group& g : env.groups) d.groups.push_back(&g);
  if (env.hasAllText) d.groups.push_back(&env.allText);
  int chosen = 0;
  for (size_t i = 0; i < d.groups.size(); ++i) {
    // The list is made without CBS_SORT, so a position in it is also an index into d.groups.
    // ShowFolders and Accept rely on that.
    SendDlgItemMessageW(dlg, kWhere, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.groups[i]->title.c_str()));
    // If no group has the remembered key, the first one stays chosen.
    if (_wcsicmp(d.groups[i]->key.c_str(), env.state.groupKey.c_str()) == 0) chosen = int(i);
  }
  SendDlgItemMessageW(dlg, kWhere, CB_SETCURSEL, chosen, 0);
  CheckDlgButton(dlg, kCase, env.state.matchCase ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dlg, kWord, env.state.wholeWord ? BST_CHECKED : BST_UNCHECKED);
  // Has to follow CB_SETCURSEL, since it reads the selection back and setting it by message sends
  // no CBN_SELCHANGE.
  ShowFolders(dlg, d);
  SetFocus(text);
  SendMessageW(text, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

// Returns false for an empty text or no chosen group; the dialog then beeps and stays open. The
// texts are copied out here because the controls are gone once the dialog has ended.
bool Accept(HWND dlg, Dialog& d) {
  d.text = ItemText(dlg, kText);
  if (d.text.empty()) return false;
  int at = int(SendDlgItemMessageW(dlg, kWhere, CB_GETCURSEL, 0, 0));
  if (at < 0 || size_t(at) >= d.groups.size()) return false;
  d.chosen = d.groups[at];
  d.folders = ItemText(dlg, kFolders);
  d.matchCase = IsDlgButtonChecked(dlg, kCase) == BST_CHECKED;
  d.wholeWord = IsDlgButtonChecked(dlg, kWord) == BST_CHECKED;
  return true;
}

INT_PTR CALLBACK DialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until WM_INITDIALOG has stored the pointer; some messages arrive before that, which is
  // why the cases below test d.
  auto* d = reinterpret_cast<Dialog*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      Init(dlg, *reinterpret_cast<Dialog*>(lp));
      // FALSE keeps the focus that Init set; TRUE would let the dialog manager move it to the
      // first control.
      return FALSE;
    case WM_HELP:
      if (d && d->env->help) d->env->help(1);
      return TRUE;
    case WM_COMMAND:
      if (!d) return FALSE;
      switch (LOWORD(wp)) {
        case IDOK:
          if (Accept(dlg, *d)) EndDialog(dlg, IDOK);
          else MessageBeep(MB_ICONWARNING);
          return TRUE;
        // Esc and the close box arrive as this command too.
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case kHelp:
          if (d->env->help) d->env->help(1);
          return TRUE;
        case kWhere:
          if (HIWORD(wp) == CBN_SELCHANGE) ShowFolders(dlg, *d);
          return TRUE;
      }
  }
  return FALSE;
}

}  // namespace

bool RunFindDialog(Env& env) {
  evp::DialogTemplate t(L"Поиск в файлах", 262, 112);
  // Each label comes right before its field, because the "&" letter of a static text moves the
  // focus to the next control that can take it. Labels are not addressed later, so they share one
  // id.
  t.Item(kStatic, L"&Что искать:", SS_LEFT, 7, 9, 50, 8, 0xFFFF);
  t.Item(kCombo, L"", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 60, 7, 195, 120, kText);
  t.Item(kStatic, L"&Где искать:", SS_LEFT, 7, 27, 50, 8, 0xFFFF);
  t.Item(kCombo, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 25, 195, 120, kWhere);
  t.Item(kStatic, L"&Папки:", SS_LEFT, 7, 45, 50, 8, 0xFFFF);
  t.Item(kEdit, L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 43, 195, 12, kFolders);
  t.Item(kButton, L"&Учитывать регистр", BS_AUTOCHECKBOX | WS_TABSTOP, 60, 61, 120, 10, kCase);
  t.Item(kButton, L"&Слово целиком", BS_AUTOCHECKBOX | WS_TABSTOP, 60, 74, 120, 10, kWord);
  t.Item(kButton, L"Найти", BS_DEFPUSHBUTTON | WS_TABSTOP, 95, 92, 50, 14, IDOK);
  t.Item(kButton, L"Отмена", BS_PUSHBUTTON | WS_TABSTOP, 150, 92, 50, 14, IDCANCEL);
  t.Item(kButton, L"Справка", BS_PUSHBUTTON | WS_TABSTOP, 205, 92, 50, 14, kHelp);
  Dialog d;
  d.env = &env;
  // Any other result, a dialog that could not be created included, leaves the remembered choices
  // untouched.
  if (DialogBoxIndirectParamW(evp::ThisModule(), t.Get(), env.owner, DialogProc, reinterpret_cast<LPARAM>(&d)) != IDOK)
    return false;
  // The choices stay for the next time and the next run.
  State& s = env.state;
  s.groupKey = d.chosen->key;
  s.matchCase = d.matchCase;
  s.wholeWord = d.wholeWord;
  // The text moves to the front instead of appearing twice: "b" found again turns "a", "b" into
  // "b", "a". The comparison is exact, so texts differing in case are kept apart, and the oldest
  // drop out beyond 16.
  s.history.erase(std::remove(s.history.begin(), s.history.end(), d.text), s.history.end());
  s.history.insert(s.history.begin(), d.text);
  if (s.history.size() > 16) s.history.resize(16);
  // Works on a copy, so the typed folder reaches this search but not the program's group, which
  // stays without folders and can be given another one next time.
  Group group = *d.chosen;
  if (group.folders.empty()) {
    group.folders = d.folders;
    s.folder = d.folders;
  }
  uint32_t flags = (d.matchCase ? ffcFindCase : ffcFindIgnoreCase) | (d.wholeWord ? ffcFindWholeWord : 0) | ffcFindShowPane;
  return env.StartSearch(group, d.text, flags, false);
}

}  // namespace ffc

// Tips of the day: the pages of the folder "TIPS" beside the library, one a
// day, in a window of their own over the program's main window. What was shown
// and what the user switched off the program keeps; the window asks it through
// the two callbacks.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "outside/trw8evp/Browser.h"
#include "outside/trw8evp/DialogTemplate.h"
#include "outside/trw8evp/EnvInternal.h"

namespace {

constexpr WORD kIdPage = 100, kIdNever = 101, kIdNext = 102;

std::string TipsFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(evp::ThisModule(), path, MAX_PATH);
  std::string folder(path, n);
  return folder.substr(0, folder.find_last_of('\\') + 1) + "TIPS";
}

std::string TipFile(const std::string& name) { return TipsFolder() + "\\" + name + ".htm"; }

// A name that stays inside the folder: no path, no wildcard.
bool SoundName(const std::string& name) {
  return !name.empty() && name.size() < 200 && name.find_first_of("\\/:*?\"<>|") == std::string::npos &&
         name != "." && name != "..";
}

std::vector<std::string> TipNames() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((TipsFolder() + "\\*.htm").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string name = found.cFileName;
    name.erase(name.size() - 4);
    names.push_back(name);
  } while (FindNextFileA(h, &found));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

class TipWindow {
 public:
  HWND dialog = nullptr;
  std::unique_ptr<evp::Browser> browser;
  EnvTipStateProc state;
  EnvTipUpdateProc update;
  std::vector<std::string> names;
  size_t current = 0;

  // Shows the tip; a page that cannot be read is forgotten.
  bool Show(size_t i) {
    if (!browser->GoTo(evp::Widen(TipFile(names[i])))) {
      update(names[i].c_str(), kEnvTipForget);
      return false;
    }
    current = i;
    update(names[i].c_str(), kEnvTipShown);
    return true;
  }
  // The first of count tips from i on, in turn, that is not switched off and reads.
  bool ShowFrom(size_t i, size_t count) {
    for (size_t step = 0; step < count; ++step) {
      size_t k = (i + step) % names.size();
      if (state(names[k].c_str()) != kEnvTipNever && Show(k)) return true;
    }
    return false;
  }
  // The user's "never again" for the tip shown, when ticked.
  void TakeNever() {
    if (IsDlgButtonChecked(dialog, kIdNever) != BST_CHECKED) return;
    update(names[current].c_str(), kEnvTipShownNever);
    CheckDlgButton(dialog, kIdNever, BST_UNCHECKED);
  }
  void Next() {
    TakeNever();
    ShowFrom(current + 1, names.size() - 1);
  }
};

TipWindow* gTip;

INT_PTR CALLBACK TipProc(HWND dialog, UINT msg, WPARAM wp, LPARAM) {
  TipWindow* t = gTip;
  if (!t) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: {
      t->dialog = dialog;
      RECT r;
      GetWindowRect(GetDlgItem(dialog, kIdPage), &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      DestroyWindow(GetDlgItem(dialog, kIdPage));
      t->browser = std::make_unique<evp::Browser>(dialog, r, kIdPage);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kIdNext: t->Next(); return TRUE;
        case IDCANCEL:
        case IDOK:
          t->TakeNever();
          DestroyWindow(dialog);
          return TRUE;
      }
      break;
    case WM_DESTROY:
      t->browser.reset();
      return TRUE;
    case WM_NCDESTROY:
      delete t;
      gTip = nullptr;
      return TRUE;
  }
  return FALSE;
}

}  // namespace

namespace evp {
// The tip window's keys (Tab, Enter, Escape) while it is open.
bool TipWindowMessage(MSG* msg) { return gTip && gTip->dialog && IsDialogMessageW(gTip->dialog, msg); }
}  // namespace evp

TRW8EVP_API int TRW8EVP_CALL envWBGetTipKind(const char* name) {
  return evp::Guarded<int>(0, [&]() -> int {
    std::string n = evp::TextOrEmpty(name);
    return SoundName(n) && GetFileAttributesA(TipFile(n).c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
  });
}

TRW8EVP_API BOOL TRW8EVP_CALL envWBTip(HWND owner, EnvTipStateProc state, EnvTipUpdateProc update) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!state || !update) return FALSE;
    if (gTip) {
      SetWindowPos(gTip->dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
      return TRUE;
    }
    std::vector<std::string> names = TipNames();
    std::vector<int> states;
    for (const std::string& n : names) states.push_back(state(n.c_str()));
    // One tip a day.
    if (std::find(states.begin(), states.end(), kEnvTipToday) != states.end()) return FALSE;
    std::vector<size_t> fresh, known;
    for (size_t i = 0; i < names.size(); ++i) {
      if (states[i] == kEnvTipUnknown) fresh.push_back(i);
      if (states[i] == kEnvTipNotToday) known.push_back(i);
    }
    if (fresh.empty() && known.empty()) return FALSE;
    // Tips never shown come first; then the known ones take turns by the day.
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    uint64_t day = ((uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 864000000000ULL;
    size_t first = !fresh.empty() ? fresh.front() : known[day % known.size()];

    auto* t = new TipWindow;
    t->state = state, t->update = update, t->names = std::move(names);
    gTip = t;
    evp::DialogTemplate tpl(L"Совет дня", 300, 196);
    tpl.Item(evp::kStatic, L"", SS_LEFT, 7, 7, 286, 150, kIdPage);
    tpl.Item(evp::kButton, L"Больше не показывать этот совет", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 162, 200, 10,
             kIdNever);
    tpl.Item(evp::kButton, L"Следующий совет", BS_PUSHBUTTON | WS_TABSTOP, 160, 176, 70, 14, kIdNext);
    tpl.Item(evp::kButton, L"Закрыть", BS_DEFPUSHBUTTON | WS_TABSTOP, 236, 176, 57, 14, IDCANCEL);
    HWND dialog = CreateDialogIndirectParamW(evp::ThisModule(), tpl.Get(), owner, TipProc, 0);
    if (!dialog || !gTip || !gTip->browser || !gTip->browser->Window()) {
      if (dialog) DestroyWindow(dialog);
      else delete t, gTip = nullptr;
      return FALSE;
    }
    if (!t->ShowFrom(first, t->names.size())) {
      DestroyWindow(dialog);
      return FALSE;
    }
    ShowWindow(dialog, SW_SHOW);
    SetFocus(GetDlgItem(dialog, IDCANCEL));
    return TRUE;
  });
}

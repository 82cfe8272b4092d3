// Window effects: snapping to a half of the screen, taskbar progress, status
// windows and the database folder chooser.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <set>
#include "outside/trw8evp/DialogTemplate.h"
#include "outside/trw8evp/EnvInternal.h"


//--- snapping
static bool HalfOfWorkArea(HWND window, int side, RECT& half) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &mi)) return false;
  half = mi.rcWork;
  int middle = (half.left + half.right) / 2;
  if (side == 1) half.right = middle;
  else half.left = middle;
  return true;
}

TRW8EVP_API int TRW8EVP_CALL envGetWindowAeroSnap(HWND window) {
  return evp::Guarded<int>(0, [&]() -> int {
    RECT r, half;
    if (!IsWindow(window) || IsZoomed(window) || IsIconic(window) || !GetWindowRect(window, &r)) return 0;
    for (int side = 1; side <= 2; ++side)
      if (HalfOfWorkArea(window, side, half) && EqualRect(&r, &half)) return side;
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envSetWindowAeroSnap(HWND window, int side) {
  return evp::Guarded<int>(0, [&]() -> int {
    RECT half;
    if (!IsWindow(window) || (side != 1 && side != 2) || !HalfOfWorkArea(window, side, half)) return 0;
    if (IsZoomed(window) || IsIconic(window)) ShowWindow(window, SW_RESTORE);
    return SetWindowPos(window, nullptr, half.left, half.top, half.right - half.left,
                        half.bottom - half.top, SWP_NOZORDER | SWP_NOACTIVATE) ? 1 : 0;
  });
}

//--- taskbar progress
namespace {
ITaskbarList3* gTaskbar;
HWND gTaskbarWindow;
bool gTaskbarCom;
}  // namespace

namespace evp {
void TaskbarShutdown() {
  if (gTaskbar) {
    gTaskbar->SetProgressState(gTaskbarWindow, TBPF_NOPROGRESS);
    gTaskbar->Release();
  }
  gTaskbar = nullptr;
  gTaskbarWindow = nullptr;
  if (gTaskbarCom) CoUninitialize();
  gTaskbarCom = false;
}
}  // namespace evp

TRW8EVP_API int TRW8EVP_CALL envTBProgressActivate(HWND window, BOOL showBar) {
  return evp::Guarded<int>(0, [&]() -> int {
    if (!IsWindow(window)) return 0;
    evp::TaskbarShutdown();
    gTaskbarCom = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ITaskbarList3* list = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                (void**)&list)) ||
        FAILED(list->HrInit())) {
      if (list) list->Release();
      evp::TaskbarShutdown();
      return 0;
    }
    gTaskbar = list;
    gTaskbarWindow = window;
    gTaskbar->SetProgressState(window, showBar ? TBPF_NORMAL : TBPF_INDETERMINATE);
    return 1;
  });
}

TRW8EVP_API int TRW8EVP_CALL envTBProgressDeactivate() {
  return evp::Guarded<int>(0, [&]() -> int {
    bool was = gTaskbar != nullptr;
    evp::TaskbarShutdown();
    return was ? 1 : 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envTBProgressIsActive() {
  return evp::Guarded<int>(0, [&]() -> int { return gTaskbar ? 1 : 0; });
}

TRW8EVP_API int TRW8EVP_CALL envTBProgressUpdate(int value, int maximum) {
  return evp::Guarded<int>(0, [&]() -> int {
    if (!gTaskbar || maximum <= 0) return 0;
    return SUCCEEDED(gTaskbar->SetProgressValue(gTaskbarWindow, (ULONGLONG)std::max(value, 0),
                                                (ULONGLONG)maximum)) ? 1 : 0;
  });
}

//--- status windows
namespace {
constexpr wchar_t kStatusClass[] = L"TrwEnvStatusWindow";
constexpr int kLineIds[2] = {1, 2};

struct StatusWindow {
  HWND window = nullptr;
};
std::set<StatusWindow*> gStatusWindows;

bool RegisterStatusClass() {
  static bool done = false;
  if (done) return true;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = evp::ThisModule();
  wc.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_WAIT);
  wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wc.lpszClassName = kStatusClass;
  done = RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return done;
}

bool CreateStatusWindow(StatusWindow* s, HWND owner) {
  if (!RegisterStatusClass()) return false;
  const int width = 360, height = 64;
  s->window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME, kStatusClass, L"",
                              WS_POPUP | WS_BORDER, 0, 0, width, height, owner, nullptr,
                              evp::ThisModule(), nullptr);
  if (!s->window) return false;
  HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
  for (int i = 0; i < 2; ++i) {
    HWND line = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS,
                                12, 10 + i * 22, width - 24, 20, s->window,
                                (HMENU)(INT_PTR)kLineIds[i], evp::ThisModule(), nullptr);
    SendMessageW(line, WM_SETFONT, (WPARAM)font, FALSE);
  }
  RECT r;
  if (!owner || !GetWindowRect(owner, &r)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  SetWindowPos(s->window, HWND_TOP, (r.left + r.right - width) / 2, (r.top + r.bottom - height) / 2,
               0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}
}  // namespace

namespace evp {
void ProgressWindowsShutdown() {
  for (StatusWindow* s : gStatusWindows) {
    if (s->window) DestroyWindow(s->window);
    delete s;
  }
  gStatusWindows.clear();
}
}  // namespace evp

TRW8EVP_API void* TRW8EVP_CALL envProgressWinAlloc() {
  return evp::Guarded<void*>(nullptr, [&]() -> void* {
    auto* s = new StatusWindow;
    gStatusWindows.insert(s);
    return s;
  });
}

TRW8EVP_API BOOL TRW8EVP_CALL envProgressWinUpdate(void* handle, HWND owner, const char* first,
                                                   const char* second) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto* s = static_cast<StatusWindow*>(handle);
    if (!gStatusWindows.count(s)) return FALSE;
    if (!s->window && !CreateStatusWindow(s, owner)) return FALSE;
    SetDlgItemTextW(s->window, kLineIds[0], evp::Widen(first).c_str());
    SetDlgItemTextW(s->window, kLineIds[1], evp::Widen(second).c_str());
    ShowWindow(s->window, SW_SHOWNOACTIVATE);
    UpdateWindow(s->window);
    return TRUE;
  });
}

TRW8EVP_API void TRW8EVP_CALL envProgressWinFree(void* handle) {
  evp::Guarded([&] {
    auto* s = static_cast<StatusWindow*>(handle);
    if (!gStatusWindows.erase(s)) return;
    if (s->window) DestroyWindow(s->window);
    delete s;
  });
}

//--- database folder chooser
namespace {
enum { kIdFolder = 100, kIdBrowse = 101, kIdReadOnly = 102, kIdLabel = 103 };

struct ChooserData {
  int mode;
  BOOL readOnly;
  std::wstring folder;
};


int CALLBACK BrowseCallback(HWND window, UINT msg, LPARAM, LPARAM start) {
  if (msg == BFFM_INITIALIZED && start) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, start);
  return 0;
}

void Browse(HWND dialog) {
  wchar_t current[MAX_PATH] = {};
  GetDlgItemTextW(dialog, kIdFolder, current, MAX_PATH);
  BROWSEINFOW bi{};
  bi.hwndOwner = dialog;
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  bi.lpfn = BrowseCallback;
  bi.lParam = (LPARAM)current;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi);
  if (!chosen) return;
  wchar_t path[MAX_PATH];
  if (SHGetPathFromIDListW(chosen, path)) SetDlgItemTextW(dialog, kIdFolder, path);
  CoTaskMemFree(chosen);
}

// The folder must be a full path that fits the program's 255-character texts in
// its code page; a new database's folder is made when missing. A missing folder
// to open is handed back: the program names it and offers to make it.
bool AcceptFolder(HWND dialog, ChooserData* data) {
  wchar_t text[MAX_PATH] = {}, full[MAX_PATH] = {};
  GetDlgItemTextW(dialog, kIdFolder, text, MAX_PATH);
  DWORD n = GetFullPathNameW(text, MAX_PATH, full, nullptr);
  BOOL lossy = FALSE;
  bool ok = text[0] && n > 0 && n < MAX_PATH &&
            WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, full, -1, nullptr, 0, nullptr, &lossy) <= kEnvTextSize &&
            !lossy;
  DWORD attr = ok ? GetFileAttributesW(full) : INVALID_FILE_ATTRIBUTES;
  if (ok && attr == INVALID_FILE_ATTRIBUTES && data->mode == 1)
    ok = SHCreateDirectoryExW(dialog, full, nullptr) == ERROR_SUCCESS;
  else if (ok && attr != INVALID_FILE_ATTRIBUTES)
    ok = (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!ok) {
    MessageBeep(MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, kIdFolder));
    return false;
  }
  data->folder = full;
  data->readOnly = IsDlgButtonChecked(dialog, kIdReadOnly) == BST_CHECKED;
  return true;
}

INT_PTR CALLBACK ChooserProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  auto* data = reinterpret_cast<ChooserData*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      data = reinterpret_cast<ChooserData*>(lp);
      SetWindowLongPtrW(dialog, DWLP_USER, lp);
      SetDlgItemTextW(dialog, kIdFolder, data->folder.c_str());
      CheckDlgButton(dialog, kIdReadOnly, data->readOnly ? BST_CHECKED : BST_UNCHECKED);
      if (data->mode == 1) ShowWindow(GetDlgItem(dialog, kIdReadOnly), SW_HIDE);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kIdBrowse: Browse(dialog); return TRUE;
        case IDOK:
          if (AcceptFolder(dialog, data)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
      }
      break;
  }
  return FALSE;
}
}  // namespace

TRW8EVP_API BOOL TRW8EVP_CALL envDBDirSelect(HWND owner, int mode, const char* title, int,
                                             BOOL* option, char* result) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    ChooserData data{mode, option ? *option : FALSE, evp::Widen(result)};
    evp::DialogTemplate t(evp::Widen(title), 260, 78);
    t.Item(evp::kStatic, L"Папка базы данных:", SS_LEFT, 7, 7, 200, 9, kIdLabel);
    t.Item(evp::kEdit, L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 18, 190, 13, kIdFolder);
    t.Item(evp::kButton, L"Обзор...", BS_PUSHBUTTON | WS_TABSTOP, 203, 17, 50, 14, kIdBrowse);
    t.Item(evp::kButton, L"Только чтение", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 38, 150, 10, kIdReadOnly);
    t.Item(evp::kButton, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 147, 57, 50, 14, IDOK);
    t.Item(evp::kButton, L"Отмена", BS_PUSHBUTTON | WS_TABSTOP, 203, 57, 50, 14, IDCANCEL);
    if (DialogBoxIndirectParamW(evp::ThisModule(), t.Get(), owner, ChooserProc, (LPARAM)&data) != IDOK)
      return FALSE;
    evp::PutText(result, evp::Narrow(data.folder));
    if (option) *option = data.readOnly;
    return TRUE;
  });
}

// Prints the visible windows of the display's Wine session for the drive
// scripts, which see top-level windows only: every visible top-level window
// and, indented, its visible descendants, "class|text|x y" a line in UTF-8
// (x y the centre on the screen, where a click lands on it); the
// active child of an MDI client is marked with "*", a disabled window with
// "!"; toolbar buttons, tabs, list box items and a tree's
// top items are listed under their
// control. With --menus: the menus of the programs' windows instead, as
// menudump.dll (beside this tool) reads them inside each program. Not shipped.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

std::string Utf8(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), out.data(), n, nullptr, nullptr);
  return out;
}

std::string Utf8Text(HWND w) {
  wchar_t text[512] = {};
  // Another process's window: WM_GETTEXT with a time limit so a hung program never hangs the tool.
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXT, 511, (LPARAM)text, SMTO_ABORTIFHUNG, 2000, &got)) text[0] = 0;
  std::wstring s(text);
  for (wchar_t& c : s)
    if (c == L'\r' || c == L'\n') c = L' ';
  return Utf8(s);
}

// A toolbar's buttons are no windows: each as "TBButton|<command>|x y", "!" when
// disabled, read through memory in the toolbar's own process.
void PrintToolbarButtons(HWND bar, int depth) {
  DWORD process = 0;
  GetWindowThreadProcessId(bar, &process);
  HANDLE h = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
  if (!h) return;
  void* remote = VirtualAllocEx(h, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
  const int count = remote ? int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0)) : 0;
  for (int i = 0; i < count; ++i) {
    TBBUTTON button{};
    RECT r{};
    SIZE_T got = 0;
    if (!SendMessageA(bar, TB_GETBUTTON, i, LPARAM(remote)) ||
        !ReadProcessMemory(h, remote, &button, sizeof button, &got) || (button.fsStyle & BTNS_SEP))
      continue;
    if (!SendMessageA(bar, TB_GETITEMRECT, i, LPARAM(remote)) || !ReadProcessMemory(h, remote, &r, sizeof r, &got))
      continue;
    MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&r), 2);
    std::printf("%s%sTBButton|%d|%ld %ld\n", std::string(depth * 2, ' ').c_str(),
                (button.fsState & TBSTATE_ENABLED) ? "" : "!", button.idCommand, (r.left + r.right) / 2,
                (r.top + r.bottom) / 2);
  }
  if (remote) VirtualFreeEx(h, remote, 0, MEM_RELEASE);
  CloseHandle(h);
}

// A tab control's tabs are no windows either: each as "Tab|<caption>|x y",
// "*" for the selected one, read through memory in the control's own process.
void PrintTabs(HWND tabs, int depth) {
  DWORD process = 0;
  GetWindowThreadProcessId(tabs, &process);
  HANDLE h = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
  if (!h) return;
  char* remote = static_cast<char*>(VirtualAllocEx(h, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE));
  const int count = remote ? int(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
  const int selected = int(SendMessageA(tabs, TCM_GETCURSEL, 0, 0));
  for (int i = 0; i < count; ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = reinterpret_cast<wchar_t*>(remote + 1024);
    item.cchTextMax = 255;
    wchar_t text[256] = {};
    RECT r{};
    SIZE_T got = 0;
    if (!WriteProcessMemory(h, remote, &item, sizeof item, &got) || !SendMessageW(tabs, TCM_GETITEMW, i, LPARAM(remote)) ||
        !ReadProcessMemory(h, remote + 1024, text, sizeof text - sizeof(wchar_t), &got))
      continue;
    if (!SendMessageA(tabs, TCM_GETITEMRECT, i, LPARAM(remote)) || !ReadProcessMemory(h, remote, &r, sizeof r, &got))
      continue;
    MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&r), 2);
    std::string utf8 = Utf8(text);
    std::printf("%s%sTab|%s|%ld %ld\n", std::string(depth * 2, ' ').c_str(), i == selected ? "*" : "", utf8.c_str(),
                (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  if (remote) VirtualFreeEx(h, remote, 0, MEM_RELEASE);
  CloseHandle(h);
}

// A list box's items are no windows: each as "Item|<text>|", read through
// the list's messages (the system carries their texts between processes).
void PrintListItems(HWND list, int depth) {
  DWORD_PTR count = 0;
  if (!SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count)) return;
  for (int i = 0; i < int(count) && i < 200; ++i) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(list, LB_GETTEXTLEN, i, 0, SMTO_ABORTIFHUNG, 2000, &length) || length > 1000) continue;
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(list, LB_GETTEXT, i, LPARAM(text.data()), SMTO_ABORTIFHUNG, 2000, &got)) continue;
    text.resize(length);
    std::printf("%sItem|%s|\n", std::string(depth * 2, ' ').c_str(), Utf8(text).c_str());
  }
}

// A tree view's top items, each as "Node|<text>|", read like the tabs.
void PrintTreeItems(HWND tree, int depth) {
  DWORD process = 0;
  GetWindowThreadProcessId(tree, &process);
  HANDLE h = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
  if (!h) return;
  char* remote = static_cast<char*>(VirtualAllocEx(h, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE));
  auto item = remote ? HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)) : nullptr;
  for (int i = 0; item && i < 200; ++i, item = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(item)))) {
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = reinterpret_cast<wchar_t*>(remote + 1024);
    tv.cchTextMax = 255;
    wchar_t text[256] = {};
    SIZE_T got = 0;
    if (!WriteProcessMemory(h, remote, &tv, sizeof tv, &got) || !SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(remote)) ||
        !ReadProcessMemory(h, remote + 1024, text, sizeof text - sizeof(wchar_t), &got))
      continue;
    std::printf("%sNode|%s|\n", std::string(depth * 2, ' ').c_str(), Utf8(text).c_str());
  }
  if (remote) VirtualFreeEx(h, remote, 0, MEM_RELEASE);
  CloseHandle(h);
}

void Print(HWND w, int depth, bool active) {
  char cls[128] = {};
  GetClassNameA(w, cls, sizeof cls);
  RECT r = {};
  GetWindowRect(w, &r);
  std::printf("%s%s%s%s|%s|%ld %ld\n", std::string(depth * 2, ' ').c_str(), active ? "*" : "",
              IsWindowEnabled(w) ? "" : "!", cls, Utf8Text(w).c_str(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  if (lstrcmpiA(cls, TOOLBARCLASSNAMEA) == 0) PrintToolbarButtons(w, depth + 1);
  if (lstrcmpiA(cls, WC_TABCONTROLA) == 0) PrintTabs(w, depth + 1);
  if (lstrcmpiA(cls, "ListBox") == 0) PrintListItems(w, depth + 1);
  if (lstrcmpiA(cls, WC_TREEVIEWA) == 0) PrintTreeItems(w, depth + 1);
  HWND activeChild = nullptr;
  if (lstrcmpiA(cls, "MDIClient") == 0) {
    DWORD_PTR got = 0;
    if (SendMessageTimeoutW(w, WM_MDIGETACTIVE, 0, 0, SMTO_ABORTIFHUNG, 2000, &got)) activeChild = (HWND)got;
  }
  for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsWindowVisible(c)) Print(c, depth + 1, c == activeChild);
}

BOOL CALLBACK TopLevel(HWND w, LPARAM) {
  if (IsWindowVisible(w)) Print(w, 0, false);
  return TRUE;
}

BOOL CALLBACK WithMenu(HWND w, LPARAM data) {
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  if (IsWindowVisible(w) && GetMenu(w) && process != GetCurrentProcessId())
    reinterpret_cast<std::set<DWORD>*>(data)->insert(process);
  return TRUE;
}

// The library is loaded in each program by a thread started there; it writes
// the menus into the shared memory and leaves again.
void PrintMenus() {
  constexpr DWORD kDumpSize = 1 << 18;
  HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kDumpSize, "TrwMenuDump");
  char* view = map ? static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, kDumpSize)) : nullptr;
  if (!view) return;
  wchar_t dll[MAX_PATH] = L"";
  DWORD n = GetModuleFileNameW(nullptr, dll, MAX_PATH);
  std::wstring path(dll, n);
  path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"menudump.dll";
  auto load = reinterpret_cast<LPTHREAD_START_ROUTINE>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryW"));
  std::set<DWORD> processes;
  EnumWindows(WithMenu, reinterpret_cast<LPARAM>(&processes));
  for (DWORD process : processes) {
    view[0] = 0;
    HANDLE h = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                               PROCESS_VM_WRITE | PROCESS_VM_READ,
                           FALSE, process);
    if (!h) continue;
    size_t size = (path.size() + 1) * sizeof(wchar_t);
    void* remote = VirtualAllocEx(h, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    SIZE_T written = 0;
    if (remote && WriteProcessMemory(h, remote, path.c_str(), size, &written)) {
      if (HANDLE t = CreateRemoteThread(h, nullptr, 0, load, remote, 0, nullptr)) {
        WaitForSingleObject(t, 10000);
        CloseHandle(t);
      }
    }
    if (remote) VirtualFreeEx(h, remote, 0, MEM_RELEASE);
    CloseHandle(h);
    std::fputs(view, stdout);
  }
  UnmapViewOfFile(view);
  CloseHandle(map);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--menus") {
    PrintMenus();
    std::fflush(stdout);
    return 0;
  }
  EnumWindows(TopLevel, 0);
  std::fflush(stdout);
  return 0;
}

// Loaded into the program by wintree --menus: Wine reads no other process's
// menus, so the menus are read here, in the program, and written into the
// shared memory "TrwMenuDump". Every visible top-level window with a menu bar
// gives "MenuBar|<window text>|" and, indented by level, its items
// "Menu|<text>|x y" (the text without its & marks, shortcut and trailing
// spaces and dots; x y the centre on the screen, "-" for a menu not shown; "!" before
// a grey item). Loading answers failure, so the library leaves again and the
// next load reads anew. Not shipped.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kDumpSize = 1 << 18;

std::string Utf8(const std::wstring& s) {
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Plain(const wchar_t* text) {
  std::wstring s;
  for (const wchar_t* p = text; *p && *p != L'\t'; ++p) {
    if (*p == L'&' && p[1]) ++p;
    s += *p;
  }
  while (!s.empty() && (s.back() == L' ' || s.back() == L'\xA0' || s.back() == L'.')) s.pop_back();
  return s;
}

void DumpItems(HWND owner, HMENU menu, int depth, std::string& out) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    wchar_t text[256] = L"";
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 255;
    if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &info) || (info.fType & MFT_SEPARATOR)) continue;
    RECT r{};
    bool shown = GetMenuItemRect(owner, menu, UINT(i), &r) && r.right > r.left;
    out += std::string(depth * 2, ' ') + ((info.fState & MFS_DISABLED) ? "!" : "") + "Menu|" + Utf8(Plain(text)) + "|";
    out += shown ? std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2) : "-";
    out += "\n";
    // A submenu's items stand in a window of their own.
    if (info.hSubMenu) DumpItems(nullptr, info.hSubMenu, depth + 1, out);
  }
}

BOOL CALLBACK Window(HWND w, LPARAM data) {
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  HMENU bar = GetMenu(w);
  if (process != GetCurrentProcessId() || !IsWindowVisible(w) || !bar || (GetWindowLongW(w, GWL_STYLE) & WS_CHILD))
    return TRUE;
  auto& out = *reinterpret_cast<std::string*>(data);
  wchar_t title[256] = L"";
  GetWindowTextW(w, title, 255);
  out += "MenuBar|" + Utf8(title) + "|\n";
  DumpItems(w, bar, 1, out);
  return TRUE;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  if (HANDLE map = OpenFileMappingA(FILE_MAP_WRITE, FALSE, "TrwMenuDump")) {
    if (char* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, kDumpSize))) {
      std::string out;
      EnumWindows(Window, reinterpret_cast<LPARAM>(&out));
      out.resize(std::min<size_t>(out.size(), kDumpSize - 1));
      memcpy(view, out.c_str(), out.size() + 1);
      UnmapViewOfFile(view);
    }
    CloseHandle(map);
  }
  return FALSE;
}

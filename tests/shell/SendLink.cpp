// Sends a guide link to the program the way another program does: WM_COPYDATA
// (data kind 410078, the link in UTF-16) to the top-level window whose title
// begins with the text given. Prints the program's answer.
// Usage: sendlink <title> <link>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {
struct Search {
  const wchar_t* title;
  HWND found;
};

BOOL CALLBACK Look(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<Search*>(p);
  wchar_t text[512] = {};
  GetWindowTextW(w, text, 512);
  if (IsWindowVisible(w) && std::wcsncmp(text, s->title, std::wcslen(s->title)) == 0) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sendlink <title> <link>\n");
    return 2;
  }
  Search s{argv[1], nullptr};
  EnumWindows(Look, reinterpret_cast<LPARAM>(&s));
  if (!s.found) {
    std::fprintf(stderr, "no window\n");
    return 1;
  }
  std::wstring link = argv[2];
  COPYDATASTRUCT data{410078, DWORD((link.size() + 1) * sizeof(wchar_t)), link.data()};
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(s.found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000, &answer))
    return 1;
  std::printf("%lu\n", static_cast<unsigned long>(answer));
  return 0;
}

// Another program at the clipboard (not shipped), for the tests of copy and
// paste between programs. Texts in files are in code page 1251.
//   clip_peer put <file>   the file's text as Unicode text, nothing else
//   clip_peer get <file>   the clipboard's Unicode text into the file
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {
bool Open() {
  for (int i = 0; i < 20; ++i) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(50);
  }
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  if (!strcmp(argv[1], "put")) {
    std::ifstream in(argv[2], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int n = MultiByteToWideChar(1251, 0, text.data(), int(text.size()), nullptr, 0);
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size_t(n + 1) * 2);
    auto* w = static_cast<wchar_t*>(GlobalLock(g));
    MultiByteToWideChar(1251, 0, text.data(), int(text.size()), w, n);
    w[n] = 0;
    GlobalUnlock(g);
    if (!Open()) return 1;
    EmptyClipboard();
    bool ok = SetClipboardData(CF_UNICODETEXT, g) != nullptr;
    CloseClipboard();
    return ok ? 0 : 1;
  }
  if (!strcmp(argv[1], "get")) {
    if (!Open()) return 1;
    HANDLE g = GetClipboardData(CF_UNICODETEXT);
    std::string out;
    if (g) {
      const auto* w = static_cast<const wchar_t*>(GlobalLock(g));
      size_t len = wcsnlen(w, GlobalSize(g) / 2);
      int n = WideCharToMultiByte(1251, 0, w, int(len), nullptr, 0, nullptr, nullptr);
      out.resize(size_t(n));
      WideCharToMultiByte(1251, 0, w, int(len), out.data(), n, nullptr, nullptr);
      GlobalUnlock(g);
    }
    CloseClipboard();
    std::ofstream(argv[2], std::ios::binary) << out;
    return g ? 0 : 1;
  }
  return 2;
}

// The site's menu files and hotkeys at their largest: 20 custom menus of 47
// items, 500 favourite blanks and 500 user items with hotkeys.
//  1. The files read through the blank language's reader (the program's
//     readers), against the same lines read by the core text reader in the
//     same run (goal: within 3x).
//  2. A key press through the main window's hotkey filter with those 1,000
//     hotkeys (the menu's and the users'), against the filter with none: each
//     press posted, taken from the queue, filtered and dispatched to a window
//     (goal: within 1.5x).
//   menus_bench [--rounds N]   (5 rounds by default; the best of each is shown)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "bench/BenchLayer.h"
#include "core/CodePage.h"
#include "core/TTextFile.h"
#include "core/UiText.h"
#include "shell/Dispatcher.h"
#include "shell/MenuTree.h"
#include "shell/UserMenus.h"

namespace {

std::string Dos(std::string text1251) {
  for (char& c : text1251) c = char(CharWinToDos(uint8_t(c)));
  return text1251;
}

bool WriteLines(const std::string& file, const std::vector<std::string>& lines) {
  FILE* f = fopen(file.c_str(), "wb");
  if (!f) return false;
  for (const std::string& l : lines) fprintf(f, "%s\r\n", Dos(l).c_str());
  return fclose(f) == 0;
}

const char* const kKeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};

LRESULT CALLBACK Quiet(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// Seconds per press of a key that no hotkey holds (the whole list is looked through).
double PressTime(HWND window, const THotkeyList& menu, const THotkeyList& user, int presses, int& taken) {
  double start = bench::Now();
  for (int i = 0; i < presses; ++i) {
    PostMessageA(window, WM_KEYDOWN, 'Q', 1);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WmUiHotkeyCommand && msg.hwnd == window) continue;
      if (PostMatchingHotkeys(msg, window, menu, user)) {
        ++taken;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return (bench::Now() - start) / presses;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = bench::SizeArg(argc, argv, 5, 1);
  BindLangLibrary();
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string dir = std::string(temp) + "trw_menus_bench";
  CreateDirectoryA(dir.c_str(), nullptr);

  // The files: twenty custom menus, the favourites, the user items.
  std::vector<std::string> files;
  for (int m = 0; m < 20; ++m) {
    std::vector<std::string> lines;
    for (int i = 0; i < 47; ++i)
      lines.push_back(trw::Utf8ToAnsi("[\"Пункт " + std::to_string(i) + "\",Ф,\"[\"\"lib\"\"].Func" +
                                      std::to_string(i) + "(" + std::to_string(m) + ")\"]"));
    files.push_back(dir + "\\C" + std::to_string(m) + ".MNU");
    bench::Expect(WriteLines(files.back(), lines), "custom menu file written");
  }
  std::vector<std::string> favourites, users;
  for (int i = 0; i < 500; ++i) {
    favourites.push_back(trw::Utf8ToAnsi("[\"Бланк " + std::to_string(i) + "\",\"blank" + std::to_string(i) + "\"" +
                                         (i % 5 == 0 ? ",А]" : "]")));
    users.push_back(trw::Utf8ToAnsi("[\"Действие " + std::to_string(i) + "|Ctrl+Shift+" + kKeys[i % 12] +
                                    "\",Ф,\"Сделать(" + std::to_string(i) + ")\"]"));
  }
  const std::string favouriteFile = dir + "\\TRFAVOR.INI", userFile = dir + "\\TRUSRMNU.INI";
  bench::Expect(WriteLines(favouriteFile, favourites) && WriteLines(userFile, users), "files written");
  std::vector<std::string> all = files;
  all.push_back(favouriteFile);
  all.push_back(userFile);

  double bestLexer = 1e9, bestText = 1e9;
  size_t items = 0, lines = 0;
  for (int round = 0; round < rounds; ++round) {
    double start = bench::Now();
    items = 0;
    uint16_t next = 39001;
    for (const std::string& f : files) {
      TUserMenuList list;
      next = uint16_t(ReadUserMenuFile(f, list, next) + 1);
      items += list.size();
    }
    TFavouriteList fav;
    ReadFavouritesFile(favouriteFile, fav);
    TUserMenuList user;
    ReadUserMenuFile(userFile, user, kUserMenuFirst);
    items += fav.size() + user.size();
    bestLexer = std::min(bestLexer, bench::Now() - start);

    start = bench::Now();
    lines = 0;
    for (const std::string& f : all) {
      TTextFile* text = TTextFile::Create(f, fmRead, true);
      if (!text) continue;
      PStr line;
      while (text->GetPos() < text->GetSize() && text->ReadLine(line)) ++lines;
      delete text;
    }
    bestText = std::min(bestText, bench::Now() - start);
  }
  bench::Expect(items == 20 * 47 + 1000, "every item read");
  bench::Expect(lines == items, "every line read by the text reader");
  double ratio = bestLexer / bestText;
  printf("menu files: %zu items, language reader %.2f ms, core text reader %.2f ms, ratio %.2fx (goal <= 3x)\n", items,
         bestLexer * 1000, bestText * 1000, ratio);

  // The hotkeys: the users' 500 from their file, and 500 of the menu's kind.
  TUserMenuList user;
  ReadUserMenuFile(userFile, user, kUserMenuFirst);
  THotkeyList userKeys, menuKeys, none;
  for (const TUserMenuItem& item : user) {
    std::string caption = item.Text;
    THotkey h;
    if (SplitCaptionHotkey(caption, item.Id, h) && h.Key) userKeys.push_back(h);
  }
  for (int i = 0; i < 500; ++i) menuKeys.push_back({i % 2 == 0, i % 3 == 0, false, uint16_t(VK_F1 + i % 12), uint16_t(1000 + i)});
  bench::Expect(userKeys.size() == 500, "500 user hotkeys");
  WNDCLASSA wc{};
  wc.lpfnWndProc = Quiet;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "MenusBench";
  RegisterClassA(&wc);
  HWND window = CreateWindowA("MenusBench", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              wc.hInstance, nullptr);
  bench::Expect(window != nullptr, "a window for the presses");
  const int presses = 20000;
  double bestNone = 1e9, bestFull = 1e9;
  int taken = 0;
  for (int round = 0; round < rounds; ++round) {
    bestNone = std::min(bestNone, PressTime(window, none, none, presses, taken));
    bestFull = std::min(bestFull, PressTime(window, menuKeys, userKeys, presses, taken));
  }
  bench::Expect(taken == 0, "no hotkey took the plain key");
  THotkey probe = userKeys.back();
  MSG press{};
  press.hwnd = window;
  press.message = WM_KEYDOWN;
  press.wParam = probe.Key;
  press.lParam = 1;
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_CONTROL] = state[VK_SHIFT] = 0x80;
  SetKeyboardState(state);
  bench::Expect(PostMatchingHotkeys(press, window, menuKeys, userKeys), "a user hotkey is found");
  state[VK_CONTROL] = state[VK_SHIFT] = 0;
  SetKeyboardState(state);
  printf("key press: no hotkeys %.2f us, 1,000 hotkeys %.2f us, ratio %.2fx (goal <= 1.5x)\n", bestNone * 1e6,
         bestFull * 1e6, bestFull / bestNone);
  DestroyWindow(window);
  for (const std::string& f : all) DeleteFileA(f.c_str());
  RemoveDirectoryA(dir.c_str());
  return bench::Outcome();
}

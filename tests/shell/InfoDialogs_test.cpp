// The dealer information's services: pictures read by the system's OLE
// loader and shown at their own size, pages in the embedded browser, the
// pending database move of START.INF and the tip registry.
#include <gtest/gtest.h>
#include <objbase.h>
#include <richedit.h>

#include <fstream>

#include "ModalScript.h"
#include "TestFolders.h"
#include "accounting/ConfigFile.h"
#include "core/Dates.h"
#include "core/EnvLib.h"
#include "core/Text1251.h"
#include "database/DbCatalogue.h"
#include "shell/InfoDialogs.h"
#include "shell/StartInf.h"
#include "shell/TipRegistry.h"

namespace {

std::string DataFile(const std::string& name) {
  const char* data = getenv("TRW_TEST_DATA");
  std::string dir = data && *data ? data : "data";
  for (char& c : dir)
    if (c == '/') c = '\\';
  if (!dir.empty() && dir[0] == '\\') dir = "Z:" + dir;
  return dir + "\\" + name;
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A rich edit's text with each paragraph ending in one character, as its positions count.
std::wstring TextOf(HWND edit) {
  wchar_t text[4096] = {};
  GetWindowTextW(edit, text, 4096);
  std::wstring s = text;
  for (size_t at; (at = s.find(L"\r\n")) != std::wstring::npos;) s.erase(at + 1, 1);
  return s;
}

void Pump() {
  for (int i = 0; i < 20; ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  }
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

SIZE BitmapSize(HBITMAP b) {
  BITMAP info{};
  GetObjectA(b, sizeof info, &info);
  return {info.bmWidth, info.bmHeight};
}

TEST(InfoDialogs, PicturesLoadThroughTheOlePictureLoader) {
  CoInitialize(nullptr);
  std::string dir = trwtest::FreshTempFolder("trwpict" + trwtest::Pid());
  WriteFile(dir + "\\empty.jpg", "");
  WriteFile(dir + "\\broken.jpg", "\xFF\xD8\xFF\xE0 not a picture at all");
  struct Case {
    std::string file;
    LONG width, height;  // 0: nil expected
  } cases[] = {
      {DataFile("dealer.bmp"), 96, 64},  {DataFile("dealer.jpg"), 160, 100}, {dir + "\\missing.jpg", 0, 0},
      {dir + "\\empty.jpg", 0, 0},       {dir + "\\broken.jpg", 0, 0},       {dir, 0, 0},
  };
  for (const Case& c : cases) {
    HBITMAP b = LoadPictureFile(c.file);
    EXPECT_EQ(b != nullptr, c.width != 0) << c.file;
    if (!b) continue;
    SIZE s = BitmapSize(b);
    EXPECT_EQ(s.cx, c.width) << c.file;
    EXPECT_EQ(s.cy, c.height) << c.file;
    // The picture itself, not a blank: the JPEG's white square stands at (40, 30).
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    COLORREF inside = GetPixel(dc, 30, 30);
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_GT(GetRValue(inside) + GetGValue(inside), 300) << c.file;
    DeleteObject(b);
  }
  trwtest::RemoveTree(dir);
}

// Without a parent the dialog stands in the middle of the screen.
TEST(InfoDialogs, PictureDialogIsThePictureAtItsOwnSize) {
  SIZE client{}, centreOff{};
  std::string title = "x";
  TModalRecorder script;
  script.onShow = [&](const TModalRequest& r) {
    auto* d = dynamic_cast<TPictureDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->OpenForScript());
    RECT c, w, p;
    GetClientRect(d->Window, &c);
    client = {c.right, c.bottom};
    GetWindowRect(d->Window, &w);
    GetWindowRect(GetDesktopWindow(), &p);
    centreOff = {(w.left + w.right) / 2 - (p.left + p.right) / 2, (w.top + w.bottom) / 2 - (p.top + p.bottom) / 2};
    char text[64] = "";
    GetWindowTextA(d->Window, text, sizeof text);
    title = text;
  };
  ShowPictureFile(nullptr, DataFile("dealer.jpg"));
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(client.cx, 160);
  EXPECT_EQ(client.cy, 100);
  EXPECT_LE(abs(centreOff.cx), 1);
  EXPECT_LE(abs(centreOff.cy), 1);
  EXPECT_EQ(title, "");
  // A file that does not decode shows nothing.
  ShowPictureFile(nullptr, DataFile("dealer.htd"));
  EXPECT_EQ(script.Shown().size(), 1u);
}

TEST(InfoDialogs, BrowserDialogShowsTheLocalPage) {
  ASSERT_TRUE(LoadEnvLibrary());
  std::wstring shown, followed;
  int helpContext = 0;
  bool hasPage = false;
  TModalRecorder script;
  script.onShow = [&](const TModalRequest& r) {
    auto* d = dynamic_cast<TWebBrowserDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->OpenForScript());
    hasPage = d->Page && d->Page->Window && IsWindow(d->Page->Window);
    helpContext = d->HelpContext;
    HWND edit = GetWindow(d->Page->Window, GW_CHILD);
    shown = TextOf(edit);
    // The link to the page beside it is followed inside the dialog.
    LONG at = LONG(shown.find(L"Все контакты"));
    POINTL p{};
    SendMessageW(edit, EM_POSFROMCHAR, (WPARAM)&p, at);
    POINT screen{p.x + 4, p.y + 4};
    ClientToScreen(edit, &screen);
    SetForegroundWindow(d->Window);
    SetCursorPos(screen.x, screen.y);
    Pump();
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
    Pump();
    followed = TextOf(edit);
  };
  auto* d = TWebBrowserDialog::Construct(nullptr, 15, 80, "file://" + DataFile("dealer.htd"), "Ваш дилер"_ru);
  ASSERT_TRUE(d);
  RunDialogAndFree(d, nullptr);
  EXPECT_TRUE(hasPage);
  EXPECT_EQ(helpContext, 1405);
  EXPECT_EQ(shown.rfind(L"ООО «Региональный поставщик»\r\rПродажа", 0), 0u) << shown.size();
  EXPECT_NE(shown.find(L"\x2022 Телефон: (495) 123-45-67\r\x2022 Адрес"), std::wstring::npos);
  EXPECT_EQ(followed.rfind(L"Контакты\r\rОтдел сопровождения", 0), 0u);
}

//--- START.INF

TEST(StartInf, ValueOfTheLastNewBasePathLine) {
  struct Case {
    const char* text;
    const char* path;
  } cases[] = {
      {"NewBasePath = D:\\Data\\New", "D:\\Data\\New\\"},
      {"  NewBasePath\t=\tD:\\Data\\New\\  \r\n", "D:\\Data\\New\\"},
      {"newbasepath = D:\\x", ""},
      {"NewBasePathX = D:\\x", ""},
      {"NewBasePath D:\\x", ""},
      {"NewBasePath =", ""},
      {"NewBasePath = C:\\a\nother\nNewBasePath=C:\\b", "C:\\b\\"},
      {"NewBasePath = C:\\a\nNewBasePath =   ", "C:\\a\\"},
      // Read as text: nothing in it is run or expanded.
      {"NewBasePath = C:\\x\"; Сообщить(1); \"", "C:\\x\"; Сообщить(1); \"\\"},
      {"NewBasePath = %TEMP%\\db", "%TEMP%\\db\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(StartInfBasePath(c.text), c.path) << c.text;
}

TEST(StartInf, AppliedAndDeletedOnlyWhenReadWhole) {
  char saved[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, saved);
  std::string savedDesc = DatabaseDescFile();
  std::string dir = trwtest::FreshTempFolder("trwstartinf" + trwtest::Pid());
  ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
  std::string inf = dir + "\\START.INF";
  struct Case {
    const char* what;
    const char* text;
    bool locked;
    const char* desc;  // the description file after it; nil: unchanged
    bool deleted;
  } cases[] = {
      {"a new folder", "NewBasePath = C:\\Data\\New", false, "C:\\Data\\New\\TRW.DCF", true},
      {"the word in lower case", "newbasepath = C:\\Data\\Other", false, nullptr, true},
      {"held by another program", "NewBasePath = C:\\Data\\Held", true, nullptr, false},
  };
  TModalRecorder boxes;
  for (const Case& c : cases) {
    SetDatabaseDescFile("C:\\Before\\TRW.DCF");
    WriteFile(inf, c.text);
    HANDLE lock = c.locked ? CreateFileA(inf.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                           : INVALID_HANDLE_VALUE;
    LoadStartInf();
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    EXPECT_EQ(DatabaseDescFile(), c.desc ? c.desc : "C:\\Before\\TRW.DCF") << c.what;
    EXPECT_EQ(!Exists(inf), c.deleted) << c.what;
    DeleteFileA(inf.c_str());
  }
  EXPECT_TRUE(boxes.Shown().empty()) << "a message about START.INF";
  // None at all: nothing happens.
  SetDatabaseDescFile("C:\\Before\\TRW.DCF");
  LoadStartInf();
  EXPECT_EQ(DatabaseDescFile(), "C:\\Before\\TRW.DCF");
  SetDatabaseDescFile(savedDesc);
  SetCurrentDirectoryA(saved);
  trwtest::RemoveTree(dir);
}

//--- the tip registry

TEST(TipRegistry, StatesFollowWhatTheTipWindowTells) {
  std::vector<TTipEntry> saved = TipHistory;
  TipHistory.clear();
  const DayNum today = TodayDayNum();
  // The Part's table: name, action, then the states asked.
  EXPECT_EQ(TipStateCallback("Совет"_ru), 0);
  TipUpdateCallback("Совет"_ru, 1);
  EXPECT_EQ(TipStateCallback("Совет"_ru), 2);
  ASSERT_TRUE(FindTipRecord("Совет"_ru));
  EXPECT_EQ(FindTipRecord("Совет"_ru)->Count, 1);
  EXPECT_EQ(FindTipRecord("Совет"_ru)->Shown, today);
  // The next day it is known but not shown today.
  FindTipRecord("Совет"_ru)->Shown = DayNum(today - 1);
  EXPECT_EQ(TipStateCallback("Совет"_ru), 1);
  // Letter case makes another tip.
  EXPECT_EQ(TipStateCallback("совет"_ru), 0);
  EXPECT_EQ(FindTipRecord("совет"_ru), nullptr);
  // Never again, whatever the day.
  TipUpdateCallback("Other", 2);
  EXPECT_EQ(TipStateCallback("Other"), 3);
  FindTipRecord("Other")->Shown = DayNum(today - 10);
  EXPECT_EQ(TipStateCallback("Other"), 3);
  // New records go in front.
  ASSERT_EQ(TipHistory.size(), 2u);
  EXPECT_EQ(TipHistory[0].Name, "Other");
  // Forgetting an unknown name changes nothing; a known one goes; other actions do nothing.
  TipUpdateCallback("Unknown", 3);
  TipUpdateCallback("Other", 7);
  TipUpdateCallback(nullptr, 0);
  EXPECT_EQ(TipHistory.size(), 2u);
  TipUpdateCallback("Other", 3);
  EXPECT_EQ(TipHistory.size(), 1u);
  EXPECT_EQ(TipStateCallback("Other"), 0);
  EXPECT_EQ(TipStateCallback(nullptr), 0);
  // A new record starts on 1 January 1980.
  EXPECT_EQ(GetOrAddTipRecord("Fresh")->Shown, 29219);
  EXPECT_EQ(GetOrAddTipRecord("Fresh")->Count, 0);
  EXPECT_EQ(TipHistory.size(), 2u);
  TipHistory = saved;
}

TEST(TipRegistry, TipsTheLibraryLacksAreDroppedAtStart) {
  ASSERT_TRUE(LoadEnvLibrary());
  std::vector<TTipEntry> saved = TipHistory;
  TipHistory = {{"gone", 44000, 3, 0}, {"also gone", 44000, 1, 1}};
  // The program's folder has no tips: both go, and no tip window opens.
  ShowTipsOfTheDay(nullptr);
  EXPECT_TRUE(TipHistory.empty());
  EXPECT_FALSE(FindWindowW(nullptr, L"Совет дня"));
  TipHistory = saved;
}

}  // namespace

// The embedded browser and the tip window of the environment library: local
// pages shown as formatted text, links followed, remote and missing addresses
// named, and the tips asked of and told to the program through its callbacks.
#include <gtest/gtest.h>
#include <richedit.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "outside/EvpLib.h"
#include "outside/TempFolder.h"

namespace {

// Binary mode keeps line ends and code page bytes as given. The temporary stream closes at the end
// of the statement, so the page is complete on disk before the library opens it.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Handles this thread's messages for about 200 ms (20 rounds of 10 ms). Mouse input reaches the
// queue with a delay, so emptying the queue once could miss it.
void Pump() {
  MSG msg;
  for (int i = 0; i < 20; ++i) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  }
}

// A browser in a window of its own, and what it shows.
class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 600, 400, nullptr,
                             nullptr, nullptr, nullptr);
    browser = EVP(envWBCreate)(parent, 5, 5, 585, 355, 300);
    ASSERT_TRUE(browser);
    ASSERT_TRUE(EVP(envWBHwnd)(browser));
  }
  void TearDown() override {
    // The browser goes before its parent, since DestroyWindow on the parent would take the child
    // windows with it while the library still holds them.
    EVP(envWBDestroy)(browser);
    DestroyWindow(parent);
  }
  HWND Edit() { return GetWindow(EVP(envWBHwnd)(browser), GW_CHILD); }
  // The window text has two characters at a paragraph end where the control counts one. For
  // "a\r\nb" this returns "a\rb", so b is found at 2, the position the selection messages expect,
  // and not at 3.
  std::wstring Shown() {
    wchar_t text[8192] = {};
    GetWindowTextW(Edit(), text, 8192);
    // A paragraph ends in one character inside the control, as the positions count.
    std::wstring shown = text;
    for (size_t at; (at = shown.find(L"\r\n")) != std::wstring::npos;) shown.erase(at + 1, 1);
    return shown;
  }
  // The character format at a text's first character.
  CHARFORMAT2W FormatAt(const std::wstring& text) {
    // The first match is used, so the text must be on the page and must not occur earlier in it.
    // One character is selected because the format of a longer selection could be a mix.
    LONG at = LONG(Shown().find(text));
    CHARRANGE r{at, at + 1};
    SendMessageW(Edit(), EM_EXSETSEL, 0, (LPARAM)&r);
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof cf;
    SendMessageW(Edit(), EM_GETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
    return cf;
  }
  bool GoTo(const std::string& address) { return EVP(envWBGoToURL)(browser, address.c_str()) != 0; }
  HWND parent = nullptr;
  void* browser = nullptr;
  TempFolder folder;
};

TEST_F(Browser, PagesShowAsFormattedText) {
  // Paragraphs, headings and lists are set apart by an empty line, a br gives one line end, and
  // each table cell begins with a tab. Decimal 1046 and hexadecimal 416 are the same letter, an
  // unknown entity stays as written, and an image without alt text leaves nothing. The expected
  // string is split after \x00AB because the A that follows would otherwise be read as another hex
  // digit.
  struct Case {
    const char* html;
    const wchar_t* shown;
  } cases[] = {
      {"<p>one</p><p>two</p>", L"one\r\rtwo"},
      {"a<br>b<br><br>c", L"a\rb\r\rc"},
      {"<h1>Title</h1>text", L"Title\r\rtext"},
      {"<ul><li>x</li><li>y</li></ul>", L"\x2022 x\r\x2022 y"},
      {"<ol><li>x</li><li>y</li></ol>", L"1. x\r2. y"},
      {"  many   \n blanks\tfolded ", L"many blanks folded"},
      {"&laquo;A&raquo; &amp; &lt;b&gt; &#1046;&#x416; &bogus;", L"\x00AB" L"A\x00BB & <b> \x0416\x0416 &bogus;"},
      {"<script>alert(1)</script><style>p{}</style><!-- note -->seen", L"seen"},
      {"<title>Head</title><p>Body</p>", L"Body"},
      {"<pre>a  b\n c</pre>", L"a  b\r c"},
      {"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>", L"\t1\t2\r\t3"},
      {"<img src=x.png alt=\"logo\"> <img src=y.png>", L"[logo]"},
      {"<p></p><p></p>trailing<p></p>", L"trailing"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string file = folder.Ansi("case" + std::to_string(++n) + ".htm");
    WriteFile(file, c.html);
    EXPECT_TRUE(GoTo("file://" + file)) << c.html;
    EXPECT_EQ(Shown(), c.shown) << c.html;
  }
}

TEST_F(Browser, StylesCodePagesAndLinks) {
  // UTF-8 named in the head; 1251 without a name.
  WriteFile(folder.Ansi("utf8.htm"),
            "<meta charset=\"utf-8\"><h2>\xD0\x9F\xD1\x80\xD0\xB0\xD0\xB9\xD1\x81</h2><b>bold</b> <i>it</i> "
            "<a href=\"next.htm#top\">go</a>");
  WriteFile(folder.Ansi("next.htm"), "\xCF\xF0\xE8\xE2\xE5\xF2");  // "Привет" in 1251
  ASSERT_TRUE(GoTo(folder.Ansi("utf8.htm")));
  EXPECT_EQ(Shown(), L"Прайс\r\rbold it go");
  CHARFORMAT2W heading = FormatAt(L"Прайс"), bold = FormatAt(L"bold"), it = FormatAt(L"it"), link = FormatAt(L"go");
  EXPECT_TRUE(heading.dwEffects & CFE_BOLD);
  // Heights are in twips, 20 to a point, so the h2 heading stands at 14 points.
  EXPECT_EQ(heading.yHeight, 14 * 20);
  EXPECT_TRUE(bold.dwEffects & CFE_BOLD);
  EXPECT_FALSE(it.dwEffects & CFE_BOLD);
  EXPECT_TRUE(it.dwEffects & CFE_ITALIC);
  EXPECT_TRUE(link.dwEffects & CFE_UNDERLINE);

  // A click on the link opens the page beside this one.
  LONG at = LONG(Shown().find(L"go"));
  POINTL p{};
  SendMessageW(Edit(), EM_POSFROMCHAR, (WPARAM)&p, at);
  // EM_POSFROMCHAR gives the top left corner of the character; the few pixels added put the
  // pointer inside the link's first letter.
  POINT screen{p.x + 3, p.y + 4};
  ClientToScreen(Edit(), &screen);
  // mouse_event acts on whatever window lies under the pointer, so the host is brought to the
  // front first. The Pump after moving the pointer lets the control handle the move before the
  // button goes down.
  SetForegroundWindow(parent);
  SetCursorPos(screen.x, screen.y);
  Pump();
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  Pump();
  // This text proves three things: the link was resolved against the folder of the current page,
  // its #top was not taken as part of the file name, and a page naming no code page was read as
  // 1251.
  EXPECT_EQ(Shown(), L"Привет");
}

// List items stand indented by their depth, the text around them not; the
// blanks around a link are no part of it.
TEST_F(Browser, ListsIndentTheirParagraphsOnly) {
  WriteFile(folder.Ansi("list.htm"),
            "<p>para</p><ul><li>one<ul><li>deep</li></ul></li><li>two</li></ul>after <a href=x.htm>link</a> end");
  ASSERT_TRUE(GoTo(folder.Ansi("list.htm")));
  ASSERT_EQ(Shown(), L"para\r\r\x2022 one\r\x2022 deep\r\x2022 two\r\rafter link end");
  struct Case {
    const wchar_t* text;
    LONG indent;
  } cases[] = {{L"para", 0}, {L"\x2022 one", 360}, {L"\x2022 deep", 720}, {L"\x2022 two", 360}, {L"after", 0}};
  // Indents are in twips, 360 for each list level, so the nested item stands at 720.
  // EM_GETPARAFORMAT reports on the paragraph of the selection, so selecting its first character
  // is enough.
  for (const Case& c : cases) {
    LONG at = LONG(Shown().find(c.text));
    CHARRANGE r{at, at + 1};
    SendMessageW(Edit(), EM_EXSETSEL, 0, (LPARAM)&r);
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    SendMessageW(Edit(), EM_GETPARAFORMAT, 0, (LPARAM)&pf);
    EXPECT_EQ(pf.dxStartIndent, c.indent) << std::string(c.text, c.text + wcslen(c.text)).size();
  }
  // FormatAt looks at the first character of the text, which here and in the " end" check is the
  // blank beside the link.
  EXPECT_FALSE(FormatAt(L" link").dwEffects & CFE_LINK);
  EXPECT_TRUE(FormatAt(L"link").dwEffects & CFE_LINK);
  EXPECT_FALSE(FormatAt(L" end").dwEffects & CFE_LINK);
}

TEST_F(Browser, RemoteAndMissingAddressesAreNamedNotFetched) {
  struct Case {
    const char* address;
    const wchar_t* says;
    const wchar_t* names;  // what it names
  } cases[] = {
      {"http://dealer.example/page", L"Страница не загружена", L"http://dealer.example/page"},
      {"https://dealer.example/", L"Страница не загружена", L"https://dealer.example/"},
      {"mailto:dealer@example.ru", L"Страница не загружена", L"mailto:dealer@example.ru"},
      {"file://C:\\no\\such\\page.htm", L"Страница не найдена", L"C:\\no\\such\\page.htm"},
  };
  for (const Case& c : cases) {
    // A refused address returns zero but still changes the page: the control shows the reason
    // together with the address. For a file address the path is named.
    EXPECT_FALSE(GoTo(c.address)) << c.address;
    std::wstring shown = Shown();
    EXPECT_NE(shown.find(c.says), std::wstring::npos) << c.address;
    EXPECT_NE(shown.find(c.names), std::wstring::npos) << c.address;
  }
  // A null browser or parent gives a zero or null answer.
  EXPECT_FALSE(EVP(envWBGoToURL)(nullptr, "file://x"));
  EXPECT_EQ(EVP(envWBHwnd)(nullptr), nullptr);
  EXPECT_EQ(EVP(envWBCreate)(nullptr, 0, 0, 10, 10, 1), nullptr);
}

//--- tips

std::map<std::string, int> gStates;
// Records each update in order, so a test can compare the whole conversation. Being global, it
// outlives a test and is cleared in SetUp.
std::vector<std::pair<std::string, int>> gUpdates;
int __stdcall TipState(const char* name) {
  // A name not in the map is a tip the program has not heard of, which the library treats as new.
  auto it = gStates.find(name);
  return it == gStates.end() ? kEnvTipUnknown : it->second;
}
void __stdcall TipUpdate(const char* name, int action) {
  gUpdates.emplace_back(name, action);
  // The update is written back to the states, so the library's next question gets what it has just
  // told. An action other than the two shown ones, such as kEnvTipForget, stores 0 and keeps the
  // entry.
  gStates[name] = action == kEnvTipShownNever ? kEnvTipNever : action == kEnvTipShown ? kEnvTipToday : 0;
}

// The library copied into a folder of its own with the tips beside it.
class Tips : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dll = folder.Ansi("trw8evp.dll");
    ASSERT_TRUE(CopyFileA((EvpLib::BinFolder() + "\\trw8evp.dll").c_str(), dll.c_str(), FALSE));
    CreateDirectoryA(folder.Ansi("TIPS").c_str(), nullptr);
    WriteFile(folder.Ansi("TIPS\\alpha.htm"), "<p>Tip alpha</p>");
    WriteFile(folder.Ansi("TIPS\\beta.htm"), "<p>Tip beta</p>");
    WriteFile(folder.Ansi("TIPS\\gamma.htm"), "<p>Tip gamma</p>");
    lib = LoadLibraryA(dll.c_str());
    ASSERT_TRUE(lib);
    char loaded[MAX_PATH];
    GetModuleFileNameA(lib, loaded, MAX_PATH);
    // A library of the same name from another folder would look for its tips elsewhere, and the
    // tests below would then check the wrong pages.
    ASSERT_EQ(_stricmp(loaded, dll.c_str()), 0) << "the library of the bin folder was taken";
    owner = CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                            nullptr, nullptr, nullptr);
    gStates.clear();
    gUpdates.clear();
  }
  void TearDown() override {
    // The tip window is owned by this one and goes with it. That has to happen before FreeLibrary,
    // because the window's code lies in the library.
    DestroyWindow(owner);
    FreeLibrary(lib);
  }
  template <class F>
  F Entry(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
  }
  BOOL Open() { return Entry<decltype(&envWBTip)>("envWBTip")(owner, TipState, TipUpdate); }
  HWND TipWindow() {
    // FindWindowW searches the whole desktop by title, so the owner is compared to leave out a tip
    // window belonging to another program.
    HWND w = FindWindowW(nullptr, L"Совет дня");
    return w && GetWindow(w, GW_OWNER) == owner ? w : nullptr;
  }
  std::wstring TipText() {
    wchar_t text[512] = {};
    // Control 100 holds the page; the text is in its first child, as in the browser tests.
    HWND page = GetWindow(GetDlgItem(TipWindow(), 100), GW_CHILD);
    GetWindowTextW(page, text, 512);
    return text;
  }
  TempFolder folder;
  HMODULE lib = nullptr;
  HWND owner = nullptr;
};

TEST_F(Tips, KindAnswersWhetherTheLibraryHasTheTip) {
  auto kind = Entry<decltype(&envWBGetTipKind)>("envWBGetTipKind");
  // A tip's name is its file name without the extension. The path in the fifth case leads to an
  // existing page and the asterisk would match files in a search, yet both must answer 0.
  struct Case {
    const char* name;
    int kind;
  } cases[] = {{"alpha", 1}, {"gamma", 1}, {"delta", 0}, {"", 0}, {"..\\TIPS\\alpha", 0}, {"*", 0}};
  for (const Case& c : cases) EXPECT_EQ(kind(c.name), c.kind) << c.name;
  EXPECT_EQ(kind(nullptr), 0);
}

TEST_F(Tips, OneTipADayNeverShownFirstSwitchedOffNever) {
  // One tip marked as shown today keeps the window shut, even though alpha and gamma are new.
  // Otherwise an unknown tip goes before a known one: with alpha known, beta is chosen. Tips
  // switched off are passed over.
  struct Case {
    const char* what;
    std::map<std::string, int> states;
    const wchar_t* shown;  // nil: no window
  } cases[] = {
      {"all new", {}, L"Tip alpha"},
      {"one shown today", {{"beta", kEnvTipToday}}, nullptr},
      {"new before known", {{"alpha", kEnvTipNotToday}}, L"Tip beta"},
      {"switched off", {{"alpha", kEnvTipNever}, {"beta", kEnvTipNever}}, L"Tip gamma"},
      {"all off", {{"alpha", kEnvTipNever}, {"beta", kEnvTipNever}, {"gamma", kEnvTipNever}}, nullptr},
  };
  for (const Case& c : cases) {
    // The states are replaced for each case, since the tip opened in the case before was marked as
    // shown today and would stop the next one from opening.
    gStates = c.states;
    gUpdates.clear();
    BOOL opened = Open();
    EXPECT_EQ(opened != 0, c.shown != nullptr) << c.what;
    if (!c.shown) {
      EXPECT_FALSE(TipWindow()) << c.what;
      EXPECT_TRUE(gUpdates.empty()) << c.what;
      continue;
    }
    ASSERT_TRUE(TipWindow()) << c.what;
    EXPECT_EQ(TipText(), c.shown) << c.what;
    ASSERT_EQ(gUpdates.size(), 1u) << c.what;
    EXPECT_EQ(gUpdates[0].second, kEnvTipShown) << c.what;
    SendMessageW(TipWindow(), WM_COMMAND, IDCANCEL, 0);
    Pump();
    EXPECT_FALSE(TipWindow()) << c.what;
  }
}

TEST_F(Tips, NextSkipsSwitchedOffTipsAndNeverAgainIsTold) {
  gStates = {{"beta", kEnvTipNever}};
  ASSERT_TRUE(Open());
  HWND tip = TipWindow();
  ASSERT_TRUE(tip);
  // A second call brings the open window forward.
  EXPECT_TRUE(Open());
  EXPECT_EQ(TipWindow(), tip);
  // 101 is the never again box and 102 the next button. The box is reported when the tip is left,
  // so alpha is told as switched off before gamma is shown; beta is skipped.
  CheckDlgButton(tip, 101, BST_CHECKED);
  SendMessageW(tip, WM_COMMAND, 102, 0);
  EXPECT_EQ(TipText(), L"Tip gamma");
  SendMessageW(tip, WM_COMMAND, 102, 0);
  // alpha is switched off now and beta was: gamma stays.
  EXPECT_EQ(TipText(), L"Tip gamma");
  // The box is cleared before closing so that gamma is not told as switched off too.
  CheckDlgButton(tip, 101, BST_UNCHECKED);
  SendMessageW(tip, WM_COMMAND, IDCANCEL, 0);
  Pump();
  // The second press of next adds nothing here, because gamma was the one tip left and stayed on
  // show.
  std::vector<std::pair<std::string, int>> expected = {
      {"alpha", kEnvTipShown}, {"alpha", kEnvTipShownNever}, {"gamma", kEnvTipShown}};
  EXPECT_EQ(gUpdates, expected);
  gStates = {};
  gUpdates.clear();
  ASSERT_TRUE(Open());
  EXPECT_EQ(TipText(), L"Tip alpha");
  // A tip page gone is forgotten.
  DeleteFileA(folder.Ansi("TIPS\\gamma.htm").c_str());
  // The first press shows beta. The second comes to gamma, whose page was deleted while the window
  // was open, so gamma is told as forgotten and the round goes on to alpha.
  SendMessageW(TipWindow(), WM_COMMAND, 102, 0);
  SendMessageW(TipWindow(), WM_COMMAND, 102, 0);
  expected = {{"alpha", kEnvTipShown}, {"beta", kEnvTipShown}, {"gamma", kEnvTipForget}, {"alpha", kEnvTipShown}};
  EXPECT_EQ(gUpdates, expected);
  // The owner's end takes the window with it.
  DestroyWindow(owner);
  // TearDown destroys the owner as well; a null handle makes that call simply fail instead of
  // acting on a stale one.
  owner = nullptr;
  // The search goes by title alone, since TipWindow compares with an owner that no longer exists.
  EXPECT_FALSE(FindWindowW(nullptr, L"Совет дня"));
}

}  // namespace

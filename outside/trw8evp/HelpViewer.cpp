// The help viewer: pages of the documentation folder in the browser, with the
// contents, a keyword index and back.
#include <windows.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "outside/trw8evp/Browser.h"
#include "outside/trw8evp/EnvInternal.h"

namespace {

// Set by envIDNInit once index.htm is found there and cleared by envIDNDone; ShowPage does nothing
// while it is empty. Page names from the two tables below are joined straight onto it, so the
// trailing backslash has to stay.
std::wstring gDocs;  // with a trailing backslash; empty while help is off
// Keys are trimmed and lower-cased when loaded, so a lookup must fold its text the same way, as
// PageOfTopic does.
std::map<std::wstring, std::wstring> gTopics;               // lower-cased topic -> page
// A vector and not a map, because the order of keywords.txt decides which of several matching
// keywords wins. Repeated keywords stay as separate entries.
std::vector<std::pair<std::wstring, std::wstring>> gWords;  // keyword -> page, in the index's order

std::wstring LowerW(std::wstring s) {
  if (!s.empty()) CharLowerBuffW(s.data(), DWORD(s.size()));
  return s;
}

std::wstring TrimW(const std::wstring& s) {
  // For blank or empty text both searches give npos; the test of a below catches that before
  // substr would throw on it. For " ab " a is 1 and b is 2, so two characters are taken.
  size_t a = s.find_first_not_of(L" \t\r\n"), b = s.find_last_not_of(L" \t\r\n");
  return a == std::wstring::npos ? L"" : s.substr(a, b - a + 1);
}

// Lines "name<tab>page" of a UTF-8 file.
std::vector<std::pair<std::wstring, std::wstring>> ReadPairs(const std::wstring& file) {
  // Stays empty when the file cannot be opened, so a missing topics.txt or keywords.txt leaves its
  // table empty and does not make envIDNInit fail.
  std::vector<std::pair<std::wstring, std::wstring>> out;
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return out;
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
  CloseHandle(h);
  // The first call only measures and the second fills the string. An empty file gives n = 0, which
  // skips the second call and the line loop.
  int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  std::wstring text(n, L'\0');
  if (n) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text.data(), n);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(L'\n', at);
    // The last line may lack a newline; it then ends at the end of the text, and at moves past the
    // end to stop the loop.
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(at, end - at);
    at = end + 1;
    size_t tab = line.find(L'\t');
    // Lines without a tab are skipped. The split is at the first tab, and TrimW also removes the
    // carriage return of a CRLF line: "Print<tab>print.htm<CR>" gives "Print" and "print.htm".
    if (tab != std::wstring::npos) out.emplace_back(TrimW(line.substr(0, tab)), TrimW(line.substr(tab + 1)));
  }
  return out;
}

std::wstring PageOfTopic(const char* topic) {
  // An empty result means "no such topic", and callers rely on that: envIDNHelpContext tries its
  // second topic, ShowPage falls back to index.htm and envIDNExec returns 0.
  if (!topic || !*topic) return L"";
  auto it = gTopics.find(LowerW(TrimW(evp::Widen(topic))));
  return it == gTopics.end() ? L"" : it->second;
}

// The first keyword that begins with the text, else the first that holds it.
std::wstring PageOfKeyword(const std::wstring& text) {
  std::wstring want = LowerW(TrimW(text));
  // An empty string is a prefix of any word, so without this test blank input would match the
  // first keyword.
  if (want.empty()) return L"";
  // Two full passes, so a prefix match late in the index beats an inner match early in it. With
  // "Reprint" before "Print", the text "print" finds "Print" here and never reaches the second
  // loop.
  for (auto& [word, page] : gWords)
    if (LowerW(word).rfind(want, 0) == 0) return page;
  for (auto& [word, page] : gWords)
    if (LowerW(word).find(want) != std::wstring::npos) return page;
  return L"";
}

//--- the help window
constexpr wchar_t kHelpClass[] = L"TrHelpViewer";
constexpr int kContents = 101, kIndex = 102, kBack = 103, kWord = 104, kBrowser = 105;
// The buttons start at 3 and are 24 high, so they end at 27, inside the bar. The browser starts
// right below it, here and in Layout.
constexpr int kBarHeight = 30;

// One instance at a time, held by gHelp. OpenHelpWindow allocates it and the WM_DESTROY branch of
// HelpProc deletes it, so no pointer to it may be kept past the window's destruction.
struct HelpWindow {
  HWND window = nullptr, word = nullptr;
  std::unique_ptr<evp::Browser> browser;
  // Addresses in the order visited; the last is the page on show.
  std::vector<std::wstring> history;
  // True while the Back button's GoTo runs, so that a navigated call arriving then does not add
  // the page to history again.
  bool goingBack = false;
};
HelpWindow* gHelp;

void Layout(HelpWindow& h) {
  RECT r;
  GetClientRect(h.window, &r);
  // The height is clamped at 0: a client area 20 high would otherwise give 20 - 30 = -10.
  if (h.browser && h.browser->Window())
    MoveWindow(h.browser->Window(), 0, kBarHeight, r.right, r.bottom - kBarHeight > 0 ? r.bottom - kBarHeight : 0, TRUE);
}

// Declared ahead because FindKeyword and HelpProc call it before its body. The default title
// belongs here; the definition may not repeat it.
void ShowPage(const std::wstring& page, const std::wstring& title = L"");

void FindKeyword(HelpWindow& h) {
  wchar_t text[256] = {};
  // The count includes the terminating zero, so at most 254 characters are read and text stays
  // terminated.
  GetWindowTextW(h.word, text, 255);
  std::wstring page = PageOfKeyword(text);
  ShowPage(page.empty() ? L"keywords.htm" : page);
}

LRESULT CALLBACK HelpProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  // While CreateWindowExW is still running gHelp->window is null, so h is null and early messages
  // such as WM_SIZE pass without touching a half-built HelpWindow.
  HelpWindow* h = gHelp && gHelp->window == window ? gHelp : nullptr;
  switch (msg) {
    case WM_SIZE:
      if (h) Layout(*h);
      return 0;
    case WM_COMMAND:
      if (!h) break;
      switch (LOWORD(wp)) {
        case kContents: ShowPage(L"index.htm"); return 0;
        case kIndex: FindKeyword(*h); return 0;
        // No control has this id. IsDialogMessageW, called from HelpWindowMessage, sends it for
        // Enter in the word field, which makes Enter search like the index button.
        case IDOK: FindKeyword(*h); return 0;
        case kBack:
          // One entry is the current page with nothing behind it. With A, B in history, B is
          // dropped and A is shown and stays as the last entry.
          if (h->history.size() > 1) {
            h->history.pop_back();
            h->goingBack = true;
            h->browser->GoTo(h->history.back());
            h->goingBack = false;
          }
          return 0;
      }
      break;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_DESTROY:
      if (h) {
        // The browser goes first, while the parent window and h still exist, since its navigated
        // callback uses h. gHelp is then nulled so that the next ShowPage builds a new window.
        h->browser.reset();
        delete h;
        gHelp = nullptr;
      }
      return 0;
  }
  return DefWindowProcW(window, msg, wp, lp);
}

HMODULE Module() {
  HMODULE m = nullptr;
  // Finds the module that holds HelpProc, so the class and windows belong to this library even
  // when another program loaded it. The reference count is left alone, so nothing has to be freed.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&HelpProc), &m);
  return m;
}

HelpWindow* OpenHelpWindow() {
  if (gHelp) return gHelp;
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = HelpProc;
    wc.hInstance = Module();
    wc.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = kHelpClass;
    // A class that already exists counts as success. After a real failure the flag stays false and
    // the next call tries again.
    registered = RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }
  auto* h = new HelpWindow;
  gHelp = h;
  h->window = CreateWindowExW(0, kHelpClass, L"Справка", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                              720, 560, nullptr, nullptr, Module(), nullptr);
  if (!h->window) {
    delete h;
    gHelp = nullptr;
    return nullptr;
  }
  HFONT font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
  auto button = [&](const wchar_t* text, int x, int width, int id) {
    HWND b = CreateWindowExW(0, L"BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, 3, width, 24, h->window,
                             (HMENU)(INT_PTR)id, Module(), nullptr);
    SendMessageW(b, WM_SETFONT, (WPARAM)font, TRUE);
  };
  button(L"Содержание", 4, 96, kContents);
  button(L"Назад", 104, 70, kBack);
  h->word = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 186, 4,
                            180, 22, h->window, (HMENU)(INT_PTR)kWord, Module(), nullptr);
  SendMessageW(h->word, WM_SETFONT, (WPARAM)font, TRUE);
  button(L"Указатель", 370, 90, kIndex);
  RECT r;
  GetClientRect(h->window, &r);
  r.top = kBarHeight;
  h->browser = std::make_unique<evp::Browser>(h->window, r, kBrowser);
  // Capturing the bare h is enough because h owns the browser that holds this callback. Each
  // navigation reported outside Back adds its address to history.
  h->browser->navigated = [h] {
    if (!h->goingBack) h->history.push_back(h->browser->Address());
  };
  ShowWindow(h->window, SW_SHOWNORMAL);
  return h;
}

void ShowPage(const std::wstring& page, const std::wstring& title) {
  if (gDocs.empty()) return;
  HelpWindow* h = OpenHelpWindow();
  if (!h) return;
  // An unknown topic arrives here as an empty page and opens the contents.
  h->browser->GoTo(gDocs + (page.empty() ? L"index.htm" : page));
  SetWindowTextW(h->window, title.empty() ? L"Справка" : (L"Справка - " + title).c_str());
  if (IsIconic(h->window)) ShowWindow(h->window, SW_RESTORE);
  SetForegroundWindow(h->window);
}

//--- viewers inside the program's windows
struct Viewer {
  std::unique_ptr<evp::Browser> browser;
  void* user = nullptr;
  EnvIDNTitleProc title = nullptr;
  EnvIDNNewWindowProc newWindow = nullptr;
};

}  // namespace

namespace evp {
// For the program's message loop: true means the message was handled here, Tab and Enter included,
// and must not be dispatched again. Messages of other windows give false.
bool HelpWindowMessage(MSG* msg) {
  if (!gHelp || !gHelp->window || (msg->hwnd != gHelp->window && !IsChild(gHelp->window, msg->hwnd))) return false;
  return IsDialogMessageW(gHelp->window, msg);
}
}  // namespace evp

TRW8EVP_API int TRW8EVP_CALL envIDNInit(const char* docs) {
  return evp::Guarded<int>(0, [&]() -> int {
    std::wstring folder = evp::Widen(docs);
    if (folder.empty()) return 0;
    if (folder.back() != L'\\') folder += L'\\';
    // Checked before anything is stored, so a failed call leaves the earlier folder and tables in
    // force.
    if (GetFileAttributesW((folder + L"index.htm").c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
    gDocs = folder;
    gTopics.clear();
    // When a topic occurs twice, the later line replaces the earlier one.
    for (auto& [topic, page] : ReadPairs(folder + L"topics.txt")) gTopics[LowerW(topic)] = page;
    gWords = ReadPairs(folder + L"keywords.txt");
    return 1;
  });
}

TRW8EVP_API void TRW8EVP_CALL envIDNDone() {
  evp::Guarded([&] {
    // DestroyWindow runs WM_DESTROY before it returns, and that frees gHelp. It works only on the
    // thread that created the window.
    if (gHelp && IsWindow(gHelp->window)) DestroyWindow(gHelp->window);
    gDocs.clear();
    gTopics.clear();
    gWords.clear();
  });
}

TRW8EVP_API void TRW8EVP_CALL envIDNHelpContent() {
  evp::Guarded([&] { ShowPage(L"index.htm"); });
}

TRW8EVP_API void TRW8EVP_CALL envIDNHelpUsage() {
  evp::Guarded([&] { ShowPage(L"usage.htm"); });
}

TRW8EVP_API void TRW8EVP_CALL envIDNHelpContext(const char* topic, const char* second) {
  evp::Guarded([&] {
    std::wstring page = PageOfTopic(topic);
    if (page.empty()) page = PageOfTopic(second);
    ShowPage(page);
  });
}

TRW8EVP_API void TRW8EVP_CALL envIDNHelpKeyword(const char* keyword) {
  evp::Guarded([&] {
    std::wstring word = evp::Widen(keyword), page = PageOfKeyword(word);
    ShowPage(page.empty() ? L"keywords.htm" : page);
    // gHelp is null when help is off or the window could not be made. The field gets the word as
    // passed, not the folded form used for the search.
    if (gHelp) SetWindowTextW(gHelp->word, word.c_str());
  });
}

// A command or file of the program: its topic's page, titled with its name.
TRW8EVP_API void TRW8EVP_CALL envIDNHelpCommand(const char* command, const char* topic) {
  evp::Guarded([&] { ShowPage(PageOfTopic(topic), evp::Widen(command)); });
}

TRW8EVP_API void* TRW8EVP_CALL envIDNCreate(HWND parent, const RECT* rect, int, const char* docs, const char* start,
                                            const char*, void* user, EnvIDNLinkProc link,
                                            EnvIDNNewWindowProc newWindow, EnvIDNTitleProc title, void* opener) {
  return evp::Guarded<void*>(nullptr, [&]() -> void* {
    if (!IsWindow(parent) || !rect) return nullptr;
    auto v = std::make_unique<Viewer>();
    v->browser = std::make_unique<evp::Browser>(parent, *rect, kBrowser);
    if (!v->browser->Window()) return nullptr;
    v->user = user, v->title = title, v->newWindow = newWindow;
    // The callback keeps a plain pointer because v gives up ownership at the end. The Viewer owns
    // the browser, so the pointer lasts as long as the callback.
    Viewer* raw = v.get();
    if (link) v->browser->following = [link](const std::wstring& target) { return link(evp::Narrow(target).c_str()) != 0; };
    v->browser->navigated = [raw] {
      if (raw->title) raw->title(raw->user, evp::Narrow(raw->browser->Shown().title).c_str());
    };
    // A second window starts at the page of the one that asked for it.
    std::wstring first = opener ? static_cast<Viewer*>(opener)->browser->Address() : evp::Widen(start);
    // Used when neither the opener nor start gave an address. This docs is the caller's argument,
    // not gDocs, so a viewer does not need envIDNInit for it.
    if (first.empty() && docs) first = evp::Widen(docs) + L"\\index.htm";
    v->browser->GoTo(first);
    // Ownership passes to the caller, who gives the pointer back to envIDNDestroy. Until this line
    // an early return or exception frees the viewer.
    return v.release();
  });
}

TRW8EVP_API void TRW8EVP_CALL envIDNDestroy(void* viewer) {
  evp::Guarded([&] { delete static_cast<Viewer*>(viewer); });
}

TRW8EVP_API HWND TRW8EVP_CALL envIDNHwnd(void* viewer) {
  return evp::Guarded<HWND>(nullptr, [&]() -> HWND { return viewer ? static_cast<Viewer*>(viewer)->browser->Window() : nullptr; });
}

TRW8EVP_API int TRW8EVP_CALL envIDNExec(void* viewer, const char* topic) {
  return evp::Guarded<int>(0, [&]() -> int {
    std::wstring page = PageOfTopic(topic);
    // Topics come from the table envIDNInit loaded, so without it the page is empty and the result
    // is 0.
    return viewer && !page.empty() && static_cast<Viewer*>(viewer)->browser->GoTo(gDocs + page);
  });
}

// "cmd:new_window" asks the program for a second window on the same page.
TRW8EVP_API int TRW8EVP_CALL envIDNGoToURL(void* viewer, const char* address, int) {
  return evp::Guarded<int>(0, [&]() -> int {
    auto* v = static_cast<Viewer*>(viewer);
    // Nothing is loaded here: the program's callback gets the user value from envIDNCreate and may
    // call envIDNCreate again with this viewer as opener. Without a callback the result is 0.
    if (v && address && std::strcmp(address, "cmd:new_window") == 0) return v->newWindow && v->newWindow(v->user);
    return v && v->browser->GoTo(evp::Widen(address));
  });
}

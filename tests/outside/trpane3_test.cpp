// The pane library's find in files: how lines match (case folded by the
// language's table, whole words, wildcards, DOS texts, stored documents), the
// run over a folder and its stop, and the entries: the stored state, a silent
// search that fills the results pane and picks its single place.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "EvpLib.h"
#include "TempFolder.h"
#include "core/Text1251.h"
#include "outside/trpane3/FileSearch.h"
#include "outside/trpane3/trpane3.h"

namespace {

// Exercises the find in files at three levels: the matcher on strings in memory, the run over real
// folders, and the entries of the loaded library. Sources are UTF-8, so patterns and texts are
// converted to 1251 first, and to 866 where a DOS text is needed. The entry tests build a
// ResultsPane, add a group, start a silent search, pump messages until it is no longer busy and
// then look at the picks collected in globals. Those globals are emptied before a search, since
// the tests share them.
std::string To1251(const char* utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w.data(), n);
  int m = WideCharToMultiByte(1251, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(m), '\0');
  WideCharToMultiByte(1251, 0, w.c_str(), -1, out.data(), m, nullptr, nullptr);
  // Both conversions were asked with -1 and so count the terminating NUL; it is cut off here, and
  // an empty input gives an empty string.
  out.resize(out.size() - 1);
  return out;
}

// Maps each 1251 byte to its upper-case form. The table is static because its address is handed to
// queries and to the environment, which use it after this function has returned.
const unsigned char* LanguageCase() {
  static unsigned char table[256];
  for (int c = 0; c < 256; ++c) table[c] = trw::Upper1251(static_cast<unsigned char>(c));
  return table;
}

// Converts 1251 to 866 one character at a time by way of UTF-16. Both code pages use one byte for
// a character, so the length and the line breaks stay as they are.
std::string Dos(const char* text1251) {
  std::string out;
  for (const char* p = text1251; *p; ++p) {
    wchar_t w = 0;
    char c = 0;
    MultiByteToWideChar(1251, 0, p, 1, &w, 1);
    WideCharToMultiByte(866, 0, &w, 1, &c, 1, nullptr, nullptr);
    out += c;
  }
  return out;
}

// Scans the bytes and returns only the line numbers of the places found, in the order the matcher
// reports them.
std::vector<int32_t> Lines(const ffc::Query& q, const std::string& bytes, bool dos = false) {
  ffc::Matcher m(q);
  std::vector<ffc::Place> places;
  m.Scan(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), dos, places);
  std::vector<int32_t> lines;
  for (const ffc::Place& p : places) lines.push_back(p.line);
  return lines;
}

struct MatchCase {
  const char* name;
  const char* pattern;
  bool ignoreCase, wildcards, wholeWord, languageCase;
  const char* text;  // 1251, lines by "\r\n"
  // Numbers of the lines expected to match, counted from 1; an empty list means that nothing may
  // match.
  std::vector<int32_t> lines;
};

TEST(Trpane3Match, LinesFoundByEachRule) {
  const std::string text = "ФУНКЦИЯ ТИП_ЧИСЛО: Удв(X)\r\n"   // 1
                           "  Удв = X * 2 // удвоение\r\n"   // 2
                           "ПЕРЕМ $Сумма%, Итог_1\r\n"       // 3
                           "Ёлка и ёжик\r\n"                 // 4
                           "функция тип_число: Удвоить()\r\n"  // 5
                           "ъ ЎЁ\n"                            // 6 (LF alone)
                           "last line without end";            // 7
  const MatchCase cases[] = {
      {"case folded by the language", "функция", true, false, false, true, "", {1, 5}},
      {"case kept", "функция", false, false, false, true, "", {5}},
      {"ё folds to Ё", "ёлка", true, false, false, true, "", {4}},
      {"Latin only without the table", "функция", true, false, false, false, "", {5}},
      {"one place a line", "удв", true, false, false, true, "", {1, 2, 5}},
      {"whole word", "удв", true, false, true, true, "", {1, 2}},
      {"whole word with $ and %", "$Сумма%", false, false, true, true, "", {3}},
      {"a part of $Сумма% is no word", "Сумма", false, false, true, true, "", {}},
      {"whole word with _", "Итог_1", false, false, true, true, "", {3}},
      {"wildcards: declaration of a function", "*ФУНКЦИЯ*Удв*", true, true, true, true, "", {1}},
      {"wildcards without whole word", "*ФУНКЦИЯ*Удв*", true, true, false, true, "", {1, 5}},
      {"wildcard anchored at the start", "ПЕРЕМ*", false, true, false, true, "", {3}},
      {"wildcard anchored at the end", "*ёжик", false, true, false, true, "", {4}},
      {"? stands for one character", "*Уд? =*", false, true, false, true, "", {2}},
      {"letters outside the rule stay apart", "ў", true, false, false, true, "", {}},
      {"the last line without an end", "without end", false, false, false, true, "", {7}},
      {"not found", "нет такого", true, false, false, true, "", {}},
  };
  for (const MatchCase& c : cases) {
    ffc::Query q;
    q.pattern = To1251(c.pattern);
    q.ignoreCase = c.ignoreCase;
    q.wildcards = c.wildcards;
    q.wholeWord = c.wholeWord;
    q.caseTable = c.languageCase ? LanguageCase() : nullptr;
    EXPECT_EQ(Lines(q, To1251(text.c_str())), c.lines) << c.name;
  }
}

TEST(Trpane3Match, DosTextsAndStoredDocuments) {
  ffc::Query q;
  q.pattern = To1251("удв");
  q.ignoreCase = true;
  q.caseTable = LanguageCase();
  std::string dos = Dos(To1251("первая\r\nФУНКЦИЯ Удв(X)\r\n").c_str());
  // The pattern stays in 1251 although the text is in 866; the third argument tells the matcher to
  // bridge the two.
  EXPECT_EQ(Lines(q, dos, true), (std::vector<int32_t>{2}));
  EXPECT_TRUE(ffc::LooksDos(reinterpret_cast<const unsigned char*>(dos.data()), dos.size()));
  // A stored document (a NUL among its first bytes) is found by its bytes: line 0.
  std::string blank("BLW\0\0\x01", 6);
  blank += To1251("текст УДВ и удв");
  EXPECT_EQ(Lines(q, blank), (std::vector<int32_t>{0, 0}));
}

// A folder of libraries: the run reads every file of the mask, subfolders too,
// and a stop set while it runs ends it early.
TEST(Trpane3Run, FolderSearchAndStop) {
  TempFolder dir;
  std::string lib;
  // Twenty matching lines a file, each followed by the next pair, so 300 files must give 6000
  // hits.
  for (int i = 0; i < 20; ++i) lib += "X = 1\r\nCALL Target(" + std::to_string(i) + ")\r\n";
  // The files are spread over three subfolders and named in capitals, while the mask is in small
  // letters; the name must match regardless of case.
  for (int i = 0; i < 300; ++i) dir.Write(L"sub" + std::to_wstring(i % 3) + L"\\L" + std::to_wstring(i) + L".TRL", lib);
  // Holds the same matching text but lies outside the mask, so it would raise the counts if it
  // were read.
  dir.Write(L"other.txt", lib);
  ffc::Target target;
  target.folders = dir.Wide() + L";" + dir.Wide();  // a folder named twice is read once
  target.masks = L"*.trl";
  target.subfolders = true;
  target.kind = 2;
  ffc::Query q;
  q.pattern = "target";
  q.ignoreCase = true;
  std::atomic<bool> stop{false};
  std::vector<std::wstring> files;
  ffc::RunCounts last;
  size_t hits = 0;
  // Hits arrive in batches and must be added up. The counts are running totals, so the last ones
  // received describe the whole run.
  ffc::Run(target, q, stop, files, [&](std::vector<ffc::Hit>&& batch, const ffc::RunCounts& counts) {
    hits += batch.size();
    last = counts;
  });
  EXPECT_EQ(files.size(), 300u);
  EXPECT_EQ(last.filesRead, 300u);
  EXPECT_EQ(last.filesWithHits, 300u);
  EXPECT_EQ(hits, 300u * 20);
  // Stopped at the first news: far fewer files read than the folder holds.
  stop = false;
  // The callback raises the flag from inside the run, which must notice it between files and still
  // return normally.
  ffc::Run(target, q, stop, files, [&](std::vector<ffc::Hit>&&, const ffc::RunCounts& counts) {
    last = counts;
    stop = true;
  });
  EXPECT_LT(last.filesRead, 300u);
}

//--- the library's entries

struct Pane3 {
  // The library is loaded from the program's folder, and its entries are found by name through
  // Get.
  HMODULE m = LoadLibraryA((EvpLib::BinFolder() + "\\trpane3.dll").c_str());
  template <class F>
  F Get(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
  }
};

// An environment with its results pane, picks recorded in gPicked, letter
// case folded by the language's table and no groups yet.
std::vector<std::wstring> gPicked;
// Copies the strings out of the request and joins them as "file|location", so a test can compare a
// pick as one value.
int WINAPI Picked(const FfcLocation* request) {
  gPicked.push_back(std::wstring(request->file) + L"|" + request->location);
  return 0;
}
// Owns an environment and its results pane. The library member has to stay first: members are
// initialised in the order they are declared, and the entry pointers after it are looked up
// through it.
struct ResultsPane {
  Pane3 lib;
  decltype(&ffcDestroyEnv) destroy = lib.Get<decltype(&ffcDestroyEnv)>("ffcDestroyEnv");
  decltype(&ffcGetEnvProp) getProp = lib.Get<decltype(&ffcGetEnvProp)>("ffcGetEnvProp");
  decltype(&ffcEnvEvent) event = lib.Get<decltype(&ffcEnvEvent)>("ffcEnvEvent");
  decltype(&ffcDestroyOutput) destroyOut = lib.Get<decltype(&ffcDestroyOutput)>("ffcDestroyOutput");
  decltype(&ffcGoSilentFind) silent = lib.Get<decltype(&ffcGoSilentFind)>("ffcGoSilentFind");
  uint32_t env = 0, pane = 0;
  intptr_t wnd = 0;

  // A separate function and not a constructor, because the ASSERT macros return from the middle of
  // it. Callers wrap it in ASSERT_NO_FATAL_FAILURE to stop when a step failed.
  void Make() {
    ASSERT_NE(lib.m, nullptr);
    auto setProp = lib.Get<decltype(&ffcSetEnvProp)>("ffcSetEnvProp");
    auto setOut = lib.Get<decltype(&ffcSetOutProp)>("ffcSetOutProp");
    auto getOut = lib.Get<decltype(&ffcGetOutProp)>("ffcGetOutProp");
    env = lib.Get<decltype(&ffcCreateEnv)>("ffcCreateEnv")();
    RECT r{10, 20, 310, 120};
    FfcOutputRecord record{nullptr, &r, L"Результаты поиска", 0, env};
    pane = lib.Get<decltype(&ffcCreateOutput)>("ffcCreateOutput")(&record);
    ASSERT_NE(pane, 0u);
    // The pane is given the address of this cell and not the function itself, so the cell is
    // static and stays valid after Make returns.
    static FfcGotoCallback cell = Picked;
    ASSERT_TRUE(setOut(pane, ffcOutGotoCell, reinterpret_cast<intptr_t>(&cell)));
    ASSERT_TRUE(getOut(pane, ffcOutWindow, &wnd));
    // Ties the pane to the environment, so that results of a search reach this window.
    ASSERT_TRUE(setProp(env, ffcEnvResultsWindow, wnd));
    ASSERT_TRUE(setProp(env, ffcEnvCaseTable, reinterpret_cast<intptr_t>(LanguageCase())));
    // Opens the list of groups; the tests add theirs after this event.
    ASSERT_TRUE(event(env, ffcEvBeginGroups, nullptr, nullptr));
    gPicked.clear();
  }
  // The search runs on; its pane hears of it through messages.
  void AwaitSearch() {
    // Starts as 1 so that the loop runs at least once. 500 rounds of 10 ms give the search about
    // five seconds.
    intptr_t busy = 1;
    for (int i = 0; i < 500 && busy; ++i) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      ASSERT_TRUE(getProp(env, ffcEnvBusy, &busy));
      if (busy) Sleep(10);
    }
    // Messages posted just before the search stopped being busy may still be waiting, so the queue
    // is emptied once more.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  ~ResultsPane() {
    // The environment goes before the pane, as it still holds the pane's window.
    if (env) destroy(env);
    if (pane) destroyOut(pane);
  }
};

TEST(Trpane3Entries, StateRoundTrip) {
  Pane3 lib;
  ASSERT_NE(lib.m, nullptr);
  auto create = lib.Get<decltype(&ffcCreateEnv)>("ffcCreateEnv");
  auto destroy = lib.Get<decltype(&ffcDestroyEnv)>("ffcDestroyEnv");
  auto event = lib.Get<decltype(&ffcEnvEvent)>("ffcEnvEvent");
  uint32_t env = create();
  ASSERT_NE(env, 0u);
  // Asked first for the size, then written; a second environment takes it back.
  FfcBlock ask{nullptr, 0};
  FfcSaveAnswer answer{};
  ASSERT_TRUE(event(env, ffcEvSaveState, &ask, &answer));
  ASSERT_TRUE(answer.ok);
  std::vector<uint8_t> block(answer.size);
  FfcBlock in{block.data(), uint32_t(block.size())};
  ASSERT_TRUE(event(env, ffcEvSaveState, &in, &answer));
  uint32_t env2 = create(), taken = 0;
  ASSERT_TRUE(event(env2, ffcEvLoadState, &in, &taken));
  EXPECT_EQ(taken, 1u);
  // Damaged or cut state is refused whole.
  for (uint32_t cut = 0; cut < block.size(); ++cut) {
    FfcBlock part{block.data(), cut};
    // The event itself succeeds even for a refused block; the verdict is in the last argument, 1
    // for taken and 0 for refused.
    ASSERT_TRUE(event(env2, ffcEvLoadState, &part, &taken));
    EXPECT_EQ(taken, cut == block.size() ? 1u : 0u) << cut;
  }
  destroy(env);
  destroy(env2);
}


TEST(Trpane3Entries, SilentSearchFillsPaneAndPicksTheOnlyPlace) {
  ResultsPane p;
  ASSERT_NO_FATAL_FAILURE(p.Make());
  TempFolder dir;
  // Of these lines only the second has both "ФУНКЦИЯ" and "Удв" as a whole word. B.TRL declares
  // "Удвоить", which must not count, so one place remains in the two files.
  dir.Write(L"FIN.TRL", Dos(To1251("// Удв\r\nФУНКЦИЯ ТИП_ЧИСЛО: Удв(X)\r\n  Удв = X\r\n").c_str()));
  dir.Write(L"B.TRL", Dos(To1251("ФУНКЦИЯ ТИП_ЧИСЛО: Удвоить(X)\r\n").c_str()));
  RECT placed{};
  GetWindowRect(reinterpret_cast<HWND>(p.wnd), &placed);
  // The rectangle given to the pane holds edges, not a width and height: 10 is the left edge and
  // 120 the bottom one.
  EXPECT_EQ(placed.left, 10);
  EXPECT_EQ(placed.bottom, 120);
  // Kept in a variable because the group holds only a pointer to its characters.
  std::wstring folder = dir.Wide();
  FfcGroup group{L"Библиотеки", L"lib", 2, 65537, folder.c_str(), L"*.trl", nullptr};
  ASSERT_TRUE(p.event(p.env, ffcEvAddGroup, &group, nullptr));
  // A null request and an unknown group name are both refused, and no search starts.
  EXPECT_FALSE(p.silent(p.env, nullptr));
  FfcSilentFind unknown{L"nothing", L"x", 62, 1};
  EXPECT_FALSE(p.silent(p.env, &unknown));
  FfcSilentFind request{L"lib", L"*ФУНКЦИЯ*удв*", 62, 1};
  ASSERT_TRUE(p.silent(p.env, &request));
  ASSERT_NO_FATAL_FAILURE(p.AwaitSearch());
  ASSERT_EQ(gPicked.size(), 1u);
  // With a single place found, the pane picks it without a click. The location of a text file is
  // its line number, here 2.
  EXPECT_EQ(gPicked[0], dir.Wide(L"FIN.TRL") + L"|2");
  HWND list = FindWindowExW(reinterpret_cast<HWND>(p.wnd), nullptr, L"SysListView32", nullptr);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 1);
}

// A file kind the program reads itself: two texts of every file, the second a
// field's formula. What the reader was told comes back in gOpened.
std::vector<std::wstring> gOpened;
struct FakeSource {
  // Index of the current text; 2 means that both have been read.
  size_t at = 0;
};
struct FakeText {
  const wchar_t* location;
  const char* text;  // UTF-8 here, 1251 to the library
} const kFakeTexts[] = {{L"графа:СУММА", "СУММА"}, {L"формульный раздел:2", "ИТОГ = СУММА * 2"}};
// Each open returns a reader of its own, which the library gives back through FakeClose.
void* WINAPI FakeOpen(const FfcFileDesc* d) {
  gOpened.push_back(std::wstring(d->kind) + L"|" + std::to_wstring(d->flags));
  return new FakeSource;
}
void WINAPI FakeClose(void* s) { delete static_cast<FakeSource*>(s); }
int WINAPI FakeAtEnd(void* s, int32_t what) { return what == 1 && static_cast<FakeSource*>(s)->at >= 2; }
// Returns the length of the current location and copies it only when a buffer is given, so the
// size can be asked first.
int WINAPI FakeLocation(void* s, wchar_t* buffer, int32_t capacity) {
  auto* f = static_cast<FakeSource*>(s);
  if (f->at >= 2) return 0;
  std::wstring w = kFakeTexts[f->at].location;
  if (buffer && capacity > 0) wcsncpy(buffer, w.c_str(), size_t(capacity));
  return int(w.size());
}
// Returns the full length of the current text, even when less is copied. Only mode 2 moves on to
// the next text, so a location asked for after that belongs to the next one.
int WINAPI FakeTextOf(void* s, int32_t mode, char* buffer, int32_t capacity) {
  auto* f = static_cast<FakeSource*>(s);
  if (f->at >= 2) return 0;
  std::string t = To1251(kFakeTexts[f->at].text);
  if (buffer) memcpy(buffer, t.data(), std::min(t.size(), size_t(capacity)));
  if (mode == 2) ++f->at;
  return int(t.size());
}

TEST(Trpane3Entries, AFileKindReadByTheProgramIsSearchedByItsTexts) {
  ResultsPane p;
  ASSERT_NO_FATAL_FAILURE(p.Make());
  TempFolder dir;
  // The bytes of the file hold the word too: only the reader's texts count.
  dir.Write(L"S.BLW", To1251("ИТОГ ИТОГ ИТОГ"));
  // Static, as the group passes the table by address and the search uses it after the group has
  // been added.
  static FfcSearchOps ops{-1, FakeOpen, FakeClose, FakeAtEnd, FakeLocation, FakeTextOf, nullptr};
  std::wstring folder = dir.Wide();
  FfcGroup group{L"Бланки", L"blank", 1, 1, folder.c_str(), L"*.blw", &ops};
  ASSERT_TRUE(p.event(p.env, ffcEvAddGroup, &group, nullptr));
  FfcSilentFind request{L"blank", L"итог", 0, 1};
  gOpened.clear();
  ASSERT_TRUE(p.silent(p.env, &request));
  ASSERT_NO_FATAL_FAILURE(p.AwaitSearch());
  EXPECT_EQ(gOpened, std::vector<std::wstring>{L"blank|1"});
  ASSERT_EQ(gPicked.size(), 1u);
  // The second text matches and the first does not. The location is the string the reader gave,
  // not a line number.
  EXPECT_EQ(gPicked[0], dir.Wide(L"S.BLW") + L"|формульный раздел:2");
}

}  // namespace

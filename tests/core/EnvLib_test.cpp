// The program's binding of the environment library: the interface check, the
// neutral answers without the library, the floating-point switch around outside
// calls, and the wrappers over the real library.
#include <gtest/gtest.h>
#include <xmmintrin.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/TempFolder.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "outside/TinyHttpServer.h"

namespace {
// fnstcw stores the x87 control word without changing it. Bits 0 to 5 mask the exceptions, bits 8
// and 9 give the precision, and bits 10 and 11 the rounding.
uint16_t X87ControlWord() {
  uint16_t cw;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  return cw;
}

// Casts each item to TPStrItem unchecked, so the list must hold nothing else. The texts are
// copied, so the result outlives list.FreeAll().
std::vector<std::string> Texts(TItemList& list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < list.Count; ++i) {
    PStr s;
    static_cast<TPStrItem*>(list.At(i))->GetText(s);
    texts.emplace_back(s.View());
  }
  return texts;
}

// Binds the given file (empty: the program folder's trw8evp.dll) for one test.
class Bound : public testing::Test {
 protected:
  // LoadEnvLibrary takes no path, so the path has to be set first. The result lands in bound for
  // the test itself to judge, since some tests expect a refusal.
  void Bind(const std::string& path = "") {
    trw::SetEnvLibraryPath(path);
    bound = LoadEnvLibrary();
  }
  // Runs after a failed assertion too, so the next test starts unbound and with the default path.
  // The library may be unbound already at this point.
  void TearDown() override {
    FreeEnvLibrary();
    trw::SetEnvLibraryPath("");
  }
  bool bound = false;
};
}  // namespace

TEST_F(Bound, AcceptsOurLibraryOnceAndRefusesAnother) {
  const std::string other = AddBackslash(ProgramFolder()) + "trw8evp_other.dll";
  Bind(other);
  EXPECT_FALSE(bound);
  EXPECT_FALSE(EnvLibraryBound());
  // GetModuleHandleA finds only modules that are loaded now and adds no reference, so null shows
  // that the refused library did not stay in the process.
  EXPECT_EQ(GetModuleHandleA(other.c_str()), nullptr);  // freed again

  Bind();
  ASSERT_TRUE(bound);
  EXPECT_TRUE(LoadEnvLibrary());  // bound already
  EXPECT_NE(GetEnvProc("envWildcardMatch"), nullptr);
  EXPECT_EQ(GetEnvProc("envNoSuchEntry"), nullptr);
  // One call unbinds although LoadEnvLibrary has answered true twice: loads are not counted.
  FreeEnvLibrary();
  EXPECT_FALSE(EnvLibraryBound());
  EXPECT_EQ(GetEnvProc("envWildcardMatch"), nullptr);
  EXPECT_FALSE(EnvWildcardMatch(PStr("*"), PStr("x")));  // the cached entry is forgotten
}

TEST_F(Bound, WithoutTheLibraryEveryWrapperIsNeutral) {
  Bind("Z:\\no\\such\\folder\\trw8evp.dll");
  ASSERT_FALSE(bound);
  PStr text("untouched"), empty;
  TItemList list(4, 4);
  // The outputs start with values no neutral answer would give. That separates outputs left alone
  // (size and options keep 7) from outputs that are reset (imageSize becomes 0 by 0, day becomes
  // kNoDate).
  int64_t size = 7;
  uint32_t options = 7;
  DayNum day = 1;
  DWORD pid = 7;
  SIZE imageSize{5, 5};
  TEnvJobStatus status{};
  TEnvJobErrorTexts errors;
  // Each entry joins its calls with &&, so the first wrong answer ends that entry and the failure
  // shows only the group's name. The checks share text, list and the outputs by reference and run
  // in table order, so a wrapper that changed text would also fail later groups that compare it.
  const std::pair<const char*, std::function<bool()>> neutral[] = {
      {"FPModeOutside", [] { return FPModeOutside() == 0 && FPModeRestore() == 0 && EnvSetFPMode(0, 0) == 0; }},
      {"lists", [] { return EnvStrListSize(1) == 0 && !EnvStrListItem(1, 0) && !EnvStrListPut(1, 0, "x") &&
                            !EnvCsvParse("a", ',', 1) && !EnvCsvMerge(1, ','); }},
      {"paths", [&] { return !EnvGetAbsPath(text, text, text) && !EnvGetRelPath(text, text, text) &&
                             !EnvPathExtract(1, text, text, 10) && text == PStr("untouched"); }},
      {"folders", [&] { return !EnvCopyDir(text, text) && !EnvDeleteDir(text) && !EnvIsDirAllowedForAll(text) &&
                               !EnvSetDirAllowedForAll(text) && !EnvDirContent(text, text, list) &&
                               !EnvGetFileAttr(text, list, empty) && list.Count == 0; }},
      {"files", [&] { return EnvDetectFileEncoding(text) == 0 && !EnvFileSize(text, size) && size == 7 &&
                             !EnvWriteToLog("a", "b") && !EnvWriteToLogMP("a", "b"); }},
      {"web", [&] { return !EnvDownloadFile(text, text, text, nullptr) && !EnvDownloadFileAdv(text, text, text, nullptr) &&
                           !EnvSendMail(text, text, "c", "d", text, nullptr) &&
                           !EnvHttpRequest("GET x", text, text, nullptr, nullptr, nullptr, nullptr, text, nullptr, 302, 301) &&
                           !EnvHttpGetLastError(nullptr, nullptr, nullptr) && !EnvHttpGetCookies(503) &&
                           text == PStr("untouched"); }},
      {"commands", [&] { return !EnvRunHtmlHelp(nullptr, "a", 0) && !EnvCommand(text, text, text, text, text, &pid) &&
                                pid == 7 && !EnvOpenInExpl(text); }},
      {"options", [&] { return !EnvGetAllFileOptPrefixes(text, list) && !EnvSelectFilesByOpt(1, 1, 0, list, text) &&
                               !EnvSelectFileGroup(nullptr, 1, text, list) &&
                               !EnvGetFileOptions(1, options, text, text, text) && options == 7 &&
                               !EnvSetFileOptions(1, 1, text, text, text); }},
      {"aux", [&] { return !EnvGetAuxStr(1, 0, text) && !EnvSetAuxStr(1, 0, text) && !EnvGetAuxList(1, 0, 501); }},
      {"images", [&] { EnvImgGetSize(nullptr, 0, imageSize);
                       // The size went in as 5 by 5 and must come out cleared, unlike the file
                       // size above, which stays as it was.
                       return !EnvImgLoadFile(text, 0, 0, 0) && imageSize.cx == 0 && imageSize.cy == 0; }},
      {"windows", [] { return EnvGetWindowAeroSnap(nullptr) == 0 && EnvSetWindowAeroSnap(nullptr, 1) == 0 &&
                              EnvTBProgressActivate(nullptr, true) == 0 && EnvTBProgressDeactivate() == 0 &&
                              EnvTBProgressIsActive() == 0 && EnvTBProgressUpdate(1, 2) == 0; }},
      {"jobs", [&] { return EnvBITSAddJob(text, list) == -1 && EnvBITSGetJobStatus(text, status) == -1 &&
                            EnvBITSSetJobState(text, 2) == -1 && EnvBITSGetJobFiles(text, list) == -1 &&
                            EnvBITSGetJobError(text, errors) == -1; }},
      {"places", [] { return !EnvRPDispatch(1, nullptr, -1, nullptr, -1, nullptr, -1) && EnvRPCount() == 0 &&
                             !EnvRPGet(0, nullptr, nullptr); }},
      {"dates", [&] { PStr out("x");
                      EnvDateToStr(100, empty, empty, out);
                      return out.Len() == 0 && !EnvStrToDate(PStr("01.01.2000"), empty, empty, day) && day == kNoDate; }},
      {"masks", [&] { int32_t a = 3, b = 4;
                      // Both numbers are passed to be changed in place; without a translation they
                      // must keep 3 and 4.
                      EnvCustomStrTranslation(a, b);
                      return !EnvWildcardMatch(PStr("*"), PStr("x")) && a == 3 && b == 4 &&
                             EnvPreTranslate(nullptr, nullptr) == 0; }},
  };
  for (const auto& [name, check] : neutral) EXPECT_TRUE(check()) << name;
  // Nothing is compared from here on: the check is that the calls return at all when unbound, null
  // arguments included.
  EnvStrListClear(1);
  EnvStrListAppend(1, "x");
  EnvStrListFill(1, "a", ',');
  EnvCsvFree(nullptr);
  EnvInvalidateFileOptions();
  EnvAuxSwitchOn1(true);
  EnvHttpResetConnection();
  EnvImgDraw(nullptr, nullptr, 0, 0, RECT{});
  FPModeEnsure();
}

namespace {
uint16_t gCwInside;
uint32_t gCsrInside;
// Runs as a callback while the outside call is still in progress, so it sees the control words as
// the library has them. It only records them; the test compares after the call has returned.
void __stdcall ReadModeInside(const char*, int, int) {
  gCwInside = X87ControlWord();
  gCsrInside = _mm_getcsr();
}
}  // namespace

TEST_F(Bound, ControlWordsInsideAndOutsideAnOutsideCall) {
  Bind();
  ASSERT_TRUE(bound);
  // Bound: the program's mode, 64-bit precision, every exception masked.
  EXPECT_EQ(EnvSetFPMode(0, 0), kFPModeProgram);
  // 0x3F is the six exception masks and 0x0300 the 64-bit precision field; the rounding bits are
  // left out of this comparison.
  EXPECT_EQ(X87ControlWord() & 0x033F, 0x033F);
  // Rounding up in the program, so the switch shows in MXCSR too.
  EnvSetFPMode(0x200, 0x300);
  // Bits 13 and 14 of MXCSR hold the SSE rounding, and 0x4000 is rounding up. Without this
  // precondition the nearest rounding seen later would prove no switch.
  ASSERT_EQ(_mm_getcsr() & 0x6000, 0x4000u);
  // Starts from an empty list, so the place kRpGoTo visits can only be the one remembered on the
  // next line.
  EnvRPDispatch(kRpClear, nullptr, -1, nullptr, -1, nullptr, -1);
  EnvRPDispatch(kRpRemember, "f.src", 1, ReadModeInside, -1, nullptr, 1);
  ASSERT_TRUE(EnvRPDispatch(kRpGoTo, nullptr, -1, ReadModeInside, 0, nullptr, -1));
  // 0x0F3F keeps the exception masks, the precision (0x0300) and the rounding (0x0C00). In 0x023F
  // the precision field is 2, which means 53 bits, and the rounding field is 0.
  EXPECT_EQ(gCwInside & 0x0F3F, 0x023F);       // 53 bits, nearest, all masked
  // 0x7F80 covers the six masks (0x1F80) and the rounding (0x6000). The low status flags are left
  // out because ordinary arithmetic may set them.
  EXPECT_EQ(gCsrInside & 0x7F80, 0x1F80u);     // nearest, all masked
  // Coming back sets the program's standard mode; the rounding up chosen before the call is not
  // restored.
  EXPECT_EQ(X87ControlWord() & 0x0F3F, 0x033F);  // back: 64 bits, nearest
  EXPECT_EQ(_mm_getcsr() & 0x7F80, 0x1F80u);
  EXPECT_EQ(EnvSetFPMode(0, 0), kFPModeProgram);
  EnvRPDispatch(kRpClear, nullptr, -1, nullptr, -1, nullptr, -1);
}

TEST_F(Bound, WrappersOverTheLibrary) {
  Bind();
  ASSERT_TRUE(bound);
  TTempFolder t;
  // The files are opened without sharing, so each handle is closed at once to let the library open
  // them.
  for (const char* name : {"b.trl", "a.trl", "c.src"}) CloseHandle(CreateFileA((t / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  TItemList list(8, 8);
  ASSERT_TRUE(EnvDirContent(PStr(t.path), PStr("*.trl"), list));
  std::vector<std::string> names = Texts(list);
  // A folder listing has no promised order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.trl", "b.trl"}));
  // The same list serves several calls; it is emptied in between so that each check sees only the
  // items of its own call.
  list.FreeAll();
  EXPECT_FALSE(EnvDirContent(PStr(t.path), PStr("*.none"), list));

  // The library's answers 0, 1, 2 become 1, 2, 3; an unreadable file 0.
  struct Enc {
    const char* name;
    std::string bytes;
    int answer;
  } encodings[] = {{"a.txt", "\xCF\xF0", 1}, {"u.txt", "\xEF\xBB\xBFx", 2}, {"w.txt", std::string("\xFF\xFE", 2), 3}};
  for (const auto& e : encodings) {
    HANDLE h = CreateFileA((t / e.name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put;
    WriteFile(h, e.bytes.data(), (DWORD)e.bytes.size(), &put, nullptr);
    // Must come before the detection: the handle was opened with share mode 0, and while it is
    // open the file could not be read.
    CloseHandle(h);
    EXPECT_EQ(EnvDetectFileEncoding(PStr(t / e.name)), e.answer) << e.name;
  }
  EXPECT_EQ(EnvDetectFileEncoding(PStr(t / "missing")), 0);

  // File attributes come back as items; the library's list is emptied.
  ASSERT_TRUE(EnvGetFileAttr(PStr(t / "u.txt"), list, PStr("SIZE")));
  // u.txt was written above with the three bytes of the UTF-8 mark and one letter, hence 4.
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"SIZE=4"}));
  EXPECT_EQ(EnvStrListSize(kEnvListFileAttr), 0);
  list.FreeAll();

  // Russian texts pass in code page 1251.
  EXPECT_TRUE(EnvWildcardMatch(PStr("ПРОВ*"_ru), PStr("проводки"_ru)));
  PStr folder;
  ASSERT_TRUE(EnvGetAbsPath(PStr("C:\\Счета"_ru), PStr("январь.txt"_ru), folder));
  EXPECT_EQ(folder, PStr("C:\\Счета\\январь.txt"_ru));
  PStr part;
  // The quotes are dropped and the argument after them ignored; the limit 6 then cuts the path to
  // "C:\Pro".
  ASSERT_TRUE(EnvPathExtract(1, PStr("\"C:\\Program Files\\ed.exe\" x"), part, 6));
  EXPECT_EQ(part, PStr("C:\\Pro"));

  PStr text;
  // A leap day, taken to text and back, must give the same day number.
  const DayNum day = EncodeDayNum(29, 2, 2024);
  EnvDateToStr(day, PStr("dd.mm.yyyy"), PStr(""), text);
  EXPECT_EQ(text, PStr("29.02.2024"));
  DayNum back = 0;
  ASSERT_TRUE(EnvStrToDate(text, PStr("dd.mm.yyyy"), PStr(""), back));
  EXPECT_EQ(back, day);
  EXPECT_FALSE(EnvStrToDate(PStr("31.12.2099"), PStr(""), PStr(""), back));  // beyond the day numbers
  // back still held the valid day from the conversion before, so this shows that a failure
  // overwrites it.
  EXPECT_EQ(back, kNoDate);

  // List 44 (selected files) arrives as items.
  ASSERT_TRUE(EnvSetFileOptions(1, 4, PStr("A.TRL"), PStr("P"), PStr(t.path)));
  ASSERT_TRUE(EnvSelectFilesByOpt(1, 4, 0, list, PStr(t.path)));
  // The name returns as it was given to EnvSetFileOptions, although the file in the folder was
  // created as a.trl.
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"A.TRL"}));
  list.FreeAll();
  EXPECT_EQ(EnvBITSAddJob(PStr("trw-none"), list), -1);  // an empty list never reaches the library
}

namespace {
// The wait window as the hooks see it.
struct WaitLog {
  std::vector<std::string> calls;
  // The answer of the step and text hooks is the opposite of this: true here plays a user who has
  // pressed stop.
  bool stopped = false;
} gWait;

// The title is a length byte followed by its characters, without relying on a closing zero. The
// address of gWait serves as the window pointer handed back to the other hooks.
void* WaitOpen(int32_t total, uint32_t flags, const unsigned char* title) {
  char buf[64];
  snprintf(buf, sizeof buf, "open %d %04X ", total, flags);
  gWait.calls.push_back(buf + std::string(reinterpret_cast<const char*>(title + 1), title[0]));
  return &gWait;
}
void WaitClose(void*) { gWait.calls.push_back("close"); }
bool WaitStep(void*, int32_t position) {
  gWait.calls.push_back("step " + std::to_string(position));
  return !gWait.stopped;
}
bool WaitText(void*, const unsigned char* text) {
  gWait.calls.push_back("text " + std::string(reinterpret_cast<const char*>(text + 1), text[0]));
  return !gWait.stopped;
}
}  // namespace

// Feeds download states to TDownloadProgress and compares the hook calls they cause. State 1 opens
// the window, 3 reports progress, 2 closes it and 4 replaces it. A state 3 that comes first opens
// the window by itself.
TEST(DownloadProgress, StatesDriveTheWaitWindow) {
  SetEnvWaitHooks({WaitOpen, WaitClose, WaitStep, WaitText});
  struct Step {
    int state;
    // Bytes, while the window counts in Kb: 2048 of 4096 becomes "open 4" and "step 2". With total
    // 0 there is no scale to step along, so the amount is shown as text, 5120 as "5 Kb".
    int64_t done, total;
    // stopAllowed shows up as 0x8000 in the window's flags. userStops makes the hooks answer
    // false, and only both together give the answer 1.
    bool stopAllowed, userStops;
    int answer;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> calls;
  } cases[] = {
      {"known total",
       {{1, 0, 4096, true, false, 0}, {3, 2048, 4096, true, false, 0}, {2, 4096, 4096, false, false, 0}},
       {"open 4 800F T", "step 2", "close"}},
      {"progress before start, total unknown",
       {{3, 5120, 0, false, false, 0}, {3, 6144, 0, false, false, 0}},
       {"open 0 200F T", "text T (5 Kb)", "text T (6 Kb)"}},
      {"stop asked and allowed", {{1, 0, 2048, true, false, 0}, {3, 1024, 2048, true, true, 1}}, {"open 2 800F T", "step 1"}},
      {"stop asked, not allowed", {{1, 0, 2048, false, false, 0}, {3, 1024, 2048, false, true, 0}}, {"open 2 000F T", "step 1"}},
      {"restart replaces the window", {{1, 0, 1024, true, false, 0}, {4, 0, 3072, true, false, 0}},
       {"open 1 800F T", "close", "open 3 800F T"}},
  };
  for (const auto& c : cases) {
    gWait = {};
    {
      TDownloadProgress progress(PStr("T"));
      for (const auto& s : c.steps) {
        // Set before HandleState, because the hooks are asked during that call.
        gWait.stopped = s.userStops;
        EXPECT_EQ(progress.HandleState(s.state, s.done, s.total, s.stopAllowed), s.answer) << c.name;
      }
      // Marks the end of the steps; whatever is logged after it comes from the destructor at the
      // end of this block.
      gWait.calls.push_back("--");
    }
    std::vector<std::string> expected = c.calls;
    expected.push_back("--");
    // A window that the steps left open is closed by the destructor, after the mark: "open 2 800F
    // T", "step 1", "--", "close". The known-total case closed its window in state 2 and must not
    // close it twice.
    if (!c.calls.empty() && c.calls.back() != "close") expected.push_back("close");  // freed with its window
    EXPECT_EQ(gWait.calls, expected) << c.name;
  }
  // The hooks are shared by the whole program and would otherwise stay set for later tests.
  SetEnvWaitHooks({});
}

TEST_F(Bound, DownloadWithProgressThroughTheWrapper) {
  Bind();
  ASSERT_TRUE(bound);
  SetEnvWaitHooks({WaitOpen, WaitClose, WaitStep, WaitText});
  gWait = {};
  TinyHttpServer server;
  TTempFolder t;
  const std::string url = server.Url("/big");
  ASSERT_TRUE(EnvDownloadFileAdv(PStr(url), PStr(t / "big.bin"), PStr(""), nullptr));
  // At least the opening, one progress call and the closing; how many steps lie between depends on
  // how the data arrives.
  ASSERT_GE(gWait.calls.size(), 3u);
  EXPECT_EQ(gWait.calls.front(), "open " + std::to_string(TinyHttpServer::kBigSize / 1024) + " 800F " +
                                     trw::UiText(15213) + " " + url);
  EXPECT_EQ(gWait.calls.back(), "close");
  // The hooks were called back in the middle of an outside download, and the program's mode must
  // still be in force afterwards.
  EXPECT_EQ(EnvSetFPMode(0, 0), kFPModeProgram);

  // The user stops at the first step: false, and no file.
  gWait = {};
  gWait.stopped = true;
  EXPECT_FALSE(EnvDownloadFileAdv(PStr(url), PStr(t / "stopped.bin"), PStr(""), nullptr));
  EXPECT_EQ(GetFileAttributesA((t / "stopped.bin").c_str()), INVALID_FILE_ATTRIBUTES);
  SetEnvWaitHooks({});
}

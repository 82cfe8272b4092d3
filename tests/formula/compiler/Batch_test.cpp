// Batch compilation of a folder of source programs (counts, questions, stop,
// log lines), closed libraries made and kept in step with their sources, and
// compiled code published into a folder another installation loads from.
#include <windows.h>

#include <algorithm>

#include "CompileFixture.h"
#include "ModalScript.h"
#include "TestFolders.h"
#include "core/CodePage.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "core/TStrItem.h"
#include "formula/compiler/Batch.h"
#include "formula/compiler/ClosedLibrary.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/FileOptions.h"
#include "formula/compiler/KclSync.h"
#include "formula/compiler/Publish.h"
#include "formula/compiler/SourcePrograms.h"
#include "formula/compiler/SysParams.h"
#include "formula/compiler/UpToDate.h"
#include "formula/runtime/CodeNames.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/LangLogs.h"

namespace {

std::string Ansi(const std::string& utf8) { return trw::Utf8ToAnsi(utf8); }
std::string Utf8(const std::string& ansi) { return trw::AnsiToUtf8(ansi); }

// What the batch asked and how it answers; the progress stops on request.
struct TScriptedUi {
  std::vector<std::string> questions;
  std::vector<int> answers;  // 0 stop, 1 yes, 2 all; empty: yes
  int stopAfter = -1;        // the progress's stop button pressed after this many
  int opened = 0, closed = 0;
};
TScriptedUi* gUi = nullptr;

void InstallScriptedUi(TScriptedUi& ui) {
  gUi = &ui;
  TBatchUiHooks h;
  h.ProgressOpen = [](int32_t, uint16_t) -> void* {
    ++gUi->opened;
    return gUi;
  };
  h.ProgressStep = [](void*, int32_t done) { return gUi->stopAfter < 0 || done < gUi->stopAfter; };
  h.ProgressClose = [](void*) { ++gUi->closed; };
  h.AskContinue = [](const std::string& text) {
    gUi->questions.push_back(Utf8(text));
    if (gUi->answers.empty()) return 1;
    int a = gUi->answers.front();
    gUi->answers.erase(gUi->answers.begin());
    return a;
  };
  SetBatchUiHooks(h);
}

class BatchTest : public CompileFixture {
 protected:
  std::string dir, savedSource, savedCode, savedProject;
  char savedCurrent[MAX_PATH] = {};
  TScriptedUi ui;

  void SetUp() override {
    CompileFixture::SetUp();
    ASSERT_TRUE(LoadEnvLibrary());  // file options, masks and logs
    dir = trwtest::FreshTempFolder("trwbatch" + trwtest::Pid());
    for (const char* sub : {"\\SOURCE", "\\SOURCE\\SUB", "\\TRX", "\\LIBS", "\\WORK"})
      CreateDirectoryA((dir + sub).c_str(), nullptr);
    savedSource = FolderSettings().sourceDir;
    savedCode = FolderSettings().codeDir;
    savedProject = FolderSettings().projectDir;
    FolderSettings().sourceDir = dir + "\\SOURCE";
    FolderSettings().codeDir = dir + "\\TRX";
    FolderSettings().projectDir = dir + "\\LIBS";
    GetCurrentDirectoryA(MAX_PATH, savedCurrent);
    SetCurrentDirectoryA((dir + "\\WORK").c_str());  // compile.log lands here
    ResetBatchCounters();
    InstallScriptedUi(ui);
    SetErrorLogWriter(LogErrorMessage);
  }
  void TearDown() override {
    SetBatchUiHooks({});
    SetErrorLogWriter(nullptr);
    gUi = nullptr;
    SetCurrentDirectoryA(savedCurrent);
    FolderSettings().sourceDir = savedSource;
    FolderSettings().codeDir = savedCode;
    FolderSettings().projectDir = savedProject;
    trwtest::RemoveTree(dir);
    CompileFixture::TearDown();
  }
  // Texts in 866, as programs and libraries are kept by default.
  void Write(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += Ansi(l) + "\r\n";
    for (char& ch : text) ch = char(CharWinToDos(uint8_t(ch)));
    FILE* f = fopen((dir + "\\" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  static std::string ReadAll(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
  }
  // Moves the file's time an hour back, so that what is written next is plainly newer.
  void Age(const std::string& path, int hours = 1) {
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    FILETIME t;
    GetSystemTimeAsFileTime(&t);
    ULARGE_INTEGER u{{t.dwLowDateTime, t.dwHighDateTime}};
    u.QuadPart -= uint64_t(hours) * 3600ull * 10000000ull;
    t = {u.LowPart, u.HighPart};
    SetFileTime(h, nullptr, nullptr, &t);
    CloseHandle(h);
  }
  std::string Param(const char* name) {
    PStr text;
    EXPECT_TRUE(GetModuleAttr(module, PStr(name), text)) << name;
    return std::string(text.View());
  }
  std::string Counters() { return Param("batch_success") + "/" + Param("batch_errors") + "/" + Param("batch_skip"); }
  // The log's lines without their time stamps.
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::string text = Utf8(ReadAll(dir + "\\WORK\\compile.log"));
    size_t from = 0;
    while (from < text.size()) {
      size_t end = text.find("\r\n", from);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(from, end - from);
      size_t cut = line.find("  ");  // the stamp ends with two blanks
      lines.push_back(cut == std::string::npos ? line : line.substr(cut + 2));
      from = end + 2;
    }
    return lines;
  }
  void WriteSources() {
    Write("SOURCE\\BAD.SRC", {"А = = 1"});
    Write("SOURCE\\GOOD.SRC", {"А = 1", "Б = А + 1"});
    Write("SOURCE\\SUB\\NESTED.SRC", {"В = 2"});
    for (const char* f : {"SOURCE\\BAD.SRC", "SOURCE\\GOOD.SRC", "SOURCE\\SUB\\NESTED.SRC"}) Age(dir + "\\" + f);
  }
};

}  // namespace

TEST(BatchRequests, OptionWordsAndPaths) {
  struct Case {
    const char* request;
    uint16_t flags;
    const char* path;
  } cases[] = {
      {"{nostatus;minimal}:C:\\p\\*.src", 283 | kBatchMinimal, "C:\\p\\*.src"},
      // A word holding a blank matches nothing.
      {"{nostatus, minimal}:a.src", 283, "a.src"},
      {"{ASK}", 283, ""},
      {"{NOASK,NOBREAK,STATUS,KCLFIRST,NOWARN,FLIST}:x", (283 & ~0x103) | 0x680, "x"},
      {"{MINIMAL;FORCE}:x", 283, "x"},
      {"{ASK:x", 283, "{ASK:x"},
      {"main.src", 283, "main.src"},
  };
  for (const Case& c : cases) {
    uint16_t flags = 283;
    std::string path;
    ParseCompileRequest(c.request, flags, path);
    EXPECT_EQ(flags, c.flags) << c.request;
    EXPECT_EQ(path, c.path) << c.request;
  }
  EXPECT_EQ(BatchToCompileFlags(283), 0u);
  EXPECT_EQ(BatchToCompileFlags(0x0680), uint32_t(kFlagShowProgress | kFlagPreferClosed | kFlagNoWarnings |
                                                  kFlagUsedFiles));
  EXPECT_EQ(GetInteractiveCompileFlags() & 0x010F, 0x010F);
}

TEST_F(BatchTest, AFolderWithGoodAndBadSourcesIsCountedLoggedAndAskedAbout) {
  WriteSources();
  // "&Все" at the first failure: the rest compiles without questions.
  ui.answers = {2};
  CompileAllSources(kServiceBatchFlags);
  EXPECT_EQ(Counters(), "2/1/0");
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0], "Не удалось выполнить компиляцию для 1 исходных текстов.\r"
                             "Обнаружены ошибки при компиляции исходного текста \"" +
                                 Utf8(GetSourceFileName("BAD")) +
                                 "\".\r \rКомпилировать остальные исходные тексты?");
  EXPECT_EQ(ui.opened, 1);
  EXPECT_EQ(ui.closed, 1);
  EXPECT_TRUE(FileExistsFF(dir + "\\TRX\\GOOD.TRX"));
  EXPECT_TRUE(FileExistsFF(dir + "\\TRX\\NESTED.TRX"));
  EXPECT_FALSE(FileExistsFF(dir + "\\TRX\\BAD.TRX"));
  // Two pairs of lines around the compiler's own error line.
  std::vector<std::string> log = LogLines();
  ASSERT_GE(log.size(), 5u) << Messages();
  EXPECT_EQ(log[0], "Компиляция всех исходных текстов - начало");
  EXPECT_EQ(log[1], "Компиляция \"*\" - начало");
  EXPECT_TRUE(std::any_of(log.begin() + 2, log.end() - 2,
                          [](const std::string& l) { return l.find("BAD.SRC") != std::string::npos; }));
  EXPECT_EQ(log[log.size() - 2].rfind("Компиляция \"*\" - завершение: ", 0), 0u) << log[log.size() - 2];
  EXPECT_EQ(log.back().rfind("Компиляция всех исходных текстов - завершение: ", 0), 0u);
  // Seconds with three decimals, and a batch of three small programs takes less than an hour.
  std::string seconds = log.back().substr(log.back().rfind(": ") + 2);
  const std::string unit = " сек.";
  ASSERT_GT(seconds.size(), unit.size());
  EXPECT_EQ(seconds.substr(seconds.size() - unit.size()), unit) << log.back();
  EXPECT_EQ(seconds[seconds.find(' ') - 4], '.') << log.back();
  EXPECT_LT(atof(seconds.c_str()), 3600.0) << log.back();

  // Minimal and no break: up-to-date programs are skipped and counted, nothing is asked.
  ui.questions.clear();
  uint16_t flags = kServiceBatchFlags;
  std::string path;
  ParseCompileRequest("{MINIMAL;NOBREAK}", flags, path);
  CompileAllSources(flags);
  EXPECT_EQ(Counters(), "2/1/2");
  EXPECT_TRUE(ui.questions.empty());
}

TEST_F(BatchTest, ABatchStopsOnNoOnBreakAndOnTheStopButton) {
  WriteSources();
  struct Case {
    const char* request;
    std::vector<int> answers;
    int stopAfter;
    const char* counters;
    size_t questions;
  } cases[] = {
      {"", {0}, -1, "0/1/0", 1},                 // "&Нет": BAD is first in name order
      {"{NOASK}", {}, -1, "0/1/0", 0},          // break without asking
      {"{NOBREAK}", {}, 2, "1/1/0", 0},         // the stop button after two items
      {"{NOBREAK}:GOOD", {}, -1, "1/0/0", 0},   // one file by its name
      {"{NOBREAK}:NONE*", {}, -1, "0/0/0", 0},  // nothing matches
  };
  for (const Case& c : cases) {
    ui = {};
    ui.answers = c.answers;
    ui.stopAfter = c.stopAfter;
    uint16_t flags = kServiceBatchFlags;
    std::string path;
    ParseCompileRequest(c.request, flags, path);
    CompileSourceFile(path.empty() ? "*" : path, flags);
    EXPECT_EQ(Counters(), c.counters) << c.request;
    EXPECT_EQ(ui.questions.size(), c.questions) << c.request;
    // Stopped or not, the error window's switches are as they were.
    EXPECT_FALSE(InCompileErrorMode()) << c.request;
  }
}

TEST_F(BatchTest, TheSummaryNamesSuccessesAndFailures) {
  WriteSources();
  TModalRecorder boxes;
  CompileSourceFile("*", kBatchSummary);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(Utf8(boxes.Last().text), "Компиляция 2 исходных текстов прошла успешно.\r"
                                      "Не удалось выполнить компиляцию для 1 исходных текстов.");
  // Everything shows one summary for all kinds.
  CompileEverything(kBatchSummary);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(Utf8(boxes.Last().text), "Компиляция 2 элементов прошла успешно.\r"
                                     "Не удалось выполнить компиляцию для 1 элементов.");
  EXPECT_EQ(Counters(), "2/1/0");
}

TEST_F(BatchTest, ClosedLibrariesAreMadeForMarkedLibrariesAndKeptInStep) {
  Write("LIBS\\FIN.TRL", {"// финансы", "ФУНКЦИЯ ТИП_ЧИСЛО: Удв(ТИП_ЧИСЛО: X)", "  Удв = X * 2",
                          "КОНЕЦ_ФУНКЦИИ"});
  Write("LIBS\\PLAIN.TRL", {"ПЕРЕМ Г = 1"});
  ASSERT_TRUE(SetFileOptions(kOptionsLibrary, dir + "\\LIBS\\FIN.TRL", kFileMakeClosed, PStr("T")));
  ASSERT_TRUE(SetFileOptions(kOptionsLibrary, dir + "\\LIBS\\PLAIN.TRL", kFileAnsi, PStr("T")));
  std::string fin = dir + "\\LIBS\\FIN.KCL";
  {
    TModalRecorder boxes;
    CreateAllKcl(kBatchSummary);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(Utf8(boxes.Last().text), "Создано 1 закрытых библиотек из 1");
  }
  EXPECT_FALSE(FileExistsFF(dir + "\\LIBS\\PLAIN.KCL"));
  TItemList lines(8, 8);
  ASSERT_TRUE(ReadClosedLibrary(fin, &lines));
  ASSERT_EQ(lines.Count, 4);
  PStr first;
  PStrFromHeap(static_cast<TStrItem*>(lines.At(1))->Text, first);
  EXPECT_EQ(Utf8(std::string(first.View())), "ФУНКЦИЯ ТИП_ЧИСЛО: Удв(ТИП_ЧИСЛО: X)");  // 866 converted
  lines.FreeAll();

  // Minimal: a closed library as new as its source is skipped; an older one is rewritten.
  CopyFileTo(fin, dir + "\\LIBS\\OLD.KCL");
  Write("LIBS\\OLD.TRL", {"ПЕРЕМ Х = 1"});
  Age(dir + "\\LIBS\\OLD.KCL", 2);
  Age(dir + "\\LIBS\\FIN.TRL", 3);
  SyncAllLibs(kBatchMinimal);
  EXPECT_EQ(Counters(), "1/0/1");
  ASSERT_TRUE(ReadClosedLibrary(dir + "\\LIBS\\OLD.KCL", &lines));
  EXPECT_EQ(lines.Count, 1);
  lines.FreeAll();

  // A closed library whose source is gone fails with a warning; the others go on.
  CopyFileTo(fin, dir + "\\LIBS\\GONE.KCL");
  list->Clear();
  TModalRecorder boxes;
  SyncAllLibs(kBatchSummary);
  EXPECT_EQ(Counters(), "2/1/0");
  EXPECT_NE(Messages().find("Не найдена открытая библиотека: "), std::string::npos) << Messages();
  EXPECT_NE(Messages().find("\\LIBS\\GONE.TRL"), std::string::npos) << Messages();
  EXPECT_EQ(Utf8(boxes.Last().text), "Синхронизировано 2 закрытых библиотек из 3");
  // One library by a path in another folder: only its name counts.
  SyncLib("C:\\ELSEWHERE\\old.trl", 0);
  EXPECT_EQ(Counters(), "1/0/0");
}

TEST_F(BatchTest, AutomaticSynchronisationAsksBeforeCompilingAfterFailures) {
  WriteSources();
  Write("LIBS\\GONE.KCL", {"x"});
  TModalRecorder boxes({IDNO});
  CompileAllSources(kBatchSyncKcl | kBatchInner);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(Utf8(boxes.Last().text).find("возникло 1 ошибок"), std::string::npos);
  EXPECT_FALSE(FileExistsFF(dir + "\\TRX\\GOOD.TRX"));
}

TEST_F(BatchTest, PublishedCodeIsLoadedFromThePublicationFolder) {
  Write("LIBS\\FIN.TRL", {"ФУНКЦИЯ ТИП_ЧИСЛО: Удв(ТИП_ЧИСЛО: X)", "  Удв = X * 2", "КОНЕЦ_ФУНКЦИИ"});
  Write("SOURCE\\P.SRC", {"ИСПОЛЬЗОВАТЬ(\"FIN\")", "А = Удв(2)"});
  Age(dir + "\\LIBS\\FIN.TRL", 2);
  Age(dir + "\\SOURCE\\P.SRC");
  std::string source = GetSourceFileName("P"), code = GetCodeFileName(source);
  ASSERT_EQ(CompileOneSource("P", 0), 0) << Messages();
  std::string pub = dir + "\\PUB";

  // No code file: said, and nothing is made.
  {
    TModalRecorder boxes;
    PublishToFolder(nullptr, GetSourceFileName("NONE"), "NONE", GetCodeFileName("NONE.SRC"), "");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().text, Ansi("Не найден файл ") + GetCodeFileName("NONE.SRC"));
  }
  // The current folder chosen: a subfolder named after the document.
  {
    TModalRecorder boxes;
    boxes.onShow = [&](const TModalRequest& r) {
      if (r.kind == TModalKind::FolderDialog) static_cast<TFolderChoice*>(r.dialog)->folder = dir + "\\WORK\\";
    };
    boxes.Push(IDOK);
    PublishCode(nullptr, source);
    EXPECT_EQ(Utf8(boxes.Last().caption), "Выбор папки публикации");
  }
  std::string in = dir + "\\WORK\\P";
  EXPECT_TRUE(FileExistsFF(in + "\\SOURCE\\P.SRC"));
  EXPECT_TRUE(FileExistsFF(in + "\\LIBS\\FIN.TRL"));
  EXPECT_EQ(ReadAll(in + "\\TRX\\P.TRX"), ReadAll(code));
  std::string listText = ReadAll(in + "\\list.txt");
  EXPECT_EQ(listText.rfind("P.SRC", 0), 0u) << listText;
  EXPECT_NE(listText.find("\r\n\r\nP.TRX"), std::string::npos) << listText;
  EXPECT_NE(listText.find("\\LIBS\\FIN.TRL"), std::string::npos) << listText;

  // Published again after a change: the other installation loads the new code
  // whole, and nothing half-written is left beside it.
  PublishFiles(pub, source, code, "");
  Write("SOURCE\\P.SRC", {"ИСПОЛЬЗОВАТЬ(\"FIN\")", "А = Удв(3) + 1"});
  Age(dir + "\\SOURCE\\P.SRC");
  ASSERT_EQ(CompileOneSource("P", 0), 0) << Messages();
  std::string before = ReadAll(pub + "\\TRX\\P.TRX");
  PublishFiles(pub, source, code, "");
  std::string after = ReadAll(pub + "\\TRX\\P.TRX");
  EXPECT_NE(before, after);
  EXPECT_EQ(after, ReadAll(code));
  EXPECT_TRUE(CollectFiles(pub + "\\*.~NEW", true).empty());
  std::string savedCode = FolderSettings().codeDir, savedProject = FolderSettings().projectDir;
  FolderSettings().codeDir = pub + "\\TRX";
  FolderSettings().projectDir = pub + "\\LIBS";
  TCodeFile* loaded = NewObj<TCodeFile>();
  EXPECT_EQ(loaded->Load(pub + "\\TRX\\P.TRX", kCodeKindSource), kCodeLoaded);
  delete loaded;
  std::string ignored;
  // The published library is older than the published code: nothing to compile there.
  EXPECT_FALSE(NeedsCompile(pub + "\\SOURCE\\P.SRC", ignored, true));
  EXPECT_TRUE(RunSourceCode(nullptr, pub + "\\TRX\\P.TRX", pub + "\\SOURCE\\P.SRC", PStr("P"))) << Messages();
  FolderSettings().codeDir = savedCode;
  FolderSettings().projectDir = savedProject;
}

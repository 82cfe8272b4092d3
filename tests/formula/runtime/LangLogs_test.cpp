// The language's logs: messages of the error window in "error.log",
// "compile.log" or a program's trace file, their line form, the run traces,
// and a log that cannot be written.
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RuntimeFixture.h"
#include "TestFolders.h"
#include "core/CodePage.h"
#include "core/EnvLib.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "accounting/ConfigFile.h"
#include "core/IniFile.h"
#include "database/DbTrace.h"
#include "database/ProgramSettings.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"

namespace {
std::vector<std::string> Lines(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}
// The line without its time stamp, which ends with two blanks.
std::string Body(const std::string& line) {
  size_t at = line.find("  ");
  return at == std::string::npos ? line : line.substr(at + 2);
}

class LangLogsTest : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    ASSERT_TRUE(LoadEnvLibrary());
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    oldDir = cwd;
    dir = trwtest::FreshTempFolder("langlogs_" + trwtest::Pid());
    SetCurrentDirectoryA(dir.c_str());
    InstallLanguageLogs();
    FreeLogState();
    SetTraceWord(0);
  }
  void TearDown() override {
    SetErrorLogWriter(nullptr);
    CloseProgramTraceFile();
    SetTraceWord(0);
    SetCurrentDirectoryA(oldDir.c_str());
    trwtest::RemoveTree(dir);
    RuntimeFixture::TearDown();
  }
  std::string In(const char* name) { return dir + "\\" + name; }
  std::string dir, oldDir;
};
}  // namespace

TEST_F(LangLogsTest, MessagesGoWhereTheModeSays) {
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("P"), 0, nullptr);
  SetSourceName(m, PStr("C:\\X\\AKT.TXT"));
  SetGraphName(m, PStr("SUMMA"));
  m->ReaderColumn = 3;
  ReportWarning(m, PStr("Поле пусто"_ru));
  EXPECT_EQ(list->LogKind, 1);
  m->AddLine(PStr("A = 1"));
  m->SetTextPos(1, 4);
  ReportRunError(m, PStr("Деление на ноль"_ru));
  std::vector<std::string> log = Lines(In("error.log"));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(Body(log[0]), "Предупреждение: Поле пусто| \"C:\\X\\AKT.TXT\": (3-SUMMA)"_ru);
  EXPECT_EQ(Body(log[1]), "Деление на ноль| \"C:\\X\\AKT.TXT\": (4,1)"_ru);

  // Batch compilation: its own log only when asked for.
  TCompileErrorMode saved = BeginCompileErrorMode(true, false);
  list->LogKind = 0;
  ReportError(nullptr, "quiet", kMsgSyntaxError);
  EXPECT_EQ(list->LogKind, 0);
  EndCompileErrorMode(saved);
  saved = BeginCompileErrorMode(true, true);
  ReportError(nullptr, "loud", kMsgSyntaxError);
  EXPECT_EQ(list->LogKind, 2);
  EndCompileErrorMode(saved);
  ASSERT_EQ(Lines(In("compile.log")).size(), 1u);
  EXPECT_EQ(Body(Lines(In("compile.log"))[0]), "loud");

  // A program's trace file takes every message while it is open.
  OpenProgramTraceFile("prog.trc");
  ReportMessage(nullptr, PStr("note"), kMsgMessage);
  EXPECT_EQ(list->LogKind, 3);
  CloseProgramTraceFile();
  EXPECT_EQ(Body(Lines(In("prog.trc"))[0]), "Сообщение: note"_ru);
  EXPECT_EQ(Lines(In("error.log")).size(), 2u);
  delete m;
}

TEST_F(LangLogsTest, MessageLineForms) {
  struct Case {
    uint8_t level;
    const char* position;
    int line, column;
    std::string expected;
  } cases[] = {
      {kMsgFatalError, "", 0, 0, "t"},
      {kMsgRunError, "", 4, 0, "t: (0,4)"},  // a line without column is still written
      {kMsgCallStack, ";G", 0, 0, "t| \"\""},
      {kMsgMessage, "C:\\A.TXT;G", 0, 2, "Сообщение: t| \"C:\\A.TXT\": (2-G)"_ru},
      {kMsgSyntaxError, "REL\\A.BLW;G", 5, 2, "t| \"REL\\A.BLW\": (2,5)"},  // relative: unchanged
  };
  for (const Case& c : cases) {
    TErrorMessage* m = TErrorMessage::Create("t", c.level);
    m->AppendPosition(c.position);
    m->Line = c.line;
    m->Column = c.column;
    EXPECT_EQ(MessageLogText(*m), c.expected) << c.position;
    delete m;
  }
  EXPECT_EQ(LogFileName("C:\\A\\B.XYZ"), "C:\\A\\B.XYZ");
  EXPECT_EQ(FormatSeconds(1.5), "1.500 сек."_ru);
}

TEST_F(LangLogsTest, AnUnwritableLogLosesTheLineNotTheRun) {
  // A folder where the log file should be: the file cannot be made.
  CreateDirectoryA("error.log", nullptr);
  int before = LogWriteFailures().count;
  SetDirectRunner([](TFormulaModule* m) {
    ReportWarning(m, PStr("w"));
    return true;
  });
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("P"), 0, nullptr);
  EXPECT_TRUE(RunModule(m));
  EXPECT_EQ(list->Count(), 1);  // the window still has it
  TLogFailures failures = LogWriteFailures();
  EXPECT_EQ(failures.count, before + 1);
  EXPECT_EQ(failures.lastFile.substr(failures.lastFile.size() - 9), "error.log");
  SetDirectRunner(nullptr);
  delete m;
}

TEST_F(LangLogsTest, RunTracesFollowTheTraceSwitch) {
  TTraceRecord r;
  TraceStart(0, "AKT", "C:\\X\\AKT.TXT", r);
  TraceFinish(r);
  EXPECT_GE(r.seconds, 0.0);  // measured even when nothing is written
  EXPECT_EQ(GetFileAttributesA("trace.log"), INVALID_FILE_ATTRIBUTES);

  SetTraceWord(kTraceFunctions);
  TraceStart(0, "AKT", "C:\\X\\AKT.TXT", r);
  TraceFinish(r);
  TraceStart(3, "F", "C:\\X\\LIB.TXT", r);
  std::vector<std::string> trace = Lines(In("trace.log"));
  ASSERT_EQ(trace.size(), 3u);
  // Trace lines are in the DOS code page unless the settings say otherwise.
  auto oem = [](std::string s) {
    bool saved = DosConvSwitch;
    DosConvSwitch = true;
    for (char& c : s) c = static_cast<char>(CharWinToDos(static_cast<uint8_t>(c)));
    DosConvSwitch = saved;
    return s;
  };
  DosConvSwitch = false;  // the switch of stored files does not touch the trace
  EXPECT_EQ(Body(trace[0]), oem("Запуск    : Бланк \"AKT\",  \"C:\\X\\AKT.TXT\""_ru));
  EXPECT_EQ(Body(trace[1]).rfind(oem("Завершение: Бланк \"AKT\",  \"C:\\X\\AKT.TXT\", время выполнения: "_ru), 0), 0u);
  EXPECT_EQ(Body(trace[2]), oem("Запуск    : Функция F,  \"C:\\X\\LIB.TXT\""_ru));
  // SQL lines need their own switch.
  TraceSql(nullptr, "SELECT 1");
  EXPECT_EQ(Lines(In("trace.log")).size(), 3u);
  SetTraceWord(kTraceSql);
  TraceSql(nullptr, "SELECT 1");
  EXPECT_EQ(Body(Lines(In("trace.log")).back()), "SELECT 1");
  DosConvSwitch = true;
}

// A log of every workstation: a bare name lies beside the database description,
// each line names the computer and its Windows user.
TEST_F(LangLogsTest, SharedLogsLieBesideTheDatabase) {
  CreateDirectoryA("base", nullptr);
  std::string savedDesc = FolderSettings().descFile;
  FolderSettings().descFile = In("base") + "\\TRW.DCF";
  ASSERT_TRUE(WriteSharedLog("net.log", "open"));
  ASSERT_TRUE(WriteSharedLog(In("own.log"), "close"));
  FolderSettings().descFile = savedDesc;
  std::vector<std::string> shared = Lines(In("base\\net.log"));
  ASSERT_EQ(shared.size(), 1u);  // no blank line after it
  char computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD n = sizeof computer;
  GetComputerNameA(computer, &n);
  std::string line = shared[0];
  EXPECT_NE(line.find(std::string("[") + computer + "\\"), std::string::npos) << line;
  EXPECT_EQ(line.substr(line.size() - 6), "  open");
  EXPECT_EQ(Lines(In("own.log")).size(), 1u);
}

// Each switch turns its own log on and off; the data layer's traces follow
// the language's once its logs are installed; no log ever holds a password.
TEST_F(LangLogsTest, EachSwitchTurnsItsLogOnAndOff) {
  static std::string ini;
  ini = In("trace.ini");
  TAppIniNames names;
  names.DatabaseIniName = [](uint32_t, std::string* name) {
    *name = ini;
    return true;
  };
  SetAppIniNames(names);
  CreateDirectoryA("base", nullptr);
  std::string savedDesc = FolderSettings().descFile;
  FolderSettings().descFile = In("base") + "\\TRW.DCF";
  auto lines = [&](const std::string& file) { return Lines(In(file.c_str())).size(); };
  struct Case {
    const char* what;
    std::string file;
    void (*on)(bool);
    void (*write)();
  } cases[] = {
      {"function trace", "trace.log", [](bool on) { SetTraceWord(on ? kTraceFunctions : 0); },
       [] {
         TTraceRecord r;
         TraceStart(1, "OP", "C:\\OP.TOP", r);
       }},
      {"SQL trace", "trace.log", [](bool on) { SetTraceWord(on ? kTraceSql : 0); },
       [] { TraceSql(nullptr, "SELECT 2"); }},
      {"SQL at the database", "base\\sql.log",
       [](bool on) {
         SetTraceWord(kTraceSql);
         IniWriteBool(ini, "Trace", "SQLAtDb", on);
         FreeLogState();
       },
       [] { TraceSql(nullptr, "SELECT 3"); }},
      {"network base", "base\\netbase.log",
       [](bool on) {
         IniWriteBool(ini, "Trace", "NetBase", on);
         FreeLogState();
       },
       [] { TraceNetBase(std::string_view("MAINTENANCE: optimize")); }},
      {"debug file", "debug.log",
       [](bool on) {
         uint16_t w = OptionsWord();
         SetSettingsWord(OptionsBlock, kOptionsWordByte, on ? (w | kDebugFileFlag) : (w & ~kDebugFileFlag));
       },
       [] { DebugPrintText(nullptr, "x = 1", 0, nullptr); }},
  };
  for (const Case& c : cases) {
    c.on(false);
    size_t before = lines(c.file);
    c.write();
    EXPECT_EQ(lines(c.file), before) << c.what << " off";
    c.on(true);
    c.write();
    EXPECT_EQ(lines(c.file), before + 1) << c.what << " on";
    c.on(false);
  }
  // The data layer's table SQL goes to the language's SQL trace, passwords as stars.
  SetTraceWord(kTraceSql);
  InstallLanguageLogs();
  ::TraceSql("UPDATE USR SET PASSWORD='тайна', N=1"_ru);
  std::string last = Lines(In("trace.log")).back();
  EXPECT_EQ(Body(last), "UPDATE USR SET PASSWORD='********', N=1") << last;
  SetDbTraceWriters({});
  SetTraceWord(0);
  FolderSettings().descFile = savedDesc;
  SetAppIniNames({});
}

TEST_F(LangLogsTest, PasswordsAreWrittenAsStars) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"DRIVER=x;UID=ivan;PWD=secret;DB=1", "DRIVER=x;UID=ivan;PWD=********;DB=1"},
      {"password = \"a b\"", "password = \"********\""},
      {"Пароль: 12345 дальше"_ru, "Пароль: ******** дальше"_ru},
      {"PASSWORD=", "PASSWORD="},
      {"no secret here", "no secret here"},
  };
  for (const Case& c : cases) EXPECT_EQ(HidePasswords(c.text), c.expected) << c.text;
}

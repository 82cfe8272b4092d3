// Opening the database as the program does: the program-wide tables made and
// freed, switching databases, logging in again, older formats opened
// read-only, other workstations' changes, and a database held exclusively by
// another process. The folder chooser is played at the environment library's
// dialog; other workstations are the opendb tool and the engine's helper.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConfigFixture.h"
#include "KeyDrive.h"
#include "ModalScript.h"
#include "TestFolders.h"
#include "accounting/AccountingGlobals.h"
#include "accounting/AppNotices.h"
#include "accounting/ConfigFile.h"
#include "accounting/HozOp.h"
#include "accounting/ZofList.h"
#include "accounting/exchange/ShpFiles.h"
#include "accounting/OstCache.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/Rekv.h"
#include "accounting/opening/OpenDatabase.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/DbCatalogue.h"
#include "database/DbEngineCalls.h"
#include "database/FolderChooser.h"
#include "database/NetSettings.h"
#include "database/TEventNetTable.h"
#include "database/Users.h"
#include "database/dialogs/LoginDialog.h"
#include "database/dialogs/NewDatabaseDialog.h"
#include "winframe/TUiInputLine.h"

using trw::UiText;

namespace {

std::string gIni, gRoot;

// Runs a program of the build's bin folder and gives its exit code; out gets
// what it printed.
int RunBin(const std::string& commandLine, std::string* out = nullptr, HANDLE* keep = nullptr) {
  std::string bin = getenv("TRW_BIN") ? getenv("TRW_BIN") : ".";
  std::string line = commandLine;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readPipe = nullptr, writePipe = nullptr;
  CreatePipe(&readPipe, &writePipe, &sa, 0);
  SetHandleInformation(readPipe, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = writePipe;
  PROCESS_INFORMATION pi{};
  std::string program = "Z:" + bin + "\\" + line.substr(0, line.find(' ')) + ".exe";
  for (char& c : program)
    if (c == '/') c = '\\';
  std::string full = "\"" + program + "\"" + line.substr(line.find(' '));
  // Settings files of the other process are the test's own (its current folder).
  if (!CreateProcessA(program.c_str(), full.data(), nullptr, nullptr, TRUE, 0, nullptr, gRoot.c_str(), &si, &pi)) {
    CloseHandle(readPipe);
    CloseHandle(writePipe);
    return -1;
  }
  CloseHandle(writePipe);
  CloseHandle(pi.hThread);
  if (keep) {
    *keep = pi.hProcess;
    CloseHandle(readPipe);
    return 0;
  }
  char buffer[512];
  DWORD n = 0;
  while (ReadFile(readPipe, buffer, sizeof buffer, &n, nullptr) && n)
    if (out) out->append(buffer, n);
  CloseHandle(readPipe);
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return int(code);
}

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 600; ++i) {
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(50);
  }
  return false;
}

void Kill(HANDLE& process) {
  if (!process) return;
  TerminateProcess(process, 0);
  WaitForSingleObject(process, 10000);
  CloseHandle(process);
  process = nullptr;
}

// A chart whose stored form has one field more than the program's: an older format.
class TOlderChart : public TPlScetTable {
 public:
  using TPlScetTable::TPlScetTable;
  TFieldDef* FieldDefs() override {
    TFieldDef* chain = TPlScetTable::FieldDefs();
    TFieldDef* last = chain;
    while (last->next) last = last->next;
    last->next = AddFieldDef("OLDMARK", kFldInt32, 0, nullptr);
    return chain;
  }
};

class OpenDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadEnvLibrary());
    root = dbtest_TempDir();
    db1 = Folder("db1");
    db2 = Folder("db2");
    WriteDatabaseName(DescFileOfFolder(db1), "Первая"_ru);
    gIni = root + "\\TRW.INI";
    gRoot = root;
    TAppIniNames names;
    names.UserIniName = [](std::string* name) {
      *name = gIni;
      return true;
    };
    names.ProgramIniName = names.UserIniName;
    names.DatabaseIniName = [](uint32_t, std::string* name) {
      *name = gIni;
      return true;
    };
    SetAppIniNames(names);
    FreeFolderSettings();
    FolderSettings().startFolder = root;
    SetDatabaseDescFile(DescFileOfFolder(db1));
    SetLoginCommandLine(true, UiText(18503), true, "");
    // The login logs in by itself (the command line above, or the typed
    // Administrator); the password the first login asks for is not given.
    script.onShow = [](const TModalRequest& r) {
      if (r.kind != TModalKind::Dialog) return;
      auto* login = dynamic_cast<TLoginDialog*>(static_cast<TUiObject*>(r.dialog));
      if (!login || !login->OpenForScript()) return;
      if (!login->Automatic) {
        login->NameInput->SetText(PStr(UiText(18503)));
        login->PasswordInput->SetText(PStr());
        PostMessageA(login->Window, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(login->Window, IDOK)));
      }
      PumpUntil([&] { return !login->Window; }, 10000);
    };
  }
  void TearDown() override {
    FreeDatabaseTables();
    CloseDatabase();
    LogOut();
    SetAppIniNames(TAppIniNames());
    FreeFolderSettings();
    trwtest::RemoveTree(root);
  }

  static std::string dbtest_TempDir() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static int seq = 0;
    std::string dir = std::string(temp) + "trwopen" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++seq);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
  }
  std::string Folder(const char* name) {
    std::string f = root + "\\" + name;
    CreateDirectoryA(f.c_str(), nullptr);
    return f;
  }
  // Upper case: the engine may spell the path its own way.
  std::string TableFolder(TDbTable* t) { return trw::Upper(DirPart(TableFilePath(t))); }
  // The tables every opening makes besides the users.
  static std::vector<TDbTable*> Tables() {
    return {PlScetDb, HozOpDb, HozOpDb ? HozOpDb->Provs : nullptr, PlOstDb, RekvDb, OprDb, EventNetDb};
  }
  static bool AnyTableLeft() { return UserDb || PlScetDb || HozOpDb || PlOstDb || RekvDb || OprDb || EventNetDb; }
  static std::string Up(const std::string& s) { return trw::Upper(s); }
  static std::string UserName() {
    PStr name;
    GetCurrentUserName(name);
    return std::string(name.View());
  }
  int CountBoxes(uint16_t text) { return CountBoxesWith(UiText(text)); }
  std::string Shown() {
    std::string out;
    for (const auto& r : script.Shown()) out += "\n  " + r.text;
    return out;
  }
  int CountBoxesWith(const std::string& part) {
    int n = 0;
    for (const auto& r : script.Shown())
      if (r.kind == TModalKind::Box && r.text.find(part) != std::string::npos) ++n;
    return n;
  }


  TModalRecorder script;
  std::string root, db1, db2;
};

}  // namespace

TEST_F(OpenDatabaseTest, OpeningMakesTheTablesAndClosingLeavesNoLockBehind) {
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(OpenDatabase()) << round;
    ASSERT_TRUE(EngineDb && UserDb);
    EXPECT_EQ(UserName(), UiText(18503));
    EXPECT_FALSE(DbReadOnly);
    // Made in a new database (round 0) and opened in an existing one.
    for (TDbTable* t : Tables()) {
      ASSERT_TRUE(t) << round;
      EXPECT_EQ(TableFolder(t), Up(db1)) << TableFilePath(t);
      EXPECT_TRUE(GetMainCursor(t)) << TableFilePath(t);
    }
    // The change journal got its start marker and the sequence its tables.
    EXPECT_GT(GetRecordCount(EventNetDb), 0u);
    FreeDatabaseTables();
    CloseDatabase();
    EXPECT_FALSE(AnyTableLeft() || EngineDb);
    EXPECT_FALSE(IsDbEngineStarted());
    // Another process gets every table for itself: nothing is held.
    for (const char* table : {"USRTABL", "PLSCET", "HOZOP", "PROVOD", "PLOST", "REKVISIT", "OPREDEL", "EVENTNET"})
      EXPECT_EQ(RunBin("dbengine_helper tryopenx " + db1 + " other " + table), 0) << table;
  }
}

TEST_F(OpenDatabaseTest, SwitchingCreatingAndLoggingInAgain) {
  ASSERT_TRUE(OpenDatabase());
  // A new database in an empty folder, named in the dialog.
  {
    TFolderChooserUser user(UiText(11019));
    user.Answer(db2);
    user.Start();
    auto login = script.onShow;
    script.onShow = [&](const TModalRequest& r) {
      auto* named = dynamic_cast<TNewDatabaseDialog*>(static_cast<TUiObject*>(r.dialog));
      if (!named) return login(r);
      ASSERT_TRUE(named->OpenForScript());
      named->NameInput->SetText(PStr("Вторая"_ru));
      SendMessageA(named->Window, WM_COMMAND, IDOK, 0);
    };
    EXPECT_TRUE(ChangeDatabase(true));
    user.Stop();
    script.onShow = login;
  }
  EXPECT_EQ(DatabaseFolder(), db2);
  EXPECT_EQ(ReadDatabaseName(DatabaseDescFile()), "Вторая"_ru);
  for (TDbTable* t : Tables()) EXPECT_EQ(TableFolder(t), Up(db2)) << TableFilePath(t);
  EXPECT_EQ(CountBoxesWith(Up(db1)), 0);
  // Creating where a database is: refused, then the choice is cancelled.
  {
    TFolderChooserUser user(UiText(11019));
    user.Answer(db1);
    user.Answer("");
    user.Start();
    EXPECT_FALSE(ChangeDatabase(true));
    user.Stop();
    // The refusal names the folder in capitals and the database found there.
    EXPECT_EQ(CountBoxesWith(Up(db1)), 1);
    EXPECT_EQ(CountBoxesWith("\"Первая\""_ru), 1);
    EXPECT_EQ(DatabaseFolder(), db2);
  }
  // Logging in again keeps the database.
  Relogin();
  EXPECT_EQ(DatabaseFolder(), db2);
  EXPECT_EQ(UserName(), UiText(18503));
  EXPECT_TRUE(GetMainCursor(PlScetDb));
  // Read-only takes a handle of its own; writable again returns.
  for (bool readOnly : {true, false}) {
    TFolderChooserUser user(UiText(11009));
    user.Answer(db1, readOnly);
    user.Start();
    DbeDatabase* before = EngineDb;
    EXPECT_TRUE(ChangeDatabase(false));
    user.Stop();
    EXPECT_EQ(DbReadOnly, readOnly);
    EXPECT_NE(EngineDb, before);
    EXPECT_EQ(DatabaseFolder(), db1);
    EXPECT_EQ((UserDb->Flags & tfReadOnly) != 0, readOnly);
    for (TDbTable* t : Tables()) {
      EXPECT_EQ((t->Flags & tfReadOnly) != 0, readOnly) << TableFilePath(t);
      EXPECT_EQ(TableFolder(t), Up(db1)) << TableFilePath(t);
      EXPECT_TRUE(GetMainCursor(t)) << TableFilePath(t);
    }
    EXPECT_EQ(IniReadBool(NetSettingsFile(), "Net", "ReadOnly", !readOnly), readOnly);
  }
}

TEST_F(OpenDatabaseTest, AnOlderFormatOpensReadOnlyForThisRunWithTheSameUser) {
  {
    DbeDatabase* handle = nullptr;
    ASSERT_TRUE(StartDbEngine());
    ASSERT_TRUE(OpenDbHandle(handle, PStr(db1), false));
    auto* older = trw::ConstructObj<TOlderChart>([](TOlderChart&) { return true; }, handle, tfQuietCreate);
    ASSERT_TRUE(older && GetMainCursor(older));
    delete older;
    CloseDbHandle(handle);
    CloseDbEngine();
  }
  ASSERT_TRUE(OpenDatabase());
  EXPECT_TRUE(DbReadOnly);
  EXPECT_TRUE(PlScetDb->Flags & tfReadOnly);
  EXPECT_EQ(UserName(), UiText(18503));
  ASSERT_EQ(CountBoxes(11046), 1);
  for (uint16_t line : {11047, 11048}) EXPECT_EQ(CountBoxes(line), 1);
  // Not written into the settings: the next run tries writable again.
  EXPECT_FALSE(IniReadBool(NetSettingsFile(), "Net", "ReadOnly", false));
  // A read-only opening skips the check.
  FreeDatabaseTables();
  CloseDatabase();
  IniWriteBool(NetSettingsFile(), "Net", "ReadOnly", true);
  ASSERT_TRUE(OpenDatabase());
  EXPECT_EQ(CountBoxes(11046), 1);
}

TEST_F(OpenDatabaseTest, ChangesOfAnotherWorkstationAreSeenAndRefreshed) {
  ASSERT_TRUE(OpenDatabase());
  TakePlScetChangedNotice();
  CheckForChanges(true);
  EXPECT_FALSE(AnyTableChanged());
  EXPECT_FALSE(TakePlScetChangedNotice());
  std::string out;
  ASSERT_EQ(RunBin("opendb " + db1 + " --add-scet 77", &out), 0) << out;
  EXPECT_NE(out.find("STORED 77"), std::string::npos) << out;
  CheckForChanges(false);
  EXPECT_TRUE(AnyTableChanged());
  CheckForChanges(true);
  EXPECT_FALSE(AnyTableChanged());
  EXPECT_TRUE(TakePlScetChangedNotice());
  TScetRec* account = FindScet(PStr("77"));
  EXPECT_TRUE(account);
  delete account;
}

TEST_F(OpenDatabaseTest, AnotherWorkstationsBalancesDropTheCacheAndItsRequisitesAreRead) {
  ASSERT_TRUE(OpenDatabase());
  TScetRec* account = NewScetRec(PStr("41"), 1, PStr("account 41"));
  ASSERT_TRUE(account && PlScetDb->Insert(account) == 0);
  TOstValues mine;
  mine.Sum = 10000;
  ASSERT_TRUE(PutScetOst(account, mine, false));
  CheckForChanges(true);
  ASSERT_TRUE(BuildOstCache(PlScetDb, PlOstDb));
  ASSERT_TRUE(IsOstCacheValid());
  // A balance changed elsewhere is no change the user is told of, but the
  // cache of balances no longer holds.
  std::string out;
  ASSERT_EQ(RunBin("opendb " + db1 + " --put-ost 41 25000", &out), 0) << out;
  CheckForChanges(false);
  EXPECT_FALSE(AnyTableChanged());
  EXPECT_TRUE(PlOstChangeFlag);
  CheckForChanges(true);
  EXPECT_FALSE(PlOstChangeFlag);
  EXPECT_FALSE(IsOstCacheValid());
  EXPECT_EQ(GetOstSum(account), 25000);
  ASSERT_TRUE(BuildOstCache(PlScetDb, PlOstDb));
  TOstTotals totals;
  GetOstTotals(account, totals);
  EXPECT_EQ(totals.DebitSum, 25000);
  delete account;
  // A requisite stored elsewhere is a change; refreshed, it is found.
  ASSERT_EQ(RunBin("opendb " + db1 + " --put-rekv INN 7701", &out), 0) << out;
  CheckForChanges(false);
  EXPECT_TRUE(AnyTableChanged());
  CheckForChanges(true);
  EXPECT_FALSE(AnyTableChanged());
  PStr text;
  EXPECT_TRUE(GetRekvText(PStr("INN"), text));
  EXPECT_EQ(text.View(), "7701");
}

// An exchange load while another copy of the program has the database open:
// every identifier given afterwards, by this copy or by the other one, is
// above every number the load stored.
TEST_F(OpenDatabaseTest, IdentifiersAfterALoadStayAboveItWithAnotherCopyOpen) {
  ASSERT_TRUE(OpenDatabase());
  for (const char* code : {"50", "51"}) {
    std::unique_ptr<TScetRec> account(NewScetRec(PStr(code), 1, PStr(code)));
    ASSERT_TRUE(account && PlScetDb->Insert(account.get()) == 0);
  }
  auto append = [this](const char* content) {
    std::unique_ptr<THozOpRec> op(NewHozOpRec(TodayDayNum()));
    SetHeapPStr(op->Content, PStr(content));
    AssignHozOpUuid(op.get());
    for (int i = 0; i < 3; ++i) {
      TProvRec* entry = NewProvRec();
      entry->Debit = PStr("50");
      entry->Credit = PStr("51");
      entry->Sum = 100 + i;
      op->Entries->Insert(entry);
    }
    EXPECT_EQ(AppendHozOp(HozOpDb, op.get()), 0) << Shown();
    return op->Id;
  };
  // The file's operations carry identifiers of their own: the journal then
  // holds others, so the load adds all of them.
  for (int i = 0; i < 5; ++i) append("loaded");
  const std::string file = root + "\\ops.shp";
  ASSERT_TRUE(WriteShpV8(file, false));
  ASSERT_TRUE(HozOpDb->ClearNoAsk());
  for (int i = 0; i < 5; ++i) append("before");
  HANDLE other = nullptr;
  RunBin("opendb " + db1 + " --hold", nullptr, &other);
  ASSERT_TRUE(WaitForFile(db1 + "\\ready_opendb"));
  ASSERT_TRUE(ReadShpFile(PlScetDb, HozOpDb, file, true, false)) << Shown();
  int32_t top = 0;
  for (TDbTable* t : std::initializer_list<TDbTable*>{PlScetDb, HozOpDb, HozOpDb->Provs}) top = std::max(top, MaxKeyValue(t));
  int32_t mine = append("after");
  EXPECT_GT(mine, top);
  Kill(other);
  std::string out;
  ASSERT_EQ(RunBin("opendb " + db1 + " --add-scet 77", &out), 0) << out;
  RereadCursors(PlScetDb);
  std::unique_ptr<TScetRec> theirs(FindScet(PStr("77")));
  ASSERT_TRUE(theirs);
  EXPECT_GT(theirs->Id, mine);
  // Each operation reads back its own entries.
  RereadCursors(HozOpDb);
  int32_t ops = 0;
  ForEachRecord(HozOpDb, [&](TDbRecord* r) {
    auto* op = static_cast<THozOpRec*>(r);
    EXPECT_EQ(op->Entries->Count, 3) << op->Id;
    ++ops;
    return false;
  });
  EXPECT_EQ(ops, 11);
}

TEST_F(OpenDatabaseTest, ADatabaseHeldExclusivelyIsRefusedWithTheHoldersName) {
  HANDLE other = nullptr;
  ASSERT_TRUE(OpenDatabase());  // the tables exist
  FreeDatabaseTables();
  CloseDatabase();
  RunBin("dbengine_helper openx " + db1 + " sidorov USRTABL", nullptr, &other);
  ASSERT_TRUE(WaitForFile(db1 + "\\ready_sidorov"));
  // Not again: the lock question is answered No.
  for (int i = 0; i < 5; ++i) script.Push(IDNO);
  TFolderChooserUser user(UiText(11009));
  user.Answer("");
  user.Start();
  size_t before = script.Shown().size();
  EXPECT_FALSE(OpenDatabase());
  user.Stop();
  Kill(other);
  EXPECT_EQ(user.Shown(), 1);
  bool named = false;
  for (size_t i = before; i < script.Shown().size(); ++i)
    named = named || script.Shown()[i].text.find("sidorov") != std::string::npos;
  EXPECT_TRUE(named);
  EXPECT_FALSE(AnyTableLeft() || EngineDb);
  // The final clean-up after a failed opening frees nothing twice.
  FreeAccountingGlobals();
  FreeAccountingGlobals();
}

TEST_F(OpenDatabaseTest, TheFinalCleanUpFreesTheAccountingTablesAndSettingsOnce) {
  SetConfigObjectMakers(cfgtest::TestMakers());
  ASSERT_TRUE(InitDataPaths());
  SetDatabaseDescFile(DescFileOfFolder(db1));  // the defaults point elsewhere
  ASSERT_TRUE(OpenDatabase());
  FreeAccountingGlobals();
  EXPECT_FALSE(PlScetDb || HozOpDb || PlOstDb || RekvDb || OprDb);
  EXPECT_FALSE(ConfigFilter || ZofFormList);
  for (int kind = 0; kind < 5; ++kind) EXPECT_FALSE(ConfigForm(kind)) << kind;
  // The change journal no longer looks into the freed tables.
  EXPECT_GT(WriteEventMarker(EventNetDb), 0);
  FreeAccountingGlobals();
  FreeDatabaseTables();
  EXPECT_FALSE(AnyTableLeft());
  SetConfigObjectMakers(TConfigObjectMakers());
}

TEST_F(OpenDatabaseTest, RemovingAllLocksWithoutTheServerFails) {
  ASSERT_TRUE(OpenDatabase());
  RemoveAllLocks();
  EXPECT_EQ(CountBoxes(16055), 1);
}

// Opening the database as the program does: the program-wide tables made and
// freed, switching databases, logging in again, older formats opened
// read-only, other workstations' changes, and a database held exclusively by
// another process. The folder chooser is played at the environment library's
// dialog; other workstations are the opendb tool and the engine's helper.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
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
#include "accounting/NewJournal.h"
#include "accounting/Turnovers.h"
#include "accounting/BalanceRecord.h"
#include "accounting/ZofList.h"
#include "accounting/exchange/ShpFiles.h"
#include "accounting/OstCache.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/Rekv.h"
#include "accounting/THozOpFilter.h"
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
#include "datawin/database/LoginDialog.h"
#include "datawin/database/NewDatabaseDialog.h"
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
  // A start that fails is tried again: on a loaded machine Wine now and then
  // refuses to start a process at once.
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt) Sleep(500);
    started = CreateProcessA(program.c_str(), full.data(), nullptr, nullptr, TRUE, 0, nullptr, gRoot.c_str(), &si, &pi);
    if (!started) fprintf(stderr, "starting %s failed: error %lu\n", program.c_str(), GetLastError());
  }
  if (!started) {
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
  // Without a place for it, what the program printed goes to the test's log.
  while (ReadFile(readPipe, buffer, sizeof buffer, &n, nullptr) && n)
    if (out) out->append(buffer, n);
    else fwrite(buffer, 1, n, stderr);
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
    InstallDatabaseDialogs();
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
    static int seq = 0;
    return trwtest::FreshTempFolder("trwopen" + trwtest::Pid() + "_" + std::to_string(++seq));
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

//--- A new journal from a date

class NewJournalTest : public OpenDatabaseTest {
 protected:
  static constexpr int kDays = 6;
  static DayNum Day(int d) { return EncodeDayNum(d, 3, 2026); }
  // The chart with balances, and operations on each day; the accounts' codes.
  std::vector<std::string> Fill(int opsPerDay) {
    std::vector<std::string> codes{"50", "51", "60", "60/1", "60/2", "41"};
    for (const std::string& code : codes) {
      std::unique_ptr<TScetRec> account(NewScetRec(PStr(code), code == "41" ? 1 | sfQuantity : 1, PStr(code)));
      EXPECT_TRUE(account && PlScetDb->Insert(account.get()) == 0) << code;
    }
    struct Ost {
      const char* code;
      Kopecks sum;
      double qty;
    } osts[] = {{"50", 100000, 0}, {"60/1", -2500, 0}, {"41", 7000, 7}};
    for (const Ost& o : osts) {
      std::unique_ptr<TScetRec> account(FindScet(PStr(o.code)));
      EXPECT_TRUE(account && PutScetOst(account.get(), {o.sum, o.qty}, false)) << o.code;
    }
    for (int d = 1; d <= kDays; ++d)
      for (int k = 0; k < opsPerDay; ++k) {
        std::unique_ptr<THozOpRec> op(NewHozOpRec(Day(d)));
        AssignHozOpUuid(op.get());
        op->WorkPlace = uint8_t(1 + k % 2);
        const char* pairs[][2] = {{"50", "51"}, {"60/1", "50"}, {"41", "60/2"}};
        for (int e = 0; e < 3; ++e) {
          TProvRec* entry = NewProvRec();
          entry->Debit = PStr(pairs[e][0]);
          entry->Credit = PStr(pairs[e][1]);
          entry->Sum = 100 * d + 10 * k + e;
          entry->Qty = e == 2 ? 1 : 0;
          op->Entries->Insert(entry);
        }
        EXPECT_EQ(AppendHozOp(HozOpDb, op.get()), 0);
      }
    EXPECT_TRUE(PutRekv(PStr("INN"), PStr("7701"), PStr("")));
    return codes;
  }
  // Every account's balance sheet line from the date to after the last day.
  static std::vector<TBalanceRec> Sheet(const std::vector<std::string>& codes, DayNum from) {
    InvalidateTurnoverCaches();
    std::vector<TBalanceRec> lines;
    for (const std::string& code : codes) {
      TBalanceRec line;
      EXPECT_TRUE(GetScetTotals(PStr(code), from, Day(kDays + 1), &line)) << code;
      lines.push_back(line);
    }
    return lines;
  }
  static int32_t Count(TDbTable* table) {
    RereadCursors(table);
    return static_cast<int32_t>(GetRecordCount(table));
  }
};

bool SameLines(const std::vector<TBalanceRec>& a, const std::vector<TBalanceRec>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const TBalanceRec& x, const TBalanceRec& y) {
           return memcmp(&x, &y, sizeof x) == 0;
         });
}

TEST_F(NewJournalTest, TheNewJournalKeepsEveryBalanceAndTheOperationsFromItsDate) {
  ASSERT_TRUE(OpenDatabase());
  std::vector<std::string> codes = Fill(2);
  const DayNum from = Day(3);
  std::vector<TBalanceRec> before = Sheet(codes, from);
  std::vector<int32_t> keptIds;
  ForEachRecord(HozOpDb, [&](TDbRecord* r) {
    if (static_cast<THozOpRec*>(r)->Date >= from) keptIds.push_back(r->Id);
    return false;
  });
  DbeDatabase* newDb = nullptr;
  ASSERT_TRUE(OpenDbHandle(newDb, PStr(db2), false));
  ASSERT_TRUE(CopyToNewJournal(newDb, from, true)) << Shown();
  CloseDbHandle(newDb);
  ASSERT_TRUE(SwitchDatabase(DescFileOfFolder(db2), false, false)) << Shown();
  EXPECT_EQ(Up(TableFolder(HozOpDb)), Up(db2));
  // The turnover sheet from the date is the old one's, line by line.
  EXPECT_TRUE(SameLines(Sheet(codes, from), before));
  std::vector<int32_t> ids;
  ForEachRecord(HozOpDb, [&](TDbRecord* r) {
    EXPECT_GE(static_cast<THozOpRec*>(r)->Date, from);
    EXPECT_EQ(static_cast<THozOpRec*>(r)->Entries->Count, 3);
    ids.push_back(r->Id);
    return false;
  });
  EXPECT_EQ(ids, keptIds) << "the operations keep their identifiers";
  EXPECT_EQ(Count(PlScetDb), static_cast<int32_t>(codes.size()));
  PStr inn;
  EXPECT_TRUE(GetRekvText(PStr("INN"), inn));
  EXPECT_EQ(inn.View(), "7701");
  // The group 60 holds no balance of its own.
  std::unique_ptr<TScetRec> group(FindScet(PStr("60")));
  ASSERT_TRUE(group);
  EXPECT_FALSE(HasOst(group.get()));
}

// The new journal starts from every account's true balance and holds every
// operation from its date, whatever the user has in view: the journal filter
// acting on reports, or a user who sees one work place only. What he sees
// would still add up, so nothing would look wrong.
TEST_F(NewJournalTest, TheBalancesAreTheWholeJournalsWhateverTheUserSees) {
  struct Case {
    const char* name;
    bool filter;      // the journal filter, on for reports, keeps work place 2
    bool restricted;  // the user sees and uses work place 2 only
  } cases[] = {{"journal filter on", true, false}, {"work-place restriction", false, true}, {"both", true, true}};
  THozOpFilter filter;
  filter.Flags = hfEnabled | hfReports;
  filter.WorkPlacePattern = PStr("2");
  TRightsHooks hooks;
  hooks.JournalFilterOn = [] { return HozOpFilter && HozOpFilter->IsOn(); };
  SetRightsHooks(hooks);
  auto become = [](const char* name) {
    UserDb->Open(true);
    TUserRec* user = FindUser(UserDb, PStr(name));
    UserDb->Close();
    ASSERT_TRUE(user) << name;
    UserDb->SetCurrentUser(user);
  };
  const std::string admin = UiText(18503);
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts on a database of its own.
    SetDatabaseDescFile(DescFileOfFolder(Folder(("from" + std::to_string(round)).c_str())));
    std::string target = Folder(("to" + std::to_string(round++)).c_str());
    ASSERT_TRUE(OpenDatabase());
    std::vector<std::string> codes = Fill(2);
    TUserRec cashier;
    cashier.Init(PStr("cashier"));
    cashier.WorkPlace = 2;
    cashier.WorkPlaces1 = cashier.WorkPlaces2 = PStr("2");
    UserDb->Open(true);
    ASSERT_TRUE(StoreUser(UserDb, cashier));
    UserDb->Close();
    const DayNum from = Day(3);
    std::vector<TBalanceRec> whole = Sheet(codes, from);
    if (c.filter) HozOpFilter = &filter;
    if (c.restricted) become("cashier");
    ApplyFilter(HozOpDb);  // the view follows the filter and the user, as after a login
    PrepareFilter(HozOpDb);
    ASSERT_TRUE(IsJournalRestricted());
    // What the user sees differs from the whole: the case restricts something.
    ASSERT_FALSE(SameLines(Sheet(codes, from), whole));
    DbeDatabase* newDb = nullptr;
    ASSERT_TRUE(OpenDbHandle(newDb, PStr(target), false));
    EXPECT_TRUE(CopyToNewJournal(newDb, from, true)) << Shown();
    CloseDbHandle(newDb);
    HozOpFilter = nullptr;
    become(admin.c_str());
    PrepareFilter(HozOpDb);
    ASSERT_TRUE(SwitchDatabase(DescFileOfFolder(target), false, false)) << Shown();
    EXPECT_EQ(Up(TableFolder(HozOpDb)), Up(target));
    EXPECT_TRUE(SameLines(Sheet(codes, from), whole));
    FreeDatabaseTables();
    CloseDatabase();
    LogOut();
  }
  SetRightsHooks(TRightsHooks());
}

// The copy killed at several moments leaves the new folder's tables empty or
// whole: never a part of the journal.
// True when the folder exists and holds at least one file.
bool FolderHoldsFiles(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do any = any || !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  while (!any && FindNextFileA(h, &found));
  FindClose(h);
  return any;
}

// A user who does not see every account would make a journal without the
// others: the copy is refused, names the account, and writes nothing.
TEST_F(NewJournalTest, AUserWhoDoesNotSeeEveryAccountIsRefusedWithTheAccount) {
  ASSERT_TRUE(OpenDatabase());
  Fill(2);
  TUserRec cashier;
  cashier.Init(PStr("cashier"));
  cashier.Scets1 = cashier.Scets2 = PStr("50,51");
  UserDb->Open(true);
  ASSERT_TRUE(StoreUser(UserDb, cashier));
  TUserRec* user = FindUser(UserDb, PStr("cashier"));
  UserDb->Close();
  ASSERT_TRUE(user);
  UserDb->SetCurrentUser(user);
  std::string target = Folder("limited");
  DbeDatabase* newDb = nullptr;
  ASSERT_TRUE(OpenDbHandle(newDb, PStr(target), false));
  std::string why;
  EXPECT_FALSE(CopyToNewJournal(newDb, Day(3), true, &why));
  CloseDbHandle(newDb);
  EXPECT_EQ(why, ScetAccessRefusal(PStr("41"))) << "the first account he does not see, by code";
  EXPECT_FALSE(FolderHoldsFiles(target)) << "nothing is written";
  LogOut();
}

TEST_F(NewJournalTest, AKilledCopyLeavesTheNewFolderEmptyOrWhole) {
  ASSERT_TRUE(OpenDatabase());
  std::vector<std::string> codes = Fill(25);
  const DayNum from = Day(2);
  int32_t wholeOps = 0;
  ForEachRecord(HozOpDb, [&](TDbRecord* r) {
    wholeOps += static_cast<THozOpRec*>(r)->Date >= from;
    return false;
  });
  FreeDatabaseTables();
  CloseDatabase();
  // A whole copy first: how long one takes.
  auto copy = [&](const std::string& folder, DWORD killAfter, std::string* out) {
    HANDLE child = nullptr;
    RunBin("opendb " + db1 + " --new-journal " + folder + " " + std::to_string(from), nullptr, &child);
    if (!child) return false;
    DWORD start = GetTickCount();
    bool ended = WaitForSingleObject(child, killAfter) == WAIT_OBJECT_0;
    if (!ended) Kill(child);
    if (child) CloseHandle(child);
    if (out) *out = std::to_string(GetTickCount() - start);
    return ended;
  };
  std::string took;
  ASSERT_TRUE(copy(Folder("whole"), 120000, &took));
  DWORD whole = std::stoul(took);
  struct Counts {
    int32_t ops, entries, accounts, balances;
  };
  auto counts = [&](const std::string& folder) {
    DbeDatabase* handle = nullptr;
    Counts c{-1, -1, -1, -1};
    // A copy killed before it made anything (a loaded machine starts it late) left nothing: empty.
    if (!FolderHoldsFiles(folder)) return Counts{0, 0, 0, 0};
    if (!OpenDbHandle(handle, PStr(folder), false)) return c;
    auto* ops = trw::ConstructObj<THozOpTable>([](THozOpTable&) { return true; }, handle, uint16_t(tfQuietCreate));
    auto* chart = trw::ConstructObj<TPlScetTable>([](TPlScetTable&) { return true; }, handle, uint16_t(tfQuietCreate));
    auto* ost = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, handle, uint16_t(tfQuietCreate));
    if (ops && chart && ost) c = {Count(ops), Count(ops->Provs), Count(chart), Count(ost)};
    FreeObjNil(ops);
    FreeObjNil(chart);
    FreeObjNil(ost);
    CloseDbHandle(handle);
    return c;
  };
  ASSERT_TRUE(StartDbEngine());
  Counts full = counts(root + "\\whole");
  ASSERT_EQ(full.ops, wholeOps);
  EXPECT_EQ(full.entries, wholeOps * 3);
  EXPECT_EQ(full.accounts, static_cast<int32_t>(codes.size()));
  int killed = 0;
  // Kills spread over the time a whole copy took: from the start-up to the commit.
  for (int step = 1; step <= 8; ++step) {
    std::string folder = Folder(("cut" + std::to_string(step)).c_str());
    bool ended = copy(folder, whole * step / 9, nullptr);
    killed += !ended;
    Counts c = counts(folder);
    bool empty = c.ops == 0 && c.entries == 0 && c.accounts == 0 && c.balances == 0;
    bool same = c.ops == full.ops && c.entries == full.entries && c.accounts == full.accounts &&
                c.balances == full.balances;
    EXPECT_TRUE(empty || same) << "step " << step << ": " << c.ops << " operations, " << c.entries << " entries, "
                               << c.accounts << " accounts, " << c.balances << " balances";
  }
  EXPECT_GT(killed, 0) << "no copy was killed part way";
}

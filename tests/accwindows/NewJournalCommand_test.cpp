// The command "Сформировать новый журнал" as the program runs it: the date,
// the folder of the new database and its name are answered through the modal
// seam; the program then works on the new database from that date.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "KeyDrive.h"
#include "ModalScript.h"
#include "TestFolders.h"
#include "accounting/HozOp.h"
#include "accounting/NewJournal.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/opening/OpenDatabase.h"
#include "accwindows/NewJournalDialog.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/UiText.h"
#include "database/DbCatalogue.h"
#include "database/Users.h"
#include "datawin/database/LoginDialog.h"
#include "datawin/database/NewDatabaseDialog.h"
#include "winframe/TUiInputLine.h"

namespace {

std::string gIni;

class NewJournalCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadEnvLibrary());
    InstallDatabaseDialogs();
    root = trwtest::FreshTempFolder("trwnewj" + trwtest::Pid());
    oldDb = root + "\\old";
    newDb = root + "\\new";
    CreateDirectoryA(oldDb.c_str(), nullptr);
    CreateDirectoryA(newDb.c_str(), nullptr);
    WriteDatabaseName(DescFileOfFolder(oldDb), "old");
    gIni = root + "\\TRW.INI";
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
    SetDatabaseDescFile(DescFileOfFolder(oldDb));
    SetLoginCommandLine(true, trw::UiText(18503), true, "");
  }
  void TearDown() override {
    FreeDatabaseTables();
    CloseDatabase();
    LogOut();
    SetAppIniNames(TAppIniNames());
    FreeFolderSettings();
    trwtest::RemoveTree(root);
  }
  // The login logs in by itself; the other dialogs answer as the test says.
  static bool LoginDialog(const TModalRequest& r) {
    if (r.kind != TModalKind::Dialog) return false;
    auto* login = dynamic_cast<TLoginDialog*>(static_cast<TUiObject*>(r.dialog));
    if (!login || !login->OpenForScript()) return false;
    if (!login->Automatic) {
      login->NameInput->SetText(PStr(trw::UiText(18503)));
      login->PasswordInput->SetText(PStr());
      PostMessageA(login->Window, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(login->Window, IDOK)));
    }
    PumpUntil([&] { return !login->Window; }, 10000);
    return true;
  }
  std::string root, oldDb, newDb;
};

TEST_F(NewJournalCommand, TheProgramGoesOnInTheNewJournalFromTheChosenDate) {
  TModalRecorder script;
  script.onShow = [](const TModalRequest& r) { LoginDialog(r); };
  ASSERT_TRUE(OpenDatabase());
  for (const char* code : {"50", "51"}) {
    std::unique_ptr<TScetRec> account(NewScetRec(PStr(code), 1, PStr(code)));
    ASSERT_TRUE(account && PlScetDb->Insert(account.get()) == 0);
  }
  DayNum first = EncodeDayNum(1, 2, 2026), second = EncodeDayNum(1, 3, 2026);
  for (DayNum date : {first, second}) {
    std::unique_ptr<THozOpRec> op(NewHozOpRec(date));
    AssignHozOpUuid(op.get());
    TProvRec* entry = NewProvRec();
    entry->Debit = PStr("50");
    entry->Credit = PStr("51");
    entry->Sum = date == first ? 1000 : 300;
    op->Entries->Insert(entry);
    ASSERT_EQ(AppendHozOp(HozOpDb, op.get()), 0);
  }
  NewJournalDate = second;
  int folders = 0;
  std::string newFolder = newDb;
  script.onShow = [&](const TModalRequest& r) {
    if (LoginDialog(r)) return;
    if (r.kind == TModalKind::FolderDialog) {
      static_cast<TFolderChoice*>(r.dialog)->folder = newFolder;
      ++folders;
    }
  };
  // The date dialog and the new database's name keep what they offer (OK);
  // the folder dialog takes the new folder.
  for (int i = 0; i < 3; ++i) script.Push(IDOK);
  NewJournal();
  std::string shown;
  for (const TModalRequest& r : script.Shown()) shown += "[" + r.caption + "|" + r.text + "]";
  EXPECT_EQ(folders, 1) << shown;
  ASSERT_TRUE(HozOpDb);
  EXPECT_EQ(trw::Upper(DatabaseFolder()), trw::Upper(newDb)) << shown;
  int count = 0;
  RereadCursors(HozOpDb);
  ForEachRecord(HozOpDb, [&](TDbRecord* r) {
    EXPECT_EQ(static_cast<THozOpRec*>(r)->Date, second);
    ++count;
    return false;
  });
  EXPECT_EQ(count, 1);
  // The earlier operation is the new journal's initial balance.
  std::unique_ptr<TScetRec> cash(FindScet(PStr("50")));
  ASSERT_TRUE(cash);
  EXPECT_EQ(GetOstSum(cash.get()), 1000);
  bool told = false;
  for (const TModalRequest& r : script.Shown()) told = told || r.text.rfind(trw::UiText(14304), 0) == 0;
  EXPECT_TRUE(told) << "the user is told the new journal is made";
}

}  // namespace

// The command "Сформировать новый журнал" as the program runs it: the date,
// the folder of the new database and its name are answered through the modal
// seam; the program then works on the new database from that date.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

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
#include "database/TEventNetTable.h"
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
  // The login logs in by itself, the Administrator with the password given;
  // a login the database refuses is cancelled. The other dialogs answer as the
  // test says.
  static bool LoginDialog(const TModalRequest& r, const std::string& password = "") {
    if (r.kind != TModalKind::Dialog) return false;
    auto* login = dynamic_cast<TLoginDialog*>(static_cast<TUiObject*>(r.dialog));
    if (!login || !login->OpenForScript()) return false;
    if (!login->Automatic) {
      login->NameInput->SetText(PStr(trw::UiText(18503)));
      login->PasswordInput->SetText(PStr(password));
      PostMessageA(login->Window, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(login->Window, IDOK)));
    }
    if (!PumpUntil([&] { return !login->Window; }, 10000) && login->Window) {
      PostMessageA(login->Window, WM_COMMAND, IDCANCEL, 0);
      PumpUntil([&] { return !login->Window; }, 10000);
    }
    return true;
  }
  // Two accounts and an operation on each date: 1000 from 51 to 50, then 300.
  static void Fill(DayNum first, DayNum second) {
    for (const char* code : {"50", "51"}) {
      std::unique_ptr<TScetRec> account(NewScetRec(PStr(code), 1, PStr(code)));
      ASSERT_TRUE(account && PlScetDb->Insert(account.get()) == 0);
    }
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
  }
  std::string root, oldDb, newDb;
};

TEST_F(NewJournalCommand, TheProgramGoesOnInTheNewJournalFromTheChosenDate) {
  TModalRecorder script;
  script.onShow = [](const TModalRequest& r) { LoginDialog(r); };
  ASSERT_TRUE(OpenDatabase());
  DayNum first = EncodeDayNum(1, 2, 2026), second = EncodeDayNum(1, 3, 2026);
  Fill(first, second);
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

// The new database is whole: its change journal made with it, its users as
// they were (the Administrator logs in with his password, an empty one is
// refused), and the run shows one message, the success.
TEST_F(NewJournalCommand, TheNewDatabaseIsWholeAndOneMessageSaysSo) {
  TModalRecorder script;
  script.onShow = [](const TModalRequest& r) { LoginDialog(r); };
  ASSERT_TRUE(OpenDatabase());
  const std::string adminPassword = "Pw7kQ2";
  {
    ASSERT_TRUE(UserDb->Open(true));
    std::unique_ptr<TUserRec> admin(FindUser(UserDb, PStr(trw::UiText(18503))));
    ASSERT_TRUE(admin && SetUserPassword(*admin, adminPassword) && StoreUser(UserDb, *admin));
    TUserRec cashier;
    cashier.Init(PStr("kassa"));
    cashier.WorkPlace = 2;
    cashier.WorkPlaces1 = PStr("2");
    ASSERT_TRUE(SetUserPassword(cashier, "k123") && StoreUser(UserDb, cashier));
    UserDb->Close();
  }
  DayNum first = EncodeDayNum(1, 2, 2026), second = EncodeDayNum(1, 3, 2026);
  Fill(first, second);
  NewJournalDate = second;
  std::string newFolder = newDb;
  script.onShow = [&](const TModalRequest& r) {
    if (LoginDialog(r, adminPassword)) return;
    if (r.kind == TModalKind::FolderDialog) static_cast<TFolderChoice*>(r.dialog)->folder = newFolder;
  };
  size_t before = script.Shown().size();
  for (int i = 0; i < 3; ++i) script.Push(IDOK);
  NewJournal();
  std::vector<std::string> boxes;
  std::string shown;
  for (size_t i = before; i < script.Shown().size(); ++i) {
    const TModalRequest& r = script.Shown()[i];
    shown += "[" + r.caption + "|" + r.text + "]";
    if (r.kind == TModalKind::Box) boxes.push_back(r.text);
  }
  ASSERT_EQ(trw::Upper(DatabaseFolder()), trw::Upper(newDb)) << shown;
  ASSERT_EQ(boxes.size(), 1u) << shown;
  EXPECT_EQ(boxes[0].rfind(trw::UiText(14304), 0), 0u) << shown;
  // The change journal was made with the database, before the program came.
  ASSERT_TRUE(EventNetDb);
  EXPECT_GT(WriteEventMarker(EventNetDb), 0);
  // Every user as he was.
  struct Login {
    const char* name;
    std::string password;
    TLoginResult result;
  } logins[] = {{"kassa", "k123", TLoginResult::Accepted},
                {"kassa", "", TLoginResult::WrongPassword},
                {nullptr, "", TLoginResult::WrongPassword},
                {nullptr, adminPassword, TLoginResult::Accepted}};
  ASSERT_TRUE(UserDb->Open(true));
  EXPECT_EQ(GetRecordCount(UserDb), 2u);
  for (const Login& l : logins) {
    std::string name = l.name ? l.name : trw::UiText(18503);
    EXPECT_EQ(CheckLogin(PStr(name), l.password).result, l.result) << name << " / " << l.password;
  }
  UserDb->Close();
}

}  // namespace

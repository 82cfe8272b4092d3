#pragma once
// A database folder with an open users table as UserDb, settings files of the
// test's own, and helpers that store users as the Administrator would.
#include <memory>
#include <string>

#include "DbTestTable.h"
#include "core/IniFile.h"
#include "core/UiText.h"
#include "database/Users.h"

using trw::UiText;

namespace dbtest {

inline std::string gUserIni;

class UsersTest : public DbTableTest {
 protected:
  void SetUp() override {
    DbTableTest::SetUp();
    gUserIni = dir + "\\TRW.INI";
    TAppIniNames names;
    names.UserIniName = [](std::string* name) {
      *name = gUserIni;
      return true;
    };
    names.DatabaseIniName = [](uint32_t, std::string* name) {
      *name = gTraceIni;
      return true;
    };
    SetAppIniNames(names);
    UserDb = Make<TUserTable>(uint16_t(tfCursorMode | tfQuietCreate));
    ASSERT_TRUE(UserDb && GetMainCursor(UserDb));
  }
  void TearDown() override {
    SetRightsHooks(TRightsHooks());
    delete UserDb;
    UserDb = nullptr;
    DbTableTest::TearDown();
  }

  static PStr Admin() { return PStr(UiText(18503)); }

  // Logs the Administrator in (the first login makes him).
  void LoginAdmin() { ASSERT_EQ(CheckLogin(Admin(), "").result, TLoginResult::Accepted); }

  // A stored user; the Administrator is logged in for it.
  void AddUser(const char* name, const char* password, uint32_t rights = 0, int32_t workPlace = 2,
               const char* scets = "*", const char* workPlaces = "*") {
    LoginAdmin();
    TUserRec user;
    user.Init(PStr(name));
    user.Rights = rights;
    user.WorkPlace = workPlace;
    user.Scets1 = user.Scets2 = PStr(scets);
    user.WorkPlaces1 = user.WorkPlaces2 = PStr(workPlaces);
    ASSERT_TRUE(SetUserPassword(user, password));
    ASSERT_TRUE(StoreUser(UserDb, user)) << name;
  }

  // The stored record of a name; an empty one when there is none.
  std::unique_ptr<TUserRec> Stored(const char* name) {
    std::unique_ptr<TUserRec> user(FindUser(UserDb, PStr(name)));
    if (!user) {
      user = std::make_unique<TUserRec>();
      user->InitFields();
    }
    return user;
  }

  // Makes a user the logged-in one without a password check.
  void Become(const char* name) {
    TUserRec* user = FindUser(UserDb, PStr(name));
    ASSERT_TRUE(user) << name;
    UserDb->SetCurrentUser(user);
  }
};

}  // namespace dbtest

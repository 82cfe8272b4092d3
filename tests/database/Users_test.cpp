// Users: the first login, passwords as salted hashes, the older scrambled form
// rewritten at login, and what a user's lists and rights let him see and do.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "ModalScript.h"
#include "UsersFixture.h"
#include "core/ScramblePassword.h"
#include "database/PasswordHash.h"
#include "core/Text1251.h"
#include "database/ProgramSettings.h"

using namespace dbtest;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Both hashes use 1000 iterations, the count that also stands in the stored text. Because each
// call takes a new salt, two stored values of one password cannot be compared directly; only
// VerifyPassword can tell that they belong to it.
TEST(PasswordHash, SaltedHashesVerifyOnlyTheirPassword) {
  std::string a, b;
  ASSERT_TRUE(HashPassword("Пароль1"_ru, a, 1000));
  ASSERT_TRUE(HashPassword("Пароль1"_ru, b, 1000));
  EXPECT_NE(a, b);  // the salt differs
  EXPECT_TRUE(IsPasswordHash(a));
  EXPECT_EQ(a.rfind("pbkdf2-sha256$1000$", 0), 0u);
  EXPECT_LE(a.size(), size_t(kPasswordHashLength));
  EXPECT_TRUE(VerifyPassword("Пароль1"_ru, a));
  EXPECT_TRUE(VerifyPassword("Пароль1"_ru, b));
  // Nothing is trimmed or case-folded: a missing last character, a trailing space and a small
  // first letter all fail.
  for (const char* wrong : {"", "Пароль"_ru, "Пароль1 "_ru, "пароль1"_ru}) EXPECT_FALSE(VerifyPassword(wrong, a)) << wrong;
  std::string empty;
  ASSERT_TRUE(HashPassword("", empty, 1000));
  EXPECT_TRUE(VerifyPassword("", empty));
  EXPECT_FALSE(VerifyPassword("x", empty));
}

TEST(PasswordHash, ValuesNotOfOurFormAreRefused) {
  std::string good;
  ASSERT_TRUE(HashPassword("x", good, 1000));
  // The prefix "pbkdf2-sha256$" is 14 characters long, so the search from 14 finds the separator
  // after the count, and the 32 hex digits behind it are the salt.
  std::string salt = good.substr(good.find('$', 14) + 1, 32);
  std::string hash = good.substr(good.rfind('$') + 1);
  // From the fourth on, each value is built from the good salt and hash with one part spoiled, so
  // a refusal can only come from that part.
  const std::string cases[] = {
      "", "x", "pbkdf2-sha256$", "pbkdf2-sha256$0$" + salt + "$" + hash,
      "pbkdf2-sha256$99999999999$" + salt + "$" + hash,        // a count that would stall the login
      "pbkdf2-sha256$1000$" + salt.substr(2) + "$" + hash,     // short salt
      "pbkdf2-sha256$1000$" + salt + "$" + hash.substr(1),     // odd digits
      "pbkdf2-sha256$1000$" + salt + "$" + hash + "00",        // long hash
      "pbkdf2-sha256$1000$zz" + salt.substr(2) + "$" + hash,   // not hex
      "pbkdf2-sha1$1000$" + salt + "$" + hash,
  };
  for (const std::string& c : cases) {
    EXPECT_FALSE(IsPasswordHash(c)) << c;
    EXPECT_FALSE(VerifyPassword("x", c)) << c;
  }
  EXPECT_TRUE(IsPasswordHash(good));
}

TEST(PasswordHash, ConstantTimeEquality) {
  struct Case { const char* a; const char* b; bool same; } cases[] = {
      {"", "", true}, {"abc", "abc", true}, {"abc", "abd", false}, {"abc", "ab", false}, {"", "a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(EqualInConstantTime(c.a, c.b), c.same) << c.a << "|" << c.b;
}

TEST_F(UsersTest, TheFirstLoginStoresTheAdministratorWithAHashedEmptyPassword) {
  // Zeroed so that the 99 expected further down can only come from the login.
  OptionsBlock[kCurrentWorkPlaceByte] = 0;
  EXPECT_EQ(GetRecordCount(UserDb), 0u);
  EXPECT_FALSE(HasUserRight(urUserList));
  TLoginOutcome first = CheckLogin(Admin(), "");
  EXPECT_EQ(first.result, TLoginResult::Accepted);
  EXPECT_TRUE(first.createdAdministrator);
  EXPECT_EQ(GetRecordCount(UserDb), 1u);

  auto admin = Stored(UiText(18503).c_str());
  EXPECT_EQ(admin->FullName.View(), UiText(18524));
  for (const PStr* list : {&admin->WorkPlaces1, &admin->WorkPlaces2, &admin->Scets1, &admin->Scets2})
    EXPECT_EQ(list->View(), "*");
  EXPECT_EQ(admin->WorkPlace, 99);
  EXPECT_EQ(admin->Rights, 255u);
  // The older Password field stays empty; even an empty password is kept as a hash in
  // PasswordHash.
  EXPECT_EQ(admin->Password.Len(), 0);
  EXPECT_TRUE(IsPasswordHash(admin->PasswordHash.View()));
  EXPECT_TRUE(VerifyPassword("", admin->PasswordHash.View()));

  // Logged in: the work place and the last name follow.
  PStr name;
  GetCurrentUserName(name);
  EXPECT_EQ(name.View(), UiText(18503));
  EXPECT_EQ(OptionsBlock[kCurrentWorkPlaceByte], 99);
  EXPECT_EQ(IniReadString(gUserIni, "NET", "LastLoginName", ""), UiText(18503));
  EXPECT_TRUE(HasUserRight(urUserList | urMaintenance));

  // Later logins find him; nobody is made twice.
  TLoginOutcome second = CheckLogin(Admin(), "");
  EXPECT_EQ(second.result, TLoginResult::Accepted);
  EXPECT_FALSE(second.createdAdministrator);
  EXPECT_EQ(GetRecordCount(UserDb), 1u);
}

TEST_F(UsersTest, ANewDatabaseKeepsTheUserStillLoggedInFromThePreviousOne) {
  auto* previous = new TUserRec;
  previous->Init(PStr("Иванов"_ru));
  previous->WorkPlace = 7;
  previous->Rights = urReports;
  previous->Scets1 = PStr("01");
  ASSERT_TRUE(SetUserPassword(*previous, "secret"));
  UserDb->SetCurrentUser(previous);

  // The table is empty at this point, so this login stores two records: the Administrator and the
  // user carried over, with his work place, rights and lists.
  EXPECT_EQ(CheckLogin(PStr("Иванов"_ru), "secret").result, TLoginResult::Accepted);
  EXPECT_EQ(GetRecordCount(UserDb), 2u);
  auto copy = Stored("Иванов"_ru);
  EXPECT_EQ(copy->WorkPlace, 7);
  EXPECT_EQ(copy->Rights, urReports);
  EXPECT_EQ(copy->Scets1.View(), "01");
  EXPECT_EQ(CheckLogin(Admin(), "").result, TLoginResult::Accepted);
}

TEST_F(UsersTest, AWrongPasswordIsRefusedAndARightOneAccepted) {
  AddUser("Петров"_ru, "один"_ru, urReports, 5);
  AddUser("Сидоров"_ru, "один"_ru, 0, 6);
  // AddUser logs the Administrator in, so the table of cases has to start from nobody.
  LogOut();
  TModalRecorder boxes;
  struct Case {
    const char* name;
    const char* password;
    TLoginResult result;
    const char* message;  // the box shown, empty for none
  } cases[] = {
      {"Петров"_ru, "один"_ru, TLoginResult::Accepted, ""},
      {"Петров"_ru, "два"_ru, TLoginResult::WrongPassword, "Пароль набран неверно!"_ru},
      {"Петров"_ru, "", TLoginResult::WrongPassword, "Пароль набран неверно!"_ru},
      {"Петров"_ru, "один "_ru, TLoginResult::WrongPassword, "Пароль набран неверно!"_ru},
      {"Кузнецов"_ru, "один"_ru, TLoginResult::UnknownName, "Неверное имя пользователя!"_ru},
      {"", "один"_ru, TLoginResult::NoName, ""},
      {"Сидоров"_ru, "один"_ru, TLoginResult::Accepted, ""},
  };
  for (const Case& c : cases) {
    size_t before = boxes.Shown().size();
    TLoginOutcome outcome;
    bool ok = CheckLoginAndReport(nullptr, PStr(c.name), c.password, &outcome);
    EXPECT_EQ(outcome.result, c.result) << c.name << " " << c.password;
    EXPECT_EQ(ok, c.result == TLoginResult::Accepted);
    if (*c.message) {
      ASSERT_EQ(boxes.Shown().size(), before + 1) << c.name;
      EXPECT_EQ(boxes.Last().text, c.message);
    } else {
      EXPECT_EQ(boxes.Shown().size(), before) << c.name;
    }
  }
  PStr name;
  GetCurrentUserName(name);
  // The last accepted case decides this name: a case added at the end with another user changes
  // the expected value.
  EXPECT_EQ(name.View(), "Сидоров"_ru);

  // One password, two users: two different stored values, neither the password.
  auto a = Stored("Петров"_ru);
  auto b = Stored("Сидоров"_ru);
  EXPECT_TRUE(IsPasswordHash(a->PasswordHash.View()));
  EXPECT_TRUE(IsPasswordHash(b->PasswordHash.View()));
  EXPECT_NE(a->PasswordHash.View(), b->PasswordHash.View());
  EXPECT_EQ(a->Password.Len(), 0);
  EXPECT_EQ(std::string(a->PasswordHash.View()).find("один"_ru), std::string::npos);
}

TEST_F(UsersTest, AValueOfTheOlderFormIsAcceptedOnceAndRewrittenAsAHash) {
  LoginAdmin();
  TUserRec old;
  old.Init(PStr("Старый"_ru));
  old.Password = PStr("secret");
  // Scrambling works in place, so from here on old.Password holds the stored form and not the
  // typed text.
  ScramblePassword(old.Password, 15);
  ASSERT_TRUE(StoreUser(UserDb, old));
  LogOut();

  // A wrong password leaves the value as it was.
  EXPECT_EQ(CheckLogin(PStr("Старый"_ru), "secreT").result, TLoginResult::WrongPassword);
  // Typing the scrambled value itself must not pass as the password.
  EXPECT_EQ(CheckLogin(PStr("Старый"_ru), old.Password.View()).result, TLoginResult::WrongPassword);
  EXPECT_EQ(Stored("Старый"_ru)->PasswordHash.Len(), 0);

  EXPECT_EQ(CheckLogin(PStr("Старый"_ru), "secret").result, TLoginResult::Accepted);
  // The accepted login has moved the password from one field to the other: Password is emptied and
  // PasswordHash filled.
  auto now = Stored("Старый"_ru);
  EXPECT_EQ(now->Password.Len(), 0);
  EXPECT_TRUE(VerifyPassword("secret", now->PasswordHash.View()));
  // From now on the hash decides.
  EXPECT_EQ(CheckLogin(PStr("Старый"_ru), "secret").result, TLoginResult::Accepted);
  EXPECT_EQ(CheckLogin(PStr("Старый"_ru), "other").result, TLoginResult::WrongPassword);
}

// The table as the older layout made it: no hash field.
class TOldUserTable : public TUserTable {
 public:
  using TUserTable::TUserTable;
  // Drops the last definition from the linked list. The walk stops at the last but one node, whose
  // next is then freed and cut off. This relies on PWDHASH being the last field of TUserTable: a
  // field added behind it would be dropped in its place.
  TFieldDef* FieldDefs() override {
    TFieldDef* all = TUserTable::FieldDefs();
    TFieldDef* last = all;
    while (last->next && last->next->next) last = last->next;
    FreeFieldDefs(last->next);  // PWDHASH, the last one
    last->next = nullptr;
    return all;
  }
};

TEST_F(UsersTest, ATableOfTheOlderLayoutGainsTheHashFieldAndItsUsersTheirHashes) {
  // The fixture's table must be closed before the older layout is created in its place.
  delete UserDb;
  UserDb = nullptr;
  auto* old = Make<TOldUserTable>(uint16_t(tfCursorMode | tfQuietCreate | tfRecreate));
  ASSERT_TRUE(old);
  TUserRec user;
  user.Init(PStr("Старый"_ru));
  user.Password = PStr("пароль"_ru);
  ScramblePassword(user.Password, 15);
  ASSERT_EQ(old->Insert(&user), 0);
  delete old;

  TModalRecorder answers;  // the upgrade's question is answered Yes
  // Assigned to UserDb again, so that TearDown closes it. This open adds the missing field; the
  // hash itself is only written by the login below.
  UserDb = Make<TUserTable>(uint16_t(tfCursorMode | tfQuietCreate));
  ASSERT_TRUE(UserDb && GetMainCursor(UserDb));
  ASSERT_NE(FieldNumber(UserDb, "PWDHASH"), 0);
  EXPECT_EQ(CheckLogin(PStr("Старый"_ru), "пароль"_ru).result, TLoginResult::Accepted);
  EXPECT_TRUE(VerifyPassword("пароль"_ru, Stored("Старый"_ru)->PasswordHash.View()));
}

TEST_F(UsersTest, NoPasswordOrHashReachesTheSqlTrace) {
  // Tracing is switched on before the user is added, so that both storing him and his login happen
  // while the log is on.
  IniWriteBool(gTraceIni, "Trace", "SQLAtDb", true);
  IniWriteString(gTraceIni, "Trace", "SQLLog", dir + "\\sql.log");
  AddUser("Петров"_ru, "тайна"_ru);
  LogOut();
  EXPECT_EQ(CheckLogin(PStr("Петров"_ru), "тайна"_ru).result, TLoginResult::Accepted);
  std::string log = FileText(dir + "\\sql.log");
  EXPECT_EQ(log.find("тайна"_ru), std::string::npos);
  EXPECT_EQ(log.find("pbkdf2"), std::string::npos);
}

// An entry covers its own code and codes that go on with a slash: "01" covers 01/5 but not 012.
// Entries are separated by a semicolon or comma, and blanks around them are ignored. With
// urExcludeScets the list names what is hidden, so an empty list then shows everything and a "*"
// in it hides everything.
TEST_F(UsersTest, AnAccountEntryGrantsItselfAndItsSubAccountsOnly) {
  struct Case {
    const char* list;
    uint32_t rights;
    std::map<std::string, bool> seen;
  } cases[] = {
      {"01", 0, {{"01", true}, {"01/5", true}, {"01/5/2", true}, {"012", false}, {"02", false}, {"0", false}}},
      {"01;20/1", 0, {{"20", false}, {"20/1", true}, {"20/10", false}, {"01/1", true}}},
      {" 01 , 02", 0, {{"01", true}, {"02", true}, {"03", false}}},
      {"20", urExcludeScets, {{"20", false}, {"20/1", false}, {"201", true}, {"01", true}}},
      {"*", 0, {{"01", true}, {"99/9", true}}},
      {"02;*", urExcludeScets, {{"01", false}, {"02", false}}},
      {"", 0, {{"01", false}}},
      {"", urExcludeScets, {{"01", true}}},
      {"012345678901234567890", 0, {{"012345678901234567890", false}}},  // longer than 20: empty
      {"01", 0, {{"", true}}},
  };
  LoginAdmin();
  for (const Case& c : cases) {
    TUserRec* user = new TUserRec;
    user->Init(PStr("Тест"_ru));
    user->Scets1 = PStr(c.list);
    user->Scets2 = PStr("*");
    user->Rights = c.rights;
    UserDb->SetCurrentUser(user);
    for (const auto& [code, expected] : c.seen) {
      EXPECT_EQ(CanAccessScet(PStr(code), 0), expected) << c.list << " " << code;
      // The second list, asked for with 1, is "*" in each case, so it opens all codes, unless
      // urExcludeScets turns that star into a ban on everything.
      EXPECT_EQ(CanAccessScet(PStr(code), 1), !(c.rights & urExcludeScets)) << "use: " << c.list << " " << code;
    }
  }
  // Without a user only the empty code passes.
  LogOut();
  EXPECT_FALSE(CanAccessScet(PStr("01"), 0));
  EXPECT_TRUE(CanAccessScet(PStr(""), 0));
}

TEST_F(UsersTest, CheckScetAccessNamesTheClosedAccount) {
  AddUser("Петров"_ru, "", 0, 2, "01");
  Become("Петров"_ru);
  TModalRecorder boxes;
  // Both of his lists are "01"; a sub-account passes without a box, while 012 only shares its
  // first digits.
  EXPECT_TRUE(CheckScetAccess(nullptr, PStr("01/1"), 0));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(CheckScetAccess(nullptr, PStr("012"), 0));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, "Доступ к счету 012 закрыт."_ru);
}

TEST_F(UsersTest, TheChartConditionShowsTheVisibleAccountsOnly) {
  // A chart of codes, some with the characters LIKE would take as patterns.
  struct TCodeTable : TTestTable {
    using TTestTable::TTestTable;
    // AddFieldDef takes the rest of the list as an argument, so the inner call is the second
    // field: ID is field 1 and MCOD field 2.
    TFieldDef* FieldDefs() override {
      return AddFieldDef("ID", kFldInt32, 0, AddFieldDef("MCOD", kFldZString, 50, nullptr), kFieldKey);
    }
  };
  auto* chart = Make<TCodeTable>("PLSCET", uint16_t(tfQuietCreate));
  ASSERT_TRUE(chart);
  const char* codes[] = {"01", "01/5", "012", "02", "20", "20/1", "201", "5%", "5%/1", "5a/1", "7_", "7x/1",
                         "9'", "9'/1"};
  int id = 0;
  for (const char* code : codes) {
    std::string quoted;
    DoubleSingleQuotes(code, quoted);
    std::string sql = "INSERT INTO PLSCET (ID, MCOD) VALUES (" + std::to_string(++id) + ", '" + quoted + "')";
    ASSERT_TRUE(ExecSqlText(chart, sql.c_str())) << sql;
  }
  // The condition is appended straight after "WHERE (1 = 1)", so it has to be empty or start with
  // its own AND. The codes found are sorted by byte and joined with blanks, so the expected
  // strings must be in that order too: 01/5 comes before 012, because the slash sorts below the
  // digits.
  auto visible = [&](const std::string& condition) {
    DbeCursor* cursor = nullptr;
    std::string sql = "SELECT MCOD FROM PLSCET WHERE (1 = 1)" + condition;
    EXPECT_TRUE(OpenSqlCursor(chart, sql.c_str(), cursor)) << sql;
    std::vector<std::string> found;
    std::vector<uint8_t> buffer;
    if (!cursor || !AllocRecordBuffer(cursor, buffer)) return std::string();
    while (DbeGetNextRecord(cursor, false, buffer.data(), nullptr) == 0) {
      char code[64] = {};
      bool blank = false;
      DbeGetField(cursor, 1, buffer.data(), code, sizeof code, &blank);
      found.push_back(code);
    }
    CloseCursor(cursor);
    std::sort(found.begin(), found.end());
    std::string out;
    for (const std::string& code : found) out += (out.empty() ? "" : " ") + code;
    return out;
  };
  // Wildcards in an entry must count as plain characters: with "5%;7_" the rows 5a/1 and 7x/1 stay
  // hidden. An entry with a quote closes the whole chart, even when the list names accounts to
  // exclude.
  struct Case {
    const char* list;
    uint32_t rights;
    const char* shown;
  } cases[] = {
      {"01", 0, "01 01/5"},
      {"01;20", 0, "01 01/5 20 20/1"},
      {"20", urExcludeScets, "01 01/5 012 02 201 5% 5%/1 5a/1 7_ 7x/1 9' 9'/1"},
      {"5%;7_", 0, "5% 5%/1 7_"},
      {"9'", 0, ""},  // a code the quoting cannot hold shows nothing
      {"9'", urExcludeScets, ""},
      {"*", 0, "01 01/5 012 02 20 20/1 201 5% 5%/1 5a/1 7_ 7x/1 9' 9'/1"},
      {"", 0, ""},
  };
  LoginAdmin();
  for (const Case& c : cases) {
    auto* user = new TUserRec;
    user->Init(PStr("Тест"_ru));
    user->Scets1 = PStr(c.list);
    user->Rights = c.rights;
    UserDb->SetCurrentUser(user);
    std::string condition;
    GetScetFilterSql(condition);
    EXPECT_EQ(visible(condition), c.shown) << c.list << ": " << condition;
  }
  // The old text shows that GetScetFilterSql clears its output even when there is nothing to
  // limit.
  std::string condition = "x";
  auto* user = new TUserRec;
  user->Init(PStr("Тест"_ru));
  UserDb->SetCurrentUser(user);
  GetScetFilterSql(condition);
  EXPECT_EQ(condition, "");  // every list "*"
  delete chart;
}

TEST(WorkPlaceLists, CountingAndPositions) {
  // The count is 0 for an empty list, -1 when a part is not a number and -2 for a "*"; the first
  // such part decides, so "x;*" gives -1 and "*;x" gives -2. One separator at the end is allowed,
  // an empty part in the middle is not. Position 1 is the second entry, and -1 means there is no
  // usable one.
  struct Case { const char* list; int count; int32_t second; } cases[] = {
      {"", 0, -1}, {"1;2", 2, 2}, {"1,2;", 2, 2}, {"1;;2", -1, -1}, {"1;*", -2, -1},
      {"x;*", -1, -1}, {"*;x", -2, -1}, {" 3 ; 4 ", 2, 4}, {"7", 1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountWorkPlaces(PStr(c.list)), c.count) << c.list;
    EXPECT_EQ(WorkPlaceAt(PStr(c.list), 1), c.second) << c.list;
  }
}

TEST_F(UsersTest, AUserSeesHisOwnWorkPlaceAndThoseOfHisList) {
  struct Case {
    const char* list;
    std::map<int32_t, bool> seen;
  } cases[] = {
      {"", {{5, true}, {6, false}, {0, false}}},  // his own, also with an empty list
      {"1,2", {{1, true}, {2, true}, {5, true}, {3, false}}},
      {"*", {{0, true}, {77, true}}},
      {"1;x", {{1, false}, {5, false}}},  // a list that is not all numbers shows nothing
  };
  LoginAdmin();
  for (const Case& c : cases) {
    auto* user = new TUserRec;
    user->Init(PStr("Тест"_ru));
    user->WorkPlace = 5;
    user->WorkPlaces1 = PStr(c.list);
    // With the second list empty, asking with 1 leaves only his own place 5, whatever the first
    // list allows.
    user->WorkPlaces2 = PStr("");
    UserDb->SetCurrentUser(user);
    for (const auto& [place, expected] : c.seen) EXPECT_EQ(CanAccessWorkPlace(place, 0), expected) << c.list << " " << place;
    EXPECT_TRUE(CanAccessWorkPlace(5, 1));
    EXPECT_FALSE(CanAccessWorkPlace(1, 1));
    EXPECT_EQ(IsWorkPlaceRestricted(), std::string(c.list) != "*");
    EXPECT_EQ(IsJournalRestricted(), std::string(c.list) != "*");
  }
  LogOut();
  EXPECT_FALSE(CanAccessWorkPlace(5, 0));
  EXPECT_TRUE(IsJournalRestricted());
}

TEST_F(UsersTest, TheWorkPlaceFilterKeepsTheVisibleOperations) {
  struct TOpTable : TTestTable {
    using TTestTable::TTestTable;
    TFieldDef* FieldDefs() override {
      return AddFieldDef("ID", kFldInt32, 0, AddFieldDef("WORK_PLACE", kFldInt16, 0, nullptr), kFieldKey);
    }
  };
  auto* ops = Make<TOpTable>("HOZOP", uint16_t(tfQuietCreate));
  ASSERT_TRUE(ops);
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(ExecSqlText(ops, ("INSERT INTO HOZOP (ID, WORK_PLACE) VALUES (" + std::to_string(i + 1) + ", " +
                                  std::to_string(i) + ")").c_str()));
  // Each visible place adds one digit, in the order of the cursor, so "125" stands for three rows.
  // The places must stay below 10, as the length of that string is later compared with the SQL row
  // count.
  auto visible = [&](DbeCursor* cursor) {
    std::string out;
    std::vector<uint8_t> buffer;
    AllocRecordBuffer(cursor, buffer);
    DbeSetToBegin(cursor);
    while (DbeGetNextRecord(cursor, false, buffer.data(), nullptr) == 0) {
      int16_t place = 0;
      bool blank = false;
      DbeGetField(cursor, 2, buffer.data(), &place, sizeof place, &blank);
      out += std::to_string(place);
    }
    return out;
  };
  // An unusable list and a missing user do not give an empty result but the operations of place 0;
  // an empty list still gives the user's own place 5.
  struct Case { const char* list; bool user; const char* shown; } cases[] = {
      {"1;2", true, "125"}, {"", true, "5"}, {"x", true, "0"}, {"*", true, "01234567"}, {"", false, "0"},
  };
  LoginAdmin();
  for (const Case& c : cases) {
    if (c.user) {
      auto* user = new TUserRec;
      user->Init(PStr("Тест"_ru));
      user->WorkPlace = 5;
      user->WorkPlaces1 = PStr(c.list);
      UserDb->SetCurrentUser(user);
    } else {
      LogOut();
    }
    DbeCursor* cursor = nullptr;
    // The filter goes on a clone, so the table's main cursor is unfiltered for the next case.
    ASSERT_EQ(DbeCloneCursor(GetMainCursor(ops), true, false, &cursor), 0);
    DbeFilter* filter = GetWorkPlaceFilterSql(cursor);
    EXPECT_EQ(filter == nullptr, std::string(c.shown) == "01234567") << c.list;
    if (filter) {
      ASSERT_EQ(DbeActivateFilter(cursor, filter), 0);
    }
    EXPECT_EQ(visible(cursor), c.shown) << c.list;
    CloseCursor(cursor);
    // The same limit as an SQL condition selects the same rows.
    std::string condition;
    // Unlike the account condition, this one comes without a leading AND, as it is placed right
    // after WHERE.
    GetWorkPlaceConditionSql("h.WORK_PLACE", condition);
    EXPECT_EQ(condition.empty(), std::string(c.shown) == "01234567") << c.list;
    std::string sql = "SELECT ID FROM HOZOP h" + (condition.empty() ? std::string() : " WHERE " + condition);
    uint32_t rows = 0;
    ASSERT_TRUE(CountSqlRows(db, sql.c_str(), rows)) << sql;
    EXPECT_EQ(rows, strlen(c.shown)) << sql;
  }
  delete ops;
}

TEST_F(UsersTest, RightsOpenTheirCommandsAndAreCheckedWhenACommandArrives) {
  // Static, so the hooks can use them without captures and they outlive the test body until
  // TearDown resets the hooks. A repeated run would find the old entries, hence the clearing.
  static std::map<uint16_t, bool> menu, bar, toolbar;
  static std::vector<std::string> ranges;
  static bool server = false;
  menu.clear(), bar.clear(), toolbar.clear(), ranges.clear();
  TRightsHooks hooks;
  hooks.EnableMenuBarItem = [](uint16_t c, bool on, uint32_t) { bar[c] = on; };
  hooks.EnableMainMenuItem = [](uint16_t c, bool on, uint32_t) { menu[c] = on; };
  hooks.EnableToolbarCommand = [](uint16_t c, bool on, uint32_t) { toolbar[c] = on; };
  hooks.EnableMenuRange = [](uint16_t a, uint16_t f, uint16_t t, bool with, bool on, uint32_t) {
    ranges.push_back(std::to_string(a) + " " + std::to_string(f) + " " + std::to_string(t) + " " +
                     std::to_string(with) + " " + std::to_string(on));
    return true;
  };
  hooks.UseServer = [] { return server; };
  SetRightsHooks(hooks);

  AddUser("Бухгалтер"_ru, "", urReports | urNoFilterChange, 3, "");
  AddUser("Сервис"_ru, "", urMaintenance | urSettings | urInitialBalances | urUserList, 4);
  // Command 4000 is not governed by rights and stays open even with nobody logged in. For the
  // second user, commands 196 and 197 change places with the server setting: without a server 196
  // is open, with one 197.
  struct Case {
    const char* user;
    bool useServer;
    std::map<uint16_t, bool> allowed;
  } cases[] = {
      {"Бухгалтер"_ru, false, {{192, false}, {190, false}, {14901, false}, {196, false}, {14902, false},
                            {12401, true}, {13501, false}, {13502, false}, {12102, false}, {4000, true}}},
      {"Сервис"_ru, false, {{192, true}, {24329, true}, {12105, true}, {196, true}, {197, false}, {14902, true},
                         {12401, false}, {13501, true}, {13502, true}, {12102, true}}},
      {"Сервис"_ru, true, {{196, false}, {197, true}}},
  };
  for (const Case& c : cases) {
    Become(c.user);
    server = c.useServer;
    UpdateRightsCommands();
    for (const auto& [command, expected] : c.allowed) {
      EXPECT_EQ(IsCommandAllowed(command), expected) << c.user << " " << command;
      // Command 12401 is reported through the main menu hook, the other governed ones through the
      // menu bar hook; 4000 is not expected at either.
      if (command == 12401) {
        EXPECT_EQ(menu[command], expected) << c.user;
      } else if (command != 4000) {
        EXPECT_EQ(bar[command], expected) << c.user << " " << command;
      }
    }
    // A case that does not list 12102 expects it to be on. That fits the third case, which is the
    // same user as the second.
    EXPECT_EQ(toolbar[12102], c.allowed.count(12102) ? c.allowed.at(12102) : true);
  }
  EXPECT_EQ(ranges.front(), "13502 13501 14580 0 0");
  EXPECT_EQ(ranges.back(), "13502 13501 14580 0 1");

  // Nobody logged in: nothing the rights govern.
  LogOut();
  EXPECT_FALSE(IsCommandAllowed(192));
  EXPECT_FALSE(IsCommandAllowed(14902));
  EXPECT_TRUE(IsCommandAllowed(4000));
}

TEST_F(UsersTest, WithoutTheUserListRightUsersCannotBeChanged) {
  AddUser("Бухгалтер"_ru, "", urReports);
  AddUser("Петров"_ru, "");
  // Only after both AddUser calls, since each of them logs the Administrator in.
  Become("Бухгалтер"_ru);
  TModalRecorder boxes;
  TUserRec intruder;
  intruder.Init(PStr("Взломщик"_ru));
  intruder.Rights = kAdminRights;
  EXPECT_FALSE(StoreUser(UserDb, intruder));
  auto self = Stored("Бухгалтер"_ru);
  // The right of the logged-in user decides, so he cannot raise his own record either.
  self->Rights = kAdminRights;
  EXPECT_FALSE(StoreUser(UserDb, *self));
  auto other = Stored("Петров"_ru);
  EXPECT_FALSE(DeleteUser(UserDb, *other, nullptr));
  EXPECT_TRUE(boxes.Shown().empty());  // refused before any question
  EXPECT_EQ(GetRecordCount(UserDb), 3u);
  EXPECT_EQ(Stored("Бухгалтер"_ru)->Rights, urReports);
}

TEST_F(UsersTest, TheAdministratorIsNeverDeletedOthersAfterTheQuestion) {
  AddUser("Петров"_ru, "");
  // Answers are taken in order: OK for the refusal about the Administrator, then No and Yes for
  // the two questions about the other user.
  TModalRecorder boxes({IDOK, IDNO, IDYES});
  auto admin = Stored(UiText(18503).c_str());
  EXPECT_FALSE(DeleteUser(UserDb, *admin, nullptr));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, "Удалить \"Администратора\" нельзя!"_ru);
  auto petrov = Stored("Петров"_ru);
  EXPECT_FALSE(DeleteUser(UserDb, *petrov, nullptr));  // No
  EXPECT_EQ(boxes.Last().text, "Удалить пользователяПетров ?"_ru);
  EXPECT_TRUE(DeleteUser(UserDb, *petrov, nullptr));   // Yes
  EXPECT_EQ(GetRecordCount(UserDb), 1u);
}

TEST_F(UsersTest, TheAdministratorKeepsHisValuesWhateverIsStored) {
  LoginAdmin();
  auto admin = Stored(UiText(18503).c_str());
  admin->Rights = 0;
  admin->Scets1 = PStr("01");
  // The store succeeds, yet the record read back has full rights and "*" instead of the 0 and "01"
  // set above.
  ASSERT_TRUE(StoreUser(UserDb, *admin));
  auto stored = Stored(UiText(18503).c_str());
  EXPECT_EQ(stored->Rights, kAdminRights);
  EXPECT_EQ(stored->Scets1.View(), "*");
}

TEST_F(UsersTest, ANewUserTakesTheNextWorkPlaceBelow97) {
  LoginAdmin();  // work place 99
  // The Administrator's 99 does not count, and with nobody else the answer is 2. Later the result
  // is one more than the highest place below 97: places 1 and 2 give 3, and 96 gives 97.
  EXPECT_EQ(NextUserWorkPlace(UserDb), 2);
  AddUser("Первый"_ru, "", 0, 1);
  AddUser("Второй"_ru, "", 0, 2);
  EXPECT_EQ(NextUserWorkPlace(UserDb), 3);
  AddUser("Девятый"_ru, "", 0, 96);
  EXPECT_EQ(NextUserWorkPlace(UserDb), 97);
}

TEST(UserTexts, FlagsAndShortenedTexts) {
  // The first value takes the low byte, the second starts at bit 8 and the third at bit 16, so
  // this gives 0x1011F.
  EXPECT_EQ(PackUserFlags(0x1F, 1, 1), 0x1F + 0x100 + 0x10000u);
  uint8_t p, r, o;
  UnpackUserFlags(0x1010F, p, r, o);
  EXPECT_EQ(p, 0x0F);
  EXPECT_EQ(r, 0x01);
  EXPECT_EQ(o, 0x01);

  // The limit is 35 characters, and a text of exactly 35 stays whole. The cut form keeps 31
  // characters and adds four dots. The path form keeps the first two characters, adds a backslash
  // and three dots, and then takes a tail from the last 29 characters, starting at the first
  // backslash among them: for the C: path that is the one before 2026.
  struct Case { const char* in; const char* cut; const char* path; } cases[] = {
      {"Короткое имя"_ru, "Короткое имя"_ru, "Короткое имя"_ru},
      {"12345678901234567890123456789012345", "12345678901234567890123456789012345",
       "12345678901234567890123456789012345"},
      // No backslash in the tail: it starts at its place.
      {"123456789012345678901234567890123456", "1234567890123456789012345678901....",
       "12\\...89012345678901234567890123456"},
      {"C:\\Бухгалтерия\\Предприятия\\2026\\Основная база"_ru, "C:\\Бухгалтерия\\Предприятия\\2026...."_ru,
       "C:\\...\\2026\\Основная база"_ru},
      {"D:\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m\\n\\o\\p\\q\\r", "D:\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m\\n\\....",
       "D:\\...\\e\\f\\g\\h\\i\\j\\k\\l\\m\\n\\o\\p\\q\\r"},
  };
  for (const Case& c : cases) {
    // Both functions change their argument in place, so each gets its own copy.
    PStr cut(c.in), path(c.in);
    CutWithDots(cut, 35);
    ShortenPathForDisplay(path, 35);
    EXPECT_EQ(cut.View(), c.cut) << c.in;
    EXPECT_EQ(path.View(), c.path) << c.in;
  }
}

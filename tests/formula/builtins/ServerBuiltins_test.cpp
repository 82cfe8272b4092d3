// The server built-ins of programs, against the scripted stand-in of the
// database-server client library (fakeserver.dll): what each call asks of the
// library and what the program gets back, with the folder and the user named
// by the program or taken from the change journal's connection.
#include <windows.h>

#include <cstring>

#include "LangRunFixture.h"
#include "TestFolders.h"
#include "database/ClnServer.h"
#include "database/DbEngineCalls.h"
#include "database/NetSettings.h"
#include "database/TEventNetTable.h"

namespace {

struct TFake {
  HMODULE module = nullptr;
  void (*Reset)() = nullptr;
  void (*SetClient)(int, const char*, int32_t, int) = nullptr;
  int (*RequestCount)() = nullptr;
  int (*Request)(int, char*, int) = nullptr;

  template <class F>
  void Get(F& slot, const char* name) {
    slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
  bool Load() {
    module = LoadLibraryA("fakeserver.dll");
    if (!module) return false;
    Get(Reset, "FakeReset");
    Get(SetClient, "FakeSetClient");
    Get(RequestCount, "FakeRequestCount");
    Get(Request, "FakeRequest");
    Reset();
    return true;
  }
  // The calls the client made since the last reset, one line each (1251 as UTF-8).
  std::string Requests() {
    std::string out;
    char text[1024];
    for (int i = 0; i < RequestCount(); ++i) {
      Request(i, text, sizeof text);
      out += (i ? " | " : "") + trw::AnsiToUtf8(text);
    }
    return out;
  }
};

class ServerBuiltinsTest : public LangRunFixture {
 protected:
  std::string dir;
  DbeDatabase* db = nullptr;
  TEventNetTable* journal = nullptr;
  TFake fake;

  void SetUp() override {
    LangRunFixture::SetUp();
    dir = trwtest::FreshTempFolder("srvb" + trwtest::Pid());
    ASSERT_TRUE(StartDbEngine());
    ASSERT_TRUE(OpenDbHandle(db, PStr(dir).b, false));
    NetSettings = TNetSettings();
    NetSettings.UseServer = true;
    NetSettings.ServerVer = 2;
    trw::SetClnLibraryName("fakeserver.dll");
    ASSERT_TRUE(fake.Load());
  }
  void TearDown() override {
    UseJournal(false);
    FreeClnLibrary();
    trw::SetClnLibraryName("mels2cln.dll");
    if (fake.module) FreeLibrary(fake.module);
    NetSettings = TNetSettings();
    if (db) CloseDbHandle(db);
    CloseDbEngine();
    RemoveDirectoryA(dir.c_str());
    LangRunFixture::TearDown();
  }
  // The change journal whose connection names the folder and the user.
  void UseJournal(bool on) {
    EventNetDb = nullptr;
    delete journal;
    journal = nullptr;
    if (!on) return;
    journal = new TEventNetTable(db, 0);
    strcpy(journal->NetUser, "OPERATOR");
    EventNetDb = journal;
  }
  void Bind() {
    ASSERT_EQ(BindClnLibrary("127.0.0.1", 85, true), 1);
    fake.Reset();
  }
};

TEST_F(ServerBuiltinsTest, CountersAndLocksGoToTheClientLibrary) {
  UseJournal(true);
  Bind();
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    fake.Reset();
    fake.SetClient(1, "", 77, 0);
    ASSERT_TRUE(Run("С1 = ИС_СЧЕТЧИК(\"ACCT\")\nС2 = ИС_СЧЕТЧИК([\"C:\\\\DATA\", \"Петров\"], \"ACCT\", \"ACCT:ID\")",
                    compile))
        << AllMessages();
    EXPECT_EQ(Var("С1"), "77");
    EXPECT_EQ(Var("С2"), "77");
    EXPECT_EQ(fake.Requests(), "GetAutoInc OPERATOR ACCT | GetAutoInc Петров ACCT");

    // A counter that must first be computed is computed with the program's text only.
    fake.Reset();
    fake.SetClient(1, "", 310, 1);
    ASSERT_TRUE(Run("С1 = ИС_СЧЕТЧИК(\"ACCT\")\nС2 = ИС_СЧЕТЧИК(\"ACCT\", \"ACCT:ID,ДОК:ID\")", compile))
        << AllMessages();
    EXPECT_EQ(Var("С1"), "0");
    EXPECT_EQ(Var("С2"), "310");
    EXPECT_EQ(fake.Requests(), "GetAutoInc OPERATOR ACCT | GetAutoInc OPERATOR ACCT | CalcAutoInc ACCT ACCT:ID,ДОК:ID");

    // Held by another: not granted and the holder named; then released.
    fake.Reset();
    fake.SetClient(1, A("Сидоров").c_str(), 0, 0);
    ASSERT_TRUE(Run("Д = \"прежнее\"\nР1 = ИС_УСТ_БЛОК(\"ACCT\", 12.4, Л1, Д)\nР2 = ИС_УСТ_БЛОК(\"ACCT\", 12, Л2)",
                    compile))
        << AllMessages();
    const char* held[][2] = {{"Р1", "ДА"}, {"Л1", "НЕТ"}, {"Д", "\"Сидоров\""}, {"Р2", "ДА"}, {"Л2", "НЕТ"}};
    for (auto& e : held) EXPECT_EQ(Var(e[0]), e[1]) << e[0];
    fake.SetClient(1, "", 0, 0);
    ASSERT_TRUE(Run("Д = \"прежнее\"\nР1 = ИС_УСТ_БЛОК(\"ACCT\", 12, Л1, Д)\nР2 = ИС_СНЯТЬ_БЛОК(\"ACCT\", 12, Л2)",
                    compile))
        << AllMessages();
    const char* free[][2] = {{"Р1", "ДА"}, {"Л1", "ДА"}, {"Д", "\"прежнее\""}, {"Р2", "ДА"}, {"Л2", "ДА"}};
    for (auto& e : free) EXPECT_EQ(Var(e[0]), e[1]) << e[0];
    EXPECT_EQ(fake.Requests(),
              "Lock 0 ACCT 12 255 | Lock 0 ACCT 12 255 | Lock 0 ACCT 12 255 | Lock 1 ACCT 12 0");
  }
}

TEST_F(ServerBuiltinsTest, AServerQueryStoresItsResultWithTheDriverOfItsFile) {
  UseJournal(true);
  Bind();
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    fake.Reset();
    ASSERT_TRUE(Run("Т.ДОБАВИТЬ(\"SELECT *\")\nТ.ДОБАВИТЬ(\"FROM ACCT\")\n"
                    "Р1 = ЗАПРОС_СЕРВЕРА(Т, \"OUT.DB\")\n"
                    "Р2 = ЗАПРОС_СЕРВЕРА(\"SELECT 1\", \"out.dbf\")\n"
                    "Р3 = ЗАПРОС_СЕРВЕРА([\"C:\\\\DATA\"], \"SELECT 2\", \"out.db\", DBASE)\n"
                    "П.ОЧИСТИТЬ\nР4 = ЗАПРОС_СЕРВЕРА(П, \"OUT.DB\")",
                    compile, {{"Т", kTypeList}, {"П", kTypeList}}))
        << AllMessages();
    const char* expected[][2] = {{"Р1", "ДА"}, {"Р2", "ДА"}, {"Р3", "ДА"}, {"Р4", "НЕТ"}};
    for (auto& e : expected) EXPECT_EQ(Var(e[0]), e[1]) << e[0];
    // The empty list asked nothing.
    EXPECT_EQ(fake.Requests(),
              "SaveResult SELECT * FROM ACCT OUT.DB PARADOX | SaveResult SELECT 1 out.dbf DBASE | "
              "SaveResult SELECT 2 out.db DBASE");
  }
}

TEST_F(ServerBuiltinsTest, WithoutTheLibraryOrTheDatabaseTheAnswersAreNo) {
  // No client library: no counter, no lock, and no failure.
  UseJournal(true);
  ASSERT_TRUE(Run("С = ИС_СЧЕТЧИК(\"ACCT\")\nР = ИС_УСТ_БЛОК(\"ACCT\", 1, Л)\nЗ = ЗАПРОС_СЕРВЕРА(\"SELECT 1\", \"A.DB\")",
                  true))
      << AllMessages();
  EXPECT_EQ(Var("С"), "0");
  EXPECT_EQ(Var("Р"), "НЕТ");
  EXPECT_EQ(Var("З"), "НЕТ");
  EXPECT_EQ(fake.Requests(), "");
  // No database open (no change journal): the built-ins fail.
  UseJournal(false);
  for (bool compile : {false, true}) {
    EXPECT_FALSE(Run("С = ИС_СЧЕТЧИК(\"ACCT\")", compile));
    EXPECT_NE(AllMessages().find("ИС_СЧЕТЧИК"), std::string::npos) << AllMessages();
  }
}

}  // namespace

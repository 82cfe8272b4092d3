// The clients of the lock and counter server and of the database server,
// against a scripted stand-in for their libraries (fakeserver.dll): what goes
// out, how replies are judged, and how the table layer's gate and locks use them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbTestTable.h"
#include "ModalScript.h"
#include "core/IniFile.h"
#include "core/Text1251.h"
#include "database/ClnServer.h"
#include "database/LockServer.h"
#include "database/NetSettings.h"
#include "database/TEventNetTable.h"

namespace {

using dbtest::DbTableTest;
using dbtest::TTestTable;

// The callback that hands out this path captures nothing, so the path has to live outside the
// fixture.
std::string gUserIni;

// The pointers lead into the loaded library, so they may be called only between Load and Unload.
struct TFake {
  HMODULE module = nullptr;
  void (*Reset)() = nullptr;
  void (*PushReply)(const char*, int) = nullptr;
  void (*SetDown)(int, const char*) = nullptr;
  // In the order used by the tests: whether the client starts, the holder reported for a lock, the
  // identifier to give, and whether that identifier comes only after a calculation.
  void (*SetClient)(int, const char*, int32_t, int) = nullptr;
  int (*Connects)() = nullptr;
  int (*RequestCount)() = nullptr;
  int (*Request)(int, char*, int) = nullptr;

  // Held for the whole test, so that its script outlives the client's binding and unbinding.
  bool Load() {
    module = LoadLibraryA("fakeserver.dll");
    if (!module) return false;
    Get(Reset, "FakeReset");
    Get(PushReply, "FakePushReply");
    Get(SetDown, "FakeSetDown");
    Get(SetClient, "FakeSetClient");
    Get(Connects, "FakeConnects");
    Get(RequestCount, "FakeRequestCount");
    Get(Request, "FakeRequest");
    // The script lives inside the library, so it is cleared before the first use.
    Reset();
    return true;
  }
  void Unload() {
    if (module) FreeLibrary(module);
    module = nullptr;
  }
  template <class F>
  void Get(F& slot, const char* name) {
    // The type comes from the member being filled, so each member's declaration must match the
    // exported function. The step through void* is the usual way to convert the result of
    // GetProcAddress to another function type.
    slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
  // The length goes along with the text, so a reply may be empty or hold any bytes.
  void Reply(const std::string& text) { PushReply(text.data(), static_cast<int>(text.size())); }
  std::vector<std::string> Requests() {
    std::vector<std::string> out;
    std::vector<char> text(4096);
    for (int i = 0; i < RequestCount(); ++i) {
      // The returned length decides what is kept, so separators and other control bytes stay in
      // the compared text.
      int n = Request(i, text.data(), static_cast<int>(text.size()));
      out.emplace_back(text.data(), n);
    }
    return out;
  }
};

std::string Fields(std::initializer_list<std::string> parts) {
  std::string out;
  // The separator byte 2 goes between parts. An empty result marks the start, so the first part
  // has to be non-empty; here it is the command word.
  for (const std::string& p : parts) out += (out.empty() ? "" : "\x02") + p;
  return out;
}

class ServerClientTest : public DbTableTest {
 protected:
  void SetUp() override {
    // The base class goes first because dir and the database come from it.
    DbTableTest::SetUp();
    gUserIni = dir + "\\TRW.INI";
    TAppIniNames names;
    names.UserIniName = [](std::string* name) {
      *name = gUserIni;
      return true;
    };
    names.DatabaseIniName = [](uint32_t, std::string* name) {
      *name = dbtest::gTraceIni;
      return true;
    };
    SetAppIniNames(names);
    NetSettings = TNetSettings();
    NetSettings.UseServer = true;
    journal = Make<TEventNetTable>(uint16_t(tfCursorMode | tfQuietCreate));
    ASSERT_TRUE(journal);
    // The journal is an ordinary table made by the fixture; the global points to it so that a test
    // can show that it stays empty in server mode.
    EventNetDb = journal;
    SetTableServices(NetTableServices());
    trw::SetSockLibraryName("fakeserver.dll");
    trw::SetClnLibraryName("fakeserver.dll");
    ASSERT_TRUE(fake.Load());
  }
  void TearDown() override {
    FreeSockLibrary();
    FreeClnLibrary();
    trw::SetSockLibraryName("trsock.dll");
    trw::SetClnLibraryName("mels2cln.dll");
    fake.Unload();
    EventNetDb = nullptr;
    delete journal;
    NetSettings = TNetSettings();
    DbTableTest::TearDown();
  }
  // The two bindings report success differently: 0 here, 1 for the other client.
  void BindSock() { ASSERT_EQ(BindSockLibrary(), 0); }
  void BindCln() { ASSERT_EQ(BindClnLibrary("127.0.0.1", 85, true), 1); }
  // The folder as the engine reports it.
  std::string F() const {
    // Requests carry the folder as the engine gives it, so expectations are built from the
    // engine's answer and not from dir.
    PStr folder;
    GetDbFolder(db, folder);
    return std::string(folder.View());
  }
  TEventNetTable* journal = nullptr;
  TFake fake;
};

//--- Requests as they go out

TEST_F(ServerClientTest, ARequestThatCannotGoOutWholeIsRefusedWithAMessage) {
  TSockBuffer buffer;
  TModalRecorder boxes;
  // EXECSQL, F, U and three separators take 7+1+1+1+1+1 = 12 bytes, so 1011 more fill the limit of
  // 1023 exactly.
  EXPECT_TRUE(BuildSockRequest("EXECSQL", {"F", "U", std::string(1023 - 12, 'x')}, buffer));
  EXPECT_EQ(strlen(buffer.text), 1023u);
  EXPECT_TRUE(boxes.Shown().empty());
  // One more byte makes 1024 and is refused. The separator case is split into two literals because
  // "\x02b" would be read as a single escape, and the zero-byte case gives its length so that the
  // text does not end at the zero.
  struct Case {
    std::string field;
    const char* why;
  } cases[] = {{std::string(1023 - 11, 'x'), "one byte too long"},
               {"a\x02" "b", "the separator inside a field"},
               {std::string("a\0b", 3), "a zero byte inside a field"}};
  size_t shown = 0;
  for (const Case& c : cases) {
    EXPECT_FALSE(BuildSockRequest("EXECSQL", {"F", "U", c.field}, buffer)) << c.why;
    // Counting the boxes shows that each refusal brings exactly one message.
    ASSERT_EQ(boxes.Shown().size(), ++shown) << c.why;
    EXPECT_EQ(boxes.Last().style & MB_ICONMASK, unsigned(MB_ICONHAND)) << c.why;
  }
  // A statement too long for the protocol never reaches the server.
  BindSock();
  TTestTable* table = Make("ACCT", uint16_t(tfServerMode | tfQuietCreate));
  ASSERT_TRUE(table);
  // The 1100 letters alone exceed the request limit, so the statement is refused while the request
  // is being built.
  std::string sql = "UPDATE ACCT SET NAME='" + std::string(1100, 'z') + "' WHERE ID=5";
  EXPECT_FALSE(ExecTableSql(table, sql.c_str(), 5));
  EXPECT_TRUE(fake.Requests().empty());
  delete table;
}

TEST_F(ServerClientTest, NoCounterYetLeadsToItsCalculationFromTheTables) {
  BindSock();
  // A first reply that is not a positive whole number leads to a second request, CALCAUTOINC. Its
  // reply must be positive and fit 32 bits, or the result is -2: 99999999999 is too large. A line
  // end after the number does no harm, so "9\r\n" gives 9.
  struct Case {
    std::vector<std::string> replies;
    int32_t id;
    size_t requests;
  } cases[] = {
      {{"57"}, 57, 1},
      {{"0", "131"}, 131, 2},
      {{"no counter", "9\r\n"}, 9, 2},
      {{"12abc", "5"}, 5, 2},    // not wholly a number: no counter
      {{"0", "12x"}, -2, 2},
      {{"0", "0"}, -2, 2},
      {{"0", "-4"}, -2, 2},
      {{"0", "99999999999"}, -2, 2},
  };
  for (const Case& c : cases) {
    // Clearing the script for each case makes sent[0] this case's own first request.
    fake.Reset();
    for (const std::string& r : c.replies) fake.Reply(r);
    EXPECT_EQ(SockGetAutoInc(), c.id) << c.replies[0];
    std::vector<std::string> sent = fake.Requests();
    ASSERT_EQ(sent.size(), c.requests) << c.replies[0];
    EXPECT_EQ(sent[0], Fields({"GETAUTOINC", F(), "tester"}));
    if (sent.size() > 1) {
      EXPECT_EQ(sent[1], Fields({"CALCAUTOINC", F(), "tester",
                                 "HOZOP:OPER_NUMB,PROVOD:PROVID,PLSCET:SCETID,OPREDEL:RMID,REKVISIT:RMID,PLOST:OSID."}));
    }
  }
}

TEST_F(ServerClientTest, RepliesCountOnlyInTheirSuccessForm) {
  BindSock();
  // A reply that is wholly a number is passed on as the result, sign included; 70000 shows that it
  // is not cut to 16 bits. Anything else, even "0 rows" or an empty reply, becomes -1.
  struct SqlCase {
    const char* reply;
    int32_t code;
  } sqlCases[] = {{"0", 0}, {"9729", 9729}, {"70000", 70000}, {"-70000", -70000}, {"0 rows", -1}, {"", -1}, {"OK", -1}};
  for (const SqlCase& c : sqlCases) {
    fake.Reset();
    fake.Reply(c.reply);
    EXPECT_EQ(SockExecSql("DELETE FROM ACCT"), c.code) << c.reply;
    EXPECT_EQ(fake.Requests().at(0), Fields({"EXECSQL", F(), "tester", "DELETE FROM ACCT"}));
  }

  struct LockCase {
    std::string reply;
    bool granted;
    std::string holder;
  } lockCases[] = {{"OK", true, "???"},
                   {"OK\r\n", true, "???"},
                   {"OKAY", false, "???"},
                   {"LOCK#Иванов"_ru, false, "Иванов"_ru},
                   {"BUSY", false, "???"},
                   {"LOCK#" + std::string(100, 'n'), false, std::string(80, 'n')}};
  for (const LockCase& c : lockCases) {
    fake.Reset();
    fake.Reply(c.reply);
    // The argument works both ways: it brings the table name in and takes the holder's name out,
    // so it is made anew for each case.
    PStr name("ACCT");
    EXPECT_EQ(SockLock(name, 42, 0), c.granted) << c.reply;
    EXPECT_EQ(std::string(name.View()), c.holder) << c.reply;
    EXPECT_EQ(fake.Requests().at(0), Fields({"LOCK", F(), "tester", "ACCT", "42"}));
  }
  // A release names the record after the protocol's identifier 0.
  fake.Reset();
  fake.Reply("OK");
  PStr name("ACCT");
  EXPECT_TRUE(SockLock(name, 42, 1));
  EXPECT_EQ(fake.Requests().at(0), Fields({"LOCK", F(), "tester", "ACCT", "0", "42"}));

  TModalRecorder boxes;
  // "1" means saved and "0" is a silent refusal; any other reply is taken as the server's message
  // and shown word for word.
  struct SaveCase {
    const char* reply;
    bool saved;
    bool shown;
  } saveCases[] = {{"1", true, false}, {"0", false, false}, {"Готово", false, true}};
  for (const SaveCase& c : saveCases) {
    fake.Reset();
    fake.Reply(c.reply);
    size_t before = boxes.Shown().size();
    EXPECT_EQ(SockSaveResult("C:\\DB", "tester", "итог", "RES.DB", dkParadox), c.saved) << c.reply;
    EXPECT_EQ(boxes.Shown().size() - before, c.shown ? 1u : 0u) << c.reply;
    if (c.shown) {
      EXPECT_EQ(boxes.Last().text, c.reply);
    }
    EXPECT_EQ(fake.Requests().at(0), Fields({"SAVERESULT", "C:\\DB", "tester", "итог", "RES.DB", "PARADOX"}));
  }
  fake.Reset();
  fake.Reply("1");
  // Without a file name both the name and the table format are left out, so the request ends after
  // the fourth field.
  EXPECT_TRUE(SockSaveResult("C:\\DB", "tester", "итог", nullptr, dkDbase));
  EXPECT_EQ(fake.Requests().at(0), Fields({"SAVERESULT", "C:\\DB", "tester", "итог"}));
}

TEST_F(ServerClientTest, AFullReplyIsReadAsAtMost1024BytesAndEnded) {
  BindSock();
  TSockBuffer buffer;
  // The buffer is filled with non-zero bytes first, so the reply ends at 1024 only if the client
  // itself writes the closing zero. Without the fill, a zero already lying there could hide a
  // missing one.
  memset(buffer.text, 'z', sizeof buffer.text);
  ASSERT_TRUE(BuildSockRequest("GETAUTOINC", {"F", "U"}, buffer));
  fake.Reply(std::string(2000, '7'));
  ASSERT_TRUE(SockRequest(buffer, "127.0.0.1", 85));
  EXPECT_EQ(strlen(buffer.text), 1024u);
}

//--- The table layer in server mode

TEST_F(ServerClientTest, TheGateAndTheLocksGoToTheServerInServerMode) {
  BindSock();
  TTestTable* table = Make("ACCT", uint16_t(tfServerMode | tfQuietCreate));
  ASSERT_TRUE(table);
  TModalRecorder boxes;
  // Replies are used in the order they are queued: 200 answers the request for an identifier, 0
  // the INSERT that follows.
  fake.Reply("200");
  fake.Reply("0");
  dbtest::TTestRec r;
  r.InitFields();
  r.name = PStr("x");
  EXPECT_EQ(table->Insert(&r), 0);
  EXPECT_EQ(GetLastInsertedId(table), 200);
  std::vector<std::string> sent = fake.Requests();
  ASSERT_EQ(sent.size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the request without fixing the field list.
  EXPECT_EQ(sent[1].rfind(Fields({"EXECSQL", F(), "tester", "INSERT INTO ACCT ("}), 0), 0u) << sent[1];
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(GetRecordCount(journal), 0u) << "the journal is not written in server mode";

  // Result codes as the server gives them, told in the server's or the engine's words.
  struct Case {
    const char* reply;
    std::string box;
  } cases[] = {{"70000", "Ошибка сервера #70000"_ru}, {"ERR", "Ошибка сервера"_ru}, {"-1", "Ошибка сервера"_ru}};
  for (const Case& c : cases) {
    fake.Reset();
    fake.Reply(c.reply);
    size_t before = boxes.Shown().size();
    EXPECT_FALSE(ExecTableSql(table, "DELETE FROM ACCT WHERE ID=1", 7)) << c.reply;
    ASSERT_EQ(boxes.Shown().size(), before + 1) << c.reply;
    EXPECT_EQ(boxes.Last().text, c.box);
  }

  fake.Reset();
  fake.Reply("LOCK#Петров"_ru);
  dbtest::TTestRec stored;
  // The record is built by hand; its Id and Owner are what tie it to table ACCT and key 200 in the
  // lock requests.
  stored.InitFields();
  stored.Id = 200;
  stored.Owner = table;
  PStr holder;
  EXPECT_FALSE(LockRecord(table, &stored, holder, 63));
  EXPECT_EQ(std::string(holder.View()), "Петров"_ru);
  // EditLock follows the server's answer: it stays off after a refusal and goes on once the lock
  // is granted.
  EXPECT_FALSE(stored.EditLock);
  fake.Reply("OK");
  EXPECT_TRUE(LockRecord(table, &stored, holder, 63));
  EXPECT_TRUE(stored.EditLock);
  fake.Reply("OK");
  EXPECT_TRUE(UnlockRecord(table, &stored));
  sent = fake.Requests();
  // The refused lock, the granted lock and the release make three requests; the release is the
  // last and carries 0 before the record's number.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2], Fields({"LOCK", F(), "tester", "ACCT", "0", "200"}));
  delete table;
}

// About 21 seconds: three more attempts 3, 6 and 12 seconds apart. The
// library's reason (here: a server that did not prove the shared secret)
// follows the message.
TEST_F(ServerClientTest, AServerThatIsDownIsToldOnceAfterTheRetries) {
  BindSock();
  const std::string reason = "Сервер 10.0.0.5:85 не подтвердил ключ доступа (Secret)"_ru;
  fake.SetDown(1, reason.c_str());
  TTestTable* table = Make("ACCT", uint16_t(tfServerMode | tfQuietCreate));
  ASSERT_TRUE(table);
  TModalRecorder boxes;
  dbtest::TTestRec r;
  r.InitFields();
  // The identifier is asked for before the INSERT is sent, so the failure already comes at that
  // first step.
  EXPECT_EQ(table->Insert(&r), 1);
  // One first attempt and three repeats; a second request would have added attempts of its own.
  EXPECT_EQ(fake.Connects(), 4);
  EXPECT_TRUE(fake.Requests().empty()) << "no second request after a failed one";
  // The connection failure is told first, with the library's reason after it, and then the failed
  // action in general words.
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "Ошибка соединения с сервером.\r"_ru + reason);
  EXPECT_EQ(boxes.Shown()[1].text, "Невозможно выполнить действие"_ru);
  delete table;
}

TEST_F(ServerClientTest, AMissingSocketLibraryIsToldOnceAndRequestsFail) {
  trw::SetSockLibraryName("nosuch.dll");
  TModalRecorder boxes;
  LoadServerLibrary();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, "Не найдена библиотека nosuch.dll."_ru);
  // The two calls fail with different values: -2 for an identifier, -1 for a statement. Neither
  // brings up another box.
  EXPECT_EQ(ServerGetAutoInc(PStr("ACCT"), 1), -2);
  EXPECT_EQ(ServerExecSql(PStr("ACCT"), 1, "DELETE FROM ACCT"), -1);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  // Unlike the other client below, a missing library here asks nothing and leaves the setting on.
  EXPECT_TRUE(NetSettings.UseServer);
}

//--- The database-server client

TEST_F(ServerClientTest, AMissingClientLibraryWithYesSwitchesServerUseOffInTheSettings) {
  trw::SetClnLibraryName("nosuch.dll");
  // Version 2 selects the database-server client. Writing the settings puts UseServer into the
  // file as on, so the checks below can tell the file from memory.
  NetSettings.ServerVer = 2;
  WriteNetSettings();
  {
    // The recorder answers the question with No: use is off in memory, but the file keeps it on.
    TModalRecorder boxes({IDNO});
    LoadServerLibrary();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().text,
              "Клиентская часть Мелор-Сервера 2.0 не установлена (библиотека nosuch.dll).\r\r"
              "Выключить использование Мелор-Сервера?"_ru);
    EXPECT_FALSE(NetSettings.UseServer) << "off for this run";
    EXPECT_TRUE(IniReadBool(gUserIni, "Net", "UseServer", false)) << "and on again at the next";
  }
  // The No answer left the setting off in memory, so it is turned on again before the second try.
  NetSettings.UseServer = true;
  TModalRecorder boxes({IDYES});
  LoadServerLibrary();
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_FALSE(NetSettings.UseServer);
  // The fallback is true, so this passes only if Yes really stored the key as off.
  EXPECT_FALSE(IniReadBool(gUserIni, "Net", "UseServer", true));
  ReadNetSettings();
  EXPECT_FALSE(NetSettings.UseServer);
  EXPECT_EQ(BindClnLibrary("127.0.0.1", 85, true), -1) << "quiet: no question";
  EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(ServerClientTest, AClientThatCannotStartIsNotUsed) {
  fake.SetClient(0, "", 0, 0);
  TModalRecorder boxes;
  // The last argument silences the question about a missing library, but a client that is found
  // and fails to start is still reported. The result is 0 then, against -1 for a missing library.
  EXPECT_EQ(BindClnLibrary("10.1.2.3.4.5.6.7.8.9", 4000, true), 0);
  EXPECT_FALSE(IsClnLoaded());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, "Мелор-Сервер 2.0:\rno link"_ru);
  NetSettings.ServerVer = 2;
  EXPECT_EQ(ServerGetAutoInc(PStr("ACCT"), 1), -2);
}

TEST_F(ServerClientTest, TheClientGivesIdentifiersRunsChangesAndLocks) {
  BindCln();
  NetSettings.ServerVer = 2;
  std::vector<std::string> sent = fake.Requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], "Init 127.0.0.1 85");

  fake.Reset();
  fake.SetClient(1, "", 77, 0);
  EXPECT_EQ(ServerGetAutoInc(PStr("ACCT"), 1), 77);
  fake.Reset();
  // The last argument makes the client ask for a calculation first, so one call sends two
  // requests: GetAutoInc, then CalcAutoInc with the list of key columns.
  fake.SetClient(1, "", 310, 1);
  EXPECT_EQ(ServerGetAutoInc(PStr("ACCT"), 1), 310);
  sent = fake.Requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "GetAutoInc tester TR");
  EXPECT_EQ(sent[1],
            "CalcAutoInc TR HOZOP:OPER_NUMB,PROVOD:PROVID,PLSCET:SCETID,OPREDEL:RMID,REKVISIT:RMID,PLOST:OSID");

  fake.Reset();
  // Success is the other way round from the socket server: this client's 1 becomes result 0, and
  // its 0 becomes -1 with a message.
  fake.Reply("1");
  EXPECT_EQ(ServerExecSql(PStr("ACCT"), 5, "DELETE FROM ACCT"), 0);
  fake.Reply("0");
  TModalRecorder boxes;
  EXPECT_EQ(ServerExecSql(PStr("ACCT"), 5, "DELETE FROM ACCT"), -1);
  EXPECT_EQ(boxes.Shown().size(), 1u);

  fake.Reset();
  fake.SetClient(1, "Сидоров"_ru, 0, 0);
  PStr name("ACCT");
  EXPECT_FALSE(ServerLock(name, 12, 0));
  EXPECT_EQ(std::string(name.View()), "Сидоров"_ru);
  fake.SetClient(1, "", 0, 0);
  // The refused call has overwritten the name with the holder, so the table name is set again.
  name = PStr("ACCT");
  EXPECT_TRUE(ServerLock(name, 12, 1));
  EXPECT_EQ(std::string(name.View()), "???");
  sent = fake.Requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "Lock 0 ACCT 12 255");
  // The release differs from the lock in the first number; the record's key stays in its place,
  // with no 0 put before it as in the socket protocol.
  EXPECT_EQ(sent[1], "Lock 1 ACCT 12 0");
}

}  // namespace

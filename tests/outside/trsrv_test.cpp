// The lock and counter server, spoken to through trsock.dll as the program does.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "TrsrvFixture.h"
#include <iphlpapi.h>
#include "outside/trwire/Wire.h"

using namespace trsrvtest;

namespace {

bool Exists(const char* file) { return GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES; }

class TrsrvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = temp.Ansi("db");
    CreateDirectoryA(root.c_str(), nullptr);
    server = std::make_unique<Server>(temp.Ansi(), std::vector<std::string>{root});
    ASSERT_TRUE(server->Start()) << server->Log();
    client = std::make_unique<SockClient>(temp.Ansi(), "trsockA");
    ASSERT_TRUE(client->Loaded());
  }
  void TearDown() override {
    client.reset();
    server.reset();
  }
  std::string Ask(const std::vector<std::string>& fields, SockClient* by = nullptr) {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? kSep : "") + fields[i];
    return (by ? by : client.get())->Request(server->Port(), text);
  }
  // The accounting table of operations with keys up to 120.
  void MakeHozop(Tables& t) {
    ASSERT_EQ(t.Sql("CREATE TABLE HOZOP (OPER_NUMB INTEGER, NAME CHAR(40), PRIMARY KEY (OPER_NUMB))"), kDbeOk);
    ASSERT_EQ(t.Sql("INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (120, 'last')"), kDbeOk);
  }
  static bool IsRefusal(const std::string& reply) {
    return !reply.empty() && reply != "OK" && reply != "(failed)" && !isdigit((unsigned char)reply[0]) &&
           reply[0] != '-' && reply.compare(0, 5, "LOCK#") != 0;
  }
  TempFolder temp;
  std::string root;
  std::unique_ptr<Server> server;
  std::unique_ptr<SockClient> client;
};

TEST_F(TrsrvTest, CounterStartsAboveTheTablesKeysAndGoesOn) {
  {
    Tables t(root);
    MakeHozop(t);
  }
  EXPECT_EQ(Ask({"GETAUTOINC", root, "Ivanov"}), "0");
  // Tables that do not exist yet count as empty.
  EXPECT_EQ(Ask({"CALCAUTOINC", root, "Ivanov", kKeyList}), "121");
  EXPECT_EQ(Ask({"GETAUTOINC", root, "Ivanov"}), "122");
  EXPECT_EQ(Ask({"GETAUTOINC", root, "Petrov"}), "123");
  // A list naming other tables or fields that are no names is refused.
  EXPECT_TRUE(IsRefusal(Ask({"CALCAUTOINC", root, "Ivanov", "EVENTNET:USID."})));
  EXPECT_TRUE(IsRefusal(Ask({"CALCAUTOINC", root, "Ivanov", "HOZOP:OPER_NUMB) FROM X --."})));
  // A later recomputation never goes back below what was handed out.
  EXPECT_EQ(Ask({"CALCAUTOINC", root, "Ivanov", kKeyList}), "124");
}

TEST_F(TrsrvTest, FourClientsNeverShareAnIdentifierAlsoAcrossARestart) {
  constexpr int kEach = 150;
  std::set<long> seen;
  long lastBefore = 0;
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      server->Stop();
      ASSERT_TRUE(server->Start()) << server->Log();
    }
    std::vector<std::unique_ptr<Process>> clients;
    for (int i = 0; i < 4; ++i) {
      std::string out = temp.Ansi("ids" + std::to_string(round) + std::to_string(i) + ".txt");
      clients.push_back(std::make_unique<Process>(
          "\"" + Bin("trsrv_client.exe") + "\" ids \"" + Bin("trsock.dll") + "\" " + std::to_string(server->Port()) +
              " \"" + root + "\" " + std::to_string(kEach) + " \"" + out + "\"",
          temp.Ansi("client.log")));
    }
    long first = 0;
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(clients[i]->Wait(), 0u);
      std::ifstream in(temp.Ansi("ids" + std::to_string(round) + std::to_string(i) + ".txt"));
      std::string line;
      int count = 0;
      while (std::getline(in, line)) {
        long id = atol(line.c_str());
        ASSERT_GT(id, 0) << line;
        EXPECT_TRUE(seen.insert(id).second) << "identifier " << id << " handed out twice";
        first = first ? std::min(first, id) : id;
        ++count;
      }
      EXPECT_EQ(count, kEach);
    }
    if (round == 1) {
      EXPECT_GT(first, lastBefore) << "the restarted server went back";
    }
    lastBefore = *seen.rbegin();
  }
  EXPECT_EQ(seen.size(), 8u * kEach);
}

TEST_F(TrsrvTest, ALockNamesItsHolderUntilTheHoldersProcessEnds) {
  std::string ready = temp.Ansi("ready.txt");
  Process holder("\"" + Bin("trsrv_client.exe") + "\" lock \"" + Bin("trsock.dll") + "\" " +
                     std::to_string(server->Port()) + " \"" + root + "\" Petrov HOZOP 7 \"" + ready + "\"",
                 temp.Ansi("client.log"));
  for (int i = 0; i < 600 && GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
  ASSERT_EQ(TempFolder::Read(ready), "OK");

  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "HOZOP", "7"}), "LOCK#Petrov");
  // Another's lock is not released by a release naming its record.
  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "HOZOP", "0", "7"}), "LOCK#Petrov");
  // Other records and the same key of another table are free.
  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "HOZOP", "8"}), "OK");
  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "PROVOD", "7"}), "OK");
  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "HOZOP", "8"}), "OK");  // held already by this client

  holder.Kill();
  std::string reply;
  for (int i = 0; i < 200 && (reply = Ask({"LOCK", root, "Ivanov", "HOZOP", "7"})) != "OK"; ++i) Sleep(50);
  EXPECT_EQ(reply, "OK");

  // Released by naming the record; the Part's bare 0 releases the client's locks of the table.
  SockClient other(temp.Ansi(), "trsockB");
  EXPECT_EQ(Ask({"LOCK", root, "Sidorov", "HOZOP", "7"}, &other), "LOCK#Ivanov");
  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "HOZOP", "0", "7"}), "OK");
  EXPECT_EQ(Ask({"LOCK", root, "Sidorov", "HOZOP", "7"}, &other), "OK");
  EXPECT_EQ(Ask({"LOCK", root, "Sidorov", "HOZOP", "8"}, &other), "LOCK#Ivanov");
  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "HOZOP", "0"}), "OK");
  EXPECT_EQ(Ask({"LOCK", root, "Sidorov", "HOZOP", "8"}, &other), "OK");
  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "PROVOD", "7"}, &other), "LOCK#Ivanov");
  // An empty table name with -1 drops the locks whose holders are gone: a
  // running workstation keeps its own.
  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "", "-1"}), "OK");
  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "HOZOP", "7"}), "LOCK#Sidorov");
  EXPECT_EQ(Ask({"LOCK", root, "Sidorov", "PROVOD", "7"}, &other), "LOCK#Ivanov");
}

TEST_F(TrsrvTest, FoldersOutsideTheRootsAreRefused) {
  std::string other = temp.Ansi("other");
  CreateDirectoryA(other.c_str(), nullptr);
  CreateDirectoryA((root + "\\sub").c_str(), nullptr);
  const std::string refused[] = {
      other,
      temp.Ansi(),
      root + "\\..\\other",
      root + "\\sub\\..",
      root + "\\.",
      "NUL",
      root + "\\CON",
      root + "\\nul.txt",
      root + "\\COM1",
      "\\\\.\\" + root,
      "\\\\?\\" + root,
      "db",
      "",
      root + "\\missing",
      root + ":stream",
      root + "\\" + std::string(300, 'a'),
      root + "\\*",
  };
  for (const std::string& folder : refused) {
    EXPECT_TRUE(IsRefusal(Ask({"GETAUTOINC", folder, "Ivanov"}))) << folder;
    EXPECT_TRUE(IsRefusal(Ask({"LOCK", folder, "Ivanov", "HOZOP", "1"}))) << folder;
  }
  EXPECT_FALSE(Exists((other + "\\TRSRV.TR").c_str()));
  std::string lower = root;
  for (char& ch : lower) ch = (char)tolower((unsigned char)ch);
  for (const std::string& folder : {root, root + "\\", lower, root + "\\sub"})
    EXPECT_EQ(Ask({"GETAUTOINC", folder, "Ivanov"}), "0") << folder;
}

TEST_F(TrsrvTest, ExecSqlRunsOnlyChangesOfTheAccountingTables) {
  Tables t(root);
  MakeHozop(t);
  ASSERT_EQ(t.Sql("CREATE TABLE EVENTNET (USID INTEGER, USTABLE CHAR(15), PRIMARY KEY (USID))"), kDbeOk);
  std::string otherDb = temp.Ansi("other");
  CreateDirectoryA(otherDb.c_str(), nullptr);
  const std::string refused[] = {
      "SELECT * FROM HOZOP",
      "DROP TABLE HOZOP",
      "CREATE TABLE X (A INTEGER)",
      "ALTER TABLE HOZOP ADD B INTEGER",
      "INSERT INTO EVENTNET (USID) VALUES (1)",
      "INSERT INTO \"" + otherDb + "\\HOZOP.DB\" (OPER_NUMB) VALUES (1)",
      "INSERT INTO \"..\\other\\HOZOP\" (OPER_NUMB) VALUES (1)",
      "DELETE FROM HOZOP; DROP TABLE HOZOP",
      "DELETE FROM HOZOP WHERE OPER_NUMB IN (SELECT USID FROM EVENTNET)",
      "DELETE FROM HOZOP WHERE OPER_NUMB = 1 OR EXISTS (SELECT 1 FROM sqlite_master)",
      "UPDATE HOZOP SET NAME = 'x' WHERE OPER_NUMB = [OPER_NUMB]",
      "DELETE FROM HOZOP WHERE OPER_NUMB = $x",
      "INSERT OR REPLACE INTO HOZOP (OPER_NUMB) VALUES (120)",
      "DELETE FROM HOZOP WHERE NAME = 'unclosed",
  };
  for (const std::string& sql : refused) EXPECT_EQ(Ask({"EXECSQL", root, "Ivanov", sql}), "10770") << sql;
  EXPECT_EQ(t.Column("SELECT OPER_NUMB FROM HOZOP"), std::vector<std::string>{"120"});

  // Texts arrive as they were written, whatever they hold.
  EXPECT_EQ(Ask({"EXECSQL", root, "Ivanov", "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (121, 'O''Neil; --x /*')"}),
            "0");
  EXPECT_EQ(Ask({"EXECSQL", root, "Ivanov", "UPDATE HOZOP SET NAME = ')' WHERE OPER_NUMB = 120"}), "0");
  EXPECT_EQ(t.Column("SELECT NAME FROM HOZOP ORDER BY OPER_NUMB"),
            (std::vector<std::string>{")", "O'Neil; --x /*"}));
  // Two minus signs stay arithmetic (120 - -1), never the start of a comment.
  EXPECT_EQ(Ask({"EXECSQL", root, "Ivanov", "DELETE FROM hozop.DB WHERE OPER_NUMB = 120--1"}), "0");
  EXPECT_EQ(t.Column("SELECT OPER_NUMB FROM HOZOP"), std::vector<std::string>{"120"});
  // An engine failure is answered by its code.
  EXPECT_EQ(Ask({"EXECSQL", root, "Ivanov", "INSERT INTO HOZOP (OPER_NUMB) VALUES (120)"}),
            std::to_string(kDbeErrKeyViol));
  EXPECT_EQ(t.Column("SELECT OPER_NUMB FROM HOZOP"), std::vector<std::string>{"120"});
}

TEST_F(TrsrvTest, SaveResultKeepsTheAnswerOnlyInsideTheRoots) {
  {
    Tables t(root);
    MakeHozop(t);
  }
  std::string outside = temp.Ansi("other");
  CreateDirectoryA(outside.c_str(), nullptr);
  const std::string select = "SELECT OPER_NUMB, NAME FROM HOZOP";
  EXPECT_EQ(Ask({"SAVERESULT", root, "Ivanov", select, root + "\\RES.DB", "PARADOX"}), "1");
  EXPECT_EQ(Ask({"SAVERESULT", root, "Ivanov", select, root + "\\RES2", "DBASE"}), "1");
  EXPECT_TRUE(Exists((root + "\\RES2.DBF").c_str()));
  {
    Tables t(root);
    EXPECT_EQ(t.Column("SELECT NAME FROM RES"), std::vector<std::string>{"last"});
    EXPECT_EQ(t.Column("SELECT NAME FROM RES2.DBF"), std::vector<std::string>{"last"});
  }
  const std::vector<std::string> refused[] = {
      {"SAVERESULT", root, "Ivanov", select, outside + "\\RES.DB", "PARADOX"},
      {"SAVERESULT", root, "Ivanov", select, root + "\\..\\other\\RES.DB", "PARADOX"},
      {"SAVERESULT", root, "Ivanov", select, root + "\\HOZOP.DB", "PARADOX"},
      {"SAVERESULT", root, "Ivanov", select, root + "\\RES.TXT", "PARADOX"},
      {"SAVERESULT", root, "Ivanov", select, root + "\\RES.DB", "TEXT"},
      {"SAVERESULT", root, "Ivanov", "DELETE FROM HOZOP", root + "\\RES3.DB", "PARADOX"},
      {"SAVERESULT", root, "Ivanov", "SELECT * FROM \"" + outside + "\\X.DB\"", root + "\\RES3.DB", "PARADOX"},
  };
  for (const auto& request : refused) EXPECT_TRUE(IsRefusal(Ask(request))) << request[3] << " " << request[4];
  EXPECT_FALSE(Exists((outside + "\\RES.DB").c_str()));
  EXPECT_FALSE(Exists((root + "\\RES3.DB").c_str()));
  Tables t(root);
  EXPECT_EQ(t.Column("SELECT OPER_NUMB FROM HOZOP"), std::vector<std::string>{"120"});
}

TEST_F(TrsrvTest, MalformedOversizedAndHalfSentRequestsLeaveTheServerServing) {
  int port = server->Port();
  // Begun and never finished: the others are served meanwhile.
  SOCKET half = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr = Loopback(port);
  ASSERT_EQ(connect(half, (sockaddr*)&addr, sizeof addr), 0);
  send(half, "GETAUT", 6, 0);

  const std::string malformed[] = {
      std::string(5000, 'A') + '\0',
      std::string("\0", 1),
      "GETAUTOINC" + std::string("\0", 1),
      "LOCK" + kSep + root + std::string("\0", 1),
      "LOCK" + kSep + root + kSep + "U" + kSep + "HOZOP" + kSep + "12x" + std::string("\0", 1),
      "LOCK" + kSep + root + kSep + "U" + kSep + "HOZOP" + kSep + "99999999999" + std::string("\0", 1),
      "LOCK" + kSep + root + kSep + "U" + kSep + "" + kSep + "5" + std::string("\0", 1),
      "EXECSQL" + kSep + kSep + kSep + kSep + kSep + std::string("\0", 1),
      std::string("\x02\x02\x02\xff\xfe", 5) + std::string("\0", 1),
      "AUTH" + kSep + "00" + std::string("\0", 1),
      "MS2" + kSep + "LOCK" + kSep + root + std::string("\0", 1),
  };
  for (const std::string& bytes : malformed) {
    std::string reply = RawRequest(port, bytes);
    EXPECT_TRUE(IsRefusal(reply)) << reply;
  }
  // Frames pieced together at random from the protocol's words and fields.
  const std::string pieces[] = {"GETAUTOINC", "CALCAUTOINC", "EXECSQL", "LOCK", "SAVERESULT", "MS2", "HELLO",
                                "AUTH", kSep, kSep, root, "-1", "0", "99999999999", "HOZOP", "DELETE FROM HOZOP",
                                "'", "\"", "..", "\\", std::string(700, 'z'), "\xff\x01"};
  srand(17);
  for (int i = 0; i < 150; ++i) {
    std::string frame;
    for (int k = rand() % 8; k >= 0; --k) frame += pieces[rand() % (sizeof pieces / sizeof pieces[0])];
    RawRequest(port, frame + '\0', rand() % 2 == 0);
  }
  // Without its zero, a request ended by the end of the stream is answered.
  EXPECT_EQ(RawRequest(port, "GETAUTOINC" + kSep + root + kSep + "U", true), "0");
  EXPECT_EQ(RawRequest(port, std::string(3000, 'B'), true).compare(0, 6, trwire::Ru("Сервер")), 0);
  // The client library refuses what does not fit or would end early.
  ASSERT_EQ(client->connect("127.0.0.1", port), 0);
  std::string big(1024, 'x');
  EXPECT_EQ(client->write(big.c_str(), 1024, 180), -1);
  EXPECT_EQ(client->write("GET\0X", 5, 180), -1);
  client->disconnect();
  EXPECT_EQ(Ask({"GETAUTOINC", root, "Ivanov"}), "0");
  closesocket(half);
  EXPECT_TRUE(server->Running());
}

TEST(TrsrvSecret, ASetSecretIsProvedByEveryConnection) {
  TempFolder temp;
  std::string root = temp.Ansi("db");
  CreateDirectoryA(root.c_str(), nullptr);
  Server server(temp.Ansi(), {root}, "s3cret word");
  ASSERT_TRUE(server.Start()) << server.Log();
  std::string request = "GETAUTOINC" + kSep + root + kSep + "U";
  SockClient none(temp.Ansi(), "trsockN"), wrong(temp.Ansi(), "trsockW", "other"),
      right(temp.Ansi(), "trsockR", "s3cret word");
  EXPECT_EQ(none.connect("127.0.0.1", server.Port()), -1);
  EXPECT_EQ(wrong.connect("127.0.0.1", server.Port()), -1);
  EXPECT_EQ(right.Request(server.Port(), request), "0");
  // A request without the handshake is refused and the connection ended.
  EXPECT_EQ(RawRequest(server.Port(), request + '\0'), trwire::Ru("Сервер требует ключ доступа"));
  EXPECT_EQ(server.Log().find("s3cret"), std::string::npos);
}

TEST(TrsockTimeouts, ASilentServerFailsTheReadAndALostConnectionIsOpenedAgain) {
  // A server that greets and then never answers a request.
  int port = 0;
  SOCKET listener = ListenOnFreePort(&port);
  std::thread silent([listener] {
    SOCKET s = accept(listener, nullptr, nullptr);
    char buf[64];
    recv(s, buf, sizeof buf, 0);
    send(s, "OK", 3, 0);
    while (recv(s, buf, sizeof buf, 0) > 0) {
    }
    closesocket(s);
  });
  TempFolder temp;
  SockClient client(temp.Ansi(), "trsockT");
  ASSERT_TRUE(client.Loaded());
  ASSERT_EQ(client.connect("127.0.0.1", port), 0);
  EXPECT_EQ(client.write("GETAUTOINC", 10, 1), 10);
  char reply[1024] = "stale";
  EXPECT_EQ(client.read(reply, sizeof reply, 1), -1);
  EXPECT_STREQ(reply, "");
  client.disconnect();  // the unanswered exchange ends the connection
  silent.join();
  closesocket(listener);
  EXPECT_EQ(client.connect("127.0.0.1", FreePort()), -1);
  EXPECT_EQ(client.connect("no such host name", 5000), -1);

  std::string root = temp.Ansi("db");
  CreateDirectoryA(root.c_str(), nullptr);
  Server server(temp.Ansi(), {root});
  ASSERT_TRUE(server.Start()) << server.Log();
  std::string request = "GETAUTOINC" + kSep + root + kSep + "U";
  Relay network(server.Port());
  EXPECT_EQ(client.Request(network.Port(), request), "0");
  network.Cut();
  // The kept connection was lost; the next exchange opens a new one.
  EXPECT_EQ(client.Request(network.Port(), request), "0") << server.Log();
}

TEST_F(TrsrvTest, TheDatabaseServerClientSpeaksToTheSameServer) {
  {
    Tables t(root);
    MakeHozop(t);
  }
  HMODULE m = LoadLibraryA(Bin("mels2cln.dll").c_str());
  ASSERT_TRUE(m);
  auto entry = [m](const char* name) { return reinterpret_cast<void*>(GetProcAddress(m, name)); };
  auto init = (decltype(&ms2_Init))entry("ms2_Init");
  auto done = (decltype(&ms2_Done))entry("ms2_Done");
  auto lastError = (decltype(&ms2_LastError))entry("ms2_LastError");
  auto execSql = (decltype(&ms2_ExecSQL))entry("ms2_ExecSQL");
  auto getAutoInc = (decltype(&ms2_GetAutoInc))entry("ms2_GetAutoInc");
  auto calcAutoInc = (decltype(&ms2_CalcAutoInc))entry("ms2_CalcAutoInc");
  auto saveResult = (decltype(&ms2_SaveResult))entry("ms2_SaveResult");
  auto lock = (decltype(&ms2_Lock))entry("ms2_Lock");
  ASSERT_TRUE(init && done && lastError && execSql && getAutoInc && calcAutoInc && saveResult && lock);
  char error[1024] = {};

  EXPECT_EQ(init("127.0.0.1", FreePort()), 0);
  EXPECT_EQ(lastError(error, sizeof error), 1);
  EXPECT_NE(error[0], 0);
  ASSERT_EQ(init("127.0.0.1", server->Port()), 1);

  const char* list = "HOZOP:OPER_NUMB,PROVOD:PROVID,PLSCET:SCETID,OPREDEL:RMID,REKVISIT:RMID,PLOST:OSID";
  uint8_t recompute = 9;
  int32_t id = -5;
  EXPECT_EQ(getAutoInc(root.c_str(), "Ivanov", "TR", &recompute, &id), 1);
  EXPECT_EQ(recompute, 1);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(calcAutoInc(root.c_str(), "Ivanov", "TR", list, &id), 1);
  EXPECT_EQ(id, 121);
  EXPECT_EQ(getAutoInc(root.c_str(), "Ivanov", "TR", &recompute, &id), 1);
  EXPECT_EQ(recompute, 0);
  EXPECT_EQ(id, 122);
  // One sequence with the socket protocol; another product counts for itself.
  EXPECT_EQ(Ask({"GETAUTOINC", root, "Petrov"}), "123");
  EXPECT_EQ(getAutoInc(root.c_str(), "Ivanov", "BL", &recompute, &id), 1);
  EXPECT_EQ(recompute, 1);

  EXPECT_EQ(execSql(root.c_str(), "Ivanov", "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (122, 'two')"), 1);
  EXPECT_EQ(execSql(root.c_str(), "Ivanov", "DROP TABLE HOZOP"), 0);
  EXPECT_EQ(lastError(error, sizeof error), 1);
  EXPECT_NE(std::string(error).find("INSERT"), std::string::npos) << error;
  EXPECT_EQ(execSql(root.c_str(), "Ivanov", "INSERT INTO HOZOP (OPER_NUMB) VALUES (122)"), 0);
  EXPECT_EQ(getAutoInc(temp.Ansi().c_str(), "Ivanov", "TR", &recompute, &id), 0);

  uint8_t granted = 9;
  char holder[256];
  EXPECT_EQ(Ask({"LOCK", root, "Petrov", "HOZOP", "5"}), "OK");
  EXPECT_EQ(lock(root.c_str(), "Ivanov", 0, "HOZOP", 5, &granted, holder, 255), 1);
  EXPECT_EQ(granted, 0);
  EXPECT_STREQ(holder, "Petrov");
  EXPECT_EQ(lock(root.c_str(), "Ivanov", 0, "HOZOP", 6, &granted, holder, 255), 1);
  EXPECT_EQ(granted, 1);
  EXPECT_EQ(Ask({"LOCK", root, "Petrov", "HOZOP", "6"}), "LOCK#Ivanov");
  EXPECT_EQ(lock(root.c_str(), "Ivanov", 1, "HOZOP", 6, &granted, nullptr, 0), 1);
  EXPECT_EQ(granted, 1);
  EXPECT_EQ(Ask({"LOCK", root, "Petrov", "HOZOP", "6"}), "OK");
  // Dropping the locks of gone holders leaves the running Petrov his.
  EXPECT_EQ(lock(root.c_str(), "Ivanov", -1, "", -1, &granted, nullptr, 0), 1);
  EXPECT_EQ(lock(root.c_str(), "Ivanov", 0, "HOZOP", 5, &granted, holder, 255), 1);
  EXPECT_EQ(granted, 0);
  EXPECT_STREQ(holder, "Petrov");

  std::string result = root + "\\R.DBF";
  EXPECT_EQ(saveResult(root.c_str(), "Ivanov", "SELECT NAME FROM HOZOP", result.c_str(), "DBASE"), 1);
  EXPECT_TRUE(Exists(result.c_str()));
  EXPECT_EQ(done(), 1);
  FreeLibrary(m);
  {
    Tables t(root);
    EXPECT_EQ(t.Column("SELECT NAME FROM R.DBF ORDER BY NAME"), (std::vector<std::string>{"last", "two"}));
  }
}

TEST_F(TrsrvTest, TheUsersTableIsNeitherReadNorWrittenThroughEitherProtocol) {
  {
    Tables t(root);
    MakeHozop(t);
    ASSERT_EQ(t.Sql("CREATE TABLE USRTABL (USERID INTEGER, USERNAME CHAR(20), PSWD CHAR(64), PRIMARY KEY (USERID))"),
              kDbeOk);
    ASSERT_EQ(t.Sql("INSERT INTO USRTABL (USERID, USERNAME, PSWD) VALUES (900, 'admin', 'hash')"), kDbeOk);
  }
  const std::string reads[] = {
      "SELECT * FROM USRTABL",
      "SELECT PSWD FROM usrtabl.db",
      "SELECT * FROM \"USRTABL\"",
      "SELECT * FROM \"USRTABL \"",
      "SELECT NAME FROM HOZOP WHERE NAME IN (SELECT PSWD FROM USRTABL)",
      "SELECT h.NAME, u.PSWD FROM HOZOP h, USRTABL u",
  };
  for (const std::string& select : reads) {
    EXPECT_TRUE(IsRefusal(Ask({"SAVERESULT", root, "Ivanov", select}))) << select;
    EXPECT_TRUE(IsRefusal(Ask({"SAVERESULT", root, "Ivanov", select, root + "\\R1.DB", "PARADOX"}))) << select;
    EXPECT_EQ(Ask({"MS2", "SAVERESULT", root, "Ivanov", select, "R2", "DBASE"}).compare(0, 3, "ERR"), 0) << select;
  }
  EXPECT_FALSE(Exists((root + "\\R1.DB").c_str()));
  const std::string changes[] = {
      "UPDATE USRTABL SET PSWD = ''",
      "INSERT INTO HOZOP (OPER_NUMB, NAME) SELECT USERID, PSWD FROM USRTABL",
  };
  for (const std::string& sql : changes) {
    EXPECT_EQ(Ask({"EXECSQL", root, "Ivanov", sql}), "10770") << sql;
    EXPECT_EQ(Ask({"MS2", "EXECSQL", root, "Ivanov", sql}).compare(0, 3, "ERR"), 0) << sql;
  }
  // Counting from keys reads only the served tables, in both protocols alike.
  for (std::string list : {"USRTABL:USERID", "HOZOP:OPER_NUMB,USRTABL:USERID", "EVENTNET:USID"}) {
    EXPECT_TRUE(IsRefusal(Ask({"CALCAUTOINC", root, "Ivanov", list + "."}))) << list;
    EXPECT_EQ(Ask({"MS2", "CALCAUTOINC", root, "Ivanov", "TR", list}).compare(0, 3, "ERR"), 0) << list;
  }
  EXPECT_EQ(Ask({"MS2", "CALCAUTOINC", root, "Ivanov", "TR", "HOZOP:OPER_NUMB"}), "OK" + kSep + "121");
  Tables t(root);
  EXPECT_EQ(t.Column("SELECT PSWD FROM USRTABL"), std::vector<std::string>{"hash"});
  EXPECT_EQ(t.Column("SELECT OPER_NUMB FROM HOZOP"), std::vector<std::string>{"120"});
}

TEST_F(TrsrvTest, CounterFilesAreMadeOnlyForAFewProductsOfAFolder) {
  int made = 0;
  for (int i = 0; i < 20; ++i)
    if (Ask({"MS2", "AUTOINC", root, "Ivanov", "P" + std::to_string(i)}) == "OK" + kSep + "0") made++;
  int files = 0;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((root + "\\TRSRV.*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do files++;
    while (FindNextFileA(h, &found));
    FindClose(h);
  }
  EXPECT_EQ(made, 8);
  EXPECT_EQ(files, 8);
  // Those made go on counting, and the program's own counter is always there.
  EXPECT_EQ(Ask({"MS2", "AUTOINC", root, "Ivanov", "P0"}), "OK" + kSep + "0");
  EXPECT_EQ(Ask({"GETAUTOINC", root, "Ivanov"}), "0");
  EXPECT_TRUE(Exists((root + "\\TRSRV.TR").c_str()));
}

TEST(TrsrvPlaces, WithoutASecretTheServerServesOnlyItsOwnMachine) {
  TempFolder temp;
  std::string root = temp.Ansi("db");
  CreateDirectoryA(root.c_str(), nullptr);
  std::string request = "GETAUTOINC" + kSep + root + kSep + "U";
  {
    Server server(temp.Ansi(), {root}, "", "");
    ASSERT_TRUE(server.Start()) << server.Log();
    EXPECT_NE(server.Log().find("listening on 127.0.0.1:"), std::string::npos) << server.Log();
    EXPECT_EQ(RawRequest(server.Port(), request + '\0'), "0");
    server.Stop();
  }
  Server server(temp.Ansi(), {root}, "", "0.0.0.0");
  ASSERT_TRUE(server.Start()) << server.Log();
  EXPECT_NE(server.Log().find("connections from other computers are refused"), std::string::npos) << server.Log();
  EXPECT_EQ(RawRequest(server.Port(), request + '\0'), "0");
  // Another address of this machine stands for another computer.
  uint32_t outer = 0;
  ULONG size = 0;
  GetAdaptersInfo(nullptr, &size);
  std::vector<char> buffer(size + 1);
  auto* adapters = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  if (size && GetAdaptersInfo(adapters, &size) == NO_ERROR)
    for (IP_ADAPTER_INFO* a = adapters; a && !outer; a = a->Next) {
      in_addr ip{};
      if (inet_pton(AF_INET, a->IpAddressList.IpAddress.String, &ip) == 1 && ip.s_addr &&
          (ntohl(ip.s_addr) >> 24) != 127)
        outer = ntohl(ip.s_addr);
    }
  if (!outer) GTEST_SKIP() << "this machine has no address but loopback";
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr = Loopback(server.Port());
  addr.sin_addr.s_addr = htonl(outer);
  ASSERT_EQ(connect(s, (sockaddr*)&addr, sizeof addr), 0);
  DWORD ms = 20000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&ms, sizeof ms);
  send(s, (request + '\0').data(), (int)request.size() + 1, 0);
  std::string reply;
  char buf[512];
  for (int n; (n = recv(s, buf, sizeof buf, 0)) > 0;) reply.append(buf, n);
  closesocket(s);
  if (!reply.empty() && reply.back() == '\0') reply.pop_back();
  EXPECT_EQ(reply, trwire::Ru("Сервер без ключа доступа (Secret) обслуживает только свой компьютер"));
}

TEST(TrsrvSecret, FramesAfterTheHandshakeAreBoundToTheConnection) {
  TempFolder temp;
  std::string root = temp.Ansi("db");
  CreateDirectoryA(root.c_str(), nullptr);
  const std::string secret = "s3cret word";
  Server server(temp.Ansi(), {root}, secret);
  ASSERT_TRUE(server.Start()) << server.Log();
  std::string request = "GETAUTOINC" + kSep + root + kSep + "U";
  // The handshake as a relay passes it on; what the relay adds afterwards.
  auto handshake = [&](RawConnection& c, trwire::SessionSeal* seal) {
    c.Send("HELLO");
    std::vector<std::string> f = trwire::SplitFields(c.Receive());
    if (f.size() != 2 || f[0] != "AUTH") return false;
    c.Send("AUTH" + kSep + trwire::HmacHex(secret, f[1]));
    if (c.Receive() != "OK") return false;
    seal->Start(secret, f[1]);
    return true;
  };
  {
    RawConnection relay(server.Port());
    trwire::SessionSeal seal;
    ASSERT_TRUE(handshake(relay, &seal));
    relay.Send(request);
    EXPECT_EQ(relay.Receive(), "(closed)") << "a frame without the seal is not served";
  }
  RawConnection c(server.Port());
  trwire::SessionSeal seal;
  ASSERT_TRUE(handshake(c, &seal));
  std::string first = seal.Seal(request, false);
  c.Send(first);
  std::string reply;
  EXPECT_TRUE(seal.Open(c.Receive(), true, &reply));
  EXPECT_EQ(reply, "0");
  c.Send(first);
  EXPECT_EQ(c.Receive(), "(closed)") << "a frame sent again is not served again";
  // The client library seals its frames itself.
  SockClient right(temp.Ansi(), "trsockR", secret);
  EXPECT_EQ(right.Request(server.Port(), request), "0");
  EXPECT_EQ(right.Request(server.Port(), request), "0");
}

TEST(TrsrvSecret, AFloodOfIdleConnectionsLeavesAWorkstationWithTheSecretIn) {
  TempFolder temp;
  std::string root = temp.Ansi("db");
  CreateDirectoryA(root.c_str(), nullptr);
  Server server(temp.Ansi(), {root}, "s3cret word");
  ASSERT_TRUE(server.Start()) << server.Log();
  // More idle connections than the server takes in all, from another address of this machine.
  std::vector<std::unique_ptr<RawConnection>> flood;
  for (int i = 0; i < 1010; ++i) {
    flood.push_back(std::make_unique<RawConnection>(server.Port(), 0x7F000002));
    ASSERT_TRUE(flood.back()->Connected()) << i;
  }
  SockClient right(temp.Ansi(), "trsockR", "s3cret word");
  EXPECT_EQ(right.Request(server.Port(), "GETAUTOINC" + kSep + root + kSep + "U"), "0");
  // Every connection that never proves the secret is closed by the server.
  int open = 0;
  for (auto& c : flood)
    if (c->Receive(60000) != "(closed)") open++;
  EXPECT_EQ(open, 0);
  EXPECT_TRUE(server.Running());
}

}  // namespace

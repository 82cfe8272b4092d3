// The lock and counter server, spoken to through trsock.dll as the program does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "TrsrvFixture.h"
#include <iphlpapi.h>
#include "outside/trwire/Wire.h"

using namespace trsrvtest;

namespace {

// Folders count as existing too, and a failed attribute query for whatever reason counts as
// absent.
bool Exists(const char* file) { return GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES; }

// Each test gets a fresh folder, a server running on it and one client library. The test body then
// plays three parts: it prepares tables through its own Tables object, sends requests through Ask
// or a raw socket, and looks at the folder again to see what the server really left there.
class TrsrvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = temp.Ansi("db");
    CreateDirectoryA(root.c_str(), nullptr);
    server = std::make_unique<Server>(temp.Ansi(), std::vector<std::string>{root});
    // A fatal failure in SetUp skips the test body, so the tests may use server and client without
    // checking them. The log is streamed because it is the only trace of why the server did not
    // start.
    ASSERT_TRUE(server->Start()) << server->Log();
    client = std::make_unique<SockClient>(temp.Ansi(), "trsockA");
    ASSERT_TRUE(client->Loaded());
  }
  void TearDown() override {
    // The client goes first, while the server is still there to see its connection end.
    client.reset();
    server.reset();
  }
  std::string Ask(const std::vector<std::string>& fields, SockClient* by = nullptr) {
    std::string text;
    // The separator stands only between fields, and an empty field keeps its place: LOCK, root,
    // Ivanov, "", -1 still has -1 as its fifth field. The server's port is read anew on every
    // call, so Ask goes on working after a restart within a test.
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? kSep : "") + fields[i];
    return (by ? by : client.get())->Request(server->Port(), text);
  }
  // The accounting table of operations with keys up to 120.
  void MakeHozop(Tables& t) {
    // An ASSERT here leaves only this helper, and the calling test goes on. The single key 120 is
    // what the counter tests build on: the first identifier computed from this table is 121.
    ASSERT_EQ(t.Sql("CREATE TABLE HOZOP (OPER_NUMB INTEGER, NAME CHAR(40), PRIMARY KEY (OPER_NUMB))"), kDbeOk);
    ASSERT_EQ(t.Sql("INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (120, 'last')"), kDbeOk);
  }
  // Recognises a refusal by exclusion: text that is neither a success, a failed exchange, a number
  // nor a lock holder's name. A numeric code such as 10770 therefore does not count, and tests of
  // EXECSQL compare that code directly. The cast to unsigned char is needed because refusals may
  // begin with a Cyrillic byte, which is negative as a plain char.
  static bool IsRefusal(const std::string& reply) {
    return !reply.empty() && reply != "OK" && reply != "(failed)" && !isdigit((unsigned char)reply[0]) &&
           reply[0] != '-' && reply.compare(0, 5, "LOCK#") != 0;
  }
  // Declared first and so destroyed last: the folder outlives the server and the client that were
  // given it.
  TempFolder temp;
  std::string root;
  std::unique_ptr<Server> server;
  std::unique_ptr<SockClient> client;
};

TEST_F(TrsrvTest, CounterStartsAboveTheTablesKeysAndGoesOn) {
  {
    // The block ends the test's own access to the tables before the server is asked.
    Tables t(root);
    MakeHozop(t);
  }
  // The answer 0 means that no count has been started here, so the client has to ask for a
  // computation. That yields 120 + 1 = 121, and the following requests go on with 122 and 123
  // whichever user asks. The two refused lists use up no number, which is why the last computation
  // gives 124 although the largest key in the table is still 120.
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
  // Holds the identifiers of both rounds, so a number repeated after the restart is caught as
  // surely as one given to two clients at once.
  std::set<long> seen;
  long lastBefore = 0;
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      server->Stop();
      ASSERT_TRUE(server->Start()) << server->Log();
    }
    // All four processes are started before the first is waited for, so that their requests
    // overlap. Waiting inside this loop would run them one after another and prove nothing about
    // sharing.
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
      // The output file is read only after its process has ended, when the list in it is complete.
      ASSERT_EQ(clients[i]->Wait(), 0u);
      std::ifstream in(temp.Ansi("ids" + std::to_string(round) + std::to_string(i) + ".txt"));
      std::string line;
      int count = 0;
      while (std::getline(in, line)) {
        long id = atol(line.c_str());
        // atol gives 0 for a line that is no number, so this also stops on an error text written
        // in place of an identifier. It also lets first use 0 to mean that nothing has been read
        // yet.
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
    // The set is sorted, so its last element is the highest identifier so far. In the second round
    // the smallest new one must lie above it.
    lastBefore = *seen.rbegin();
  }
  // Two rounds of four clients with 150 each make 1200. Duplicates would leave the set smaller.
  EXPECT_EQ(seen.size(), 8u * kEach);
}

TEST_F(TrsrvTest, ALockNamesItsHolderUntilTheHoldersProcessEnds) {
  std::string ready = temp.Ansi("ready.txt");
  // The lock is taken by a separate process because the test is about what happens when that
  // process dies without releasing anything.
  Process holder("\"" + Bin("trsrv_client.exe") + "\" lock \"" + Bin("trsock.dll") + "\" " +
                     std::to_string(server->Port()) + " \"" + root + "\" Petrov HOZOP 7 \"" + ready + "\"",
                 temp.Ansi("client.log"));
  // Waits up to 600 times 50 ms, 30 seconds, for the holder to report through its file. Asking
  // earlier could win the lock for this client and turn the test round.
  for (int i = 0; i < 600 && GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
  ASSERT_EQ(TempFolder::Read(ready), "OK");

  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "HOZOP", "7"}), "LOCK#Petrov");
  // Another's lock is not released by a release naming its record.
  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "HOZOP", "0", "7"}), "LOCK#Petrov");
  // Other records and the same key of another table are free.
  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "HOZOP", "8"}), "OK");
  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "PROVOD", "7"}), "OK");
  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "HOZOP", "8"}), "OK");  // held already by this client

  // The process is ended from outside and sends no release. The server notices the lost connection
  // a little later, so the loop below asks for up to 10 seconds and keeps the last reply for the
  // check after it.
  holder.Kill();
  std::string reply;
  for (int i = 0; i < 200 && (reply = Ask({"LOCK", root, "Ivanov", "HOZOP", "7"})) != "OK"; ++i) Sleep(50);
  EXPECT_EQ(reply, "OK");

  // Released by naming the record; the Part's bare 0 releases the client's locks of the table.
  SockClient other(temp.Ansi(), "trsockB");
  // From here two connections compete. Ivanov holds HOZOP 7 and 8 and PROVOD 7 through the
  // fixture's client, while Sidorov asks through a second copy of the library.
  EXPECT_EQ(Ask({"LOCK", root, "Sidorov", "HOZOP", "7"}, &other), "LOCK#Ivanov");
  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "HOZOP", "0", "7"}), "OK");
  EXPECT_EQ(Ask({"LOCK", root, "Sidorov", "HOZOP", "7"}, &other), "OK");
  EXPECT_EQ(Ask({"LOCK", root, "Sidorov", "HOZOP", "8"}, &other), "LOCK#Ivanov");
  // Drops what this client still holds in HOZOP, here record 8. Its lock on PROVOD 7 must survive,
  // as the requests below show.
  EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "HOZOP", "0"}), "OK");
  EXPECT_EQ(Ask({"LOCK", root, "Sidorov", "HOZOP", "8"}, &other), "OK");
  // The same user name over another connection is still turned away: a lock belongs to the
  // connection that took it, and the name only tells others who holds it.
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
  // The subfolder has to exist so that root\sub\.. leads to a real folder, in fact the root
  // itself. It is refused for the way it is written, not because it is missing.
  CreateDirectoryA((root + "\\sub").c_str(), nullptr);
  // Covers a neighbouring and a parent folder, dot segments, device names with and without an
  // extension, device prefixes, a relative and an empty path, a missing folder, a stream name, an
  // overlong name and a wildcard. Some would resolve to a place inside the root and must be
  // refused all the same.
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
  // A refusal must come before the counter file is made, so the foreign folder has to stay without
  // one.
  EXPECT_FALSE(Exists((other + "\\TRSRV.TR").c_str()));
  std::string lower = root;
  for (char& ch : lower) ch = (char)tolower((unsigned char)ch);
  // The other side of the rule: a closing backslash, different letter case and a real subfolder
  // are accepted. Each answers 0 because no count has been started in either folder.
  for (const std::string& folder : {root, root + "\\", lower, root + "\\sub"})
    EXPECT_EQ(Ask({"GETAUTOINC", folder, "Ivanov"}), "0") << folder;
}

TEST_F(TrsrvTest, ExecSqlRunsOnlyChangesOfTheAccountingTables) {
  Tables t(root);
  MakeHozop(t);
  ASSERT_EQ(t.Sql("CREATE TABLE EVENTNET (USID INTEGER, USTABLE CHAR(15), PRIMARY KEY (USID))"), kDbeOk);
  std::string otherDb = temp.Ansi("other");
  CreateDirectoryA(otherDb.c_str(), nullptr);
  // Statements fall out for different reasons: not a change of rows, a table that is not served, a
  // path to another folder, a second statement, a subquery on a foreign table, parameter or
  // bracket syntax, a replacing insert, or an unclosed text. Several name HOZOP correctly, so
  // checking the target table alone would let them through.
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
  // Reads the table past the server. Had one of the deletes run, or an insert with key 1, the list
  // would no longer be exactly 120.
  EXPECT_EQ(t.Column("SELECT OPER_NUMB FROM HOZOP"), std::vector<std::string>{"120"});

  // Texts arrive as they were written, whatever they hold.
  EXPECT_EQ(Ask({"EXECSQL", root, "Ivanov", "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (121, 'O''Neil; --x /*')"}),
            "0");
  // A bracket inside a text must not be taken for part of the statement's structure, just as the
  // quote, semicolon and comment marks in the insert above must not.
  EXPECT_EQ(Ask({"EXECSQL", root, "Ivanov", "UPDATE HOZOP SET NAME = ')' WHERE OPER_NUMB = 120"}), "0");
  EXPECT_EQ(t.Column("SELECT NAME FROM HOZOP ORDER BY OPER_NUMB"),
            (std::vector<std::string>{")", "O'Neil; --x /*"}));
  // Two minus signs stay arithmetic (120 - -1), never the start of a comment.
  EXPECT_EQ(Ask({"EXECSQL", root, "Ivanov", "DELETE FROM hozop.DB WHERE OPER_NUMB = 120--1"}), "0");
  // 120 - -1 is 121, so the row added above is gone and 120 stays. Read as a comment, the rest of
  // the line would vanish and the wrong row, 120, would be deleted.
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
  // The name has no extension, and the type DBASE decides it: the answer lands in RES2.DBF, as the
  // next check shows.
  EXPECT_EQ(Ask({"SAVERESULT", root, "Ivanov", select, root + "\\RES2", "DBASE"}), "1");
  EXPECT_TRUE(Exists((root + "\\RES2.DBF").c_str()));
  {
    Tables t(root);
    EXPECT_EQ(t.Column("SELECT NAME FROM RES"), std::vector<std::string>{"last"});
    EXPECT_EQ(t.Column("SELECT NAME FROM RES2.DBF"), std::vector<std::string>{"last"});
  }
  // The refusals cover a target outside the root, directly or by a dot path, the accounting table
  // itself as target, an extension or type that is not a table's, a statement that is no SELECT,
  // and a source table outside the root.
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
  // RES3.DB appears only in refused requests, so its absence shows that nothing was written before
  // the statement was turned down.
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
  // Six bytes without the closing zero never make a complete frame. The socket stays open until
  // the end of the test, so everything below is served beside this unfinished request.
  send(half, "GETAUT", 6, 0);

  // Each entry carries its own closing zero, so the server sees a complete frame and must judge
  // its content. The zero is built with an explicit length because the literal alone would convert
  // to an empty string. The cases include too long, empty, missing fields, a record number with a
  // letter, one beyond 32 bits, an empty table name and AUTH outside a handshake.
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
  // A fixed seed gives the same frames in each run, so a failure can be repeated.
  srand(17);
  for (int i = 0; i < 150; ++i) {
    std::string frame;
    // rand() % 8 is drawn once, when the loop starts, and k then counts down to 0, which gives 1
    // to 8 pieces. The replies are not looked at: what matters is that the server still answers
    // afterwards.
    for (int k = rand() % 8; k >= 0; --k) frame += pieces[rand() % (sizeof pieces / sizeof pieces[0])];
    RawRequest(port, frame + '\0', rand() % 2 == 0);
  }
  // Without its zero, a request ended by the end of the stream is answered.
  EXPECT_EQ(RawRequest(port, "GETAUTOINC" + kSep + root + kSep + "U", true), "0");
  // The comparison of six bytes works because Ru yields one byte for each of the six letters.
  EXPECT_EQ(RawRequest(port, std::string(3000, 'B'), true).compare(0, 6, trwire::Ru("Сервер")), 0);
  // The client library refuses what does not fit or would end early.
  ASSERT_EQ(client->connect("127.0.0.1", port), 0);
  std::string big(1024, 'x');
  // The buffer has no room left for the closing zero, so 1024 bytes are already too many. The next
  // call has a zero in the middle, which would cut the frame after GET and leave X as the start of
  // another.
  EXPECT_EQ(client->write(big.c_str(), 1024, 180), -1);
  EXPECT_EQ(client->write("GET\0X", 5, 180), -1);
  client->disconnect();
  // The answer is still 0, so none of the broken or random frames has started a count in this
  // folder.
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
  // Each client is a copy of the library under its own name, so three different secrets can be in
  // use within one process.
  SockClient none(temp.Ansi(), "trsockN"), wrong(temp.Ansi(), "trsockW", "other"),
      right(temp.Ansi(), "trsockR", "s3cret word");
  // The failure already comes from connect: without the right secret no request gets as far as
  // being sent.
  EXPECT_EQ(none.connect("127.0.0.1", server.Port()), -1);
  EXPECT_EQ(wrong.connect("127.0.0.1", server.Port()), -1);
  EXPECT_EQ(right.Request(server.Port(), request), "0");
  // A request without the handshake is refused and the connection ended.
  EXPECT_EQ(RawRequest(server.Port(), request + '\0'), trwire::Ru("Сервер требует ключ доступа"));
  // The log may tell of failed attempts but must not contain the secret itself.
  EXPECT_EQ(server.Log().find("s3cret"), std::string::npos);
}

TEST(TrsockTimeouts, ASilentServerFailsTheReadAndALostConnectionIsOpenedAgain) {
  // A server that greets and then never answers a request.
  int port = 0;
  SOCKET listener = ListenOnFreePort(&port);
  std::thread silent([listener] {
    SOCKET s = accept(listener, nullptr, nullptr);
    char buf[64];
    // Takes in the library's greeting. The answer below is sent with length 3 so that the
    // literal's own zero goes along and ends the frame.
    recv(s, buf, sizeof buf, 0);
    send(s, "OK", 3, 0);
    // Swallows the request without replying and returns only when the client closes the
    // connection. That is why the disconnect further down must come before the join, which would
    // otherwise wait for ever.
    while (recv(s, buf, sizeof buf, 0) > 0) {
    }
    closesocket(s);
  });
  TempFolder temp;
  SockClient client(temp.Ansi(), "trsockT");
  ASSERT_TRUE(client.Loaded());
  ASSERT_EQ(client.connect("127.0.0.1", port), 0);
  EXPECT_EQ(client.write("GETAUTOINC", 10, 1), 10);
  // Filled beforehand to show that a failed read empties the buffer, so a caller who ignores the
  // result does not take an old text for the answer.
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
  // Stands between client and server so that the connection can be cut while the server keeps
  // running and the port the client knows stays the same.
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
  // The detour through void* allows the casts below to turn the address into the proper function
  // type. These types come from the header's declarations by decltype, so the calls follow the
  // declared signatures.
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

  // Nobody listens on a free port, so init must fail and leave a message that lastError can fetch.
  EXPECT_EQ(init("127.0.0.1", FreePort()), 0);
  EXPECT_EQ(lastError(error, sizeof error), 1);
  EXPECT_NE(error[0], 0);
  ASSERT_EQ(init("127.0.0.1", server->Port()), 1);

  const char* list = "HOZOP:OPER_NUMB,PROVOD:PROVID,PLSCET:SCETID,OPREDEL:RMID,REKVISIT:RMID,PLOST:OSID";
  // The 9 and the -5 are values that no correct answer gives, so an output the library forgot to
  // set would show. A first call sets recompute to 1 and id to 0, and once the count is computed
  // as 121 the next call gives recompute 0 and id 122.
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
  // Key 122 was inserted just above, so this fails on the duplicate key, not on the rules for
  // statements.
  EXPECT_EQ(execSql(root.c_str(), "Ivanov", "INSERT INTO HOZOP (OPER_NUMB) VALUES (122)"), 0);
  EXPECT_EQ(getAutoInc(temp.Ansi().c_str(), "Ivanov", "TR", &recompute, &id), 0);

  uint8_t granted = 9;
  char holder[256];
  EXPECT_EQ(Ask({"LOCK", root, "Petrov", "HOZOP", "5"}), "OK");
  // The third argument chooses the action: 0 takes the lock, 1 releases it and -1 clears the locks
  // of holders that are gone. The return value 1 only says that the exchange worked. Whether the
  // record was obtained stands in granted, with the holder's name beside it when it was not.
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
  // The session is ended before the library is unloaded, since the function pointers are worthless
  // afterwards.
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
  // The same table is reached by plain name, with extension, in quotes, in quotes with a trailing
  // blank, through a subquery and through a join. A check that knows only the first spelling would
  // miss the rest.
  const std::string reads[] = {
      "SELECT * FROM USRTABL",
      "SELECT PSWD FROM usrtabl.db",
      "SELECT * FROM \"USRTABL\"",
      "SELECT * FROM \"USRTABL \"",
      "SELECT NAME FROM HOZOP WHERE NAME IN (SELECT PSWD FROM USRTABL)",
      "SELECT h.NAME, u.PSWD FROM HOZOP h, USRTABL u",
  };
  for (const std::string& select : reads) {
    // Three routes must refuse alike: the answer returned to the client, the answer kept in a
    // file, and the same request in the other protocol, whose refusals begin with ERR.
    EXPECT_TRUE(IsRefusal(Ask({"SAVERESULT", root, "Ivanov", select}))) << select;
    EXPECT_TRUE(IsRefusal(Ask({"SAVERESULT", root, "Ivanov", select, root + "\\R1.DB", "PARADOX"}))) << select;
    EXPECT_EQ(Ask({"MS2", "SAVERESULT", root, "Ivanov", select, "R2", "DBASE"}).compare(0, 3, "ERR"), 0) << select;
  }
  EXPECT_FALSE(Exists((root + "\\R1.DB").c_str()));
  // The second statement writes only to a served table but would copy the passwords into it, so
  // the tables a change reads have to be checked as well.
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
    // The socket protocol ends its key list with a dot and the other one does not, so the dot is
    // added only here.
    EXPECT_TRUE(IsRefusal(Ask({"CALCAUTOINC", root, "Ivanov", list + "."}))) << list;
    EXPECT_EQ(Ask({"MS2", "CALCAUTOINC", root, "Ivanov", "TR", list}).compare(0, 3, "ERR"), 0) << list;
  }
  // The refused lists before it have started no count, so this first valid one begins at 120 + 1.
  EXPECT_EQ(Ask({"MS2", "CALCAUTOINC", root, "Ivanov", "TR", "HOZOP:OPER_NUMB"}), "OK" + kSep + "121");
  Tables t(root);
  EXPECT_EQ(t.Column("SELECT PSWD FROM USRTABL"), std::vector<std::string>{"hash"});
  EXPECT_EQ(t.Column("SELECT OPER_NUMB FROM HOZOP"), std::vector<std::string>{"120"});
}

TEST_F(TrsrvTest, CounterFilesAreMadeOnlyForAFewProductsOfAFolder) {
  int made = 0;
  // Twenty different products ask for a counter. Only the replies that grant one are counted, to
  // be compared with the files found in the folder.
  for (int i = 0; i < 20; ++i)
    if (Ask({"MS2", "AUTOINC", root, "Ivanov", "P" + std::to_string(i)}) == "OK" + kSep + "0") made++;
  int files = 0;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((root + "\\TRSRV.*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    // FindFirstFile has already delivered the first match, so it is counted before the next is
    // fetched.
    do files++;
    while (FindNextFileA(h, &found));
    FindClose(h);
  }
  // The limit is reached at 8: the replies and the files must agree, so a refused product leaves
  // no file behind. TRSRV.TR is made only by the request further down and comes on top of these.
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
  // The first call only reports the size needed. The extra byte keeps the buffer from being empty
  // when there is nothing to report.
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
  // Without a limit of 20 seconds a server that neither answers nor closes would hang the test.
  // When it expires, recv returns an error and the loop ends with the reply collected so far.
  DWORD ms = 20000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&ms, sizeof ms);
  send(s, (request + '\0').data(), (int)request.size() + 1, 0);
  std::string reply;
  char buf[512];
  // Reads until the server closes the connection, so the refusal is complete even if it arrives in
  // several parts.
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
  // The flag tells the two directions apart: false for frames to the server, true for frames from
  // it. The sealed bytes are kept because the same ones are sent again below.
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
  // Asked twice because a second request needs a fresh seal; repeating the first frame would end
  // the connection, as shown above.
  EXPECT_EQ(right.Request(server.Port(), request), "0");
}

// Idle connections that never prove the secret, from one address and from
// many (one machine may speak from every loopback address): the places they
// take are given to newcomers, the oldest first, so a workstation with the
// secret gets in however often the flood is renewed.
TEST(TrsrvSecret, AFloodOfIdleConnectionsLeavesAWorkstationWithTheSecretIn) {
  TempFolder temp;
  std::string root = temp.Ansi("db");
  CreateDirectoryA(root.c_str(), nullptr);
  Server server(temp.Ansi(), {root}, "s3cret word");
  ASSERT_TRUE(server.Start()) << server.Log();
  SockClient right(temp.Ansi(), "trsockR", "s3cret word");
  const std::string request = "GETAUTOINC" + kSep + root + kSep + "U";
  struct Case {
    int addresses;
    int each;
  } cases[] = {{1, 1010}, {138, 8}};
  for (const Case& c : cases) {
    for (int round = 0; round < 2; ++round) {
      // More idle connections than the server takes in all.
      std::vector<std::unique_ptr<RawConnection>> flood;
      for (int a = 0; a < c.addresses; ++a)
        for (int i = 0; i < c.each; ++i) {
          // The address is the one the connection comes from, counted up from 127.0.0.2. With 138
          // addresses it runs to 127.0.0.139.
          flood.push_back(std::make_unique<RawConnection>(server.Port(), 0x7F000002 + a));
          ASSERT_TRUE(flood.back()->Connected()) << a << " " << i;
        }
      // Forces a new connection, so the workstation really has to get in through the flood and
      // cannot use a place it already has.
      right.disconnect();
      EXPECT_EQ(right.Request(server.Port(), request), "0") << c.addresses << " addresses, round " << round;
      // Every connection that never proves the secret is closed by the server.
      int open = 0;
      for (auto& f : flood)
        if (f->Receive(60000) != "(closed)") open++;
      EXPECT_EQ(open, 0);
    }
  }
  // No disconnect comes before this request, unlike those in the loop.
  EXPECT_EQ(right.Request(server.Port(), request), "0") << "the proved connection outlived the floods";
  EXPECT_TRUE(server.Running());
}

// One connection's record locks are bounded (a refusal that says why, in both
// protocols) and go with the connection, so floods of locks repeated on new
// connections leave the lock table as it was.
TEST_F(TrsrvTest, AConnectionsLocksAreBoundedAndGoWithIt) {
  constexpr int kLimit = 10000;
  auto lock = [&](int id) { return "LOCK" + kSep + root + kSep + "Flood" + kSep + "HOZOP" + kSep + std::to_string(id); };
  for (int round = 0; round < 2; ++round) {
    {
      RawConnection flood(server->Port());
      ASSERT_TRUE(flood.Connected());
      // Sent all at once: the server reads them in order from the stream.
      std::string burst;
      // The zero after each request is added by hand because the whole burst goes out raw. It
      // holds 10001 requests for different records, one more than the limit.
      for (int id = 1; id <= kLimit + 1; ++id) burst += lock(id) + '\0';
      flood.SendRaw(burst);
      int granted = 0;
      std::string last;
      // As many replies are read as requests were sent, so last ends up with the answer to number
      // 10001, the refused one.
      for (int i = 0; i < kLimit + 1; ++i)
        if ((last = flood.Receive()) == "OK") granted++;
      EXPECT_EQ(granted, kLimit);
      EXPECT_EQ(last.compare(0, 6, trwire::Ru("Сервер")), 0) << last;
      EXPECT_NE(last.find(std::to_string(kLimit)), std::string::npos) << last;
      // The other protocol's words for the same refusal.
      flood.Send(trwire::JoinFields({"MS2", "LOCK", root, "Flood", "0", "PROVOD", "1"}));
      EXPECT_EQ(flood.Receive().compare(0, 4, "ERR" + kSep), 0);
      // A record held already is still answered; a release makes room for one more.
      flood.Send(lock(5));
      EXPECT_EQ(flood.Receive(), "OK");
      // Traces the count: releasing record 5 leaves 9999 locks, record 10002 fills the place
      // again, and 10003 is refused.
      flood.Send("LOCK" + kSep + root + kSep + "Flood" + kSep + "HOZOP" + kSep + "0" + kSep + "5");
      EXPECT_EQ(flood.Receive(), "OK");
      flood.Send(lock(kLimit + 2));
      EXPECT_EQ(flood.Receive(), "OK");
      flood.Send(lock(kLimit + 3));
      EXPECT_NE(flood.Receive(), "OK");
      // Record 7 is still Flood's, while 5 was released above and is free for others.
      EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "HOZOP", "7"}), "LOCK#Flood");
      EXPECT_EQ(Ask({"MS2", "LOCK", root, "Ivanov", "0", "HOZOP", "5"}), "OK" + kSep + "1");
      // Must be given back, or the second round would find record 5 taken and fall one short of
      // its 10000 grants.
      EXPECT_EQ(Ask({"LOCK", root, "Ivanov", "HOZOP", "0", "5"}), "OK");
    }
    // The flood's connection ended: its locks go as soon as the server sees it.
    std::string held;
    // LOCKED only asks who holds the record. A LOCK request here would take record 7 itself and
    // spoil the count of the next round.
    for (int i = 0; i < 200 && (held = Ask({"LOCKED", root, "Ivanov", "HOZOP", "7"})) != "NONE"; ++i) Sleep(50);
    EXPECT_EQ(held, "NONE");
  }
  EXPECT_NE(server->Log().find("locks refused"), std::string::npos) << server->Log();
}

// A client's SELECT (or a change over one) that runs past the request's time or
// memory limit is stopped and answered to that client alone; the honest
// workstation's locks, identifiers, changes through the server and writes of
// its own to the same table go on meanwhile.
TEST_F(TrsrvTest, AHeavyQueryIsStoppedAndTheOthersAreServedMeanwhile) {
  {
    Tables t(root);
    ASSERT_EQ(t.Sql("CREATE TABLE HOZOP (OPER_NUMB INTEGER, NAME CHAR(40), PRIMARY KEY (OPER_NUMB))"), kDbeOk);
    for (int id = 1; id <= 400; ++id)
      ASSERT_EQ(t.Sql("INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (" + std::to_string(id) + ", 'operation " +
                      std::to_string(id) + " of the journal')"),
                kDbeOk);
  }
  // Four times the same table of 400 rows makes 400 to the fourth power, 25.6 billion rows, far
  // more than a request can finish within its limits.
  const std::string join4 = "SELECT a.OPER_NUMB, b.OPER_NUMB, c.NAME, d.NAME FROM HOZOP a, HOZOP b, HOZOP c, HOZOP d";
  const std::string stopped = trwire::Ru("запрос остановлен");
  // The load takes different forms: a huge answer to a file, a sort that must gather everything
  // first, a DELETE whose subquery never finds a row because sums of keys from 1 up are not below
  // 0, and a sorted query in the other protocol.
  const std::vector<std::string> heavy[] = {
      {"SAVERESULT", root, "Hostile", join4, root + "\\HEAVY.DB", "PARADOX"},
      {"SAVERESULT", root, "Hostile", join4 + " ORDER BY d.NAME, c.NAME, b.OPER_NUMB"},
      {"EXECSQL", root, "Hostile",
       "DELETE FROM HOZOP WHERE OPER_NUMB IN (SELECT a.OPER_NUMB FROM HOZOP a, HOZOP b, HOZOP c, HOZOP d "
       "WHERE a.OPER_NUMB + b.OPER_NUMB + c.OPER_NUMB + d.OPER_NUMB < 0)"},
      {"MS2", "SAVERESULT", root, "Hostile", join4 + " ORDER BY d.NAME, c.NAME", "", "PARADOX"},
  };
  // Starts the count at 400 + 1, so every identifier the workstation gets in the loop must be
  // above 401.
  ASSERT_EQ(Ask({"CALCAUTOINC", root, "Ivanov", kKeyList}), "401");
  SockClient hostileLink(temp.Ansi(), "trsockH");
  std::vector<std::string> answers;
  // Atomic because the main loop reads it while the other thread is at work. The answers need no
  // such protection, as they are read only after the join.
  std::atomic<bool> done{false};
  std::thread hostile([&] {
    for (const auto& request : heavy) answers.push_back(Ask(request, &hostileLink));
    done = true;
  });
  // The workstation's own engine waits for a write lock as the program's does.
  Tables own(root);
  // The server's inserts and this engine's updates go to the same table, so either may briefly
  // find it locked by the other.
  DbeSetLockRetry(3000);
  int rounds = 0;
  std::vector<std::string> failures;
  // Each round does what a workstation does: fetch an identifier, lock that record, insert the row
  // through the server and change it through its own engine. The values are collected rather than
  // checked at once, so the hostile thread is always joined.
  while (!done) {
    ++rounds;
    std::string id = Ask({"GETAUTOINC", root, "Ivanov"});
    std::string lock = Ask({"LOCK", root, "Ivanov", "HOZOP", id});
    std::string change = Ask({"EXECSQL", root, "Ivanov", "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (" + id + ", 'served')"});
    DbeResult write = own.Sql("UPDATE HOZOP SET NAME = 'own' WHERE OPER_NUMB = " + id);
    if (atoi(id.c_str()) <= 401 || lock != "OK" || change != "0" || write != kDbeOk)
      failures.push_back(id + " " + lock + " " + change + " " + std::to_string(write));
  }
  hostile.join();
  EXPECT_GT(rounds, 0);
  // The message is evaluated only when the check fails, and then there is a first entry to show.
  EXPECT_TRUE(failures.empty()) << failures.size() << " rounds of " << rounds << " failed, first: " << failures[0];
  ASSERT_EQ(answers.size(), 4u);
  for (int i : {0, 1}) EXPECT_EQ(answers[i].compare(0, 6, trwire::Ru("Сервер")), 0) << answers[i];
  for (int i : {0, 1}) EXPECT_NE(answers[i].find(stopped), std::string::npos) << answers[i];
  EXPECT_TRUE(answers[2] == std::to_string(kDbeErrTimeLimit) || answers[2] == std::to_string(kDbeErrNoMemory))
      << answers[2];
  EXPECT_EQ(answers[3].compare(0, 4, "ERR" + kSep), 0) << answers[3];
  EXPECT_NE(answers[3].find(stopped), std::string::npos) << answers[3];
  EXPECT_FALSE(Exists((root + "\\HEAVY.DB").c_str())) << "no half of an answer is kept";
  EXPECT_NE(server->Log().find("stopped at the"), std::string::npos) << server->Log();
  // The stopped DELETE has taken none of the original rows with it.
  EXPECT_EQ(own.Column("SELECT COUNT(*) FROM HOZOP WHERE OPER_NUMB <= 400"), std::vector<std::string>{"400"});
  // Each round added one row and renamed it, so the number of such rows equals the number of
  // rounds: nothing was lost or left half done.
  EXPECT_EQ(own.Column("SELECT COUNT(*) FROM HOZOP WHERE NAME = 'own'"), std::vector<std::string>{std::to_string(rounds)});
  // The limits are the request's: the next one runs whole.
  EXPECT_EQ(Ask({"SAVERESULT", root, "Hostile", "SELECT COUNT(*) FROM HOZOP a, HOZOP b", root + "\\PAIRS.DB", "PARADOX"},
                &hostileLink),
            "1");
  EXPECT_TRUE(server->Running());
}

//--- A program in the server's place

// Answers every frame of every connection in one way, and keeps what came.
class FakeServer {
 public:
  // answer: the reply to a frame's text (the first is HELLO).
  explicit FakeServer(std::function<std::string(const std::string&)> answer) : answer_(std::move(answer)) {
    // The listener exists before the thread starts, so the port is known as soon as the
    // constructor returns and the thread finds a valid socket.
    listener_ = ListenOnFreePort(&port_);
    thread_ = std::thread([this] {
      for (;;) {
        // Connections are served one after another. Closing the listener in the destructor makes
        // accept fail, and this is how the thread ends.
        SOCKET s = accept(listener_, nullptr, nullptr);
        if (s == INVALID_SOCKET) return;
        trwire::FrameReader reader(s);
        std::string frame;
        while (reader.Next(&frame, 4096, 20000, 20000) == trwire::RecvResult::Frame) {
          {
            // The frame is recorded before it is answered, so a client that has its reply will
            // find its request in Frames. The lock covers only the list and not the sending.
            std::lock_guard<std::mutex> hold(mutex_);
            frames_.push_back(frame);
          }
          if (!trwire::SendFrame(s, answer_(frame))) break;
        }
        closesocket(s);
      }
    });
  }
  ~FakeServer() {
    // The order matters: the join would never return while the thread still waits in accept.
    closesocket(listener_);
    thread_.join();
  }
  int Port() const { return port_; }
  std::vector<std::string> Frames() {
    // Hands out a copy, so the caller can go through it while the thread adds more.
    std::lock_guard<std::mutex> hold(mutex_);
    return frames_;
  }

 private:
  std::function<std::string(const std::string&)> answer_;
  SOCKET listener_;
  int port_ = 0;
  // The thread is started in the constructor's body, when the mutex and the list declared after it
  // already exist.
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> frames_;
};

// With a secret the client libraries trust only a server that proves it: a
// program that says "OK" to everything, one that asks for the secret without
// proving it, one that proves another secret and one that replays a real
// server's proof are refused before anything is sent to them, with a message
// naming the address. Without a secret the greeting is as it always was.
TEST(TrsockSecret, AClientWithASecretRefusesAServerThatDoesNotProveIt) {
  TempFolder temp;
  std::string root = temp.Ansi("db");
  CreateDirectoryA(root.c_str(), nullptr);
  const std::string secret = "s3cret word";
  // A real server's answer to a greeting, as one who listened would keep it.
  std::string recorded;
  {
    Server server(temp.Ansi(), {root}, secret);
    ASSERT_TRUE(server.Start()) << server.Log();
    RawConnection c(server.Port());
    // This greeting carries a random value of the client's, here 32 letters a, and the server's
    // proof is made for exactly that value.
    c.Send("HELLO" + kSep + std::string(32, 'a'));
    recorded = c.Receive();
    ASSERT_EQ(trwire::SplitFields(recorded).size(), 3u) << recorded;
  }
  // The greeting is captured by copy because the returned function is called later, from the false
  // server's thread.
  auto replyTo = [](std::string greeting) {
    return [greeting](const std::string& frame) { return frame.compare(0, 5, "HELLO") == 0 ? greeting : "OK"; };
  };
  const std::string nonce(32, '7');
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> answer;
  } cases[] = {
      {"says OK to everything", [](const std::string&) { return std::string("OK"); }},
      {"asks for the secret without proving it", replyTo("AUTH" + kSep + nonce)},
      {"proves another secret",
       [&](const std::string& frame) {
         // f[1] is the value the client sent in its greeting. The proof is computed correctly over
         // both values, but with another secret, so only the secret can give it away.
         std::vector<std::string> f = trwire::SplitFields(frame);
         if (f[0] != "HELLO" || f.size() != 2) return std::string("OK");
         return trwire::JoinFields({"AUTH", nonce, trwire::ServerProof("other", f[1], nonce)});
       }},
      {"replays a real server's proof", replyTo(recorded)},
  };
  SockClient sock(temp.Ansi(), "trsockS", secret);
  ASSERT_TRUE(sock.Loaded());
  // Finds the copy that SockClient has loaded under this name, so the error is read from the same
  // instance that failed. The client must therefore be created first.
  auto lastError = reinterpret_cast<decltype(&TrSocketLastError)>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA((temp.Ansi() + "\\trsockS.dll").c_str()), "TrSocketLastError")));
  ASSERT_TRUE(lastError);
  std::string cln = temp.Ansi("mels2clnS.dll");
  CopyFileA(Bin("mels2cln.dll").c_str(), cln.c_str(), FALSE);
  {
    // The settings file bears the name of the copied library. The stream is a temporary that
    // closes at the end of the statement, so the text is on disk before the library is loaded.
    std::ofstream(temp.Ansi("mels2clnS.ini")) << "[Server]\nSecret=" << secret << "\n";
  }
  HMODULE m = LoadLibraryA(cln.c_str());
  ASSERT_TRUE(m);
  auto init = (decltype(&ms2_Init))(void*)GetProcAddress(m, "ms2_Init");
  auto clnError = (decltype(&ms2_LastError))(void*)GetProcAddress(m, "ms2_LastError");
  ASSERT_TRUE(init && clnError);
  for (const Case& c : cases) {
    // A new false server on its own port for each case, so the address expected in the message and
    // the recorded frames belong to this case alone.
    FakeServer fake(c.answer);
    std::string where = "127.0.0.1:" + std::to_string(fake.Port());
    EXPECT_EQ(sock.connect("127.0.0.1", fake.Port()), -1) << c.what;
    char text[1024] = {};
    EXPECT_GT(lastError(text, sizeof text), 0) << c.what;
    EXPECT_NE(std::string(text).find(where), std::string::npos) << c.what << ": " << text;
    EXPECT_EQ(sock.Request(fake.Port(), "LOCK" + kSep + root + kSep + "U" + kSep + "HOZOP" + kSep + "1"), "(failed)");
    EXPECT_EQ(init("127.0.0.1", fake.Port()), 0) << c.what;
    EXPECT_EQ(clnError(text, sizeof text), 1);
    EXPECT_NE(std::string(text).find(where), std::string::npos) << c.what << ": " << text;
    // Only greetings reached it: no answer to its challenge, no request.
    for (const std::string& frame : fake.Frames()) EXPECT_EQ(frame.compare(0, 5, "HELLO"), 0) << c.what << ": " << frame;
  }
  FreeLibrary(m);
  // Without a secret nothing changed: a bare greeting, and "OK" is taken.
  FakeServer plain([](const std::string&) { return std::string("OK"); });
  SockClient open(temp.Ansi(), "trsockO");
  EXPECT_EQ(open.Request(plain.Port(), "GETAUTOINC" + kSep + root + kSep + "U"), "OK");
  // Compared as a whole: without a secret the greeting has no random value attached.
  EXPECT_EQ(plain.Frames().at(0), "HELLO");
}

}  // namespace

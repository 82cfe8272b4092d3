// The table layer against the real lock and counter server (trsrv.exe on a
// free port of 127.0.0.1, started and stopped by its process), through the
// socket library and through the database-server client library.
#include <winsock2.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "DbTestTable.h"
#include "ModalScript.h"
#include "Relay.h"
#include "core/Text1251.h"
#include "database/ClnServer.h"
#include "database/LockServer.h"
#include "database/NetSettings.h"
#include "database/TEventNetTable.h"

namespace {

using dbtest::DbTableTest;

// The lock test sets both variables just before it starts a second copy of this executable and
// clears them right after. A child gets the environment as it stands at CreateProcess, so
// LockHolderChild finds them there and skips itself when either is absent.
constexpr const char* kChildFolder = "TRW_LOCK_CHILD_FOLDER";
constexpr const char* kChildPort = "TRW_LOCK_CHILD_PORT";

// The operations table as far as the server's counter needs it.
class THozRec : public TDbRecord {
 public:
  PStr name;
  // The record's own field goes first, then the base class's; && means that a NAME that can't be
  // put ends the call with false and the base is not asked.
  bool PutFields(TDbTable* t, TRecordContext& c) override {
    return PutStrField(t, c, "NAME", name) && TDbRecord::PutFields(t, c);
  }
};

class THozTable : public TDbTable {
 public:
  THozTable(DbeDatabase* db, uint16_t flags) : TDbTable(db, PStr("HOZOP"), flags | tfQuietCreate) {
    KeyCursorNumber = 0;
  }
  // Without a context the result is a blank record: NAME is read only when c is given. The caller
  // owns the record.
  TDbRecord* NewRecordFromCursor(TRecordContext* c) override {
    auto* r = new THozRec;
    r->InitFields();
    r->InitFromCursor(this, c);
    if (c) GetStrField(this, *c, "NAME", r->name);
    return r;
  }
  TFieldDef* FieldDefs() override {
    TFieldDef* d = AddFieldDef("NAME", kFldZString, 40, nullptr);
    return AddFieldDef("OPER_NUMB", kFldInt32, 0, d, kFieldKey);
  }
  // One unique index, number 0, on field 1; false for any other i says that there are no more.
  bool IndexDefs(int i, uint16_t& field, bool& unique, uint16_t, std::string&) override {
    if (i != 0) return false;
    field = 1;
    unique = true;
    return true;
  }
};

// Binding with port 0, left by the zeroed address, makes the system pick a free port, and
// getsockname tells which. This also does the process's WSAStartup, so it has to run before
// Accepts.
int FreePort() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int length = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &length);
  // The socket is closed before the number is used, as trsrv must bind the same port itself.
  closesocket(s);
  return ntohs(addr.sin_port);
}

// A connection that succeeds means that somebody listens on the port; it is dropped at once. Each
// probe takes a new socket.
bool Accepts(int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<u_short>(port));
  bool up = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  closesocket(s);
  return up;
}

// TRW_BIN wins when set; otherwise the folder of the running executable is taken, so
// "C:\b\tests.exe" gives "C:\b", with no backslash at the end.
std::string BinFolder() {
  const char* bin = getenv("TRW_BIN");
  if (bin) return bin;
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string path = exe;
  return path.substr(0, path.find_last_of('\\'));
}

// A process of ours, ended by its handle.
class TProcess {
 public:
  // The command line is taken by value because CreateProcessA wants a writable buffer. No program
  // name is passed apart, so the first word of the line names it, and callers must quote a path
  // that may hold spaces.
  bool Start(std::string commandLine) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    started_ = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
    return started_;
  }
  // A wait of 0 ms only asks: a process handle is signalled once the process has ended, so a
  // timeout means that it still runs.
  bool Running() const { return started_ && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
  // TerminateProcess returns before the process is gone, hence the wait. Clearing started_ makes a
  // second call, such as the destructor's after an explicit Kill, do nothing, so the handles are
  // closed once.
  void Kill() {
    if (!started_) return;
    TerminateProcess(pi_.hProcess, 1);
    WaitForSingleObject(pi_.hProcess, INFINITE);
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
    started_ = false;
  }
  ~TProcess() { Kill(); }

 private:
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

// Settings start from the defaults so that nothing stays from an earlier call, and are complete
// before the library is loaded. The tests use version 1 for the socket functions and 2 for the
// client library.
void OpenNet(int port, int version) {
  NetSettings = TNetSettings();
  NetSettings.UseServer = true;
  NetSettings.ServerPort = port;
  NetSettings.ServerVer = version;
  LoadServerLibrary();
}

class ServerLiveTest : public DbTableTest {
 protected:
  void SetUp() override {
    DbTableTest::SetUp();
    port = FreePort();
    std::string ini = "[Server]\r\nAddress=127.0.0.1\r\nPort=" + std::to_string(port) + "\r\n[Roots]\r\nRoot1=" + dir + "\r\n";
    // Binary mode, because the text already holds its own \r\n.
    FILE* f = fopen((dir + "\\trsrv.ini").c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(ini.data(), 1, ini.size(), f);
    fclose(f);
    ASSERT_TRUE(StartServer()) << "trsrv did not start";
    journal = Make<TEventNetTable>(uint16_t(tfCursorMode | tfQuietCreate));
    ASSERT_TRUE(journal);
    // EventNetDb is a plain global pointer to the journal that this fixture owns, so TearDown
    // clears it before the delete.
    EventNetDb = journal;
    SetTableServices(NetTableServices());
  }
  // The client side is let go while the server still runs, and the server is ended before the base
  // class tears down, since its ini file and root are in the test's folder.
  void TearDown() override {
    FreeServerLibrary();
    NetSettings = TNetSettings();
    EventNetDb = nullptr;
    delete journal;
    server.Kill();
    DbTableTest::TearDown();
  }
  // Polls up to 300 times with 50 ms between, about 15 seconds, and gives up early if the process
  // has ended by itself.
  bool StartServer() {
    if (!server.Start("\"" + BinFolder() + "\\trsrv.exe\" \"" + dir + "\\trsrv.ini\"")) return false;
    bool up = false;
    for (int i = 0; i < 300 && !up && server.Running(); ++i) {
      up = Accepts(port);
      if (!up) Sleep(50);
    }
    return up;
  }
  // A restart: the connections to the old server, and their locks, are gone.
  bool RestartServer() {
    server.Kill();
    // Waits up to about 10 seconds until nobody answers on the port; otherwise the probe in
    // StartServer could take the old server's socket for the new server.
    for (int i = 0; i < 200 && Accepts(port); ++i) Sleep(50);
    return StartServer();
  }
  int port = 0;
  TProcess server;
  TEventNetTable* journal = nullptr;
};

TEST_F(ServerLiveTest, TheServersCounterStartsAboveTheTablesAndServesBothClients) {
  THozTable* table = Make<THozTable>(uint16_t(tfServerMode));
  ASSERT_TRUE(table);
  // The largest key is 120, so the counter has to begin at 121. Each request takes one number: 121
  // and 122 here, 123 for the insert, 124 for the second client.
  ASSERT_EQ(ExecSqlDirect(db, "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (120, 'old')"), 0);
  TModalRecorder boxes;
  OpenNet(port, 1);
  // No counter yet: "0", then the counter is computed from the tables.
  EXPECT_EQ(SockGetAutoInc(), 121);
  EXPECT_EQ(SockGetAutoInc(), 122);
  THozRec r;
  r.InitFields();
  r.name = PStr("new");
  EXPECT_EQ(table->Insert(&r), 0);
  EXPECT_EQ(GetLastInsertedId(table), 123);
  // The row was written by the server, so this table's cursors are reread before the search.
  RereadCursors(table);
  auto* stored = static_cast<THozRec*>(table->FindByKey(123, 0));
  ASSERT_TRUE(stored) << "the server stored the row";
  EXPECT_EQ(stored->name.View(), "new");
  delete stored;
  // The new key came from the server, and the local journal got no record of the insert.
  EXPECT_EQ(GetRecordCount(journal), 0u);
  FreeServerLibrary();

  OpenNet(port, 2);
  ASSERT_TRUE(IsClnLoaded());
  EXPECT_EQ(ServerGetAutoInc(PStr("HOZOP"), 1), 124);
  EXPECT_EQ(ServerExecSql(PStr("HOZOP"), 125, "DELETE FROM HOZOP WHERE OPER_NUMB=120"), 0);
  RereadCursors(table);
  // Of rows 120 and 123 the delete leaves only 123.
  EXPECT_EQ(GetRecordCount(table), 1u);
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Last().text;
  delete table;
}

// Run as a child: another workstation holding a record lock on the server.
TEST(LockHolderChild, HoldsRecordFive) {
  const char* folder = getenv(kChildFolder);
  const char* port = getenv(kChildPort);
  if (!folder || !port) GTEST_SKIP() << "runs only as another workstation";
  ASSERT_TRUE(StartDbEngine());
  // The parent test expects this name as the holder of the lock.
  DbeSetNetUserName("holder");
  DbeDatabase* db = nullptr;
  ASSERT_TRUE(OpenDbHandle(db, PStr(folder), false));
  auto* journal = NewObj<TEventNetTable>(db, uint16_t(tfCursorMode | tfQuietCreate));
  ASSERT_TRUE(journal);
  EventNetDb = journal;
  OpenNet(atoi(port), 1);
  PStr name("HOZOP");
  ASSERT_TRUE(ServerLock(name, 5, 0));
  // The parent waits for this file to exist, so it may be created only after the lock is held; its
  // content doesn't matter.
  HANDLE ready = CreateFileA((std::string(folder) + "\\ready_holder").c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_ALWAYS, 0, nullptr);
  CloseHandle(ready);
  Sleep(INFINITE);  // until killed
}

TEST_F(ServerLiveTest, ALockHeldElsewhereNamesItsHolderAndIsFreedWithItsProcess) {
  THozTable* table = Make<THozTable>(uint16_t(tfServerMode));
  ASSERT_TRUE(table);
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  SetEnvironmentVariableA(kChildFolder, dir.c_str());
  SetEnvironmentVariableA(kChildPort, std::to_string(port).c_str());
  TProcess holder;
  bool started = holder.Start(std::string("\"") + exe + "\" --gtest_filter=LockHolderChild.HoldsRecordFive");
  // The child has its own copy by now; cleared here, before the ASSERT, so that the variables
  // don't stay set if the start failed.
  SetEnvironmentVariableA(kChildFolder, nullptr);
  SetEnvironmentVariableA(kChildPort, nullptr);
  ASSERT_TRUE(started);
  std::string ready = dir + "\\ready_holder";
  // Waits up to about a minute, and stops at once if the child ends without having made the file.
  for (int i = 0; i < 600 && holder.Running() && GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(100);
  ASSERT_NE(GetFileAttributesA(ready.c_str()), INVALID_FILE_ATTRIBUTES) << "the holder did not lock";

  OpenNet(port, 1);
  THozRec r;
  r.InitFields();
  // No row 5 or 6 is stored in the table: the lock goes by the table and the record's Id, so
  // setting Id and Owner is enough.
  r.Id = 5;
  r.Owner = table;
  PStr name;
  EXPECT_FALSE(LockRecord(table, &r, name, 63));
  EXPECT_EQ(name.View(), "holder");
  PStr other;
  r.Id = 6;
  EXPECT_TRUE(LockRecord(table, &r, other, 63)) << "another record is free";
  EXPECT_TRUE(UnlockRecord(table, &r));

  holder.Kill();
  r.Id = 5;
  bool granted = false;
  // The server may need a moment to notice that the holder's connection is gone, so the lock is
  // asked for again for up to about 10 seconds.
  for (int i = 0; i < 100 && !granted; ++i) {
    granted = LockRecord(table, &r, name, 63);
    if (!granted) Sleep(100);
  }
  EXPECT_TRUE(granted) << "still held by " << name.View();
  EXPECT_TRUE(UnlockRecord(table, &r));
  delete table;
}

// A record lock lives with the connection that took it: after the server was
// restarted the workstation's kept connection is opened anew without it, and a
// store or delete of the record locked before is refused and told, through
// either client library.
TEST_F(ServerLiveTest, AStoreUnderALockLostWithTheConnectionIsRefusedAndTold) {
  THozTable* table = Make<THozTable>(uint16_t(tfServerMode));
  ASSERT_TRUE(table);
  ASSERT_EQ(ExecSqlDirect(db, "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (5, 'old')"), 0);
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    // The workstation reaches the server through a relay that drops its
    // connection when the server goes, as a real restart does (a killed
    // server's sockets can stay open under Wine).
    Relay network(port);
    // The client gets the relay's port, not the server's, so that Cut can break its connection.
    OpenNet(network.Port(), version);
    THozRec r;
    r.InitFields();
    r.Id = 5;
    r.Owner = table;
    PStr holder;
    ASSERT_TRUE(LockRecord(table, &r, holder, 63));
    {
      // This recorder ends with its block, so the count of one message further down belongs to the
      // refused store alone.
      TModalRecorder boxes;
      r.name = PStr("mine");
      EXPECT_TRUE(table->Update(&r)) << "the lock is still held";
      EXPECT_TRUE(boxes.Shown().empty()) << boxes.Last().text;
    }
    // The server is up again before the connection is cut, so the client's next call can connect
    // anew and meets a server that knows nothing of the lock.
    ASSERT_TRUE(RestartServer());
    network.Cut();
    TModalRecorder boxes;
    r.name = PStr("over another's");
    EXPECT_FALSE(table->Update(&r));
    // The first refusal shows one message and the record in the table stays "mine", though r now
    // holds another name.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Last().text.find("блокировка записи снята"_ru), std::string::npos) << boxes.Last().text;
    EXPECT_FALSE(table->Update(&r)) << "asked again, still refused";
    EXPECT_FALSE(table->Delete(&r, true));
    RereadCursors(table);
    std::unique_ptr<TDbRecord> stored(table->FindByKey(5, 0));
    ASSERT_TRUE(stored);
    EXPECT_EQ(static_cast<THozRec*>(stored.get())->name.View(), "mine");
    // Giving up the lock is still answered with true, though it went with the old server.
    EXPECT_TRUE(UnlockRecord(table, &r));
    // Freed while the relay still exists and before the next pass loads the other version.
    FreeServerLibrary();
  }
  delete table;
}

}  // namespace

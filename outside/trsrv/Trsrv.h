#pragma once
// trsrv.exe: the lock and counter server, shared by the parts of the program.
//
// Settings file (INI; the first argument, else "trsrv.ini" beside trsrv.exe):
//   [Server]
//   Address=127.0.0.1   listening address (default this machine only; 0.0.0.0 every address)
//   Port=85             listening port
//   Secret=             shared secret; when set every connection must prove it,
//                       without it only connections of this machine are served
//   [Roots]
//   Root1=D:\BUH        database folders are served only inside these folders
//   Root2=\\SRV\DATA    (any key names; one folder a line)
#include <winsock2.h>

#include <cstdint>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "dbengine/DbEngine.h"
#include "outside/trwire/Wire.h"

namespace trsrv {

struct Settings {
  std::string address = "127.0.0.1";
  int port = 85;
  std::string secret;
  std::vector<std::string> roots;  // as the server resolves them, upper case, with a closing backslash
  std::string tempFolder;          // the server's own: answers and results without a folder
};
// False with the reason when the file gives no usable root or port.
bool LoadSettings(const std::string& file, Settings* settings, std::string* why);

// A database folder the server serves.
struct DbFolder {
  std::string path;  // as the server opens it
  std::string key;   // the same for every name of one folder
};
// The folder of a request, when it lies inside a root (why tells otherwise).
bool ResolveFolder(const Settings& settings, const std::string& folder, DbFolder* out, std::string* why);
// Where a result table may be written: a bare name in the server's temporary
// folder, a full name inside a root; never over one of the program's tables.
bool ResolveResultFile(const Settings& settings, const std::string& file, const std::string& driver,
                       std::string* path, std::string* why);

//--- SQL texts a client may send
// The tables whose changes go through the server: the accounting tables that
// share the one identifier sequence.
bool IsServedTable(const std::string& name);
// An INSERT, UPDATE or DELETE on a served table: the statement as the server
// writes it again from the pieces it checked (every literal quoted anew).
bool CheckChangeSql(const std::string& sql, std::string* out, std::string* why);
// One SELECT over tables of the database folder (names without folders).
bool CheckSelectSql(const std::string& sql, std::string* out, std::string* why);
// The tables a SELECT of a client may read: tables of the database folder
// (names without folders), never the users table.
bool IsReadableTable(const std::string& name);
// "TABLE:FIELD,TABLE:FIELD[.]" of CALCAUTOINC: the pairs, names of words only,
// served tables only.
bool ParseKeyList(const std::string& list, std::vector<std::pair<std::string, std::string>>* pairs,
                  std::string* why);

//--- Identifier counters, one per database folder and product, kept in the folder
class Counters {
 public:
  ~Counters();
  // The next identifier; 0 when the folder has no counter yet; -1 on failure.
  int64_t Next(const DbFolder& folder, const std::string& product, std::string* why);
  // Starts the counter at least at floor and hands out its next identifier.
  int64_t Recompute(const DbFolder& folder, const std::string& product, int64_t floor, std::string* why);

 private:
  // Products a folder may have counters of: a client cannot make the server
  // create and keep open a file for every name it invents.
  static constexpr int kMaxProducts = 8;
  struct Counter {
    HANDLE file = INVALID_HANDLE_VALUE;
    bool known = false;  // holds a stored value
    int64_t last = 0;    // the last identifier handed out
    int64_t limit = 0;   // stored: no identifier up to it is handed out again
  };
  Counter* Find(const DbFolder& folder, const std::string& product, std::string* why);
  int64_t HandOut(Counter* c, int64_t id, std::string* why);
  std::mutex mutex_;
  std::map<std::string, Counter> counters_;
};

//--- Record locks, held by connections
class Locks {
 public:
  // Locks one connection may hold at once: far more than a workstation takes,
  // few enough that no client can grow the server's memory without end.
  static constexpr int kPerConnection = 10000;
  enum class Grant { Yes, HeldByOther, TooMany };
  // Yes when granted (or already held by this connection); else the holder,
  // or TooMany when the connection holds kPerConnection locks already.
  Grant Lock(const std::string& db, const std::string& table, int32_t id, uint64_t conn, const std::string& user,
             std::string* holder);
  // True when this connection holds the record; else its holder, if any. A
  // workstation asks before it stores: its lock is gone when its connection was.
  bool Holds(const std::string& db, const std::string& table, int32_t id, uint64_t conn, std::string* holder);
  // Releases one record (id > 0) or every lock of this connection on the table
  // (id 0); false with the holder when another connection holds the record.
  bool Release(const std::string& db, const std::string& table, int32_t id, uint64_t conn, std::string* holder);
  // A connection is alive from Attach until DropConnection, which drops its locks.
  void Attach(uint64_t conn);
  // The locks of the database whose holders are gone: a running workstation's stay.
  void DropDatabase(const std::string& db);
  void DropConnection(uint64_t conn);

 private:
  struct Holder {
    uint64_t conn;
    std::string user;
  };
  using Key = std::tuple<std::string, std::string, int32_t>;
  std::mutex mutex_;
  std::map<Key, Holder> held_;
  std::map<uint64_t, int> live_;  // connections alive, with the number of locks each holds
};

//--- Turns at the engine
// One caller at a time. Among those waiting, the turn goes round the addresses
// (each address's callers in their order), so a machine that keeps sending
// requests delays another machine's by at most one request of its own.
class Turns {
 public:
  void Take(uint32_t peer);
  void Give();

 private:
  struct Waiter {
    bool go = false;
  };
  std::mutex mutex_;
  std::condition_variable cv_;
  bool busy_ = false;
  std::map<uint32_t, std::deque<Waiter*>> waiting_;  // by address
  std::deque<uint32_t> ring_;                        // addresses with callers waiting, next first
};

//--- The engine: one caller at a time, each request within its limits
class Engine {
 public:
  // A request's work on the engine stops after this time or this much more
  // memory, and is answered as failed to its client alone: the read locks of
  // a long SELECT would make the workstations' own writes to its tables fail,
  // and every other request would wait for it.
  static constexpr uint32_t kWorkMs = 2000;
  static constexpr uint64_t kWorkBytes = uint64_t(128) << 20;
  bool Start(const Settings& settings, std::string* why);
  void Stop();
  // Each call waits for the turn of its client's address (peer).
  DbeResult ExecChange(uint32_t peer, const DbFolder& folder, const std::string& sql);
  // The largest value of a field; 0 for an empty or missing table.
  DbeResult MaxKey(uint32_t peer, const DbFolder& folder, const std::string& table, const std::string& field,
                   int64_t* value);
  // Runs a SELECT and keeps its answer as a table file of the driver.
  DbeResult SaveResult(uint32_t peer, const DbFolder& folder, const std::string& select, const std::string& file,
                       const std::string& driver);
  // The failure of a request in the words its client is shown.
  static std::string FailureText(DbeResult code);

 private:
  class Turn;
  DbeDatabase* Database(const DbFolder& folder, DbeResult* code);
  Turns turns_;
  std::map<std::string, DbeDatabase*> databases_;
};

//--- Requests and replies
struct Connection {
  uint64_t id = 0;
  bool authenticated = false;
  uint32_t peer = 0;   // the client's address
  std::string nonce;   // of the AUTH challenge, used once
  std::string clientNonce;  // the client's challenge to the server, when it sent one
  bool close = false;  // end the connection after this reply
  bool toldTooManyLocks = false;  // the log tells it once per connection
  trwire::SessionSeal seal;  // frames after AUTH
};

class Server {
 public:
  explicit Server(const Settings& settings) : settings_(settings) {}
  bool Start(std::string* why);
  // Accepts connections until the listening socket fails.
  void Run();
  // One request frame: its reply.
  std::string Handle(Connection& conn, const std::string& frame);
  void Serve(SOCKET s, uint64_t id, uint32_t peer);
  void Log(const std::string& line);
  // Tells a request's engine answer when it was stopped at its time or memory limit.
  void LogStopped(const Connection& conn, const char* request, DbeResult code);

 private:
  // ResolveFolder, its answers kept a few seconds: resolving a folder costs
  // more than the rest of a request under Wine.
  bool Folder(const std::string& text, DbFolder* out, std::string* why);
  std::string HandlePart(Connection& conn, const std::vector<std::string>& f);
  std::string HandleMs2(Connection& conn, const std::vector<std::string>& f);
  // CALCAUTOINC of both protocols: the counter started above the listed keys.
  int64_t Recount(uint32_t peer, const DbFolder& folder, const std::string& product, const std::string& list,
                  std::string* why);
  // LOCK of both protocols: the grant, logged when refused for the connection's number of locks.
  Locks::Grant Lock(Connection& conn, const DbFolder& folder, const std::string& table, int32_t id,
                    const std::string& user, std::string* holder);
  // Admission. A connection is unproven until it has passed the handshake.
  // One address keeps only a few unproven connections and a bounded number
  // in all; unproven connections in all never take more than kMaxUnproven
  // places, and when no place is left the oldest unproven connection is
  // dropped for the newcomer: a workstation with the secret always gets in.
  bool Admit(SOCKET s, uint64_t id, uint32_t peer);
  void Proven(uint64_t id);
  void Leave(uint64_t id);
  bool DropOldestUnproven();
  struct PeerCount {
    int all = 0;
    int unproven = 0;
  };
  struct Admitted {
    SOCKET socket;
    uint32_t peer;
    bool proven = false;
    bool dropped = false;  // ended by the server for a newcomer; its thread ends soon
  };
  Settings settings_;
  SOCKET listen_ = INVALID_SOCKET;
  Counters counters_;
  Locks locks_;
  Engine engine_;
  std::mutex logMutex_;
  std::mutex foldersMutex_;
  std::map<std::string, std::pair<DbFolder, uint64_t>> folders_;  // request text: folder, when resolved
  std::mutex peersMutex_;
  std::map<uint32_t, PeerCount> peers_;
  std::map<uint64_t, Admitted> admitted_;  // by connection number: the oldest first
  int open_ = 0;                           // connections with a thread, dropped ones too
  int unproven_ = 0;                       // not proven and not dropped
  int dropped_ = 0;                        // dropped, thread not ended yet
};

}  // namespace trsrv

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
#include <map>
#include <mutex>
#include <set>
#include <string>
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
  // True when granted (or already held by this connection); else the holder.
  bool Lock(const std::string& db, const std::string& table, int32_t id, uint64_t conn, const std::string& user,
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
  std::set<uint64_t> live_;
};

//--- The engine: one caller at a time
class Engine {
 public:
  bool Start(const Settings& settings, std::string* why);
  void Stop();
  DbeResult ExecChange(const DbFolder& folder, const std::string& sql);
  // The largest value of a field; 0 for an empty or missing table.
  DbeResult MaxKey(const DbFolder& folder, const std::string& table, const std::string& field, int64_t* value);
  // Runs a SELECT and keeps its answer as a table file of the driver.
  DbeResult SaveResult(const DbFolder& folder, const std::string& select, const std::string& file,
                       const std::string& driver);
  std::string ErrorText(DbeResult code);

 private:
  DbeDatabase* Database(const DbFolder& folder, DbeResult* code);
  std::mutex mutex_;
  std::map<std::string, DbeDatabase*> databases_;
};

//--- Requests and replies
struct Connection {
  uint64_t id = 0;
  bool authenticated = false;
  std::string nonce;   // of the AUTH challenge, used once
  bool close = false;  // end the connection after this reply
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

 private:
  // ResolveFolder, its answers kept a few seconds: resolving a folder costs
  // more than the rest of a request under Wine.
  bool Folder(const std::string& text, DbFolder* out, std::string* why);
  std::string HandlePart(Connection& conn, const std::vector<std::string>& f);
  std::string HandleMs2(Connection& conn, const std::vector<std::string>& f);
  // CALCAUTOINC of both protocols: the counter started above the listed keys.
  int64_t Recount(const DbFolder& folder, const std::string& product, const std::string& list, std::string* why);
  // Connections of one address: all of them, and those not through the handshake yet.
  struct PeerCount {
    int all = 0;
    int pending = 0;
  };
  bool AdmitPeer(uint32_t peer);
  void Authenticated(uint32_t peer);
  void LeavePeer(uint32_t peer, bool pending);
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
};

}  // namespace trsrv

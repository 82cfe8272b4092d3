// Identifier counters, record locks and the engine work of the server.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "outside/trsrv/Trsrv.h"
#include "outside/trwire/Wire.h"

namespace trsrv {

//--- Counters
//
// The counter file "TRSRV.<product>" in the database folder holds one decimal
// number: no identifier up to it is ever handed out again. It is moved ahead
// kReserve identifiers at a time and flushed before any of them is handed out,
// so a server that stops at any moment, and is started again, goes on after it.
// The server keeps the file open without write sharing: a second server on the
// same folder is refused instead of handing out the same identifiers.

namespace {

// A new counter that hands out 1 writes 500 to its file, so the next 499 identifiers need no disk
// write; the price is that a restart skips the unused rest of the block.
constexpr int64_t kReserve = 500;
// 22 columns for the number plus CR and LF. The fixed length lets each write replace the record in
// place.
constexpr DWORD kCounterRecord = 24;

// The product becomes part of a file name and of the counter's key, so only letters, digits and
// the underscore pass, eight at most.
bool ValidProduct(const std::string& p) {
  if (p.empty() || p.size() > 8) return false;
  for (unsigned char ch : p)
    if (!isalnum(ch) && ch != '_') return false;
  return true;
}

// Directories that match the pattern are not counted, and a search that finds nothing or fails
// gives 0.
int CounterFiles(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\TRSRV.*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) n++;
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return n;
}

}  // namespace

Counters::~Counters() {
  for (auto& [key, c] : counters_)
    if (c.file != INVALID_HANDLE_VALUE) CloseHandle(c.file);
}

// Opens the counter file at its first use and keeps it in counters_. The caller must hold mutex_,
// because the map is read and changed here without it. The pointer stays good after the lock ends,
// since entries are not erased. A refusal is not remembered, so the next request tries the file
// again.
Counters::Counter* Counters::Find(const DbFolder& folder, const std::string& product, std::string* why) {
  if (!ValidProduct(product)) {
    *why = trwire::Ru("неверный код продукта");
    return nullptr;
  }
  std::string key = folder.key + "|" + product;
  auto it = counters_.find(key);
  if (it != counters_.end()) return &it->second;
  std::string file = folder.path + "\\TRSRV." + product;
  // The program's own counter is always there to be made.
  if (product != "TR" && GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES &&
      CounterFiles(folder.path) >= kMaxProducts) {
    *why = trwire::Ru("слишком много счётчиков в папке базы, новый не создан: ") + product;
    return nullptr;
  }
  // OPEN_ALWAYS makes a missing file, which is then empty: nothing is read and the counter stays
  // unknown until Recompute.
  HANDLE h = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *why = GetLastError() == ERROR_SHARING_VIOLATION ? trwire::Ru("счётчик базы занят другим сервером: ") + file
                                                      : trwire::Ru("нет доступа к счётчику базы: ") + file;
    return nullptr;
  }
  Counter c;
  c.file = h;
  // One byte longer than the record and zeroed, so strtoll meets a terminator even after a full
  // read.
  char buf[kCounterRecord + 1] = {};
  DWORD got = 0;
  if (ReadFile(h, buf, kCounterRecord, &got, nullptr) && got > 0) {
    char* end = nullptr;
    long long value = strtoll(buf, &end, 10);
    // A damaged record counts as none: the tables' keys give the start again.
    if (end != buf && value > 0 && value <= INT_MAX) {
      c.known = true;
      // The file holds the end of the reserved block, not the last identifier given. If 37 was the
      // last one out and the file says 500, the next is 501, because this run cannot tell which of
      // 38 to 500 were used.
      c.last = c.limit = value;
    }
  }
  return &counters_.emplace(key, c).first->second;
}

// The caller holds mutex_ and passes an id above c->last. On failure neither last nor limit moves,
// so no identifier is lost and the next call tries again.
int64_t Counters::HandOut(Counter* c, int64_t id, std::string* why) {
  if (id > INT_MAX) {
    *why = trwire::Ru("идентификаторы базы исчерпаны");
    return -1;
  }
  // With limit 500, id 501 writes 1000 and then 502 to 1000 pass without a write.
  if (id > c->limit) {
    // Near INT_MAX the block is cut short, so the stored number still passes the range check in
    // Find.
    int64_t limit = std::min<int64_t>(id + kReserve - 1, INT_MAX);
    char record[kCounterRecord + 1];
    snprintf(record, sizeof record, "%-22lld\r\n", (long long)limit);
    DWORD wrote = 0;
    // The steps run in this order and stop at the first failure: the record is written, anything
    // behind it is cut off, and the flush comes last. Only then may limit rise.
    bool ok = SetFilePointer(c->file, 0, nullptr, FILE_BEGIN) == 0 &&
              WriteFile(c->file, record, kCounterRecord, &wrote, nullptr) && wrote == kCounterRecord &&
              SetEndOfFile(c->file) && FlushFileBuffers(c->file);
    if (!ok) {
      *why = trwire::Ru("счётчик базы не записан");
      return -1;
    }
    c->limit = limit;
    c->known = true;
  }
  c->last = id;
  return id;
}

// Returns -1 with a text on failure and 0 when the counter has no start yet; 0 is never an
// identifier, as Recompute begins at 1 or above.
int64_t Counters::Next(const DbFolder& folder, const std::string& product, std::string* why) {
  std::lock_guard<std::mutex> hold(mutex_);
  Counter* c = Find(folder, product, why);
  if (!c) return -1;
  if (!c->known) return 0;
  return HandOut(c, c->last + 1, why);
}

// The floor is one above the largest stored key. With floor 121, an unknown counter gives 121 and
// stores 620; one that has already handed out 130 gives 131.
int64_t Counters::Recompute(const DbFolder& folder, const std::string& product, int64_t floor, std::string* why) {
  std::lock_guard<std::mutex> hold(mutex_);
  Counter* c = Find(folder, product, why);
  if (!c) return -1;
  // Never below what was handed out: records with the largest keys may be gone.
  int64_t next = std::max<int64_t>(floor, 1);
  if (c->known) next = std::max(next, c->last + 1);
  return HandOut(c, next, why);
}

//--- Locks

Locks::Grant Locks::Lock(const std::string& db, const std::string& table, int32_t id, uint64_t conn,
                         const std::string& user, std::string* holder) {
  // Search and insertion share one hold of the mutex, so two connections cannot both be granted
  // the same record.
  std::lock_guard<std::mutex> hold(mutex_);
  auto found = held_.find(Key{db, table, id});
  if (found != held_.end()) {
    // Asking again for a lock already held is granted but not counted twice, so a single release
    // frees it. This comes before the limit check and works for a connection that is full.
    if (found->second.conn == conn) return Grant::Yes;
    *holder = found->second.user;
    return Grant::HeldByOther;
  }
  int& count = live_[conn];
  if (count >= kPerConnection) return Grant::TooMany;
  held_.emplace(Key{db, table, id}, Holder{conn, user});
  count++;
  return Grant::Yes;
}

bool Locks::Holds(const std::string& db, const std::string& table, int32_t id, uint64_t conn,
                  std::string* holder) {
  // A false result has two meanings: holder names the other owner, or is empty when nobody holds
  // the record.
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = held_.find(Key{db, table, id});
  if (it != held_.end() && it->second.conn == conn) return true;
  *holder = it == held_.end() ? std::string() : it->second.user;
  return false;
}

bool Locks::Release(const std::string& db, const std::string& table, int32_t id, uint64_t conn,
                    std::string* holder) {
  std::lock_guard<std::mutex> hold(mutex_);
  int released = 0;
  if (id > 0) {
    auto it = held_.find(Key{db, table, id});
    // Releasing a record nobody holds succeeds, so a repeated release does no harm.
    if (it == held_.end()) return true;
    if (it->second.conn != conn) {
      *holder = it->second.user;
      return false;
    }
    held_.erase(it);
    released = 1;
  } else {
    // Keys are ordered by database, table and record, so the table's locks lie together: the walk
    // starts at the lowest possible id and ends at the first key of another table. Locks of other
    // connections are stepped over.
    for (auto it = held_.lower_bound(Key{db, table, INT_MIN});
         it != held_.end() && std::get<0>(it->first) == db && std::get<1>(it->first) == table;) {
      if (it->second.conn == conn) {
        it = held_.erase(it);
        released++;
      } else {
        ++it;
      }
    }
  }
  auto count = live_.find(conn);
  // Keeps the count equal to the locks held, which gives the connection its room under
  // kPerConnection back.
  if (count != live_.end()) count->second -= released;
  return true;
}

void Locks::Attach(uint64_t conn) {
  // The entry marks the connection as alive even while it holds nothing; DropDatabase takes a
  // holder without an entry for gone.
  std::lock_guard<std::mutex> hold(mutex_);
  live_.emplace(conn, 0);
}

void Locks::DropDatabase(const std::string& db) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (auto it = held_.begin(); it != held_.end();)
    it = std::get<0>(it->first) == db && !live_.count(it->second.conn) ? held_.erase(it) : std::next(it);
}

void Locks::DropConnection(uint64_t conn) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto count = live_.find(conn);
  // The count spares a walk over all held locks when the connection has none.
  bool any = count != live_.end() && count->second > 0;
  if (count != live_.end()) live_.erase(count);
  if (!any) return;
  for (auto it = held_.begin(); it != held_.end();)
    it = it->second.conn == conn ? held_.erase(it) : std::next(it);
}

//--- Turns

void Turns::Take(uint32_t peer) {
  // One request works on the engine at a time. Waiters queue per address, and ring_ names each
  // waiting address once, so addresses take turns: if A queues three requests and then B one, the
  // order is A, B, A, A.
  std::unique_lock<std::mutex> hold(mutex_);
  if (!busy_) {
    busy_ = true;
    return;
  }
  // The waiter lives on this thread's stack. Its pointer stays valid because Give takes it out of
  // the line before setting go, and Take does not return earlier.
  Waiter me;
  std::deque<Waiter*>& line = waiting_[peer];
  if (line.empty()) ring_.push_back(peer);
  line.push_back(&me);
  cv_.wait(hold, [&] { return me.go; });
}

void Turns::Give() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (ring_.empty()) {
    // Cleared only when nobody waits, so a newcomer cannot overtake the queue.
    busy_ = false;
    return;
  }
  uint32_t peer = ring_.front();
  ring_.pop_front();
  auto line = waiting_.find(peer);
  Waiter* next = line->second.front();
  line->second.pop_front();
  if (line->second.empty()) waiting_.erase(line);
  else ring_.push_back(peer);
  next->go = true;  // the turn passes on: busy_ stays set
  // All waiters share one condition variable, so all are woken and each checks its own go.
  cv_.notify_all();
}

//--- Engine

// The turn of one request and the limits of its work on the database it opens.
class Engine::Turn {
 public:
  Turn(Engine* engine, uint32_t peer) : engine_(engine) { engine_->turns_.Take(peer); }
  ~Turn() {
    // The database stays open for later requests, so its limits are lifted while the turn is still
    // held.
    if (db_) DbeSetWorkLimits(db_, 0, 0);
    engine_->turns_.Give();
  }
  // A copy would give the same turn back twice.
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
  // The folder's database with the request's limits started; nullptr with the code.
  DbeDatabase* Open(const DbFolder& folder, DbeResult* code) {
    db_ = engine_->Database(folder, code);
    if (db_) DbeSetWorkLimits(db_, kWorkMs, kWorkBytes);
    return db_;
  }

 private:
  Engine* engine_;
  DbeDatabase* db_ = nullptr;
};

bool Engine::Start(const Settings& settings, std::string* why) {
  if (DbeInit() != kDbeOk || DbeSetPrivateDir(settings.tempFolder.c_str()) != kDbeOk) {
    *why = "the database engine did not start (temporary folder " + settings.tempFolder + ")";
    return false;
  }
  DbeSetNetUserName("trsrv");
  // A workstation's write lock makes a change wait this long (within the
  // request's time limit), then fail.
  DbeSetLockRetry(5000);
  // The workstations write dates and numbers in SQL texts this way.
  DbeNumberFormat number;
  DbeSetNumberFormat(number);
  DbeDateFormat date;
  DbeSetDateFormat(date);
  return true;
}

void Engine::Stop() {
  // Waits for the running request, so no database is closed under it. Open is not called on this
  // turn, so its destructor touches no closed database.
  Turn turn(this, 0);
  for (auto& [key, db] : databases_) DbeCloseDatabase(db);
  databases_.clear();
  DbeExit();
}

DbeDatabase* Engine::Database(const DbFolder& folder, DbeResult* code) {
  // Needs the turn, since databases_ has no mutex of its own. A database opened once is reused
  // until Stop, and code is then left as the caller set it.
  auto it = databases_.find(folder.key);
  if (it != databases_.end()) return it->second;
  DbeDatabase* db = nullptr;
  *code = DbeOpenDatabase(false, &db);
  if (*code == kDbeOk) *code = DbeSetDirectory(db, folder.path.c_str());
  if (*code != kDbeOk) {
    if (db) DbeCloseDatabase(db);
    return nullptr;
  }
  databases_[folder.key] = db;
  return db;
}

std::string Engine::FailureText(DbeResult code) {
  if (code == kDbeErrTimeLimit)
    return trwire::Ru("запрос остановлен: он выполнялся дольше ") + std::to_string(kWorkMs / 1000) +
           trwire::Ru(" с");
  if (code == kDbeErrNoMemory)
    return trwire::Ru("запрос остановлен: ему не хватило ") + std::to_string(kWorkBytes >> 20) +
           trwire::Ru(" МБ памяти");
  std::string text;
  DbeGetErrorText(code, &text);
  return trwire::Ru("ошибка ") + std::to_string(code) + " " + text;
}

DbeResult Engine::ExecChange(uint32_t peer, const DbFolder& folder, const std::string& sql) {
  Turn turn(this, peer);
  DbeResult code = kDbeOk;
  DbeDatabase* db = turn.Open(folder, &code);
  if (!db) return code;
  return DbeSqlExecDirect(db, sql.c_str(), nullptr);
}

DbeResult Engine::MaxKey(uint32_t peer, const DbFolder& folder, const std::string& table, const std::string& field,
                         int64_t* value) {
  // A missing table, an empty one or a blank maximum gives 0 with success, so that key list entry
  // leaves the floor at 1 or higher.
  Turn turn(this, peer);
  *value = 0;
  DbeResult code = kDbeOk;
  DbeDatabase* db = turn.Open(folder, &code);
  if (!db) return code;
  std::string sql = "SELECT MAX(" + field + ") FROM " + table;
  DbeCursor* cursor = nullptr;
  code = DbeSqlExecDirect(db, sql.c_str(), &cursor);
  if (code == kDbeErrFileNotFound || code == kDbeErrNoSuchTable) return kDbeOk;
  if (code != kDbeOk) return code;
  DbeCursorProps props;
  DbeFieldDesc desc;
  code = DbeGetCursorProps(cursor, &props);
  if (code == kDbeOk) code = DbeGetFieldDesc(cursor, 1, &desc);
  std::vector<uint8_t> buf(props.recordSize + 1);
  if (code == kDbeOk) code = DbeGetNextRecord(cursor, false, buf.data(), nullptr);
  if (code == kDbeErrEof) code = kDbeOk;  // no row: nothing stored yet
  else if (code == kDbeOk) {
    // At least 64 bytes, so the fixed-size copies below stay inside the buffer whatever length the
    // field reports.
    std::vector<uint8_t> v(std::max<size_t>(desc.length, 64));
    bool blank = true;
    code = DbeGetField(cursor, 1, buf.data(), v.data(), v.size(), &blank);
    if (code == kDbeOk && !blank) {
      if (desc.type == kFldInt16 || desc.type == kFldUInt16) {
        int16_t x;
        memcpy(&x, v.data(), 2);
        *value = x;
      } else if (desc.type == kFldInt32 || desc.type == kFldUInt32) {
        int32_t x;
        memcpy(&x, v.data(), 4);
        *value = x;
      } else if (desc.type == kFldFloat) {
        double x;
        memcpy(&x, v.data(), 8);
        *value = (int64_t)x;
      } else {
        code = kDbeErrInvalidParam;  // a key field that is no number
      }
    }
  }
  DbeCloseCursor(cursor);
  return code;
}

DbeResult Engine::SaveResult(uint32_t peer, const DbFolder& folder, const std::string& select,
                             const std::string& file, const std::string& driver) {
  Turn turn(this, peer);
  DbeResult code = kDbeOk;
  DbeDatabase* db = turn.Open(folder, &code);
  if (!db) return code;
  DbeCursor* answer = nullptr;
  code = DbeSqlExecDirect(db, select.c_str(), &answer);
  // Without a file the select is only run and its result code reported; nothing is stored.
  if (code != kDbeOk || file.empty()) {
    if (answer) DbeCloseCursor(answer);
    return code;
  }
  DbeTableDesc desc;
  DbeCursorProps props;
  code = DbeGetFieldDescs(answer, &desc.fields);
  if (code == kDbeOk) code = DbeGetCursorProps(answer, &props);
  if (code == kDbeOk) {
    // These values describe the answer's own record layout, so they are cleared before the fields
    // define the new table.
    for (DbeFieldDesc& f : desc.fields) f.number = f.offset = f.length = 0;
    desc.name = file;
    desc.driver = driver;
    code = DbeCreateTable(db, true, desc);
  }
  if (code == kDbeOk) {
    std::string copy = "INSERT INTO \"" + file + "\" SELECT * FROM \"" + props.tableName + "\"";
    code = DbeSqlExecDirect(db, copy.c_str(), nullptr);
    if (code != kDbeOk) DbeDeleteTable(db, file.c_str(), driver.c_str());  // no half of an answer is left
  }
  // The copy reads the answer by its table name, so the cursor is closed only after it.
  DbeCloseCursor(answer);
  return code;
}

}  // namespace trsrv

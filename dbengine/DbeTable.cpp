// Databases on folders and table files: create, open, copy, delete, pack.
//
// A table file is an SQLite file attached to the database's connection under
// an alias. Its tables:
//   trw_table(key, value)      magic "TRW-TABLE", level, langdriver, driver
//   trw_fields(num, name, type, subtype, units1, units2)
//   trw_indexes(num, name, isprimary, isunique, fields)   fields "1,2"
//   data(...)                   the rows; an auto-increment field is the rowid
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "dbengine/DbeInternal.h"
#include "sqlite3.h"

namespace trw::dbe {

constexpr const char* kMagic = "TRW-TABLE";

//--- Statements
Stmt::Stmt(sqlite3* db, const std::string& sql) {
  rc_ = sqlite3_prepare_v2(db, sql.c_str(), (int)sql.size(), &s_, nullptr);
}
Stmt::~Stmt() { sqlite3_finalize(s_); }

void Stmt::Bind(int i, const SqlValue& v) {
  if (std::holds_alternative<int64_t>(v)) sqlite3_bind_int64(s_, i, std::get<int64_t>(v));
  else if (std::holds_alternative<double>(v)) sqlite3_bind_double(s_, i, std::get<double>(v));
  else if (std::holds_alternative<std::string>(v)) {
    const std::string& s = std::get<std::string>(v);
    sqlite3_bind_text(s_, i, s.data(), (int)s.size(), SQLITE_TRANSIENT);
  } else if (const SqlBlob* b = std::get_if<SqlBlob>(&v)) {
    sqlite3_bind_blob(s_, i, b->bytes.data(), (int)b->bytes.size(), SQLITE_TRANSIENT);
  } else sqlite3_bind_null(s_, i);
}

int Stmt::Step() { return rc_ = sqlite3_step(s_); }

SqlValue Stmt::Column(int i) const {
  SqlValue v;
  Column(i, &v);
  return v;
}

void Stmt::Column(int i, SqlValue* v) const { StmtColumn(s_, i, v); }

// The column's value is fetched once and read as it is stored (a connection is
// used by one thread at a time, so its unprotected value may be read).
void StmtColumn(sqlite3_stmt* st, int i, SqlValue* v) {
  sqlite3_value* value = sqlite3_column_value(st, i);
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: *v = (int64_t)sqlite3_value_int64(value); break;
    case SQLITE_FLOAT: *v = sqlite3_value_double(value); break;
    case SQLITE_NULL: *v = std::monostate{}; break;
    case SQLITE_BLOB: {
      const char* p = (const char*)sqlite3_value_blob(value);
      *v = SqlBlob{std::string(p ? p : "", p ? (size_t)sqlite3_value_bytes(value) : 0)};
      break;
    }
    default: {
      const char* p = (const char*)sqlite3_value_text(value);
      size_t n = p ? (size_t)sqlite3_value_bytes(value) : 0;
      // A text already held keeps its storage: rows read ahead are refilled in place.
      if (auto* s = std::get_if<std::string>(v)) s->assign(p ? p : "", n);
      else v->emplace<std::string>(p ? p : "", n);
    }
  }
}

Stmt& StmtCache::Get(sqlite3* db, const std::string& sql) {
  auto found = byText_.find(sql);
  if (found != byText_.end()) {
    lru_.splice(lru_.begin(), lru_, found->second);
  } else {
    lru_.emplace_front(sql, nullptr);
    byText_[sql] = lru_.begin();
    if (lru_.size() > kMax) {
      byText_.erase(lru_.back().first);
      lru_.pop_back();
    }
  }
  std::unique_ptr<Stmt>& slot = lru_.front().second;
  if (!slot || !slot->ok()) slot = std::make_unique<Stmt>(db, sql);
  if (slot->ok()) {
    sqlite3_reset(slot->get());
    sqlite3_clear_bindings(slot->get());
  }
  return *slot;
}

void StmtCache::clear() {
  byText_.clear();
  lru_.clear();
}

int Exec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

std::string Quote(const std::string& text, char quote) {
  std::string out(1, quote);
  for (char ch : text) {
    if (ch == quote) out += quote;
    out += ch;
  }
  return out + quote;
}

//--- Field layout
static uint16_t ValueLength(const DbeFieldDesc& f) {
  switch (f.type) {
    case kFldZString: return (uint16_t)(std::max<int>(f.units1, 1) + 1);
    case kFldDate: case kFldTime: return 4;
    case kFldBlob: return kDbeMemoMax;
    case kFldBool: return 2;
    case kFldInt16: case kFldUInt16: return 2;
    case kFldInt32: case kFldUInt32: return 4;
    case kFldFloat: return 8;
    case kFldBcd: return sizeof(DbeBcd);
    default: return 0;
  }
}

// Widths and places that every reader and writer of a field can rely on.
static bool FieldFits(const DbeFieldDesc& f) {
  if (f.subType == kFldSubAutoInc && f.type != kFldInt32) return false;  // the counter is written as 4 bytes
  switch (f.type) {
    case kFldZString: return f.units1 >= 1;
    case kFldBcd: return f.units1 >= 1 && f.units1 <= 64 && f.units2 >= 0 && f.units2 <= std::min<int>(f.units1, 63);
    default: return ValueLength(f) != 0;
  }
}

bool LayoutFields(DbeTableDesc& desc, uint16_t* recordSize) {
  uint32_t offset = 0;
  uint16_t n = 1;
  int autoInc = 0;
  *recordSize = 0;
  if (desc.fields.size() > kDbeMaxRecord / 2) return false;
  for (DbeFieldDesc& f : desc.fields) {
    if (f.type == kFldUInt16) f.type = kFldInt16;
    if (f.type == kFldUInt32) f.type = kFldInt32;
    if (!FieldFits(f) || (f.subType == kFldSubAutoInc && autoInc++)) return false;
    f.number = n++;
    f.length = ValueLength(f);
    // Offsets stay below kDbeMaxRecord: a field is never laid over another.
    if (offset + 1u + f.length > kDbeMaxRecord) return false;
    f.offset = (uint16_t)offset;
    offset += 1u + f.length;
  }
  *recordSize = (uint16_t)offset;
  return true;
}

// Index fields of a description exist, at most 16 each, index numbers differ.
static bool IndexesFit(const DbeTableDesc& desc) {
  std::set<uint16_t> numbers;
  for (const DbeIndexDesc& ix : desc.indexes) {
    if (ix.fieldCount < 1 || ix.fieldCount > 16 || !numbers.insert(ix.number).second) return false;
    for (int i = 0; i < ix.fieldCount; i++)
      if (ix.fields[i] < 1 || ix.fields[i] > desc.fields.size()) return false;
  }
  return true;
}

std::string SqlTypeOf(const DbeFieldDesc& f) {
  char buf[48];
  switch (f.type) {
    case kFldZString: snprintf(buf, sizeof buf, "CHAR(%d)", f.units1); return buf;
    case kFldDate: return "DATE";
    case kFldTime: return "TIME";
    case kFldBlob: return "MEMOTEXT";
    case kFldBool: return "BOOL";
    case kFldInt16: return "SMALLINT";
    case kFldInt32: return f.subType == kFldSubAutoInc ? "INTEGER" : "INT";
    case kFldFloat: return "FLOAT";
    case kFldBcd: snprintf(buf, sizeof buf, "MONEY(%d,%d)", f.units1, f.units2); return buf;
    default: return {};
  }
}

const std::string& TableFile::Columns() {
  if (columns.empty())
    for (const DbeFieldDesc& f : desc.fields) columns += (columns.empty() ? "" : ",") + Quote(ToUtf8(f.name, 1251));
  return columns;
}

bool IsIndexedField(const TableFile& t, int field) {
  for (const DbeIndexDesc& ix : t.desc.indexes)
    for (int i = 0; i < ix.fieldCount; i++)
      if (ix.fields[i] == field) return true;
  return false;
}

//--- Paths
static std::string Ext(const std::string& name) {
  size_t slash = name.find_last_of("\\/:");
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : name.substr(dot + 1);
}

static std::string FullPath(const std::string& path) {
  char full[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return n == 0 || n >= sizeof full ? std::string() : std::string(full, n);
}

// One file has one name here, however the caller spells it ("..", ".", short
// names, letter case): the tables of a database and the lock keys go by it.
static std::string NormalPath(const std::string& path) {
  std::string out = FullPath(path);
  size_t slash = out.find_last_of('\\');
  if (slash == std::string::npos) return out.empty() ? path : out;
  // The folder exists even when the file does not yet.
  char longer[MAX_PATH * 2];
  std::string folder = out.substr(0, slash + 1);
  DWORD n = GetLongPathNameA(folder.c_str(), longer, sizeof longer);
  if (n > 0 && n < sizeof longer) folder = longer;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  std::string name = out.substr(slash + 1);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(out.c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    if (fd.cFileName[0]) name = fd.cFileName;
    FindClose(h);
  }
  return folder + name;
}

// A name with a drive or a UNC server is the path the caller asked for; any
// other name stands for a file inside the database folder, and one that would
// leave it ("..\\x", "\\x") gives "".
std::string ResolveTablePath(DbeDatabase* db, const std::string& nameIn, const char* driver) {
  std::string name = nameIn;
  for (char& ch : name) if (ch == '/') ch = '\\';
  std::string drv = Upper(driver && *driver ? driver : db->defaultDriver);
  if (Ext(name).empty()) name += drv == "DBASE" ? ".DBF" : ".DB";
  bool absolute = name.size() > 1 && (name[1] == ':' || (name[0] == '\\' && name[1] == '\\'));
  if (absolute) return NormalPath(name);
  std::string folder = FullPath(db->folder), path = FullPath(db->folder + name);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  if (name[0] == '\\' || path.size() <= folder.size() || Upper(path.substr(0, folder.size())) != Upper(folder) ||
      path.find(':', 2) != std::string::npos)
    return {};
  return NormalPath(path);
}

std::shared_ptr<FolderLocks> LocksOf(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return FolderLocks::For(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
}

FolderLocks* TableLocks(TableFile* t) {
  if (t->temp) return nullptr;
  // The lock file is made when the first table of the folder opens.
  if (!t->locks) t->locks = LocksOf(t->path);
  return t->locks.get();
}

// The path of a table name; a name that leaves the database folder is refused.
static DbeResult TablePath(DbeDatabase* db, const char* table, const char* driver, std::string* path) {
  *path = ResolveTablePath(db, table ? table : "", driver);
  return path->empty() ? Fail(kDbeErrInvalidParam, table ? table : "", table ? table : "") : kDbeOk;
}

static std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return Upper(slash == std::string::npos ? path : path.substr(slash + 1));
}

static bool IsDbfPath(const std::string& path) { return Upper(Ext(path)) == "DBF"; }

static bool FileExists(const std::string& path) {
  DWORD attr = GetFileAttributesA(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Only SQLite files can be ours; anything else is refused before SQLite sees it.
static bool LooksLikeSqlite(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char head[16] = {};
  DWORD done = 0;
  bool ok = ReadFile(h, head, sizeof head, &done, nullptr) && done == sizeof head &&
            memcmp(head, "SQLite format 3", 16) == 0;
  CloseHandle(h);
  return ok;
}

std::string TempPath(const char* ext) {
  char name[64];
  snprintf(name, sizeof name, "TRW%lX_%d.%s", GetCurrentProcessId(), ++S().tempSeq, ext);
  return S().privateDir + name;
}

//--- Attaching
// A busy file makes a writer wait the session's lock retry time. A reader can
// only meet a commit under way (batches never spill into a table file before
// their commit), so it waits a short retry of its own.
constexpr uint32_t kReadRetryMs = 2000;

static int BusyHandler(void* arg, int count) {
  DbeDatabase* db = (DbeDatabase*)arg;
  uint64_t now = GetTickCount64();
  if (count == 0) db->busyStart = now;
  uint32_t limit = db->writing ? S().lockRetryMs : std::min(S().lockRetryMs, kReadRetryMs);
  if (db->busyLimitMs) limit = std::min(limit, db->busyLimitMs);
  uint64_t spent = now - db->busyStart;
  if (spent >= limit || WithinWorkLimit(db, 1) == 0) return 0;
  Sleep((DWORD)std::min<uint64_t>(WithinWorkLimit(db, count < 4 ? 1u << count : 20u), limit - spent));
  return 1;
}

uint32_t WithinWorkLimit(const DbeDatabase* db, uint32_t ms) {
  if (!db->workDeadline) return ms;
  uint64_t now = GetTickCount64();
  return now >= db->workDeadline ? 0 : (uint32_t)std::min<uint64_t>(ms, db->workDeadline - now);
}

// Called every kWorkCheckSteps steps of a statement; a statement shorter than
// that (a ROLLBACK, the clean-up after a stop) always runs whole.
constexpr int kWorkCheckSteps = 1000;

static int WorkLimitReached(void* arg) {
  DbeDatabase* db = (DbeDatabase*)arg;
  if (!db->workStopped) {
    if (db->workDeadline && GetTickCount64() >= db->workDeadline) db->workStopped = kDbeErrTimeLimit;
    else if (db->workMemoryTop && EngineMemoryInUse() > db->workMemoryTop) db->workStopped = kDbeErrNoMemory;
  }
  return db->workStopped != 0;
}

void WatchWorkLimits(DbeDatabase* db) {
  bool on = db->workDeadline || db->workMemoryTop;
  if (db->db) sqlite3_progress_handler(db->db, on ? kWorkCheckSteps : 0, on ? WorkLimitReached : nullptr, db);
}

// The database's connection: its main database is the session file (or in
// memory until a folder is used), the table files are attached under aliases.
// Batches never spill pages into a file before they commit: a spill would take
// the file's exclusive lock and shut every other process's reader out.
static sqlite3* NewConnection(DbeDatabase* db, const std::string& mainFile) {
  sqlite3* c = nullptr;
  std::string name = mainFile.empty() ? std::string(":memory:") : ToUtf8(mainFile, 1251);
  // One thread at a time uses a database: its connection takes no mutex per call.
  if (sqlite3_open_v2(name.c_str(), &c, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, "trw") !=
      SQLITE_OK) {
    sqlite3_close(c);
    return nullptr;
  }
  sqlite3_busy_handler(c, BusyHandler, db);
  // Every end of a transaction, SQLite's own rollbacks included, makes what
  // was looked at inside it stale.
  sqlite3_commit_hook(c, [](void* p) { ++static_cast<DbeDatabase*>(p)->txnSerial; return 0; }, db);
  sqlite3_rollback_hook(c, [](void* p) { ++static_cast<DbeDatabase*>(p)->txnSerial; }, db);
  sqlite3_extended_result_codes(c, 1);
  // Bound values never change a statement's plan: a cursor's cached statement
  // binds its block size to LIMIT ?, which SQLite would otherwise take into
  // the plan and so prepare the statement again at every read.
  sqlite3_db_config(c, SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
  Exec(c, "PRAGMA cache_spill=OFF");
  Exec(c, "PRAGMA temp_store=MEMORY");
  RegisterFunctions(c);
  if (db->workDeadline || db->workMemoryTop) sqlite3_progress_handler(c, kWorkCheckSteps, WorkLimitReached, db);
  return c;
}

// Session files: "~TRW<id>.SES" in the database folder, each guarded by the
// lock key "S|<file>" that its session holds while it lives. A crashed
// session's super-journals ("<session file>-mj...") go too, once no journal
// of a table names them: while one does, the super-journal tells SQLite to
// roll that table back, and SQLite deletes it after the last such rollback.
static constexpr const char* kSessionPattern = "~TRW*.SES";
static constexpr const char* kSuperJournalPattern = "~TRW*.SES-MJ*";

static std::wstring WideOfUtf8(const std::string& text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), out.data(), n);
  return out;
}

// The last bytes of a file, at most `most`; false when it cannot be read.
static bool ReadTail(HANDLE h, size_t most, std::string* out) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) return false;
  size_t n = (size_t)std::min<int64_t>(size.QuadPart, (int64_t)most);
  LARGE_INTEGER at;
  at.QuadPart = size.QuadPart - (int64_t)n;
  out->assign(n, '\0');
  DWORD done = 0;
  return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && (n == 0 || (ReadFile(h, out->data(), (DWORD)n, &done, nullptr) && done == n));
}

// Whether a journal the super-journal lists still names it (SQLite writes the
// name at a journal's end) or cannot be read: then it stays. The name is
// looked for anywhere in the journal's last bytes, which keeps more than
// SQLite's own check would.
static bool SuperJournalNamed(const std::string& superPath, const std::string& superName) {
  HANDLE h = CreateFileA(superPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return true;
  std::string list;
  bool read = ReadTail(h, 1 << 20, &list);
  CloseHandle(h);
  if (!read) return true;
  const std::string wanted = Upper(superName);
  for (size_t at = 0; at < list.size();) {
    size_t end = std::min(list.find('\0', at), list.size());
    std::string child = list.substr(at, end - at);
    at = end + 1;
    if (child.empty()) continue;
    std::wstring wide = WideOfUtf8(child);
    HANDLE j = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (j == INVALID_HANDLE_VALUE) {
      DWORD e = GetLastError();
      if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) continue;
      return true;
    }
    std::string tail;
    bool ok = ReadTail(j, 4096, &tail);
    CloseHandle(j);
    if (!ok || Upper(tail).find(wanted) != std::string::npos) return true;
  }
  return false;
}

// Whether the session of a session file or of its super-journal lives.
static bool SessionLives(DbeDatabase* db, const std::string& sessionFile) {
  std::string key = TableLockKey("S", Upper(sessionFile));
  return db->sessionLocks->Holds(key) || db->sessionLocks->HeldByOther(key, nullptr);
}

static void RemoveStaleSessionFiles(DbeDatabase* db) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((db->folder + kSessionPattern).c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      // Only a session file itself: a pattern may also match by a short name.
      std::string name = Upper(fd.cFileName);
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".SES") == 0 && !SessionLives(db, name))
        DeleteFileA((db->folder + fd.cFileName).c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  h = FindFirstFileA((db->folder + kSuperJournalPattern).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = fd.cFileName;
    size_t mark = Upper(name).rfind(".SES-MJ");
    if (mark == std::string::npos || SessionLives(db, name.substr(0, mark + 4))) continue;
    std::string path = db->folder + name;
    if (!SuperJournalNamed(path, name)) DeleteFileA(path.c_str());
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

static void DropSessionFile(DbeDatabase* db) {
  if (db->sessionFile.empty()) return;
  DeleteFileA(db->sessionFile.c_str());
  db->sessionLocks->Release(TableLockKey("S", FileNameOf(db->sessionFile)), LockMode::Exclusive);
  db->sessionFile.clear();
  db->sessionLocks = nullptr;
}

// Makes the main database a session file in the database folder before the
// first table file is attached. A folder where no file can be made (a
// read-only one) keeps the main database in memory.
static void UseSessionFile(DbeDatabase* db) {
  if (db->readOnly || !db->tables.empty() || !db->pendingDetach.empty() || db->inTxn) return;
  if (!db->sessionFile.empty() && Upper(db->sessionFile.substr(0, db->folder.size())) == Upper(db->folder)) return;
  std::shared_ptr<FolderLocks> locks = FolderLocks::For(db->folder);
  std::string path;
  for (int attempt = 0; attempt < 16 && path.empty(); attempt++) {
    char name[64];
    snprintf(name, sizeof name, "~TRW%08lX%08lX.SES", GetCurrentProcessId(),
             (unsigned long)(GetTickCount64() * 31 + ++S().tempSeq + attempt));
    std::string key = TableLockKey("S", Upper(name));
    // The key first: a file without a live key is anyone's to delete.
    if (!locks->usable() || !locks->Acquire(key, LockMode::Exclusive, nullptr)) continue;
    HANDLE f = CreateFileA((db->folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
      locks->Release(key, LockMode::Exclusive);
      if (GetLastError() != ERROR_FILE_EXISTS) return;
      continue;
    }
    CloseHandle(f);
    path = db->folder + name;
  }
  if (path.empty()) return;
  sqlite3* fresh = NewConnection(db, path);
  if (!fresh) {
    DeleteFileA(path.c_str());
    locks->Release(TableLockKey("S", FileNameOf(path)), LockMode::Exclusive);
    return;
  }
  db->cache.clear();
  sqlite3_close_v2(db->db);
  DropSessionFile(db);
  db->db = fresh;
  db->sessionFile = path;
  db->sessionLocks = locks;
  RemoveStaleSessionFiles(db);
}

static DbeResult AttachAs(DbeDatabase* db, const std::string& path, const std::string& alias) {
  Stmt st(db->db, "ATTACH DATABASE ? AS " + alias);
  st.Bind(1, path.empty() ? std::string(":memory:") : ToUtf8(path, 1251));
  if (st.Step() != SQLITE_DONE) return FailSqlite(db->db, st.rc(), path);
  // The journal is deleted at commit: the deletion is the commit point, so no
  // write that can fail comes after it (a truncated journal is synced after).
  // Never WAL: folders live on network shares.
  if (!path.empty()) Exec(db->db, "PRAGMA " + alias + ".journal_mode=DELETE");
  // Without spilling, a page past the spill threshold would walk every dirty
  // page first: the threshold is set out of reach (which turns spilling on
  // for the connection, so it is turned off again).
  // Pages read stay for the next read transaction while no other process
  // changes the file (SQLite checks its change counter at each): under Wine
  // every page read from the file costs a round trip to the server. Up to
  // 64 MB a table file, taken as pages are read.
  Exec(db->db, "PRAGMA " + alias + ".cache_size=-65536");
  Exec(db->db, "PRAGMA " + alias + ".cache_spill=1000000000");
  Exec(db->db, "PRAGMA cache_spill=OFF");
  return kDbeOk;
}

// Table files that could not be attached again after a reconnect (their hot
// journal could not be rolled back yet): tried again before the next use.
void RetryAttach(DbeDatabase* db) {
  if (db->pendingAttach.empty()) return;
  std::vector<std::string> still;
  for (const std::string& alias : db->pendingAttach) {
    for (auto& [key, t] : db->tables)
      if (t->alias == alias && AttachAs(db, t->path, alias) != kDbeOk) still.push_back(alias);
  }
  db->pendingAttach = std::move(still);
}

// A file whose transaction could not be rolled back (a write error that
// lasts) cannot be detached: its pager keeps the error and the file stays
// open. Closing the whole connection drops it with every lock it holds; the
// other files are attached again, and a hot journal left behind is rolled
// back by whoever reads the file next.
static void Reconnect(DbeDatabase* db, const std::string& dropAlias) {
  sqlite3* fresh = NewConnection(db, db->sessionFile);
  if (!fresh) return;
  db->cache.clear();
  sqlite3_close_v2(db->db);  // statements still alive close it when they are finalized
  db->db = fresh;
  db->inTxn = db->ownTxn = db->savepoint = false;
  db->pendingAttach.clear();
  db->pendingDetach.clear();
  for (auto& [key, t] : db->tables) {
    if (t->alias == dropAlias) continue;
    t->dataVersion = -1;  // counted per connection
    if (t->dbf) {
      if (AttachAs(db, {}, t->alias) == kDbeOk) DbfLoad(db, t.get());
    } else if (AttachAs(db, t->path, t->alias) != kDbeOk) {
      db->pendingAttach.push_back(t->alias);
    }
  }
}

// A file the open batch has read or written cannot leave the connection
// before the batch ends: it is detached after the commit or rollback.
// A temporary table's file is deleted once detached.
static void Detach(DbeDatabase* db, const std::string& alias, const std::string& path, bool temp) {
  db->cache.clear();  // statements may name the schema
  if (db->inTxn) {
    db->pendingDetach.push_back({alias, path, temp});
    return;
  }
  if (Exec(db->db, "DETACH DATABASE " + alias) != SQLITE_OK) Reconnect(db, alias);
  if (temp) {
    DeleteFileA(path.c_str());
    DeleteFileA((path + "-journal").c_str());
  }
}

static void DetachPending(DbeDatabase* db) {
  std::vector<DbeDatabase::PendingDetach> pending;
  pending.swap(db->pendingDetach);
  for (const DbeDatabase::PendingDetach& p : pending) Detach(db, p.alias, p.path, p.temp);
}

// Opening a table during a batch attaches its file inside the open transaction:
// nothing of the batch is committed by it.
static DbeResult Attach(DbeDatabase* db, const std::string& path, std::string* alias) {
  UseSessionFile(db);
  RetryAttach(db);
  if (!path.empty()) {
    // Closed during this batch and opened again: the same schema serves.
    for (auto it = db->pendingDetach.begin(); it != db->pendingDetach.end(); ++it) {
      if (it->temp || Upper(it->path) != Upper(path)) continue;
      *alias = it->alias;
      db->pendingDetach.erase(it);
      return kDbeOk;
    }
  }
  *alias = "t" + std::to_string(++db->aliasSeq);
  return AttachAs(db, path, *alias);
}

// Values of the description tables as they must be: a damaged file may hold
// any kind of value anywhere.
static bool TextAt(const Stmt& st, int i, std::string* out) {
  if (sqlite3_column_type(st.get(), i) != SQLITE_TEXT) return false;
  *out = std::get<std::string>(st.Column(i));
  return true;
}

static bool IntAt(const Stmt& st, int i, int64_t lo, int64_t hi, int64_t* out) {
  if (sqlite3_column_type(st.get(), i) != SQLITE_INTEGER) return false;
  *out = sqlite3_column_int64(st.get(), i);
  return *out >= lo && *out <= hi;
}

// Reads the description of an attached table file and checks it against the
// file's own data table: anything that does not fit refuses the file as damaged.
static DbeResult LoadDesc(DbeDatabase* db, TableFile* t) {
  const std::string& a = t->alias;
  auto corrupt = [&] { return Fail(kDbeErrCorrupt, t->path, t->path); };
  {
    Stmt st(db->db, "SELECT key, value FROM " + a + ".trw_table");
    if (st.rc() != SQLITE_OK) return corrupt();
    bool magic = false;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
      std::string key, s;
      if (!TextAt(st, 0, &key)) return corrupt();
      SqlValue v = st.Column(1);
      if (std::holds_alternative<std::string>(v)) s = std::get<std::string>(v);
      else if (std::holds_alternative<int64_t>(v)) s = std::to_string(std::get<int64_t>(v));
      if (key == "magic") magic = s == kMagic;
      else if (key == "level") t->desc.level = (uint16_t)std::clamp(atoi(s.c_str()), 0, 0xFFFF);
      else if (key == "langdriver") t->desc.langDriver = s;
      else if (key == "driver") t->desc.driver = s;
    }
    if (rc != SQLITE_DONE || !magic) return corrupt();
  }
  {
    Stmt st(db->db, "SELECT name, type, subtype, units1, units2 FROM " + a + ".trw_fields ORDER BY num");
    if (st.rc() != SQLITE_OK) return corrupt();
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
      DbeFieldDesc f;
      std::string name;
      int64_t type, subType, units1, units2;
      if (!TextAt(st, 0, &name) || !IntAt(st, 1, 1, 0xFFFF, &type) || !IntAt(st, 2, 0, 0xFFFF, &subType) ||
          !IntAt(st, 3, INT16_MIN, INT16_MAX, &units1) || !IntAt(st, 4, INT16_MIN, INT16_MAX, &units2))
        return corrupt();
      name = FromUtf8(name, 1251);
      if (name.empty() || name.size() > kDbeMaxName) return corrupt();
      snprintf(f.name, sizeof f.name, "%s", name.c_str());
      f.type = (uint16_t)type;
      f.subType = (uint16_t)subType;
      f.units1 = (int16_t)units1;
      f.units2 = (int16_t)units2;
      t->desc.fields.push_back(f);
    }
    if (rc != SQLITE_DONE || t->desc.fields.empty()) return corrupt();
  }
  // The data table's own column types, checked against the description once it is laid out.
  std::vector<std::string> declared;
  {
    // The rows are read by these names, in this order.
    Stmt st(db->db, "SELECT name, type FROM pragma_table_info('data', '" + a + "') ORDER BY cid");
    size_t n = 0;
    std::string name, type;
    while (st.ok() && st.Step() == SQLITE_ROW) {
      if (n >= t->desc.fields.size() || !TextAt(st, 0, &name) || name != ToUtf8(t->desc.fields[n].name, 1251) ||
          !TextAt(st, 1, &type))
        return corrupt();
      declared.push_back(Upper(type));
      n++;
    }
    if (n != t->desc.fields.size()) return corrupt();
  }
  {
    Stmt st(db->db, "SELECT num, name, isprimary, isunique, fields FROM " + a + ".trw_indexes ORDER BY num");
    if (st.rc() != SQLITE_OK) return corrupt();
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
      DbeIndexDesc ix;
      std::string name, fields;
      int64_t number, primary, unique;
      if (!IntAt(st, 0, 0, 0xFFFF, &number) || !TextAt(st, 1, &name) || !IntAt(st, 2, 0, 1, &primary) ||
          !IntAt(st, 3, 0, 1, &unique) || !TextAt(st, 4, &fields))
        return corrupt();
      ix.number = (uint16_t)number;
      snprintf(ix.name, sizeof ix.name, "%s", FromUtf8(name, 1251).c_str());
      ix.primary = primary != 0;
      ix.unique = unique != 0;
      // "1,2": field numbers, nothing else.
      for (const char* p = fields.c_str(); *p;) {
        char* end = nullptr;
        unsigned long field = strtoul(p, &end, 10);
        if (end == p || *p < '0' || *p > '9' || field > 0xFFFF || ix.fieldCount >= 16) return corrupt();
        ix.fields[ix.fieldCount++] = (uint16_t)field;
        p = end;
        if (*p == ',' && p[1]) p++;
        else if (*p) return corrupt();
      }
      t->desc.indexes.push_back(ix);
    }
    if (rc != SQLITE_DONE) return corrupt();
  }
  if (!LayoutFields(t->desc, &t->recordSize) || !IndexesFit(t->desc)) return corrupt();
  // A description whose field no longer matches its column (a money field
  // turned text) would read the column's values as another kind.
  for (const DbeFieldDesc& f : t->desc.fields)
    if (Upper(SqlTypeOf(f)) != declared[f.number - 1]) return corrupt();
  for (const DbeFieldDesc& f : t->desc.fields)
    if (f.subType == kFldSubAutoInc) t->autoIncField = f.number;
  return kDbeOk;
}

// What tells that a file changed: SQLite's change counter and page count, its
// size and write time.
struct FileMark {
  uint64_t size = 0, written = 0;
  uint32_t counter = 0, pages = 0;
  bool operator==(const FileMark&) const = default;
};

static bool MarkOf(const std::string& path, FileMark* mark) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  uint8_t head[32];
  DWORD done = 0;
  LARGE_INTEGER size;
  FILETIME written;
  bool ok = ReadFile(h, head, sizeof head, &done, nullptr) && done == sizeof head && GetFileSizeEx(h, &size) &&
            GetFileTime(h, nullptr, nullptr, &written);
  CloseHandle(h);
  if (!ok) return false;
  auto be32 = [&](int at) { return (uint32_t)head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
  mark->size = (uint64_t)size.QuadPart;
  mark->written = (uint64_t)written.dwHighDateTime << 32 | written.dwLowDateTime;
  mark->counter = be32(24);
  mark->pages = be32(28);
  return true;
}

// The table files found whole in this process, by upper-case path, with the
// mark each had then. A file deleted through the engine is forgotten: a long
// session would otherwise keep an entry for every file it ever opened.
struct CheckedFiles {
  std::mutex guard;
  std::map<std::string, FileMark> whole;
};
static CheckedFiles& Checked() {
  static CheckedFiles checked;
  return checked;
}

static void ForgetChecked(const std::string& path) {
  std::lock_guard<std::mutex> hold(Checked().guard);
  Checked().whole.erase(Upper(path));
}

size_t CheckedFileCount() {
  std::lock_guard<std::mutex> hold(Checked().guard);
  return Checked().whole.size();
}

// SQLite's own check of a table file's structure (pages, rows against every
// index) at its opening: a file that fails it is refused as damaged, never
// read short. A file found whole is not checked again in this process until
// it changes.
static DbeResult CheckStructure(DbeDatabase* db, TableFile* t) {
  std::mutex& guard = Checked().guard;
  std::map<std::string, FileMark>& whole = Checked().whole;
  FileMark mark;
  bool marked = MarkOf(t->path, &mark);
  std::string key = Upper(t->path);
  {
    std::lock_guard<std::mutex> hold(guard);
    auto found = whole.find(key);
    if (marked && found != whole.end() && found->second == mark) return kDbeOk;
  }
  Stmt st(db->db, "PRAGMA " + t->alias + ".integrity_check(1)");
  SqlValue answer;
  if (st.ok() && st.Step() == SQLITE_ROW) answer = st.Column(0);
  if (!std::holds_alternative<std::string>(answer) || std::get<std::string>(answer) != "ok")
    return Fail(kDbeErrCorrupt, t->path, t->path);
  std::lock_guard<std::mutex> hold(guard);
  if (marked) whole[key] = mark;
  return kDbeOk;
}

static std::string IndexDdl(const std::string& alias, const DbeTableDesc& desc, const DbeIndexDesc& ix) {
  std::string cols;
  if (ix.fieldCount > 16) return {};
  for (int i = 0; i < ix.fieldCount; i++) {
    if (ix.fields[i] < 1 || ix.fields[i] > desc.fields.size()) return {};
    cols += (i ? "," : "") + Quote(desc.fields[ix.fields[i] - 1].name);
  }
  if (cols.empty()) return {};
  return std::string("CREATE ") + (ix.unique || ix.primary ? "UNIQUE " : "") + "INDEX " + alias + ".ix" +
         std::to_string(ix.number) + " ON data(" + cols + ")";
}

static DbeResult WriteIndexMeta(sqlite3* db, const std::string& alias, const DbeIndexDesc& ix) {
  std::string fields;
  for (int i = 0; i < ix.fieldCount; i++) fields += (i ? "," : "") + std::to_string(ix.fields[i]);
  Stmt st(db, "INSERT OR REPLACE INTO " + alias + ".trw_indexes VALUES (?,?,?,?,?)");
  st.Bind(1, (int64_t)ix.number);
  st.Bind(2, ToUtf8(ix.name, 1251));
  st.Bind(3, (int64_t)ix.primary);
  st.Bind(4, (int64_t)(ix.unique || ix.primary));
  st.Bind(5, fields);
  return st.Step() == SQLITE_DONE ? kDbeOk : FailSqlite(db, st.rc());
}

// Builds the schema of a new table file in an attached, empty database.
static DbeResult BuildSchema(sqlite3* c, const std::string& a, DbeTableDesc& desc) {
  std::string ddl = "CREATE TABLE " + a + ".data (";
  std::set<std::string> names;
  for (size_t i = 0; i < desc.fields.size(); i++) {
    DbeFieldDesc& f = desc.fields[i];
    std::string type = SqlTypeOf(f);
    if (!f.name[0] || !names.insert(Upper(f.name)).second) return Fail(kDbeErrInvalidFieldName, desc.name, {}, {}, f.name);
    if (type.empty()) return Fail(kDbeErrInvalidParam, desc.name, {}, {}, f.name);
    ddl += (i ? ", " : "") + Quote(ToUtf8(f.name, 1251)) + " " + type;
    if (f.subType == kFldSubAutoInc) ddl += " PRIMARY KEY AUTOINCREMENT";
  }
  ddl += ")";
  std::vector<std::string> sqls = {
      "CREATE TABLE " + a + ".trw_table(key TEXT PRIMARY KEY, value)",
      "CREATE TABLE " + a + ".trw_fields(num INTEGER PRIMARY KEY, name, type, subtype, units1, units2)",
      "CREATE TABLE " + a + ".trw_indexes(num INTEGER PRIMARY KEY, name, isprimary, isunique, fields)", ddl};
  for (const std::string& s : sqls)
    if (int rc = Exec(c, s)) return FailSqlite(c, rc, desc.name);
  Stmt meta(c, "INSERT INTO " + a + ".trw_table VALUES (?,?)");
  std::pair<const char*, std::string> rows[] = {
      {"magic", kMagic}, {"level", std::to_string(desc.level)}, {"langdriver", desc.langDriver}, {"driver", "PARADOX"}};
  for (auto& [k, v] : rows) {
    sqlite3_reset(meta.get());
    meta.Bind(1, std::string(k));
    meta.Bind(2, v);
    if (meta.Step() != SQLITE_DONE) return FailSqlite(c, meta.rc(), desc.name);
  }
  Stmt fld(c, "INSERT INTO " + a + ".trw_fields VALUES (?,?,?,?,?,?)");
  for (const DbeFieldDesc& f : desc.fields) {
    sqlite3_reset(fld.get());
    SqlValue vals[] = {(int64_t)f.number, ToUtf8(f.name, 1251), (int64_t)f.type, (int64_t)f.subType, (int64_t)f.units1,
                       (int64_t)f.units2};
    for (int i = 0; i < 6; i++) fld.Bind(i + 1, vals[i]);
    if (fld.Step() != SQLITE_DONE) return FailSqlite(c, fld.rc(), desc.name);
  }
  uint16_t next = 1;
  for (DbeIndexDesc& ix : desc.indexes)
    if (!ix.primary) next = std::max<uint16_t>(next, ix.number + 1);
  for (DbeIndexDesc& ix : desc.indexes) {
    if (ix.primary) ix.number = 0;
    else if (ix.number == 0) ix.number = next++;
    std::string sql = IndexDdl(a, desc, ix);
    if (sql.empty()) return Fail(kDbeErrInvalidParam, desc.name);
    if (int rc = Exec(c, sql)) return FailSqlite(c, rc, desc.name);
    if (DbeResult r = WriteIndexMeta(c, a, ix)) return r;
  }
  return kDbeOk;
}

DbeResult CreateTableFile(DbeDatabase* db, const std::string& path, DbeTableDesc desc, bool overwrite, bool temp) {
  if (db->readOnly && !temp) return Fail(kDbeErrReadOnlyDb, desc.name);
  uint16_t size = 0;
  if (desc.fields.empty() || !LayoutFields(desc, &size)) return Fail(kDbeErrInvalidParam, desc.name);
  if (FileExists(path)) {
    if (!overwrite) return Fail(kDbeErrTableExists, desc.name, path);
    if (DbeResult r = DbeDeleteTable(db, path.c_str(), nullptr)) return r;
  }
  if (IsDbfPath(path)) return DbfCreate(path, desc);
  // A connection of its own: a batch open on the database's connection is
  // neither committed nor joined by making a table. The file is made under
  // another name and takes its own once whole: a program stopped midway
  // leaves no table file without its structure, which nothing could open.
  // The name is this process's own, so that two workstations making the same
  // table never share one: the first whole one takes the name, the other is told it exists.
  const std::string building = path + "." + std::to_string(GetCurrentProcessId()) + ".new";
  DeleteFileA(building.c_str());
  DeleteFileA((building + "-journal").c_str());
  sqlite3* c = nullptr;
  if (sqlite3_open_v2(ToUtf8(building, 1251).c_str(), &c, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "trw") !=
      SQLITE_OK) {
    DbeResult r = FailSqlite(c, sqlite3_errcode(c), path);
    sqlite3_close(c);
    DeleteFileA(building.c_str());
    return r;
  }
  Exec(c, "PRAGMA journal_mode=DELETE");
  DbeResult r = kDbeOk;
  if (int rc = Exec(c, "BEGIN")) r = FailSqlite(c, rc, desc.name);
  if (r == kDbeOk) r = BuildSchema(c, "main", desc);
  if (r == kDbeOk) {
    if (int rc = Exec(c, "COMMIT")) r = FailSqlite(c, rc, desc.name);
  }
  if (r != kDbeOk) Exec(c, "ROLLBACK");
  sqlite3_close(c);
  if (r == kDbeOk && !MoveFileExA(building.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH))
    r = Fail(FileExists(path) ? kDbeErrTableExists : kDbeErrFileAccess, desc.name, path);
  if (r != kDbeOk) DeleteFileA(building.c_str());
  return r;
}

DbeResult OpenTableFile(DbeDatabase* db, const std::string& name, const char* driver, TableFile** out, bool temp) {
  *out = nullptr;
  std::string path;
  if (DbeResult r = TablePath(db, name.c_str(), driver, &path)) return r;
  std::string key = Upper(path);
  auto found = db->tables.find(key);
  RetryAttach(db);
  if (found != db->tables.end()) {
    found->second->refs++;
    *out = found->second.get();
    return kDbeOk;
  }
  if (!FileExists(path)) return Fail(kDbeErrNoSuchTable, name, path);
  auto t = std::make_unique<TableFile>();
  t->path = path;
  t->fileName = FileNameOf(path);
  t->desc.name = name;
  t->temp = temp;
  if (IsDbfPath(path)) {
    t->dbf = true;
    bool claimsIndex = false;
    if (DbeResult r = DbfDescribe(path, &t->desc, &claimsIndex)) return r;
    if (!LayoutFields(t->desc, &t->recordSize)) return Fail(kDbeErrCorrupt, name, path);
    // The index file first: one another workstation holds fails the opening before the rows are read.
    if (DbeResult r = DbfOpenTags(db, t.get(), claimsIndex)) return r;
    if (DbeResult r = Attach(db, {}, &t->alias)) return r;
    if (DbeResult r = DbfLoad(db, t.get())) {
      Detach(db, t->alias, {}, false);
      return r;
    }
  } else {
    if (!LooksLikeSqlite(path)) return Fail(kDbeErrCorrupt, name, path);
    if (DbeResult r = Attach(db, path, &t->alias)) return r;
    DbeResult r = LoadDesc(db, t.get());
    if (r == kDbeOk && !temp) r = CheckStructure(db, t.get());
    if (r != kDbeOk) {
      Detach(db, t->alias, path, false);
      return r;
    }
    t->desc.driver = "PARADOX";
    // Changes of others are counted from the opening on, so the first check sees them.
    Stmt v(db->db, "PRAGMA " + t->alias + ".data_version");
    if (v.Step() == SQLITE_ROW) t->dataVersion = sqlite3_column_int64(v.get(), 0);
  }
  t->refs = 1;
  *out = t.get();
  db->tables[key] = std::move(t);
  return kDbeOk;
}

// A file this session made for itself alone (a temporary table, an SQL answer,
// a result kept in the private folder): its file lock is taken once and held,
// so a read costs no lock calls and no check for others' changes.
void HoldPrivate(DbeDatabase* db, TableFile* t) {
  if (t->privateFile || t->dbf) return;
  t->privateFile = true;
  Exec(db->db, "PRAGMA " + t->alias + ".locking_mode=EXCLUSIVE");
}

// A temporary file released inside a batch stays attached until the batch
// ends (SQLite detaches no file its open transaction touched), and a
// connection holds at most 125 files: a new temporary table takes such a file
// over, emptied and built anew in the same transaction, so that a batch may
// ask any number of questions. *out stays nil when none waits.
static DbeResult ReuseReleasedTemp(DbeDatabase* db, DbeTableDesc desc, TableFile** out) {
  *out = nullptr;
  auto it = std::find_if(db->pendingDetach.begin(), db->pendingDetach.end(),
                         [](const DbeDatabase::PendingDetach& p) { return p.temp && !p.path.empty(); });
  if (it == db->pendingDetach.end()) return kDbeOk;
  uint16_t size = 0;
  if (desc.fields.empty() || !LayoutFields(desc, &size)) return Fail(kDbeErrInvalidParam, desc.name);
  DbeDatabase::PendingDetach p = *it;
  db->pendingDetach.erase(it);
  db->cache.clear();  // statements name the tables dropped here
  auto t = std::make_unique<TableFile>();
  t->path = p.path;
  t->fileName = FileNameOf(p.path);
  t->desc.name = p.path;
  t->temp = true;
  t->alias = p.alias;
  DbeResult r = kDbeOk;
  for (const char* table : {"data", "trw_table", "trw_fields", "trw_indexes"})
    if (int rc = Exec(db->db, "DROP TABLE IF EXISTS " + p.alias + "." + table)) {
      r = FailSqlite(db->db, rc, p.path);
      break;
    }
  if (r == kDbeOk) r = BuildSchema(db->db, p.alias, desc);
  if (r == kDbeOk) r = LoadDesc(db, t.get());
  if (r != kDbeOk) {
    db->pendingDetach.push_back(p);  // deleted with the others at the batch's end
    return r;
  }
  t->desc.driver = "PARADOX";
  Stmt v(db->db, "PRAGMA " + t->alias + ".data_version");
  if (v.Step() == SQLITE_ROW) t->dataVersion = sqlite3_column_int64(v.get(), 0);
  t->refs = 1;
  *out = t.get();
  db->tables[Upper(p.path)] = std::move(t);
  return kDbeOk;
}

DbeResult OpenTempTableFile(DbeDatabase* db, const DbeTableDesc& desc, TableFile** out) {
  DbeTableDesc d = desc;
  d.driver = "PARADOX";
  if (DbeResult r = ReuseReleasedTemp(db, d, out)) return r;
  if (!*out) {
    std::string path = TempPath("DB");
    if (DbeResult r = CreateTableFile(db, path, d, true, true)) return r;
    if (DbeResult r = OpenTableFile(db, path, nullptr, out, true)) {
      DeleteFileA(path.c_str());
      return r;
    }
  }
  HoldPrivate(db, *out);
  return kDbeOk;
}

void ReleaseTableFile(DbeDatabase* db, TableFile* t) {
  if (!t || --t->refs > 0) return;
  std::string alias = t->alias, path = t->path;
  bool temp = t->temp;
  bool dbf = t->dbf;
  if (t->writeLocked && TableLocks(t)) TableLocks(t)->Release(t->LockKey("W"), LockMode::Exclusive);
  db->tables.erase(Upper(path));
  Detach(db, alias, dbf ? std::string() : path, temp);
}

//--- Writes
// A write locks only the table file it writes: its transaction begins
// deferred, so SQLite takes a file's RESERVED lock when a statement first
// writes it. A write outside a batch is a transaction of its own. A write of
// a session that holds a table's write lock or an exclusive cursor opens or
// joins the batch, under a savepoint where needed: a failed write leaves the
// batch as it was before it. Another session's table write lock is checked again once
// the write holds the file's RESERVED lock, so no session can take the table
// lock between the check and the write.
// Another session's table write lock. A probe of the lock by a third session
// looks like a holder for a moment, but only a holder has a name: a nameless
// one is asked again.
static bool WriteLockedByOther(TableFile* t, std::string* holder) {
  for (int tries = 0; tries < 20; tries++) {
    if (!TableLocks(t)->HeldByOther(t->LockKey("W"), holder)) return false;
    if (!holder->empty()) return true;
    Sleep(1);
  }
  return true;
}

// The rows of a .DBF are mirrored in memory: its lock check stays before the write.
static bool RecheckWriteLock(TableFile* t) {
  return TableLocks(t) && !t->dbf && !t->Batching();
}

// Once the transaction holds a file's RESERVED lock nobody else writes the
// file before it ends, so a session that takes the table's write lock later
// meets our changes at the commit, as it would had it come just before the
// commit. One look after the first write is enough for the transaction.
static bool WriteLockLookedAt(DbeDatabase* db, TableFile* t) {
  return db->inTxn && t->writeFreeTxn == db->txnSerial &&
         sqlite3_txn_state(db->db, t->alias.c_str()) == SQLITE_TXN_WRITE;
}

DbeResult CheckWriteAllowed(DbeDatabase* db, TableFile* t) {
  if (db->readOnly) return Fail(kDbeErrReadOnlyDb, t->desc.name);
  if (DbeResult r = DbfWritable(t)) return r;  // before anything runs
  std::string holder;
  if (!t->writeLocked && TableLocks(t) && !(RecheckWriteLock(t) && WriteLockLookedAt(db, t)) &&
      WriteLockedByOther(t, &holder))
    return Fail(kDbeErrFileBusy, t->desc.name, t->path, holder);
  return kDbeOk;
}

// A statement of the write protocol, prepared once: it runs for every write of a batch.
static int RunCached(DbeDatabase* db, const char* sql) {
  Stmt& st = db->Cached(sql);
  if (!st.ok()) return st.rc();
  int rc = st.Step();
  sqlite3_reset(st.get());
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Whether the session holds a table's write lock or an exclusive cursor: then
// every write, to whichever table, belongs to that batch.
static bool Batching(DbeDatabase* db) {
  for (auto& [key, t] : db->tables)
    if (t->Batching()) return true;
  return false;
}

DbeResult BeginWrite(DbeDatabase* db, TableFile* t, bool oneStatement) {
  if (DbeResult r = CheckWriteAllowed(db, t)) return r;
  if (db->userTxnLost) return Fail(db->userTxnLost, t->desc.name, t->path);
  t->dbfWritten = t->dbf;
  RetryAttach(db);
  if (!db->inTxn) {
    if (int rc = Exec(db->db, "BEGIN")) return FailSqlite(db->db, rc, t->desc.name);
    db->inTxn = true;
    db->ownTxn = !Batching(db);
  }
  // One statement into a table the batch owns needs no savepoint: SQLite
  // undoes a failed statement, and no lock check after it can refuse it.
  if (!db->ownTxn && (!oneStatement || RecheckWriteLock(t))) {
    if (int rc = RunCached(db, "SAVEPOINT trw_write")) return FailSqlite(db->db, rc, t->desc.name);
    db->savepoint = true;
  }
  db->writing = true;
  return kDbeOk;
}

// After a rollback: what cursors read or ordered inside the transaction is
// gone with it. A .DBF was written at once and keeps what the rollback took
// from its rows: they are read from the file again (now, or at the next check
// if that fails).
static void RowsRolledBack(DbeDatabase* db, TableFile* t) {
  if (!t->dbf) {
    TableWritten(t);
    return;
  }
  if (!t->dbfWritten) return;
  t->dbfWritten = false;
  t->dbfSize = -1;
  bool changed = false;
  DbfRefresh(db, t, &changed);
}

// Every table that owns the batch keeps the failure for the release of its
// lock (or the close of its exclusive cursor).
static void BatchRolledBack(DbeDatabase* db, DbeResult rc) {
  for (auto& [key, t] : db->tables) {
    if (t->Batching() && !t->batchFailure) t->batchFailure = rc;
    RowsRolledBack(db, t.get());
  }
}

// COMMIT waits for other processes' readers of the files to finish. SQLite
// leaves the transaction open on SQLITE_BUSY, so it is tried again until the
// time is over.
static int CommitWaiting(DbeDatabase* db, uint32_t waitMs) {
  waitMs = WithinWorkLimit(db, waitMs);
  uint64_t start = GetTickCount64();
  db->writing = true;
  db->busyLimitMs = std::max<uint32_t>(waitMs, 1);
  int rc;
  for (;;) {
    rc = Exec(db->db, "COMMIT");
    if ((rc & 0xFF) != SQLITE_BUSY || sqlite3_get_autocommit(db->db) || GetTickCount64() - start >= waitMs) break;
    Sleep(5);
  }
  db->busyLimitMs = 0;
  db->writing = false;
  return rc;
}

DbeResult EndWrite(DbeDatabase* db, TableFile* t, DbeResult rc) {
  std::string holder;
  if (rc == kDbeOk && RecheckWriteLock(t) && !WriteLockLookedAt(db, t)) {
    if (WriteLockedByOther(t, &holder)) rc = Fail(kDbeErrFileBusy, t->desc.name, t->path, holder);
    else if (db->inTxn && sqlite3_txn_state(db->db, t->alias.c_str()) == SQLITE_TXN_WRITE)
      t->writeFreeTxn = db->txnSerial;
  }
  if (db->inTxn && sqlite3_get_autocommit(db->db)) {
    // SQLite rolled the whole transaction back (an I/O error): a batch is lost whole.
    bool batch = !db->ownTxn;
    db->inTxn = db->ownTxn = db->savepoint = false;
    if (rc == kDbeOk) rc = Fail(kDbeErrFileAccess, t->desc.name, t->path);
    if (db->userTxn) db->userTxnLost = rc;
    else if (batch) BatchRolledBack(db, rc);
    DetachPending(db);
  } else if (db->ownTxn) {
    db->inTxn = db->ownTxn = false;
    if (rc == kDbeOk) {
      if (int e = CommitWaiting(db, S().lockRetryMs)) rc = FailSqlite(db->db, e, t->desc.name);
    }
    if (rc != kDbeOk && !sqlite3_get_autocommit(db->db)) Exec(db->db, "ROLLBACK");
    DetachPending(db);
  } else if (db->savepoint) {
    db->savepoint = false;
    if (rc != kDbeOk) RunCached(db, "ROLLBACK TO trw_write");
    RunCached(db, "RELEASE trw_write");
  }
  db->writing = false;
  TableWritten(t);
  return rc;
}

// SQLite answers SQLITE_BUSY at once, without waiting, where waiting could
// deadlock: this connection reads a file that another holds RESERVED while it
// waits to commit. A write of its own then gives up its read locks (rolls
// back and begins again); a write of a batch, which cannot, tries again as it
// is. Both until the lock retry time is over.
int StepWrite(DbeDatabase* db, sqlite3_stmt* st) {
  uint64_t start = GetTickCount64();
  uint32_t wait = WithinWorkLimit(db, S().lockRetryMs);
  for (;;) {
    int rc = sqlite3_step(st);
    if ((rc & 0xFF) != SQLITE_BUSY || !db->inTxn || GetTickCount64() - start >= wait) return rc;
    sqlite3_reset(st);
    if (db->ownTxn) {
      Exec(db->db, "ROLLBACK");
      if (int e = Exec(db->db, "BEGIN")) {
        db->inTxn = db->ownTxn = false;
        return e;
      }
    }
    Sleep(10);
  }
}

int ExecWrite(DbeDatabase* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db->db, sql.c_str(), (int)sql.size(), &st, &tail);
  if (rc != SQLITE_OK) return rc;
  while (tail && (*tail == ' ' || *tail == ';' || *tail == '\n')) tail++;
  if (tail && *tail) {
    sqlite3_finalize(st);
    return Exec(db->db, sql);  // several statements
  }
  while ((rc = StepWrite(db, st)) == SQLITE_ROW) {}
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void TableWritten(TableFile* t) {
  t->localVersion++;
  for (DbeCursor* c : t->cursors) c->ahead.clear();
}

// Idle waits only a moment: a reader of another process that holds a file
// longer is most likely in a batch of its own, which its idle ends soon.
constexpr uint32_t kIdleCommitMs = 200;

DbeResult CommitBatch(DbeDatabase* db, bool wait) {
  // The caller's transaction ends only where the caller ends it.
  if (!db->inTxn || db->ownTxn || db->userTxn) return kDbeOk;
  int rc = CommitWaiting(db, wait ? S().lockRetryMs : kIdleCommitMs);
  if (rc == SQLITE_OK) {
    db->inTxn = false;
    DetachPending(db);
    return kDbeOk;
  }
  DbeResult r = FailSqlite(db->db, rc);
  // A batch that others' readers hold up at idle is committed later.
  if (!wait && (rc & 0xFF) == SQLITE_BUSY && !sqlite3_get_autocommit(db->db)) return r;
  if (!sqlite3_get_autocommit(db->db)) Exec(db->db, "ROLLBACK");
  db->inTxn = db->savepoint = false;
  BatchRolledBack(db, r);
  DetachPending(db);
  return r;
}

static void ForgetRolledBack(DbeDatabase* db) {
  for (auto& [key, t] : db->tables) RowsRolledBack(db, t.get());
}

DbeResult TakeBatchFailure(TableFile* t) {
  DbeResult r = t->batchFailure;
  t->batchFailure = 0;
  return r ? Fail(r, t->desc.name, t->path) : kDbeOk;
}

}  // namespace trw::dbe

using namespace trw::dbe;

DbeResult DbeBeginTransaction(DbeDatabase* db) {
  if (!db || !S().databases.count(db)) return Fail(kDbeErrInvalidHandle);
  if (db->userTxn) return Fail(kDbeErrInvalidParam);
  if (db->readOnly) return Fail(kDbeErrReadOnlyDb);
  // Writes gathered before belong to no part of this transaction.
  if (DbeResult r = CommitBatch(db)) return r;
  RetryAttach(db);
  if (int rc = Exec(db->db, "BEGIN")) return FailSqlite(db->db, rc);
  db->inTxn = true;
  db->ownTxn = db->savepoint = false;
  db->userTxn = true;
  db->userTxnLost = 0;
  return kDbeOk;
}

DbeResult DbeEndTransaction(DbeDatabase* db, bool commit) {
  if (!db || !S().databases.count(db)) return Fail(kDbeErrInvalidHandle);
  if (!db->userTxn) return Fail(kDbeErrInvalidParam);
  DbeResult lost = db->userTxnLost;
  db->userTxn = false;
  db->userTxnLost = 0;
  DbeResult r = kDbeOk;
  if (db->inTxn) {
    if (commit && !lost)
      if (int rc = CommitWaiting(db, S().lockRetryMs)) r = FailSqlite(db->db, rc);
    if ((!commit || lost || r) && !sqlite3_get_autocommit(db->db)) Exec(db->db, "ROLLBACK");
    db->inTxn = db->ownTxn = db->savepoint = false;
    DetachPending(db);
  }
  if (commit && lost && !r) r = Fail(lost);
  if (!commit || r) ForgetRolledBack(db);
  return r;
}

Stmt& DbeDatabase::Cached(const std::string& sql) {
  RetryAttach(this);
  return cache.Get(db, sql);
}

DbeResult DbeOpenDatabase(bool readOnly, DbeDatabase** out) {
  *out = nullptr;
  if (S().initCount == 0) return Fail(kDbeErrInvalidHandle);
  auto db = std::make_unique<DbeDatabase>();
  db->db = NewConnection(db.get(), {});
  if (!db->db) return Fail(kDbeErrFatal);
  db->readOnly = readOnly;
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  db->folder = std::string(cwd) + "\\";
  *out = db.release();
  S().databases.insert(*out);
  return kDbeOk;
}

DbeResult DbeCloseDatabase(DbeDatabase* db) {
  if (!db || !S().databases.count(db)) return Fail(kDbeErrInvalidHandle);
  while (!db->statements.empty()) DbeSqlFree(db->statements.back());
  std::vector<DbeCursor*> cursors;
  for (auto& [k, t] : db->tables) cursors.insert(cursors.end(), t->cursors.begin(), t->cursors.end());
  // The first failure is answered: a batch committed at the close may fail.
  DbeResult r = kDbeOk;
  for (DbeCursor* c : cursors) {
    DbeResult rc = DbeCloseCursor(c);
    if (!r) r = rc;
  }
  if (DbeResult rc = CommitBatch(db); !r) r = rc;
  for (auto& [path, locks] : db->persistLocks) locks->Release(TableLockKey("P", FileNameOf(path)), LockMode::Exclusive);
  db->persistLocks.clear();
  db->cache.clear();
  db->tables.clear();
  sqlite3_close_v2(db->db);
  DropSessionFile(db);
  S().databases.erase(db);
  delete db;
  return r;
}

DbeResult DbeSetDirectory(DbeDatabase* db, const char* folder) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  std::string f = folder ? folder : "";
  for (char& ch : f) if (ch == '/') ch = '\\';
  while (f.size() > 3 && f.back() == '\\') f.pop_back();
  DWORD attr = GetFileAttributesA(f.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) return Fail(11011, {}, f, {}, {});
  if (f.back() != '\\') f += '\\';
  if (!db->readOnly && !db->tables.empty()) return Fail(kDbeErrDirBusy, {}, f);
  db->folder = f;
  return kDbeOk;
}

DbeResult DbeGetDirectory(DbeDatabase* db, std::string* folder) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  *folder = db->folder;
  return kDbeOk;
}

DbeResult DbeGetProp(DbeDatabase* db, uint32_t prop, std::string* value) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  if (prop == kDbPropProductionIndex) {
    *value = db->productionIndex ? "ON" : "OFF";
    return kDbeOk;
  }
  if (prop != kDbPropDefaultDriver) return Fail(kDbeErrInvalidParam);
  *value = db->defaultDriver;
  return kDbeOk;
}

DbeResult DbeSetProp(DbeDatabase* db, uint32_t prop, const char* value) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  std::string v = Upper(value ? value : "");
  if (prop == kDbPropProductionIndex && (v == "ON" || v == "OFF")) {
    db->productionIndex = v == "ON";
    return kDbeOk;
  }
  if (prop != kDbPropDefaultDriver || (v != "PARADOX" && v != "DBASE")) return Fail(kDbeErrInvalidParam);
  db->defaultDriver = v;
  return kDbeOk;
}

DbeResult DbeFullTableName(DbeDatabase* db, const char* table, const char* driver, std::string* out) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  return TablePath(db, table, driver, out);
}

DbeResult DbeCreateTable(DbeDatabase* db, bool overwrite, const DbeTableDesc& desc) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  std::string path;
  if (DbeResult r = TablePath(db, desc.name.c_str(), desc.driver.c_str(), &path)) return r;
  return CreateTableFile(db, path, desc, overwrite, false);
}

DbeResult DbeCreateTempTable(DbeDatabase* db, const DbeTableDesc& desc, DbeCursor** cursor) {
  *cursor = nullptr;
  if (!db) return Fail(kDbeErrInvalidHandle);
  TableFile* t = nullptr;
  if (DbeResult r = OpenTempTableFile(db, desc, &t)) return r;
  DbeOpenArgs args;
  if (!t->desc.indexes.empty()) args.indexName = t->desc.indexes[0].name;
  DbeResult r = NewCursor(db, t, args, cursor);
  ReleaseTableFile(db, t);
  return r;
}

DbeResult DbeCreateInMemTable(DbeDatabase* db, const DbeTableDesc& desc, DbeCursor** cursor) {
  return DbeCreateTempTable(db, desc, cursor);
}

// Another session has the table open or holds its persistent exclusive lock.
static bool OpenElsewhere(const std::string& path, std::string* holder) {
  auto locks = LocksOf(path);
  std::string name = FileNameOf(path);
  return locks->HeldByOther(TableLockKey("O", name), holder) || locks->HeldByOther(TableLockKey("P", name), holder);
}

// A table about to be written anew whole (pack, sort, a field dropped): nobody
// else may have it open, nor, with closedHere, this session.
static DbeResult TableToRewrite(DbeDatabase* db, const char* table, const char* driver, bool closedHere,
                                std::string* path) {
  if (db->readOnly) return Fail(kDbeErrReadOnlyDb, table ? table : "");
  if (DbeResult r = TablePath(db, table, driver, path)) return r;
  if (closedHere && db->tables.count(Upper(*path))) return Fail(kDbeErrStillOpen, table, *path);
  std::string holder;
  if (OpenElsewhere(*path, &holder)) return Fail(kDbeErrTableInUse, table, *path, holder);
  return kDbeOk;
}

DbeResult DbeCopyTable(DbeDatabase* db, bool overwrite, const char* src, const char* driver, const char* dest) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  std::string from, to;
  if (DbeResult r = TablePath(db, src, driver, &from)) return r;
  if (DbeResult r = TablePath(db, dest, driver, &to)) return r;
  if (!FileExists(from)) return Fail(kDbeErrNoSuchTable, src ? src : "", from);
  if (FileExists(to)) {
    if (!overwrite) return Fail(kDbeErrTableExists, dest ? dest : "", to);
    if (DbeResult r = DbeDeleteTable(db, to.c_str(), nullptr)) return r;
  }
  if (IsDbfPath(from)) {
    DbeTableDesc d;
    if (DbfDescribe(from, &d) != kDbeOk) return Fail(kDbeErrCorrupt, src ? src : "", from);
    return CopyFileA(from.c_str(), to.c_str(), TRUE) ? kDbeOk : Fail(kDbeErrFileAccess, {}, to);
  }
  TableFile* t = nullptr;
  if (DbeResult r = OpenTableFile(db, from, nullptr, &t)) return r;
  // VACUUM runs outside a transaction: the batch is committed first, and the
  // copy holds its writes.
  DbeResult r = CommitBatch(db);
  if (r == kDbeOk) {
    // A consistent copy even while other sessions write.
    Stmt st(db->db, "VACUUM " + t->alias + " INTO ?");
    st.Bind(1, ToUtf8(to, 1251));
    r = st.Step() == SQLITE_DONE ? kDbeOk : FailSqlite(db->db, st.rc(), to);
  }
  ReleaseTableFile(db, t);
  if (r != kDbeOk) DeleteFileA(to.c_str());
  return r;
}

DbeResult DbeSnapshotTables(DbeDatabase* db, const std::vector<std::string>& tables, const char* destFolder) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  if (!destFolder) return Fail(kDbeErrInvalidParam);
  std::string folder = destFolder;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  auto target = [&](const std::string& path) { return folder + path.substr(path.find_last_of('\\') + 1); };
  if (DbeResult r = CommitBatch(db)) return r;
  std::vector<std::string> files;
  for (const std::string& name : tables) {
    std::string path;
    if (DbeResult r = TablePath(db, name.c_str(), nullptr, &path)) return r;
    if (!FileExists(path)) return Fail(kDbeErrNoSuchTable, name, path);
    if (IsDbfPath(path)) {
      // .DBF files take no part in transactions: copied as they are.
      if (!CopyFileA(path.c_str(), target(path).c_str(), FALSE)) return Fail(kDbeErrFileAccess, name, target(path));
      continue;
    }
    if (!LooksLikeSqlite(path)) return Fail(kDbeErrCorrupt, name, path);
    files.push_back(path);
  }
  if (files.empty()) return kDbeOk;
  // A connection of its own with every file attached and one read
  // transaction over all: each file keeps its shared lock until the last is
  // copied, so no commit lands between two copies, and none lands in a file
  // while its bytes are read (a commit writes a file only under an exclusive
  // lock). The bytes are copied as they are: nothing is read through SQLite.
  sqlite3* c = nullptr;
  DbeResult r = kDbeOk;
  if (sqlite3_open_v2(":memory:", &c, SQLITE_OPEN_READWRITE, "trw") != SQLITE_OK) r = Fail(kDbeErrNoMemory);
  if (r == kDbeOk) sqlite3_busy_timeout(c, int(S().lockRetryMs));
  for (size_t i = 0; r == kDbeOk && i < files.size(); i++) {
    Stmt st(c, "ATTACH DATABASE ? AS s" + std::to_string(i));
    st.Bind(1, ToUtf8(files[i], 1251));
    if (st.Step() != SQLITE_DONE) r = FailSqlite(c, st.rc(), files[i]);
  }
  if (r == kDbeOk && sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) r = FailSqlite(c, 0);
  for (size_t i = 0; r == kDbeOk && i < files.size(); i++) {
    Stmt st(c, "SELECT count(*) FROM s" + std::to_string(i) + ".sqlite_master");
    if (st.Step() != SQLITE_ROW) r = FailSqlite(c, st.rc(), files[i]);
  }
  for (size_t i = 0; r == kDbeOk && i < files.size(); i++)
    if (!CopyFileA(files[i].c_str(), target(files[i]).c_str(), FALSE)) r = Fail(kDbeErrFileAccess, {}, target(files[i]));
  if (c) sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(c);
  if (r != kDbeOk)
    for (const std::string& f : files) DeleteFileA(target(f).c_str());
  return r;
}

DbeResult DbeDeleteTable(DbeDatabase* db, const char* table, const char* driver) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  if (db->readOnly) return Fail(kDbeErrReadOnlyDb, table ? table : "");
  std::string path;
  if (DbeResult r = TablePath(db, table, driver, &path)) return r;
  if (db->tables.count(Upper(path))) return Fail(kDbeErrStillOpen, table, path);
  if (!FileExists(path)) return Fail(kDbeErrNoSuchTable, table, path);
  std::string holder;
  if (OpenElsewhere(path, &holder)) return Fail(kDbeErrFileBusy, table, path, holder);
  // Only a table is deleted: a .DBF with a dBASE header, any other file a
  // table of ours. That is looked at through a connection of its own:
  // attached to a batch's transaction, the file would stay open.
  DbeTableDesc d;
  if (IsDbfPath(path) && DbfDescribe(path, &d) != kDbeOk) return Fail(kDbeErrCorrupt, table, path);
  if (!IsDbfPath(path)) {
    if (!LooksLikeSqlite(path)) return Fail(kDbeErrCorrupt, table, path);
    sqlite3* c = nullptr;
    bool ours = false;
    if (sqlite3_open_v2(ToUtf8(path, 1251).c_str(), &c, SQLITE_OPEN_READWRITE, "trw") == SQLITE_OK) {
      sqlite3_busy_handler(c, BusyHandler, db);
      Stmt st(c, "SELECT value FROM trw_table WHERE key='magic'");
      SqlValue magic;
      if (st.Step() == SQLITE_ROW) magic = st.Column(0);
      ours = std::holds_alternative<std::string>(magic) && std::get<std::string>(magic) == kMagic;
    }
    sqlite3_close(c);
    if (!ours) return Fail(kDbeErrCorrupt, table, path);
  }
  if (!DeleteFileA(path.c_str())) return Fail(kDbeErrFileBusy, table, path);
  DeleteFileA((path + "-journal").c_str());
  ForgetChecked(path);
  return kDbeOk;
}

DbeResult DbePackTable(DbeDatabase* db, const char* table, const char* driver) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  std::string path;
  if (DbeResult r = TableToRewrite(db, table, driver, false, &path)) return r;
  TableFile* t = nullptr;
  if (DbeResult r = OpenTableFile(db, path, nullptr, &t)) return r;
  DbeResult r = CommitBatch(db);
  if (r != kDbeOk) {
  } else if (t->dbf) {
    r = DbfRewrite(db, t, "rowid");
  } else if (int rc = Exec(db->db, "VACUUM " + t->alias)) {
    r = FailSqlite(db->db, rc, table);
  }
  ReleaseTableFile(db, t);
  return r;
}

DbeResult DbeSortTable(DbeDatabase* db, const char* table, const std::vector<uint16_t>& fields) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  std::string path;
  if (DbeResult r = TableToRewrite(db, table, "DBASE", true, &path)) return r;
  TableFile* t = nullptr;
  if (DbeResult r = OpenTableFile(db, path, "DBASE", &t)) return r;
  std::string order;
  DbeResult r = kDbeOk;
  for (uint16_t f : fields) {
    if (f < 1 || f > t->desc.fields.size()) r = Fail(kDbeErrInvalidParam, table);
    else order += Quote(ToUtf8(t->desc.fields[f - 1].name, 1251)) + ",";
  }
  if (r == kDbeOk) r = t->dbf ? DbfRewrite(db, t, order + "rowid") : Fail(kDbeErrSqlCannot, table);
  ReleaseTableFile(db, t);
  return r;
}

DbeResult DbeAddFields(DbeDatabase* db, const char* table, const std::vector<DbeFieldDesc>& fields) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  if (db->readOnly) return Fail(kDbeErrReadOnlyDb, table ? table : "");
  TableFile* t = nullptr;
  if (DbeResult r = OpenTableFile(db, table ? table : "", nullptr, &t)) return r;
  if (t->dbf) {
    // The file is rewritten whole: as for a sort, nobody else may have it open.
    std::string holder;
    DbeResult r = t->refs > 1              ? Fail(kDbeErrStillOpen, table, t->path)
                  : OpenElsewhere(t->path, &holder) ? Fail(kDbeErrTableInUse, table, t->path, holder)
                                                    : DbfRelayout(db, t, fields, 0);
    ReleaseTableFile(db, t);
    return r;
  }
  DbeResult r = kDbeOk;
  DbeTableDesc wider = t->desc;
  wider.fields.insert(wider.fields.end(), fields.begin(), fields.end());
  uint16_t size = 0;
  if (r == kDbeOk && !LayoutFields(wider, &size)) r = Fail(kDbeErrInvalidParam, table, t->path);
  if (r == kDbeOk) r = BeginWrite(db, t);
  bool began = r == kDbeOk;
  const DbeTableDesc old = t->desc;
  for (size_t i = 0; r == kDbeOk && i < fields.size(); i++) {
    DbeFieldDesc f = fields[i];
    std::string type = SqlTypeOf(f);
    bool dup = false;
    for (const DbeFieldDesc& e : t->desc.fields) dup = dup || Upper(e.name) == Upper(f.name);
    if (type.empty() || f.subType == kFldSubAutoInc || dup || !f.name[0]) {
      r = Fail(kDbeErrInvalidFieldName, table, t->path, {}, f.name);
      break;
    }
    if (int rc = Exec(db->db, "ALTER TABLE " + t->alias + ".data ADD COLUMN " + Quote(ToUtf8(f.name, 1251)) + " " + type)) {
      r = FailSqlite(db->db, rc, table);
      break;
    }
    Stmt fld(db->db, "INSERT INTO " + t->alias + ".trw_fields VALUES (?,?,?,?,?,?)");
    SqlValue vals[] = {(int64_t)(t->desc.fields.size() + 1), ToUtf8(f.name, 1251), (int64_t)f.type, (int64_t)0,
                       (int64_t)f.units1, (int64_t)f.units2};
    for (int k = 0; k < 6; k++) fld.Bind(k + 1, vals[k]);
    if (fld.Step() != SQLITE_DONE) r = FailSqlite(db->db, fld.rc(), table);
    t->desc.fields.push_back(f);
  }
  if (began) r = EndWrite(db, t, r);
  t->columns.clear();
  t->insertSql.clear();
  if (r != kDbeOk) {
    t->desc = old;  // rolled back with the file
  } else {
    LayoutFields(t->desc, &t->recordSize);
  }
  ReleaseTableFile(db, t);
  return r;
}

// Drops the engine file's column n and renumbers the fields after it, in the
// field list and in the indexes (none of which holds n).
static DbeResult DropColumn(DbeDatabase* db, TableFile* t, int n) {
  const std::string a = t->alias;
  DbeResult r = BeginWrite(db, t);
  if (r != kDbeOk) return r;
  const std::string name = Quote(ToUtf8(t->desc.fields[n - 1].name, 1251));
  int rc = Exec(db->db, "ALTER TABLE " + a + ".data DROP COLUMN " + name);
  if (!rc) rc = Exec(db->db, "DELETE FROM " + a + ".trw_fields WHERE num=" + std::to_string(n));
  for (size_t k = n + 1; !rc && k <= t->desc.fields.size(); k++)
    rc = Exec(db->db, "UPDATE " + a + ".trw_fields SET num=" + std::to_string(k - 1) + " WHERE num=" + std::to_string(k));
  if (rc) r = FailSqlite(db->db, rc, t->desc.name);
  for (DbeIndexDesc ix : t->desc.indexes) {
    if (r != kDbeOk) break;
    for (int i = 0; i < ix.fieldCount; i++)
      if (ix.fields[i] > n) ix.fields[i]--;
    r = WriteIndexMeta(db->db, a, ix);
  }
  return EndWrite(db, t, r);
}

DbeResult DbeDropField(DbeDatabase* db, const char* table, const char* field) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  std::string path;
  // Cursors keep the old fields: the table must be closed everywhere.
  if (DbeResult r = TableToRewrite(db, table, nullptr, true, &path)) return r;
  TableFile* t = nullptr;
  if (DbeResult r = OpenTableFile(db, path, nullptr, &t)) return r;
  int n = 0;
  for (const DbeFieldDesc& f : t->desc.fields)
    if (Upper(f.name) == Upper(field ? field : "")) n = f.number;
  bool indexed = false;
  for (const DbeIndexDesc& ix : t->desc.indexes)
    for (int i = 0; i < ix.fieldCount; i++) indexed = indexed || ix.fields[i] == n;
  DbeResult r = !n || t->desc.fields.size() < 2 ? Fail(kDbeErrInvalidFieldName, table, path, {}, field ? field : "")
                : indexed                        ? Fail(kDbeErrSqlCannot, table, path, {}, field)
                : t->dbf                         ? DbfRelayout(db, t, {}, n)
                                                 : DropColumn(db, t, n);
  ReleaseTableFile(db, t);
  return r;
}

// The persistent exclusive lock of a table file: "P|<file>|0" in its folder's
// lock file. It and the open lock "O|<file>|0" of cursors are each taken first
// and the other checked after, so two sessions racing never both get through.
DbeResult DbeAcqPersistTableLock(DbeDatabase* db, const char* table) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  std::string path;
  if (DbeResult r = TablePath(db, table, nullptr, &path)) return r;
  std::string name = FileNameOf(path);
  std::string key = TableLockKey("P", name);
  if (db->persistLocks.count(Upper(path))) return Fail(kDbeErrAlreadyLocked, table);
  auto locks = LocksOf(path);
  std::string holder;
  if (!locks->Acquire(key, LockMode::Exclusive, &holder)) return Fail(kDbeErrFileLocked, table, path, holder);
  // Cursors of this process do not count: a table is closed after the lock is taken.
  if (locks->HeldByOther(TableLockKey("O", name), &holder)) {
    locks->Release(key, LockMode::Exclusive);
    return Fail(kDbeErrFileBusy, table, path, holder);
  }
  db->persistLocks[Upper(path)] = locks;
  return kDbeOk;
}

DbeResult DbeRelPersistTableLock(DbeDatabase* db, const char* table) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  std::string path = ResolveTablePath(db, table ? table : "", nullptr);
  auto found = db->persistLocks.find(Upper(path));
  if (found == db->persistLocks.end()) return Fail(kDbeErrNotLocked, table);
  found->second->Release(TableLockKey("P", FileNameOf(path)), LockMode::Exclusive);
  db->persistLocks.erase(found);
  return kDbeOk;
}

DbeResult DbeGetAutoIncCounter(DbeDatabase* db, const char* table, int32_t* value) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  TableFile* t = nullptr;
  if (DbeResult r = OpenTableFile(db, table ? table : "", nullptr, &t)) return r;
  *value = 0;
  DbeResult r = kDbeOk;
  if (!t->autoIncField || t->dbf) {
    r = Fail(kDbeErrInvalidParam, table);
  } else {
    Stmt st(db->db, "SELECT seq FROM " + t->alias + ".sqlite_sequence WHERE name='data'");
    if (st.rc() == SQLITE_OK && st.Step() == SQLITE_ROW) *value = sqlite3_column_int(st.get(), 0);
  }
  ReleaseTableFile(db, t);
  return r;
}

DbeResult DbeSetAutoIncCounter(DbeDatabase* db, const char* table, int32_t value) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  TableFile* t = nullptr;
  if (DbeResult r = OpenTableFile(db, table ? table : "", nullptr, &t)) return r;
  DbeResult r = t->autoIncField && !t->dbf ? BeginWrite(db, t) : Fail(kDbeErrInvalidParam, table);
  bool began = r == kDbeOk;
  if (r == kDbeOk) {
    // sqlite_sequence exists once the first row went in; make it exist.
    Stmt del(db->db, "DELETE FROM " + t->alias + ".sqlite_sequence WHERE name='data'");
    Stmt probe(db->db, "SELECT 1 FROM " + t->alias + ".sqlite_sequence");
    if (probe.rc() != SQLITE_OK) {
      r = Fail(kDbeErrSqlCannot, table);  // no row was ever inserted: the counter is the largest key
    } else {
      del.Step();
      Stmt ins(db->db, "INSERT INTO " + t->alias + ".sqlite_sequence(name, seq) VALUES ('data', ?)");
      ins.Bind(1, (int64_t)value);
      if (ins.Step() != SQLITE_DONE) r = FailSqlite(db->db, ins.rc(), table);
    }
  }
  if (began) r = EndWrite(db, t, r);
  ReleaseTableFile(db, t);
  return r;
}

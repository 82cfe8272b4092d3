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
  } else sqlite3_bind_null(s_, i);
}

int Stmt::Step() { return rc_ = sqlite3_step(s_); }

SqlValue Stmt::Column(int i) const {
  SqlValue v;
  Column(i, &v);
  return v;
}

void Stmt::Column(int i, SqlValue* v) const {
  switch (sqlite3_column_type(s_, i)) {
    case SQLITE_INTEGER: *v = (int64_t)sqlite3_column_int64(s_, i); break;
    case SQLITE_FLOAT: *v = sqlite3_column_double(s_, i); break;
    case SQLITE_NULL: *v = std::monostate{}; break;
    default: {
      const char* p = (const char*)sqlite3_column_text(s_, i);
      size_t n = p ? (size_t)sqlite3_column_bytes(s_, i) : 0;
      // A text already held keeps its storage: rows read ahead are refilled in place.
      if (auto* s = std::get_if<std::string>(v)) s->assign(p ? p : "", n);
      else v->emplace<std::string>(p ? p : "", n);
    }
  }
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
    case kFldDate: return 4;
    case kFldBlob: return kDbeMemoMax;
    case kFldBool: return 2;
    case kFldInt16: case kFldUInt16: return 2;
    case kFldInt32: case kFldUInt32: return 4;
    case kFldFloat: return 8;
    case kFldBcd: return sizeof(DbeBcd);
    default: return 0;
  }
}

void LayoutFields(DbeTableDesc& desc, uint16_t* recordSize) {
  uint32_t offset = 0;
  uint16_t n = 1;
  for (DbeFieldDesc& f : desc.fields) {
    if (f.type == kFldUInt16) f.type = kFldInt16;
    if (f.type == kFldUInt32) f.type = kFldInt32;
    f.number = n++;
    f.offset = (uint16_t)offset;
    f.length = ValueLength(f);
    offset += 1u + f.length;
  }
  *recordSize = (uint16_t)std::min<uint32_t>(offset, 0xFFFF);
}

std::string SqlTypeOf(const DbeFieldDesc& f) {
  char buf[48];
  switch (f.type) {
    case kFldZString: snprintf(buf, sizeof buf, "CHAR(%d)", f.units1); return buf;
    case kFldDate: return "DATE";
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

std::string ResolveTablePath(DbeDatabase* db, const std::string& nameIn, const char* driver) {
  std::string name = nameIn;
  for (char& ch : name) if (ch == '/') ch = '\\';
  std::string drv = Upper(driver && *driver ? driver : db->defaultDriver);
  if (Ext(name).empty()) name += drv == "DBASE" ? ".DBF" : ".DB";
  bool absolute = name.size() > 1 && (name[1] == ':' || (name[0] == '\\' && name[1] == '\\'));
  return absolute ? name : db->folder + name;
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
// The database's connection: an empty in-memory main schema, the table files
// attached to it under their aliases.
static sqlite3* NewConnection() {
  sqlite3* c = nullptr;
  // One thread at a time uses a database: its connection takes no mutex per call.
  if (sqlite3_open_v2(":memory:", &c, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, "trw") != SQLITE_OK) {
    sqlite3_close(c);
    return nullptr;
  }
  sqlite3_busy_timeout(c, (int)S().lockRetryMs);
  sqlite3_extended_result_codes(c, 1);
  RegisterFunctions(c);
  return c;
}

static DbeResult AttachAs(DbeDatabase* db, const std::string& path, const std::string& alias) {
  Stmt st(db->db, "ATTACH DATABASE ? AS " + alias);
  st.Bind(1, path.empty() ? std::string(":memory:") : ToUtf8(path, 1251));
  if (st.Step() != SQLITE_DONE) return FailSqlite(db->db, st.rc(), path);
  // The journal is deleted at commit: the deletion is the commit point, so no
  // write that can fail comes after it (a truncated journal is synced after).
  if (!path.empty()) Exec(db->db, "PRAGMA " + alias + ".journal_mode=DELETE");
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
  sqlite3* fresh = NewConnection();
  if (!fresh) return;
  db->cache.clear();
  sqlite3_close_v2(db->db);  // statements still alive close it when they are finalized
  db->db = fresh;
  db->inTxn = db->ownTxn = false;
  db->pendingAttach.clear();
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

static void Detach(DbeDatabase* db, const std::string& alias) {
  CommitBatch(db);
  db->cache.clear();  // statements may name the schema
  if (Exec(db->db, "DETACH DATABASE " + alias) != SQLITE_OK) Reconnect(db, alias);
}

static DbeResult Attach(DbeDatabase* db, const std::string& path, std::string* alias) {
  CommitBatch(db);
  RetryAttach(db);
  *alias = "t" + std::to_string(++db->aliasSeq);
  return AttachAs(db, path, *alias);
}

static DbeResult LoadDesc(DbeDatabase* db, TableFile* t) {
  const std::string& a = t->alias;
  {
    Stmt st(db->db, "SELECT key, value FROM " + a + ".trw_table");
    if (st.rc() != SQLITE_OK) return Fail(kDbeErrCorrupt, t->path, t->path);
    bool magic = false;
    while (st.Step() == SQLITE_ROW) {
      std::string key = std::get<std::string>(st.Column(0));
      SqlValue v = st.Column(1);
      std::string s = std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string();
      if (key == "magic") magic = s == kMagic;
      else if (key == "level") t->desc.level = (uint16_t)atoi(s.c_str());
      else if (key == "langdriver") t->desc.langDriver = s;
      else if (key == "driver") t->desc.driver = s;
    }
    if (!magic) return Fail(kDbeErrCorrupt, t->path, t->path);
  }
  {
    Stmt st(db->db, "SELECT name, type, subtype, units1, units2 FROM " + a + ".trw_fields ORDER BY num");
    if (st.rc() != SQLITE_OK) return Fail(kDbeErrCorrupt, t->path, t->path);
    while (st.Step() == SQLITE_ROW) {
      DbeFieldDesc f;
      snprintf(f.name, sizeof f.name, "%s", FromUtf8(std::get<std::string>(st.Column(0)), 1251).c_str());
      f.type = (uint16_t)sqlite3_column_int(st.get(), 1);
      f.subType = (uint16_t)sqlite3_column_int(st.get(), 2);
      f.units1 = (int16_t)sqlite3_column_int(st.get(), 3);
      f.units2 = (int16_t)sqlite3_column_int(st.get(), 4);
      t->desc.fields.push_back(f);
    }
  }
  {
    Stmt st(db->db, "SELECT num, name, isprimary, isunique, fields FROM " + a + ".trw_indexes ORDER BY num");
    if (st.rc() != SQLITE_OK) return Fail(kDbeErrCorrupt, t->path, t->path);
    while (st.Step() == SQLITE_ROW) {
      DbeIndexDesc ix;
      ix.number = (uint16_t)sqlite3_column_int(st.get(), 0);
      snprintf(ix.name, sizeof ix.name, "%s", FromUtf8(std::get<std::string>(st.Column(1)), 1251).c_str());
      ix.primary = sqlite3_column_int(st.get(), 2) != 0;
      ix.unique = sqlite3_column_int(st.get(), 3) != 0;
      std::string fields = std::get<std::string>(st.Column(4));
      for (const char* p = fields.c_str(); *p && ix.fieldCount < 16;) {
        ix.fields[ix.fieldCount++] = (uint16_t)strtoul(p, (char**)&p, 10);
        if (*p == ',') p++;
      }
      t->desc.indexes.push_back(ix);
    }
  }
  LayoutFields(t->desc, &t->recordSize);
  for (const DbeFieldDesc& f : t->desc.fields)
    if (f.subType == kFldSubAutoInc) t->autoIncField = f.number;
  return kDbeOk;
}

static std::string IndexDdl(const std::string& alias, const DbeTableDesc& desc, const DbeIndexDesc& ix) {
  std::string cols;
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
static DbeResult BuildSchema(DbeDatabase* db, const std::string& a, DbeTableDesc& desc) {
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
    if (int rc = Exec(db->db, s)) return FailSqlite(db->db, rc, desc.name);
  Stmt meta(db->db, "INSERT INTO " + a + ".trw_table VALUES (?,?)");
  std::pair<const char*, std::string> rows[] = {
      {"magic", kMagic}, {"level", std::to_string(desc.level)}, {"langdriver", desc.langDriver}, {"driver", "PARADOX"}};
  for (auto& [k, v] : rows) {
    sqlite3_reset(meta.get());
    meta.Bind(1, std::string(k));
    meta.Bind(2, v);
    if (meta.Step() != SQLITE_DONE) return FailSqlite(db->db, meta.rc(), desc.name);
  }
  Stmt fld(db->db, "INSERT INTO " + a + ".trw_fields VALUES (?,?,?,?,?,?)");
  for (const DbeFieldDesc& f : desc.fields) {
    sqlite3_reset(fld.get());
    SqlValue vals[] = {(int64_t)f.number, ToUtf8(f.name, 1251), (int64_t)f.type, (int64_t)f.subType, (int64_t)f.units1,
                       (int64_t)f.units2};
    for (int i = 0; i < 6; i++) fld.Bind(i + 1, vals[i]);
    if (fld.Step() != SQLITE_DONE) return FailSqlite(db->db, fld.rc(), desc.name);
  }
  uint16_t next = 1;
  for (DbeIndexDesc& ix : desc.indexes)
    if (!ix.primary) next = std::max<uint16_t>(next, ix.number + 1);
  for (DbeIndexDesc& ix : desc.indexes) {
    if (ix.primary) ix.number = 0;
    else if (ix.number == 0) ix.number = next++;
    std::string sql = IndexDdl(a, desc, ix);
    if (sql.empty()) return Fail(kDbeErrInvalidParam, desc.name);
    if (int rc = Exec(db->db, sql)) return FailSqlite(db->db, rc, desc.name);
    if (DbeResult r = WriteIndexMeta(db->db, a, ix)) return r;
  }
  return kDbeOk;
}

DbeResult CreateTableFile(DbeDatabase* db, const std::string& path, DbeTableDesc desc, bool overwrite, bool temp) {
  if (db->readOnly && !temp) return Fail(kDbeErrReadOnlyDb, desc.name);
  uint16_t size = 0;
  LayoutFields(desc, &size);
  if (desc.fields.empty()) return Fail(kDbeErrInvalidParam, desc.name);
  if (FileExists(path)) {
    if (!overwrite) return Fail(kDbeErrTableExists, desc.name, path);
    if (DbeResult r = DbeDeleteTable(db, path.c_str(), nullptr)) return r;
  }
  if (IsDbfPath(path)) return DbfCreate(path, desc);
  std::string alias;
  if (DbeResult r = Attach(db, path, &alias)) return r;
  Exec(db->db, "BEGIN");
  DbeResult r = BuildSchema(db, alias, desc);
  if (r == kDbeOk) {
    if (int rc = Exec(db->db, "COMMIT")) r = FailSqlite(db->db, rc, desc.name);
  }
  if (r != kDbeOk) Exec(db->db, "ROLLBACK");
  Detach(db, alias);
  if (r != kDbeOk) DeleteFileA(path.c_str());
  return r;
}

DbeResult OpenTableFile(DbeDatabase* db, const std::string& name, const char* driver, TableFile** out) {
  *out = nullptr;
  std::string path = ResolveTablePath(db, name, driver);
  std::string key = Upper(path);
  auto found = db->tables.find(key);
  RetryAttach(db);
  if (found != db->tables.end()) {
    found->second->refs++;
    *out = found->second.get();
    return kDbeOk;
  }
  if (!FileExists(path)) return Fail(kDbeErrNoSuchTable, name, path);
  // The lock file is made when the first table of the folder opens.
  if (!db->locks) db->locks = FolderLocks::For(db->folder);
  auto t = std::make_unique<TableFile>();
  t->path = path;
  t->fileName = FileNameOf(path);
  t->desc.name = name;
  if (IsDbfPath(path)) {
    t->dbf = true;
    if (!DbfDescribe(path, &t->desc)) return Fail(kDbeErrCorrupt, name, path);
    LayoutFields(t->desc, &t->recordSize);
    if (DbeResult r = Attach(db, {}, &t->alias)) return r;
    if (DbeResult r = DbfLoad(db, t.get())) {
      Detach(db, t->alias);
      return r;
    }
  } else {
    if (!LooksLikeSqlite(path)) return Fail(kDbeErrCorrupt, name, path);
    if (DbeResult r = Attach(db, path, &t->alias)) return r;
    if (DbeResult r = LoadDesc(db, t.get())) {
      Detach(db, t->alias);
      return r;
    }
    t->desc.driver = "PARADOX";
  }
  t->refs = 1;
  *out = t.get();
  db->tables[key] = std::move(t);
  return kDbeOk;
}

void ReleaseTableFile(DbeDatabase* db, TableFile* t) {
  if (!t || --t->refs > 0) return;
  std::string alias = t->alias, path = t->path;
  bool temp = t->temp;
  if (t->writeLocked && db->locks) db->locks->Release(t->LockKey("W"));
  Detach(db, alias);
  db->tables.erase(Upper(path));
  if (temp) {
    DeleteFileA(path.c_str());
    DeleteFileA((path + "-journal").c_str());
  }
}

//--- Writes
DbeResult CheckWriteAllowed(DbeDatabase* db, TableFile* t) {
  if (db->readOnly) return Fail(kDbeErrReadOnlyDb, t->desc.name);
  std::string holder;
  if (!t->temp && !t->writeLocked && db->locks && db->locks->HeldByOther(t->LockKey("W"), &holder))
    return Fail(kDbeErrFileBusy, t->desc.name, t->path, holder);
  return kDbeOk;
}

// Every write runs in a transaction begun IMMEDIATE: a statement that first
// reads and then wants to write could otherwise meet another writer halfway
// and be refused at once instead of waiting for it.
DbeResult BeginWrite(DbeDatabase* db, TableFile* t) {
  if (DbeResult r = CheckWriteAllowed(db, t)) return r;
  RetryAttach(db);
  if (!db->inTxn) {
    if (int rc = Exec(db->db, "BEGIN IMMEDIATE")) return FailSqlite(db->db, rc, t->desc.name);
    db->inTxn = true;
    db->ownTxn = !t->Batching();
  }
  return kDbeOk;
}

DbeResult EndWrite(DbeDatabase* db, TableFile* t, DbeResult rc) {
  if (db->inTxn && sqlite3_get_autocommit(db->db)) {
    db->inTxn = db->ownTxn = false;  // SQLite rolled the transaction back
  } else if (db->ownTxn) {
    db->inTxn = db->ownTxn = false;
    if (rc == kDbeOk) {
      if (int e = Exec(db->db, "COMMIT")) rc = FailSqlite(db->db, e, t->desc.name);
    }
    if (rc != kDbeOk && !sqlite3_get_autocommit(db->db)) Exec(db->db, "ROLLBACK");
  }
  TableWritten(t);
  return rc;
}

void TableWritten(TableFile* t) {
  t->localVersion++;
  for (DbeCursor* c : t->cursors) c->ahead.clear();
}

DbeResult CommitBatch(DbeDatabase* db) {
  if (!db->inTxn) return kDbeOk;
  db->inTxn = false;
  int rc = Exec(db->db, "COMMIT");
  if (rc != SQLITE_OK) {
    DbeResult r = FailSqlite(db->db, rc);
    Exec(db->db, "ROLLBACK");
    return r;
  }
  return kDbeOk;
}

}  // namespace trw::dbe

using namespace trw::dbe;

Stmt& DbeDatabase::Cached(const std::string& sql) {
  RetryAttach(this);
  auto& slot = cache[sql];
  if (!slot || !slot->ok()) slot = std::make_unique<Stmt>(db, sql);
  if (slot->ok()) {
    sqlite3_reset(slot->get());
    sqlite3_clear_bindings(slot->get());
  }
  return *slot;
}

DbeResult DbeOpenDatabase(bool readOnly, DbeDatabase** out) {
  *out = nullptr;
  if (S().initCount == 0) return Fail(kDbeErrInvalidHandle);
  auto db = std::make_unique<DbeDatabase>();
  db->db = NewConnection();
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
  for (DbeCursor* c : cursors) DbeCloseCursor(c);
  CommitBatch(db);
  for (const std::string& key : db->persistLocks) db->locks->Release(key);
  db->persistLocks.clear();
  db->cache.clear();
  db->tables.clear();
  sqlite3_close_v2(db->db);
  S().databases.erase(db);
  delete db;
  return kDbeOk;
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
  db->locks = nullptr;
  return kDbeOk;
}

DbeResult DbeGetDirectory(DbeDatabase* db, std::string* folder) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  *folder = db->folder;
  return kDbeOk;
}

DbeResult DbeGetProp(DbeDatabase* db, uint32_t prop, std::string* value) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  if (prop != kDbPropDefaultDriver) return Fail(kDbeErrInvalidParam);
  *value = db->defaultDriver;
  return kDbeOk;
}

DbeResult DbeSetProp(DbeDatabase* db, uint32_t prop, const char* value) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  std::string v = Upper(value ? value : "");
  if (prop != kDbPropDefaultDriver || (v != "PARADOX" && v != "DBASE")) return Fail(kDbeErrInvalidParam);
  db->defaultDriver = v;
  return kDbeOk;
}

DbeResult DbeFullTableName(DbeDatabase* db, const char* table, const char* driver, std::string* out) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  *out = ResolveTablePath(db, table ? table : "", driver);
  return kDbeOk;
}

DbeResult DbeCreateTable(DbeDatabase* db, bool overwrite, const DbeTableDesc& desc) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  return CreateTableFile(db, ResolveTablePath(db, desc.name, desc.driver.c_str()), desc, overwrite, false);
}

DbeResult DbeCreateTempTable(DbeDatabase* db, const DbeTableDesc& desc, DbeCursor** cursor) {
  *cursor = nullptr;
  if (!db) return Fail(kDbeErrInvalidHandle);
  std::string path = TempPath("DB");
  DbeTableDesc d = desc;
  d.driver = "PARADOX";
  if (DbeResult r = CreateTableFile(db, path, d, true, true)) return r;
  TableFile* t = nullptr;
  if (DbeResult r = OpenTableFile(db, path, nullptr, &t)) {
    DeleteFileA(path.c_str());
    return r;
  }
  t->temp = true;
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
static bool OpenElsewhere(DbeDatabase* db, const std::string& path, std::string* holder) {
  if (!db->locks) db->locks = FolderLocks::For(db->folder);
  std::string name = FileNameOf(path);
  return db->locks->HeldByOther(TableLockKey("O", name), holder) || db->locks->HeldByOther(TableLockKey("P", name), holder);
}

DbeResult DbeCopyTable(DbeDatabase* db, bool overwrite, const char* src, const char* driver, const char* dest) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  std::string from = ResolveTablePath(db, src ? src : "", driver);
  std::string to = ResolveTablePath(db, dest ? dest : "", driver);
  if (!FileExists(from)) return Fail(kDbeErrNoSuchTable, src ? src : "", from);
  if (FileExists(to)) {
    if (!overwrite) return Fail(kDbeErrTableExists, dest ? dest : "", to);
    if (DbeResult r = DbeDeleteTable(db, to.c_str(), nullptr)) return r;
  }
  if (IsDbfPath(from)) {
    return CopyFileA(from.c_str(), to.c_str(), TRUE) ? kDbeOk : Fail(kDbeErrFileAccess, {}, to);
  }
  TableFile* t = nullptr;
  if (DbeResult r = OpenTableFile(db, from, nullptr, &t)) return r;
  CommitBatch(db);
  // A consistent copy even while other sessions write.
  Stmt st(db->db, "VACUUM " + t->alias + " INTO ?");
  st.Bind(1, ToUtf8(to, 1251));
  DbeResult r = st.Step() == SQLITE_DONE ? kDbeOk : FailSqlite(db->db, st.rc(), to);
  ReleaseTableFile(db, t);
  if (r != kDbeOk) DeleteFileA(to.c_str());
  return r;
}

DbeResult DbeDeleteTable(DbeDatabase* db, const char* table, const char* driver) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  if (db->readOnly) return Fail(kDbeErrReadOnlyDb, table ? table : "");
  std::string path = ResolveTablePath(db, table ? table : "", driver);
  if (db->tables.count(Upper(path))) return Fail(kDbeErrStillOpen, table, path);
  if (!FileExists(path)) return Fail(kDbeErrNoSuchTable, table, path);
  std::string holder;
  if (OpenElsewhere(db, path, &holder)) return Fail(kDbeErrFileBusy, table, path, holder);
  if (!IsDbfPath(path)) {
    // Only a table of ours is deleted: open it once to see.
    TableFile* t = nullptr;
    if (DbeResult r = OpenTableFile(db, path, nullptr, &t)) return r;
    ReleaseTableFile(db, t);
  }
  if (!DeleteFileA(path.c_str())) return Fail(kDbeErrFileBusy, table, path);
  DeleteFileA((path + "-journal").c_str());
  return kDbeOk;
}

DbeResult DbePackTable(DbeDatabase* db, const char* table, const char* driver) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  if (db->readOnly) return Fail(kDbeErrReadOnlyDb, table ? table : "");
  std::string path = ResolveTablePath(db, table ? table : "", driver);
  std::string holder;
  if (OpenElsewhere(db, path, &holder)) return Fail(kDbeErrTableInUse, table, path, holder);
  TableFile* t = nullptr;
  if (DbeResult r = OpenTableFile(db, path, nullptr, &t)) return r;
  DbeResult r = kDbeOk;
  CommitBatch(db);
  if (t->dbf) {
    r = DbfRewrite(db, t, "rowid");
  } else if (int rc = Exec(db->db, "VACUUM " + t->alias)) {
    r = FailSqlite(db->db, rc, table);
  }
  ReleaseTableFile(db, t);
  return r;
}

DbeResult DbeSortTable(DbeDatabase* db, const char* table, const std::vector<uint16_t>& fields) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  std::string path = ResolveTablePath(db, table ? table : "", "DBASE");
  if (db->tables.count(Upper(path))) return Fail(kDbeErrStillOpen, table, path);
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
  DbeResult r = kDbeOk;
  if (t->dbf) r = Fail(kDbeErrSqlCannot, table);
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

// The persistent exclusive lock of a table file name: "P|<file>|0". It and
// the open lock "O|<file>|0" of cursors are each taken first and the other
// checked after, so two sessions racing never both get through.
static std::string PersistKey(DbeDatabase* db, const char* table) {
  return TableLockKey("P", FileNameOf(ResolveTablePath(db, table ? table : "", nullptr)));
}

DbeResult DbeAcqPersistTableLock(DbeDatabase* db, const char* table) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  std::string path = ResolveTablePath(db, table ? table : "", nullptr);
  std::string name = FileNameOf(path);
  std::string key = TableLockKey("P", name);
  if (db->persistLocks.count(key)) return Fail(kDbeErrAlreadyLocked, table);
  if (!db->locks) db->locks = FolderLocks::For(db->folder);
  std::string holder;
  if (!db->locks->Acquire(key, LockMode::Exclusive, &holder)) return Fail(kDbeErrFileLocked, table, path, holder);
  // Cursors of this process do not count: a table is closed after the lock is taken.
  if (db->locks->HeldByOther(TableLockKey("O", name), &holder)) {
    db->locks->Release(key);
    return Fail(kDbeErrFileBusy, table, path, holder);
  }
  db->persistLocks.insert(key);
  return kDbeOk;
}

DbeResult DbeRelPersistTableLock(DbeDatabase* db, const char* table) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  std::string key = PersistKey(db, table);
  if (!db->persistLocks.erase(key)) return Fail(kDbeErrNotLocked, table);
  db->locks->Release(key);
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
  EndWrite(db, t, r);
  ReleaseTableFile(db, t);
  return r;
}

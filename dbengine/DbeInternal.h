#pragma once
// Inside of the database engine: shared between its .cpp files only.
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <windows.h>

#include "dbengine/DbEngine.h"
#include "dbengine/DbeReadFields.h"

struct sqlite3;
struct sqlite3_stmt;

namespace trw::dbe {

// A BLOB: the engine never stores one, a damaged file may hold one anywhere.
// Kept as its own kind so that it is bound back as a BLOB and compares (in
// key order) as SQLite compares it.
struct SqlBlob {
  std::string bytes;
  bool operator==(const SqlBlob&) const = default;
};

// A value as SQLite holds it.
using SqlValue = std::variant<std::monostate, int64_t, double, std::string, SqlBlob>;

//--- Errors: every failure is set where it starts.
DbeResult Fail(DbeResult code, const std::string& table = {}, const std::string& file = {},
               const std::string& user = {}, const std::string& field = {});
DbeResult FailSqlite(sqlite3* db, int rc, const std::string& table = {});
void ClearError();

// Two moves of a Word, the second ending at n (they overlap when n is less
// than two Words).
template <class Word>
[[gnu::always_inline]] inline void CopyTwoWords(uint8_t* d, const uint8_t* s, size_t n) {
  Word a, b;
  memcpy(&a, s, sizeof a);
  memcpy(&b, s + n - sizeof b, sizeof b);
  memcpy(d, &a, sizeof a);
  memcpy(d + n - sizeof b, &b, sizeof b);
}

// n bytes from src to dest, a short copy in a few moves of its own: under Wine
// the system's memcpy costs more than the copy itself for the bytes of a field.
[[gnu::always_inline]] inline void CopyBytes(void* dest, const void* src, size_t n) {
  struct Block16 { uint64_t lo, hi; };
  auto* d = static_cast<uint8_t*>(dest);
  auto* s = static_cast<const uint8_t*>(src);
  if (n > 32) memcpy(d, s, n);
  else if (n >= 16) CopyTwoWords<Block16>(d, s, n);
  else if (n >= 8) CopyTwoWords<uint64_t>(d, s, n);
  else if (n >= 4) CopyTwoWords<uint32_t>(d, s, n);
  else if (n > 0) {
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
}

//--- Text conversion
bool IsAscii(std::string_view text);  // the same bytes in every code page
std::string ToUtf8(const std::string& text, unsigned codePage);
std::string FromUtf8(const std::string& text, unsigned codePage, bool* lost = nullptr);
std::string Upper(std::string text);  // 1251 upper case
unsigned LangCodePage(const std::string& langDriver);

//--- BCD money in storage: SQLite keeps it as the double nearest the decimal,
// which reads back digit for digit only within kDbeExactDigits digits.
// The double nearest the decimal; false beyond the exact range.
bool BcdToStored(const DbeBcd& bcd, double* value);
// A stored double rounded to the places by the money rule (halves away from
// zero); false when not finite, beyond the exact range or the precision.
bool BcdFromStored(double value, uint8_t precision, uint8_t places, DbeBcd* bcd);
// The same value at another precision and places, rounded once.
bool BcdRescale(const DbeBcd& in, uint8_t precision, uint8_t places, DbeBcd* out);
// A decimal text ("-12.345") at the places, rounded once by the money rule:
// the record path (DbeBcdFromText) and money literals of SQL texts alike.
// false when it is no decimal or needs more digits than precision.
bool BcdFromDecimal(const char* text, uint8_t precision, uint8_t places, DbeBcd* bcd);

// A number as a text holds it: spaces around, a sign, digits with a point, an
// exponent; false for anything else and for a value that is not finite.
bool NumberText(const std::string& text, double* value);

//--- Dates: engine day numbers and ISO texts
bool IsoToDate(std::string_view iso, int32_t* date);
std::string DateToIso(int32_t date);
const DbeDateFormat& SessionDateFormat();
// A literal in the session's date format ("14.12.2026") as ISO text; false when it is none.
bool DateLiteralToIso(const std::string& text, std::string* iso);

//--- Session-wide state
struct Session {
  int initCount = 0;
  std::string privateDir;
  std::string userName;
  uint32_t lockRetryMs = 10000;
  DbeDateFormat dateFormat;
  DbeTimeFormat timeFormat;
  DbeNumberFormat numberFormat;
  std::set<DbeDatabase*> databases;
  int tempSeq = 0;
};
Session& S();

//--- Locks on the lock file of a table's folder
enum class LockMode { Shared, Exclusive };
class FolderLocks {
 public:
  // The lock registry of a folder (with trailing backslash), one per process.
  static std::shared_ptr<FolderLocks> For(const std::string& folder);
  ~FolderLocks();
  // True when taken (counted per mode; exclusive over our own shared upgrades,
  // and the gate goes back to shared when the last exclusive hold is released);
  // false on a conflict, with the holder's user name in *holder when known.
  bool Acquire(const std::string& key, LockMode mode, std::string* holder);
  void Release(const std::string& key, LockMode mode);
  bool Holds(const std::string& key) const { return held_.count(key) != 0; }
  // Whether another session holds the key in any mode.
  bool HeldByOther(const std::string& key, std::string* holder);
  bool usable() const { return file_ != INVALID_HANDLE_VALUE; }
  // The live sessions of the folder, this one included.
  std::vector<DbeFolderUser> Users();
  // Where a key's bytes lie in the lock file (tests reach them directly).
  static uint64_t GateOffset(const std::string& key);
  static uint64_t MarkerOffset(const std::string& key, int slot);
  // Whether another live session waits for the key's exclusive lock ahead of this one.
  bool OthersWaiting(const std::string& key) { return OthersAhead(GateOffset(key)); }

 private:
  enum class Upgraded { Got, Refused, Lost };
  std::string HolderOf(const std::string& key);
  bool TryExclusive(uint64_t gate, bool keep);
  Upgraded Upgrade(uint64_t gate);
  // Sessions that keep trying for an exclusive lock take turns (DbeLock.cpp).
  struct QueueEntry {
    uint64_t gate = 0, ticket = 0, beat = 0;
  };
  bool OthersAhead(uint64_t gate);
  void Refused(uint64_t gate);
  void JoinQueue(uint64_t gate);
  void WriteEntry(const QueueEntry& e);
  std::vector<QueueEntry> ReadQueue();
  bool SlotAlive(int slot);
  QueueEntry mine_;
  struct Seen {
    uint64_t beat = 0, since = 0;
  };
  std::map<int, Seen> seen_;              // the beats of others' entries, when last changed
  std::map<uint64_t, uint64_t> refused_;  // gate: tick of this session's last refused try
  HANDLE file_ = INVALID_HANDLE_VALUE;
  int slot_ = -1;
  std::string folder_;
  struct Held {
    int shared = 0, exclusive = 0;  // holds per mode
    bool gateExclusive = false;     // the gate byte is held exclusively
  };
  std::map<std::string, Held> held_;
};
// The lock registry of the folder holding a file.
std::shared_ptr<FolderLocks> LocksOf(const std::string& path);
// Seam of the fault injector: whether this try of a lock byte is refused.
bool TakeLockFault();

//--- Table files
struct Row {
  int64_t rowid = 0;
  // One per field. A row read from the table into its record (below) holds
  // only the values its positions need: those of the fields of the order it
  // was read in (keysOf), of every index for a row read on its own (every
  // field when the table has tags).
  std::vector<SqlValue> values;
  static constexpr int kEveryKey = -2;
  int keysOf = kEveryKey;  // the index whose key values are held, or every one's
  // The row as the reading cursor's record buffer holds it, converted once
  // straight from SQLite; empty for a row this session wrote (its values are
  // whole then). bad and lost are RowToBuffer's answers for it.
  std::vector<uint8_t> record;
  int bad = 0, lost = 0;
  uint32_t indexEpoch = 0;  // the table's indexEpoch when it was read
  // The cursor's set of read fields (DbeSetReadFields) the record was filled
  // for; 0 when it holds every field.
  uint32_t readSet = 0;
};

// The row ids of a cursor order (its index, range, filters and live-answer
// condition: the query that made it), shared by the cursors of one table that
// read in that order. Kept while no other process changes the table; this
// session's own row writes are patched into it when it is next used.
// Until a read needs a place further from both ends, only the ids of the
// first rows (rowids) and of the last rows (tail) are read.
struct RowOrder {
  std::vector<int64_t> rowids;      // from the first place on; all of them when whole
  std::vector<int64_t> tail;        // the last places, in order
  int64_t total = -1;               // rows in the order; -1 until counted
  bool whole = false;
  std::string sql;                  // the query and values that make it
  std::string backwards;            // the same, last row first
  std::vector<SqlValue> binds;
  uint64_t local = 0;               // the table's localVersion it stands for
  int64_t dataVersion = -1;
};

class DbfKey;
// A tag of a .DBF's production index as its file describes it, and what the
// engine makes of it when a cursor first uses it: its compiled key (nullptr
// when the expression is not understood), that key's SQL over the rows, and
// the SQLite index (with a unique tag's first records) over the rows held now.
struct TagKey {
  std::string expr;        // as the index file gives it
  char keyType = 'C';      // C, N or D
  uint16_t keyLength = 0;
  bool unique = false;     // only the first record of each key is in the tag
  bool descending = false;
  bool damaged = false;    // its header in the index file is no tag's
  bool compiled = false;   // key and sql are made (key nullptr: not understood)
  bool built = false;      // index and first records stand over the rows held now
  std::shared_ptr<const DbfKey> key;
  std::string sql;
};

struct TableFile {
  std::string path;        // full file name
  std::string fileName;    // upper-case file name, the lock key in its folder's lock file
  std::shared_ptr<FolderLocks> locks;  // of the file's folder; none for temporary tables
  std::string alias;       // schema name in the database's connection
  DbeTableDesc desc;       // fields with offsets and lengths filled
  uint16_t recordSize = 0;
  int autoIncField = 0;    // 1-based, 0 when none
  bool dbf = false;        // rows mirrored from a .DBF file
  int64_t dbfSize = -1;    // size and write time of the .DBF file when the rows were
  uint64_t dbfTime = 0;    //   read or last written by this session (others' changes differ)
  bool dbfReloaded = false;  // rows read again outside DbeCheckRefresh: its callbacks are owed
  bool dbfWritten = false;  // the file was written in a transaction: a rollback reads it again
  // The production index (.MDX) of a .DBF: its tags are indexes whose one key
  // field is numbered after the fields (field count + 1 for tagKeys[0], ...).
  std::string mdxPath;     // empty when the table has none
  bool mdxDamaged = false; // claimed and present, but not readable as one
  std::vector<TagKey> tagKeys;
  bool temp = false;       // deleted when the last cursor closes
  bool privateFile = false;  // this session's alone: its file lock is held (HoldPrivate)
  int refs = 0;
  int exclusiveRefs = 0;
  bool writeLocked = false;     // this session's table write lock
  // The transaction (DbeDatabase::txnSerial) in which, holding the file's
  // RESERVED lock, the session found no other session's table write lock.
  uint64_t writeFreeTxn = 0;
  DbeResult batchFailure = 0;   // a batch of this table was rolled back: answered at the lock's release
  int64_t dataVersion = -1;     // last seen PRAGMA data_version
  uint64_t localVersion = 0;    // bumped by every write of this session
  uint32_t indexEpoch = 0;      // bumped when an index is added or dropped: rows read before lack its fields' values
  // The last row writes of this session's cursors: the localVersion each made
  // and its row. A write not here (SQL, a failure, a rollback) leaves a gap,
  // and orders older than the gap are made again.
  std::vector<std::pair<uint64_t, int64_t>> rowWrites;
  std::vector<std::shared_ptr<RowOrder>> orders;  // most recently used first
  std::vector<DbeCursor*> cursors;
  std::vector<Row> spareRows;   // rows of closed cursors, kept for their storage
  std::string columns;          // quoted column names in field order, made on first use
  std::string insertSql;        // likewise
  unsigned codePage = 0;        // of the language driver, found on first use
  const std::string& Columns();
  bool Batching() const { return writeLocked || exclusiveRefs > 0; }
  std::string LockKey(const char* kind, int64_t rowid = 0) const;
};
// The lock registry of a table file; nil for temporary tables, which nobody shares.
FolderLocks* TableLocks(TableFile* t);
// The lock key of a table file by its upper-case file name: "<kind>|<file>|<row>",
// in the lock file of the folder that holds it.
std::string TableLockKey(const char* kind, const std::string& fileName, int64_t rowid = 0);

// Field layout of a record buffer; false when a field is not one the engine
// knows (type, width, places, auto-increment on a 32-bit integer) or the
// record would not fit in kDbeMaxRecord bytes.
bool LayoutFields(DbeTableDesc& desc, uint16_t* recordSize);
std::string SqlTypeOf(const DbeFieldDesc& f);
bool IsIndexedField(const TableFile& t, int field);

//--- Statement cache and helpers on a connection
class Stmt {
 public:
  Stmt() = default;
  Stmt(sqlite3* db, const std::string& sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  Stmt(Stmt&& o) noexcept : s_(o.s_), rc_(o.rc_) { o.s_ = nullptr; }
  sqlite3_stmt* get() const { return s_; }
  int rc() const { return rc_; }
  bool ok() const { return s_ != nullptr; }
  void Bind(int i, const SqlValue& v);
  int Step();
  SqlValue Column(int i) const;
  void Column(int i, SqlValue* v) const;  // into v, reusing the storage of a text it holds

 private:
  sqlite3_stmt* s_ = nullptr;
  int rc_ = 0;
};

// Prepared statements by text. The least recently used is finalized when more
// than kMax are kept: texts differ by table, order and conditions, never by
// value (values are bound), but a session may touch many tables. A statement
// handed out stays valid while fewer than kMax others are asked for.
class StmtCache {
 public:
  static constexpr size_t kMax = 128;
  Stmt& Get(sqlite3* db, const std::string& sql);
  void clear();
  size_t size() const { return byText_.size(); }

 private:
  using Entry = std::pair<std::string, std::unique_ptr<Stmt>>;
  std::list<Entry> lru_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> byText_;
};

// A statement's column into v, reusing the storage of a text v holds.
void StmtColumn(sqlite3_stmt* st, int i, SqlValue* v);
int Exec(sqlite3* db, const std::string& sql);
// A text between quote characters, those inside doubled: "ident" or 'text'.
std::string Quote(const std::string& text, char quote = '"');

}  // namespace trw::dbe

//--- Handles (global names: declared in DbEngine.h)
struct DbeDatabase {
  sqlite3* db = nullptr;
  std::string folder;       // with trailing backslash
  bool readOnly = false;
  std::string defaultDriver = "PARADOX";
  bool productionIndex = false;  // kDbPropProductionIndex
  std::map<std::string, std::unique_ptr<trw::dbe::TableFile>> tables;  // by upper full path
  // Persistent exclusive locks by upper-case full path, each with its folder's registry.
  std::map<std::string, std::shared_ptr<trw::dbe::FolderLocks>> persistLocks;
  std::vector<DbeStatement*> statements;
  int aliasSeq = 0;
  std::vector<std::string> pendingAttach;  // aliases to attach again after a reconnect
  // Table files closed during a batch stay attached until it ends.
  struct PendingDetach { std::string alias, path; bool temp; };
  std::vector<PendingDetach> pendingDetach;
  bool inTxn = false;       // a write transaction is open
  bool ownTxn = false;      // it is one write's, not a gathered batch
  bool savepoint = false;   // a write inside the batch runs under a savepoint
  bool userTxn = false;     // the caller's transaction (DbeBeginTransaction) holds the writes
  DbeResult userTxnLost = 0;  // SQLite rolled the caller's transaction back: its writes fail
  bool writing = false;     // a write or commit is under way: the busy handler waits the lock retry
  uint64_t txnSerial = 1;   // bumped at every commit and rollback of the connection
  uint32_t busyLimitMs = 0; // when not 0, the longest the busy handler waits now
  uint64_t busyStart = 0;   // when the busy handler began to wait
  // Limits of the caller's work (DbeSetWorkLimits), 0 where none.
  uint64_t workDeadline = 0;    // GetTickCount64 at which work stops
  int64_t workMemoryTop = 0;    // engine memory in use beyond which work stops
  DbeResult workStopped = 0;    // the limit that stopped the work
  // The connection's main database: a file of this session in the database
  // folder, so that a commit over several table files has a super-journal.
  std::string sessionFile;
  std::shared_ptr<trw::dbe::FolderLocks> sessionLocks;  // holds the session file's liveness key
  trw::dbe::StmtCache cache;  // prepared statements by text
  trw::dbe::Stmt& Cached(const std::string& sql);
};

// A filter of a cursor: its condition as SQL with bound values.
struct DbeFilter {
  uint16_t priority = 0;
  bool active = false;
  std::string sql;
  std::vector<trw::dbe::SqlValue> binds;
};

struct DbeCursor {
  DbeDatabase* db = nullptr;
  trw::dbe::TableFile* t = nullptr;
  int index = -1;                  // into t->desc.indexes, -1: table order
  bool readOnly = false, exclusive = false, translate = true, unidirectional = false;
  std::string where;               // extra condition of a live SQL answer
  std::string fromAlias;           // the answer's name for its table in `where`
  // Position: Bof, Eof, On a row, or Before a key (the next row is the first >= it).
  enum class Pos { Bof, Eof, On, Before, After } pos = Pos::Bof;
  std::vector<trw::dbe::SqlValue> key;  // index key values (and rowid last) of the position
  size_t keyFields = 0;            // how many of key are compared (Before/After with partial keys)
  int64_t rowid = 0;
  // Range on the index key.
  bool hasLow = false, hasHigh = false, lowIncl = true, highIncl = true;
  std::vector<trw::dbe::SqlValue> low, high;
  // Read-ahead block after (forward) the current position.
  std::vector<trw::dbe::Row> ahead;
  size_t aheadPos = 0;
  size_t aheadSize = 0;            // rows asked for by the last read-ahead
  uint64_t aheadVersion = 0;
  std::vector<trw::dbe::Row> spareRows;  // rows read ahead before, kept for their storage
  bool orderBroken = false;        // the last read met rows out of key order (a damaged index)
  trw::dbe::Row current;           // the row the cursor stands on
  bool haveCurrent = false;
  // What this session has seen of the table when a cached answer was made:
  // its own writes and other processes' changes seen by DbeCheckRefresh.
  struct Seen {
    uint64_t local = ~0ull;
    int64_t others = -2;
    bool operator==(const Seen&) const = default;
  };
  Seen currentSeen;                // of `current`: read again when it differs
  // 1-based place of the current row (0 before the first) while it is known
  // without counting: after moving from the start or by place.
  uint32_t seq = 0;
  Seen seqSeen;
  bool seqKnown = false;
  // Row ids in the cursor's order, found when a read goes by place or asks a
  // place (shared with the table's other cursors of the same conditions).
  std::shared_ptr<trw::dbe::RowOrder> order;
  std::set<int64_t> lockedRows;
  DbeTableChanged changed;
  std::vector<std::unique_ptr<DbeFilter>> filters;  // in priority order
  // The fields reads fill (DbeSetReadFields): 1 per field shown, empty for
  // every field; readSet tells this choice from every other one made.
  std::vector<uint8_t> readFields;
  uint32_t readSet = 0;
  // A live answer of chosen columns reads the table's rows and shows only
  // those columns, as fields of its own in a record buffer of its own.
  struct Projection {
    std::vector<int> from;              // per field of the answer: the table's field (1-based)
    std::vector<DbeFieldDesc> fields;   // the answer's, laid out
    uint16_t recordSize = 0;
    std::string select;                 // the translated SELECT, to keep the answer as a table
  };
  std::shared_ptr<const Projection> proj;
};

namespace trw::dbe {
// The fields a cursor shows, the size of its record buffer, and where a shown
// field's value stands among a row's values.
inline const std::vector<DbeFieldDesc>& CursorFields(const DbeCursor* c) {
  return c->proj ? c->proj->fields : c->t->desc.fields;
}
inline uint16_t CursorRecordSize(const DbeCursor* c) { return c->proj ? c->proj->recordSize : c->t->recordSize; }
inline size_t ValueIndex(const DbeCursor* c, const DbeFieldDesc& f) {
  return c->proj ? (size_t)c->proj->from[f.number - 1] - 1 : (size_t)f.number - 1;
}
}  // namespace trw::dbe
struct DbeStatement {
  DbeDatabase* db = nullptr;
  std::string sql;
  uint32_t liveness = 2;
  DbeCursor* lastAnswer = nullptr;
};

namespace trw::dbe {
// Table files of a database. temp: a file this session has just made for
// itself (a temporary table, an SQL answer), deleted when its last cursor
// closes: nothing else ever wrote it, so its structure is not checked.
DbeResult OpenTableFile(DbeDatabase* db, const std::string& name, const char* driver, TableFile** out,
                        bool temp = false);
// How many table files this process remembers as checked whole.
size_t CheckedFileCount();
void ReleaseTableFile(DbeDatabase* db, TableFile* t);
void HoldPrivate(DbeDatabase* db, TableFile* t);
// A new temporary table file of the description, opened and held private (an
// SQL answer, a temporary table); its name is given by the engine.
DbeResult OpenTempTableFile(DbeDatabase* db, const DbeTableDesc& desc, TableFile** out);
std::string ResolveTablePath(DbeDatabase* db, const std::string& name, const char* driver);
DbeResult CreateTableFile(DbeDatabase* db, const std::string& path, DbeTableDesc desc, bool overwrite, bool temp);
// oneStatement: the write is one statement, which SQLite undoes whole when it fails.
DbeResult BeginWrite(DbeDatabase* db, TableFile* t, bool oneStatement = false);
DbeResult EndWrite(DbeDatabase* db, TableFile* t, DbeResult rc);
// Commits the gathered batch. Without wait a busy file leaves the batch open
// (kDbeErrFileBusy); any other failure rolls it back and every table that owns
// it keeps the code for the release of its lock.
DbeResult CommitBatch(DbeDatabase* db, bool wait = true);
// The failure of a rolled-back batch that the table owned, once.
DbeResult TakeBatchFailure(TableFile* t);
DbeResult CheckWriteAllowed(DbeDatabase* db, TableFile* t);
// Steps (runs) a write statement, trying again where SQLite answers busy at once.
int StepWrite(DbeDatabase* db, sqlite3_stmt* st);
int ExecWrite(DbeDatabase* db, const std::string& sql);
void RetryAttach(DbeDatabase* db);
void TableWritten(TableFile* t);
DbeResult NewCursor(DbeDatabase* db, TableFile* t, const DbeOpenArgs& args, DbeCursor** out);
std::string TempPath(const char* ext);

// Record buffers. RowToBuffer answers the number of the first field whose
// stored value does not fit it (0 when all do); that field is left cut or blank.
// *lost gets the first text field that holds characters the table's code page
// lacks (stored as "?"), 0 when none.
int RowToBuffer(const DbeCursor* c, const Row& row, uint8_t* buf, int* lost = nullptr);
// A money value beyond the exact range is refused (kDbeErrInvalidParam).
DbeResult BufferToValues(const DbeCursor* c, const uint8_t* buf, std::vector<SqlValue>* values);

// One field of a record buffer as it is stored, without a copy where it can
// be had: a text points into the buffer, at a constant or at own. Valid while
// the buffer and this field live and until its next conversion.
struct StoredField {
  int type = 5;  // SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT or SQLITE_TEXT
  int64_t integer = 0;
  double real = 0;
  const char* text = nullptr;
  size_t size = 0;
  std::string own;  // a converted text; its storage serves the next conversion
  SqlValue Value() const;
};
// A money value beyond the exact range is refused (kDbeErrInvalidParam), the field left NULL.
DbeResult GetStoredField(const DbeCursor* c, const DbeFieldDesc& f, const uint8_t* buf, StoredField* out);

// dBASE files.
DbeResult DbfCreate(const std::string& path, const DbeTableDesc& desc);
DbeResult DbfLoad(DbeDatabase* db, TableFile* t);
DbeResult DbfWriteRow(TableFile* t, int64_t recNo, const std::vector<SqlValue>& values);
// Appends at the end the file's header gives, under a lock on the file; *recNo answers where.
DbeResult DbfAppendRow(TableFile* t, const std::vector<SqlValue>& values, int64_t* recNo);
DbeResult DbfMarkDeleted(TableFile* t, int64_t recNo);
// Reads the rows again when another process changed the file since this session last saw it.
DbeResult DbfRefresh(DbeDatabase* db, TableFile* t, bool* changed);
// Writes the rows an SQL statement changed in the mirror through to the file:
// in place, marked deleted, or appended (the mirror's rowid then becomes the record number).
struct DbfChange { int op; int64_t rowid; };
DbeResult DbfWriteChanges(DbeDatabase* db, TableFile* t, const std::vector<DbfChange>& changes);
DbeResult DbfRewrite(DbeDatabase* db, TableFile* t, const std::string& orderBy);
// The file rewritten with the fields added at the end (blank in every record)
// and field drop (1-based, 0 none) taken out; deleted records go. The table
// must be closed everywhere: the mirror keeps the old fields until released.
DbeResult DbfRelayout(DbeDatabase* db, TableFile* t, const std::vector<DbeFieldDesc>& added, int drop);
// The table's description from its header; *claimsIndex, when asked, whether
// the header claims a production index (bit 0 of the byte at offset 28).
DbeResult DbfDescribe(const std::string& path, DbeTableDesc* desc, bool* claimsIndex = nullptr);
// The place of a read, write or lock in a file.
inline OVERLAPPED At(uint64_t offset) {
  OVERLAPPED ov = {};
  ov.Offset = (DWORD)offset;
  ov.OffsetHigh = (DWORD)(offset >> 32);
  return ov;
}
// Files other programs share: opened so that they go on reading and writing them.
HANDLE OpenShared(const std::string& path, bool write = false);
// Up to n bytes at offset (fewer at the file's end); false when the system refuses the read.
bool ReadAt(HANDLE h, uint64_t offset, size_t n, std::string* out);
// The failure of a file call the system just refused: kDbeErrFileBusy while
// another process holds the file or a lock on its bytes, else kDbeErrFileAccess.
DbeResult FailIo(const std::string& table, const std::string& file);
// Production indexes (DbeMdx.cpp).
// Before the first load of a .DBF whose header claims a production index
// (claimed): the index's tags become the table's indexes. Only the tag table
// and the tags' headers are read; a read the system refuses fails the opening,
// bytes that are no index file mark it damaged.
DbeResult DbfOpenTags(DbeDatabase* db, TableFile* t, bool claimed);
// The rows are read again: every tag's SQLite index goes, and those of tags
// that open cursors read by are built again over the new rows (in DbfLoad).
void DropTags(DbeDatabase* db, TableFile* t);
void RebuildTagsInUse(DbeDatabase* db, TableFile* t);
// Before a block of rows is read: builds the tag the cursor reads by when it
// is not built yet (first used inside a transaction) and none is open now.
void BuildTagAfterTransaction(DbeCursor* c);
// Every write of a .DBF file asks first: refused while an index file describes it.
DbeResult DbfWritable(const TableFile* t);
// The answer to an index name the table lacks.
DbeResult MissingIndex(const TableFile* t);
// Asked before a cursor reads by an index: a tag is compiled and built on its
// first use. A damaged tag answers kDbeErrCorrupt, one whose key expression is
// not understood kDbeErrSqlCannot.
DbeResult IndexUsable(DbeDatabase* db, TableFile* t, int index);
// A tag's key field (numbered after the fields), nullptr for a field.
const TagKey* TagKeyOf(const TableFile* t, int field);
// The value of a key field of a row: a field's own, or a tag's key over the values.
SqlValue KeyFieldValue(const DbeCursor* c, int field, const std::vector<SqlValue>& values);
// Whether the cursor reads in a tag's order; FillKeyValues then adds its key to a row read.
bool OnTag(const DbeCursor* c);
void FillKeyValues(const DbeCursor* c, Row* row);
// The condition a unique tag puts on the rows ("" for any other order).
std::string TagCondition(const DbeCursor* c);

// SQLite setup.
// SQLite takes its memory from the engine's blocks kept for reuse; before SQLite starts.
void UseEngineMemory();
// Bytes of the engine's memory handed out and not freed (0 when SQLite kept its own).
int64_t EngineMemoryInUse();
// The longest a wait of ms may last within the database's work limit.
uint32_t WithinWorkLimit(const DbeDatabase* db, uint32_t ms);
// Watches the work limits on the database's connection (again after a reconnect).
void WatchWorkLimits(DbeDatabase* db);
void RegisterFaultVfs();
void RegisterFunctions(sqlite3* db);
// The exact sum() and the rounding of BCD columns that SQL writes use.
void RegisterMoneyFunctions(sqlite3* db);
// Runs an SQL write on t: BCD values it computed are rounded to their field's
// places; one beyond the exact range refuses the whole statement (kDbeErrInvalidParam).
// rows: when given, every row the statement inserted, changed or deleted in
// the table file, or *complete false when SQLite could not tell them all.
DbeResult ExecSqlWrite(DbeDatabase* db, TableFile* t, const std::string& sql, std::vector<int64_t>* rows = nullptr,
                       bool* complete = nullptr);
// Row writes of this session: cursor orders take them in when next used
// rather than being read again. Called after the write's EndWrite succeeded.
void NoteRowWrites(TableFile* t, const std::vector<int64_t>& rows);
}  // namespace trw::dbe

#pragma once
// The database engine: tables, cursors, records, locks and SQL on SQLite.
//
// Every call returns a DbeResult: 0 for success, otherwise one of the codes
// below. The last failure's context texts (table, field, user, file, folder,
// drive) are kept per thread and read with DbeGetErrorContext/DbeGetErrorInfo.
//
// Storage: one SQLite file per table, named as the caller names the table
// ("HOZOP" becomes "HOZOP.DB" in the database folder; dBASE tables are real
// .DBF files). A table file holds the rows in table "data" and its
// description in "trw_table" (fields, indexes, level, language driver,
// auto-increment counter). A file that is not one of ours is refused with
// kDbeErrCorrupt and never written. Rollback journal only, never WAL:
// database folders live on network shares.
//
// Sizes: a record buffer holds at most kDbeMaxRecord bytes. A description
// that does not fit (unknown type, width or places out of range, an
// auto-increment field that is not a 32-bit integer, too many or too wide
// fields, an index over a field that does not exist) is refused with
// kDbeErrInvalidParam when a caller gives it and kDbeErrCorrupt when a table
// file or a .DBF header holds it.
//
// Damage: a table file or .DBF whose description or structure is damaged is
// refused with kDbeErrCorrupt at opening: a table file that fails SQLite's
// integrity check (checked again only once the file changed) or whose
// description disagrees with its columns' types; a .DBF with a field type
// other than C, N, F, D, L or M, a header that counts more or fewer records
// than the file holds, or a record mark other than ' ' and '*'. A record
// whose stored values do not fit their fields (a text longer than its field,
// a date column holding no date, a number column holding no number or one
// that is not finite, a .DBF number field holding no number, a .DBF logical
// field holding other than T, Y, F, N (either case), "?" or a blank, an
// integer beyond its type signed or unsigned, money beyond its field or the
// exact range, a logical other than T, F, 1 or 0, a NULL in a primary key
// field, a BLOB anywhere) is still read: the cursor stands on it and the buffer gets
// what fits (the text cut, the others blank), but the read
// answers kDbeErrCorrupt with the field's name as the field context, so the
// caller reports it and may read on. An index that disagrees with its rows
// (rows out of key order) also answers kDbeErrCorrupt where the order breaks;
// such a read does not move the cursor.
//
// Code pages: a text with characters the table's code page lacks is never
// stored changed: a translated field put and a .DBF record (cursor or SQL)
// refuse it with kDbeErrTranslate. A table file's row that holds one (SQL
// keeps the text as given) is still read, "?" in the character's place, and
// the read answers kDbeErrTranslate with the field's name as the field
// context; in DbeReadBlock that record is the block's last.
//
// BCD money is exact within kDbeExactDigits (below): SQL writes round BCD
// columns to their field's places (halves away from zero) and SQL SUM adds the
// decimal values exactly. SQL writes store a primary key field they leave NULL
// as a record's blank key ('' or 0), as cursor writes do.
//
// A database and its cursors and statements are used by one thread at a time.
//
// Outside a batch, cursors keep no SQLite transaction open between calls. A
// cursor remembers its position as the index key of its current row and reads
// ahead in blocks, each block read in one transaction; the read-ahead and the
// current row as read are dropped on any write of this session and when
// another process's change is seen (DbeCheckRefresh, DbeIdle). A move by
// place (DbeSetToSeqNo, DbeGetRelativeRecord beyond the next or prior row) and
// DbeGetSeqNo go through the row ids of the cursor's order, shared by the
// session's cursors that read the table with the same index and conditions,
// and never read the rows passed over. Near either end of the order only the
// ids up to the place are read (and the rows counted, for places from the
// end); a place further in reads all of them once. This session's own record
// writes through cursors (insert, modify, delete) are patched into the ids
// already read, a few reads by rowid each; an SQL write, a rolled-back batch
// or another process's change has them read again when next needed.
//
// Locks (record, table write, exclusive open, persistent exclusive) are byte
// ranges on "TRWLOCK.LCK" in the folder that holds the table file, with a
// registry of holders there, so a conflict names the holder and every lock
// vanishes with its process. A table is known by its full path with ".", ".."
// and short names resolved: one file under two names is one table to every
// session, whatever its database folder, and tables of one name in two folders
// are two. A cursor's open lock is shared, or exclusive for an exclusive
// cursor; an exclusive open over the session's own shared one never gives up
// the shared lock when it is refused, and the lock goes back to shared when the
// last exclusive cursor closes. A read with lock of a row deleted meanwhile
// keeps no lock. Persistent locks stay held across DbeSetDirectory; names are
// resolved in the folder of the moment, so one taken before a folder change is
// released by its full path or at DbeCloseDatabase.
//
// Writes. A write outside a batch is one transaction: it answers success only
// once committed, and a failed write leaves the table as it was. A write locks
// only the table file it writes; another session's table write lock is checked
// again once the write holds that file, and the write is refused with
// kDbeErrFileBusy. A writer waits for other processes' file locks up to the
// lock retry time (DbeSetLockRetry). A reader waits at most 2 s (less when the
// lock retry time is shorter), and only for a commit under way: no batch
// writes into a table file before it commits, whatever its size.
//
// Batches. Writes made while the session holds a table's write lock or an
// exclusive cursor are gathered into one transaction of the database; writes
// to other tables made meanwhile join it, also those made before the first
// write of the locked table. Until it commits no other session
// sees it. It is committed as one over every table file it wrote: a crash at
// any moment, recovered by whichever process next reads the files, leaves all
// of it or none. It commits when the lock is released, the exclusive cursor or
// the table's last cursor under the lock is closed, an SQL text runs, a table
// is copied or packed, an SQL answer is kept as a table, the database closes,
// at DbeEndBatches, and at DbeIdle (which leaves it open for later while another process reads
// one of its files). Opening, closing or creating tables commits nothing. A
// failed write inside a batch is undone alone and answered. A failed commit
// rolls the whole batch back: the call that committed answers the failure, and
// so does the release of each table write lock (or the close of the exclusive
// cursor) that owned the batch. The tables a batch reads stay read-locked until
// it commits: another process's commit to one of them waits for that.
//
// The connection's main database is a session file "~TRW<id>.SES" in the
// database folder, made when the first table opens and deleted at the close;
// SQLite keeps the super-journal of a commit over several files beside it.
// The files of crashed sessions are deleted by the next session that opens a
// table in the folder, and so are their super-journals that no table's
// journal names (one that a journal names is SQLite's, to roll that table back).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using DbeResult = uint16_t;

//--- Result codes
constexpr DbeResult kDbeOk = 0;
constexpr DbeResult kDbeErrBof = 8705;            // at the start of a cursor
constexpr DbeResult kDbeErrEof = 8706;            // at the end of a cursor
constexpr DbeResult kDbeErrRecDeleted = 8708;     // current record was deleted by another
constexpr DbeResult kDbeErrNoCurrRec = 8709;      // no current record
constexpr DbeResult kDbeErrRecNotFound = 8710;    // key not found
constexpr DbeResult kDbeErrCorrupt = 8962;        // file is not a table of ours or is damaged
constexpr DbeResult kDbeErrNoMemory = 9473;
constexpr DbeResult kDbeErrDiskFull = 9475;
constexpr DbeResult kDbeErrKeyViol = 9729;        // duplicate key value
constexpr DbeResult kDbeErrFileNotFound = 9988;   // table file missing
constexpr DbeResult kDbeErrInvalidHandle = 9990;  // nil session, database, cursor or statement
constexpr DbeResult kDbeErrNoSuchIndex = 9997;
constexpr DbeResult kDbeErrInvalidParam = 9986;
constexpr DbeResult kDbeErrNoSuchTable = 10024;
constexpr DbeResult kDbeErrPrimaryIndex = 10028;  // primary index already current (harmless)
constexpr DbeResult kDbeErrInvalidFieldName = 10038;
constexpr DbeResult kDbeErrLocked = 10241;        // record locked by another user
constexpr DbeResult kDbeErrFileBusy = 10243;      // table in use or write-locked by another user
constexpr DbeResult kDbeErrDirBusy = 10244;
constexpr DbeResult kDbeErrFileLocked = 10245;    // table held exclusively by another user
constexpr DbeResult kDbeErrDirLocked = 10246;
constexpr DbeResult kDbeErrAlreadyLocked = 10247;  // this session already holds the lock
constexpr DbeResult kDbeErrNotLocked = 10248;
constexpr DbeResult kDbeErrReadOnlyDir = 10500;
constexpr DbeResult kDbeErrReadOnlyDb = 10763;
constexpr DbeResult kDbeErrSqlCannot = 10770;     // the SQL text cannot be translated
constexpr DbeResult kDbeErrTimeLimit = 10771;     // the work ran past its time limit (DbeSetWorkLimits)
constexpr DbeResult kDbeErrTableInUse = 11013;    // open by other users (pack, delete)
constexpr DbeResult kDbeErrStillOpen = 11058;     // table still open, not deleted
constexpr DbeResult kDbeErrFileAccess = 11265;    // file cannot be read or written
constexpr DbeResult kDbeErrIndexOutOfDate = 12034;
constexpr DbeResult kDbeErrTableExists = 13057;
constexpr DbeResult kDbeErrSqlSyntax = 13059;
constexpr DbeResult kDbeErrNoLangDriver = 15873;  // the table's language driver is not one the engine has
constexpr DbeResult kDbeErrTranslate = 15874;     // a text holds characters the table's code page lacks
constexpr DbeResult kDbeErrFatal = 0xFFFF;

//--- Field types (DbeFieldDesc::type) and the auto-increment subtype
constexpr uint16_t kFldZString = 1;  // character, width characters
constexpr uint16_t kFldDate = 2;
constexpr uint16_t kFldBlob = 3;     // memo text, up to kDbeMemoMax bytes in the record buffer
constexpr uint16_t kFldBool = 4;
constexpr uint16_t kFldInt16 = 5;
constexpr uint16_t kFldInt32 = 6;
constexpr uint16_t kFldFloat = 7;
constexpr uint16_t kFldBcd = 8;      // exact decimal: width digits, decimals places
constexpr uint16_t kFldTime = 10;    // time of day: int32 milliseconds since midnight
constexpr uint16_t kFldUInt16 = 12;  // taken as kFldInt16
constexpr uint16_t kFldUInt32 = 13;  // taken as kFldInt32
constexpr uint16_t kFldSubAutoInc = 29;
constexpr uint16_t kDbeMemoMax = 4096;

constexpr int kDbeMaxName = 31;
constexpr uint32_t kDbeMaxRecord = 0xFFFF;  // bytes of a record buffer

// Field descriptor, one per field in table order. offset/length give the
// field's place in a record buffer: one blank-flag byte, then the value.
struct DbeFieldDesc {
  uint16_t number = 0;        // 1-based
  char name[kDbeMaxName + 1] = {};
  uint16_t type = 0;
  uint16_t subType = 0;       // kFldSubAutoInc for an auto-increment field
  int16_t units1 = 0;         // width (characters, digits)
  int16_t units2 = 0;         // decimals
  uint16_t offset = 0;        // of the blank flag in the record buffer
  uint16_t length = 0;        // of the value after the flag
};

// Index description. A primary index is unique over the first fieldCount fields.
// A tag of a .DBF's production index (.MDX) has expression set and one key
// field, numbered after the table's fields: its key is keyExpr's value. A .DBF
// that claims such an index opens on its tags (by name, as indexName) and is
// not written while the index file is there (kDbeErrReadOnlyDb): the engine
// does not write .MDX files. A tag whose expression the engine does not know
// cannot be opened (kDbeErrSqlCannot, the expression as field context); a
// damaged index file answers kDbeErrCorrupt when a tag is asked for.
struct DbeIndexDesc {
  char name[261] = {};        // index name or dBASE tag
  uint16_t number = 0;        // 0 primary, 1.. secondary
  bool primary = false;
  bool unique = false;
  bool descending = false;
  bool maintained = true;
  bool caseInsensitive = false;
  uint16_t fieldCount = 0;
  uint16_t fields[16] = {};   // 1-based field numbers
  bool expression = false;    // dBASE expression tag (kept, ordered by keyExpr fields)
  char keyExpr[221] = {};
};

// Language drivers: the code page in which a table's texts stand in a record buffer.
constexpr const char* kLangAnsiCyr = "ancyrr";     // 1251
constexpr const char* kLangDos866 = "db866ru0";    // 866

struct DbeTableDesc {
  std::string name;                 // table name, with or without extension or folder
  std::string driver;               // "PARADOX" (default) or "DBASE"
  std::vector<DbeFieldDesc> fields; // number/offset/length are filled by the engine
  std::vector<DbeIndexDesc> indexes;
  std::string langDriver = kLangAnsiCyr;
  uint16_t level = 7;
};

struct DbeCursorProps {
  char tableName[261] = {};   // full file name
  char tableType[32] = {};    // "PARADOX" or "DBASE"
  uint16_t fieldCount = 0;
  uint16_t recordSize = 0;    // bytes of a record buffer
  uint16_t keySize = 0;
  uint16_t indexCount = 0;
  uint16_t level = 0;
  bool readOnly = false;
  bool exclusive = false;
  bool temporary = false;     // a temporary or in-memory table or an SQL answer
  char langDriver[32] = {};
  bool translate = false;     // texts in the buffer are 1251 rather than the table's own
};

// Record properties answered with every record read.
struct DbeRecProps {
  int32_t seqNo = 0;          // 1-based position in the cursor's order when known
                              // without counting (moving from the start or by place), else 0
  int32_t physNo = 0;         // row number in the file (dBASE record number)
  bool locked = false;
};

// Engine BCD: precision, sign (0x80) with places (low 6 bits), digits two per
// byte, first digit in the high half. 34 bytes.
struct DbeBcd {
  uint8_t precision = 0;
  uint8_t signPlaces = 0;
  uint8_t digits[32] = {};
};
static_assert(sizeof(DbeBcd) == 34);
// BCD money is stored and read back digit for digit when it has at most this
// many digits at its field's places (|x| < 10^13 with 2 places); a value beyond
// is refused with kDbeErrInvalidParam when put or written, and a stored one
// beyond (a damaged or foreign file) with kDbeErrCorrupt when read.
constexpr unsigned kDbeExactDigits = 15;

// Date and time formats of the session (the caller sets them at start).
struct DbeDateFormat {
  char separator = '.';
  uint8_t order = 1;          // 0 month-day-year, 1 day-month-year, 2 year-month-day
  bool fourDigitYear = true;
  bool yearBiased = false;
  bool monthLeadingZero = true;
  bool dayLeadingZero = true;
};
struct DbeTimeFormat {
  char separator = ':';
  bool twelveHour = false;
  char am[6] = "AM";
  char pm[6] = "PM";
  bool seconds = true;
  bool milliseconds = false;
};
struct DbeNumberFormat {
  char decimalSeparator = '.';
  char thousandSeparator = ',';
  uint8_t decimalDigits = 2;
  bool leadingZero = true;
};

// Error context kinds.
enum DbeContext : uint16_t {
  kCtxTable = 3, kCtxField = 4, kCtxUser = 6, kCtxFile = 7, kCtxFolder = 9, kCtxDrive = 12
};
struct DbeErrorInfo {
  DbeResult code = 0;
  char message[128] = {};
  char context[4][128] = {};
};

// Key search conditions.
enum class DbeSearch { Eq, Gt, Ge };

struct DbeDatabase;
struct DbeCursor;
struct DbeStatement;

//--- System
// Starts the engine for this process; repeated calls count.
DbeResult DbeInit();
DbeResult DbeExit();
DbeResult DbeGetVersion(uint16_t* version);        // 501 and up
// The private temporary folder: temporary tables and SQL answers live there.
DbeResult DbeSetPrivateDir(const char* folder);
DbeResult DbeGetPrivateDir(std::string* folder);
// The user name that lock conflicts show to others (default: the Windows user).
DbeResult DbeSetNetUserName(const char* name);
DbeResult DbeGetNetUserName(std::string* name);
// Configuration list of a path, e.g. "\DRIVERS\PARADOX\INIT": name and value pairs.
DbeResult DbeGetConfigList(const char* path, std::vector<std::pair<std::string, std::string>>* out);
DbeResult DbeGetDateFormat(DbeDateFormat* fmt);
DbeResult DbeSetDateFormat(const DbeDateFormat& fmt);
DbeResult DbeSetTimeFormat(const DbeTimeFormat& fmt);
DbeResult DbeSetNumberFormat(const DbeNumberFormat& fmt);
DbeResult DbeGetErrorText(DbeResult code, std::string* text);
DbeResult DbeGetErrorInfo(DbeErrorInfo* info);      // of the last failure of this thread
DbeResult DbeGetErrorContext(DbeContext kind, std::string* text);
// Sees changes other processes made since a table was opened or last checked:
// drops stale read-ahead and calls the table-changed callbacks of the tables
// that changed. Answers whether any did. A database with an open batch is
// looked at once the batch has committed.
DbeResult DbeCheckRefresh(bool* changed = nullptr);
// How long a write or commit waits for another process's file lock (ms).
DbeResult DbeSetLockRetry(uint32_t ms);
// Limits of the work that follows on the database (SQL texts, cursors and
// their waits for other processes' locks): once it has run ms milliseconds,
// or has grown the engine's memory by more than bytes, the call at work fails
// with kDbeErrTimeLimit or kDbeErrNoMemory and what it was writing is undone.
// The limits hold until they are set again: 0 leaves a limit out, (0, 0)
// lifts both. The memory counted is the whole process's engine
// memory: meant for a caller that lets one piece of work run at a time.
DbeResult DbeSetWorkLimits(DbeDatabase* db, uint32_t ms, uint64_t bytes);
// Once a second: commits the open batches (see Batches above) and checks for
// others' changes.
void DbeIdle();
// Commits the writes gathered in every database now and answers the first
// failure; table write locks and exclusive cursors stay held, and later writes
// gather anew. Called before the user is asked anything, so that no SQLite
// write lock of this session keeps others waiting while the user decides.
DbeResult DbeEndBatches();
// The caller's transaction: every write of the database until its end, SQL
// texts and table lock releases included, is one transaction, committed (or,
// without commit, rolled back) whole at DbeEndTransaction. A write that fails
// inside it is undone alone. .DBF files are written at once and take no part.
// No nesting: a second begin is refused with kDbeErrInvalidParam.
DbeResult DbeBeginTransaction(DbeDatabase* db);
DbeResult DbeEndTransaction(DbeDatabase* db, bool commit);

//--- Database on a folder
DbeResult DbeOpenDatabase(bool readOnly, DbeDatabase** db);
DbeResult DbeCloseDatabase(DbeDatabase* db);
DbeResult DbeSetDirectory(DbeDatabase* db, const char* folder);
DbeResult DbeGetDirectory(DbeDatabase* db, std::string* folder);
constexpr uint32_t kDbPropDefaultDriver = 0x40003;
// "ON": .DBF tables opened on this handle get the tags of their production
// index (.MDX) and are not written while it is there. "OFF" (the default):
// the index file is left alone and the table keeps the indexes its opener
// makes, as the accounting database's tables do.
constexpr uint32_t kDbPropProductionIndex = 0x40010;
DbeResult DbeGetProp(DbeDatabase* db, uint32_t prop, std::string* value);
DbeResult DbeSetProp(DbeDatabase* db, uint32_t prop, const char* value);
// Full file name of a table: folder, name and the driver's extension.
DbeResult DbeFullTableName(DbeDatabase* db, const char* table, const char* driver, std::string* out);
DbeResult DbeCreateTable(DbeDatabase* db, bool overwrite, const DbeTableDesc& desc);
// A table in the private folder that vanishes when its cursor is closed.
DbeResult DbeCreateTempTable(DbeDatabase* db, const DbeTableDesc& desc, DbeCursor** cursor);
DbeResult DbeCreateInMemTable(DbeDatabase* db, const DbeTableDesc& desc, DbeCursor** cursor);
DbeResult DbeCopyTable(DbeDatabase* db, bool overwrite, const char* src, const char* driver, const char* dest);
// Keeps what a cursor reads as the table dest (overwritten): its table's file
// copied, or for a live SQL answer of chosen columns, those columns and rows.
DbeResult DbeSaveAnswer(DbeCursor* cursor, const char* dest, const char* driver);
DbeResult DbeDeleteTable(DbeDatabase* db, const char* table, const char* driver);
// Removes deleted space (and for dBASE, records marked deleted); needs exclusive use.
DbeResult DbePackTable(DbeDatabase* db, const char* table, const char* driver);
// Sorts a dBASE file in place by the given fields (1-based numbers); needs
// exclusive use.
DbeResult DbeSortTable(DbeDatabase* db, const char* table, const std::vector<uint16_t>& fields);
// Adds fields to an existing table (empty in every row).
DbeResult DbeAddFields(DbeDatabase* db, const char* table, const std::vector<DbeFieldDesc>& fields);
// Takes a field out of a table closed everywhere; a field of an index is refused.
DbeResult DbeDropField(DbeDatabase* db, const char* table, const char* field);
// Persistent exclusive lock of a table file, named as for DbeOpenTable (no
// table needs to exist).
DbeResult DbeAcqPersistTableLock(DbeDatabase* db, const char* table);
DbeResult DbeRelPersistTableLock(DbeDatabase* db, const char* table);
// Auto-increment counter of a table: the last value given.
DbeResult DbeGetAutoIncCounter(DbeDatabase* db, const char* table, int32_t* value);
DbeResult DbeSetAutoIncCounter(DbeDatabase* db, const char* table, int32_t value);

//--- Cursors
struct DbeOpenArgs {
  const char* driver = nullptr;      // nullptr: the database's default driver
  const char* indexName = nullptr;   // nullptr or "": no index (table order)
  uint16_t indexNumber = 0;
  bool readOnly = false;
  bool exclusive = false;
  bool translate = true;             // texts in the buffer in 1251
  bool unidirectional = false;
};
DbeResult DbeOpenTable(DbeDatabase* db, const char* table, const DbeOpenArgs& args, DbeCursor** cursor);
DbeResult DbeCloseCursor(DbeCursor* cursor);
DbeResult DbeCloneCursor(DbeCursor* cursor, bool readOnly, bool unidirectional, DbeCursor** clone);
DbeResult DbeGetCursorProps(DbeCursor* cursor, DbeCursorProps* props);
DbeResult DbeGetFieldDescs(DbeCursor* cursor, std::vector<DbeFieldDesc>* fields);
// One field's description (field 1-based); kDbeErrInvalidFieldName when there is none.
DbeResult DbeGetFieldDesc(DbeCursor* cursor, uint16_t field, DbeFieldDesc* desc);
constexpr uint32_t kCurPropTranslate = 0x50005;  // 0 none, else texts translated to 1251
DbeResult DbeSetCursorProp(DbeCursor* cursor, uint32_t prop, uint32_t value);
DbeResult DbeGetCursorProp(DbeCursor* cursor, uint32_t prop, uint32_t* value);
// Switches to an index by name (or number when name is empty); answers
// kDbeErrPrimaryIndex when the primary index is already in use.
DbeResult DbeSwitchToIndex(DbeCursor* cursor, const char* indexName, uint16_t indexNumber, bool stayOnRecord);
DbeResult DbeGetIndexDescs(DbeCursor* cursor, std::vector<DbeIndexDesc>* indexes);
DbeResult DbeAddIndex(DbeCursor* cursor, const DbeIndexDesc& index);
DbeResult DbeDeleteIndex(DbeCursor* cursor, const char* indexName, uint16_t indexNumber);
DbeResult DbeRegenIndex(DbeCursor* cursor, const char* indexName, uint16_t indexNumber);
// Language driver conversion of a zero-terminated text in place; lost is set
// when a character has no equivalent.
DbeResult DbeNativeToAnsi(DbeCursor* cursor, char* text, bool* lost);
DbeResult DbeAnsiToNative(DbeCursor* cursor, char* text, bool* lost);

//--- Records
DbeResult DbeSetToBegin(DbeCursor* cursor);
DbeResult DbeSetToEnd(DbeCursor* cursor);
// Reads the next/prior/current record into buf (nullptr: only moves); with
// lock the record is locked for this session (kDbeErrLocked names the holder).
DbeResult DbeGetNextRecord(DbeCursor* cursor, bool lock, uint8_t* buf, DbeRecProps* props);
DbeResult DbeGetPriorRecord(DbeCursor* cursor, bool lock, uint8_t* buf, DbeRecProps* props);
DbeResult DbeGetRecord(DbeCursor* cursor, bool lock, uint8_t* buf, DbeRecProps* props);
DbeResult DbeGetRelativeRecord(DbeCursor* cursor, int32_t offset, bool lock, uint8_t* buf, DbeRecProps* props);
// Records in the cursor's range; exact counts again now.
DbeResult DbeGetRecordCount(DbeCursor* cursor, uint32_t* count);
DbeResult DbeGetExactRecordCount(DbeCursor* cursor, uint32_t* count);
DbeResult DbeGetSeqNo(DbeCursor* cursor, uint32_t* seqNo);
DbeResult DbeSetToSeqNo(DbeCursor* cursor, uint32_t seqNo);
DbeResult DbeSetToRecordNo(DbeCursor* cursor, uint32_t physNo);
// Key search in the current index. keyBuf is a record buffer holding the key
// fields; fieldCount 0 means all key fields, partialLen > 0 compares only that
// many characters of the last character field. The cursor stands before the
// found record (read it with DbeGetNextRecord). Eq answers kDbeErrRecNotFound
// when no record matches.
DbeResult DbeSetToKey(DbeCursor* cursor, DbeSearch cond, uint16_t fieldCount, uint16_t partialLen, const uint8_t* keyBuf);
DbeResult DbeGetRecordForKey(DbeCursor* cursor, uint16_t fieldCount, uint16_t partialLen, const uint8_t* keyBuf,
                             uint8_t* buf);
// Range in the current index; a nullptr end is open.
DbeResult DbeSetRange(DbeCursor* cursor, uint16_t fieldCount, uint16_t partialLen, const uint8_t* low, bool lowIncl,
                      const uint8_t* high, bool highIncl);
DbeResult DbeResetRange(DbeCursor* cursor);
// Reads up to *count records after the current one into buf (one record size
// each); *count answers how many; kDbeErrEof when fewer than asked.
// kDbeErrTranslate: the last record counted lost characters (see Code pages).
DbeResult DbeReadBlock(DbeCursor* cursor, uint32_t* count, uint8_t* buf);
DbeResult DbeForceReread(DbeCursor* cursor);
DbeResult DbeInitRecord(DbeCursor* cursor, uint8_t* buf);
// Inserts a record; auto-increment fields get the next counter value (written
// back into buf). The cursor stands on the new record.
DbeResult DbeInsertRecord(DbeCursor* cursor, bool lock, uint8_t* buf);
DbeResult DbeAppendRecord(DbeCursor* cursor, uint8_t* buf);
DbeResult DbeModifyRecord(DbeCursor* cursor, const uint8_t* buf, bool freeLock);
DbeResult DbeDeleteRecord(DbeCursor* cursor, uint8_t* buf);
DbeResult DbeRelRecordLock(DbeCursor* cursor, bool all);
// Bulk insert (a load): rows into a table this session holds write-locked
// (DbeAcqTableLock) inside its own transaction (DbeBeginTransaction); refused
// (kDbeErrInvalidParam) in any other case, and for .DBF tables. Each row is a
// record buffer as for DbeInsertRecord; *rowid answers its row id, and an
// auto-increment field gets it in buf. The cursor does not move; the table's
// cursors read again what they read ahead. A failed row is not stored, the rows
// before it stay in the transaction. End the bulk before its cursor closes.
struct DbeBulk;
DbeResult DbeBeginBulk(DbeCursor* cursor, DbeBulk** bulk);
DbeResult DbeBulkInsert(DbeBulk* bulk, uint8_t* buf, int64_t* rowid);
DbeResult DbeEndBulk(DbeBulk* bulk);
// Lets a cursor write, or no more, without reopening it (never on a read-only database).
DbeResult DbeSetCursorReadOnly(DbeCursor* cursor, bool readOnly);
// The largest value the field (by number) holds in the cursor's table, 0 when
// none; found through the field's index when it has one.
DbeResult DbeGetMaxFieldValue(DbeCursor* cursor, uint16_t field, int64_t* value);
// Table write lock: other sessions cannot write the table until released. The
// release commits the batch and answers its failure, also one at an earlier call.
// nameHolder false: a refusal leaves the holder's name out of the error context,
// for a caller that tries again and again and names nobody.
DbeResult DbeAcqTableLock(DbeCursor* cursor, bool nameHolder = true);
DbeResult DbeRelTableLock(DbeCursor* cursor);
// Whether another session has the table open.
DbeResult DbeIsTableShared(DbeCursor* cursor, bool* shared);
// The live sessions of a folder's lock file: slot number, user name, and
// whether the session is of this process.
struct DbeFolderUser {
  int slot = 0;
  std::string name;
  bool ours = false;
};
DbeResult DbeFolderUsers(const char* folder, std::vector<DbeFolderUser>* out);
// Copies tables (named as for DbeOpenTable) into a folder, as one consistent
// state: every table file is copied under one read transaction, so a commit
// over several of them is in all copies or in none. The batch is committed
// first. The files are copied byte for byte, not checked.
DbeResult DbeSnapshotTables(DbeDatabase* db, const std::vector<std::string>& tables, const char* destFolder);
using DbeTableChanged = std::function<void(DbeCursor*)>;
// Called from DbeCheckRefresh/DbeIdle when another process changed the table.
DbeResult DbeRegisterTableChanged(DbeCursor* cursor, DbeTableChanged callback);

//--- Filters
// A filter keeps the records of a cursor for which its expression holds: an
// OR of groups, each group an AND of comparisons of a field with a constant.
// The constant is in the field's buffer form (as DbePutField takes it).
enum class DbeCompare : uint8_t { Eq, Ne, Lt, Le, Gt, Ge };
struct DbeFilterCond {
  uint16_t field = 0;                 // field number, 1 = first
  DbeCompare op = DbeCompare::Eq;
  std::vector<uint8_t> value;         // buffer form of the constant
};
struct DbeFilterExpr {
  std::vector<std::vector<DbeFilterCond>> anyOf;  // OR of AND-groups
};
struct DbeFilter;
// An added filter is inactive; moves, block reads, key searches and exact
// counts of the cursor honour every active filter. DbeGetRecordCount may
// ignore filters (it is the cheap count). Activating or deactivating a filter
// puts the cursor at its start; a handle not added to this cursor answers
// kDbeErrInvalidHandle. A clone gets copies of its cursor's filters, in the
// same state, with handles of its own.
DbeResult DbeAddFilter(DbeCursor* cursor, const DbeFilterExpr& expr, uint16_t priority, DbeFilter** filter);
DbeResult DbeActivateFilter(DbeCursor* cursor, DbeFilter* filter);
DbeResult DbeDeactivateFilter(DbeCursor* cursor, DbeFilter* filter);
DbeResult DbeDropFilter(DbeCursor* cursor, DbeFilter* filter);

//--- Field values in a record buffer
// dest (destSize bytes) receives the value in the field's buffer form (texts
// zero-terminated, dates int32 day numbers, logicals int16, BCD DbeBcd); blank
// tells an empty field. A text longer than destSize - 1 is cut to it; any
// other value needs the field's whole length (kDbeErrInvalidParam otherwise,
// dest untouched). dest nullptr only answers blank.
DbeResult DbeGetField(DbeCursor* cursor, uint16_t field, const uint8_t* buf, void* dest, size_t destSize, bool* blank);
// A memo's buffer part holds its first kDbeMemoMax - 1 bytes; a record read
// and written back keeps the whole memo unless DbePutField set it. text gets
// the whole memo in the form DbeGetField gives texts; a longer one comes
// from the cursor's current record, which the buffer must have been read
// from (kDbeErrNoCurrRec without one, kDbeErrInvalidParam when its memo does
// not begin with the buffer's part; writes of such a buffer answer the same).
DbeResult DbeGetMemo(DbeCursor* cursor, uint16_t field, const uint8_t* buf, std::string* text);
// src nullptr makes the field blank.
DbeResult DbePutField(DbeCursor* cursor, uint16_t field, uint8_t* buf, const void* src);
// Engine dates: day number, 1 for 1 January of year 1.
DbeResult DbeDateEncode(uint16_t month, uint16_t day, int16_t year, int32_t* date);
DbeResult DbeDateDecode(int32_t date, uint16_t* month, uint16_t* day, int16_t* year);
// Engine times: milliseconds since midnight, below 24 hours.
DbeResult DbeTimeEncode(uint16_t hours, uint16_t minutes, uint16_t milliseconds, int32_t* time);
DbeResult DbeTimeDecode(int32_t time, uint16_t* hours, uint16_t* minutes, uint16_t* milliseconds);
DbeResult DbeBcdFromText(const char* text, uint8_t precision, uint8_t places, DbeBcd* bcd);
DbeResult DbeBcdToText(const DbeBcd& bcd, std::string* text);

//--- SQL
// The dialect's literals keep their meaning:
// - A single-quoted text is a string. It is read as a date in the session's
//   date format only where it meets a date column: compared with one (=, <>,
//   <, <=, >, >=, BETWEEN, IN), assigned to one (UPDATE ... SET, INSERT ...
//   VALUES), or in CAST('...' AS DATE). Anywhere else it stays the text it is
//   ('10.01.1' in a text column is stored as written).
// - A double-quoted text is a table name where a table name stands (after
//   FROM, JOIN, INTO, UPDATE, TABLE and in a FROM list), a column name next
//   to a "." (p."MSUM"), and a string literal everywhere else ("A"||p.DEBIT,
//   SET NAME = "CODE"), whatever columns the tables have.
// - A number that is the whole value of a money column (INSERT ... VALUES,
//   UPDATE ... SET col = -12.345) is the decimal it spells, rounded to the
//   field's places as DbeBcdFromText rounds a record's money; beyond the
//   exact range the statement is refused (kDbeErrInvalidParam).
constexpr uint32_t kStmtPropLiveness = 0x60021;  // 1 live answer, 2 canned (read-only copy)
constexpr uint32_t kStmtPropBlankStrings = 0x60026;
constexpr uint32_t kStmtPropConstraints = 0x60042;
// Runs a text at once; with cursor, a SELECT answers its rows.
DbeResult DbeSqlExecDirect(DbeDatabase* db, const char* sql, DbeCursor** cursor);
DbeResult DbeSqlAlloc(DbeDatabase* db, DbeStatement** stmt);
DbeResult DbeSqlPrepare(DbeStatement* stmt, const char* sql);
DbeResult DbeSqlSetProp(DbeStatement* stmt, uint32_t prop, uint32_t value);
DbeResult DbeSqlExec(DbeStatement* stmt, DbeCursor** cursor);
// Keeps the answer of the statement's last execution as a table of that name
// (a full file name), and gives a cursor on it in place of the answer's.
DbeResult DbeSqlResultToTable(DbeStatement* stmt, const char* table, DbeCursor** cursor);
DbeResult DbeSqlFree(DbeStatement* stmt);
// Translation only (for tests and tracing): the SQLite text of a dialect text.
DbeResult DbeSqlTranslate(DbeDatabase* db, const char* sql, std::string* out);

//--- Fault seam under file writes and lock tries
// Crash ends the process at once, as a kill would (tests of crash recovery).
enum class DbeFault { None, WriteError, DiskFull, Crash, LockRefused };
// After `after` further writes (or syncs/truncates; for Crash also file
// deletions) to table or journal files, writes fail with the fault until
// cleared (persistent) or once. LockRefused counts tries of lock bytes
// instead, and refuses them as if another session held them.
void DbeInjectFault(DbeFault fault, int after, bool persistent);
void DbeClearFault();

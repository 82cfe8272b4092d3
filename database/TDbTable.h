#pragma once
// Table objects and record objects. Every table of the program is reached
// through one TDbTable descendant, every row through a TDbRecord descendant.
// Reads go through engine cursors; every change is one SQL statement through
// the table's one gate (ExecTableSql), which in server mode goes to the lock
// and counter server and otherwise is noted in the change journal before the
// engine runs it. Tables opened for bulk work write through the cursor
// (cursor mode). SQL texts are built whole, never cut; values reach them only
// as quoted literals.
//
// Construct table and record objects with trw::ConstructObj: a table opens in
// InitFields (unless tfNoOpen), where its virtual definitions are callable.
#include <cstdint>
#include <string>
#include <type_traits>
#include <new>
#include <vector>

#include "core/TBaseObj.h"
#include "core/TItemList.h"
#include "database/DbEngineCalls.h"
#include "database/DbErrors.h"
#include "database/TableStructure.h"

class TDbTable;
class TUiObject;

//--- Flags of a table object
constexpr uint16_t tfNoOpen = 0x01;
constexpr uint16_t tfQuietCreate = 0x02;
constexpr uint16_t tfRecreate = 0x04;
constexpr uint16_t tfDbase = 0x08;
constexpr uint16_t tfOem866 = 0x10;
constexpr uint16_t tfReadOnly = 0x20;
constexpr uint16_t tfCursorMode = 0x40;
constexpr uint16_t tfServerMode = 0x80;

constexpr uint16_t kModeFreshBuffer = 0x04;  // the buffer was freshly initialised
constexpr int32_t kNoRecordId = -1;
constexpr int32_t kNoIdAvailable = -2;

// Handed to record classes: values go into (or come from) the buffer, or, with a
// value list, become name/literal items for an SQL text.
struct TRecordContext {
  uint8_t* buffer = nullptr;
  DbeCursor* cursor = nullptr;
  uint16_t mode = 0;
  TItemList* values = nullptr;
};

// One field of an SQL change: the name and the value as an SQL literal.
class TFieldValueItem : public TBaseObj {
 public:
  TFieldValueItem(const char* name, std::string value);
  char name[32] = {};
  std::string value;  // whole: long texts are never cut
};

//--- Services the table gate calls: the change journal and the lock and
// counter server install them when they start. Without them an identifier
// cannot be had (-2) and server mode cannot run.
struct TTableServices {
  int32_t (*PostEventAndWait)(const unsigned char* tableName, bool wait) = nullptr;
  bool (*SetEventResult)(const unsigned char* tableName, int32_t id, uint16_t code) = nullptr;
  int32_t (*ServerGetAutoInc)(const unsigned char* tableName, int32_t wait) = nullptr;
  int32_t (*ServerExecSql)(const unsigned char* tableName, int32_t id, const char* sql) = nullptr;
  // mode 0 lock, 1 release; on refusal the holder's name goes into holder.
  bool (*ServerLock)(const unsigned char* tableName, int32_t id, int mode, PStr& holder) = nullptr;
  // 1 this workstation's connection still holds the record's lock, 0 not, -1 no answer (told).
  int (*ServerLockHeld)(const unsigned char* tableName, int32_t id) = nullptr;
  // Puts a marker above largest into the change journal (after a bulk load
  // with own identifiers), so that every later identifier is above the
  // loaded ones; false when it could not be written.
  bool (*MarkEventJournal)(int32_t largest) = nullptr;
};
void SetTableServices(const TTableServices& services);
const TTableServices& GetTableServices();

//--- Record object
class TDbRecord : public TBaseObj {
 public:
  int32_t Position = -1;
  TDbTable* Owner = nullptr;
  bool EditLock = false;
  int32_t Id = kNoRecordId;
  std::vector<uint8_t> KeptBuffer;

  ~TDbRecord() override;
  // A walk makes one record per row and drops the one before: the memory of a
  // dropped record serves the next record of its size.
  static void* operator new(size_t size);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, size_t size) noexcept;
  static void operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }
  bool InitFields() override;
  // Reads the identifier from the context's buffer (-1 without key field).
  bool InitFromCursor(TDbTable* table, TRecordContext* context);

  virtual bool Unlock();
  virtual TFieldDef* ExtraFieldDefs() { return nullptr; }
  virtual bool IndexDef(int i, uint16_t& field, bool& unique, uint16_t maxLength, std::string& expression) {
    return false;
  }
  // Writes the key field; descendants write their fields and call this.
  virtual bool PutFields(TDbTable* table, TRecordContext& context);
  // True when the edit lock is held or was taken; else the holder's name.
  virtual bool Lock(PStr& holder, int maximum);
};

//--- Table object
class TDbTable : public TBaseObj {
 public:
  DbeDatabase* Db = nullptr;
  char KeyFieldName[32] = {};
  PStr TableName;
  std::vector<DbeFieldDesc> FieldDescs;
  DbeCursor* Cursors[3] = {};
  uint8_t DriverKind = dkParadox;
  uint16_t KeyFieldNumber = 0;
  uint8_t KeyCursorNumber = 1;
  int32_t LastId = 0;
  uint16_t Flags = 0;
  std::string IndexNames[3];
  bool RecodeWarning = true;
  bool AutoIncMark = false;
  uint16_t BlobField = 0;
  bool OwnIdMode = false;
  bool CallerIds = false;
  // Server mode: a write that this workstation holds in its own transaction
  // under the change journal's lock runs its statements here rather than one
  // by one on the server, so they are stored together or not at all; the
  // identifiers still come from the server's counter.
  bool LocalWrites = false;
  int32_t OwnCounter = 0;
  // While set, own identifiers come from this counter, which tables of one
  // sequence share, so that no two of their rows take one identifier.
  int32_t* SharedOwnCounter = nullptr;
  bool StructureOk = true;
  bool QuietMark = false;
  // The record the table layer read last through the main cursor, and its row:
  // a step from it reads on from where the cursor stands.
  int32_t MainReadId = kNoRecordId;
  int32_t MainReadRow = 0;
  // A record buffer for the next read, of the table's record size (0 until
  // known): a walk hands the buffer of the record it leaves on to the next.
  std::vector<uint8_t> ReadSpare;
  uint16_t ReadSize = 0;
  // The clone of the main cursor a walk (ForEachRecord) reads with: its
  // records are laid out as the table's own cursors' are.
  DbeCursor* WalkCursor = nullptr;
  // Inserts in bulk (BeginBulkInsert), with the record buffer they reuse.
  DbeBulk* Bulk = nullptr;
  std::vector<uint8_t> BulkBuffer;
  // Field numbers of the names record classes read and write, by the name's
  // address (their literals): each is checked against the field's name, so a
  // name at an address that held another one is looked up again.
  struct FieldSlot {
    const char* name = nullptr;
    uint16_t number = 0;
  };
  static constexpr size_t kFieldSlots = 64;
  FieldSlot FieldSlots[kFieldSlots];

  TDbTable(DbeDatabase* db, const unsigned char* tableName, uint16_t flags);
  ~TDbTable() override;
  // Opens the table unless tfNoOpen; a failed open leaves the cursors nil.
  bool InitFields() override;

  virtual bool Open(bool quiet);
  virtual bool Close();
  virtual void SetOwner(DbeDatabase* db, bool readOnly);
  virtual void InitAddedField(DbeCursor* cursor, const DbeFieldDesc& desc) {}
  virtual bool Clear();
  virtual bool ClearNoAsk();
  virtual bool Delete(TDbRecord* record, bool refresh);
  virtual bool Update(TDbRecord* record);
  virtual int Insert(TDbRecord* record);
  // Gives the answer cursor's record (its buffer) newId in place of the
  // duplicated oldId; true when rewritten.
  virtual bool RenumberKeys(DbeCursor* cursor, uint8_t* buffer, int32_t newId, int32_t oldId) { return false; }
  virtual TDbRecord* FindByKey(int32_t key, uint16_t readMode);
  virtual int32_t FindPosition(int32_t key);
  virtual bool UnlockTable();
  virtual TDbRecord* NewRecordFromCursor(TRecordContext* context) = 0;
  virtual TFieldDef* FieldDefs() = 0;
  virtual bool IndexDefs(int i, uint16_t& field, bool& unique, uint16_t maxLength, std::string& expression) = 0;
  virtual int InsertRecord(TDbRecord* record);
  virtual void Refresh() {}
  virtual void OnDbError(uint16_t code) {}
  virtual void MarkChanged() {}
  virtual uint8_t CompareRecords(TDbRecord* a, TDbRecord* b) { return 255; }
  virtual bool InspectField(const DbeFieldDesc& desc) { return true; }

 private:
  bool ClearTable(bool ask);
};

// Builds the chain of a table's fields ending with its record class's own.
TFieldDef* RecordExtraFieldDefs(TDbTable* table);
bool RecordIndexDefs(TDbTable* table, int i, uint16_t& field, bool& unique, uint16_t maxLength,
                     std::string& expression);

//--- Modes and queries
void SetServerMode(TDbTable* table, bool on);
void SetCursorMode(TDbTable* table, bool on);
// Own identifiers continue after the largest one stored.
bool SetOwnIdMode(TDbTable* table, bool on);
// The same for several tables. Switching off marks the change journal once
// above every identifier the tables hold; false when that failed.
bool SetOwnIdModes(const std::vector<TDbTable*>& tables, bool on);
// Inserts of a record with its identifier go into the table in bulk, without
// reading the row back, while the table is write-locked by this process inside
// its transaction (DbeBeginTransaction); false, and inserts as ever, otherwise.
// Ended by EndBulkInsert, the transaction's end or the table's close at the latest.
bool BeginBulkInsert(TDbTable* table);
void EndBulkInsert(TDbTable* table);
void SetCallerIds(TDbTable* table, bool on);
void SetQuietOpen(TDbTable* table, bool on);
bool IsCursorMode(TDbTable* table);
bool IsServerMode(TDbTable* table);
uint8_t GetDriverKind(TDbTable* table);
DbeCursor* GetMainCursor(TDbTable* table);
bool HasAutoIncField(TDbTable* table);
bool IsStructureOk(TDbTable* table);
int32_t GetLastInsertedId(TDbTable* table);
bool IsCursorReadOnly(TDbTable* table);
bool IsTableShared(TDbTable* table);
// Whether another workstation has the table's folder open.
bool IsSharedDatabase(TDbTable* table);
// The live sessions of the table's folder, "N<session> <user>", in the engine's order.
std::vector<std::string> ListEngineUsers(TDbTable* table);
std::string TableFilePath(TDbTable* table);
std::string LanguageDriverName(TDbTable* table);
uint16_t IntFieldType(TDbTable* table);
uint16_t MoneyFieldType(TDbTable* table);
uint16_t FieldNumber(TDbTable* table, const char* name);

//--- Storing records
bool SaveRecord(TDbTable* table, TDbRecord* record);
bool UpdateRecord(TDbTable* table, TDbRecord* record);
bool DeleteRecordChecked(TDbTable* table, TDbRecord* record);
bool ExecTableSql(TDbTable* table, const char* sql, int32_t id);
bool ExecSqlText(TDbTable* table, const char* sql);
bool CheckTableResult(TDbTable* table, uint16_t code);
bool RereadCursors(TDbTable* table);
bool BeginTableChange(TDbTable* table);
bool EndTableChange(TDbTable* table, bool success);
// The table's name for SQL texts; false when it cannot be written safely.
bool GetTableName(TDbTable* table, std::string& name);

//--- Engine SQL of a table
uint16_t PrepareSql(TDbTable* table, const char* sql, uint32_t mode, DbeStatement*& statement);
uint16_t ExecSqlOnEngine(TDbTable* table, const char* sql);
bool OpenSqlCursor(TDbTable* table, const char* sql, DbeCursor*& cursor);
// A live answer of "SELECT * FROM t [WHERE ...]": a cursor on the table itself, no copy of the rows.
bool OpenLiveCursor(TDbTable* table, const std::string& sql, DbeCursor*& cursor);
// Reads every row of an SQL answer; the action gets the cursor and the
// buffer and answers false to stop. False when the query, a read or the
// action failed.
template <class Action>
bool ReadCursorRows(DbeCursor* cursor, Action&& action);
template <class Action>
bool ForEachAnswerRow(TDbTable* table, const std::string& sql, Action&& action) {
  DbeCursor* cursor = nullptr;
  if (!OpenSqlCursor(table, sql.c_str(), cursor) || !cursor) return false;
  bool ok = ReadCursorRows(cursor, action);
  CloseCursor(cursor);
  return ok;
}
// The same loop over every row of an open cursor from where it stands; the
// cursor stays open.
template <class Action>
bool ReadCursorRows(DbeCursor* cursor, Action&& action) {
  std::vector<uint8_t> buffer;
  bool ok = AllocRecordBuffer(cursor, buffer);
  while (ok) {
    uint16_t rc = trw::GuardDb([&] { return DbeGetNextRecord(cursor, false, buffer.data(), nullptr); },
                               uint16_t(kDbErrException));
    if (rc == kDbeErrEof) break;
    if (!CheckDbResult(rc)) {
      ok = false;
      break;
    }
    ok = action(cursor, buffer.data());
  }
  return ok;
}
int32_t MaxKeyValue(TDbTable* table);
// The same, false when it could not be read (0 for an empty table).
bool ReadMaxKeyValue(TDbTable* table, int32_t& value);
// The first field of the first row of an SQL answer as a whole number.
bool ReadSqlInt(TDbTable* table, const char* sql, int32_t& value);

//--- Exclusive use
bool AcquireExclusive(TDbTable* table);
bool ReleaseExclusive(TDbTable* table);
bool TestExclusive(TDbTable* table);
bool CloseForExclusiveUse(TDbTable* table);
bool ReopenShared(TDbTable* table);
bool PackTableObject(TDbTable* table);
bool SortDbaseTable(TDbTable* table, const char* const* fieldNames, int last);

//--- Record object helpers
int32_t GetRecordId(TDbRecord* record);
void SetRecordId(TDbRecord* record, int32_t id);
bool SameRecord(TDbRecord* a, TDbRecord* b);
void CopyRecordState(TDbRecord* to, const TDbRecord* from);
void SaveCursorBuffer(TDbRecord* record, const uint8_t* buffer, uint16_t size);
bool RestoreCursorBuffer(TDbRecord* record, TDbTable* table, uint8_t* buffer, uint16_t size);
void FreeCursorBuffer(TDbRecord* record);

//--- Writing through the cursor (cursor mode)
bool LocateRecord(TDbTable* table, TDbRecord* record);
// 0 written, 1 failed, 2 duplicate key, 3 the user gave up on a lock.
int WriteRecordThroughCursor(TDbTable* table, TDbRecord* record, bool insert);

//--- Reading records
// how: 1 current, 2 next, 3 prior. The ends of the cursor are silent.
bool ReadCursor(TDbTable* table, DbeCursor* cursor, int how, uint8_t* buffer, DbeRecProps* props);
TDbRecord* ReadCursorRecord(TDbTable* table, DbeCursor* cursor, int how, uint16_t readMode, int cursorNumber);
TDbRecord* BuildRecordFromBuffer(TDbTable* table, DbeCursor* cursor, uint8_t* buffer, uint16_t readMode,
                                 uint16_t size);
void SetRecordPosition(TDbTable* table, DbeCursor* cursor, int cursorNumber, TDbRecord* record,
                       const DbeRecProps& props);
TDbRecord* GetFirstRecord(TDbTable* table);
TDbRecord* GetLastRecord(TDbTable* table);
TDbRecord* GetNextRecord(TDbTable* table, TDbRecord* record);
TDbRecord* GetPriorRecord(TDbTable* table, TDbRecord* record);
void AdvanceRecord(TDbTable* table, TDbRecord*& record);
uint32_t GetRecordCount(TDbTable* table);
// The identifier of the record for which the action answered true; -1 when
// every record was visited; -2 when the walk failed.
template <class Action>
int32_t ForEachRecord(TDbTable* table, Action&& action);
int32_t ForEachRecordFn(TDbTable* table, bool (*action)(TDbRecord*, void*), void* data);
// The same walk over another cursor of the table's records (an SQL answer).
int32_t ForEachCursorRecord(TDbTable* table, DbeCursor* cursor, bool (*action)(TDbRecord*, void*), void* data);
bool LocateByKey(TDbTable* table, DbeCursor* cursor, int32_t key);
bool SetToKeyValues(TDbTable* table, DbeCursor* cursor, TDbRecord* sample, uint16_t fieldCount, uint16_t keyLength);
TDbRecord* FindFirstByValues(TDbTable* table, TDbRecord* sample);
bool SetKeyRange(TDbTable* table, DbeCursor* cursor, TDbRecord* from, uint16_t fieldCount, uint16_t keyLength,
                 TDbRecord* to);
bool ResetKeyRange(TDbTable* table);
bool SyncMainCursor(TDbTable* table, DbeCursor* cursor);
bool ReadKeyValue(TDbTable* table, TRecordContext& context, int32_t& id);
int32_t PutKeyValue(TDbTable* table, TRecordContext& context, int32_t id);

//--- Field values by name: into or from the context's buffer, or, with a value
// list, as SQL literals.
bool GetFieldRaw(TDbTable* table, TRecordContext& context, const char* name, void* value, size_t size);
bool PutFieldRaw(TDbTable* table, TRecordContext& context, const char* name, const void* value);
bool GetStrField(TDbTable* table, TRecordContext& context, const char* name, PStr& value);
bool PutStrField(TDbTable* table, TRecordContext& context, const char* name, const unsigned char* value);
bool GetDateField(TDbTable* table, TRecordContext& context, const char* name, DayNum& value);
bool PutDateField(TDbTable* table, TRecordContext& context, const char* name, DayNum value);
bool GetIntField(TDbTable* table, TRecordContext& context, const char* name, int32_t& value);
bool PutIntField(TDbTable* table, TRecordContext& context, const char* name, int32_t value);
bool GetShortField(TDbTable* table, TRecordContext& context, const char* name, uint16_t& value);
bool PutShortField(TDbTable* table, TRecordContext& context, const char* name, uint16_t value);
bool GetMoneyField(TDbTable* table, TRecordContext& context, const char* name, Kopecks& value);
bool PutMoneyField(TDbTable* table, TRecordContext& context, const char* name, Kopecks value);
bool PutFloatField(TDbTable* table, TRecordContext& context, const char* name, double value);
bool GetBoolField(TDbTable* table, TRecordContext& context, const char* name, bool& value);
bool PutBoolField(TDbTable* table, TRecordContext& context, const char* name, bool value);

//--- Record and table locks
bool LockRecord(TDbTable* table, TDbRecord* record, PStr& holder, int maximum);
bool UnlockRecord(TDbTable* table, TDbRecord* record);
// Before a locked record is stored or deleted in server mode: its lock still
// held, else the user is told and nothing is written.
bool ServerLockKept(TDbTable* table, TDbRecord* record);
// mode 0 edit, 1 delete: the refusal is shown with the holder's name.
bool LockRecordOrReport(TDbRecord* record, TUiObject* owner, int mode);
// The edit locks of a set of records only tried: taken through a cursor of
// their own and released together at the end, so the set's locks are held only
// meanwhile. taken[i] tells whether records[i] could be locked (a record
// another workstation holds, or one gone, could not); holders[i] names the
// holder, cut to maximum characters. A lock this session holds already counts
// as taken and is kept.
void TryRecordLocks(TDbTable* table, const std::vector<TDbRecord*>& records, std::vector<bool>& taken,
                    std::vector<PStr>& holders, int maximum);
bool LockTable(TDbTable* table, bool silent);

template <class Action>
int32_t ForEachRecord(TDbTable* table, Action&& action) {
  using A = std::remove_reference_t<Action>;
  return ForEachRecordFn(
      table, [](TDbRecord* r, void* data) { return static_cast<bool>((*static_cast<A*>(data))(r)); }, &action);
}

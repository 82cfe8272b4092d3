#pragma once
// The journal of business operations: table "HOZOP" (one row per operation,
// THozOpTable, program-wide HozOpDb) and table "PROVOD" (one row per entry,
// TProvTable, owned by the operations table). A row of HOZOP read with its
// entries becomes a THozOpRec holding a TProvList of TProvRec.
//
// The write order keeps both tables in step: every entry carries its
// operation's OPER_NUMB, MDATE and NUMINDATE, and NUMINHOZ runs 0, 1, 2 in the
// order of the operation's list. Each write of an operation with its entries
// (insert, append, insert at a position, change, delete) is one transaction:
// it is stored whole or not at all. Numbers within a date are chosen while the
// change journal's lock is held, so two workstations never take one number.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Dates.h"
#include "core/Guid.h"
#include "core/Numbers.h"
#include "core/PStr.h"
#include "core/TItemList.h"
#include "database/TFilterTable.h"

class TUiObject;
class TProvTable;
class THozOpWrite;
class TAcctTransaction;
class TEntryWalk;

constexpr int kProvCodeMax = 50;   // DEBIT, CREDIT
constexpr int kDocHeadMax = 15;    // the part of DOCUMENT kept in the record itself
constexpr uint8_t kProvSwitchedOff = 0x01;
constexpr uint16_t kProvImageSize = 119;

// Read modes of NewRecordFromCursor.
constexpr uint16_t kReadKeyOnly = 0x01;      // MDATE and NUMINDATE only
constexpr uint16_t kReadNoEntries = 0x02;    // the operation without its entries

//--- One entry
class TProvRec : public TDbRecord {
 public:
  PStr Debit;             // at most 50 characters
  PStr Credit;
  Kopecks Sum = 0;
  double Qty = 0;
  uint8_t Flags = 0;      // low byte of PROVFLAGS
  DayNum Date = kNoDate;
  int32_t OperNumb = kNoRecordId;
  uint16_t NumInHoz = 0;
  uint16_t NumInDate = 0;

  bool InitFields() override;
  // The stored image: debit and credit as 51 bytes each, sum, quantity, flags.
  void SaveTo(TDataStream& stream) override;
  // The clipboard form: debit, credit (short strings), sum, quantity, flags.
  bool StoreCompact(TDataStream& stream) override;
  uint16_t InstanceSize() const override { return kProvImageSize; }
  bool PutFields(TDbTable* table, TRecordContext& context) override;

  bool InitFromCursor(TDbTable* table, TRecordContext* context);
  // The clipboard form; codes the chart does not hold (or hides) become empty.
  bool Load(TDataStream& stream);
  bool LoadImage(TDataStream& stream);
};

TProvRec* NewProvRec();
TProvRec* LoadProvRec(TDataStream& stream);
// A copy of the entry's content and stored state.
TProvRec* CloneProvRec(const TProvRec* entry);

//--- The entries of one operation, in their order; owns them.
class TProvList : public TObjList {
 public:
  bool Changed = false;  // set when SetProvSwitchedOff changed an entry

  TProvList() : TObjList(1, 1) {}
  ~TProvList() override { FreeAll(); }
  void* GetItem(TDataStream& stream) override;
  TProvRec* Entry(int32_t i) { return static_cast<TProvRec*>(At(i)); }
};

//--- One operation
class THozOpRec : public TDbRecord {
 public:
  HeapPStr Content = nullptr;  // MCOMMENT; nil when empty
  DayNum Date = kNoDate;
  PStr DocHead;                // the first 15 characters of DOCUMENT
  uint8_t WorkPlace = 0;
  uint16_t OpFlags = 0;        // HOZFLAGS, kept as stored
  TProvList* Entries = nullptr;
  uint16_t NumInDate = 0;
  char State = 'N';            // FROZEN: 'N', 'H' or 'A'
  TProvList* Stored = nullptr;  // only while entries are matched against the stored ones
  Kopecks AllSum = 0;
  Kopecks FirstSum = 0;
  HeapPStr DocTail = nullptr;  // characters 16 and on of DOCUMENT
  MUUID* Uuid = nullptr;
  // The entry identifiers the list held when it was read from the database:
  // a save deletes no stored entry outside them (EntriesRead is false for an
  // operation made in memory or read from a file: its list replaces the stored one).
  std::vector<int32_t> ReadEntryIds;
  bool EntriesRead = false;

  ~THozOpRec() override;
  bool InitFields() override;
  void SaveTo(TDataStream& stream) override;
  bool StoreCompact(TDataStream& stream) override;
  uint16_t InstanceSize() const override;
  bool PutFields(TDbTable* table, TRecordContext& context) override;

  bool Init(DayNum date);
  bool InitFromCursor(TDbTable* table, TRecordContext* context);
  bool Load(TDataStream& stream);
};

THozOpRec* NewHozOpRec(DayNum date);
THozOpRec* LoadHozOpRec(TDataStream& stream);

//--- The entries table
class TProvTable : public TDbTable {
 public:
  class THozOpTable* HozOps = nullptr;

  TProvTable(DbeDatabase* db, uint16_t flags, THozOpTable* owner);
  bool RenumberKeys(DbeCursor* cursor, uint8_t* buffer, int32_t newId, int32_t oldId) override;
  TDbRecord* NewRecordFromCursor(TRecordContext* context) override;
  TFieldDef* FieldDefs() override;
  bool IndexDefs(int i, uint16_t& field, bool& unique, uint16_t maxLength, std::string& expression) override;
  void Refresh() override {}
  void MarkChanged() override;
};

//--- The operations table
class THozOpTable : public TFilterTable {
 public:
  TProvTable* Provs = nullptr;
  DbeFilter* DateFilter = nullptr;
  int32_t FilterDate = -1;
  bool SwitchedOffOps = false;
  uint16_t CommentWidth = 0;
  uint16_t DocumentWidth = 0;
  bool HasUuidField = false;
  THozOpWrite* CurrentWrite = nullptr;  // the outermost write under way
  TEntryWalk* EntryWalk = nullptr;      // of readers by position (EntryWalk.h)
  // Receives a whole journal copied into a new database: no user changes an
  // operation there or looks at it, so neither his work places nor the lock
  // date refuse a row, and his filter makes no view (PrepareFilter after setting).
  bool WholeCopy = false;

  // flags: tfOem866 when the network settings keep texts in 866, tfReadOnly,
  // and for tests tfQuietCreate.
  THozOpTable(DbeDatabase* db, uint16_t flags);
  ~THozOpTable() override;
  // Makes the entries table and opens both; false destroys the object.
  bool InitFields() override;

  bool Open(bool quiet) override;
  bool Close() override;
  void SetOwner(DbeDatabase* db, bool readOnly) override;
  void InitAddedField(DbeCursor* cursor, const DbeFieldDesc& desc) override;
  bool Clear() override;
  bool ClearNoAsk() override;
  bool Delete(TDbRecord* record, bool refresh) override;
  bool Update(TDbRecord* record) override;
  int Insert(TDbRecord* record) override;
  bool RenumberKeys(DbeCursor* cursor, uint8_t* buffer, int32_t newId, int32_t oldId) override;
  TDbRecord* NewRecordFromCursor(TRecordContext* context) override;
  TFieldDef* FieldDefs() override;
  bool IndexDefs(int i, uint16_t& field, bool& unique, uint16_t maxLength, std::string& expression) override;
  int InsertRecord(TDbRecord* record) override;
  void MarkChanged() override;
  bool InspectField(const DbeFieldDesc& desc) override;
  bool BuildFilterQuery(std::string& text, bool& slow) override;
  void GetAccessFilter(DbeCursor*& cursor, DbeFilter*& filter) override;
  TRecordFilter* GetFilterObject() override;

 private:
  bool ClearBoth(bool ask);
};

// The program's journal; the database opening makes it.
extern THozOpTable* HozOpDb;
// Set when the engine reports that another workstation changed operations or entries.
extern bool HozOpChangeFlag;

// Hooks installed by the journal window, which lives above this layer: the
// filter object of the record-by-record filter.
struct THozOpHooks {
  TRecordFilter* (*FilterObject)() = nullptr;
};
void SetHozOpHooks(const THozOpHooks& hooks);

//--- Operation record helpers
void GetDocumentText(const THozOpRec* op, PStr& text);
void SetDocumentText(THozOpRec* op, const unsigned char* text);
MUUID* GetHozOpUuid(THozOpRec* op);
void GetHozOpUuidText(const THozOpRec* op, PStr& text);
// A fresh identifier; false when none could be made (the block is then zeros).
bool AssignHozOpUuid(THozOpRec* op);
bool EnsureHozOpUuid(THozOpRec* op);
bool SetHozOpUuidText(THozOpRec* op, const unsigned char* text);
bool ReadHozOpUuidRaw(THozOpRec* op, TDataStream& stream);
void SetHozOpUuid(THozOpRec* op, const MUUID& id);
bool HasNoDocument(const THozOpRec* op);
bool IsProvSwitchedOff(const TProvRec* entry);
bool AllProvSwitchedOff(THozOpRec* op);
// 0 none switched off, 1 some ('H'), 2 all ('A'); sets the state when there are entries.
int ComputeFrozenState(THozOpRec* op);
void SetProvSwitchedOff(THozOpRec* op, bool off);
Kopecks CalcAllSum(THozOpRec* op);
Kopecks CalcFirstSum(THozOpRec* op);
void HozOpCommentLine(const THozOpRec* op, int n, PStr& text);
bool SameHozOpContent(THozOpRec* a, THozOpRec* b);

//--- Table operations
THozOpRec* FindHozOpOfProv(THozOpTable* table, TProvRec* entry);
bool LoadProvOfHozOp(THozOpRec* op, TProvTable* provs, int32_t operNumb);
// Notes the entries the operation's list holds as the ones read from the database.
void RememberReadEntries(THozOpRec* op);
// The entries just read into the operation's list put in the order of their
// places in the operation and noted as the ones read.
void TakeReadEntries(THozOpRec* op);
// Commands on many operations read and write them in sets of this many: a
// query or statement each, never one seek or one lock held for every operation.
constexpr size_t kHozOpSet = 200;
// "a,b,c": the identifiers of the set that begins at at.
std::string HozOpIdList(const std::vector<int32_t>& ids, size_t at);
// The operations as stored now, a set to a query, ops[i] for ids[i] (nil when
// it is no longer stored), with their entries when asked. False when a read failed.
bool ReadHozOpSet(THozOpTable* table, const std::vector<int32_t>& ids, bool withEntries,
                  std::vector<std::unique_ptr<THozOpRec>>& ops);
int32_t FindHozOpByUuid(THozOpTable* table, const MUUID& id);
int32_t FindHozOpPosByDate(THozOpTable* table, DayNum date);
int32_t FindViewPosByDate(THozOpTable* table, DayNum date);
bool ScanSwitchedOffOps(THozOpTable* table);
bool HasSwitchedOffOps(THozOpTable* table);
void SetSwitchedOffOps(THozOpTable* table, bool value);
uint16_t GetHozNameLen(THozOpTable* table);
uint16_t GetDocNumLen(THozOpTable* table);

//--- Account helpers
bool GetStoredScetCode(const unsigned char* code, PStr& out);
void FormatScetNotFound(const unsigned char* code, PStr& text);
void ShowScetNotFound(TUiObject* owner, const unsigned char* code);
void ShowReportAccessWarning();

//--- The write order (see HozOpWrite.cpp)
int InsertHozOp(THozOpTable* table, THozOpRec* op);
int AppendHozOp(THozOpTable* table, THozOpRec* op);
bool InsertHozOpAt(THozOpTable* table, THozOpRec* op, THozOpRec* ref);
bool UpdateHozOp(THozOpTable* table, THozOpRec* op);
bool DeleteHozOp(THozOpTable* table, THozOpRec* op, bool refresh);
// Many operations with their entries in one write: all of them or none.
bool DeleteHozOps(THozOpTable* table, const std::vector<THozOpRec*>& ops, bool refresh);
bool WriteProvOfHozOp(THozOpRec* op, TProvTable* provs, int32_t operNumb, uint8_t mode);
bool SetAppendNumber(THozOpTable* table, THozOpRec* op);
bool SetDateFilter(THozOpTable* table, DayNum date);
void ClearDateFilter(THozOpTable* table);
void DropDateFilter(THozOpTable* table);
bool RenumberHozOp(THozOpTable* table, DbeCursor* cursor, uint8_t* buffer, int32_t oldId, int32_t newId);
bool RenumberProv(TProvTable* table, DbeCursor* cursor, uint8_t* buffer, int32_t oldId, int32_t newId);
// An entry may be stored on an account of the chart that has no sub-accounts;
// otherwise false with the reason in the system's words.
bool CheckEntryAccount(const unsigned char* code, std::string& why);
// Every entry of the operation that a write would store on a new account.
bool CheckEntryAccounts(THozOpRec* op, std::string& why);
// Why the last write of operations was refused or failed when the write layer
// itself knows it (an entry's account, a date without free numbers, entries
// changed elsewhere); empty otherwise. Callers show it.
const std::string& HozOpWriteRefusal();

// One write of the journal, made as every write of accounting data is (see
// AcctTransaction.h); the outermost one undoes the identifiers it gave
// records when it fails. Writes made while an outer one lives (operations,
// entries, statements of the operations table's gate) are stored together
// with it or not at all.
class THozOpWrite {
 public:
  explicit THozOpWrite(THozOpTable* table);
  ~THozOpWrite();
  THozOpWrite(const THozOpWrite&) = delete;
  THozOpWrite& operator=(const THozOpWrite&) = delete;

  bool Began() const;
  // Remembers an identifier that the write is about to give a record.
  static void NoteId(THozOpTable* table, TDbRecord* record);
  // Many operations to insert: their rows and entries take identifiers the
  // write gives itself, with one mark of the change journal for all instead of
  // an event each. False where that cannot be (the lock and counter server, a
  // nested write): they are inserted as ever.
  bool TakeOwnIdentifiers();
  // The result of the whole write: a nested one passes its result on.
  bool End(bool success);

 private:
  THozOpTable* table_;
  bool outer_;
  std::unique_ptr<TAcctTransaction> write_;
  std::vector<std::pair<TDbRecord*, int32_t>> ids_;
};

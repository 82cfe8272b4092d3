#pragma once
// Initial balances: the table "PLOST", one row per account keyed by its code
// (TPlOstTable, program-wide PlOstDb), one balance in memory (TOstRec), an
// optional in-memory list of all balances for long readers, and the
// account-level functions through which the rest of the program reads and
// writes a balance. Balances are signed, debit positive.
#include <cstdint>

#include "core/Numbers.h"
#include "core/TItemList.h"
#include "database/TDbTable.h"

class TScetRec;

// Balance kinds: the letters "S", "K" and "F" in OSTTYPE.
enum : uint8_t {
  kOstSum = 0,     // sum only
  kOstQty = 1,     // quantity and sum
  kOstUnused = 2,  // neither: reads as zeros and never counts as empty
};

class TOstRec : public TDbRecord {
 public:
  PStr Code;  // at most 50 characters (MCOD)
  uint8_t Kind = kOstSum;
  Kopecks Sum = 0;  // OSTSUM
  double Qty = 0;   // OSTKOL

  bool InitFields() override;
  // The code as its 51-byte image, the kind, then the values the kind uses.
  void SaveTo(TDataStream& stream) override;
  uint16_t InstanceSize() const override;
  bool PutFields(TDbTable* table, TRecordContext& context) override;
  virtual TOstRec* Clone();

  // Constructor steps (use with trw::ConstructObj or the New... helpers).
  bool Init(const unsigned char* code, uint8_t kind);
  bool InitFromCursor(TDbTable* table, TRecordContext* context);
  bool InitCopy(TOstRec* from);
};

TOstRec* NewOstRec(const unsigned char* code, uint8_t kind);

class TOstList;

class TPlOstTable : public TDbTable {
 public:
  TOstList* List = nullptr;  // all balances while BeginOstList holds them
  int32_t ListUsers = 0;

  // flags: tfOem866 when the network settings keep texts in 866, tfReadOnly.
  TPlOstTable(DbeDatabase* db, uint16_t flags);
  ~TPlOstTable() override;

  bool RenumberKeys(DbeCursor* cursor, uint8_t* buffer, int32_t newId, int32_t oldId) override;
  TDbRecord* NewRecordFromCursor(TRecordContext* context) override;
  TFieldDef* FieldDefs() override;
  bool IndexDefs(int i, uint16_t& field, bool& unique, uint16_t maxLength, std::string& expression) override;
  void MarkChanged() override;
  uint8_t CompareRecords(TDbRecord* a, TDbRecord* b) override;
  virtual bool CodeFieldName(char* out, size_t size);
  // Each a write of accounting data (AcctTransaction.h).
  int Insert(TDbRecord* record) override;
  bool Update(TDbRecord* record) override;
  bool Delete(TDbRecord* record, bool refresh) override;
};

extern TPlOstTable* PlOstDb;
// Set when the engine reports that another workstation changed the balances.
extern bool PlOstChangeFlag;

// A sum and a quantity, as the exchange readers and the balance editor pass them.
struct TOstValues {
  Kopecks Sum = 0;
  double Qty = 0;
};

//--- Record helpers
bool IsOstEmpty(const TOstRec* balance);
Kopecks GetOstRecSum(const TOstRec* balance);
double GetOstRecQty(const TOstRec* balance);
double GetOstRecPrice(const TOstRec* balance);
void SetOstKind(TOstRec* balance, uint8_t kind);
void AddOstRec(TOstRec* target, const TOstRec* source, bool add);
uint8_t OstKindOf(TScetRec* account);
uint8_t OstKindForPriceType(uint8_t priceType);

//--- On a given table (a returned record is the caller's)
TOstRec* FindOst(TPlOstTable* table, const unsigned char* code);
TOstRec* GetOrNewOstRec(TPlOstTable* table, TScetRec* account);
// An empty balance is deleted, or with keepEmpty left as it is; true then.
bool StoreOstIn(TPlOstTable* table, TOstRec* balance, bool keepEmpty);
bool PutOstValues(TPlOstTable* table, TScetRec* account, const TOstValues& values, bool keepEmpty);
bool DeleteOst(TPlOstTable* table, const unsigned char* code);

//--- On PlOstDb
TOstRec* FindOstRec(const unsigned char* code);
TOstRec* GetOstRec(TScetRec* account);
bool StoreOstRec(TOstRec* balance, bool keepEmpty);
bool PutScetOst(TScetRec* account, const TOstValues& values, bool keepEmpty);
bool GetScetOst(TScetRec* account, TOstValues& values);
Kopecks GetOstSum(TScetRec* account);
double GetOstQty(TScetRec* account);
double GetOstPrice(TScetRec* account);
bool HasOst(TScetRec* account);
void DeleteScetOst(TScetRec* account);

//--- The in-memory list: a snapshot taken by the first BeginOstList and kept
// until the matching last EndOstList.
class TOstListItem : public TBaseObj {
 public:
  TOstRec* Balance = nullptr;  // owned
  ~TOstListItem() override;
};

class TOstList : public TSortedList {
 public:
  TOstList() : TSortedList(100, 100) {}
  int Compare(const void* key1, const void* key2) override;
  const void* KeyOf(void* item) override;
};

bool BeginOstList(TPlOstTable* table);
void EndOstList(TPlOstTable* table);
bool FillOstList(TPlOstTable* table, TOstList* list);
TOstListItem* FindInOstList(TOstList* list, const unsigned char* code);
TOstRec* FindOstInList(TPlOstTable* table, const unsigned char* code);

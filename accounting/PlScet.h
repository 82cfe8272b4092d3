#pragma once
// The chart of accounts: the table "PLSCET" (TPlScetTable, program-wide
// PlScetDb), one account in memory (TScetRec), the lookups by code, the code
// rules, and the operations that keep the hierarchy consistent: parents marked
// as groups, parents created on demand, the chart lock for an account with
// sub-accounts, and the bulk changes of sub-accounts.
#include <cstdint>

#include "database/TCodeTable.h"

class TUiObject;

//--- Account flags (MFLAGS)
constexpr uint16_t sfSideMask = 0x0003;    // 0 off-balance, 1 active, 2 passive, 3 active-passive
constexpr uint16_t sfQuantity = 0x0004;    // keeps quantities as well as sums
constexpr uint16_t sfFixedPriceX = 0x0008;  // only in exchange-file account records
constexpr uint16_t sfGroup = 0x0010;       // has sub-accounts
constexpr uint16_t sfCollapsed = 0x0020;   // parents net debit and credit of the sub-accounts
constexpr uint16_t sfAnalytic = 0x0040;

class TScetRec : public TCodeItem {
 public:
  uint16_t Flags = 0;
  PStr Unit;               // at most 3 characters
  uint8_t PriceKind = 0;   // 0 average "A", 1 fixed "X", 2 "F" kept as stored
  double FixedPrice = 0;
  bool ChartLock = false;  // the edit lock also holds the whole chart's table lock

  ~TScetRec() override;
  bool InitFields() override;
  // Code item image, then flags, unit (length byte and 3), price kind, fixed
  // price; the 13 bytes after the flags are zeros without sfQuantity.
  void SaveTo(TDataStream& stream) override;
  bool StoreCompact(TDataStream& stream) override;
  uint16_t InstanceSize() const override;
  bool Unlock() override;
  bool PutFields(TDbTable* table, TRecordContext& context) override;
  // An account with sub-accounts also needs the lock of the whole chart.
  bool Lock(PStr& holder, int maximum) override;
  bool HasChildren() override { return (Flags & sfGroup) != 0; }
  void Assign(TCodeItem* from) override;
  TCodeItem* Clone() override;

  // Constructor steps (use with trw::ConstructObj or the New... helpers).
  bool Init(const unsigned char* code, uint16_t flags, const unsigned char* name);
  bool InitFromCursor(TDbTable* table, TRecordContext* context);
  bool InitCopy(TScetRec* from);
  bool Load(TDataStream& stream);

 private:
  void ClearQuantityTail();
};

TScetRec* NewScetRec(const unsigned char* code, uint16_t flags, const unsigned char* name);
TScetRec* LoadScetRec(TDataStream& stream);

class TPlScetTable : public TCodeTable {
 public:
  // flags: tfOem866 when the network settings keep texts in 866, tfReadOnly.
  TPlScetTable(DbeDatabase* db, uint16_t flags);

  bool Clear() override;
  bool Delete(TDbRecord* record, bool refresh) override;
  bool Update(TDbRecord* record) override;
  int Insert(TDbRecord* record) override;
  bool RenumberKeys(DbeCursor* cursor, uint8_t* buffer, int32_t newId, int32_t oldId) override;
  TDbRecord* NewRecordFromCursor(TRecordContext* context) override;
  TFieldDef* FieldDefs() override;
  bool IndexDefs(int i, uint16_t& field, bool& unique, uint16_t maxLength, std::string& expression) override;
  void MarkChanged() override;
  void ItemFilterSql(const unsigned char* code, std::string& out) override;
};

extern TPlScetTable* PlScetDb;
// Set when the engine reports that another workstation changed the chart.
extern bool PlScetChangeFlag;

//--- Lookups by code (on PlScetDb; a returned record is the caller's)
TScetRec* FindScet(const unsigned char* code);
TScetRec* FindScetIfAny(const unsigned char* code);
bool ScetExists(const unsigned char* code);
// An account of the chart that has sub-accounts: entries never go on it.
bool IsGroupScet(const unsigned char* code);
void CopyScetCode(const unsigned char* code, PStr& out);
int ScetCodeLevels(const unsigned char* code);
void ScetCodeAtLevel(const unsigned char* code, int level, PStr& out);

//--- Account tests
uint16_t GetScetSide(const TScetRec* account);
bool ScetSideUnfixed(const TScetRec* account);
// A group nets its sub-accounts' balances when it is collapsed and its side is
// active-passive or off-balance, the only sides the account dialog offers the
// mark for; an active or passive group keeps its side whatever an old file set.
bool NetsSubBalances(const TScetRec* account);
bool HasFixedPrice(const TScetRec* account);
double GetFixedPrice(const TScetRec* account);
bool IsQtyScet(TScetRec* account);
bool IsAnalyticScet(const TScetRec* account);
bool IsAnalyticCode(const unsigned char* code);
bool IsAnalyticAtLevel(const unsigned char* code, int level);
void GetAnalyticParent(const unsigned char* code, PStr& out);
bool IsZeroGroupCode(const unsigned char* code);
void MakeZeroGroupCode(const unsigned char* code, PStr& out);

//--- Code rules
// True when the code changed: an empty root level gets ".", blanks after each
// level and at the end go.
bool NormalizeScetCode(PStr& code);
bool IsValidScetCode(const unsigned char* code);
bool IsValidCodeLevel(const unsigned char* level);
double RoundQty(double quantity);

//--- Whole-chart and sub-account operations
// Stores an account that comes from outside the account dialog, creating or
// marking its parents.
bool WriteScetOverExisting(TPlScetTable* table, TUiObject* owner, TScetRec* account, bool ask);
bool SetSubScetSide(const unsigned char* code, uint16_t side);
bool CanLengthenScetCode(const unsigned char* oldCode, const unsigned char* newCode);
// Gives the account at oldCode, when it still stands there, and every account
// below it the new code prefix, in one statement: all or nothing.
bool RenameSubScets(const unsigned char* oldCode, const unsigned char* newCode);
bool RecalcGroupFlags(bool force);

//--- Questions of chart changes
// Installed from above (the dialogs): what the user is offered when an account
// just got its first sub-account, and when a stored fixed price changes.
struct TChartHooks {
  // Offers to move every entry that stands on an account with sub-accounts.
  void (*ReviewGroupEntries)(TPlScetTable* chart) = nullptr;
  // Offers to move the initial balance of group to target, or to delete it;
  // true when it was moved or deleted.
  bool (*MoveGroupOst)(TUiObject* owner, TPlScetTable* chart, TScetRec* group, PStr& target) = nullptr;
  // Recalculates the entries of account at its new fixed price; false when the
  // user refused or the recalculation failed.
  bool (*PriceChange)(TUiObject* owner, TPlScetTable* chart, TScetRec* account) = nullptr;
};
void SetChartHooks(const TChartHooks& hooks);
const TChartHooks& GetChartHooks();
// While one lives, chart writes ask nothing: a load holds its transaction,
// which no question may wait in, and reviews what it stored afterwards.
class TQuietChart {
 public:
  TQuietChart();
  ~TQuietChart();
  TQuietChart(const TQuietChart&) = delete;
  TQuietChart& operator=(const TQuietChart&) = delete;
};
bool IsChartQuiet();

void DbEngineIdle();

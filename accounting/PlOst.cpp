// Initial balances: the balance record, the table with its key renumbering, the
// lookups and writes by account, and the in-memory snapshot for long readers.
#include "accounting/PlOst.h"

#include <cstring>

#include "accounting/AccountingInternal.h"
#include "accounting/AcctTransaction.h"
#include "accounting/PlScet.h"
#include "accounting/Turnovers.h"
#include "core/AcctCode.h"
#include "core/TDataStream.h"

// Moves initial balances between PLOST rows and TOstRec records, and gives the rest of the
// accounting code reads and writes by account. Lookups meet in FindOst, which answers from the
// table's in-memory list while one is held and from the database otherwise; both ways the caller
// gets a record of its own to delete. Writes by account go through StoreOstIn, which saves,
// deletes or leaves the row by what the record's kind counts as empty. The list is a snapshot that
// these writes do not refresh, so a reader between BeginOstList and EndOstList keeps seeing the
// balances as they were loaded.
TPlOstTable* PlOstDb = nullptr;
bool PlOstChangeFlag = false;

namespace {

char KindLetter(uint8_t kind) { return kind == kOstQty ? 'K' : kind == kOstUnused ? 'F' : 'S'; }

// Inverse of KindLetter; a blank or unknown letter reads as a sum-only balance.
uint8_t KindOfLetter(const PStr& letter) {
  if (letter.View() == "K") return kOstQty;
  if (letter.View() == "F") return kOstUnused;
  return kOstSum;
}

// A null code gives an empty one. A longer code is cut by lowering its length byte, which keeps it
// within the fixed image SaveTo copies it into.
void CopyCode(const unsigned char* code, PStr& out) {
  out = PStr(code ? std::string_view(reinterpret_cast<const char*>(code + 1), code[0]) : std::string_view());
  if (out.b[0] > kAcctCodeMax) out.b[0] = kAcctCodeMax;
}

}  // namespace

//--- TOstRec

bool TOstRec::InitFields() {
  if (!TDbRecord::InitFields()) return false;
  Code = PStr();
  Kind = kOstSum;
  Sum = 0;
  Qty = 0;
  return true;
}

void TOstRec::SaveTo(TDataStream& stream) {
  // Zero-filled first, so the bytes behind a short code are the same in each saved image.
  unsigned char image[kAcctCodeMax + 1] = {};
  memcpy(image, Code.b, Code.Len() + 1);
  stream.Write(image, sizeof image);
  StreamWriteU8(stream, Kind);
  // The values present depend on the kind just written, so a reader must take the kind first to
  // know how many follow.
  if (Kind == kOstSum || Kind == kOstQty) stream.Write(&Sum, sizeof Sum);
  if (Kind == kOstQty) stream.Write(&Qty, sizeof Qty);
}

// Has to agree with SaveTo: beyond the base part, a quantity balance takes 51 + 1 + 16 = 68 bytes,
// a sum-only one 60 and an unused one 52.
uint16_t TOstRec::InstanceSize() const {
  size_t values = Kind == kOstSum ? sizeof Sum : Kind == kOstQty ? sizeof Sum + sizeof Qty : 0;
  return static_cast<uint16_t>(TDbRecord::InstanceSize() + kAcctCodeMax + 1 + 1 + values);
}

bool TOstRec::PutFields(TDbTable* table, TRecordContext& context) {
  if (!TDbRecord::PutFields(table, context)) return false;
  char letter[2] = {KindLetter(Kind), 0};
  // Both amounts are stored whatever the kind; a quantity left in a sum-only row is ignored on
  // reading through GetOstRecQty.
  return PutStrField(table, context, "MCOD", Code) && PutMoneyField(table, context, "OSTSUM", Sum) &&
         PutFloatField(table, context, "OSTKOL", Qty) && PutStrField(table, context, "OSTTYPE", PStr(letter));
}

TOstRec* TOstRec::Clone() {
  return trw::ConstructObj<TOstRec>([this](TOstRec& copy) { return copy.InitCopy(this); });
}

bool TOstRec::Init(const unsigned char* code, uint8_t kind) {
  CopyCode(code, Code);
  Kind = kind;
  return true;
}

bool TOstRec::InitFromCursor(TDbTable* table, TRecordContext* context) {
  if (!TDbRecord::InitFromCursor(table, context)) return false;
  // Without a row to read from, the record stays as the base class left it and still counts as
  // made.
  if (!context) return true;
  PStr text;
  GetStrField(table, *context, "MCOD", text);
  CopyCode(text, Code);
  GetMoneyField(table, *context, "OSTSUM", Sum);
  GetFieldRaw(table, *context, "OSTKOL", &Qty, sizeof Qty);
  GetStrField(table, *context, "OSTTYPE", text);
  Kind = KindOfLetter(text);
  return true;
}

bool TOstRec::InitCopy(TOstRec* from) {
  CopyRecordState(this, from);
  Code = from->Code;
  // The kind must be set before AddOstRec, which decides by the target's kind which amounts to
  // copy.
  Kind = from->Kind;
  AddOstRec(this, from, false);
  return true;
}

TOstRec* NewOstRec(const unsigned char* code, uint8_t kind) {
  return trw::ConstructObj<TOstRec>([&](TOstRec& r) { return r.Init(code, kind); });
}

//--- TPlOstTable

TPlOstTable::TPlOstTable(DbeDatabase* db, uint16_t flags) : TDbTable(db, PStr("PLOST"), flags) {}

TPlOstTable::~TPlOstTable() { FreeObjNil(List); }

TDbRecord* TPlOstTable::NewRecordFromCursor(TRecordContext* context) {
  return trw::ConstructObj<TOstRec>([&](TOstRec& r) { return r.InitFromCursor(this, context); });
}

TFieldDef* TPlOstTable::FieldDefs() {
  // The chain is built back to front: MCOD, returned last, is field 1 and OSID field 2, the
  // numbers used by IndexDefs and RenumberKeys.
  TFieldDef* d = AddFieldDef("OSTKOL", kFldFloat, 18, nullptr, 0, 3);
  d = AddFieldDef("OSTSUM", MoneyFieldType(this), 20, d, 0, 2);
  d = AddFieldDef("OSTTYPE", kFldZString, 2, d);
  d = AddFieldDef("OSID", kFldInt32, 12, d, kFieldKey);
  return AddFieldDef("MCOD", kFldZString, kAcctCodeMax, d, kFieldKey);
}

bool TPlOstTable::IndexDefs(int i, uint16_t& field, bool& unique, uint16_t, std::string&) {
  if (i > 1) return false;
  field = i == 0 ? 1 : 2;  // MCOD, OSID
  unique = i == 1;
  return true;
}

void TPlOstTable::MarkChanged() { PlOstChangeFlag = true; }

int TPlOstTable::Insert(TDbRecord* record) {
  // The call names TDbTable::Insert outright; a plain Insert would be dispatched back to this
  // override and never end.
  return InsertAsAcct(this, record, [](TDbTable* t, TDbRecord* r) { return t->TDbTable::Insert(r); });
}
bool TPlOstTable::Update(TDbRecord* record) { return WriteAsAcct(this, [&] { return TDbTable::Update(record); }); }
bool TPlOstTable::Delete(TDbRecord* record, bool refresh) {
  return WriteAsAcct(this, [&] { return TDbTable::Delete(record, refresh); });
}

uint8_t TPlOstTable::CompareRecords(TDbRecord* a, TDbRecord* b) {
  return static_cast<uint8_t>(PStrCompare(static_cast<TOstRec*>(a)->Code, static_cast<TOstRec*>(b)->Code));
}

bool TPlOstTable::CodeFieldName(char* out, size_t size) {
  if (size) CStrLCopy(out, "MCOD", size - 1);
  return true;
}

bool TPlOstTable::RenumberKeys(DbeCursor* cursor, uint8_t* buffer, int32_t newId, int32_t oldId) {
  return RenumberKeyByCode(this, cursor, buffer, 1, 2, newId, oldId);  // MCOD, OSID
}

//--- Record helpers

bool IsOstEmpty(const TOstRec* balance) {
  switch (balance->Kind) {
    case kOstSum:
      return balance->Sum == 0;
    case kOstQty:
      return balance->Sum == 0 && balance->Qty == 0;
    default:
      return false;
  }
}

Kopecks GetOstRecSum(const TOstRec* balance) {
  return balance->Kind == kOstSum || balance->Kind == kOstQty ? balance->Sum : 0;
}

double GetOstRecQty(const TOstRec* balance) { return balance->Kind == kOstQty ? balance->Qty : 0; }

double GetOstRecPrice(const TOstRec* balance) {
  return balance->Kind == kOstQty ? PriceFromSum(balance->Qty, balance->Sum) : 0;
}

// Changes the kind alone: the amounts stay in the record, and the GetOstRec functions then show or
// hide them by the new kind.
void SetOstKind(TOstRec* balance, uint8_t kind) { balance->Kind = kind; }

// Amounts are read through the source's kind and taken by the target's. A quantity target of 500
// and 2, given a sum-only source of 300, becomes 800 and 2 when adding, or 300 and 0 when
// replacing.
void AddOstRec(TOstRec* target, const TOstRec* source, bool add) {
  if (!source || !target) return;
  if (target->Kind != kOstSum && target->Kind != kOstQty) return;
  Kopecks sum = GetOstRecSum(source);
  target->Sum = add ? target->Sum + sum : sum;
  if (target->Kind == kOstQty) {
    double qty = GetOstRecQty(source);
    target->Qty = add ? target->Qty + qty : qty;
  }
}

// A group gets a sum-only balance even with its quantity flag set, because IsQtyScet refuses
// accounts that have children.
uint8_t OstKindOf(TScetRec* account) { return account && IsQtyScet(account) ? kOstQty : kOstSum; }

uint8_t OstKindForPriceType(uint8_t priceType) { return priceType == 2 ? kOstUnused : kOstQty; }

//--- On a given table

TOstRec* FindOst(TPlOstTable* table, const unsigned char* code) {
  if (!table) return nullptr;
  // The list's answer is cloned, so callers delete the result without caring where it came from.
  if (table->List) return FindOstInList(table, code);
  TOstRec sample;
  sample.InitFields();
  CopyCode(code, sample.Code);
  return static_cast<TOstRec*>(FindFirstByValues(table, &sample));
}

// The account must not be null; both callers here test it first. A new record is not in the table
// until it is stored.
TOstRec* GetOrNewOstRec(TPlOstTable* table, TScetRec* account) {
  TOstRec* balance = FindOst(table, account->Code);
  return balance ? balance : NewOstRec(account->Code, OstKindOf(account));
}

// An empty balance that was never stored has a negative Id, so there is no row to delete and the
// call succeeds without writing.
bool StoreOstIn(TPlOstTable* table, TOstRec* balance, bool keepEmpty) {
  if (!table || !balance) return false;
  bool ok = true;
  if (IsOstEmpty(balance)) {
    // A balance cleared to zero is deleted; a delete that fails leaves it stored.
    if (!keepEmpty && balance->Id >= 0) ok = table->Delete(balance, false);
  } else {
    ok = SaveRecord(table, balance);
  }
  return ok;
}

bool PutOstValues(TPlOstTable* table, TScetRec* account, const TOstValues& values, bool keepEmpty) {
  if (!table || !account) return false;
  TOstRec* balance = GetOrNewOstRec(table, account);
  if (!balance) return false;
  // The kind follows the account as it is now, not as the row was stored, and must be set before
  // the emptiness test. Values of sum 0 and quantity 5 put on a sum-only account count as empty,
  // and the row is deleted unless keepEmpty is set.
  balance->Kind = OstKindOf(account);
  balance->Sum = values.Sum;
  balance->Qty = values.Qty;
  bool ok = StoreOstIn(table, balance, keepEmpty);
  delete balance;
  return ok;
}

// False also when the account has no balance, so a caller cannot tell that from a failed delete.
bool DeleteOst(TPlOstTable* table, const unsigned char* code) {
  TOstRec* balance = FindOst(table, code);
  if (!balance) return false;
  bool ok = table->Delete(balance, false);
  delete balance;
  return ok;
}

//--- On PlOstDb

TOstRec* FindOstRec(const unsigned char* code) { return FindOst(PlOstDb, code); }

TOstRec* GetOstRec(TScetRec* account) { return PlOstDb && account ? GetOrNewOstRec(PlOstDb, account) : nullptr; }

bool StoreOstRec(TOstRec* balance, bool keepEmpty) { return StoreOstIn(PlOstDb, balance, keepEmpty); }

bool PutScetOst(TScetRec* account, const TOstValues& values, bool keepEmpty) {
  return PutOstValues(PlOstDb, account, values, keepEmpty);
}

// True in every case: an account without a balance, or a null account, reads as zeros.
bool GetScetOst(TScetRec* account, TOstValues& values) {
  values = TOstValues();
  TOstRec* balance = account ? FindOstRec(account->Code) : nullptr;
  if (balance) {
    values.Sum = GetOstRecSum(balance);
    values.Qty = GetOstRecQty(balance);
  }
  delete balance;
  return true;
}

Kopecks GetOstSum(TScetRec* account) {
  TOstValues values;
  GetScetOst(account, values);
  return values.Sum;
}

double GetOstQty(TScetRec* account) {
  TOstValues values;
  GetScetOst(account, values);
  return values.Qty;
}

double GetOstPrice(TScetRec* account) {
  TOstRec* balance = account ? FindOstRec(account->Code) : nullptr;
  double price = balance ? GetOstRecPrice(balance) : 0;
  delete balance;
  return price;
}

bool HasOst(TScetRec* account) {
  TOstRec* balance = account ? FindOstRec(account->Code) : nullptr;
  // A stored balance of the unused kind counts as present here, since IsOstEmpty never calls it
  // empty.
  bool has = balance && !IsOstEmpty(balance);
  delete balance;
  return has;
}

void DeleteScetOst(TScetRec* account) {
  if (PlOstDb && account) DeleteOst(PlOstDb, account->Code);
}

//--- The in-memory list

TOstListItem::~TOstListItem() { delete Balance; }

int TOstList::Compare(const void* key1, const void* key2) {
  return CompareScetCodes(static_cast<const unsigned char*>(key1), static_cast<const unsigned char*>(key2));
}

// The key points into the item's own balance, so a code must not change while its item stands in
// the sorted list.
const void* TOstList::KeyOf(void* item) { return static_cast<TOstListItem*>(item)->Balance->Code.b; }

bool FillOstList(TPlOstTable* table, TOstList* list) {
  int32_t result = ForEachRecord(table, [list](TDbRecord* record) {
    auto* item = new (std::nothrow) TOstListItem;
    // The clone lets the list's balances outlive the walk; an item the list refuses is freed
    // together with its clone.
    if (item) item->Balance = static_cast<TOstRec*>(record)->Clone();
    if (item && (!item->Balance || !list->Insert(item))) delete item;
    return false;
  });
  // The walk gives -1 when it ran to the end without being stopped.
  return result == -1;
}

// Uses nest: the first one loads the list and later ones just raise the count. After a false
// result the count is already given back, so EndOstList must not be called for it.
bool BeginOstList(TPlOstTable* table) {
  if (!table) return false;
  if (++table->ListUsers != 1) return true;
  FreeObjNil(table->List);
  table->List = new (std::nothrow) TOstList;
  if (!table->List || !FillOstList(table, table->List)) {
    --table->ListUsers;
    FreeObjNil(table->List);
    return false;
  }
  return true;
}

void EndOstList(TPlOstTable* table) {
  if (!table) return;
  if (--table->ListUsers <= 0) FreeObjNil(table->List);
}

// The code is cut to the stored length before the search. The item found still belongs to the
// list.
TOstListItem* FindInOstList(TOstList* list, const unsigned char* code) {
  if (!list) return nullptr;
  PStr key;
  CopyCode(code, key);
  int32_t index = 0;
  return list->Search(key.b, index) ? static_cast<TOstListItem*>(list->At(index)) : nullptr;
}

TOstRec* FindOstInList(TPlOstTable* table, const unsigned char* code) {
  TOstListItem* item = table ? FindInOstList(table->List, code) : nullptr;
  return item ? item->Balance->Clone() : nullptr;
}

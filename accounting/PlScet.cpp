// The chart of accounts: account records, the table with the hierarchy rules of
// its writes, lookups by code, the code rules and the bulk operations on
// sub-accounts.
#include "accounting/PlScet.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "accounting/AccountingInternal.h"
#include "accounting/AcctTransaction.h"
#include "accounting/AppNotices.h"
#include "accounting/ChartMaint.h"
#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/Turnovers.h"
#include "core/AcctCode.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/TDataStream.h"
#include "core/UiText.h"
#include "database/DatabaseInternal.h"
#include "database/DbErrors.h"
#include "database/Users.h"

using trw::UiText;

// Reads, writes and reshapes the chart of accounts, a tree spelled out in the codes themselves:
// "10/1" stands under "10". TScetRec carries one account between its table row, the streams and
// callers, while TPlScetTable's Insert and Delete keep the parent's sfGroup flag in step with its
// sub-accounts inside one transaction. WriteScetOverExisting sits on top of them: it normalises
// the code, prepares the ancestors from the root down, then inserts or overwrites the account.
// Questions that a change raises go to the hooks in gChartHooks, which are skipped while a
// TQuietChart object lives. Lookups return records that the caller must free.
TPlScetTable* PlScetDb = nullptr;
bool PlScetChangeFlag = false;

namespace {

// Sizes both the ITEM_NAME column and the unit's stream image, which has one length byte more, so
// a change here alters both formats.
constexpr int kUnitMax = 3;

std::string Chars(const unsigned char* text) {
  return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

PStr Cut(std::string_view text, size_t maximum) { return PStr(text.substr(0, maximum)); }

// Kind 1, stored as "X", is the one HasFixedPrice looks for; a kind outside 1 and 2 is stored as
// "A" and reads back as 0.
char PriceKindLetter(uint8_t kind) { return kind == 1 ? 'X' : kind == 2 ? 'F' : 'A'; }

uint8_t PriceKindOf(const PStr& letter) {
  if (letter.View() == "X") return 1;
  if (letter.View() == "F") return 2;
  return 0;
}

// The account tail of the stream forms: flags, unit, price kind, fixed price.
void WriteAccountTail(TDataStream& stream, const TScetRec& account) {
  // ReadAccountTail must take the same fields in the same order. The tail is 2 + 4 + 1 + 8 = 15
  // bytes, the number InstanceSize adds.
  StreamWriteU16(stream, account.Flags);
  unsigned char unit[kUnitMax + 1] = {};
  unit[0] = static_cast<unsigned char>(std::min(account.Unit.Len(), kUnitMax));
  memcpy(unit + 1, account.Unit.Chars(), unit[0]);
  stream.Write(unit, sizeof unit);
  StreamWriteU8(stream, account.PriceKind);
  stream.Write(&account.FixedPrice, sizeof account.FixedPrice);
}

bool ReadAccountTail(TDataStream& stream, TScetRec& account) {
  account.Flags = StreamReadU16(stream);
  unsigned char unit[kUnitMax + 1] = {};
  stream.Read(unit, sizeof unit);
  // The length byte comes from the stream, so it is capped before use; a larger one would read
  // past the buffer.
  account.Unit = Cut(std::string_view(reinterpret_cast<char*>(unit + 1), std::min<int>(unit[0], kUnitMax)), kUnitMax);
  account.PriceKind = StreamReadU8(stream);
  stream.Read(&account.FixedPrice, sizeof account.FixedPrice);
  // The status is tested once, after the last field, so on false the account may already hold part
  // of what was read.
  return stream.Status == stOk;
}

// Null for a null record and for one that is not an account; the table's overrides hand the latter
// on to TCodeTable.
TScetRec* AsScet(TDbRecord* record) { return dynamic_cast<TScetRec*>(record); }

}  // namespace

//--- TScetRec

TScetRec::~TScetRec() {
  if (ChartLock && Owner) Owner->UnlockTable();
  ChartLock = false;
}

bool TScetRec::InitFields() {
  if (!TCodeItem::InitFields()) return false;
  Flags = 0;
  Unit = PStr();
  PriceKind = 0;
  FixedPrice = 0;
  ChartLock = false;
  return true;
}

// Without the quantity flag the unit and price mean nothing and are emptied. This changes the
// record itself, so SaveTo and StoreCompact also clear them in memory, not just in the stream.
void TScetRec::ClearQuantityTail() {
  if (Flags & sfQuantity) return;
  Unit = PStr();
  PriceKind = 0;
  FixedPrice = 0;
}

void TScetRec::SaveTo(TDataStream& stream) {
  TCodeItem::SaveTo(stream);
  ClearQuantityTail();
  WriteAccountTail(stream, *this);
}

bool TScetRec::StoreCompact(TDataStream& stream) {
  if (!TCodeItem::StoreCompact(stream)) return false;
  ClearQuantityTail();
  WriteAccountTail(stream, *this);
  return stream.Status == stOk;
}

uint16_t TScetRec::InstanceSize() const { return static_cast<uint16_t>(TCodeItem::InstanceSize() + 15); }

bool TScetRec::Init(const unsigned char* code, uint16_t flags, const unsigned char* name) {
  Code = Cut(Chars(code), kAcctCodeMax);
  Name = Cut(Chars(name), kCodeNameMax);
  Flags = flags;
  return true;
}

bool TScetRec::InitFromCursor(TDbTable* table, TRecordContext* context) {
  if (!TCodeItem::InitFromCursor(table, context)) return false;
  if (!context) return true;
  GetShortField(table, *context, "MFLAGS", Flags);
  PStr text;
  GetStrField(table, *context, "ITEM_NAME", text);
  Unit = Cut(text.View(), kUnitMax);
  GetFieldRaw(table, *context, "FIX_PRICE", &FixedPrice, sizeof FixedPrice);
  GetStrField(table, *context, "CENATYP", text);
  PriceKind = PriceKindOf(text);
  return true;
}

bool TScetRec::InitCopy(TScetRec* from) {
  if (!TCodeItem::InitCopy(from)) return false;
  Flags = from->Flags;
  Unit = from->Unit;
  PriceKind = from->PriceKind;
  FixedPrice = from->FixedPrice;
  ChartLock = from->ChartLock;
  return true;
}

bool TScetRec::Load(TDataStream& stream) { return TCodeItem::Load(stream) && ReadAccountTail(stream, *this); }

bool TScetRec::PutFields(TDbTable* table, TRecordContext& context) {
  if (!TCodeItem::PutFields(table, context)) return false;
  // With bit 0 of the mode set, the base class's fields are enough and the rest of the row is left
  // alone.
  if (context.mode & 1) return true;
  char letter[2] = {PriceKindLetter(PriceKind), 0};
  // ISFIXCENA is derived on each write and not read back by InitFromCursor: it is true when the
  // account keeps quantities and its price kind is 1.
  return PutShortField(table, context, "MFLAGS", Flags) && PutStrField(table, context, "ITEM_NAME", Unit) &&
         PutFloatField(table, context, "FIX_PRICE", FixedPrice) &&
         PutStrField(table, context, "CENATYP", PStr(letter)) &&
         PutBoolField(table, context, "ISFIXCENA", HasFixedPrice(this));
}

// A group account takes the table lock besides its own record's. ChartLock remembers that it is
// held, so that a second Lock does not take it again and Unlock knows to release it.
bool TScetRec::Lock(PStr& holder, int maximum) {
  if (!TDbRecord::Lock(holder, maximum)) return false;
  if (!(Flags & sfGroup) || ChartLock) return true;
  if (!Owner || !LockTable(Owner, false)) {
    ShowErrorBox(nullptr, UiText(16036));
    return false;
  }
  ChartLock = true;
  return true;
}

bool TScetRec::Unlock() {
  if (ChartLock) {
    if (Owner) Owner->UnlockTable();
    ChartLock = false;
  }
  return TDbRecord::Unlock();
}

// Copies the account's contents but not ChartLock, since a lock goes with the record that took it.
// An item that is not an account is ignored.
void TScetRec::Assign(TCodeItem* from) {
  auto* account = dynamic_cast<TScetRec*>(from);
  if (!account) return;
  TCodeItem::Assign(account);
  Flags = account->Flags;
  Unit = account->Unit;
  PriceKind = account->PriceKind;
  FixedPrice = account->FixedPrice;
}

TCodeItem* TScetRec::Clone() {
  return trw::ConstructObj<TScetRec>([this](TScetRec& copy) { return copy.InitCopy(this); });
}

TScetRec* NewScetRec(const unsigned char* code, uint16_t flags, const unsigned char* name) {
  return trw::ConstructObj<TScetRec>([&](TScetRec& r) { return r.Init(code, flags, name); });
}

TScetRec* LoadScetRec(TDataStream& stream) {
  return trw::ConstructObj<TScetRec>([&](TScetRec& r) { return r.Load(stream); });
}

//--- TPlScetTable

TPlScetTable::TPlScetTable(DbeDatabase* db, uint16_t flags)
    : TCodeTable(db, PStr("PLSCET"), flags) {}

TDbRecord* TPlScetTable::NewRecordFromCursor(TRecordContext* context) {
  return trw::ConstructObj<TScetRec>([&](TScetRec& r) { return r.InitFromCursor(this, context); });
}

TFieldDef* TPlScetTable::FieldDefs() {
  // Built back to front, so MCOD becomes field 1, MNAME field 2 and SCETID field 3. IndexDefs and
  // RenumberKeys name the fields by these numbers and must follow a change of order.
  TFieldDef* d = AddFieldDef("FIX_PRICE", kFldFloat, 18, nullptr, 0, 6);
  d = AddFieldDef("ISFIXCENA", kFldBool, 0, d);
  d = AddFieldDef("CENATYP", kFldZString, 1, d);
  d = AddFieldDef("ITEM_NAME", kFldZString, kUnitMax, d);
  d = AddFieldDef("MFLAGS", IntFieldType(this), 6, d);
  d = AddFieldDef("SCETID", kFldInt32, 12, d, kFieldKey);
  d = AddFieldDef("MNAME", kFldZString, kCodeNameMax, d);
  return AddFieldDef("MCOD", kFldZString, kAcctCodeMax, d, kFieldKey);
}

bool TPlScetTable::IndexDefs(int i, uint16_t& field, bool& unique, uint16_t, std::string&) {
  if (i > 1) return false;
  field = i == 0 ? 1 : 3;  // MCOD, SCETID
  unique = true;
  return true;
}

void TPlScetTable::MarkChanged() { PlScetChangeFlag = true; }

void TPlScetTable::ItemFilterSql(const unsigned char* code, std::string& out) {
  TCodeTable::ItemFilterSql(code, out);
  std::string visible;
  GetScetFilterSql(visible);
  out += visible;
}

//--- Questions of chart changes

namespace {
// Hooks may be left unset; each use tests its pointer first.
TChartHooks gChartHooks;
// A count rather than a flag, so quiet sections can nest: hooks are asked again once the last
// TQuietChart is gone.
int gQuietChart = 0;
}  // namespace

void SetChartHooks(const TChartHooks& hooks) { gChartHooks = hooks; }
const TChartHooks& GetChartHooks() { return gChartHooks; }
TQuietChart::TQuietChart() { ++gQuietChart; }
TQuietChart::~TQuietChart() { --gQuietChart; }
bool IsChartQuiet() { return gQuietChart > 0; }

namespace {

// parent has just become a group over the account at newCode: entries and an
// initial balance left on it are offered a new place.
void OfferGroupMoves(TPlScetTable* table, TUiObject* owner, TScetRec* parent, const PStr& newCode) {
  if (IsChartQuiet() || !parent) return;
  // The review is worth offering when entries still stand on the parent's own code, which
  // FindProvByScet looks up.
  if (gChartHooks.ReviewGroupEntries && HozOpDb && FindProvByScet(table, HozOpDb, parent->Code, false))
    gChartHooks.ReviewGroupEntries(table);
  if (gChartHooks.MoveGroupOst && HasOst(parent)) {
    PStr target = newCode;
    // The parent is saved again only when the hook answers true.
    if (gChartHooks.MoveGroupOst(owner, table, parent, target)) SaveRecord(table, parent);
  }
}

}  // namespace

// Returns 0 on success. A refused access gives 1 before anything is written.
int TPlScetTable::Insert(TDbRecord* record) {
  TScetRec* account = AsScet(record);
  if (!account) return TCodeTable::Insert(record);
  if (!CanAccessScet(account->Code, 1)) return 1;
  // The account and its parent's group mark are stored together or not at all.
  int32_t id = record->Id;
  // Declared outside the transaction's steps because it also carries the answer out: still set
  // after the write, it means the parent has just become a group and the questions are due.
  std::unique_ptr<TScetRec> parent;
  TAcctTransaction write({this});
  int result = write.Began() ? TCodeTable::Insert(record) : 1;
  if (result == 0) {
    parent.reset(AsScet(FindParentCodeItem(this, account->Code)));
    if (parent && !(parent->Flags & sfGroup)) {
      parent->Flags |= sfGroup;
      // The mark follows from the sub-account: no access of the user's to the parent is asked.
      if (!TCodeTable::Update(parent.get())) result = 1;
    } else {
      // The parent was a group already, or there is none, so nothing needs to be moved and nobody
      // is asked.
      parent.reset();
    }
  }
  // A commit that fails turns a good result into 1, while an earlier failure keeps its own code.
  if (!write.End(result == 0) && result == 0) result = 1;
  if (result != 0) {
    // The insert may have given the record a new Id; after a rollback no such row exists, so the
    // old one is put back.
    record->Id = id;
    return result;
  }
  // Questions come after the write: nothing is held while the user decides.
  if (parent) OfferGroupMoves(this, nullptr, parent.get(), account->Code);
  return 0;
}

bool TPlScetTable::Delete(TDbRecord* record, bool refresh) {
  TScetRec* account = AsScet(record);
  if (!account) return TCodeTable::Delete(record, refresh);
  if (!CanAccessScet(account->Code, 1)) return false;
  // The account goes together with its parent's group mark, or neither does.
  TAcctTransaction write({this});
  bool ok = write.Began() && TCodeTable::Delete(record, refresh);
  if (ok) {
    std::unique_ptr<TScetRec> parent(AsScet(FindParentCodeItem(this, account->Code)));
    // Asked after the account is gone, so the answer covers its remaining siblings. Deleting
    // "10/2" while "10/1" exists leaves "10" a group; deleting "10/1" as well clears the mark.
    if (parent && (parent->Flags & sfGroup) && !HasSubCodes(this, parent->Code)) {
      parent->Flags &= ~sfGroup;
      ok = TCodeTable::Update(parent.get());
    }
  }
  // End receives the combined outcome, so a failed update of the parent also undoes the delete.
  return write.End(ok);
}

bool TPlScetTable::Update(TDbRecord* record) {
  TScetRec* account = AsScet(record);
  if (account && !CanAccessScet(account->Code, 1)) return false;
  // The base method is named explicitly, as the virtual call would come back to this override.
  return WriteAsAcct(this, [&] { return TCodeTable::Update(record); });
}

bool TPlScetTable::Clear() { return TCodeTable::Clear(); }

bool TPlScetTable::RenumberKeys(DbeCursor* cursor, uint8_t* buffer, int32_t newId, int32_t oldId) {
  return RenumberKeyByCode(this, cursor, buffer, 1, 3, newId, oldId);  // MCOD, SCETID
}

// Shared by the chart and the balances: the table must have its code in a column named MCOD. The
// row in the buffer has to carry oldId, otherwise nothing is written and the result is false.
bool RenumberKeyByCode(TDbTable* table, DbeCursor* cursor, uint8_t* buffer, uint16_t codeField, uint16_t keyField,
                       int32_t newId, int32_t oldId) {
  char code[kAcctCodeMax + 2] = {};
  int32_t id = 0;
  bool blank = false;
  if (!CheckTableResult(table, trw::GuardDb([&] { return DbeGetField(cursor, codeField, buffer, code, sizeof code, &blank); },
                                            uint16_t(kDbErrException))) ||
      !CheckTableResult(table, trw::GuardDb([&] { return DbeGetField(cursor, keyField, buffer, &id, sizeof id, &blank); },
                                            uint16_t(kDbErrException))) ||
      id != oldId)
    return false;
  std::string name, doubled;
  if (!GetTableName(table, name)) return false;
  DoubleSingleQuotes(code, doubled);
  // The row is picked by its code, because the key is the very value being changed. Quotes in the
  // code are doubled: 1'2 goes in as '1''2'.
  std::string sql = "UPDATE " + name + " SET " + table->KeyFieldName + "=" + std::to_string(newId) + " WHERE MCOD='" +
                    doubled + "'";
  return ExecSqlText(table, sql.c_str());
}

//--- Lookups by code

TScetRec* FindScet(const unsigned char* code) {
  if (!PlScetDb) return nullptr;
  return AsScet(FindCodeItem(PlScetDb, code));
}

// Saves the query for a null or empty code, which names no account.
TScetRec* FindScetIfAny(const unsigned char* code) { return code && code[0] ? FindScet(code) : nullptr; }

bool ScetExists(const unsigned char* code) {
  TScetRec* account = FindScet(code);
  delete account;
  return account != nullptr;
}

bool IsGroupScet(const unsigned char* code) {
  std::unique_ptr<TScetRec> account(FindScetIfAny(code));
  return account && account->HasChildren();
}

void CopyScetCode(const unsigned char* code, PStr& out) { out = Cut(Chars(code), kAcctCodeMax); }

int ScetCodeLevels(const unsigned char* code) { return AcctCodeLevelCount(code); }

// Levels count from 0 at the root: of "10/1/2", level 0 is "10", level 1 is "10/1" and level 2 the
// whole code.
void ScetCodeAtLevel(const unsigned char* code, int level, PStr& out) { AcctCodeParent(code, level, out); }

//--- Account tests

uint16_t GetScetSide(const TScetRec* account) { return account->Flags & sfSideMask; }

bool ScetSideUnfixed(const TScetRec* account) {
  // The side is fixed when exactly one of the two lowest bits is set; neither and both count alike
  // as unfixed.
  return ((account->Flags >> 0) & 1) == ((account->Flags >> 1) & 1);
}

bool NetsSubBalances(const TScetRec* account) {
  return (account->Flags & sfCollapsed) && ScetSideUnfixed(account);
}

bool HasFixedPrice(const TScetRec* account) { return (account->Flags & sfQuantity) && account->PriceKind == 1; }

double GetFixedPrice(const TScetRec* account) { return HasFixedPrice(account) ? account->FixedPrice : 0; }

// The flag alone is not enough: an account with sub-accounts is not treated as a quantity account,
// which also decides the kind of its initial balance.
bool IsQtyScet(TScetRec* account) { return (account->Flags & sfQuantity) && !account->HasChildren(); }

bool IsAnalyticScet(const TScetRec* account) { return (account->Flags & sfAnalytic) != 0; }

bool IsAnalyticCode(const unsigned char* code) {
  TScetRec* account = FindScet(code);
  bool analytic = account && IsAnalyticScet(account);
  delete account;
  return analytic;
}

bool IsAnalyticAtLevel(const unsigned char* code, int level) {
  PStr at;
  ScetCodeAtLevel(code, level, at);
  return IsAnalyticCode(at);
}

// Searches from the top down and returns the code just above the first analytic level: if "60/5"
// is analytic, "60/5/7" gives "60". Level 0 is not tested because nothing stands above it. With no
// analytic level the result is empty. Each level costs a table lookup.
void GetAnalyticParent(const unsigned char* code, PStr& out) {
  out = PStr();
  for (int i = 1; i <= ScetCodeLevels(code); ++i) {
    if (IsAnalyticAtLevel(code, i)) {
      ScetCodeAtLevel(code, i - 1, out);
      return;
    }
  }
}

bool IsZeroGroupCode(const unsigned char* code) {
  std::string text = Chars(code);
  // The whole first level is compared, so "0" and "0/5" belong to the group but "01/5" does not.
  return text.substr(0, text.find('/')) == "0";
}

void MakeZeroGroupCode(const unsigned char* code, PStr& out) {
  std::string text = Chars(code);
  // Keeps the last level alone: "10/2/7" becomes "0/7". For a code without a slash rfind gives
  // npos, which plus 1 wraps to 0, so "51" becomes "0/51".
  out = Cut("0/" + text.substr(text.rfind('/') + 1), kAcctCodeMax);
}

//--- Code rules

namespace {

bool PStrHasNoneOf(std::string_view text, std::string_view set) { return text.find_first_of(set) == text.npos; }

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// Returns whether the code was changed. Spaces are removed at the end of each level and not at its
// start, so a code may still fail IsValidScetCode afterwards.
bool NormalizeScetCode(PStr& code) {
  bool changed = false;
  std::string text = Chars(code);
  // An empty first level becomes ".", so that such a code still has a root.
  if (text.empty() || text[0] == '/') {
    if (text.size() < kAcctCodeMax) text = "." + text;
    changed = true;
  }
  // Goes from the full code up to the root, rereading each head from the current text. "10 /2 "
  // first becomes "10 /2", then its root "10 " is trimmed and the result is "10/2".
  for (int level = AcctCodeLevelCount(PStr(text)); level >= 0; --level) {
    PStr at;
    AcctCodeParent(PStr(text), level, at);
    std::string head = Chars(at);
    if (head.empty() || head.back() != ' ') continue;
    text = (TrimRight(head) + text.substr(head.size())).substr(0, kAcctCodeMax);
    changed = true;
  }
  std::string trimmed = TrimRight(text);
  if (trimmed != text) changed = true;
  code = PStr(trimmed);
  return changed;
}

bool IsValidCodeLevel(const unsigned char* level) {
  std::string text = Chars(level);
  PStr trimmed;
  PStrTrim(level, trimmed);
  // The slash is refused because it separates levels, and the asterisk because masks use it as a
  // wildcard. Comparing with the trimmed text rejects outer spaces.
  return !text.empty() && PStrHasNoneOf(text, "\"'*/\\|") && trimmed.View() == text;
}

// Each part between slashes is tested on its own, so an empty code, "10//2" and "10/" all fail on
// an empty level.
bool IsValidScetCode(const unsigned char* code) {
  std::string text = Chars(code);
  size_t start = 0;
  for (;;) {
    size_t slash = text.find('/', start);
    // On the last level slash is npos, and the oversized length makes substr take the rest of the
    // text.
    if (!IsValidCodeLevel(PStr(std::string_view(text).substr(start, slash - start)))) return false;
    if (slash == text.npos) return true;
    start = slash + 1;
  }
}

double RoundQty(double quantity) { return static_cast<double>(RoundDecimals(6, quantity)); }

//--- Whole-chart and sub-account operations

namespace {

// One ancestor level of WriteScetOverExisting: marked as a group with the
// account's side, or created empty. groupNew tells that it was no group before.
bool WriteScetLevel(TPlScetTable* table, const PStr& ancestorCode, const TScetRec* account, bool& groupNew) {
  uint16_t side = account->Flags & sfSideMask;
  TScetRec* ancestor = AsScet(FindCodeItem(table, ancestorCode));
  bool ok = true;
  if (ancestor) {
    // An ancestor needs no write when it is a group and already has every side bit of the account.
    // One with side 1 over an account with side 2 does not qualify; the update below merges the
    // bits, so it ends with both.
    bool already = (ancestor->Flags & sfGroup) && ((ancestor->Flags | side) & sfSideMask) == (ancestor->Flags & sfSideMask);
    if (!already) {
      groupNew = !ancestor->HasChildren();
      ancestor->Flags |= side | sfGroup;
      ok = table->Update(ancestor);
    }
  } else {
    // A missing ancestor is created as a group at once, with an empty name, so the account
    // inserted under it finds its parent already marked.
    ancestor = NewScetRec(ancestorCode, side | sfGroup, PStr());
    ok = ancestor && table->Insert(ancestor) == 0;
  }
  delete ancestor;
  return ok;
}

}  // namespace

bool WriteScetOverExisting(TPlScetTable* table, TUiObject* owner, TScetRec* account, bool ask) {
  if (!table || !account) return false;
  // Works on the caller's record, so its code may differ after the call. It must come before the
  // check, which refuses trailing spaces.
  NormalizeScetCode(account->Code);
  if (!IsValidScetCode(account->Code) || !CanAccessScet(account->Code, 1)) return false;
  bool groupNew = false;
  int levels = ScetCodeLevels(account->Code);
  // From the root down, so each ancestor finds its own parent in place: "10/1/2" prepares "10" and
  // then "10/1". The account's own level is left to the code below.
  for (int level = 0; level < levels; ++level) {
    PStr ancestorCode;
    ScetCodeAtLevel(account->Code, level, ancestorCode);
    if (!WriteScetLevel(table, ancestorCode, account, groupNew)) return false;
  }
  std::unique_ptr<TScetRec> stored(AsScet(FindCodeItem(table, account->Code)));
  if (!stored) {
    // The insert below offers nothing: its parent was marked a group above.
    if (table->Insert(account) != 0) return false;
    if (groupNew) {
      std::unique_ptr<TScetRec> parent(AsScet(FindParentCodeItem(table, account->Code)));
      OfferGroupMoves(table, owner, parent.get(), account->Code);
    }
    return true;
  }
  PStr shown, question;
  GetCodeNameText(stored.get(), shown);
  FormatPStr1(PStr(UiText(14419)), shown, question);
  if (ask && !AskYesNo(owner, question.View(), kMbConfirm)) return false;
  // Entries kept at another fixed price are recalculated, or the change is refused.
  bool samePrice = HasFixedPrice(account) && HasFixedPrice(stored.get()) &&
                   GetFixedPrice(account) == GetFixedPrice(stored.get());
  if (HasFixedPrice(account) && !samePrice && !IsChartQuiet() && gChartHooks.PriceChange &&
      !gChartHooks.PriceChange(owner, table, account))
    return false;
  // The incoming account need not know of the sub-accounts under this code; without this line
  // overwriting it would remove the group mark while they still exist.
  if (stored->Flags & sfGroup) account->Flags |= sfGroup;
  stored->Assign(account);
  return table->Update(stored.get());
}

// Side 3 leaves the sub-accounts as they are and succeeds at once, since it does not restrict them
// to one side.
bool SetSubScetSide(const unsigned char* code, uint16_t side) {
  if (side == 3) return true;
  bool failed = false;
  SelectCodeItems(PlScetDb, code, [&](TCodeItem* item) {
    auto* account = static_cast<TScetRec*>(item);
    account->Flags = static_cast<uint16_t>((account->Flags & ~sfSideMask) | (side & sfSideMask));
    failed = !PlScetDb->Update(account);
    // True ends the walk, so the first failed update stops it; accounts changed before that keep
    // the new side.
    return failed;
  }, false);
  return !failed;
}

bool CanLengthenScetCode(const unsigned char* oldCode, const unsigned char* newCode) {
  // Byte 0 of a code is its length. Each account under the old code grows by this difference:
  // renaming "10" to "1000" adds 2, so a sub-account code of 49 characters would reach 51 and is
  // refused.
  int growth = newCode[0] - oldCode[0];
  if (growth <= 0) return true;
  PStr tooLong;
  int32_t stop = SelectCodeItems(PlScetDb, oldCode, [&](TCodeItem* item) {
    if (item->Code.Len() + growth <= kAcctCodeMax) return false;
    tooLong = item->Code;
    return true;
  }, false);
  // A walk that reached its end met no code too long.
  if (stop == -1 || !tooLong.Len()) return true;
  PStr text;
  FormatPStr2(PStr(UiText(14440)), oldCode, tooLong, text);
  ShowErrorBox(nullptr, text.View());
  return false;
}

// Renames the account itself as well as the accounts below it. The statement cuts new codes at the
// maximum length without a word, and CanLengthenScetCode is what finds such codes beforehand.
bool RenameSubScets(const unsigned char* oldCode, const unsigned char* newCode) {
  trw::TDbWaitWindow wait(0, 14441, 0);
  std::string name, oldLiteral, newLiteral, prefixLiteral;
  // The slash keeps neighbours out: renaming "10" must reach "10/1" but not "100".
  std::string prefix = Chars(oldCode) + "/";
  if (!GetTableName(PlScetDb, name) || !CodeSqlLiteral(oldCode, oldCode, oldLiteral) ||
      !CodeSqlLiteral(newCode, newCode, newLiteral) || !CodeSqlLiteral(PStr(prefix), oldCode, prefixLiteral))
    return false;
  // One statement over the whole subtree: a failure part way leaves every code
  // as it was, never a parent renamed without its sub-accounts.
  std::string rest = "SUBSTRING(MCOD FROM " + std::to_string(oldCode[0] + 1) + ")";
  std::string sql = "UPDATE " + name + " SET MCOD=SUBSTRING(" + newLiteral + "||" + rest + " FROM 1 FOR " +
                    std::to_string(kAcctCodeMax) + ") WHERE MCOD=" + oldLiteral + " OR SUBSTRING(MCOD FROM 1 FOR " +
                    std::to_string(prefix.size()) + ")=" + prefixLiteral;
  // The chart and the balances change together or not at all.
  TAcctTransaction write({PlScetDb, PlOstDb});
  bool ok = write.Began() && ExecSqlText(PlScetDb, sql.c_str());
  // The initial balances of the renamed accounts keep standing under them.
  std::string ostName;
  if (ok && PlOstDb && GetTableName(PlOstDb, ostName)) {
    std::string ostSql = sql;
    // Both tables call the column MCOD, so the same statement serves the balances. Only the first
    // occurrence, the one after UPDATE, is replaced, and a code that happens to contain the
    // table's name stays intact.
    ostSql.replace(ostSql.find(name), name.size(), ostName);
    ok = ExecSqlText(PlOstDb, ostSql.c_str());
  }
  return write.End(ok);
}

// Sets each account's group mark by whether it has sub-accounts. With force it goes on even when
// the table cannot be locked; otherwise that ends it with false.
bool RecalcGroupFlags(bool force) {
  if (!PlScetDb || (PlScetDb->Flags & tfReadOnly)) return false;
  bool locked = LockTable(PlScetDb, true);
  if (!locked && !force) return false;
  TAcctNoticeBatch notices;  // one for all the accounts mended
  int32_t result;
  {
    trw::TDbWaitWindow wait(static_cast<int32_t>(GetRecordCount(PlScetDb)), 14018, 0);
    int32_t done = 0;
    result = ForEachRecord(PlScetDb, [&](TDbRecord* record) {
      auto* account = static_cast<TScetRec*>(record);
      wait.Step(++done);
      bool group = HasSubCodes(PlScetDb, account->Code);
      if (group == ((account->Flags & sfGroup) != 0)) return false;
      // The mark is known to be wrong here, so flipping it corrects it either way.
      account->Flags ^= sfGroup;
      // A refused update stops the walk and makes the whole call return false. Update checks
      // access to the account too, so the user needs it for each account that has to be mended.
      return !PlScetDb->Update(account);
    });
  }
  // Entries left on accounts that now have sub-accounts are offered a new place
  // while the chart is still held; a load or an export asks nothing.
  if (!IsChartQuiet() && gChartHooks.ReviewGroupEntries && HozOpDb) gChartHooks.ReviewGroupEntries(PlScetDb);
  // Under force the lock may not have been obtained, and then there is none to release.
  if (locked) PlScetDb->UnlockTable();
  return result == -1;
}

// The guard keeps an exception of the engine from reaching the caller; the result is dropped, as
// idle work has nothing to report.
void DbEngineIdle() {
  trw::GuardDb([] {
    DbeIdle();
    return 0;
  }, 0);
}

// The operation and entry objects of programs: members, methods, and the
// conversions between them and the journal's records.
#include "formula/builtins/HozOpObjects.h"
#include "formula/builtins/HozOpMembers.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "accounting/AcctTexts.h"
#include "accounting/AcctTransaction.h"
#include "accounting/EntryWalk.h"
#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "accounting/THozOpFilter.h"
#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "core/UiHooks.h"
#include "database/ProgramSettings.h"
#include "formula/builtins/AccountLang.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"

using namespace builtins;

namespace {

// The hooks are null until the window layer installs them, so each use tests its pointer first and
// fails when it is missing.
TProgramHozOpHooks gHooks;

// Member names (1251).
const char* const kName = "название"_ru;
const char* const kDate = "дата"_ru;
const char* const kDoc = "документ"_ru;
const char* const kPlace = "место"_ru;
const char* const kDebit = "дебет"_ru;
const char* const kCredit = "кредит"_ru;
const char* const kSum = "сумма"_ru;
const char* const kQty = "количество"_ru;
const char* const kOff = "выкл"_ru;

const char* const kBadEntryNumber = "Ошибочный номер проводки"_ru;
const char* const kNewEntryError = "Ошибка создания новой проводки"_ru;
const char* const kWriteError = "Ошибка записи хоз. операции"_ru;

// A null result slot is accepted and the value is then dropped; the same holds for the text and
// logical forms.
void SetResultNum(TTypedValue* r, long double x) {
  if (r) r->SetNumberValue(x);
}
void SetResultText(TTypedValue* r, const unsigned char* text) {
  if (r) r->Assign(text, kTypeString);
}
void SetResultLogical(TTypedValue* r, bool b) {
  uint8_t v = b ? 1 : 0;
  if (r) r->Assign(&v, kTypeLogical);
}

// 1-based whole number of a method argument.
int32_t Whole(const void* args) { return WholeNumber32(Num(args)); }

// The account part stands for "*" in codes of ПРОВОДКАГР's entries.
void ExpandScetCode(TModuleBase* module, PStr& code) {
  // Only the first star is replaced: with the account part "2", "50.*" becomes "50.2". An empty
  // part leaves the star in place. The part can lengthen the code, so it is cut to kProvCodeMax
  // again at the end.
  std::string text(code.View().substr(0, kProvCodeMax));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  size_t star = text.find('*');
  if (star != std::string::npos && module) {
    PStr part;
    GetAccountPart(module, part);
    if (part.Len()) text.replace(star, 1, std::string(part.View()));
  }
  code = PStr(std::string_view(text).substr(0, kProvCodeMax));
}

}  // namespace

void SetProgramHozOpHooks(const TProgramHozOpHooks& hooks) { gHooks = hooks; }
const TProgramHozOpHooks& ProgramHozOpHooks() { return gHooks; }

bool ResolveEntryScet(TModuleBase* module, PStr& code, const char* caption1251, PStr& out) {
  ExpandScetCode(module, code);
  // A group account counts as unresolved just like an unknown code, because an entry must name an
  // account without sub-accounts.
  std::unique_ptr<TScetRec> account(FindScetIfAny(code));
  if (!account || IsGroupScet(code)) {
    // The one account choice of programs, as the account built-ins open it.
    const TAccountDialogHooks& dialogs = AccountDialogHooks();
    if (!dialogs.SelectScet || !dialogs.SelectScet(GetLiveDialogParent(module), PStr(caption1251), code, 0))
      return false;
    // The dialog leaves its choice in code, which is looked up afresh. A choice that is still
    // unknown or a group fails here and is not asked for a second time.
    account.reset(FindScetIfAny(code));
    if (!account || IsGroupScet(code)) return false;
  }
  return GetStoredScetCode(code, out);
}

//--- Entry

bool TProvObject::DefineFields() {
  // ToRecord and FromRecord reach these members by name, so a name or type changed here must be
  // changed there too.
  return AddField(PStr(kDebit), kTypeString) && AddField(PStr(kCredit), kTypeString) &&
         AddField(PStr(kSum), kTypeNumber) && AddField(PStr(kQty), kTypeNumber) &&
         AddField(PStr(kOff), kTypeLogical);
}

// Turns the language's method number into the position CallMethod switches on. 0 means no such
// method, and CallMethod returns false for it.
int TProvObject::MethodIndex(int32_t number) {
  switch (number) {
    case 1: return 1;
    case 8: return 2;
    default: return 0;
  }
}

// Builds a new record from the members on every call, and the caller owns it. The unique_ptr frees
// the half-filled record on each early return, so nothing but a complete entry gets out.
TProvRec* TProvObject::ToRecord(TModuleBase* module) {
  std::unique_ptr<TProvRec> entry(NewProvRec());
  if (!entry) {
    RunError(module, kNewEntryError);
    return nullptr;
  }
  struct Side {
    const char* member;
    const char* caption;
    PStr* target;
  } sides[] = {{kDebit, "Выберите счет дебета"_ru, &entry->Debit},
               {kCredit, "Выберите счет кредита"_ru, &entry->Credit}};
  for (Side& s : sides) {
    PStr code = StrMember(this, s.member);
    // The first byte of a PStr is its length, so lowering it cuts the text.
    if (code.Len() > kProvCodeMax) code.b[0] = kProvCodeMax;
    if (!ResolveEntryScet(module, code, s.caption, *s.target)) {
      RunError(module, kNewEntryError);
      return nullptr;
    }
    // The resolved code goes back into the member, so the object shows the account really used and
    // a later conversion starts from it.
    SetStrMember(this, s.member, code.b);
  }
  std::unique_ptr<TScetRec> debit(FindScetIfAny(entry->Debit)), credit(FindScetIfAny(entry->Credit));
  if (!debit || !credit) return nullptr;
  PStr why;
  // Both accounts can be valid one by one and still be refused as a pair; the reason is reported
  // only when the check gives one.
  if (!CheckProvScets(debit.get(), credit.get(), why, 255)) {
    if (why.Len()) ReportRunError(module, why.b);
    return nullptr;
  }
  entry->Qty = RoundQty(double(NumMember(this, kQty)));
  // The record holds kopecks and the member holds the amount: 12.34 becomes 1234 here, and
  // FromRecord turns it back.
  entry->Sum = RoundKopecks(NumMember(this, kSum));
  // Only the switched-off bit follows the member; the other flags stay as NewProvRec set them.
  entry->Flags = LogMember(this, kOff) ? uint8_t(entry->Flags | kProvSwitchedOff)
                                       : uint8_t(entry->Flags & ~kProvSwitchedOff);
  return entry.release();
}

bool TProvObject::FromRecord(const TProvRec* entry) {
  PStr code;
  CopyScetCode(entry->Debit, code);
  SetStrMember(this, kDebit, code.b);
  CopyScetCode(entry->Credit, code);
  SetStrMember(this, kCredit, code.b);
  SetNumMember(this, kQty, entry->Qty);
  SetNumMember(this, kSum, KopecksToAmount(entry->Sum));
  SetLogMember(this, kOff, (entry->Flags & kProvSwitchedOff) != 0);
  return true;
}

bool TProvObject::CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) {
  switch (position) {
    case 1: {  // СЧИТАТЬ (operation, n)
      THozOpObject* op = nullptr;
      memcpy(&op, args, sizeof op);
      // The arguments are a packed block laid out as ReadProvArgs, the object pointer and then the
      // ten-byte number, so a change of that struct must be matched here.
      int32_t n = WholeNumber32(Num(static_cast<unsigned char*>(args) + sizeof op));
      // Entries are numbered from 1 for programs and from 0 in the list: with three entries, 1 to
      // 3 are accepted, while 0 and 4 are reported.
      if (!op || n < 1 || n > op->EntryCount()) {
        RunError(module, kBadEntryNumber);
        return false;
      }
      return CopyFrom(op->Entry(n - 1));
    }
    case 2: {  // РЕДАКТИРОВАТЬ
      // The dialog works on a temporary record, and the members follow it only on OK. A cancel is
      // a successful call with a false result, though account codes resolved by ToRecord stay in
      // the members.
      std::unique_ptr<TProvRec> entry(ToRecord(module));
      if (!entry) return false;
      bool ok = false;
      if (!gHooks.EditProv || !gHooks.EditProv(GetLiveDialogParent(module), entry.get(), ok)) return false;
      if (ok) FromRecord(entry.get());
      SetResultLogical(result, ok);
      return true;
    }
  }
  return false;
}

//--- Operation

THozOpObject::~THozOpObject() {
  delete Entries;
  delete Record;
}

// The nothrow allocation turns a lack of memory into a false result. The object then has no list,
// which is why EntryCount, ClearFields, CopyOrTake and Equals test for it.
bool THozOpObject::InitFields() {
  if (!TFormulaObject::InitFields()) return false;
  Entries = new (std::nothrow) TObjList(5, 5);
  return Entries != nullptr;
}

bool THozOpObject::DefineFields() {
  return AddField(PStr(kName), kTypeString) && AddField(PStr(kDate), kTypeDate) &&
         AddField(PStr(kDoc), kTypeString) && AddField(PStr(kPlace), kTypeNumber);
}

// The pointer must be cleared as well as freed: ToRecord takes a null Record as the sign to make a
// new one.
void THozOpObject::FreeRecord() {
  delete Record;
  Record = nullptr;
}

// Besides emptying the object this unbinds it, so the next store creates a new operation. A
// cleared object is not blank: it gets today's date and the current work place.
bool THozOpObject::ClearFields() {
  if (!TFormulaObject::ClearFields() || !Entries) return false;
  Entries->FreeAll();
  FreeRecord();
  SetDateMember(this, kDate, TodayDayNum());
  SetNumMember(this, kPlace, OptionsBlock[kCurrentWorkPlaceByte]);
  return true;
}

int32_t THozOpObject::EntryCount() const { return Entries ? Entries->Count : 0; }
// The index is 0-based and not checked here, so callers compare it with EntryCount first.
TProvObject* THozOpObject::Entry(int32_t i) const { return static_cast<TProvObject*>(Entries->At(i)); }

// The position is the index in the table plus one, and CallMethod's cases rely on this order:
// number 26 stands at index 9 and gives position 10, УДАЛИТЬ. A new number belongs at the end,
// with the loop bound raised.
int THozOpObject::MethodIndex(int32_t number) {
  static const int kNumbers[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 26, 30, 46, 60, 61};
  for (int i = 0; i < 14; ++i)
    if (kNumbers[i] == number) return i + 1;
  return 0;
}

// Replaces the members and the entry list but leaves Record alone, so it can be called with the
// object's own Record. After a false return the list holds the entries converted so far.
bool THozOpObject::FromRecord(const THozOpRec* op) {
  // A null Content is read as an empty string; the temporary PStr lives until the call has
  // returned.
  SetStrMember(this, kName, op->Content ? op->Content : PStr().b);
  SetDateMember(this, kDate, op->Date);
  PStr doc;
  GetDocumentText(op, doc);
  SetStrMember(this, kDoc, doc.b);
  SetNumMember(this, kPlace, op->WorkPlace);
  Entries->FreeAll();
  for (int32_t i = 0; op->Entries && i < op->Entries->Count; ++i) {
    auto* e = static_cast<TProvObject*>(CreateFormulaObject(PStr(), kTypeProv));
    if (!e) return false;
    e->FromRecord(op->Entries->Entry(i));
    // The list owns the entry only once Insert has succeeded; until then it must be freed here.
    if (!Entries->Insert(e)) {
      delete e;
      return false;
    }
  }
  return true;
}

// Brings Record in line with the members. A bound record is reused, so its Id and identifier
// survive and the store changes that operation instead of adding one. On failure Record can stay
// partly filled, but the members and Entries are the source, and the next call rebuilds from them.
bool THozOpObject::ToRecord(TModuleBase* module) {
  DayNum date = DateMember(this, kDate);
  if (Record) {
    Record->Date = date;
  } else {
    Record = NewHozOpRec(date);
    if (!Record) {
      ReportRunErrorNoModule(PStr("Ошибка создания новой хоз. операции"_ru));
      return false;
    }
  }
  PStr name = StrMember(this, kName);
  SetHeapPStr(Record->Content, name.Len() ? name.b : nullptr);
  SetDocumentText(Record, StrMember(this, kDoc).b);
  int32_t place = WholeNumber32(NumMember(this, kPlace));
  // The record keeps the work place in one byte, so the range is checked before the cast; 256
  // would otherwise turn into 0.
  if (place < 1 || place > 255) {
    CheckWorkplaceRange(module);
    return false;
  }
  Record->WorkPlace = uint8_t(place);
  // The record's entries are rebuilt from the objects and not compared with the old ones, so the
  // list is marked as changed even when nothing differs.
  Record->Entries->FreeAll();
  for (int32_t i = 0; i < EntryCount(); ++i) {
    TProvRec* entry = Entry(i)->ToRecord(module);
    if (!entry) return false;
    Record->Entries->Insert(entry);
  }
  Record->Entries->Changed = true;
  return true;
}

bool THozOpObject::CopyFrom(TFormulaObject* other) { return CopyOrTake(other, false); }
bool THozOpObject::TakeFrom(TFormulaObject* temporary) { return CopyOrTake(temporary, true); }

// Shared by copying and taking over: the base copies the members, then the entries are either
// duplicated one by one or swapped in whole. A source that is not an operation is left to the base
// class.
bool THozOpObject::CopyOrTake(TFormulaObject* other, bool take) {
  auto* source = dynamic_cast<THozOpObject*>(other);
  if (!source) return TFormulaObject::CopyFrom(other);
  // Copying an object to itself must stop here, because freeing our entries below would empty the
  // source as well.
  if (source == this) return true;
  if (!TFormulaObject::CopyFrom(other) || !Entries || !source->Entries) return false;
  FreeRecord();
  Entries->FreeAll();
  if (take) {
    // The temporary's entries are the copies; it is freed with our emptied list.
    std::swap(Entries, source->Entries);
  } else {
    for (int32_t i = 0; i < source->EntryCount(); ++i) {
      auto* e = static_cast<TProvObject*>(CreateFormulaObject(PStr(), kTypeProv));
      if (!e || !e->CopyFrom(source->Entry(i)) || !Entries->Insert(e)) {
        delete e;
        return false;
      }
    }
  }
  // Only the temporary object of the built-ins hands its binding on.
  PStr sourceName;
  PStrFromHeap(source->Name, sourceName);
  if (sourceName == PStr("&LCLabel")) {
    // The record moves and the source is cleared, so it has one owner and is freed once. In the
    // other cases the copy stays unbound, and storing it creates a new operation.
    Record = source->Record;
    source->Record = nullptr;
  }
  return true;
}

// Compares the members and the entries in their order, but not Record: two objects bound to
// different operations are equal when their contents are. A null argument fails the cast and gives
// false.
bool THozOpObject::Equals(const TFormulaObject* other) const {
  auto* o = dynamic_cast<const THozOpObject*>(other);
  if (!o || !TFormulaObject::Equals(other) || !Entries || !o->Entries || EntryCount() != o->EntryCount())
    return false;
  for (int32_t i = 0; i < EntryCount(); ++i)
    if (!Entry(i)->Equals(o->Entry(i))) return false;
  return true;
}

bool JournalViewCounts() { return HozOpDb && IsFilterActive(HozOpDb) && HozOpFilter && HozOpFilter->IsOn(); }

namespace {

bool ViewCounts() { return JournalViewCounts(); }

// Turns the 1-based position into the 0-based one of the database calls. The caller owns the
// record; one of another class is freed and reported as null.
THozOpRec* ReadAt(int32_t n, uint16_t mode) {
  if (!HozOpDb || n < 1) return nullptr;
  // An open view counts only while the journal filter is on; otherwise the
  // table's own order (the main cursor) numbers the operations.
  bool tableOrder = IsFilterActive(HozOpDb) && !(HozOpFilter && HozOpFilter->IsOn());
  TDbRecord* r = tableOrder ? ReadViewRecord(HozOpDb, n - 1, mode) : GetRecordAt(HozOpDb, n - 1, mode);
  auto* op = dynamic_cast<THozOpRec*>(r);
  if (!op) delete r;
  return op;
}

// The operation the journal built-ins read last: a program that walks the
// journal asks several of them of one operation in a row. Any write of
// accounting data, a change noticed from another workstation and a change of
// the filter drop it, and with it the place of the walk.
struct TJournalCache {
  int32_t n = -1;
  // Tells which numbering n was counted in, as the same position can mean different operations in
  // the filtered view and in the table.
  bool view = false;
  std::unique_ptr<THozOpRec> op;
  // At -1 the position expected next is 0, which no valid read asks for, so the next read makes
  // the walk jump.
  int32_t walked = -1;  // the position the walk read last
} gCache;

void DropOnWrite(const TAcctWriteEnd&) { DropJournalCache(); }

// Operation n with its entries. Consecutive positions take their entries
// from the walk the journal keeps, so a program walking the journal reads
// them in blocks; the operation itself is read by position as always.
THozOpRec* ReadOp(int32_t n) {
  // The drop rule is registered with the first read, before anything can be cached, and the flag
  // keeps it from being added again.
  static bool ruled = false;
  if (!ruled) {
    AddAcctWriteRule(DropOnWrite);
    ruled = true;
  }
  TEntryWalk* walk = HozOpChangeFlag ? nullptr : KeptEntryWalk(HozOpDb);
  if (!walk) {  // changes elsewhere not yet taken: nothing read ahead is trusted
    DropJournalCache();
    return ReadAt(n, 0);
  }
  // After position 7 only a read of 8 continues the walk; 7 again or 9 makes it jump.
  if (n != gCache.walked + 1) walk->Jump();
  // Cleared before the read, so a failure below leaves no position for the next call to continue
  // from.
  gCache.walked = -1;
  // The operation is read without its entries, and Fill supplies them from the walk. If either
  // step fails, the walk's place no longer fits a known position, so it is reset.
  std::unique_ptr<THozOpRec> op(ReadAt(n, kReadNoEntries));
  if (!op || !walk->Fill(op.get())) {
    walk->Jump();
    return nullptr;
  }
  gCache.walked = n;
  return op.release();
}

}  // namespace

// Frees the cached operation, so a pointer obtained from PeekJournalOp must not be used after this
// call.
void DropJournalCache() {
  gCache.n = -1;
  gCache.op.reset();
  gCache.walked = -1;
  if (HozOpDb && HozOpDb->EntryWalk) HozOpDb->EntryWalk->Jump();
}

const THozOpRec* PeekJournalOp(int32_t n) {
  if (HozOpChangeFlag) {  // changes elsewhere not yet taken: read afresh every time
    // The drop leaves n at -1, so the operation read here is not taken for a cached one once the
    // flag is cleared.
    DropJournalCache();
    gCache.op.reset(ReadOp(n));
    return gCache.op.get();
  }
  bool view = ViewCounts();
  // A hit needs the same position, the same numbering and an operation. A failed read leaves n at
  // -1 and is tried again by the next call.
  if (gCache.n != n || gCache.view != view || !gCache.op) {
    gCache.op.reset(ReadOp(n));
    gCache.n = gCache.op ? n : -1;
    gCache.view = view;
  }
  return gCache.op.get();
}

// Gives a fresh record that the caller owns, never the cached one. It still moves the shared walk,
// so mixing it with PeekJournalOp at distant positions costs the block reading.
THozOpRec* ReadJournalOp(int32_t n) { return ReadOp(n); }

// The old binding goes first: after a failed read the object is unbound while its members keep
// their former values. On success it owns the record, and a later ЗАПИСАТЬ changes that same
// operation.
bool ReadHozOpObject(TModuleBase* module, THozOpObject* object, int32_t n) {
  object->FreeRecord();
  THozOpRec* op = ReadJournalOp(n);
  if (!op) {
    RunError(module, "Ошибочный номер хозяйственной операции"_ru);
    return false;
  }
  object->Record = op;
  return object->FromRecord(op);
}

namespace {

// Stores the object's record through the dialog's write; the result of the whole.
bool StoreObject(TModuleBase* module, THozOpObject* o) {
  THozOpRec* op = o->Record;
  // Decided from the Id before the record is handed on; the identifier is then made sure of before
  // the store.
  bool isNew = op->Id == kNoRecordId;
  if (!EnsureHozOpUuid(op)) {
    RunError(module, kWriteError);
    return false;
  }
  if (!gHooks.Store || !gHooks.Store(GetLiveDialogParent(module), op, isNew)) {
    RunError(module, kWriteError);
    return false;
  }
  trw::UiPumpMessages();  // the write posted its notice: the windows follow now
  return true;
}

// Piece n (1-based) of the content between carriage returns, its first line feed dropped.
void ContentLine(const THozOpObject* o, int n, PStr& out) {
  PStr text = StrMember(o, kName);
  std::string_view s = text.View();
  std::vector<std::string_view> pieces;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == '\r') ++i;
    if (i >= s.size()) break;
    size_t end = s.find('\r', i);
    if (end == std::string_view::npos) end = s.size();
    pieces.push_back(s.substr(i, end - i));
    i = end;
  }
  out = PStr();
  if (n < 1 || n > int(pieces.size())) return;
  std::string piece(pieces[size_t(n - 1)]);
  size_t lf = piece.find('\n');
  if (lf != std::string::npos) piece.erase(lf, 1);
  out = PStr(std::string_view(piece));
}

}  // namespace

bool THozOpObject::CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) {
  switch (position) {
    case 1:  // СЧИТАТЬ (n)
      return ReadHozOpObject(module, this, Whole(args));
    case 2:  // ЗАПИСАТЬ
      return ToRecord(module) && StoreObject(module, this);
    case 3: {  // ПРОВ (n)
      int32_t n = Whole(args);
      if (n < 1 || n > EntryCount()) {
        RunError(module, kBadEntryNumber);
        return false;
      }
      if (result) {
        result->SetType(kTypeProv);
        // The result refers to the entry in the list itself, not to a copy as СЧИТАТЬ of the entry
        // makes.
        result->SetObjectRef(Entry(n - 1));
      }
      return true;
    }
    case 4: {  // ЗАП_ПРОВ (entry [, n])
      TFormulaObject* copy = nullptr;
      memcpy(&copy, args, sizeof copy);
      auto* bytes = static_cast<unsigned char*>(args) + sizeof copy;
      // The block is laid out as PutProvArgs: the pointer, ten bytes of number, then the flag at
      // offset 10 from the number. Without the flag the entry is appended and the number is not
      // used.
      bool given = bytes[10] != 0;
      int32_t n = WholeNumber32(Num(bytes));
      if (!copy) return false;
      if (!given) {
        // The copy made while the arguments were read belongs to this method, so every path either
        // puts it into the list or frees it.
        if (Entries->Insert(copy)) return true;
        delete copy;
        return false;
      }
      if (n < 1 || n > EntryCount()) {
        delete copy;
        RunError(module, kBadEntryNumber);
        return false;
      }
      // The old entry is freed by hand before AtPut stores the new pointer in its slot.
      delete Entry(n - 1);
      Entries->AtPut(n - 1, copy);
      return true;
    }
    case 5:
      SetResultNum(result, EntryCount());
      return true;
    case 6: case 7: case 12: {  // НАЗВ1, НАЗВ2, НАЗВ3
      PStr line;
      ContentLine(this, position == 6 ? 1 : position == 7 ? 2 : 3, line);
      SetResultText(result, line.b);
      return true;
    }
    case 8: {  // РЕДАКТИРОВАТЬ
      if (!ToRecord(module)) return false;
      bool ok = false;
      if (!gHooks.EditOp || !gHooks.EditOp(GetLiveDialogParent(module), Record, ok)) return false;
      // The members take over the edited record only on OK. After a cancel they stay as they were,
      // and the next ToRecord writes them over the record again.
      if (ok && !FromRecord(Record)) return false;
      SetResultLogical(result, ok);
      return true;
    }
    case 9:  // ДОБАВИТЬ
      // Dropping the binding makes ToRecord create a record without an Id, so the store appends a
      // new operation and the one read before stays unchanged.
      FreeRecord();
      return ToRecord(module) && StoreObject(module, this);
    case 10: {  // УДАЛИТЬ (n)
      int32_t n = Whole(args);
      if (n < 1 || n > EntryCount()) {
        RunError(module, kBadEntryNumber);
        return false;
      }
      // Only the object's list changes; the journal follows when the program stores the operation.
      Entries->AtFree(n - 1);
      return true;
    }
    case 11: {  // ОПЕР_ВЫКЛ
      // An operation without entries gives false, and the first entry that is switched on ends the
      // loop.
      bool all = EntryCount() > 0;
      for (int32_t i = 0; all && i < EntryCount(); ++i) all = LogMember(Entry(i), kOff);
      SetResultLogical(result, all);
      return true;
    }
    case 13: {  // ИДЕНТ
      PStr id;
      // An unbound object or a record without an identifier gives an empty text.
      if (Record && Record->Uuid) GetHozOpUuidText(Record, id);
      if (id.Len() > 32) id.b[0] = 32;
      SetResultText(result, id.b);
      return true;
    }
    case 14: {  // ДОБАВИТЬ_ИДЕНТ (text)
      if (!ToRecord(module)) return false;
      const auto* text = static_cast<const unsigned char*>(args);
      if (text[0] < 1 || text[0] > 32 || !SetHozOpUuidText(Record, text)) {
        RunError(module, "Недопустимый UUID хоз. операции"_ru);
        return false;
      }
      // A negative result means that no stored operation has this identifier.
      bool free = FindHozOpByUuid(HozOpDb, *Record->Uuid) < 0;
      if (!free) {
        // A taken identifier is no run-time error: the method succeeds with a false result. The
        // record carrying the duplicate is dropped, so a later store can't use it.
        FreeRecord();
      } else if (!gHooks.Store || !gHooks.Store(GetLiveDialogParent(module), Record, Record->Id == kNoRecordId)) {
        RunError(module, kWriteError);
        return false;
      } else {
        trw::UiPumpMessages();
      }
      SetResultLogical(result, free);
      return true;
    }
  }
  return false;
}

//--- Argument groups 47 and 49

namespace {

using M = TFormulaModule;
using C = TFormulaCompiler;
using B = TCompileBuffer;

// CallMethod reads this block by byte offsets, not through the struct: with 8-byte pointers copy
// is at 0, n at 8 and given at 18. The order and sizes must stay as they are.
struct PutProvArgs {
  TFormulaObject* copy;
  unsigned char n[10];
  uint8_t given;
};
struct ReadProvArgs {
  TFormulaObject* op;
  unsigned char n[10];
};

// The value holds a pointer to the program's entry. The operation's list frees what it holds, so
// it gets an object of its own and the program's variable stays independent.
TFormulaObject* CopyOfEntry(TModuleBase* module, const unsigned char* value) {
  TFormulaObject* source = nullptr;
  memcpy(&source, value, sizeof source);
  TFormulaObject* copy = CreateFormulaObject(PStr(), kTypeProv);
  if (!copy || !copy->CopyFrom(source)) {
    delete copy;
    RunError(module, kNewEntryError);
    return nullptr;
  }
  return copy;
}

bool InterpretPutProv(TModuleBase* context, void* args) {
  auto* r = static_cast<PutProvArgs*>(args);
  M* m = TextModule(context);
  unsigned char v[256] = {};
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, v, kTypeProv)) return false;
  SetNum(r->n, -1);
  if (TryChar(m, ',')) {
    if (!EvalNumberArg(m, r->n)) return false;
    r->given = 1;
  }
  if (!ExpectChar(m, ')')) return false;
  // The copy is made last, after the closing bracket was found, so a syntax error leaves no object
  // behind to free.
  r->copy = CopyOfEntry(context, v);
  return r->copy != nullptr;
}

bool CompilePutProv(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeProv)) return false;
  // The comma has to be read first, because the flag is emitted before the number. A missing
  // number is emitted as -1, so the loader finds three values in either form.
  uint8_t given = TryChar(c, ',') ? 1 : 0;
  if (!EmitConstant(c, b, &given, kTypeLogical)) return false;
  bool ok = given ? CompileExprOfType(c, b, kTypeNumber) : EmitNumber(c, b, -1);
  return ok && ExpectChar(c, ')');
}

bool LoadPutProv(TModuleBase* context, void* args) {
  auto* r = static_cast<PutProvArgs*>(args);
  unsigned char v[256] = {};
  // The order must match CompilePutProv: entry, flag, number. It differs from the order of the
  // struct's members.
  if (!LoadValue(context, v, sizeof(void*), kTypeProv) || !LoadValue(context, &r->given, 1, kTypeLogical) ||
      !LoadValue(context, r->n, 10, kTypeNumber))
    return false;
  r->copy = CopyOfEntry(context, v);
  return r->copy != nullptr;
}

bool InterpretReadProv(TModuleBase* context, void* args) {
  auto* r = static_cast<ReadProvArgs*>(args);
  M* m = TextModule(context);
  unsigned char v[256] = {};
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, v, kTypeHozOp) || !ExpectChar(m, ',') ||
      !EvalNumberArg(m, r->n) || !ExpectChar(m, ')'))
    return false;
  // The operation is passed as a plain pointer, without a copy, since the method only reads an
  // entry from it.
  memcpy(&r->op, v, sizeof r->op);
  return true;
}

bool CompileReadProv(C* c, B* b) {
  return ExpectChar(c, '(') && CompileExprOfType(c, b, kTypeHozOp) && ExpectChar(c, ',') &&
         CompileExprOfType(c, b, kTypeNumber) && ExpectChar(c, ')');
}

bool LoadReadProv(TModuleBase* context, void* args) {
  auto* r = static_cast<ReadProvArgs*>(args);
  // The values load straight into the block in the order CompileReadProv emits them, the operation
  // and then the number.
  return LoadValue(context, &r->op, sizeof r->op, kTypeHozOp) && LoadValue(context, r->n, 10, kTypeNumber);
}

TFormulaObject* MakeHozOp(const unsigned char* name, uint8_t type) {
  return TFormulaObject::Create<THozOpObject>(name, type);
}
TFormulaObject* MakeProv(const unsigned char* name, uint8_t type) {
  return TFormulaObject::Create<TProvObject>(name, type);
}

}  // namespace

bool RegisterHozOpObjects() {
  RegisterObjectType(kTypeHozOp, MakeHozOp);
  RegisterObjectType(kTypeProv, MakeProv);
  // Group 47 serves ЗАП_ПРОВ and group 49 СЧИТАТЬ of the entry. Each has a form that interprets
  // the text, one that compiles it and one that loads the compiled values; the first and the last
  // must fill the same block, whose size is given here.
  return RegisterArgGroup(47, InterpretPutProv, CompilePutProv, LoadPutProv, sizeof(PutProvArgs)) &&
         RegisterArgGroup(49, InterpretReadProv, CompileReadProv, LoadReadProv, sizeof(ReadProvArgs));
}

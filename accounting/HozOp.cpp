// Business operations and their entries: the two tables, the two record
// classes with their stored and clipboard forms, the fields derived from the
// entries, reading an operation with its entries, and the searches.
#include "accounting/HozOp.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "accounting/AccountEntries.h"
#include "accounting/EntryWalk.h"
#include "accounting/JournalQuery.h"
#include "accounting/PlScet.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/TDataStream.h"
#include "core/UiText.h"
#include "database/DatabaseInternal.h"
#include "database/DbEngineCalls.h"
#include "database/DbErrors.h"
#include "database/NetSettings.h"
#include "database/ProgramSettings.h"
#include "database/Users.h"

using trw::UiText;

THozOpTable* HozOpDb = nullptr;
// Raised by MarkChanged of both tables, so a change to entries alone counts as well.
bool HozOpChangeFlag = false;

namespace {

constexpr uint16_t kGuardCode = kDbErrException;
constexpr int kDocMax = 255;
// Least widths of the two text fields: WidthSetting falls back to them, and PutFields cuts to them
// while the table's real widths are not known.
constexpr uint16_t kMinNameLen = 101;
constexpr uint16_t kMinDocLen = 15;

THozOpHooks gHooks;

// The length stands in the first byte. The view points into the text itself and must not outlive
// it; null gives an empty view.
std::string_view View(const unsigned char* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text + 1), text[0]) : std::string_view();
}

PStr Cut(std::string_view text, size_t maximum) { return PStr(text.substr(0, maximum)); }

// A key of section "NET" of the program's own settings file, within its range.
uint16_t WidthSetting(const char* key, uint16_t minimum) {
  int32_t value = IniReadInt(AppIniPath(), "NET", key, minimum);
  // A value out of range gives the minimum, not the nearest bound: HozNameLen 300 yields 101, not
  // 255.
  return value >= minimum && value <= 255 ? static_cast<uint16_t>(value) : minimum;
}

// A code as a fixed slot: the length byte and 50 character positions.
void WriteCodeSlot(TDataStream& stream, const PStr& code) {
  // Zeroed first, so the positions behind a short code are written as zeros and not as leftover
  // stack bytes.
  unsigned char slot[kProvCodeMax + 1] = {};
  slot[0] = static_cast<unsigned char>(std::min(code.Len(), kProvCodeMax));
  memcpy(slot + 1, code.Chars(), slot[0]);
  stream.Write(slot, sizeof slot);
}

PStr ReadCodeSlot(TDataStream& stream) {
  unsigned char slot[kProvCodeMax + 1] = {};
  stream.Read(slot, sizeof slot);
  // A damaged length byte is held to the slot's size. A failed read is not reported here: the
  // caller has to test the stream's Status.
  return Cut(std::string_view(reinterpret_cast<char*>(slot + 1), std::min<int>(slot[0], kProvCodeMax)), kProvCodeMax);
}

bool ReadCode(TDataStream& stream, PStr& code) {
  PStr raw;
  if (!StreamReadPStr(stream, raw, kProvCodeMax)) return false;
  // The result is not needed: an account that is not found or not accessible leaves the code
  // empty, and the entry still loads.
  GetStoredScetCode(raw, code);
  return true;
}

// The entries list is usable when it exists.
bool EntriesUsable(const THozOpRec* op) { return op && op->Entries; }

}  // namespace

void SetHozOpHooks(const THozOpHooks& hooks) { gHooks = hooks; }

//--- TProvRec

bool TProvRec::InitFields() {
  if (!TDbRecord::InitFields()) return false;
  Debit = Credit = PStr();
  Sum = 0;
  Qty = 0;
  Flags = 0;
  Date = kNoDate;
  OperNumb = kNoRecordId;
  NumInHoz = NumInDate = 0;
  return true;
}

// Image form: the codes take fixed slots, so entries have one size and InstanceSize can multiply
// it by the count. Date, numbers and operation are left out. LoadImage must read in the same
// order.
void TProvRec::SaveTo(TDataStream& stream) {
  WriteCodeSlot(stream, Debit);
  WriteCodeSlot(stream, Credit);
  stream.Write(&Sum, sizeof Sum);
  stream.Write(&Qty, sizeof Qty);
  StreamWriteU8(stream, Flags);
}

bool TProvRec::LoadImage(TDataStream& stream) {
  Debit = ReadCodeSlot(stream);
  Credit = ReadCodeSlot(stream);
  stream.Read(&Sum, sizeof Sum);
  stream.Read(&Qty, sizeof Qty);
  Flags = StreamReadU8(stream);
  // Status is looked at once, after the last read. On false the fields may be half filled and the
  // entry has to be dropped, as GetItem does.
  return stream.Status == stOk;
}

bool TProvRec::StoreCompact(TDataStream& stream) {
  if (!TDbRecord::StoreCompact(stream)) return false;
  // Codes go out with their own lengths here, unlike the fixed slots of SaveTo, so neither form
  // can be read by the other's loader.
  StreamWritePStr(stream, Debit);
  StreamWritePStr(stream, Credit);
  stream.Write(&Sum, sizeof Sum);
  stream.Write(&Qty, sizeof Qty);
  StreamWriteU8(stream, Flags);
  return stream.Status == stOk;
}

bool TProvRec::Load(TDataStream& stream) {
  // The codes are looked up among the accounts by ReadCode, while LoadImage takes them as they
  // stand.
  if (!ReadCode(stream, Debit) || !ReadCode(stream, Credit)) return false;
  stream.Read(&Sum, sizeof Sum);
  stream.Read(&Qty, sizeof Qty);
  Flags = StreamReadU8(stream);
  return stream.Status == stOk;
}

bool TProvRec::InitFromCursor(TDbTable* table, TRecordContext* context) {
  if (!TDbRecord::InitFromCursor(table, context)) return false;
  // Without a context there is no row to read, and the entry keeps its initial values.
  if (!context) return true;
  PStr text;
  GetStrField(table, *context, "DEBIT", text);
  Debit = Cut(text.View(), kProvCodeMax);
  GetStrField(table, *context, "CREDIT", text);
  Credit = Cut(text.View(), kProvCodeMax);
  GetMoneyField(table, *context, "MSUM", Sum);
  GetFieldRaw(table, *context, "MVALUE", &Qty, sizeof Qty);
  int32_t operNumb = 0;
  uint16_t flags = 0;
  // Date, both numbers, the operation and the flags must all be there: a row where one of them
  // cannot be read gives no entry.
  if (!GetDateField(table, *context, "MDATE", Date) || !GetShortField(table, *context, "NUMINDATE", NumInDate) ||
      !GetShortField(table, *context, "NUMINHOZ", NumInHoz) || !GetIntField(table, *context, "OPER_NUMB", operNumb) ||
      !GetShortField(table, *context, "PROVFLAGS", flags))
    return false;
  OperNumb = operNumb;
  // The value read is 16 bits wide and Flags holds 8, so the upper byte is dropped.
  Flags = static_cast<uint8_t>(flags);
  return true;
}

bool TProvRec::PutFields(TDbTable* table, TRecordContext& context) {
  if (!TDbRecord::PutFields(table, context) || !PutIntField(table, context, "OPER_NUMB", OperNumb) ||
      !PutDateField(table, context, "MDATE", Date) || !PutShortField(table, context, "NUMINDATE", NumInDate) ||
      !PutShortField(table, context, "NUMINHOZ", NumInHoz))
    return false;
  // A key-only buffer stops here: the fields put so far are those the date index and the operation
  // index are built on.
  if (context.mode & kReadKeyOnly) return true;
  return PutStrField(table, context, "DEBIT", Debit) && PutStrField(table, context, "CREDIT", Credit) &&
         PutMoneyField(table, context, "MSUM", Sum) && PutFloatField(table, context, "MVALUE", Qty) &&
         PutShortField(table, context, "PROVFLAGS", Flags);
}

TProvRec* NewProvRec() { return NewObj<TProvRec>(); }

TProvRec* LoadProvRec(TDataStream& stream) {
  return trw::ConstructObj<TProvRec>([&](TProvRec& r) { return r.Load(stream); });
}

TProvRec* CloneProvRec(const TProvRec* entry) {
  if (!entry) return nullptr;
  TProvRec* copy = NewProvRec();
  if (!copy) return nullptr;
  // Copied field by field: one added to TProvRec has to be added here too, or copies lose it.
  copy->Debit = entry->Debit;
  copy->Credit = entry->Credit;
  copy->Sum = entry->Sum;
  copy->Qty = entry->Qty;
  copy->Flags = entry->Flags;
  copy->Date = entry->Date;
  copy->OperNumb = entry->OperNumb;
  copy->NumInHoz = entry->NumInHoz;
  copy->NumInDate = entry->NumInDate;
  CopyRecordState(copy, entry);
  return copy;
}

//--- TProvList

void* TProvList::GetItem(TDataStream& stream) {
  TProvRec* entry = NewProvRec();
  // Null stands for lack of memory and for a broken image alike.
  if (entry && !entry->LoadImage(stream)) {
    delete entry;
    return nullptr;
  }
  return entry;
}

//--- THozOpRec

THozOpRec::~THozOpRec() {
  // The record owns both lists, both texts and the identifier; code that takes one of them over
  // must set its pointer here to null.
  delete Entries;
  delete Stored;
  DisposeHeapPStr(Content);
  DisposeHeapPStr(DocTail);
  delete Uuid;
}

bool THozOpRec::InitFields() {
  if (!TDbRecord::InitFields()) return false;
  // What the record holds is released before the pointers are cleared, so a record already filled
  // can be reset.
  DisposeHeapPStr(Content);
  DisposeHeapPStr(DocTail);
  delete Entries;
  delete Stored;
  delete Uuid;
  Entries = Stored = nullptr;
  Uuid = nullptr;
  DocHead = PStr();
  WorkPlace = OptionsBlock[kCurrentWorkPlaceByte];
  OpFlags = 0;
  Date = TodayDayNum();
  NumInDate = 0;
  State = 'N';
  AllSum = FirstSum = 0;
  return true;
}

bool THozOpRec::Init(DayNum date) {
  Date = date;
  // The helpers below treat an operation without a list as unusable, so even a new one gets an
  // empty list.
  Entries = new (std::nothrow) TProvList;
  return Entries != nullptr;
}

void THozOpRec::SaveTo(TDataStream& stream) {
  StreamWritePStr(stream, Content ? Content : PStr());
  stream.Write(&Date, sizeof Date);
  // Head and tail of the document are written apart, the head in a fixed slot and the tail with
  // its own length.
  unsigned char head[kDocHeadMax + 1] = {};
  head[0] = static_cast<unsigned char>(std::min(DocHead.Len(), kDocHeadMax));
  memcpy(head + 1, DocHead.Chars(), head[0]);
  stream.Write(head, sizeof head);
  StreamWriteU8(stream, WorkPlace);
  StreamWriteU16(stream, OpFlags);
  StreamWritePStr(stream, DocTail ? DocTail : PStr());
  // Tells the reader whether the identifier's bytes follow.
  StreamWriteU8(stream, Uuid ? 1 : 0);
  if (Uuid) stream.Write(Uuid, sizeof *Uuid);
  if (Entries) {
    Entries->StoreItems(stream);
  } else {
    TProvList none;
    // A missing list is written as an empty one, so the form ends with a list in both cases.
    none.StoreItems(stream);
  }
}

uint16_t THozOpRec::InstanceSize() const {
  // Worked out in size_t and capped, because 16 bits would wrap: 70000 would come out as 4464.
  // With an identifier 17 is added, the flag byte and 16 bytes, and without one just the flag
  // byte.
  size_t size = sizeof(THozOpRec) + 23 + View(Content).size() + View(DocTail).size() + (Uuid ? 17 : 1) + 25 +
                size_t(kProvImageSize) * (Entries ? Entries->Count : 0);
  return static_cast<uint16_t>(std::min<size_t>(size, 0xFFFF));
}

bool THozOpRec::StoreCompact(TDataStream& stream) {
  if (!TDbRecord::StoreCompact(stream)) return false;
  // State, sums and identifier are not part of this form. PutFields works out the sums and, where
  // there are entries, the state again, and makes a new identifier if the table has the field.
  PStr document;
  GetDocumentText(this, document);
  StreamWritePStr(stream, Content ? Content : PStr());
  stream.Write(&Date, sizeof Date);
  StreamWritePStr(stream, document);
  StreamWriteU8(stream, WorkPlace);
  StreamWriteU16(stream, OpFlags);
  int32_t count = Entries ? Entries->Count : 0;
  StreamWriteU16(stream, static_cast<uint16_t>(count));
  for (int32_t i = 0; i < count && stream.Status == stOk; ++i) {
    TProvRec* entry = Entries->Entry(i);
    // The count is already written, so after a failed entry the stream holds fewer entries than it
    // says and cannot be used.
    if (!entry || !entry->StoreCompact(stream)) return false;
  }
  return stream.Status == stOk;
}

bool THozOpRec::Load(TDataStream& stream) {
  if (!StreamReadPStrHeap(stream, Content)) return false;
  stream.Read(&Date, sizeof Date);
  PStr document;
  if (!StreamReadPStr(stream, document, kDocMax)) return false;
  SetDocumentText(this, document);
  WorkPlace = StreamReadU8(stream);
  OpFlags = StreamReadU16(stream);
  uint16_t count = StreamReadU16(stream);
  // Tested before the loop, as a count taken from a broken stream means nothing.
  if (stream.Status != stOk) return false;
  Entries = new (std::nothrow) TProvList;
  if (!Entries) return false;
  for (uint16_t i = 0; i < count; ++i) {
    TProvRec* entry = LoadProvRec(stream);
    if (!entry) return false;
    if (!Entries->Insert(entry)) {
      // The list did not take the entry, so it has to be freed here.
      delete entry;
      return false;
    }
  }
  return true;
}

bool THozOpRec::InitFromCursor(TDbTable* table, TRecordContext* context) {
  if (!TDbRecord::InitFromCursor(table, context)) return false;
  if (!context) return true;
  GetDateField(table, *context, "MDATE", Date);
  GetShortField(table, *context, "NUMINDATE", NumInDate);
  // A key-only read leaves texts, state and sums at their initial values.
  if (context->mode & kReadKeyOnly) return true;
  PStr text;
  GetStrField(table, *context, "MCOMMENT", text);
  // Empty text is kept as null, so Content has to be read through View or tested first.
  SetHeapPStr(Content, text.Len() ? static_cast<const unsigned char*>(text) : nullptr);
  GetStrField(table, *context, "DOCUMENT", text);
  SetDocumentText(this, text);
  uint16_t value = 0;
  GetShortField(table, *context, "WORK_PLACE", value);
  WorkPlace = static_cast<uint8_t>(value);
  GetStrField(table, *context, "FROZEN", text);
  // An empty FROZEN counts as N, nothing switched off.
  State = text.Len() ? text.Chars()[0] : 'N';
  GetShortField(table, *context, "HOZFLAGS", OpFlags);
  GetMoneyField(table, *context, "ALLSUM", AllSum);
  GetMoneyField(table, *context, "FIRSTSUM", FirstSum);
  auto* hozOps = dynamic_cast<THozOpTable*>(table);
  if (hozOps && hozOps->HasUuidField) {
    GetStrField(table, *context, "MUUID", text);
    // A row without an identifier gets a fresh one: stored back empty, it
    // would be the one operation the unique index lets go without one.
    static const MUUID kNone{};
    // The parse has to come first: only when it returns true is Uuid sure to exist for memcmp.
    if (!SetHozOpUuidText(this, text) || memcmp(Uuid, &kNone, sizeof kNone) == 0) AssignHozOpUuid(this);
    if (!Uuid) Uuid = new (std::nothrow) MUUID{};
  }
  return true;
}

bool THozOpRec::PutFields(TDbTable* table, TRecordContext& context) {
  if (!TDbRecord::PutFields(table, context) || !PutDateField(table, context, "MDATE", Date) ||
      !PutShortField(table, context, "NUMINDATE", NumInDate))
    return false;
  if (context.mode & kReadKeyOnly) return true;
  // Another table class gives null here, and the least widths are used.
  auto* hozOps = dynamic_cast<THozOpTable*>(table);
  // Texts are cut to the widths the table has: a longer value would not fit the field.
  size_t commentWidth = hozOps ? GetHozNameLen(hozOps) : kMinNameLen;
  size_t documentWidth = hozOps ? GetDocNumLen(hozOps) : kMinDocLen;
  PStr document;
  GetDocumentText(this, document);
  char state[2] = {0, 0};
  // State and sums are worked out from the entries just before storing, so the columns agree with
  // the list. An operation read with kReadNoEntries holds an empty list and would put zero sums
  // here: its entries must be loaded first.
  ComputeFrozenState(this);
  state[0] = State;
  CalcAllSum(this);
  CalcFirstSum(this);
  bool ok = PutStrField(table, context, "MCOMMENT", Cut(View(Content), commentWidth)) &&
            PutStrField(table, context, "DOCUMENT", Cut(document.View(), documentWidth)) &&
            PutShortField(table, context, "WORK_PLACE", WorkPlace) &&
            PutStrField(table, context, "FROZEN", PStr(state)) && PutMoneyField(table, context, "ALLSUM", AllSum) &&
            PutMoneyField(table, context, "FIRSTSUM", FirstSum) &&
            PutShortField(table, context, "HOZFLAGS", OpFlags);
  if (ok && hozOps && hozOps->HasUuidField) {
    PStr text;
    GetHozOpUuidText(this, text);
    // Every stored operation has an identifier of its own: an empty text
    // would meet the next empty one in the unique index.
    if (!text.Len()) {
      // If no identifier can be made the whole put fails, rather than storing an empty one.
      ok = AssignHozOpUuid(this);
      GetHozOpUuidText(this, text);
    }
    ok = ok && PutStrField(table, context, "MUUID", text);
  }
  return ok;
}

THozOpRec* NewHozOpRec(DayNum date) {
  return trw::ConstructObj<THozOpRec>([&](THozOpRec& r) { return r.Init(date); });
}

THozOpRec* LoadHozOpRec(TDataStream& stream) {
  return trw::ConstructObj<THozOpRec>([&](THozOpRec& r) { return r.Load(stream); });
}

//--- Operation record helpers

void GetDocumentText(const THozOpRec* op, PStr& text) {
  std::string whole(op->DocHead.View());
  whole += View(op->DocTail);
  // 255 is the most a length byte can tell; what goes beyond it is lost.
  text = Cut(whole, kDocMax);
}

void SetDocumentText(THozOpRec* op, const unsigned char* text) {
  std::string_view whole = View(text);
  // Split at kDocHeadMax, with a tail only for text longer than that; GetDocumentText joins the
  // two again.
  op->DocHead = Cut(whole, kDocHeadMax);
  if (whole.size() > kDocHeadMax) {
    PStr tail = Cut(whole.substr(kDocHeadMax), kDocMax);
    SetHeapPStr(op->DocTail, tail);
  } else {
    // An old tail has to go, or GetDocumentText would append it to the new, shorter text.
    DisposeHeapPStr(op->DocTail);
  }
}

MUUID* GetHozOpUuid(THozOpRec* op) { return op ? op->Uuid : nullptr; }

void GetHozOpUuidText(const THozOpRec* op, PStr& text) {
  text = PStr();
  // An all-zero block is no identifier: it would make every such operation one.
  static const MUUID kNone{};
  if (!op || !op->Uuid || memcmp(op->Uuid, &kNone, sizeof kNone) == 0) return;
  GuidToText(*op->Uuid, text);
  // 32 characters is the width of the MUUID field.
  text = Cut(text.View(), 32);
}

// Writes a new identifier over one already present; EnsureHozOpUuid is the call that keeps it.
bool AssignHozOpUuid(THozOpRec* op) {
  if (!op) return false;
  if (!op->Uuid) op->Uuid = new (std::nothrow) MUUID{};
  return op->Uuid && NewGuid(*op->Uuid);
}

bool EnsureHozOpUuid(THozOpRec* op) {
  if (!op) return false;
  return op->Uuid || AssignHozOpUuid(op);
}

bool SetHozOpUuidText(THozOpRec* op, const unsigned char* text) {
  // Text refused here leaves the old identifier as it was, but text that fails to parse below
  // leaves zeros, which GetHozOpUuidText reports as none.
  if (!op || !text || text[0] == 0 || text[0] > 32) return false;
  if (!op->Uuid) op->Uuid = new (std::nothrow) MUUID{};
  if (!op->Uuid) return false;
  *op->Uuid = MUUID{};
  if (GuidFromText(text, *op->Uuid)) return true;
  *op->Uuid = MUUID{};
  return false;
}

// Takes the bare bytes that SaveTo writes behind its flag byte; the flag has to be read before the
// call.
bool ReadHozOpUuidRaw(THozOpRec* op, TDataStream& stream) {
  if (!op->Uuid) op->Uuid = new (std::nothrow) MUUID{};
  if (!op->Uuid) return false;
  *op->Uuid = MUUID{};
  return StreamReadOk(stream, op->Uuid, sizeof(MUUID));
}

void SetHozOpUuid(THozOpRec* op, const MUUID& id) {
  if (!op->Uuid) op->Uuid = new (std::nothrow) MUUID{};
  // Lack of memory leaves the operation without an identifier. Nothing is returned, so a caller
  // who must know asks GetHozOpUuid.
  if (op->Uuid) CopyGuid(id, *op->Uuid);
}

bool HasNoDocument(const THozOpRec* op) {
  PStr text;
  GetDocumentText(op, text);
  return text.Len() == 0;
}

// A null entry counts as switched on.
bool IsProvSwitchedOff(const TProvRec* entry) { return entry && (entry->Flags & kProvSwitchedOff) != 0; }

bool AllProvSwitchedOff(THozOpRec* op) {
  if (!EntriesUsable(op)) return false;
  // With no entries to ask, only the stored state can tell.
  if (op->Entries->Count == 0) return op->State == 'A';
  for (int32_t i = 0; i < op->Entries->Count; ++i)
    if (!IsProvSwitchedOff(op->Entries->Entry(i))) return false;
  return true;
}

// Sets State to N when no entry is switched off, H when some are and A when all are, and returns
// 0, 1 or 2 for them. An empty list leaves State as it was read.
int ComputeFrozenState(THozOpRec* op) {
  if (!EntriesUsable(op)) return 0;
  TProvList* list = op->Entries;
  if (list->Count > 0) {
    bool anyOff = false, someOn = false;
    // Stops as soon as both kinds have been met: for off, on, off the last two settle H and the
    // first is not looked at.
    for (int32_t i = list->Count - 1; i >= 0 && !(anyOff && someOn); --i) {
      TProvRec* entry = list->Entry(i);
      if (!entry) return 0;
      if (IsProvSwitchedOff(entry)) anyOff = true;
      else someOn = true;
    }
    op->State = !anyOff ? 'N' : someOn ? 'H' : 'A';
  }
  return op->State == 'H' ? 1 : op->State == 'A' ? 2 : 0;
}

void SetProvSwitchedOff(THozOpRec* op, bool off) {
  if (!EntriesUsable(op)) return;
  for (int32_t i = 0; i < op->Entries->Count; ++i) {
    TProvRec* entry = op->Entries->Entry(i);
    if (!entry) return;
    // The flip below needs this test: an entry already in the wanted state would be turned the
    // wrong way.
    if (IsProvSwitchedOff(entry) == off) continue;
    // Entries on an account that is not accessible keep their state, so the operation can end up
    // only partly switched.
    if (!CanAccessScet(entry->Debit, 0) || !CanAccessScet(entry->Credit, 0)) continue;
    entry->Flags ^= kProvSwitchedOff;
    // State is not brought up to date here; ComputeFrozenState does that, at the latest when
    // PutFields stores the operation.
    op->Entries->Changed = true;
  }
}

// Switched-off entries count too: 1000 and a switched-off 250 give 1250. Without a list the result
// is 0 and AllSum keeps its value.
Kopecks CalcAllSum(THozOpRec* op) {
  if (!EntriesUsable(op)) return 0;
  Kopecks total = 0;
  for (int32_t i = 0; i < op->Entries->Count; ++i)
    if (TProvRec* entry = op->Entries->Entry(i)) total += entry->Sum;
  op->AllSum = total;
  return total;
}

Kopecks CalcFirstSum(THozOpRec* op) {
  // First by place in the list, so the entries must already stand in NumInHoz order, as
  // TakeReadEntries leaves them.
  TProvRec* first = EntriesUsable(op) && op->Entries->Count > 0 ? op->Entries->Entry(0) : nullptr;
  op->FirstSum = first ? first->Sum : 0;
  return op->FirstSum;
}

void HozOpCommentLine(const THozOpRec* op, int n, PStr& text) {
  std::string_view content = View(op->Content);
  int wanted = n == 1 || n == 2 ? n : 0;
  for (int i = 0; i < wanted; ++i) {
    size_t cr = content.find('\r');
    content = cr == std::string_view::npos ? std::string_view() : content.substr(cr + 1);
  }
  // After CR LF the rest begins with the LF. For "one" CR LF "two" and n 1 the loop leaves LF and
  // "two", and dropping the LF gives "two".
  std::string line(content.substr(0, content.find('\r')));
  size_t lf = line.find('\n');
  if (lf != std::string::npos) line.erase(lf, 1);
  text = PStr(line);
}

// Compares date, document, work place, comment and, pair by pair, the accounts and sums of the
// entries. Their order matters: two different entries swapped make the operations differ.
// Identifiers are not compared.
bool SameHozOpContent(THozOpRec* a, THozOpRec* b) {
  if (!a || !b) return false;
  PStr docA, docB;
  GetDocumentText(a, docA);
  GetDocumentText(b, docB);
  if (a->Date != b->Date || !(docA == docB) || a->WorkPlace != b->WorkPlace || View(a->Content) != View(b->Content))
    return false;
  // A missing list equals an empty one.
  int32_t countA = a->Entries ? a->Entries->Count : 0;
  int32_t countB = b->Entries ? b->Entries->Count : 0;
  if (countA != countB) return false;
  for (int32_t i = 0; i < countA; ++i) {
    TProvRec* x = a->Entries->Entry(i);
    TProvRec* y = b->Entries->Entry(i);
    if (!x && !y) continue;
    if (!x || !y || !(x->Debit == y->Debit) || !(x->Credit == y->Credit) || x->Sum != y->Sum) return false;
  }
  return true;
}

//--- TProvTable

TProvTable::TProvTable(DbeDatabase* db, uint16_t flags, THozOpTable* owner)
    : TDbTable(db, PStr("PROVOD"), flags), HozOps(owner) {
  // The number IndexDefs gives the unique index on PROVID.
  KeyCursorNumber = 2;
}

TDbRecord* TProvTable::NewRecordFromCursor(TRecordContext* context) {
  return trw::ConstructObj<TProvRec>([&](TProvRec& r) { return r.InitFromCursor(this, context); });
}

TFieldDef* TProvTable::FieldDefs() {
  uint16_t whole = IntFieldType(this);
  // The chain is built from the last field to the first. In the table MDATE is field 1, NUMINDATE
  // 2, NUMINHOZ 3, OPER_NUMB 4 and PROVID 5, and IndexDefs counts on these numbers.
  TFieldDef* d = AddFieldDef("PROVFLAGS", whole, 6, nullptr);
  d = AddFieldDef("MVALUE", kFldFloat, 18, d, 0, 3);
  d = AddFieldDef("MSUM", MoneyFieldType(this), 20, d, 0, 2);
  d = AddFieldDef("CREDIT", kFldZString, kProvCodeMax, d);
  d = AddFieldDef("DEBIT", kFldZString, kProvCodeMax, d);
  d = AddFieldDef("PROVID", kFldInt32, 12, d, kFieldKey);
  d = AddFieldDef("OPER_NUMB", kFldInt32, 12, d);
  d = AddFieldDef("NUMINHOZ", whole, 0, d);
  d = AddFieldDef("NUMINDATE", whole, 0, d);
  return AddFieldDef("MDATE", kFldDate, 0, d);
}

bool TProvTable::IndexDefs(int i, uint16_t& field, bool& unique, uint16_t, std::string& expression) {
  switch (i) {
    case 0:
      field = 4;  // MDATE, NUMINDATE, NUMINHOZ, OPER_NUMB
      unique = false;
      // The key is compared as text, so the numbers are padded to five places: 2 becomes four
      // blanks and a 2 and sorts before 10, which it would not do unpadded. Five places hold the
      // largest 16-bit number, 65535.
      expression = "DTOS(MDATE)+STR(NUMINDATE,5)+STR(NUMINHOZ,5)";
      return true;
    case 1:
      field = 4;  // OPER_NUMB
      unique = false;
      return true;
    case 2:
      field = 5;  // PROVID
      unique = true;
      return true;
    default:
      return false;
  }
}

void TProvTable::MarkChanged() {
  HozOpChangeFlag = true;
  TDbTable::MarkChanged();
}

//--- THozOpTable

THozOpTable::THozOpTable(DbeDatabase* db, uint16_t flags)
    : TFilterTable(db, PStr("HOZOP"), static_cast<uint16_t>(flags | tfNoOpen)) {}

THozOpTable::~THozOpTable() {
  // Goes before Provs is deleted, because the walk's cursor stands on that table.
  DropKeptEntryWalk(this);
  DropDateFilter(this);
  delete Provs;
  Provs = nullptr;
}

bool THozOpTable::InitFields() {
  if (!TFilterTable::InitFields()) return false;
  uint16_t flags = Flags;
  Provs = trw::ConstructObj<TProvTable>([](TProvTable&) { return true; }, Db, flags, this);
  if (!Provs) return false;
  // The constructor sets tfNoOpen and the opening is done here instead, as Open needs Provs to
  // exist.
  return Open((Flags & tfQuietCreate) != 0);
}

bool THozOpTable::Open(bool quiet) {
  // The engine's filter went with the cursor that held it.
  DateFilter = nullptr;
  FilterDate = -1;
  if (!TFilterTable::Open(quiet)) return false;
  if (!Provs || !Provs->Open(quiet)) {
    // Closed again, so that the operations do not stay open without their entries.
    TFilterTable::Close();
    return false;
  }
  // A table made just now was never compared with the definitions: its fields tell.
  for (const DbeFieldDesc& desc : FieldDescs) InspectField(desc);
  KeepAccountIndexes(Provs);
  return true;
}

bool THozOpTable::Close() {
  DropKeptEntryWalk(this);
  DropDateFilter(this);
  // Each result goes into a variable first: joined in one expression, a failed first close would
  // skip the second.
  bool provs = !Provs || Provs->Close();
  bool own = TFilterTable::Close();
  return provs && own;
}

void THozOpTable::SetOwner(DbeDatabase* db, bool readOnly) {
  DropKeptEntryWalk(this);
  TFilterTable::SetOwner(db, readOnly);
  if (Provs) Provs->SetOwner(db, readOnly);
}

// Gives the rows already in a table their identifiers when MUUID is added to it; left empty, they
// would clash in the unique index. A failure ends the loop with the remaining rows unfilled.
void THozOpTable::InitAddedField(DbeCursor* cursor, const DbeFieldDesc& desc) {
  if (CStrICompare(desc.name, "MUUID") != 0 || !cursor) return;
  std::vector<uint8_t> buffer;
  if (!AllocRecordBuffer(cursor, buffer)) return;
  if (!CheckTableResult(this, trw::GuardDb([&] { return DbeSetToBegin(cursor); }, kGuardCode))) return;
  for (;;) {
    uint16_t code = trw::GuardDb([&] { return DbeGetNextRecord(cursor, true, buffer.data(), nullptr); }, kGuardCode);
    if (code == kDbeErrEof) return;
    if (!CheckTableResult(this, code)) return;
    PStr text;
    if (!NewGuidText(text)) {
      ShowErrorBox(nullptr, UiText(11000));
      return;
    }
    // The engine call takes a zero-terminated string, which the view of a PStr does not promise.
    std::string digits(text.View());
    code = trw::GuardDb([&] { return DbePutField(cursor, desc.number, buffer.data(), digits.c_str()); }, kGuardCode);
    if (code == 0)
      code = trw::GuardDb([&] { return DbeModifyRecord(cursor, buffer.data(), true); }, kGuardCode);
    if (!CheckTableResult(this, code)) return;
  }
}

bool THozOpTable::ClearBoth(bool ask) {
  // Entries go first, and the operations are cleared only if that worked, so no entry is left
  // behind whose operation is gone.
  bool cleared = Provs && (ask ? Provs->Clear() : Provs->ClearNoAsk());
  bool ok = false;
  if (cleared) {
    ok = ask ? TFilterTable::Clear() : TFilterTable::ClearNoAsk();
  } else {
    TFilterTable::Close();
    TFilterTable::Open(false);
  }
  SwitchedOffOps = false;
  return ok;
}

bool THozOpTable::Clear() { return ClearBoth(true); }
bool THozOpTable::ClearNoAsk() { return ClearBoth(false); }

// This and the next three calls pass on to the operation functions, which take the typed record; a
// record of another class reaches them as null.
bool THozOpTable::Delete(TDbRecord* record, bool refresh) {
  return DeleteHozOp(this, dynamic_cast<THozOpRec*>(record), refresh);
}

bool THozOpTable::Update(TDbRecord* record) { return UpdateHozOp(this, dynamic_cast<THozOpRec*>(record)); }

// Insert leads to AppendHozOp; InsertHozOp is reached through InsertRecord.
int THozOpTable::Insert(TDbRecord* record) { return AppendHozOp(this, dynamic_cast<THozOpRec*>(record)); }

int THozOpTable::InsertRecord(TDbRecord* record) { return InsertHozOp(this, dynamic_cast<THozOpRec*>(record)); }

// The two ids change places on the way: this call has the new one first, RenumberHozOp the old
// one.
bool THozOpTable::RenumberKeys(DbeCursor* cursor, uint8_t* buffer, int32_t newId, int32_t oldId) {
  return RenumberHozOp(this, cursor, buffer, oldId, newId);
}

bool TProvTable::RenumberKeys(DbeCursor* cursor, uint8_t* buffer, int32_t newId, int32_t oldId) {
  return RenumberProv(this, cursor, buffer, oldId, newId);
}

TDbRecord* THozOpTable::NewRecordFromCursor(TRecordContext* context) {
  auto* op = new (std::nothrow) THozOpRec;
  if (!op || !op->InitFields() || !op->InitFromCursor(this, context)) {
    delete op;
    return nullptr;
  }
  if (!context) return op;
  // A key-only record has no list at all, while kReadNoEntries gives an empty one. A zero Count
  // therefore does not prove that the operation has no entries in the table.
  if (context->mode & kReadKeyOnly) return op;
  op->Entries = new (std::nothrow) TProvList;
  if (!op->Entries ||
      (!(context->mode & kReadNoEntries) && !LoadProvOfHozOp(op, Provs, op->Id))) {
    delete op;
    return nullptr;
  }
  return op;
}

TFieldDef* THozOpTable::FieldDefs() {
  uint16_t whole = IntFieldType(this);
  uint16_t money = MoneyFieldType(this);
  // Built back to front as in TProvTable: MDATE is field 1, OPER_NUMB 3 and MUUID 11, the numbers
  // IndexDefs uses. A field put in between shifts those behind it.
  TFieldDef* d = AddFieldDef("MUUID", kFldZString, 32, nullptr);
  d = AddFieldDef("HOZFLAGS", whole, 6, d);
  d = AddFieldDef("FROZEN", kFldZString, 1, d);
  d = AddFieldDef("FIRSTSUM", money, 20, d, 0, 2);
  d = AddFieldDef("ALLSUM", money, 20, d, 0, 2);
  d = AddFieldDef("WORK_PLACE", whole, 6, d);
  // The settings choose the width: DocNumLen 40 gives 40, while 10 or 300 gives 15.
  d = AddCharFieldDef("DOCUMENT", WidthSetting("DocNumLen", kMinDocLen), kMinDocLen, d, 0, 255);
  d = AddCharFieldDef("MCOMMENT", WidthSetting("HozNameLen", kMinNameLen), kMinNameLen, d, 0, 255);
  d = AddFieldDef("OPER_NUMB", kFldInt32, 12, d, kFieldKey);
  d = AddFieldDef("NUMINDATE", whole, 6, d);
  return AddFieldDef("MDATE", kFldDate, 0, d);
}

bool THozOpTable::IndexDefs(int i, uint16_t& field, bool& unique, uint16_t, std::string& expression) {
  switch (i) {
    case 0:
      field = 3;  // MDATE, NUMINDATE, OPER_NUMB
      unique = false;
      // Begins like the main index of PROVOD, which lets TEntryWalk read on from one operation to
      // the next.
      expression = "DTOS(MDATE)+STR(NUMINDATE,5)";
      return true;
    case 1:
      field = 3;  // OPER_NUMB
      unique = true;
      return true;
    case 2:
      field = 11;  // MUUID
      unique = true;
      return true;
    default:
      return false;
  }
}

void THozOpTable::MarkChanged() {
  HozOpChangeFlag = true;
  TFilterTable::MarkChanged();
}

bool THozOpTable::InspectField(const DbeFieldDesc& desc) {
  // The widths the table really has may differ from the settings, and PutFields cuts the texts to
  // these.
  if (CStrICompare(desc.name, "MCOMMENT") == 0) CommentWidth = static_cast<uint16_t>(desc.units1);
  else if (CStrICompare(desc.name, "DOCUMENT") == 0) DocumentWidth = static_cast<uint16_t>(desc.units1);
  else if (CStrICompare(desc.name, "MUUID") == 0) HasUuidField = true;
  return TFilterTable::InspectField(desc);
}

bool THozOpTable::BuildFilterQuery(std::string& text, bool& slow) {
  // A whole copy has no user's view: nothing of his filter or work places.
  if (WholeCopy) return false;
  return BuildJournalQuery(this, text, slow);
}

void THozOpTable::GetAccessFilter(DbeCursor*& cursor, DbeFilter*& filter) {
  filter = cursor ? GetWorkPlaceFilterSql(cursor) : nullptr;
}

// There is no filter object until SetHozOpHooks has supplied the hook.
TRecordFilter* THozOpTable::GetFilterObject() { return gHooks.FilterObject ? gHooks.FilterObject() : nullptr; }

//--- Table operations

THozOpRec* FindHozOpOfProv(THozOpTable* table, TProvRec* entry) {
  if (!table || !entry) return nullptr;
  return dynamic_cast<THozOpRec*>(table->FindByKey(entry->OperNumb, 0));
}

bool LoadProvOfHozOp(THozOpRec* op, TProvTable* provs, int32_t operNumb) {
  // Cursors[1] is the one in OPER_NUMB order. The list is not emptied here and rows are added to
  // what it holds, so it should come in empty.
  if (!op || !op->Entries || !provs || !provs->Cursors[1]) return false;
  op->Entries->Changed = false;
  op->EntriesRead = false;
  op->ReadEntryIds.clear();
  DbeCursor* clone = nullptr;
  if (!CheckTableResult(provs, trw::GuardDb([&] { return DbeCloneCursor(provs->Cursors[1], true, true, &clone); },
                                            kGuardCode)))
    return false;
  // Every row of the operation or a failure: a list read in part would let a
  // save delete the entries it missed.
  TProvRec sample;
  sample.InitFields();
  sample.Date = op->Date;
  sample.NumInDate = op->NumInDate;
  sample.OperNumb = operNumb;
  std::vector<uint8_t> buffer;
  bool ok = AllocRecordBuffer(clone, buffer);
  if (ok) {
    TRecordContext context;
    context.buffer = buffer.data();
    context.cursor = clone;
    context.mode = 1 | kModeFreshBuffer;
    DbeInitRecord(clone, buffer.data());
    ok = sample.PutFields(provs, context);
  }
  uint16_t code = ok ? trw::GuardDb([&] { return DbeSetToKey(clone, DbeSearch::Eq, 0, 0, buffer.data()); }, kGuardCode)
                     : uint16_t(0);
  // Not found means an operation without entries, which succeeds with an empty list; other codes
  // are checked on the next line.
  bool any = ok && code != kDbeErrRecNotFound;
  if (any) ok = CheckTableResult(provs, code);
  while (ok && any) {
    code = trw::GuardDb([&] { return DbeGetNextRecord(clone, false, buffer.data(), nullptr); }, kGuardCode);
    if (code == kDbeErrEof) break;
    ok = CheckTableResult(provs, AcceptReadLoss(clone, buffer.data(), code, provs->RecodeWarning));
    if (!ok) break;
    auto* entry = static_cast<TProvRec*>(
        BuildRecordFromBuffer(provs, clone, buffer.data(), 0, static_cast<uint16_t>(buffer.size())));
    if (!entry) {
      ok = false;
    } else if (entry->OperNumb != operNumb) {
      // Rows come in OPER_NUMB order, so the first one of another operation ends the list. For
      // operation 7 among 6, 7, 7, 9 both sevens are taken, and the 9 is read, freed and stops the
      // loop.
      delete entry;
      break;
    } else if (!op->Entries->Insert(entry)) {
      delete entry;
      ok = false;
    }
  }
  // Closed before the outcome is looked at, so both ways out below have released it.
  CloseCursor(clone);
  if (!ok) {
    op->Entries->FreeAll();
    return false;
  }
  // Rows of one operation follow each other in the order they were stored.
  TakeReadEntries(op);
  return true;
}

void TakeReadEntries(THozOpRec* op) {
  // Sorts the list's own pointer array. The sort is stable, so entries with equal NumInHoz keep
  // the order they were read in: 2, 1, 1 becomes 1, 1, 2 with the ones as they came. The list must
  // hold no null, as the comparison reads both entries.
  auto** items = reinterpret_cast<TProvRec**>(op->Entries->Items);
  if (items)
    std::stable_sort(items, items + op->Entries->Count,
                     [](const TProvRec* a, const TProvRec* b) { return a->NumInHoz < b->NumInHoz; });
  RememberReadEntries(op);
}

int32_t FindHozOpByUuid(THozOpTable* table, const MUUID& id) {
  if (!table || !table->HasUuidField) return -1;
  std::string name;
  if (!GetTableName(table, name)) return -1;
  PStr text;
  GuidToText(id, text);
  std::string sql = "SELECT OPER_NUMB FROM " + name + " WHERE MUUID=\"" + std::string(text.View()) + "\"";
  int32_t value = 0;
  // A failed query gives -1, the same answer as a table without the MUUID field.
  return ReadSqlInt(table, sql.c_str(), value) ? value : -1;
}

int32_t FindHozOpPosByDate(THozOpTable* table, DayNum date) {
  DbeCursor* main = GetMainCursor(table);
  if (!main) return 0;
  THozOpRec sample;
  sample.InitFields();
  sample.Date = date;
  int32_t id = kNoRecordId;
  // The range has a lower end only, so its first record is the first operation on that date or
  // later: with operations on the 10th, 12th and 15th, the 11th finds the one of the 12th.
  if (SetKeyRange(table, main, &sample, 1, 0, nullptr)) {
    if (CheckTableResult(table, trw::GuardDb([&] { return DbeSetToBegin(main); }, kGuardCode))) {
      std::unique_ptr<TDbRecord> first(ReadCursorRecord(table, main, 2, kReadNoEntries, 0));
      if (first) id = first->Id;
    }
    // The range lies on the table's main cursor and has to be lifted before the position is looked
    // up in the whole table.
    ResetKeyRange(table);
  }
  // The base class is named outright, so the position is the one in the unfiltered table.
  int32_t position = id == kNoRecordId ? -1 : table->TDbTable::FindPosition(id);
  // With no operation that late the answer is the record count, one past the last position.
  return position >= 0 ? position : static_cast<int32_t>(GetRecordCount(table));
}

int32_t FindViewPosByDate(THozOpTable* table, DayNum date) {
  if (!IsFilterActive(table)) return FindHozOpPosByDate(table, date);
  int32_t count = GetViewCount(table);
  // Record n of the filtered view, not of the whole table.
  for (int32_t n = 0; n < count; ++n) {
    std::unique_ptr<TDbRecord> record(GetRecordAt(table, n, kReadNoEntries));
    auto* op = dynamic_cast<THozOpRec*>(record.get());
    // Records that cannot be read or have no date are passed over. The first hit is the right one
    // only because the view runs in date order.
    if (op && op->Date != kNoDate && op->Date >= date) return n;
  }
  return count;
}

bool ScanSwitchedOffOps(THozOpTable* table) {
  trw::TDbWaitWindow wait(0, 14217, 0);
  int32_t result = ForEachRecord(table, [](TDbRecord* r) {
    return ComputeFrozenState(static_cast<THozOpRec*>(r)) != 0;
  });
  // The answer is kept in the table, so a change to an operation afterwards does not show until
  // the next scan or SetSwitchedOffOps.
  table->SwitchedOffOps = result != -1;
  return table->SwitchedOffOps;
}

bool HasSwitchedOffOps(THozOpTable* table) { return table->SwitchedOffOps; }
void SetSwitchedOffOps(THozOpTable* table, bool value) { table->SwitchedOffOps = value; }

// Width 0 means that InspectField has not met the field yet.
uint16_t GetHozNameLen(THozOpTable* table) { return table->CommentWidth ? table->CommentWidth : kMinNameLen; }
uint16_t GetDocNumLen(THozOpTable* table) { return table->DocumentWidth ? table->DocumentWidth : kMinDocLen; }

//--- Account helpers

bool GetStoredScetCode(const unsigned char* code, PStr& out) {
  // Emptied first, so a false result leaves an empty code, which ReadCode relies on. For the same
  // reason code must not point into out: it would be wiped before the search.
  out = PStr();
  std::unique_ptr<TScetRec> account(FindScet(code));
  if (!account || !CanAccessScet(account->Code, 0)) return false;
  // The spelling comes from the account's own record, not from the text that was searched for.
  out = Cut(account->Code.View(), kProvCodeMax);
  return true;
}

void FormatScetNotFound(const unsigned char* code, PStr& text) { FormatPStr1(PStr(UiText(14306)), code, text); }

void ShowScetNotFound(TUiObject* owner, const unsigned char* code) {
  PStr text;
  FormatScetNotFound(code, text);
  ShowErrorBox(owner, text.View());
}

void ShowReportAccessWarning() { ShowWarningBox(nullptr, UiText(16015)); }

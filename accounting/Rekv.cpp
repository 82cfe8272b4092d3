// Requisites and definitions: the shared record of both tables, lookups by
// name, the lists for the blank language and the editors, and the changes.
#include "accounting/Rekv.h"

#include <cstring>

#include "accounting/AcctTransaction.h"
#include "accounting/AppNotices.h"
#include "core/TDataStream.h"
#include "core/TItemList.h"
#include "core/TStrItem.h"

// Reads and writes named texts in two tables that share one record class, told apart by a kind
// number and by a value type. Lookups build a sample record from the name, fetch the matching row
// and hand out a typed value that the caller frees; changes fetch or create the row, set its texts
// and save it. Each table raises its own change flag through MarkChanged. Requisites read from the
// older layout wait in a pending list until one transaction has put them in place of the table's
// rows.
TRekvTable* RekvDb = nullptr;
TOprTable* OprDb = nullptr;
bool RekvChangeFlag = false;
bool OprChangeFlag = false;

namespace {

// Shortens the name by lowering its length byte. Init and Load both cut this way, so a name that
// is too long is searched for in the same short form in which it was stored.
void CutName(const unsigned char* name, PStr& out) {
  PStrFromHeap(name, out);
  if (out.b[0] > kRekvNameMax) out.b[0] = kRekvNameMax;
}

// kind is a selector, 0 or 1, and not the value type that TableOfType takes; the two numberings
// must not be mixed. The result is nil for another kind or while the table pointer is unset.
TRekvTable* TableOfKind(int kind) {
  if (kind == 0) return RekvDb;
  if (kind == 1) return OprDb;
  return nullptr;
}

TRekvTable* TableOfType(uint8_t type) {
  if (type == kTypeRequisite) return RekvDb;
  if (type == kTypeDefinition) return OprDb;
  return nullptr;
}

// The stored row of the name, nil when there is none.
TRekvRec* FindRow(TRekvTable* table, const unsigned char* name) {
  // Callers pass the result of TableOfKind unchecked and rely on this test. The returned row
  // belongs to the caller.
  if (!table) return nullptr;
  TRekvRec* sample = NewRekvRec(name, table->RecordKind());
  if (!sample) return nullptr;
  auto* row = static_cast<TRekvRec*>(FindFirstByValues(table, sample));
  delete sample;
  return row;
}

void SetTypedString(TTypedValue* value, const unsigned char* text) {
  HeapPStr s = value->StringValue();
  SetHeapPStr(s, text);
  // Data holds the string pointer itself, and SetHeapPStr may have replaced the string, so the
  // pointer is copied back.
  memcpy(value->Data, &s, sizeof s);
}

TTypedValue* ValueOfRow(const TRekvRec* row, uint8_t type) {
  TTypedValue* value = TTypedValue::Create(row->Name, type);
  if (value) SetTypedString(value, row->Value);
  return value;
}

// The row of the name, or a new one not yet stored.
TRekvRec* RowOrNew(TRekvTable* table, const unsigned char* name) {
  // An existing row comes back with its stored texts, so whatever the caller doesn't set is saved
  // unchanged.
  TRekvRec* row = FindRow(table, name);
  return row ? row : NewRekvRec(name, table->RecordKind());
}

// Takes over the row and frees it whether or not the save worked; callers must not touch it
// afterwards. A nil row gives false.
bool StoreRow(TRekvTable* table, TRekvRec* row) {
  bool ok = row && SaveRecord(table, row);
  delete row;
  return ok;
}

}  // namespace

//--- TRekvRec

TRekvRec::~TRekvRec() {
  DisposeHeapPStr(Name);
  DisposeHeapPStr(Value);
  DisposeHeapPStr(Comment);
}

bool TRekvRec::InitFields() {
  if (!TDbRecord::InitFields()) return false;
  DisposeHeapPStr(Name);
  DisposeHeapPStr(Value);
  DisposeHeapPStr(Comment);
  return true;
}

// The order is name, value, kind byte, comment, and Load must read the same. Bit 0 of mode turns
// on text conversion and has to match on both sides.
bool TRekvRec::WriteTo(TDataStream& stream, uint16_t mode) {
  bool convert = (mode & 1) != 0;
  PStr text;
  PStrFromHeap(Name, text);
  bool ok = StreamWritePStrOpt(stream, text, convert);
  PStrFromHeap(Value, text);
  ok = ok && StreamWritePStrOpt(stream, text, convert);
  if (ok) StreamWriteU8(stream, Kind());
  PStrFromHeap(Comment, text);
  // The kind byte is written without a result of its own, so the stream status is checked before
  // the comment follows.
  ok = ok && stream.Status == stOk && StreamWritePStrOpt(stream, text, convert);
  return ok;
}

bool TRekvRec::PutFields(TDbTable* table, TRecordContext& context) {
  if (!TDbRecord::PutFields(table, context)) return false;
  PStr text;
  PStrFromHeap(Name, text);
  if (!PutStrField(table, context, "MNAME", text)) return false;
  // With bit 0 of the context mode only the name is put, without value and comment.
  if (context.mode & 1) return true;
  PStrFromHeap(Value, text);
  if (!PutStrField(table, context, "MVALUE", text)) return false;
  PStrFromHeap(Comment, text);
  return PutStrField(table, context, "MCOMMENT", text);
}

bool TRekvRec::Init(const unsigned char* name, uint8_t kind) {
  PStr cut;
  CutName(name, cut);
  SetHeapPStr(Name, cut);
  kind_ = kind;
  return true;
}

bool TRekvRec::InitFromCursor(TDbTable* table, TRecordContext* context, uint8_t kind) {
  // The row has no column for the kind, so the table supplies it. Without a context the record
  // keeps the kind and gets no texts.
  kind_ = kind;
  if (!TDbRecord::InitFromCursor(table, context)) return false;
  if (!context) return true;
  PStr text;
  if (GetStrField(table, *context, "MNAME", text)) SetHeapPStr(Name, text);
  if (GetStrField(table, *context, "MVALUE", text)) SetHeapPStr(Value, text);
  if (GetStrField(table, *context, "MCOMMENT", text)) SetHeapPStr(Comment, text);
  return true;
}

bool TRekvRec::Load(TDataStream& stream, uint16_t mode) {
  bool convert = (mode & 1) != 0;
  unsigned char text[256];
  if (!StreamReadPStrOpt(stream, text, 255, convert)) return false;
  PStr name;
  CutName(text, name);
  SetHeapPStr(Name, name);
  if (!StreamReadPStrOpt(stream, text, 255, convert)) return false;
  SetHeapPStr(Value, text);
  uint8_t kind = StreamReadU8(stream);
  if (stream.Status != stOk) return false;
  // Another kind byte ends the record here: the load succeeds, kind_ stays as it was and no
  // comment is read, so the stream stands just after that byte.
  if (kind != kTypeRequisite && kind != kTypeDefinition) return true;
  kind_ = kind;
  if (!StreamReadPStrOpt(stream, text, 255, convert)) return false;
  SetHeapPStr(Comment, text);
  return true;
}

TRekvRec* LoadRekvRec(TDataStream& stream, uint16_t mode) {
  return trw::ConstructObj<TRekvRec>([&](TRekvRec& r) { return r.Load(stream, mode); });
}

TRekvRec* NewRekvRec(const unsigned char* name, uint8_t kind) {
  return trw::ConstructObj<TRekvRec>([&](TRekvRec& r) { return r.Init(name, kind); });
}

//--- TRekvTable, TOprTable

TDbRecord* TRekvTable::NewRecordFromCursor(TRecordContext* context) {
  return trw::ConstructObj<TRekvRec>([&](TRekvRec& r) { return r.InitFromCursor(this, context, recordKind_); });
}

TFieldDef* TRekvTable::FieldDefs() {
  // The chain is built from its end, each new definition going before the last. MNAME is added
  // last and becomes field 1, MVALUE 2, MCOMMENT 3 and RMID 4, the numbers IndexDefs relies on.
  TFieldDef* d = AddFieldDef("RMID", kFldInt32, 12, nullptr, kFieldKey);
  d = AddFieldDef("MCOMMENT", kFldZString, kRekvCommentMax, d);
  d = AddFieldDef("MVALUE", kFldZString, kRekvValueMax, d);
  return AddFieldDef("MNAME", kFldZString, kRekvNameMax, d);
}

bool TRekvTable::IndexDefs(int i, uint16_t& field, bool& unique, uint16_t, std::string&) {
  if (i > 1) return false;
  field = i == 0 ? 1 : 4;  // MNAME, RMID
  // Both indexes are unique, so a name can stand only once in a table; the Put functions therefore
  // look for the row before making a new one.
  unique = true;
  return true;
}

void TRekvTable::MarkChanged() { RekvChangeFlag = true; }

int TRekvTable::Insert(TDbRecord* record) {
  // The qualified call skips virtual dispatch; a plain Insert would come back to this override and
  // never end.
  return InsertAsAcct(this, record, [](TDbTable* t, TDbRecord* r) { return t->TDbTable::Insert(r); });
}
bool TRekvTable::Update(TDbRecord* record) { return WriteAsAcct(this, [&] { return TFilterTable::Update(record); }); }
bool TRekvTable::Delete(TDbRecord* record, bool refresh) {
  return WriteAsAcct(this, [&] { return TFilterTable::Delete(record, refresh); });
}

void TOprTable::MarkChanged() { OprChangeFlag = true; }

//--- Notices

void NotifyRekvChanged() { PostAcctNotice(kCmRekvChanged); }

void NotifyOprChanged() { PostAcctNotice(kCmRekvChanged); }

//--- Lookups

bool FindRekvOpr(const unsigned char* name, int kind, TTypedValue*& value) {
  // The old pointer is overwritten without being freed, so pass in a variable that owns nothing.
  value = nullptr;
  TRekvTable* table = TableOfKind(kind);
  TRekvRec* row = FindRow(table, name);
  if (row) value = ValueOfRow(row, table->RecordKind());
  delete row;
  return value != nullptr;
}

bool FindRekvOrOpr(const unsigned char* name, TTypedValue*& value) {
  // Requisites are tried first, so one hides a definition of the same name.
  return FindRekvOpr(name, 0, value) || FindRekvOpr(name, 1, value);
}

bool GetRekvText(const unsigned char* name, PStr& text) {
  text = PStr();
  TTypedValue* value = nullptr;
  // A name found only among the definitions counts as not found and leaves the text empty, but its
  // value still has to be freed below.
  bool found = FindRekvOrOpr(name, value) && value->Kind == kTypeRequisite;
  if (found) PStrFromHeap(value->StringValue(), text);
  delete value;
  return found;
}

TNamedValueList* LoadRekvOprValues(uint8_t type) {
  TRekvTable* table = TableOfType(type);
  if (!table) return nullptr;
  auto* list = new (std::nothrow) TNamedValueList(10, 10);
  if (!list) return nullptr;
  bool failed = false;
  int32_t result = ForEachRecord(table, [&](TDbRecord* record) {
    TTypedValue* value = ValueOfRow(static_cast<TRekvRec*>(record), type);
    if (!value) {
      failed = true;
      // Returning true stops the walk, false goes on to the next record.
      return true;
    }
    if (!list->Insert(value)) delete value;  // a name already listed
    return false;
  });
  // A value that couldn't be made, or a walk that ended with anything but -1, drops the whole
  // list, so the caller gets nil and never a partial list.
  if (failed || result != -1) FreeObjNil(list);
  return list;
}

void ListRekvOprTexts(int kind, int field, TItemList* list) {
  TRekvTable* table = TableOfKind(kind);
  if (!table || !list) return;
  ForEachRecord(table, [&](TDbRecord* record) {
    auto* row = static_cast<TRekvRec*>(record);
    // Field 0 lists names, 1 comments and 2 values. The texts are added to what the list already
    // holds.
    HeapPStr text = field == 0 ? row->Name : field == 1 ? row->Comment : field == 2 ? row->Value : nullptr;
    TStrItem* item = TStrItem::Create(text);
    if (item && !list->Insert(item)) delete item;
    return false;
  });
}

//--- Changes

bool StoreRekvOpr(TTypedValue* value) {
  TRekvTable* table = value ? TableOfType(value->Kind) : nullptr;
  TRekvRec* row = table ? FindRow(table, value->Name) : nullptr;
  if (!row) return false;
  SetHeapPStr(row->Value, value->StringValue());
  return StoreRow(table, row);
}

// The notice goes with the write (PostAcctWriteNotices).
bool StoreRekvOprNotify(TTypedValue* value) { return StoreRekvOpr(value); }

bool PutRekv(const unsigned char* name, const unsigned char* value, const unsigned char* comment) {
  if (!RekvDb) return false;
  TRekvRec* row = RowOrNew(RekvDb, name);
  if (row) {
    SetHeapPStr(row->Value, value);
    SetHeapPStr(row->Comment, comment);
  }
  return StoreRow(RekvDb, row);
}

// The comment comes before the data here, while PutRekv takes the value first. The data is stored
// as text: the two string types through BlankStringLiteral, other types through TypedValueToText.
bool PutOpr(const unsigned char* name, const unsigned char* comment, const void* data, uint8_t type) {
  if (!OprDb) return false;
  PStr text;
  if (type == kTypeString || type == kTypeRequisite)
    BlankStringLiteral(static_cast<const unsigned char*>(data), text);
  else
    TypedValueToText(data, type, text);
  TRekvRec* row = RowOrNew(OprDb, name);
  if (row) {
    SetHeapPStr(row->Comment, comment);
    SetHeapPStr(row->Value, text);
  }
  return StoreRow(OprDb, row);
}

bool DeleteRekvOpr(const unsigned char* name, int kind) {
  TRekvTable* table = TableOfKind(kind);
  TRekvRec* row = FindRow(table, name);
  if (!row) return false;
  bool ok = table->Delete(row, true);
  delete row;
  return ok;
}

bool DeleteRekv(const unsigned char* name) { return DeleteRekvOpr(name, 0); }

bool DeleteOpr(const unsigned char* name) { return DeleteRekvOpr(name, 1); }

//--- The older configuration layout's requisites

namespace {
TRekvRecList gPendingRequisites;
// True just while the list above holds records.
bool gRequisitesPending = false;
}  // namespace

// Reads a 16-bit count and then that many records without text conversion. On false, out may hold
// the records read before the failure, so use it only after true; a count of 0 gives true and an
// empty list.
bool ReadOldRequisites(TDataStream& stream, TRekvRecList& out) {
  out.clear();
  uint16_t count = StreamReadU16(stream);
  if (stream.Status != stOk) return false;
  for (uint16_t i = 0; i < count; ++i) {
    std::unique_ptr<TRekvRec> record(LoadRekvRec(stream, 0));
    if (!record) return false;
    out.push_back(std::move(record));
  }
  return true;
}

// Replaces whatever was still waiting, even with an empty list. The flag is set before the move,
// which empties the source. A failed store isn't reported here; the records stay pending for a
// later StorePendingRequisites.
void PutOldRequisites(TRekvRecList records) {
  // A file without requisites leaves the table as it is.
  gRequisitesPending = !records.empty();
  gPendingRequisites = std::move(records);
  StorePendingRequisites();
}

bool StorePendingRequisites() {
  if (!gRequisitesPending) return true;
  // The records stay pending when the table can't be written now, so the call can be repeated.
  if (!RekvDb || !GetMainCursor(RekvDb) || (RekvDb->Flags & tfReadOnly)) return false;
  // The file's rows replace the table's in one transaction: a failure leaves the
  // old rows, and the file's rows wait for the next try.
  std::vector<int32_t> ids;
  // An insert may give a record a new Id. The old ones are kept so that a failed try can put them
  // back and the next starts from the same records.
  for (auto& record : gPendingRequisites) ids.push_back(record->Id);
  std::string name;
  TAcctTransaction write({RekvDb});
  bool ok = write.Began() && GetTableName(RekvDb, name) &&
            ExecTableSql(RekvDb, ("DELETE FROM " + name).c_str(), kNoRecordId);
  // Stops at the first insert that doesn't return 0; with three records and a failure on the
  // second, the third is not tried and End gets false.
  for (size_t i = 0; ok && i < gPendingRequisites.size(); ++i) ok = RekvDb->Insert(gPendingRequisites[i].get()) == 0;
  if (!write.End(ok)) {
    for (size_t i = 0; i < ids.size(); ++i) gPendingRequisites[i]->Id = ids[i];
    return false;
  }
  // Reached only after End succeeded; clearing earlier would lose the records on a failure.
  gRequisitesPending = false;
  gPendingRequisites.clear();
  return true;
}

/*
 * Works with .DBF tables through the engine as a layout plus records of named values. The layout
 * is a linked chain of fields that comes from the caller, from DbfLayout or from the file itself.
 * Reading a record copies its fields from the cursor into a value list under upper-case names;
 * storing walks the layout and copies the values back, so a value without a layout field is not
 * written. Tables for appending or recreating stay unopened until EnsureDbfOpen runs on first use.
 * ReadPosition, a row index from 0, is shared by reading, appending and updating.
 */
#include "database/DbfTable.h"

#include <cmath>
#include <cstring>

#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/DbEngineCalls.h"
#include "database/DbErrors.h"

namespace {

constexpr int kDbfNameMax = 31;
constexpr DayNum kDbfDefaultDate = 29219;  // 1 January 1980

// Maps the table type to the flags of the base table. tfNoOpen on the append and recreate types is
// what postpones their opening to EnsureDbfOpen.
uint16_t FlagsOfType(uint8_t type) {
  switch (type) {
    case kDbfAppend: return tfNoOpen | tfQuietCreate | tfDbase | tfCursorMode;
    case kDbfRecreate: return tfNoOpen | tfQuietCreate | tfRecreate | tfDbase | tfCursorMode;
    case kDbfReadOnly: return tfDbase | tfReadOnly | tfCursorMode;
    default: return tfDbase | tfCursorMode;
  }
}

// The name as the layout and the values keep it: upper case, at most 31 characters.
void DbfName(const unsigned char* name, PStr& out) {
  PStrUpper(name ? name : PStr().b, out);
  // Byte 0 is the length, so lowering it cuts the name without moving characters.
  if (out.b[0] > kDbfNameMax) out.b[0] = kDbfNameMax;
}

// Deleting the first field frees the whole chain through its destructor. Pointers to fields taken
// earlier are dead afterwards.
void FreeLayout(TDbfTable* table) {
  delete table->Layout;
  table->Layout = nullptr;
}

// The layout from engine descriptors; a field of a kind the layouts cannot hold is left out.
void LayoutFromDescs(TDbfTable* table, const std::vector<DbeFieldDesc>& descs) {
  FreeLayout(table);
  // Points at the link to be filled next, which keeps the fields in file order without walking the
  // chain. A skipped field leaves it where it was.
  TDbfField** tail = &table->Layout;
  for (const DbeFieldDesc& d : descs) {
    uint8_t type = 0;
    uint8_t is16 = 0;
    switch (d.type) {
      case kFldZString: type = kDbfChar; break;
      case kFldDate: type = kDbfDate; break;
      case kFldBool: type = kDbfLogical; break;
      // Short marks a 16-bit field, which is read and stored as two raw bytes, while other numbers
      // travel as a double.
      case kFldInt16: case kFldUInt16: type = kDbfNumber; is16 = 1; break;
      case kFldInt32: case kFldFloat: case kFldUInt32: type = kDbfNumber; break;
      default: break;
    }
    if (!type) {
      ShowInfoBox(nullptr, trw::UiText(14709) + " " + std::string(d.name));
      continue;
    }
    auto* f = NewDbfField(d.name, type, static_cast<uint8_t>(d.units1), static_cast<uint8_t>(d.units2));
    f->Short = is16;
    *tail = f;
    tail = &f->Next;
  }
}

// The comparison is case-sensitive, so the name has to be in upper case already, as NewDbfField
// stores it.
const TDbfField* FieldOf(TDbfTable* table, const char* name) {
  for (const TDbfField* f = table->Layout; f; f = f->Next)
    if (strcmp(f->Name, name) == 0) return f;
  return nullptr;
}

// Returns a borrowed pointer into the record's value list, or null when the record, its list or
// the name is missing.
TTypedValue* ValueOf(TDbfRec* record, const unsigned char* name) {
  int32_t i = 0;
  if (!record || !record->Values || !record->Values->FindByName(name, i)) return nullptr;
  return static_cast<TTypedValue*>(record->Values->At(i));
}

// A record read through the main cursor of the whole table.
TDbfRec* RecordAt(TDbfTable* table, int32_t n) {
  // Null when the row cannot be read or the record is not a TDbfRec.
  return dynamic_cast<TDbfRec*>(GetRecordAt(table, n, 0));
}

}  // namespace

TDbfField::~TDbfField() {
  // The chain is freed link by link, so a long layout never recurses deeply.
  TDbfField* next = Next;
  Next = nullptr;
  while (next) {
    TDbfField* after = next->Next;
    // Cut off before the delete, so the destructor of that field finds no chain of its own to
    // walk.
    next->Next = nullptr;
    delete next;
    next = after;
  }
}

// Makes one field and links it in front of next. The name goes through DbfName, so lookups by
// upper-case name find it however the caller wrote it.
TDbfField* NewDbfField(const char* name, uint8_t type, uint8_t width, uint8_t decimals, TDbfField* next) {
  auto* f = new TDbfField;
  PStr upper;
  DbfName(PStr(name ? name : ""), upper);
  memcpy(f->Name, upper.Chars(), upper.Len());
  f->Type = type;
  f->Width = width;
  f->Decimals = decimals;
  f->Next = next;
  return f;
}

//--- Record

TDbfRec::~TDbfRec() { delete Values; }

bool TDbfRec::InitFields() {
  if (!TDbRecord::InitFields()) return false;
  // -1 means that the record is not tied to a row yet; UpdateDbfRecord tests for it.
  DbfPosition = -1;
  Values = new TNamedValueList(5, 1);
  Changed = false;
  return true;
}

// Fills the value list from the cursor, field by field along the layout. Without a context the
// record succeeds with an empty list. One field that cannot be read or kept fails the whole
// record.
bool TDbfRec::InitFromCursor(TDbfTable* table, TRecordContext* context) {
  if (!TDbRecord::InitFromCursor(table, context)) return false;
  if (!context) return true;
  for (const TDbfField* f = table->Layout; f; f = f->Next) {
    // Large enough for the longest text: one length byte and 255 characters.
    unsigned char buffer[256] = {};
    bool ok = true;
    switch (f->Type) {
      case kDbfNumber: {
        long double x = 0;
        if (f->Short) {
          int16_t v = 0;
          ok = GetFieldRaw(table, *context, f->Name, &v, sizeof v);
          x = v;
        } else {
          double v = 0;
          ok = GetFieldRaw(table, *context, f->Name, &v, sizeof v);
          x = v;
        }
        // Numbers are kept as 10-byte extended values whatever their width in the file, so the
        // value list knows a single number format.
        trw::ExtendedToBytes(x, buffer);
        break;
      }
      case kDbfChar: {
        PStr text;
        GetStrField(table, *context, f->Name, text);
        // Copies the length byte together with the characters: "AB" takes 3 bytes.
        memcpy(buffer, text.b, text.Len() + 1);
        break;
      }
      case kDbfDate: {
        DayNum d = kNoDate;
        ok = GetDateField(table, *context, f->Name, d);
        memcpy(buffer, &d, sizeof d);
        break;
      }
      case kDbfLogical: {
        bool b = false;
        ok = GetBoolField(table, *context, f->Name, b);
        buffer[0] = b ? 1 : 0;
        break;
      }
    }
    if (!ok || !PutDbfValue(this, PStr(f->Name), buffer, f->Type)) return false;
  }
  return true;
}

// Writes the values into the record's fields along the layout. A field for which the record holds
// no value is skipped, not blanked.
bool TDbfRec::PutFields(TDbTable* table, TRecordContext& context) {
  if (!TDbRecord::PutFields(table, context)) return false;
  auto* dbf = dynamic_cast<TDbfTable*>(table);
  if (!dbf) return false;
  for (const TDbfField* f = dbf->Layout; f; f = f->Next) {
    TTypedValue* v = ValueOf(this, PStr(f->Name));
    if (!v) continue;
    bool ok = true;
    switch (f->Type) {
      case kDbfNumber: {
        double x = 0;
        GetDbfNumber(this, f->Name, x);
        if (f->Short) {
          double raw = 0;
          // lround rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3. The 16-bit
          // result is then laid into the first two bytes of a zeroed 8-byte buffer, because
          // PutFieldRaw takes the field's own binary form.
          auto whole = static_cast<int16_t>(std::lround(x));
          memcpy(&raw, &whole, sizeof whole);
          ok = PutFieldRaw(table, context, f->Name, &raw);
        } else {
          ok = PutFloatField(table, context, f->Name, x);
        }
        break;
      }
      case kDbfChar: {
        PStr text;
        GetDbfText(this, f->Name, text);
        PutStrField(table, context, f->Name, text);
        break;
      }
      case kDbfDate: {
        DayNum d = kNoDate;
        GetDbfDate(this, f->Name, d);
        ok = PutDateField(table, context, f->Name, d);
        break;
      }
      case kDbfLogical: {
        bool b = false;
        GetDbfLogical(this, f->Name, b);
        ok = PutBoolField(table, context, f->Name, b);
        break;
      }
    }
    if (!ok) return false;
  }
  // Cleared only after the last field went in; a failure on the way leaves the record marked as
  // changed.
  Changed = false;
  return true;
}

//--- Table

TDbfTable::TDbfTable(DbeDatabase* db, const unsigned char* fileName, uint8_t type)
    : TFilterTable(db, fileName, FlagsOfType(type)), Type(type) {}

TDbfTable::~TDbfTable() {
  // A table that was never used stays unopened: its file is neither made nor emptied.
  DropCurrent();
  FreeLayout(this);
}

bool TDbfTable::InitFields() {
  if (!TFilterTable::InitFields()) return false;
  // Types 0 and 3 open in the base; a failed open makes no table.
  if (!(Flags & tfNoOpen) && !Cursors[0]) return false;
  // This type is open by now, so its layout is taken at once and later calls of EnsureDbfOpen
  // return immediately. A read-only table gets LayoutRead on its first use.
  if (Type == kDbfOpenNow) {
    ReadDbfLayout(this);
    LayoutRead = true;
  }
  return true;
}

bool TDbfTable::Open(bool quiet) {
  // An existing file gives its own layout before the base opens it; so does
  // a file to append to when no layout was given (the base opens no table
  // without fields).
  bool fromFile = Type == kDbfOpenNow || Type == kDbfReadOnly;
  // For appending, the layout of DbfLayout has priority. The file is asked only when there is none
  // and the file exists; a new file has no fields to offer.
  if (!Layout && Type == kDbfAppend) {
    Layout = DbfLayout();
    std::string path;
    FullTableName(Db, "DBASE", TableName, path);
    fromFile = !Layout && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  if (!Layout && fromFile) {
    DbeCursor* c = nullptr;
    // A separate cursor, read-only and not exclusive, used just to fetch the descriptors.
    uint16_t code = OpenTableCursor(dkDbase, Db, TableName, c, true, false, nullptr);
    if (!CheckTableResult(this, code)) return false;
    std::vector<DbeFieldDesc> descs;
    bool loaded = LoadCursorFieldDescs(c, descs);
    // Closed before the result is tested, so a failed load leaves no cursor open and the base
    // opens the table with this one gone.
    CloseCursor(c);
    if (!loaded) return false;
    LayoutFromDescs(this, descs);
  }
  if (!TFilterTable::Open(quiet)) return false;
  // A file of another program in code page 1251 says so in its header: its
  // texts go through the engine's conversion by that mark, not as 866.
  if (LanguageDriverName(this) == kLangAnsiCyr) Flags &= ~tfOem866;
  return true;
}

TFieldDef* TDbfTable::FieldDefs() {
  if (!Layout) Layout = DbfLayout();
  // The chain is built from the last field to the first.
  std::vector<const TDbfField*> fields;
  for (const TDbfField* f = Layout; f; f = f->Next) fields.push_back(f);
  TFieldDef* chain = nullptr;
  // AddFieldDef gets the chain built so far as the continuation. For fields A, B, C the chain
  // grows as C, then B-C, then A-B-C, which restores the layout's order.
  for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
    const TDbfField* f = *it;
    // Numbers are declared as floating point even when Short is set; width and decimals give their
    // form in the file.
    uint16_t type = f->Type == kDbfNumber ? kFldFloat
                    : f->Type == kDbfChar ? kFldZString
                    : f->Type == kDbfDate ? kFldDate
                                          : kFldBool;
    chain = AddFieldDef(f->Name, type, f->Width, chain, 0, f->Decimals);
  }
  return chain;
}

// A record that cannot be initialised or filled is deleted here, and the caller gets null.
TDbRecord* TDbfTable::NewRecordFromCursor(TRecordContext* context) {
  auto* r = new TDbfRec;
  if (!r->InitFields() || !r->InitFromCursor(this, context)) {
    delete r;
    return nullptr;
  }
  return r;
}

// Has to come before work that needs the real file. LayoutRead is the sign that it is done: the
// table is open and the layout matches the file. On first use the layout given by the caller is
// replaced by the one read from the open table, and a failed attempt is repeated at the next call.
bool EnsureDbfOpen(TDbfTable* table) {
  if (!table) return false;
  if (table->LayoutRead) return true;
  // Types 0 and 3 are open already; the others open on this first use.
  if (!table->Cursors[0] && !table->Open(table->Type == kDbfAppend || table->Type == kDbfRecreate)) return false;
  if (!ReadDbfLayout(table)) return false;
  table->LayoutRead = true;
  return true;
}

// Rebuilds the layout from the descriptors of the open table, so field pointers held from before
// become invalid.
bool ReadDbfLayout(TDbfTable* table) {
  if (!table || !table->Cursors[0]) return false;
  LayoutFromDescs(table, table->FieldDescs);
  return true;
}

// Does not open the table: before first use it sees only the layout given so far. The type is 0
// when the field is not found.
bool FindDbfField(TDbfTable* table, const unsigned char* name, uint8_t& type) {
  type = 0;
  if (!table) return false;
  PStr upper;
  DbfName(name, upper);
  PStrTerminate(upper);
  const TDbfField* f = FieldOf(table, upper.Chars());
  if (!f) return false;
  type = f->Type;
  return true;
}

// Adds a field at the end, so the order of calls becomes the order of columns. A name already
// present is refused, ignoring case and anything past 31 characters. Only the chain in memory
// changes, and the first use replaces it with the file's layout, so fields have to be added before
// the table opens.
bool AddDbfField(TDbfTable* table, const unsigned char* name, uint8_t type, uint8_t width, uint8_t decimals) {
  uint8_t found = 0;
  if (!table || FindDbfField(table, name, found)) return false;
  PStr upper;
  DbfName(name, upper);
  TDbfField** tail = &table->Layout;
  while (*tail) tail = &(*tail)->Next;
  *tail = NewDbfField(std::string(upper.View()).c_str(), type, width, decimals);
  return true;
}

bool CheckDbfLayout(TDbfTable*) { return true; }

// Opens the table if needed. 0 stands for an empty table as well as for a null table or a failed
// open.
int32_t GetDbfRecordCount(TDbfTable* table) {
  if (!EnsureDbfOpen(table)) return 0;
  return static_cast<int32_t>(GetRecordCount(table));
}

bool SetDbfReadPosition(TDbfTable* table, int32_t n) {
  if (!table) return false;
  // Rewinding a table not opened yet only stores the position, so it does not create or empty the
  // file.
  if (!table->LayoutRead && !table->Cursors[0] && n <= 0) {
    table->ReadPosition = n;
    return true;
  }
  // The position just past the last row is allowed: with 5 records, 5 is accepted and the next
  // read answers false, while 6 is refused.
  if (n > GetDbfRecordCount(table)) return false;
  table->ReadPosition = n;
  return true;
}

// Reads the row at ReadPosition without moving on. A position below 0 or past the last row gives
// false and a null record.
bool ReadDbfRecordAt(TDbfTable* table, TDbfRec*& record) {
  record = nullptr;
  if (!table || table->ReadPosition < 0 || table->ReadPosition >= GetDbfRecordCount(table)) return false;
  record = RecordAt(table, table->ReadPosition);
  return record != nullptr;
}

bool ReadNextDbfRecord(TDbfTable* table, TDbfRec*& record) {
  if (!ReadDbfRecordAt(table, record)) return false;
  // The record remembers its own row before the position advances: the first read sets DbfPosition
  // to 0 and ReadPosition to 1. UpdateDbfRecord can thus return to the right row later.
  record->DbfPosition = table->ReadPosition++;
  return true;
}

bool AppendDbfRecord(TDbfTable* table, TDbfRec* record) {
  if (!table || !record) return false;
  // The count before the insert is the index of the new row: with rows 0 to 4 present it is 5. The
  // call also opens the table, which is why LayoutRead is tested after it.
  int32_t count = GetDbfRecordCount(table);
  if (!table->LayoutRead || table->Insert(record) != 0) return false;
  InvalidateView(table);
  record->DbfPosition = count;
  // The position is left on the new row, so ReadNextDbfRecord would return the appended record
  // itself.
  table->ReadPosition = count;
  return true;
}

// Moves the main cursor to row n and overwrites that record. It steps from the start of the table,
// so the cost grows with n.
bool RewriteDbfRecordAt(TDbfTable* table, int32_t n, TDbfRec* record) {
  if (!EnsureDbfOpen(table) || !record || n < 0) return false;
  DbeCursor* c = table->Cursors[0];
  if (!CheckTableResult(table, DbeSetToBegin(c))) return false;
  // The cursor starts before the first record, so row n takes n + 1 steps: row 2 is reached after
  // three. The null buffers mean that the step only moves and fetches nothing.
  for (int32_t i = 0; i <= n; ++i) {
    uint16_t code = DbeGetNextRecord(c, false, nullptr, nullptr);
    // A row past the end answers false without a message; other failures go through
    // CheckTableResult.
    if (code == kDbeErrEof) return false;
    if (!CheckTableResult(table, code)) return false;
  }
  FreeCursorBuffer(record);
  bool ok = WriteRecordThroughCursor(table, record, false) == 0;
  InvalidateView(table);
  return ok;
}

bool UpdateDbfRecord(TDbfTable* table, TDbfRec* record) {
  if (!table || !record) return false;
  // A record that was not read in sequence or appended has no row of its own and takes the table's
  // current ReadPosition, which it then keeps.
  if (record->DbfPosition == -1) record->DbfPosition = table->ReadPosition;
  return RewriteDbfRecordAt(table, record->DbfPosition, record);
}

// An empty record with no values and no row. The caller owns it until it hands it on.
TDbfRec* NewDbfRecord() {
  auto* r = new TDbfRec;
  if (!r->InitFields()) {
    delete r;
    return nullptr;
  }
  return r;
}

// Gives the record a value for each layout field: zero for numbers, today for dates, and empty
// text or false from the zeroed buffer. Changed stays false, since PutDbfValue does not set it.
TDbfRec* NewDbfRecordWithDefaults(TDbfTable* table) {
  if (!EnsureDbfOpen(table)) return nullptr;
  TDbfRec* r = NewDbfRecord();
  if (!r) return nullptr;
  for (const TDbfField* f = table->Layout; f; f = f->Next) {
    PStr name(f->Name);
    if (ValueOf(r, name)) continue;
    unsigned char buffer[256] = {};
    if (f->Type == kDbfNumber) trw::ExtendedToBytes(0, buffer);
    if (f->Type == kDbfDate) {
      DayNum today = TodayDayNum();
      memcpy(buffer, &today, sizeof today);
    }
    PutDbfValue(r, name, buffer, f->Type);
  }
  return r;
}

// Sorting moves rows, so the current record is dropped before it and the view invalidated after
// it. Records read earlier still carry their old DbfPosition, and updating one of them would hit
// whatever row now stands there.
bool SortDbfTable(TDbfTable* table, const char* const* names, int last) {
  if (!EnsureDbfOpen(table)) return false;
  table->DropCurrent();
  bool ok = SortDbaseTable(table, names, last);
  InvalidateView(table);
  return ok;
}

//--- Values

bool PutDbfValue(TDbfRec* record, const unsigned char* name, const void* buffer, uint8_t type) {
  if (!record || !record->Values) return false;
  // An existing value is overwritten in place, so a name occurs once in the list. Changed is left
  // alone, which lets InitFromCursor fill a record without marking it as edited.
  if (TTypedValue* v = ValueOf(record, name)) return v->Assign(buffer, type);
  TTypedValue* v = TTypedValue::Create(name, type);
  if (!v) return false;
  // A new value enters the list only after it accepted the data; a refused one is deleted here.
  if (!v->Assign(buffer, type)) {
    delete v;
    return false;
  }
  record->Values->Insert(v);
  return true;
}

// Copies a value out; the buffer must suit the type: 10 bytes for a number, a DayNum for a date,
// up to 256 bytes for a text. A missing value still fills the buffer, with 0, 1 January 1980, an
// empty text or false, and the answer is false.
bool TakeDbfValue(TDbfRec* record, const unsigned char* name, void* buffer, uint8_t type) {
  if (TTypedValue* v = ValueOf(record, name)) {
    uint8_t wanted = type;
    return v->GetValue(buffer, wanted);
  }
  switch (type) {
    case kDbfNumber: trw::ExtendedToBytes(0, static_cast<unsigned char*>(buffer)); break;
    case kDbfDate: memcpy(buffer, &kDbfDefaultDate, sizeof kDbfDefaultDate); break;
    default: static_cast<unsigned char*>(buffer)[0] = 0; break;
  }
  return false;
}

// The way for callers to edit a record: it normalises the name and sets Changed, but only when the
// value was accepted.
bool SetDbfFieldValue(TDbfRec* record, const unsigned char* name, const void* buffer, uint8_t type) {
  PStr upper;
  DbfName(name, upper);
  if (!PutDbfValue(record, upper, buffer, type)) return false;
  record->Changed = true;
  return true;
}

bool GetDbfFieldValue(TDbfRec* record, const unsigned char* name, void* buffer, uint8_t type) {
  PStr upper;
  PStrUpper(name ? name : PStr().b, upper);
  return TakeDbfValue(record, upper, buffer, type);
}

bool SetDbfNumber(TDbfRec* record, const char* name, double value) {
  unsigned char b[10];
  trw::ExtendedToBytes(value, b);
  return SetDbfFieldValue(record, PStr(name), b, kDbfNumber);
}

bool SetDbfText(TDbfRec* record, const char* name, const unsigned char* value) {
  // A null text is stored as an empty one.
  return SetDbfFieldValue(record, PStr(name), value ? value : PStr().b, kDbfChar);
}

bool SetDbfDate(TDbfRec* record, const char* name, DayNum value) {
  return SetDbfFieldValue(record, PStr(name), &value, kDbfDate);
}

bool SetDbfLogical(TDbfRec* record, const char* name, bool value) {
  unsigned char b = value ? 1 : 0;
  return SetDbfFieldValue(record, PStr(name), &b, kDbfLogical);
}

// The value is written even on failure: a missing field gives 0 and false.
bool GetDbfNumber(TDbfRec* record, const char* name, double& value) {
  unsigned char b[10] = {};
  bool ok = GetDbfFieldValue(record, PStr(name), b, kDbfNumber);
  value = static_cast<double>(trw::ExtendedFromBytes(b));
  return ok;
}

bool GetDbfText(TDbfRec* record, const char* name, PStr& value) {
  value = PStr();
  // The text is written straight into the PStr, length byte first, so its 256 bytes serve as the
  // buffer.
  return GetDbfFieldValue(record, PStr(name), value.b, kDbfChar);
}

bool GetDbfDate(TDbfRec* record, const char* name, DayNum& value) {
  // For a missing field the caller's variable is overwritten with 1 January 1980, so a preset
  // kNoDate does not survive; the result has to be tested.
  return GetDbfFieldValue(record, PStr(name), &value, kDbfDate);
}

bool GetDbfLogical(TDbfRec* record, const char* name, bool& value) {
  unsigned char b = 0;
  bool ok = GetDbfFieldValue(record, PStr(name), &b, kDbfLogical);
  value = b != 0;
  return ok;
}

//--- Field descriptions

TDbFieldInfo::TDbFieldInfo(const unsigned char* name) { Name = NewHeapPStr(name); }

TDbFieldInfo::~TDbFieldInfo() {
  delete Object;
  DisposeHeapPStr(Name);
}

void TDbFieldInfo::SetObject(TBaseObj* object) {
  // The description owns its object and deletes the former one. The comparison keeps it from
  // deleting the very object being set again.
  if (object != Object) delete Object;
  Object = object;
}

void GetDbfFieldName(const TDbFieldInfo* info, PStr& name) { PStrFromHeap(info ? info->Name : nullptr, name); }

// Returns a new list that the caller owns, empty for a null table. The result of opening is not
// tested, so when the open fails, a layout given beforehand is still listed.
TItemList* DbfFieldInfoList(TDbfTable* table) {
  auto* list = new TItemList(10, 10);
  EnsureDbfOpen(table);
  for (const TDbfField* f = table ? table->Layout : nullptr; f; f = f->Next) {
    auto* info = new (std::nothrow) TDbFieldInfo(PStr(f->Name));
    if (!info) break;
    info->Type = f->Type;
    info->Width = f->Width;
    info->Decimals = f->Decimals;
    list->Insert(info);
  }
  return list;
}

int32_t FindDbFieldInfo(TItemList* list, const unsigned char* name) {
  if (!list || !name) return -1;
  for (int32_t i = 0; i < list->Count; ++i) {
    auto* info = dynamic_cast<TDbFieldInfo*>(static_cast<TBaseObj*>(list->At(i)));
    // A description without a name is compared as an empty one. The length bytes must agree as
    // well as the comparison, and the first match wins.
    if (info && PStrCompare(info->Name ? info->Name : PStr().b, name) == 0 &&
        (info->Name ? info->Name[0] : 0) == name[0])
      return i;
  }
  return -1;
}

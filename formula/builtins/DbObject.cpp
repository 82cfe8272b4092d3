// The dBASE table object of programs and its argument groups 19 (an optional
// file) and 42 (a field, its value, width and decimals). Records, layouts and
// the file itself are the dBASE table layer's; this object keeps the table,
// the changed switch and the language's errors.
#include "formula/builtins/DbObject.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Dates.h"
#include "core/FileUtils.h"
#include "core/Numbers.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/DbfTable.h"
#include "database/ProgramSettings.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ObjectMembers.h"
#include "formula/builtins/ProgramDb.h"
#include "formula/builtins/SqlObject.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"

using namespace builtins;
using trw::UiText;

bool DbfWriteEnabled() { return SettingsWord(ReportingBlock, kReportFlagsByte) & kDbfWriteFlag; }

namespace {

// One bit for each type code. A code of 32 or more would shift out of range, so the checks in
// FieldDefaults and CompileField test for that before they shift.
constexpr uint32_t kFieldTypes =
    (1u << kTypeNumber) | (1u << kTypeString) | (1u << kTypeDate) | (1u << kTypeLogical);

// Group 42: a field, its value and the width and decimals for a new field.
struct TFieldArgs {
  unsigned char name[256];
  unsigned char value[256];
  uint8_t type;
  // Both stay long double while the arguments are read, so that -1 can mean "not given".
  // FieldDefaults replaces that mark, and WriteField narrows the two to bytes.
  long double width, decimals;
};

void ReportText(TModuleBase* module, uint16_t text) { RunError(module, UiText(text).c_str()); }

std::string Upper(std::string s) {
  // The cast to uint8_t keeps letters above 127 from reaching the table as negative codes.
  for (char& c : s) c = char(CharUpper1251(uint8_t(c)));
  return s;
}

// The name as the table takes it: "DBF" added, a relative name in the data folder.
std::string TableFileName(const unsigned char* file) {
  // Byte 0 is the length and the text starts at byte 1. "STOCK" becomes "STOCK.DBF" and then the
  // data folder's path with that name; an absolute name that has an extension passes unchanged.
  std::string name(reinterpret_cast<const char*>(file + 1), file[0]);
  if (!HasExtension(name)) name = AddDefaultExt(name, "DBF");
  if (!IsAbsolutePath(name)) name = AddBackslash(GetDataDir()) + name;
  return name;
}

// The files are reached through the program database connection, as the
// language's other tables are.
TDbfTable* MakeTable(const std::string& name, bool create) {
  // The caller owns the table it gets. Without a program database connection the result is null,
  // and OpenFile, ReopenTable and DeleteRecord each handle that.
  DbeDatabase* db = ProgramDbHandle();
  return db ? NewDbfTable(db, PStr(std::string_view(name)).b, create ? kDbfRecreate : kDbfAppend) : nullptr;
}

// The file again after a sort or a deletion, with its layout read, as an opening gives it.
TDbfTable* ReopenTable(const std::string& name) {
  TDbfTable* table = MakeTable(name, false);
  if (table && !EnsureDbfOpen(table)) {
    delete table;
    table = nullptr;
  }
  return table;
}

void SetResult(TTypedValue* result, const void* data, uint8_t type) {
  // A caller that wants no value passes null, as the DBF statements do.
  if (!result) return;
  result->SetType(type);
  result->Assign(data, type);
}

// The value of a field as the table holds it, by the layout's type.
bool FieldValue(TDbfTable* table, TDbfRec* record, const unsigned char* name, unsigned char* v, uint8_t& type) {
  if (!FindDbfField(table, name, type)) return false;
  GetDbfFieldValue(record, name, v, type);
  return true;
}

}  // namespace

//--- The object

TDbObject::~TDbObject() { TDbObject::Close(); }

// The settings switch is read again on each call, so turning it off also stops writing to a table
// that is already open.
bool TDbObject::CanWrite() const { return DbfWriteEnabled() && table_; }

void TDbObject::DropTable() {
  delete table_;
  table_ = nullptr;
}

bool TDbObject::Close() {
  // The filled record has to go out before DropTable, which deletes the table it would be appended
  // to.
  if (CanWrite() && table_->Current && table_->Current->Changed) AppendDbfRecord(table_, table_->Current);
  DropTable();
  changed_ = false;
  return true;
}

// Turns a member number of the language into the position CallMethod switches on: 13 gives 3 and
// 47 gives 15. An unknown number gives 0. The DBF statements skip this step and pass positions
// directly.
int TDbObject::MethodIndex(int32_t n) {
  static const int16_t kMembers[][2] = {{1, 1},   {2, 2},   {13, 3},  {14, 4},  {15, 5},
                                        {16, 6},  {17, 7},  {18, 8},  {19, 9},  {20, 10},
                                        {21, 11}, {22, 12}, {23, 13}, {26, 14}, {47, 15}};
  for (auto& m : kMembers)
    if (m[0] == n) return m[1];
  return 0;
}

// A table cannot be copied from another object: any object given is refused with an error, and
// only null passes.
bool TDbObject::CopyFrom(TFormulaObject* other) {
  if (!other) return true;
  ReportRunErrorNoModule(PStr(std::string_view(UiText(14734))).b);
  return false;
}

// Moves the table instead of sharing it, since each table has one owner that deletes it. The
// source is left closed. An object of another type, or this object itself, changes nothing and
// still counts as success.
bool TDbObject::SameType(TFormulaObject* other) {
  auto* o = dynamic_cast<TDbObject*>(other);
  if (!o || o == this) return true;
  // Writes a pending record and frees the old table before the pointer is overwritten.
  Close();
  table_ = o->table_;
  changed_ = o->changed_;
  o->table_ = nullptr;
  o->changed_ = false;
  return true;
}

// Two objects are equal when both are open on the same expanded, capitalized file name. A closed
// object equals nothing, not even itself.
bool TDbObject::Equals(const TFormulaObject* other) const {
  auto* o = dynamic_cast<const TDbObject*>(other);
  return o && table_ && o->table_ && FileName() == o->FileName();
}

std::string TDbObject::FileName() const {
  return table_ ? Upper(ExpandPath(table_->TableName.View())) : std::string();
}

bool TDbObject::OpenFile(TModuleBase* module, const unsigned char* file, bool create) {
  // With writing off, a creation does nothing and succeeds. It returns before Close, so a table
  // already open stays open.
  if (create && !DbfWriteEnabled()) return true;
  std::string name = TableFileName(file);
  // Also resets the changed switch, so it tells only of the file opened next.
  Close();
  table_ = MakeTable(name, create);
  // Without a connection the object stays closed but the call succeeds; later methods then act as
  // on a closed table.
  if (!table_) return true;
  if (IsTraceOn()) TraceText(module, PStr("Open: \"" + FileName() + "\"").b);
  // An existing file gives its layout now, so that fields are checked against it.
  if (!create && FileExistsFF(name) && !EnsureDbfOpen(table_)) {
    // Leaves the object closed, not holding a table whose layout could not be read. A missing file
    // does not come here: it keeps its table, and WriteField can still add fields to it.
    DropTable();
    ReportText(module, 14661);
    return false;
  }
  return true;
}

bool TDbObject::Require(TModuleBase* module) {
  if (table_) return true;
  ReportText(module, 14661);
  return false;
}

bool TDbObject::ReadNextRecord(TModuleBase* module, int failText) {
  // The old record goes before the read, so that after a failure it does not pass for the current
  // one. The table must be open: callers check that first.
  table_->DropCurrent();
  if (ReadNextDbfRecord(table_, table_->Current)) return true;
  ReportText(module, failText);
  return false;
}

bool TDbObject::ReadField(TModuleBase* module, const unsigned char* rawName, TTypedValue* result) {
  if (!Require(module)) return false;
  PStr name;
  memcpy(name.b, rawName, size_t(rawName[0]) + 1);
  // Shortens the name to 31 characters by changing only its length byte; the bytes behind it no
  // longer count.
  if (name.b[0] > 31) name.b[0] = 31;
  // Without a current record the next one is read first, so a program can ask for a field straight
  // after opening the file.
  if (!table_->Current && !ReadNextRecord(module)) return false;
  unsigned char v[256] = {};
  uint8_t type = 0;
  if (!FieldValue(table_, table_->Current, name.b, v, type)) {
    ReportNoDbField(module, name.b);
    return false;
  }
  SetResult(result, v, type);
  return true;
}

// Sets a field of the current record, or adds the field to the layout while that is still being
// built. CallMethod gets here only when CanWrite holds, so the table is not checked again.
bool TDbObject::WriteField(TModuleBase* module, const void* raw) {
  auto* a = static_cast<const TFieldArgs*>(raw);
  uint8_t type = 0;
  if (FindDbfField(table_, a->name, type)) {
    // A field already in the layout keeps its type, and the value must match it. The given width
    // and decimals are ignored in this case.
    if (type != a->type) {
      ReportTypeMismatch(module);
      return false;
    }
  } else {
    uint8_t width = 0, decimals = 0;
    // Width and decimals are stored as bytes, so a value that does not fit is reported here,
    // before the layout is touched.
    if (!CheckByteValue(module, width, a->width) || !CheckByteValue(module, decimals, a->decimals)) return false;
    // The file is open already: a field it lacks would never reach it.
    if (table_->LayoutRead) {
      ReportNoDbField(module, a->name);
      return false;
    }
    AddDbfField(table_, a->name, a->type, width, decimals);
    CheckDbfLayout(table_);
  }
  if (!table_->Current && !(table_->Current = NewDbfRecord())) return false;
  SetDbfFieldValue(table_->Current, a->name, a->value, a->type);
  changed_ = true;
  return true;
}

bool TDbObject::GoTo(TModuleBase* module, long double x) {
  int32_t n = WholeNumber32(x);
  // Records count from 1 in the language and from 0 in the table: 5 becomes 4, while 0 and
  // negative numbers go to the start. Only the position moves; the current record stays until the
  // next read.
  if (SetDbfReadPosition(table_, n <= 0 ? 0 : n - 1)) return true;
  ReportCannotGoToRecord(module, n < 1 ? 1 : n);
  return false;
}

// Sorts through the SQL object when the program database is active and writing is allowed,
// otherwise through the table layer. The caller must have checked that the table is open.
bool TDbObject::Sort(TModuleBase* module, void* raw) {
  auto* a = static_cast<sqlobj::TNamesArgs*>(raw);
  // Takes over the list and clears the caller's pointer, so the list is freed on every return and
  // RunDbfSort, which deletes what is left after a failure, cannot free it twice.
  std::unique_ptr<std::vector<std::string>> names(a->names);
  a->names = nullptr;
  bool ok = true;
  if (IsProgramDbActive() && CanWrite()) {
    // The engine sorts the file for the SQL object; this object lets it go meanwhile.
    std::string file = FileName();
    // The file name was taken beforehand because FileName is empty once the table is closed.
    Close();
    std::unique_ptr<TSqlObject> sql(TFormulaObject::Create<TSqlObject>(PStr("TempSQLDb").b, kTypeSql));
    sqlobj::TNamesArgs sorted{names.release()};
    ok = sql && sql->OpenFile(module, file.c_str()) && sql->CallMethod(module, &sorted, nullptr, 10);
    // Frees whatever list the call left in the arguments, also when the SQL object could not be
    // made or opened and the call did not take place.
    delete sorted.names;
    // The SQL object must let the file go before this object opens it again.
    sql.reset();
    // The file is reopened after a failed sort too, so the program keeps its table where possible.
    table_ = ReopenTable(file);
    if (!table_) ok = false;
  } else {
    std::vector<std::string> cut;
    // Takes at most 32 names, stops at the first empty one and cuts each to 10 characters, the
    // longest field name dBASE has.
    for (size_t i = 0; names && i < names->size() && i < 32 && !(*names)[i].empty(); ++i)
      cut.push_back((*names)[i].substr(0, 10));
    if (CanWrite()) {
      std::vector<const char*> list;
      for (const std::string& n : cut) {
        uint8_t type = 0;
        if (!FindDbfField(table_, PStr(std::string_view(n)).b, type)) {
          ReportNoDbField(module, PStr(std::string_view(n)).b);
          return false;
        }
        // These pointers lead into the strings of cut, which must not change while the list is in
        // use.
        list.push_back(n.c_str());
      }
      list.push_back(nullptr);
      // The last argument is the index of the last name, not the count: two names and the closing
      // null make a size of 3, which gives 1.
      ok = SortDbfTable(table_, list.data(), int(list.size()) - 2);
      if (!ok) ReportText(module, 14663);
    }
  }
  // Set after the sort because Close on the SQL path has cleared it.
  changed_ = true;
  return ok;
}

// Copies every record except n into a temporary table and puts that file in place of the old one.
// With three records and n = 2, positions 0, 1 and 2 are read, and records 1 and 3 are appended.
bool TDbObject::DeleteRecord(TModuleBase* module, int32_t n) {
  if (!Require(module)) return false;
  int32_t count = GetDbfRecordCount(table_);
  if (n < 1 || n > count) {
    ReportCannotGoToRecord(module, n);
    return false;
  }
  std::string file = FileName();
  std::string temp = AddBackslash(DirPart(file)) + "__DELDBF.DBF";
  // The old table moves to a local owner, so that it can be closed before the replacement or
  // handed back if the copying fails.
  std::unique_ptr<TDbfTable> old(table_);
  table_ = nullptr;
  std::unique_ptr<TDbfTable> copy(MakeTable(temp, true));
  bool ok = copy != nullptr;
  // The copy gets the same fields in the same order before it is opened; the first failure ends
  // this loop and skips the steps that follow.
  for (const TDbfField* f = old->Layout; ok && f; f = f->Next)
    ok = AddDbfField(copy.get(), PStr(f->Name).b, f->Type, f->Width, f->Decimals);
  ok = ok && EnsureDbfOpen(copy.get());
  for (int32_t i = 1; ok && i <= count; ++i) {
    TDbfRec* record = nullptr;
    ok = SetDbfReadPosition(old.get(), i - 1) && ReadDbfRecordAt(old.get(), record);
    if (ok && i != n) ok = AppendDbfRecord(copy.get(), record);
    // Each pass owns the record it read, so it is freed here whether it was copied, left out or
    // only partly read.
    delete record;
  }
  if (ok) {
    // Both tables must be closed before their files are exchanged on disk.
    old.reset();
    copy.reset();
    ok = PutFileInPlace(file, temp, false) && (table_ = ReopenTable(file)) != nullptr;
  }
  if (!ok) {
    ReportText(module, 14838);
    // The copy is closed here so that its file can be deleted below. If the failure came before
    // the exchange, the old table returns to the object; if it came later, the old table is
    // already gone and the object stays closed.
    copy.reset();
    if (!table_) table_ = old.release();
  }
  changed_ = true;
  DeleteFileByName(temp);
  return ok;
}

// Runs in two stages. The first switch holds the methods that do their own checks; those of the
// second need an open table and permission to write.
bool TDbObject::CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) {
  switch (position) {
    case 3: case 4:  // ОТКРЫТЬ, НОВАЯ
      return OpenFile(module, static_cast<const unsigned char*>(args), position == 4);
    case 5: return Close();  // ЗАКРЫТЬ
    case 7: return ReadField(module, static_cast<const unsigned char*>(args), result);  // ПОЛЕ
    case 10: {  // СОРТИРОВКА
      // Sort takes over the names, but a closed table does not reach it, so they are freed here.
      if (!table_) {
        delete static_cast<sqlobj::TNamesArgs*>(args)->names;
        static_cast<sqlobj::TNamesArgs*>(args)->names = nullptr;
        return true;
      }
      return Sort(module, args);
    }
    case 11: SetResultNumber(result, table_ ? GetDbfRecordCount(table_) : 0); return true;   // ВСЕГО
    // ReadPosition counts from 0, the language from 1; 0 therefore means that no table is open.
    case 12: SetResultNumber(result, table_ ? table_->ReadPosition + 1 : 0); return true;   // ТЕКУЩАЯ
    case 13: {  // ФАЙЛ
      // The length of a language string is one byte, so the name is cut to 255 characters.
      PStr name(std::string_view(FileName()).substr(0, 255));
      SetResult(result, name.b, kTypeString);
      return true;
    }
    case 14: return DeleteRecord(module, WholeNumber32(Num(args)));  // УДАЛИТЬ
    case 15: SetResultLogical(result, changed_); return true;         // ИЗМЕНЕНА
    case 9: return !table_ || GoTo(module, Num(args));                // ПЕРЕЙТИ (reading too)
    case 1:  // СЧИТАТЬ
      return !table_ || ReadNextRecord(module, 14664);
  }
  // Without a table or with writing off, the writing methods do nothing and succeed, so a program
  // runs on unchanged.
  if (!CanWrite()) return true;
  switch (position) {
    case 6: return WriteField(module, args);  // ЗАП_ПОЛЕ
    case 2: case 8: {                          // ЗАПИСАТЬ, ЗАМЕНИТЬ
      changed_ = true;
      // With no current record there is nothing to store, and that is not an error.
      if (!table_->Current) return true;
      if (position == 2 ? AppendDbfRecord(table_, table_->Current) : UpdateDbfRecord(table_, table_->Current))
        return true;
      ReportText(module, 14665);
      return false;
    }
  }
  return false;
}

//--- What the list windows ask

int TDbObject::FieldCount() {
  int n = 0;
  if (table_ && EnsureDbfOpen(table_))
    for (const TDbfField* f = table_->Layout; f; f = f->Next) ++n;
  return n;
}

// The result points into the table's own layout, so it must not be kept after the table is closed
// or replaced.
const TDbfField* TDbObject::Field(int n) {
  if (!table_ || n < 1 || !EnsureDbfOpen(table_)) return nullptr;
  // The counter drops before each step: n = 3 moves on twice, and n = 1 returns the first field.
  const TDbfField* f = table_->Layout;
  while (f && --n > 0) f = f->Next;
  return f;
}

int32_t TDbObject::RecordCount() { return table_ ? GetDbfRecordCount(table_) : 0; }

bool TDbObject::ReadRecordAt(TModuleBase* module, int32_t n) {
  if (!Require(module) || !SetDbfReadPosition(table_, n - 1)) return false;
  return ReadNextRecord(module);
}

bool TDbObject::GoToRecord(TModuleBase* module, int32_t n) {
  // A closed table has 0 records, so every n ends here with the message about the record number.
  if (n < 1 || n > RecordCount()) {
    ReportCannotGoToRecord(module, n < 1 ? 1 : n);
    return false;
  }
  return ReadRecordAt(module, n);
}

TDbfRec* TDbObject::CurrentRecord() const { return table_ ? table_->Current : nullptr; }

std::string TDbObject::FieldText(int n) {
  const TDbfField* f = Field(n);
  // Field returns null for a closed table, so table_ can be used once f is known to be set.
  if (!f || !table_->Current) return {};
  unsigned char v[256] = {};
  GetDbfFieldValue(table_->Current, PStr(f->Name).b, v, f->Type);
  PStr text;
  // Text is copied as stored, spaces included; the other types are turned into the form a program
  // writes.
  if (f->Type == kDbfChar) memcpy(text.b, v, size_t(v[0]) + 1);
  else TypedValueToText(v, f->Type, text);
  return std::string(text.View());
}

bool TDbObject::SetFieldText(int n, const std::string& text) {
  const TDbfField* f = Field(n);
  if (!f) return false;
  // Both forms are needed: a text field keeps its outer spaces, while numbers, dates and logical
  // values are read from the trimmed text.
  PStr in(std::string_view(text).substr(0, 255)), trimmed;
  PStrTrim(in, trimmed);
  unsigned char v[256] = {};
  switch (f->Type) {
    case kDbfChar: memcpy(v, in.b, size_t(in.b[0]) + 1); break;
    case kDbfNumber: {
      long double x = 0;
      // Blank text means 0; text that is not a number is refused before the record is touched.
      if (trimmed.b[0] && !PStrToFloat(trimmed.b, x)) return false;
      SetNum(v, x);
      break;
    }
    case kDbfDate: {
      // Blank text and an unreadable date both give kNoDate, so the next line looks at the text
      // again to refuse only the second.
      DayNum d = trimmed.b[0] ? TextToDayNum(trimmed.b) : kNoDate;
      if (trimmed.b[0] && d == kNoDate) return false;
      memcpy(v, &d, sizeof d);
      break;
    }
    case kDbfLogical: {
      bool b = false;
      if (trimmed.b[0] && !ParseLogical(trimmed.b, b)) return false;
      v[0] = b;
      break;
    }
    default: return false;
  }
  // A new record is made only after the text has been read, so a bad entry does not leave an empty
  // record behind. The changed switch waits until StoreCurrent writes the record.
  if (!table_->Current && !(table_->Current = NewDbfRecordWithDefaults(table_))) return false;
  return SetDbfFieldValue(table_->Current, PStr(f->Name).b, v, f->Type);
}

bool TDbObject::NewRecord(TModuleBase* module) {
  if (!Require(module)) return false;
  table_->DropCurrent();
  table_->Current = NewDbfRecordWithDefaults(table_);
  return table_->Current != nullptr;
}

namespace {

// The current record appended or written back at its place, as the windows store it.
bool StoreCurrent(TDbObject& object, TModuleBase* module, bool append) {
  TDbfTable* table = object.Table();
  if (!table) {
    ReportText(module, 14661);
    return false;
  }
  if (!table->Current) return false;
  // Permission is tested first, so with writing off nothing is tried and the user gets the same
  // message as for a failed write.
  bool ok = object.CanWrite() &&
            (append ? AppendDbfRecord(table, table->Current) : UpdateDbfRecord(table, table->Current));
  if (!ok) {
    ReportText(module, 14665);
    return false;
  }
  object.SetChanged();
  return true;
}

}  // namespace

bool TDbObject::AppendCurrent(TModuleBase* module) { return StoreCurrent(*this, module, true); }
bool TDbObject::RewriteCurrent(TModuleBase* module) { return StoreCurrent(*this, module, false); }

//--- Argument groups

namespace {

using M = TFormulaModule;
using C = TFormulaCompiler;
using B = TCompileBuffer;

// Without parentheses: the module's own source name with the extension DBF.
void DefaultFile(TModuleBase* module, unsigned char* file) {
  PStr source;
  GetSourceName(module, source);
  // "REPORT.TXT" gives "REPORT.DBF". The folder is dropped, so OpenFile later places the file in
  // the data folder. Without a module the name is empty.
  PStr name(module ? ReplaceExt(FileNamePart(source.View()), "DBF") : std::string());
  memcpy(file, name.b, 256);
}

//--- 19: nothing, or "(" file ")"
bool InterpretFile(TModuleBase* context, void* args) {
  auto* file = static_cast<unsigned char*>(args);
  M* m = TextModule(context);
  if (!m) return false;
  if (!TryChar(m, '(')) {
    DefaultFile(m, file);
    return true;
  }
  return EvalArgOfType(m, file, kTypeString) && ExpectChar(m, ')');
}

bool CompileFile(C* c, B* b) {
  // The byte tells LoadFile whether a name follows. An omitted name is not compiled in: it is
  // worked out at run time from the running module.
  if (!TryChar(c, '(')) return b->AppendByte(0);
  return b->AppendByte(1) && CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ')');
}

bool LoadFile(TModuleBase* context, void* args) {
  auto* file = static_cast<unsigned char*>(args);
  const uint8_t* given = TakeCode(context, 1);
  if (!given) return false;
  if (*given) return LoadValue(context, file, 256, kTypeString);
  DefaultFile(context, file);
  return true;
}

//--- 42: "(" name, value [, width [, decimals]] ")"

bool TakesWidth(uint8_t type) { return type == kTypeNone || type == kTypeNumber || type == kTypeString; }
// Type none means the type is not known until run time, so width and decimals must be accepted for
// it as well.
bool TakesDecimals(uint8_t type) { return type == kTypeNone || type == kTypeNumber; }

// Width -1 and decimals below 0 give the type's defaults; a type no field has is refused.
bool FieldDefaults(TModuleBase* module, TFieldArgs& a) {
  if (a.type >= 32 || !(kFieldTypes & (1u << a.type))) {
    ExpectedTypesError(module, kFieldTypes);
    return false;
  }
  if (a.decimals < 0 || a.type != kTypeNumber) a.decimals = 0;
  // A date or logical field takes its fixed width here even if a number was loaded for it.
  if (a.width == -1 || !TakesWidth(a.type)) {
    switch (a.type) {
      case kTypeNumber: a.width = 15; break;
      // A text field holds at least one character: dBASE has no empty field.
      case kTypeString: a.width = a.value[0] ? a.value[0] : 1; break;
      case kTypeDate: a.width = 8; break;
      default: a.width = 1; break;
    }
  }
  return true;
}

bool InterpretField(TModuleBase* context, void* args) {
  auto& a = *static_cast<TFieldArgs*>(args);
  M* m = TextModule(context);
  a.type = 0;
  a.width = -1;
  a.decimals = -1;
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, a.name, kTypeString) || !ExpectChar(m, ',') ||
      !EvalArg(m, a.value, a.type))
    return false;
  // A comma after a date or logical value is not taken here, so the closing parenthesis check
  // refuses it.
  if (TakesWidth(a.type) && TryChar(m, ',')) {
    unsigned char v[16] = {};
    if (!EvalNumberArg(m, v)) return false;
    a.width = Num(v);
    if (TakesDecimals(a.type) && TryChar(m, ',')) {
      if (!EvalNumberArg(m, v)) return false;
      a.decimals = Num(v);
    }
  }
  return ExpectChar(m, ')') && FieldDefaults(m, a);
}

bool CompileField(C* c, B* b) {
  uint8_t type = 0;
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',') ||
      !CompileExpr(c, b, type))
    return false;
  // An unknown type passes, since LoadField can check the real value when the program runs.
  if (type != kTypeNone && (type >= 32 || !(kFieldTypes & (1u << type)))) {
    ReportPossibleType(c, kFieldTypes);
    return false;
  }
  if (IsStringKind(type)) type = kTypeString;
  // The order in the code is name, value, type byte, width, decimals; LoadField must read it in
  // the same order.
  if (!b->AppendByte(type)) return false;
  if (TakesWidth(type)) {
    bool width = TryChar(c, ',');
    // An omitted number is written as -1, so how many numbers follow depends on the type byte
    // alone.
    if (!(width ? CompileExprOfType(c, b, kTypeNumber) : EmitNumber(c, b, -1))) return false;
    if (TakesDecimals(type)) {
      bool decimals = width && TryChar(c, ',');
      if (!(decimals ? CompileExprOfType(c, b, kTypeNumber) : EmitNumber(c, b, -1))) return false;
    }
  }
  return ExpectChar(c, ')');
}

bool LoadField(TModuleBase* context, void* args) {
  auto& a = *static_cast<TFieldArgs*>(args);
  a.width = a.decimals = -1;
  if (!LoadValue(context, a.name, 256, kTypeString) || !LoadAny(context, a.value, a.type)) return false;
  const uint8_t* compiled = TakeCode(context, 1);
  if (!compiled) return false;
  if (IsStringKind(a.type)) a.type = kTypeString;
  if (*compiled && *compiled != a.type) {
    ReportTypeMismatch(context);
    return false;
  }
  // The compiled type decides what is read, not the type of the value. If the type was unknown and
  // the value is a date, both numbers are still in the code and must be taken; FieldDefaults then
  // sets the width to 8 and the decimals to 0.
  if (TakesWidth(*compiled) && !LoadNumber(context, a.width)) return false;
  if (TakesDecimals(*compiled) && !LoadNumber(context, a.decimals)) return false;
  return FieldDefaults(context, a);
}

TFormulaObject* MakeDbObject(const unsigned char* name, uint8_t type) {
  return TFormulaObject::Create<TDbObject>(name, type);
}

}  // namespace

bool builtins::RegisterDbObject() {
  RegisterObjectType(kTypeDb, MakeDbObject);
  // The last argument is the size of the group's argument buffer: one string here, the whole
  // structure for group 42.
  return RegisterArgGroup(19, InterpretFile, CompileFile, LoadFile, 256) &&
         RegisterArgGroup(42, InterpretField, CompileField, LoadField, sizeof(TFieldArgs));
}

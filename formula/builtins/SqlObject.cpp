// The SQL and table object of programs, its argument groups and the built-ins
// that make one (SQL_ОТКРЫТЬ, SQL_СОЗДАТЬ, SQL_ЗАПРОС, SQL_КЛОНИРОВАТЬ).
//
// Everything goes through the program database connection and the engine's
// cursors, so a program's table takes part in the engine's locks like any
// other: a write that meets another workstation's lock waits the engine's
// retry time and is then reported, never forced. The SQL texts the object
// builds itself (CREATE TABLE, ALTER TABLE) take names from the program only
// as plain identifiers and a quoted file name without quotes inside.
#include "formula/builtins/SqlObject.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/Dates.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/DbCatalogue.h"
#include "dbengine/SqlTokens.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ListObject.h"
#include "formula/builtins/ProgramDb.h"
#include "formula/builtins/ReadObject.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/ObjectNames.h"

using namespace builtins;
using trw::UiText;
using sqlobj::TFieldInfo;

namespace sqlobj {

// Group 52: file, index, driver code (0 dBASE, 1 Paradox, 2 by extension).
struct TOpenArgs {
  unsigned char file[256];
  unsigned char index[256];
  uint8_t driver;
};

// Flags of a field of a new table.
constexpr uint32_t kFlagKey = 0x10000, kFlagAutoInc = 0x20000, kFlagInteger = 0x40000,
                   kFlagDecimal = 0x80000, kFlagNoKey = 0x100000;
// Width and decimals of 255 mean "not given"; FieldTypeText writes missing decimals as 0. The
// flags join the marks behind the name (key, no key) with the number kind (counter, integer,
// decimal).
struct TNewField {
  std::string name;
  uint8_t type = 0, width = 255, decimals = 255;
  uint32_t flags = 0;
};
// Group 53: file and the fields (heap, freed by the run).
struct TCreateArgs {
  unsigned char file[256];
  std::vector<TNewField>* fields;
};

}  // namespace sqlobj

using namespace sqlobj;

namespace {

// Groups 54 and 62: a field name and a value.
struct TFieldValueArgs {
  // The type says how the value bytes are to be read. PutFieldValue takes the value just when this
  // type equals the field's language type, without converting.
  unsigned char name[256];
  unsigned char value[256];
  uint8_t type;
};
// Group 55: a field to add.
struct TAddFieldArgs {
  unsigned char name[256];
  uint8_t type, width, decimals;
  uint32_t flags;
};
// Group 56: a heap text (freed by the run).
struct TTextArgs {
  char* text;
};
// Group 141: conditions of НАЙТИ_ПОЗ.
struct TCondition {
  // AddCondition fills the name, mode, type and value while the arguments are read. The field
  // number stays 0 until FindPos looks the name up in the open table.
  std::string name;
  int field = 0;
  uint8_t mode = 0;  // 0 equal, 1 unequal, 2 equal as a pattern
  uint8_t type = 0;
  unsigned char value[256] = {};
};
// The vector is on the heap and passes to FindPos, which takes the pointer out of the record
// before its first check, so it is freed on each way out.
struct TCondArgs {
  std::vector<TCondition>* conds;
};
// Group 148: the object to clone.
struct TCloneArgs {
  // Not owned: cloning just reads from it. InterpretObject and LoadObject write a bare pointer at
  // the start of the record, so this member has to stay first.
  TTypedValue* object;
};

std::string StrOf(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Works byte by byte in code page 1251, so Russian letters are raised as well and the length stays
// the same.
std::string UpperText(std::string s) {
  for (char& c : s) c = char(CharUpper1251(uint8_t(c)));
  return s;
}

std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A dot before the last separator belongs to a folder: "C:\A.B\FILE" has no extension. The answer
// comes without the dot and in capitals, "data.db" giving "DB", which is what callers compare
// with.
std::string ExtensionOf(const std::string& file) {
  size_t slash = file.find_last_of("\\/:"), dot = file.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return UpperText(file.substr(dot + 1));
}

// Table names and field names go into the object's own SQL texts: a name is
// letters, digits and "_" only, and a file name holds no double quote.
bool PlainFieldName(const std::string& name) {
  // 0xC0 and above are the Russian letters of code page 1251; 0xA8 and 0xB8 are Ё and ё, which lie
  // outside that range. Blanks, quotes, commas and brackets are refused, so a name cannot end its
  // place in the SQL text.
  if (name.empty() || name.size() > size_t(kDbeMaxName)) return false;
  for (unsigned char c : name)
    if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0 ||
          c == 0xA8 || c == 0xB8))
      return false;
  return true;
}

// The language type and number kind of an engine field; 0 when not supported.
void EngineFieldKind(const DbeFieldDesc& d, uint8_t& type, uint8_t& kind) {
  // The kind picks the member of the value union in GetFieldValue and PutFieldValue: 0 and 1 are
  // 16-bit signed and unsigned, 2 and 3 the same in 32 bits, 4 a double, 5 a BCD number, 6 a
  // counter held in 32 bits. A new kind needs a branch in both, and in DisplayWidth.
  kind = 0;
  switch (d.type) {
    case kFldZString: type = kTypeString; break;
    case kFldDate: type = kTypeDate; break;
    case kFldBool: type = kTypeLogical; break;
    case kFldInt16: type = kTypeNumber; kind = 0; break;
    case kFldInt32: type = kTypeNumber; kind = d.subType == kFldSubAutoInc ? 6 : 2; break;
    case kFldFloat: type = kTypeNumber; kind = 4; break;
    case kFldBcd: type = kTypeNumber; kind = 5; break;
    case kFldTime: type = kTypeTime; break;
    case kFldUInt16: type = kTypeNumber; kind = 1; break;
    case kFldUInt32: type = kTypeNumber; kind = 3; break;
    default: type = 0;
  }
}

constexpr DayNum kNullDate = 29219;  // 1 January 1980: how an empty date field reads

// An engine call guarded: an exception is reported once and answers this code.
constexpr DbeResult kThrew = 11047;
template <class F>
DbeResult Engine(TModuleBase* module, F&& call) {
  // Engine exceptions end here and become an ordinary result code, so the callers can still close
  // cursors, free statements and bring tables back.
  try {
    return call();
  } catch (...) {
    ReportEngineException(module);
    return kThrew;
  }
}
// An exception was reported by Engine already, so kThrew gives false without a second message. The
// other results go to CheckDbConnResult, with the table or file name when there is one.
bool Checked(TModuleBase* module, DbeResult r, const std::string& name = {}) {
  if (r == kThrew) return false;
  return CheckDbConnResult(module, r, name.empty() ? nullptr : name.c_str());
}

void ReportText(TModuleBase* module, uint16_t text) { RunError(module, UiText(text).c_str()); }

void SetResult(TTypedValue* result, const void* data, uint8_t type) {
  // A nil result is allowed and the value is then dropped. The type is set before the value, so
  // that Assign meets a variable of the matching type.
  if (!result) return;
  result->SetType(type);
  result->Assign(data, type);
}
void SetNumberResult(TTypedValue* result, long double x) {
  unsigned char v[10];
  SetNum(v, x);
  SetResult(result, v, kTypeNumber);
}
void SetLogicalResult(TTypedValue* result, bool b) {
  uint8_t v = b;
  SetResult(result, &v, kTypeLogical);
}
void SetStringResult(TTypedValue* result, const std::string& s) {
  // A string of the language has one length byte, so anything longer is cut to 255 characters.
  PStr p(std::string_view(s).substr(0, 255));
  SetResult(result, p.b, kTypeString);
}

}  // namespace

//--- The object

TSqlObject::~TSqlObject() { CloseTable(nullptr); }

// The answer is the position CallMethod switches on, or 0 for a method this type lacks. Global
// method 26, for example, is member 13, УДАЛИТЬ. A new method needs a row here and a case there.
int TSqlObject::MethodIndex(int32_t n) {
  // Global method number -> member number of the type's member table.
  static const int16_t kMembers[][2] = {
      {1, 1},   {2, 2},   {13, 3},  {14, 4},  {15, 5},  {16, 6},  {17, 7},  {18, 8},  {19, 9},
      {20, 10}, {21, 11}, {23, 12}, {26, 13}, {31, 14}, {32, 15}, {33, 16}, {34, 17}, {35, 18},
      {36, 19}, {9, 20},  {37, 21}, {38, 22}, {39, 23}, {40, 24}, {41, 25}, {42, 26}, {45, 27},
      {47, 28}, {48, 29}, {49, 30}, {50, 31}, {51, 32}, {54, 33}};
  for (auto& m : kMembers)
    if (m[0] == n) return m[1];
  return 0;
}

// Some callers come here after finding the handle nil themselves: they use it for the message and
// the false it then returns.
bool TSqlObject::RequireConnection(TModuleBase* module) {
  if (ProgramDbHandle()) return true;
  ReportText(module, 22221);
  return false;
}

bool TSqlObject::RequireOpen(TModuleBase* module) {
  // Both are needed: a cursor left over from a connection that is gone does not count as an open
  // table.
  if (cursor_ && ProgramDbHandle()) return true;
  ReportText(module, 14661);
  return false;
}

bool TSqlObject::IsDbase() const { return cursor_ && strcmp(props_.tableType, "DBASE") == 0; }

void TSqlObject::Trace(TModuleBase* module, const char* what, const std::string& name) {
  if (trace_ && IsTraceOn()) TraceSql(module, std::string(what) + "\"" + name + "\"");
}

bool TSqlObject::CloseTable(TModuleBase* module) {
  // Closing an object with nothing open succeeds. The table name and the code page mode are left
  // as they are; the cursor, fields, properties, record and changed mark are reset.
  bool ok = true;
  if (cursor_) {
    record_.clear();
    fields_.clear();
    props_ = DbeCursorProps{};
    DbeCursor* c = cursor_;
    // The member is cleared before the engine is called, so a close that fails or throws is not
    // tried again on the same cursor by the destructor.
    cursor_ = nullptr;
    DbeResult r = Engine(module, [&] { return DbeCloseCursor(c); });
    ok = r == kDbeOk || (r != kThrew && CheckDbConnResult(module, r, nullptr));
  }
  ClearRecord();
  changed_ = false;
  return ok;
}

void TSqlObject::ClearRecord() {
  // The buffer keeps its size and is just zeroed. Two marks describe it from then on: loaded_ says
  // it holds a record, and newRecord_ that this record was started by the program and is not yet
  // in the table.
  std::fill(record_.begin(), record_.end(), 0);
  recProps_ = DbeRecProps{};
  newRecord_ = loaded_ = false;
}

void TSqlObject::NameFields() {
  for (TFieldInfo& f : fields_) {
    // Names are built again from the engine's own description and not from f.name, so a change of
    // code page can call this repeatedly without converting a name twice. Mode 1 leaves the bytes
    // as stored.
    char name[kDbeMaxName + 2] = {};
    snprintf(name, sizeof name, "%s", f.desc.name);
    if (codePage_ == 2) {
      CStrDosToWin(name);
    } else if (codePage_ == 0 && cursor_) {
      bool lost = false;
      DbeNativeToAnsi(cursor_, name, &lost);
    }
    // Stored in capitals, because FieldIndex and ReportedField raise the name they are given and
    // then compare byte for byte.
    f.name = UpperText(name);
  }
}

bool TSqlObject::ReadProps(TModuleBase* module) {
  // The old description is dropped first, so a failed read cannot leave the fields of a former
  // cursor beside the new one.
  record_.clear();
  fields_.clear();
  std::vector<DbeFieldDesc> descs;
  DbeResult r = Engine(module, [&] {
    DbeResult x = DbeGetCursorProps(cursor_, &props_);
    return x ? x : DbeGetFieldDescs(cursor_, &descs);
  });
  if (!Checked(module, r, tableName_)) return false;
  for (const DbeFieldDesc& d : descs) {
    TFieldInfo f;
    f.desc = d;
    EngineFieldKind(d, f.langType, f.kind);
    fields_.push_back(f);
  }
  NameFields();
  // The buffer gets the record size of this cursor; reads, inserts and field calls all work on it.
  // ClearRecord then resets the marks.
  record_.assign(props_.recordSize, 0);
  ClearRecord();
  return true;
}

// The former table must be closed before this is called, since cursor_ is simply overwritten
// below. The callers do that, and so also decide what happens to the old table when the opening
// fails.
bool TSqlObject::OpenTable(TModuleBase* module, const std::string& table, const std::string& index,
                           const std::string& driver) {
  DbeDatabase* db = ProgramDbHandle();
  if (!db) return RequireConnection(module);
  DbeOpenArgs a;
  a.driver = driver.empty() ? nullptr : driver.c_str();
  a.indexName = index.empty() ? nullptr : index.c_str();
  a.translate = false;  // texts as stored: the code page mode converts them
  DbeCursor* c = nullptr;
  if (!Checked(module, Engine(module, [&] { return DbeOpenTable(db, table.c_str(), a, &c); }), table)) return false;
  cursor_ = c;
  // A Paradox table opened without an index reads in the order of its key.
  if (index.empty() && driver != "DBASE" && ExtensionOf(table) != "DBF")
    DbeSwitchToIndex(c, "", 0, false);
  // A name with a drive or a leading backslash is taken as complete and put in capitals. A name
  // such as A.DBF is completed by the engine from the database; if that fails, it stays as given.
  if (table.find(':') != std::string::npos || (!table.empty() && table[0] == '\\')) {
    tableName_ = UpperText(table);
  } else {
    std::string full;
    tableName_ = DbeFullTableName(db, table.c_str(), a.driver, &full) == kDbeOk ? full : table;
  }
  // Without its properties the cursor is of no use, so the object is closed again and not left
  // half open.
  if (!ReadProps(module)) {
    CloseTable(module);
    return false;
  }
  Trace(module, "Open: ", tableName_);
  changed_ = false;
  return true;
}

// Used to bring a table back after work that needs it closed. No index is passed on, so an index
// chosen earlier is not in force afterwards, and the table opens with no record loaded.
bool TSqlObject::Reopen(TModuleBase* module, const std::string& name, const std::string& driver) {
  return OpenTable(module, name, {}, driver);
}

bool TSqlObject::OpenForm(TModuleBase* module, const TOpenArgs& args) {
  // Checked before the old table is closed: without a connection the call fails and the object
  // keeps what it had.
  if (!RequireConnection(module)) return false;
  std::string file = StrOf(args.file);
  // Driver code 2 goes by the extension: DB is Paradox, and anything else, a missing extension
  // included, is dBASE.
  std::string driver = args.driver == 0 ? "DBASE" : args.driver == 1 ? "PARADOX"
                       : ExtensionOf(file) == "DB" ? "PARADOX" : "DBASE";
  CloseTable(module);
  return OpenTable(module, file, StrOf(args.index), driver);
}

bool TSqlObject::OpenFile(TModuleBase* module, const char* name) {
  // The message goes out by the call that needs no module.
  if (!ProgramDbHandle()) {
    ReportRunErrorNoModule(PStr(std::string_view(UiText(22221))).b);
    return false;
  }
  CloseTable(module);
  return OpenTable(module, name, {}, ExtensionOf(name) == "DB" ? "PARADOX" : "DBASE");
}

// Builds the type part of a column for CREATE TABLE and ALTER TABLE. A number of width 10 with no
// decimals given ends in "(10,0)", a string of width 20 in "(20)"; counters and integers take no
// size. An empty answer means the type cannot be a column, and the callers refuse the field.
std::string TSqlObject::FieldTypeText(uint8_t type, uint8_t width, uint8_t decimals, uint32_t flags) {
  switch (type) {
    case kTypeNumber:
      if (flags & kFlagAutoInc) return UiText(23539);
      if (flags & kFlagInteger) return UiText(23543);
      return UiText(flags & kFlagDecimal ? 23541 : 23523) + "(" + std::to_string(width) + "," +
             std::to_string(decimals == 255 ? 0 : decimals) + ")";
    case kTypeString: return UiText(23522) + "(" + std::to_string(width) + ")";
    case kTypeDate: return UiText(23520);
    case kTypeLogical: return UiText(23519);
    case kTypeTime: return UiText(23521);
    default: return {};
  }
}

bool TSqlObject::CreateTable(TModuleBase* module, const TCreateArgs& args) {
  DbeDatabase* db = ProgramDbHandle();
  if (!db) return RequireConnection(module);
  std::string file = StrOf(args.file);
  // A name without an extension becomes a dBASE table. The extension also decides below whether a
  // primary key can be written.
  if (ExtensionOf(file).empty()) file += ".DBF";
  bool paradox = ExtensionOf(file) == "DB";
  // The file name is put between double quotes in the SQL text, so a quote inside it would end the
  // name early.
  if (file.find('"') != std::string::npos) return Checked(module, kDbeErrInvalidParam, file);
  std::vector<TNewField> none;
  const std::vector<TNewField>& fields = args.fields ? *args.fields : none;
  // Asked before anything is closed or deleted, so a refusal leaves both the object and the file
  // as they were.
  if (!MayWriteTable(module, file)) return false;
  CloseTable(module);
  // Creating replaces a table of the same name, so the old one is deleted first. That there was
  // none is no error.
  DbeResult r = Engine(module, [&] { return DbeDeleteTable(db, file.c_str(), nullptr); });
  if (r != kDbeOk && r != kDbeErrFileNotFound && r != kDbeErrNoSuchTable && !Checked(module, r, file)) return false;
  std::string sql = UiText(23524) + " \"" + file + "\" (";
  std::string keys;
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string name = UpperText(fields[i].name);
    std::string type = FieldTypeText(fields[i].type, fields[i].width, fields[i].decimals, fields[i].flags);
    if (!PlainFieldName(name) || type.empty()) return Checked(module, kDbeErrInvalidFieldName, name);
    sql += (i ? "," : "") + name + " " + type;
    if (fields[i].flags & kFlagKey) keys += (keys.empty() ? "" : ", ") + name;
  }
  // A key is written for Paradox tables alone. Fields A!, B! and C give a key of "A, B"; with no
  // field marked the first one becomes the key, unless it carries the "~" mark.
  if (paradox && !keys.empty())
    sql += "," + UiText(23536) + " (" + keys + ")";
  else if (paradox && !fields.empty() && !(fields[0].flags & kFlagNoKey))
    sql += "," + UiText(23536) + " (" + fields[0].name + ")";
  sql += ")";
  return ExecSql(module, sql) && Reopen(module, file, {});
}

void TSqlObject::FixQuotes(char* text) const {
  if (ProgramDbQuoteOff()) return;
  // Code page 866 has no « and » signs, so a text about to be stored in it gets plain double
  // quotes in their place. In mode 0 this depends on the open table: a dBASE one with the 866
  // language driver.
  bool fix = codePage_ == 2 || (codePage_ == 0 && IsDbase() && strcmp(props_.langDriver, kLangDos866) == 0);
  if (!fix) return;
  // One byte replaces another, so the text keeps its length and can be changed in place.
  for (char* p = text; *p; ++p)
    if (uint8_t(*p) == 171 || uint8_t(*p) == 187) *p = '"';
}

// The text comes by value because FixQuotes changes it; the caller's text stays as it was.
bool TSqlObject::ExecSql(TModuleBase* module, std::string text) {
  DbeDatabase* db = ProgramDbHandle();
  if (!db) return RequireConnection(module);
  if (Trimmed(text).empty()) {
    RunError(module, "Empty SQL");
    return false;
  }
  FixQuotes(text.data());
  // Asked after the quotes were replaced, so the check reads the very text that goes to the
  // engine.
  if (!MayWriteSql(module, text)) return false;
  if (trace_) TraceSql(module, text);
  DbeStatement* st = nullptr;
  DbeCursor* answer = nullptr;
  // Tells the two kinds of failure apart: still false, the statement was not accepted; true, it
  // failed while running. The program gets a different message for each.
  bool prepared = false;
  DbeResult r = Engine(module, [&] {
    DbeResult x = DbeSqlAlloc(db, &st);
    if (!x) x = DbeSqlPrepare(st, text.c_str());
    if (!x) x = DbeSqlSetProp(st, kStmtPropLiveness, 1);
    if (x) return x;
    prepared = true;
    return DbeSqlExec(st, &answer);
  });
  // Freed as soon as the statement has run, on good and bad results alike. The answer cursor goes
  // on being used below without it.
  if (st) DbeSqlFree(st);
  if (!prepared) {
    if (r != kThrew) CheckDbConnResult(module, r, nullptr);
    RunError(module, ("Prepare SQL: " + text).c_str());
    return false;
  }
  if (r != kDbeOk && r != 10027) {
    // Called for its message: the engine's reason is reported first and the text of the statement
    // after it.
    if (Checked(module, r)) {}
    RunError(module, ("Exec SQL: " + text).c_str());
    return false;
  }
  // A statement without an answer leaves the object's own table open and untouched. Just an answer
  // cursor takes the table's place, and the old one is closed no sooner than that.
  if (!answer) return true;
  CloseTable(module);
  cursor_ = answer;
  tableName_.clear();
  if (!ReadProps(module)) {
    CloseTable(module);
    return false;
  }
  DbeSetToBegin(cursor_);
  // Set after CloseTable, which clears the mark: an object filled by an answer counts as changed.
  changed_ = true;
  return true;
}

bool TSqlObject::Query(TModuleBase* module, const char* sql) {
  if (!RequireConnection(module) || !ExecSql(module, sql ? sql : "")) return false;
  // ExecSql leaves the name empty after an answer, so it is taken from the cursor's properties. If
  // the statement gave no answer, a permanent table that was open before keeps its name.
  if (cursor_ && (props_.temporary || tableName_.empty())) tableName_ = props_.tableName;
  return true;
}

bool TSqlObject::Clone(TModuleBase* module, TSqlObject* source) {
  CloseTable(module);
  // Cloning nothing, or an object without a table, is a success that leaves this object closed.
  if (!source || !source->cursor_) return true;
  DbeCursor* c = nullptr;
  if (!Checked(module, Engine(module, [&] { return DbeCloneCursor(source->cursor_, false, true, &c); }),
               source->tableName_))
    return false;
  cursor_ = c;
  tableName_ = source->tableName_;
  // The code page mode is copied before ReadProps, because the field names are converted by it
  // there.
  codePage_ = source->codePage_;
  if (ReadProps(module)) return true;
  CloseTable(module);
  return false;
}

bool TSqlObject::CopyFrom(TFormulaObject* other) {
  // An SQL object cannot be copied from another: anything but nil is reported and refused.
  // SameType takes the cursor over instead, and Clone makes a second one.
  if (!other) return true;
  ReportRunErrorNoModule(PStr(std::string_view(UiText(14734))).b);
  return false;
}

bool TSqlObject::SameType(TFormulaObject* other) {
  auto* o = dynamic_cast<TSqlObject*>(other);
  // With nothing to take the object stays as it is. Taking from itself has to be caught here,
  // since the close below would end the very cursor that is to be kept.
  if (!o || o == this || !o->cursor_) return true;
  CloseTable(nullptr);
  cursor_ = o->cursor_;
  tableName_ = o->tableName_;
  codePage_ = o->codePage_;
  // The cursor changes hands: the giver loses it together with its fields and name, so that one
  // object alone will close it.
  o->cursor_ = nullptr;
  o->record_.clear();
  o->fields_.clear();
  o->props_ = DbeCursorProps{};
  o->tableName_.clear();
  bool changed = o->changed_;
  o->changed_ = false;
  o->ClearRecord();
  bool ok = ReadProps(nullptr);
  // Set last, since the close above cleared this object's own mark.
  changed_ = changed;
  return ok;
}

bool TSqlObject::Equals(const TFormulaObject* other) const {
  auto* o = dynamic_cast<const TSqlObject*>(other);
  // Two objects are equal when their table names agree without regard to case; records and
  // positions are not compared.
  return o && UpperText(TableNameText()) == UpperText(o->TableNameText());
}

// Field numbers start at 1, so 0 can mean "no such field". The name must come in capitals already.
int TSqlObject::FieldIndex(const std::string& upperName) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].name == upperName) return int(i + 1);
  return 0;
}

bool TSqlObject::ReportedField(TModuleBase* module, const unsigned char* name, int& n) {
  // Every ПОЛЕ of a loop comes here: no text is built for the comparison.
  n = 0;
  for (size_t i = 0; i < fields_.size() && !n; ++i) {
    const std::string& f = fields_[i].name;
    // The length byte is compared first; the letters are raised one at a time on the way, so the
    // program may write the name in any case.
    bool same = f.size() == name[0];
    for (size_t k = 0; same && k < f.size(); ++k) same = uint8_t(f[k]) == CharUpper1251(name[k + 1]);
    if (same) n = int(i + 1);
  }
  if (n) return true;
  ReportNoDbField(module, name);
  return false;
}

//--- Field values

bool TSqlObject::GetFieldValue(TModuleBase* module, int n, uint8_t& type, unsigned char* value) {
  // Reads from the record buffer, not from the table, so a value put by ЗАП_ПОЛЕ is seen here
  // before it is written. The caller's buffer must hold 256 bytes, for the longest string.
  if (n < 1 || n > FieldCount()) return false;
  const TFieldInfo& f = fields_[size_t(n - 1)];
  type = f.langType;
  bool blank = false;
  // The engine writes the field in its own form, and the kind or type says which member to read.
  // The text member leaves room for 255 characters, the closing zero and one byte more.
  union {
    int16_t i16;
    uint16_t u16;
    int32_t i32;
    uint32_t u32;
    double d;
    DbeBcd bcd;
    char text[257];
  } u{};
  DbeResult r = DbeGetField(cursor_, f.desc.number, record_.data(), &u, sizeof u, &blank);
  if (r != kDbeOk) return Checked(module, r, tableName_);
  switch (f.langType) {
    case kTypeNumber: {
      long double x = 0;
      if (!blank) {
        switch (f.kind) {
          case 0: x = u.i16; break;
          case 1: x = u.u16; break;
          case 4: x = u.d; break;
          // A BCD number goes through its decimal text to a long double; if the text cannot be
          // made, the value is 0.
          case 5: {
            std::string t;
            x = DbeBcdToText(u.bcd, &t) == kDbeOk ? strtold(t.c_str(), nullptr) : 0;
            break;
          }
          case 3: x = u.u32; break;
          // Kinds 2 and 6, the 32-bit whole number and the counter, are both read as signed.
          default: x = u.i32; break;
        }
      }
      SetNum(value, x);
      return true;
    }
    case kTypeString: {
      if (blank) u.text[0] = 0;
      u.text[255] = 0;
      // The texts are stored unconverted, as OpenTable asked for, and turned into 1251 here at
      // each read. Mode 2 treats them as DOS text, mode 0 lets the engine convert, and mode 1
      // hands the bytes over as they are.
      if (codePage_ == 2) {
        CStrDosToWin(u.text);
      } else if (codePage_ == 0) {
        bool lost = false;
        DbeNativeToAnsi(cursor_, u.text, &lost);
      }
      PStr p(std::string_view(u.text, strlen(u.text)));
      memcpy(value, p.b, size_t(p.b[0]) + 1);
      return true;
    }
    case kTypeDate: {
      // A blank field reads as 1 January 1980, while a stored date the engine cannot decode reads
      // as kNoDate.
      DayNum day = kNullDate;
      if (!blank) {
        uint16_t m = 0, d = 0;
        int16_t y = 0;
        day = DbeDateDecode(u.i32, &m, &d, &y) == kDbeOk ? EncodeDayNum(d, m, y) : kNoDate;
      }
      memcpy(value, &day, 2);
      return true;
    }
    case kTypeLogical:
      value[0] = !blank && u.i16 != 0;
      return true;
    case kTypeTime: {
      TimeSecs secs = 0;
      if (!blank) {
        uint16_t h = 0, m = 0, ms = 0;
        // The last part holds seconds and milliseconds together. 10:30:15 comes as 10, 30 and
        // 15000, which gives 36000 + 1800 + 15 = 37815 seconds. A blank field is midnight and an
        // undecodable one -1.
        secs = DbeTimeDecode(u.i32, &h, &m, &ms) == kDbeOk ? TimeSecs(h * 3600 + m * 60 + ms / 1000) : TimeSecs(-1);
      }
      memcpy(value, &secs, sizeof secs);
      return true;
    }
    default:
      return false;
  }
}

// Writes into the given buffer and not straight into record_, so that Find can build a search key
// with it. A false answer comes without a message of its own; the caller reports it or passes it
// on.
bool TSqlObject::PutFieldValue(uint8_t* buffer, uint8_t type, const void* value, int n) {
  if (n < 1 || n > FieldCount()) return false;
  const TFieldInfo& f = fields_[size_t(n - 1)];
  if (type != f.langType) return false;
  union {
    int16_t i16;
    int32_t i32;
    double d;
    DbeBcd bcd;
    char text[257];
  } u{};
  // The source is the union unless it is set to nil, which makes the field blank.
  const void* src = &u;
  switch (type) {
    case kTypeNumber: {
      long double x = Num(value);
      int64_t w = 0;
      switch (f.kind) {
        case 0: case 1:
          // A value that is not whole or lies outside the field's range is refused, not cut: kind
          // 0 takes -32768 to 32767, kind 1 takes 0 to 65535.
          if (!WholeNumber(x, w) || w < (f.kind ? 0 : INT16_MIN) || w > (f.kind ? UINT16_MAX : INT16_MAX)) return false;
          // The unsigned kind passes through the signed member with its bits kept: 40000 is held
          // as -25536, which is the same two bytes.
          u.i16 = int16_t(w);
          break;
        case 4:
          if (!std::isfinite(x)) return false;
          u.d = double(x);
          break;
        case 5: {
          char text[64];
          // The number is written with as many decimals as the field has, 12.5 with two places as
          // "12.50", and the BCD value is made from that text. A field without decimals rounds to
          // a whole number.
          int places = f.desc.units2 > 0 ? f.desc.units2 : 0;
          if (!std::isfinite(x)) return false;
          snprintf(text, sizeof text, "%.*f", places, double(x));
          if (DbeBcdFromText(text, uint8_t(f.desc.units1), uint8_t(places), &u.bcd) != kDbeOk) return false;
          break;
        }
        default:
          // Kinds 2, 3 and 6 end here. Kind 3 takes 0 to 4294967295, the other two the signed
          // 32-bit range.
          if (!WholeNumber(x, w) || w < (f.kind == 3 ? 0 : INT32_MIN) || w > (f.kind == 3 ? UINT32_MAX : INT32_MAX))
            return false;
          u.i32 = int32_t(uint32_t(w));
      }
      break;
    }
    case kTypeString: {
      const auto* p = static_cast<const unsigned char*>(value);
      memcpy(u.text, p + 1, p[0]);
      u.text[p[0]] = 0;
      // The « and » signs are replaced before the conversion, while the text is still in code page
      // 1251.
      FixQuotes(u.text);
      if (codePage_ == 2) {
        CStrWinToDos(u.text);
      } else if (codePage_ == 0) {
        bool lost = false;
        // When the engine's conversion would lose a character the value is refused, so a text is
        // not stored in a changed form.
        if (DbeAnsiToNative(cursor_, u.text, &lost) != kDbeOk || lost) return false;
      }
      break;
    }
    case kTypeDate: {
      DayNum day = 0;
      memcpy(&day, value, 2);
      if (day == kNoDate) {
        src = nullptr;  // the empty date: a blank field, as a zero date reads back
      } else {
        int d = 0, m = 0, y = 0;
        DecodeDayNum(day, d, m, y);
        if (DbeDateEncode(uint16_t(m), uint16_t(d), int16_t(y), &u.i32) != kDbeOk) return false;
      }
      break;
    }
    case kTypeLogical:
      u.i16 = *static_cast<const uint8_t*>(value) ? 1 : 0;
      break;
    case kTypeTime: {
      TimeSecs secs = 0;
      memcpy(&secs, value, sizeof secs);
      // 37815 seconds, for example, are split below into 10 hours, 30 minutes and 15000
      // milliseconds. The -1 of a missing time becomes midnight before the range is checked.
      if (secs == TimeSecs(-1)) secs = 0;  // no time: midnight
      if (secs < 0 || secs >= 86400) return false;
      if (DbeTimeEncode(uint16_t(secs / 3600), uint16_t(secs / 60 % 60), uint16_t(secs % 60 * 1000), &u.i32) != kDbeOk)
        return false;
      break;
    }
    default:
      return false;
  }
  // Just the buffer has changed at this point; the table gets the value when the record is
  // inserted or replaced.
  return DbePutField(cursor_, f.desc.number, buffer, src) == kDbeOk;
}

uint16_t TSqlObject::DisplayWidth(const TFieldInfo& f) const {
  int len = f.desc.units1;
  // Gives the field's own length when it lies between 1 and the given limit, and the limit
  // otherwise: with a limit of 6, a length of 4 stays 4 and 12 becomes 6.
  auto within = [&](int most) { return len >= 1 && len <= most ? len : most; };
  if (f.langType == kTypeString) return uint16_t(len);
  // Without dBASE the whole numbers have fixed widths, those of their longest values: 6 for
  // -32768, 5 for 65535, 11 for -2147483648, 10 for 4294967295.
  if (!IsDbase()) {
    switch (f.kind) {
      case 0: return 6;
      case 1: return 5;
      case 2: return 11;
      case 3: case 6: return 10;
      case 4: if (len <= 1) return 17; break;
    }
  } else {
    switch (f.kind) {
      case 0: return uint16_t(within(6));
      case 1: return uint16_t(within(5));
      case 2: return uint16_t(within(11));
      case 3: return uint16_t(within(10));
      case 6: return 10;
      case 4: if (len <= 1) return 17; break;
    }
  }
  // Reached by the BCD kind, by doubles with a length above 1 and by the types that are not
  // numbers; a length of 32 or more is shown as 17.
  return uint16_t(len >= 32 ? 17 : len);
}

//--- Field lists

TNamedValueList* TSqlObject::FieldList(TModuleBase* module, bool empty) {
  // The list returned belongs to the caller. With empty set no record is needed: the values are
  // today's date, the present time, 0, an empty string and false, which gives the structure ready
  // to be filled.
  if (!RequireOpen(module)) return nullptr;
  auto list = std::make_unique<TNamedValueList>(int32_t(fields_.size()) + 1, 10);
  for (int n = 1; n <= FieldCount(); ++n) {
    const TFieldInfo& f = fields_[size_t(n - 1)];
    unsigned char value[256] = {};
    uint8_t type = f.langType;
    if (empty) {
      if (type == kTypeDate) {
        DayNum today = TodayDayNum();
        memcpy(value, &today, sizeof today);
      } else if (type == kTypeTime) {
        TimeSecs now = NowSeconds();
        memcpy(value, &now, sizeof now);
      } else if (type == kTypeNumber) {
        SetNum(value, 0);
      }
    } else if (!GetFieldValue(module, n, type, value)) {
      return nullptr;
    }
    PStr name(std::string_view(f.name));
    std::unique_ptr<TTypedValue> v(TTypedValue::Create(name.b, type));
    int32_t at;
    // The list is kept by name, and FindByName gives the place to insert at. A second field of the
    // same name fails the whole list. The value stays with the smart pointer until the list has
    // taken it, so a failed insert frees it.
    if (!v || !v->Assign(value, type) || list->FindByName(name.b, at) || !list->AtInsert(at, v.get())) return nullptr;
    v.release();
  }
  return list.release();
}

bool TSqlObject::PutFieldList(TModuleBase* module, TItemList* list) {
  if (!RequireOpen(module) || !list) return false;
  for (int32_t i = 0; i < list->Count; ++i) {
    auto* v = static_cast<TTypedValue*>(list->At(i));
    PStr name;
    if (!v) return false;
    v->GetName(name);
    const int n = FieldIndex(UpperText(std::string(name.View())));
    unsigned char value[256] = {};
    uint8_t type = n ? fields_[size_t(n - 1)].langType : 0;
    // Stops at the first name that is not in the table or value that does not fit its field.
    // Fields put before that stay changed in the record buffer; the table itself is not touched.
    if (!n || !v->GetValue(value, type) || !PutFieldValue(record_.data(), type, value, n)) return false;
  }
  return true;
}

//--- Records

bool TSqlObject::InitRecord(TModuleBase* module) {
  // Starts a record with the engine's blank values instead of plain zero bytes. With both marks
  // set the record can be added by ДОБАВИТЬ, while ЗАМЕНИТЬ refuses it.
  ClearRecord();
  if (!Checked(module, Engine(module, [&] { return DbeInitRecord(cursor_, record_.data()); }), tableName_))
    return false;
  newRecord_ = loaded_ = true;
  return true;
}

// how: 0 current, 1 next, -1 prior. read: a record came; false at the ends.
bool TSqlObject::ReadMove(TModuleBase* module, int how, bool& read) {
  // The return value tells success, and read whether a record came. Running past the last or first
  // record is therefore true with read false, which ends a program's loop without an error.
  read = false;
  DbeResult r = Engine(module, [&] {
    uint8_t* b = record_.data();
    return how > 0 ? DbeGetNextRecord(cursor_, false, b, &recProps_)
           : how < 0 ? DbeGetPriorRecord(cursor_, false, b, &recProps_)
                     : DbeGetRecord(cursor_, false, b, &recProps_);
  });
  if (r == kDbeOk) {
    read = loaded_ = true;
    newRecord_ = false;
    return true;
  }
  if (r == kThrew) return false;
  if ((how > 0 && r == kDbeErrEof) || (how < 0 && (r == kDbeErrBof || r == 10756))) {
    // At either end the buffer no longer counts as a record, so replacing or deleting afterwards
    // is refused.
    loaded_ = newRecord_ = false;
    return true;
  }
  // That there is no current record is an expected answer and gets just the general text below.
  // Any other failure of reading the current record is first reported with the engine's own
  // reason.
  if (how == 0 && r != kDbeErrBof && r != kDbeErrEof && r != kDbeErrRecDeleted && r != kDbeErrNoCurrRec)
    CheckDbConnResult(module, r, tableName_.c_str());
  ReportText(module, 14664);
  return false;
}

bool TSqlObject::GoToRecord(TModuleBase* module, int32_t n) {
  if (!RequireOpen(module)) return false;
  ClearRecord();
  DbeResult r = Engine(module, [&] {
    // The move starts from the beginning, so the record number does not depend on where the cursor
    // stood before.
    DbeResult x = DbeSetToBegin(cursor_);
    return x ? x : DbeGetRelativeRecord(cursor_, n, false, record_.data(), &recProps_);
  });
  if (r == kDbeOk) {
    loaded_ = true;
    return true;
  }
  if (r == kDbeErrBof || r == kDbeErrEof || r == kDbeErrRecDeleted) ReportText(module, 14664);
  else Checked(module, r, tableName_);
  return false;
}

bool TSqlObject::InsertRecord(TModuleBase* module) {
  // The marks mean that there is no stored row to look at, but there is a new one.
  if (!MayWriteRecord(module, false, true)) return false;
  DbeResult r = Engine(module, [&] { return DbeInsertRecord(cursor_, false, record_.data()); });
  if (r == kDbeOk) {
    // The record is now in the table and stays loaded, so the program can go on changing it and
    // write it again with ЗАМЕНИТЬ.
    newRecord_ = false;
    loaded_ = changed_ = true;
    return true;
  }
  if (r == 9732 || r == kDbeErrInvalidParam) ReportText(module, 14665);
  else Checked(module, r, tableName_);
  return false;
}

bool TSqlObject::UpdateRecord(TModuleBase* module) {
  // Both rows count here: the one stored in the table and the one about to replace it.
  if (!MayWriteRecord(module, true, true)) return false;
  DbeResult r = Engine(module, [&] { return DbeModifyRecord(cursor_, record_.data(), true); });
  if (r == kDbeOk) {
    newRecord_ = false;
    loaded_ = changed_ = true;
    return true;
  }
  if (r == kDbeErrBof || r == kDbeErrEof || r == kDbeErrRecDeleted || r == 9732 || r == kDbeErrInvalidParam)
    ReportText(module, 14665);
  else Checked(module, r, tableName_);
  return false;
}

bool TSqlObject::DeleteRecord(TModuleBase* module) {
  // Without a loaded record the answer is false and no message is given from here. The write check
  // gets the stored row alone, as a delete has no new one.
  if (!RequireOpen(module) || !loaded_ || !MayWriteRecord(module, true, false)) return false;
  if (!Checked(module, Engine(module, [&] { return DbeDeleteRecord(cursor_, nullptr); }), tableName_)) return false;
  // The row is gone, so the buffer is emptied too; otherwise its old contents could be taken for
  // the current record.
  ClearRecord();
  changed_ = true;
  return true;
}

//--- The program's own tables

bool TSqlObject::MayWriteTable(TModuleBase* module, const std::string& name) {
  DbeDatabase* db = ProgramDbHandle();
  std::string full;
  // Whether the table is one of the program's own is decided by its full name and the database
  // folder. If the engine cannot complete the name, it is judged as given.
  if (db && DbeFullTableName(db, name.c_str(), nullptr, &full) != kDbeOk) full = name;
  std::string why;
  if (MayWriteOwnTableBySql(OwnTableOf(full.empty() ? name : full, DatabaseFolder()), name, why)) return true;
  RunError(module, why.c_str());
  return false;
}

bool TSqlObject::MayWriteSql(TModuleBase* module, const std::string& sql) {
  using namespace trw::sqltok;
  std::vector<Token> toks;
  if (!Tokenize(sql, &toks) || toks.empty()) return true;  // the engine refuses what it cannot read
  // The table a statement writes follows INTO, UPDATE, DELETE FROM or TABLE;
  // every such place is asked, reads stay open.
  for (size_t i = 0; toks[i].kind != Tok::End; ++i) {
    std::string w = U(toks[i]);
    // 0 means that no table to write is named at this word. That is unambiguous, since a target
    // follows at least one word. The look at the next token stays in range because the list ends
    // with an End token.
    size_t at = 0;
    if (w == "INTO" || w == "UPDATE" || w == "TABLE") at = i + 1;
    else if (w == "DELETE" && U(toks[i + 1]) == "FROM") at = i + 2;
    if (!at) continue;
    while (toks[at].kind != Tok::End && (U(toks[at]) == "OR" || U(toks[at]) == "IF" || U(toks[at]) == "NOT" ||
                                         U(toks[at]) == "EXISTS" || U(toks[at]) == "ONLY"))
      ++at;  // UPDATE OR REPLACE, TABLE IF NOT EXISTS
    // In UPDATE OR REPLACE T the loop above passes OR and stops at REPLACE; one more step leads to
    // T. In TABLE IF NOT EXISTS T the loop alone gets there.
    if (toks[at].kind == Tok::End || U(toks[at]) == "REPLACE" || U(toks[at]) == "ABORT") {
      if (toks[at].kind != Tok::End) ++at;
    }
    TableName table;
    if (ReadTableName(toks, at, &table) && !MayWriteTable(module, table.name)) return false;
  }
  return true;
}

bool TSqlObject::ReadOwnRow(TModuleBase* module, TOwnTable table, TOwnRow& row) {
  for (int n = 1; n <= FieldCount(); ++n) {
    const std::string& name = fields_[size_t(n - 1)].name;
    // Just the fields that matter for this table are read, which saves converting the rest of the
    // record.
    if (!IsOwnRowField(table, name)) continue;
    uint8_t type = 0;
    unsigned char value[260] = {};
    if (!GetFieldValue(module, n, type, value)) return false;
    std::string text;
    // A field fills one of the three values by its type; the others keep their "none" values, an
    // empty text, kNoDate and -1.
    DayNum date = kNoDate;
    int number = -1;
    if (type == kTypeString) text.assign(reinterpret_cast<const char*>(value + 1), value[0]);
    else if (type == kTypeDate) memcpy(&date, value, sizeof date);
    else if (type == kTypeNumber) number = int(Num(value));
    SetOwnRowField(row, name, text, date, number);
  }
  return true;
}

bool TSqlObject::MayWriteRecord(TModuleBase* module, bool stored, bool fresh) {
  // stored says that a row exists in the table, fresh that there is new content: an insert passes
  // false and true, a replace true and true, a delete true and false. Temporary answers and tables
  // that are not the program's own pass without a look at the row.
  if (!cursor_ || IsTemporary()) return true;
  TOwnTable table = OwnTableOf(tableName_, DatabaseFolder());
  if (table == TOwnTable::None) return true;
  TOwnRow before, after;
  // Has to come before the stored row is read, because both are read through record_ and the
  // stored one overwrites it.
  if (fresh && !ReadOwnRow(module, table, after)) return false;
  if (stored) {
    // The row as it stands in the table, not as the program changed it.
    std::vector<uint8_t> mine = record_;
    bool read = DbeGetRecord(cursor_, false, record_.data(), nullptr) == kDbeOk && ReadOwnRow(module, table, before);
    // Gives the program's version of the record back, whether or not the stored row could be read,
    // so its changes are not lost by the check.
    record_.swap(mine);
    if (!read) stored = false;
  }
  std::string why;
  if (MayWriteOwnRow(table, stored ? &before : nullptr, fresh ? &after : nullptr, why)) return true;
  RunError(module, why.c_str());
  return false;
}

bool TSqlObject::RecordCount(TModuleBase* module, uint32_t& count) {
  count = 0;
  return RequireOpen(module) &&
         Checked(module, Engine(module, [&] { return DbeGetRecordCount(cursor_, &count); }), tableName_);
}

//--- Structure, sort, pack, save

bool TSqlObject::AddField(TModuleBase* module, const void* raw) {
  auto* a = static_cast<const TAddFieldArgs*>(raw);
  if (!RequireOpen(module)) return false;
  std::string name = UpperText(StrOf(a->name));
  // A second field of the same name is refused before the table is closed, so the object stays
  // usable. The type and the name are checked at the same early point.
  if (FieldIndex(name)) {
    RunError(module, (UiText(22162) + " \"" + name + "\"").c_str());
    return false;
  }
  std::string type = FieldTypeText(a->type, a->width, a->decimals, a->flags);
  if (!PlainFieldName(name) || type.empty()) return Checked(module, kDbeErrInvalidFieldName, name);
  // A copy is needed: the member may change while the SQL runs and the table is opened again.
  std::string table = tableName_;
  CloseTable(module);
  bool ok = ExecSql(module, UiText(23525) + " \"" + table + "\" " + UiText(23526) + " " + name + " " + type);
  // The table comes back whether or not the change was made.
  ok = Reopen(module, table, {}) && ok;
  // Set last, because opening the table clears the mark.
  changed_ = true;
  return ok;
}

bool TSqlObject::DropField(TModuleBase* module, const unsigned char* rawName) {
  int n = 0;
  if (!RequireOpen(module) || !ReportedField(module, rawName, n)) return false;
  // Both names are copied before the close, which empties the field list the second one comes
  // from.
  std::string table = tableName_, name = fields_[size_t(n - 1)].name;
  CloseTable(module);
  bool ok = ExecSql(module, UiText(23525) + " \"" + table + "\" " + UiText(23527) + " " + name);
  ok = Reopen(module, table, {}) && ok;
  changed_ = true;
  return ok;
}

bool TSqlObject::Sort(TModuleBase* module, void* raw) {
  auto* a = static_cast<TNamesArgs*>(raw);
  // The list is taken over before the first check, so it is freed on each return, and the record
  // no longer points to it.
  std::unique_ptr<std::vector<std::string>> names(a->names);
  a->names = nullptr;
  if (!RequireOpen(module)) return false;
  std::vector<uint16_t> numbers;
  bool ok = true;
  // At most 32 names are used and further ones are ignored. The loop ends at the first unknown
  // field, which ReportedField has already reported; the sort is then not begun.
  for (size_t i = 0; names && i < names->size() && i < 32 && ok; ++i) {
    int n = 0;
    ok = ReportedField(module, PStr(std::string_view((*names)[i]).substr(0, 255)).b, n);
    numbers.push_back(uint16_t(n));
  }
  // Copied because closing the table resets its properties, and the driver is needed to open it
  // again.
  std::string table = tableName_, driver = props_.tableType;
  ok = ok && MayWriteTable(module, table);
  if (ok) {
    CloseTable(module);
    Trace(module, "Sort: ", table);
    DbeDatabase* db = ProgramDbHandle();
    ok = Checked(module, Engine(module, [&] { return DbeSortTable(db, table.c_str(), numbers); }), table);
    // The table is opened again whether or not the sort worked, but the answer stays false if
    // either step failed.
    ok = Reopen(module, table, driver) && ok;
  }
  // A general message, given in addition to the particular one reported above.
  if (!ok) ReportText(module, 14663);
  changed_ = true;
  return ok;
}

bool TSqlObject::Pack(TModuleBase* module) {
  if (!RequireOpen(module) || !MayWriteTable(module, tableName_)) return false;
  // Both texts are copied since the table is closed for packing and its properties go with the
  // cursor. It is opened again even when the packing failed.
  std::string table = tableName_, driver = props_.tableType;
  CloseTable(module);
  Trace(module, "Pack: ", table);
  DbeDatabase* db = ProgramDbHandle();
  bool ok = Checked(module, Engine(module, [&] { return DbePackTable(db, table.c_str(), driver.c_str()); }), table);
  ok = Reopen(module, table, {}) && ok;
  changed_ = true;
  return ok;
}

bool TSqlObject::Save(TModuleBase* module, const unsigned char* rawFile) {
  if (!RequireOpen(module)) return false;
  DbeDatabase* db = ProgramDbHandle();
  std::string file = StrOf(rawFile), driver = props_.tableType, full;
  // The full name serves both the write check and the copy, so they cannot speak of different
  // files.
  if (!Checked(module, DbeFullTableName(db, file.c_str(), driver.c_str(), &full), file)) return false;
  if (!MayWriteTable(module, full)) return false;
  bool ok;
  if (IsTemporary()) {
    Trace(module, "Save temporary as: ", full);
    // What the cursor reads is kept: a live answer of chosen columns is no file of its own.
    ok = Checked(module, Engine(module, [&] {
      return cursor_ ? DbeSaveAnswer(cursor_, full.c_str(), driver.c_str())
                     : DbeCopyTable(db, true, tableName_.c_str(), driver.c_str(), full.c_str());
    }), file);
    DbeSetToEnd(cursor_);
    CloseTable(module);
    // A saved answer becomes an ordinary table: the object moves to the new file. If the save
    // failed the object stays closed, since the answer's cursor is gone by then.
    ok = ok && Reopen(module, full, driver);
  } else {
    Trace(module, "Save permanent as: ", full);
    DbeResult r = Engine(module, [&] { return DbeDeleteTable(db, full.c_str(), nullptr); });
    // A target that did not exist is no error; Checked is reached, and reports, for the other
    // failures alone.
    ok = r == kDbeOk || r == kDbeErrFileNotFound || r == kDbeErrNoSuchTable || Checked(module, r, file);
    DbeSetToBegin(cursor_);
    ok = ok && Checked(module, Engine(module, [&] { return DbeCopyTable(db, false, tableName_.c_str(), driver.c_str(), full.c_str()); }), file);
    if (ok) tableName_ = full;
  }
  changed_ = true;
  return ok;
}

bool TSqlObject::SwitchIndex(TModuleBase* module, const unsigned char* name) {
  if (!RequireOpen(module)) return false;
  std::string index = StrOf(name);
  DbeResult r = Engine(module, [&] { return DbeSwitchToIndex(cursor_, index.c_str(), 0, false); });
  // The engine's primary index result also counts as success here. A missing index and one that is
  // out of date get texts of their own, so the program's user can tell them apart.
  if (r == kDbeOk || r == kDbeErrPrimaryIndex) return true;
  if (r == kDbeErrNoSuchIndex) ReportText(module, 22229);
  else if (r == kDbeErrIndexOutOfDate) ReportText(module, 22230);
  else Checked(module, r, tableName_);
  return false;
}

bool TSqlObject::Find(TModuleBase* module, const void* raw, bool& found) {
  auto* a = static_cast<const TFieldValueArgs*>(raw);
  found = false;
  int n = 0;
  if (!RequireOpen(module) || !ReportedField(module, a->name, n)) return false;
  // The key is built in a buffer of its own. The current record therefore stays as it is when
  // nothing is found.
  std::vector<uint8_t> key(record_.size());
  if (!Checked(module, Engine(module, [&] { return DbeInitRecord(cursor_, key.data()); }), tableName_)) return false;
  if (!PutFieldValue(key.data(), a->type, a->value, n)) return false;
  DbeResult r = Engine(module, [&] { return DbeSetToKey(cursor_, DbeSearch::Eq, 0, 0, key.data()); });
  // Not finding the value is a valid answer: the method succeeds with found false.
  if (r == kDbeErrRecNotFound) return true;
  if (r == 10764 || r == kDbeErrNoSuchIndex) {  // no index to search in
    ReportText(module, 22228);
    return false;
  }
  if (!Checked(module, r, tableName_)) return false;
  bool read = false;
  // The search sets the cursor's position but does not fill the record buffer; this step to the
  // next record loads the match.
  if (!ReadMove(module, 1, read)) return false;
  found = read;
  return true;
}

bool TSqlObject::FindPos(TModuleBase* module, void* raw, int32_t& pos) {
  auto* a = static_cast<TCondArgs*>(raw);
  std::unique_ptr<std::vector<TCondition>> conds(a->conds);
  a->conds = nullptr;
  pos = 0;
  if (!RequireOpen(module)) return false;
  if (!conds || conds->empty()) {
    ReportText(module, 14746);
    return false;
  }
  // All names are looked up before the first record is read, so a wrong one is reported once and
  // the loop can work with numbers.
  for (TCondition& c : *conds)
    if (!ReportedField(module, PStr(std::string_view(c.name).substr(0, 255)).b, c.field)) return false;
  ClearRecord();
  if (!Checked(module, Engine(module, [&] { return DbeSetToBegin(cursor_); }), tableName_)) return false;
  for (int32_t count = 1;; ++count) {
    bool read = false;
    if (!ReadMove(module, 1, read)) return false;
    // The end of the table gives position 0, "not found", and no record is loaded then.
    if (!read) return true;
    bool all = true;
    for (const TCondition& c : *conds) {
      unsigned char v[256] = {};
      uint8_t type = 0;
      // A value of another type than the field's matches in no mode, not even with "unequal".
      if (!GetFieldValue(module, c.field, type, v) || type != c.type) {
        all = false;
        break;
      }
      int cmp = CompareTypedValues(v, c.value, type, c.mode == 2);
      // True when the condition fails. For "unequal" (mode 1) that is a comparison of 0: true !=
      // false. For the other modes it is any other outcome: false != true.
      if ((c.mode == 1) != (cmp != 0)) {
        all = false;
        break;
      }
    }
    if (all) {
      // The count starts at 1 for the first record read. The matching record stays loaded, so its
      // fields can be read at once.
      pos = count;
      return true;
    }
  }
}

//--- Method dispatch

bool TSqlObject::CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) {
  // For methods with a single string argument args is the string itself; the others cast it to the
  // record of their argument group. The position is the one given by MethodIndex.
  const auto* text = static_cast<const unsigned char*>(args);
  switch (position) {
    case 1: {  // СЧИТАТЬ
      bool read = false;
      return RequireOpen(module) && ReadMove(module, 0, read);
    }
    case 2: return Save(module, text);                                       // ЗАПИСАТЬ
    case 3: return OpenForm(module, *static_cast<TOpenArgs*>(args));         // ОТКРЫТЬ
    case 4: {                                                                // НОВАЯ
      auto* a = static_cast<TCreateArgs*>(args);
      std::unique_ptr<std::vector<TNewField>> owned(a->fields);
      bool ok = CreateTable(module, *a);
      // The vector is freed when the smart pointer goes out of scope, so the record's pointer is
      // cleared to keep it from being used again.
      a->fields = nullptr;
      return ok;
    }
    case 5: return CloseTable(module);                                       // ЗАКРЫТЬ
    case 6: {                                                                // ЗАП_ПОЛЕ
      auto* a = static_cast<TFieldValueArgs*>(args);
      int n = 0;
      if (!RequireOpen(module) || !ReportedField(module, a->name, n)) return false;
      // The first ЗАП_ПОЛЕ with no record loaded starts a new one, which ДОБАВИТЬ then writes.
      // With a record loaded it changes that one, ready for ЗАМЕНИТЬ.
      if (!loaded_ && !InitRecord(module)) return false;
      if (!PutFieldValue(record_.data(), a->type, a->value, n)) {
        ReportTypeMismatch(module);
        return false;
      }
      changed_ = true;
      return true;
    }
    case 7: {  // ПОЛЕ
      int n = 0;
      unsigned char v[256] = {};
      uint8_t type = 0;
      if (!RequireOpen(module) || !ReportedField(module, text, n)) return false;
      if (!GetFieldValue(module, n, type, v)) {
        ReportTypeMismatch(module);
        return false;
      }
      SetResult(result, v, type);
      return true;
    }
    case 8:  // ЗАМЕНИТЬ
      if (!RequireOpen(module)) return false;
      // Just a record that came from the table can be replaced; one started by the program has no
      // row there yet.
      if (newRecord_ || !loaded_) {
        ReportText(module, 14665);
        return false;
      }
      return UpdateRecord(module);
    case 9: return GoToRecord(module, WholeNumber32(Num(args)));  // ПЕРЕЙТИ
    case 10: return Sort(module, args);                          // СОРТИРОВКА
    case 11: {                                                   // ВСЕГО
      uint32_t count = 0;
      if (!RecordCount(module, count)) return false;
      SetNumberResult(result, count);
      return true;
    }
    case 12: SetStringResult(result, UpperText(TableNameText())); return true;  // ФАЙЛ
    case 13: return DeleteRecord(module);                                       // УДАЛИТЬ
    case 14: case 15: {                                                         // СЛЕДУЮЩАЯ, ПРЕДЫДУЩАЯ
      bool read = false;
      if (!RequireOpen(module) || !ReadMove(module, position == 14 ? 1 : -1, read)) return false;
      SetLogicalResult(result, read);
      return true;
    }
    case 16: case 17: {  // В_НАЧАЛО, В_КОНЕЦ
      if (!RequireOpen(module)) return false;
      ClearRecord();
      return Checked(module, Engine(module, [&] {
        return position == 16 ? DbeSetToBegin(cursor_) : DbeSetToEnd(cursor_);
      }), tableName_);
    }
    case 18: {  // ЗАПРОС
      auto* a = static_cast<TTextArgs*>(args);
      // The text is owned from here, and the record is cleared, so it is freed whether the query
      // succeeds or fails.
      std::unique_ptr<char, decltype(&CStrDispose)> owned(a->text, &CStrDispose);
      a->text = nullptr;
      return Query(module, owned.get());
    }
    case 19: SetLogicalResult(result, IsTemporary()); return true;  // ВРЕМЕННАЯ
    case 20:                                                        // ДОБАВИТЬ
      // With no record loaded a blank one is added. A record that was read before is added once
      // more as it stands in the buffer, changes included.
      if (!RequireOpen(module) || (!loaded_ && !InitRecord(module))) return false;
      return InsertRecord(module);
    case 21: SetNumberResult(result, FieldCount()); return true;  // КОЛ_ПОЛЕЙ
    case 22: {                                                    // НАЗВ_ПОЛЯ
      int32_t n = WholeNumber32(Num(args));
      // Fields are counted from 1. With no table open the count is 0, so any number is refused
      // here.
      if (n < 1 || n > FieldCount()) {
        ReportText(module, 22161);
        return false;
      }
      SetStringResult(result, fields_[size_t(n - 1)].name);
      return true;
    }
    case 23: return AddField(module, args);   // ДОБ_ПОЛЕ
    case 24: return DropField(module, text);  // УДАЛ_ПОЛЕ
    case 25: case 26: case 32: {              // ДЛИНА_ПОЛЯ, ТИП_ПОЛЯ, ЗНАКИ_ПОЛЯ
      int n = 0;
      if (!RequireOpen(module) || !ReportedField(module, text, n)) return false;
      const TFieldInfo& f = fields_[size_t(n - 1)];
      if (position == 25) {
        // Dates, times and logical fields have no width of their own for the program and answer 0.
        bool sized = f.langType == kTypeNumber || f.langType == kTypeString;
        SetNumberResult(result, sized ? DisplayWidth(f) : 0);
      } else if (position == 32) {
        SetNumberResult(result, f.desc.units2);
      } else {
        uint16_t letter = f.langType == kTypeNumber ? 23529 : f.langType == kTypeString ? 23528
                          : f.langType == kTypeDate ? 23531 : f.langType == kTypeLogical ? 23530
                          : f.langType == kTypeTime ? 23532 : 0;
        SetStringResult(result, letter ? UiText(letter) : std::string());
      }
      return true;
    }
    case 27: return Pack(module);                                  // УПАКОВАТЬ
    case 28: SetLogicalResult(result, changed_); return true;      // ИЗМЕНЕНА
    case 29: return SwitchIndex(module, text);                     // ПЕРЕКЛЮЧИТЬ_ИНДЕКС
    case 30: {                                                     // НАЙТИ
      bool found = false;
      if (!Find(module, args, found)) return false;
      SetLogicalResult(result, found);
      return true;
    }
    case 31: {  // КОДИРОВКА
      std::string word = StrOf(text);
      // The word must be in capitals; anything else selects the engine's conversion. Texts are
      // converted when a field is read, so the new mode also holds for the record already loaded,
      // while the names have to be built again.
      codePage_ = word == "NATIVE" ? 1 : word == "OEM" ? 2 : 0;
      NameFields();
      return true;
    }
    case 33: {  // НАЙТИ_ПОЗ
      int32_t pos = 0;
      if (!FindPos(module, args, pos)) return false;
      SetNumberResult(result, pos);
      return true;
    }
    default: return false;
  }
}

//--- Argument groups

namespace {

using M = TFormulaModule;
using C = TFormulaCompiler;
using B = TCompileBuffer;

bool EmitByte(B* b, uint8_t v) { return b->AppendByte(v); }
bool LoadCodeByte(TModuleBase* m, uint8_t& v) {
  const uint8_t* p = TakeCode(m, 1);
  if (!p) return false;
  v = *p;
  return true;
}
// CompileOpen puts this in for a missing index, so LoadOpen can read an index without a mark that
// says whether there is one.
bool EmitEmptyString(C* c, B* b) {
  PStr empty;
  return EmitConstant(c, b, empty.b, kTypeString);
}
// Flag bytes of field descriptions are in code from this version on.
bool HasFlagByte(TModuleBase* m) {
  // The versions are compared as texts, character by character: "1.02" is less than "1.021"
  // because it ends first, while "1.03" is greater. This works as long as the version keeps its
  // fixed form.
  PStr version;
  GetCodeVersion(m, version);
  return version.View() >= std::string_view("1.021");
}

//--- 52: file [, DBASE | PARADOX [, index] | , index]

bool InterpretOpen(TModuleBase* context, void* args) {
  auto* r = static_cast<TOpenArgs*>(args);
  M* m = TextModule(context);
  r->driver = 2;
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, r->file, kTypeString)) return false;
  if (TryChar(m, ',')) {
    bool word = false;
    if (TryKeyword(m, 23501)) r->driver = 0, word = true;
    else if (TryKeyword(m, 23502)) r->driver = 1, word = true;
    // Behind a driver word the index needs a comma of its own; without the word, what follows the
    // first comma is the index itself.
    if ((!word || TryChar(m, ',')) && !EvalArgOfType(m, r->index, kTypeString)) return false;
  }
  return ExpectChar(m, ')');
}

bool CompileOpen(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString)) return false;
  uint8_t driver = 2;
  // The index is compiled into a borrowed buffer and added to the code behind the driver byte, the
  // order in which LoadOpen reads. There is no return before the buffer is given back.
  TCompileBuffer* index = c->TakeBuffer();
  bool ok = index != nullptr;
  bool haveIndex = false;
  if (ok && TryChar(c, ',')) {
    bool word = false;
    if (TryKeyword(c, 23501)) driver = 0, word = true;
    else if (TryKeyword(c, 23502)) driver = 1, word = true;
    if (!word || TryChar(c, ',')) {
      ok = CompileExprOfType(c, index, kTypeString);
      haveIndex = true;
    }
  }
  ok = ok && EmitByte(b, driver) && (haveIndex ? index->AppendTo(b) : EmitEmptyString(c, b)) && ExpectChar(c, ')');
  if (index) c->GiveBuffer(index);
  return ok;
}

bool LoadOpen(TModuleBase* context, void* args) {
  auto* r = static_cast<TOpenArgs*>(args);
  return LoadValue(context, r->file, 256, kTypeString) && LoadCodeByte(context, r->driver) &&
         LoadValue(context, r->index, 256, kTypeString);
}

//--- 53: file, [name[!|~]:type[:width[;decimals]], ...]

// The type word of a field: the number kinds, then a value type name.
bool ReadFieldType(M* m, uint8_t& type, uint32_t& flags) {
  // Serves the interpreter and the compiler alike. The special number words are tried first and
  // all stand for the number type with a flag; a plain type name leaves the flags at 0.
  flags = 0;
  if (TryKeyword(m, 23540)) flags = kFlagAutoInc;
  else if (TryKeyword(m, 23544)) flags = kFlagInteger;
  else if (TryKeyword(m, 23542)) flags = kFlagDecimal;
  if (flags) {
    type = kTypeNumber;
    return true;
  }
  if (ParseValueTypeName(m, type)) return true;
  ReportExpected(m, PStr(std::string_view("ТИП_ЧИСЛО"_ru)).b);
  return false;
}
bool TakesWidth(uint8_t type, uint32_t flags) {
  // Reader, compiler and loader all ask this one function whether a width follows. If they
  // disagreed, the loader would take the next field's code for a width.
  return (type == kTypeNumber && !(flags & (kFlagAutoInc | kFlagInteger))) || type == kTypeString;
}
// Packs the flags into one byte for the code, and FlagsOf undoes it. A key field of the integer
// kind has 0x10000 and 0x40000, which gives 1 + 4 = 5 and comes back as 0x50000.
uint8_t FlagByte(uint32_t flags) {
  return uint8_t((flags & kFlagKey ? 1 : 0) | (flags & kFlagAutoInc ? 2 : 0) | (flags & kFlagInteger ? 4 : 0) |
                 (flags & kFlagDecimal ? 8 : 0) | (flags & kFlagNoKey ? 16 : 0));
}
uint32_t FlagsOf(uint8_t byte) {
  return (byte & 1 ? kFlagKey : 0) | (byte & 2 ? kFlagAutoInc : 0) | (byte & 4 ? kFlagInteger : 0) |
         (byte & 8 ? kFlagDecimal : 0) | (byte & 16 ? kFlagNoKey : 0);
}

// The marks after a field's name; a key mark only while every field so far had one.
bool ReadFieldMarks(M* m, size_t index, bool& keysSoFar, uint32_t& flags) {
  flags = 0;
  if (TryChar(m, '!')) {
    // Key fields must stand together at the front: A!, B! and C pass, but in A!, B and C! the mark
    // on C is refused, because B ended the run of keys.
    if (!keysSoFar) {
      ReportExpectedChar(m, ':');
      return false;
    }
    flags |= kFlagKey;
  } else {
    keysSoFar = false;
    // The "~" mark is accepted on the first field alone and just when that is no key. It tells
    // CreateTable not to make the first field the key by default.
    if (index == 0 && TryChar(m, '~')) flags |= kFlagNoKey;
  }
  return ExpectChar(m, ':');
}

bool InterpretCreate(TModuleBase* context, void* args) {
  auto* r = static_cast<TCreateArgs*>(args);
  M* m = TextModule(context);
  // The list stays with the smart pointer until the closing bracket has been read, so a mistake in
  // any field frees it; the record gets it in the last step.
  auto fields = std::make_unique<std::vector<TNewField>>();
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, r->file, kTypeString) || !ExpectChar(m, ',') ||
      !ExpectChar(m, '['))
    return false;
  bool keys = true;
  do {
    TNewField f;
    unsigned char name[256] = {};
    uint32_t marks = 0, kind = 0;
    if (!EvalArgOfType(m, name, kTypeString) || !ReadFieldMarks(m, fields->size(), keys, marks) ||
        !ReadFieldType(m, f.type, kind))
      return false;
    f.name = StrOf(name);
    f.flags = marks | kind;
    if (TakesWidth(f.type, kind)) {
      if (!ExpectChar(m, ':') || !EvalByte(m, f.width)) return false;
      // The decimals follow a ";" since a "," already means that the next field begins.
      if (f.type == kTypeNumber && TryChar(m, ';') && !EvalByte(m, f.decimals)) return false;
    }
    fields->push_back(f);
  } while (TryChar(m, ','));
  if (!ExpectChar(m, ']') || !ExpectChar(m, ')')) return false;
  r->fields = fields.release();
  return true;
}

bool CompileCreate(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',') || !ExpectChar(c, '['))
    return false;
  // The number of fields is known after the last one, but has to stand before them in the code, so
  // they are gathered in a borrowed buffer first.
  TCompileBuffer* list = c->TakeBuffer();
  if (!list) return false;
  uint16_t count = 0;
  bool keys = true, ok = true;
  do {
    uint8_t type = 0;
    uint32_t marks = 0, kind = 0;
    ok = CompileExprOfType(c, list, kTypeString) && ReadFieldMarks(c, count, keys, marks) &&
         ReadFieldType(c, type, kind) && EmitByte(list, type) && EmitByte(list, FlagByte(marks | kind));
    if (ok && TakesWidth(type, kind)) {
      ok = ExpectChar(c, ':') && CompileExprOfType(c, list, kTypeNumber);
      // Missing decimals are compiled as 255, so LoadCreate can read a decimals value for each
      // sized number without a mark.
      if (ok && type == kTypeNumber)
        ok = TryChar(c, ';') ? CompileExprOfType(c, list, kTypeNumber) : EmitNumber(c, list, 255);
    }
    ++count;
  } while (ok && TryChar(c, ','));
  ok = ok && ExpectChar(c, ']') && ExpectChar(c, ')') && b->AppendU16(count) && list->AppendTo(b);
  c->GiveBuffer(list);
  return ok;
}

bool LoadCreate(TModuleBase* context, void* args) {
  auto* r = static_cast<TCreateArgs*>(args);
  if (!LoadValue(context, r->file, 256, kTypeString)) return false;
  const uint8_t* n = TakeCode(context, 2);
  if (!n) return false;
  // The count is held with its low byte first.
  uint16_t count = uint16_t(n[0] | n[1] << 8);
  // Code from before the flag byte lacks it, and reading one would shift all that follows. Such
  // fields get no flags at all.
  bool flagByte = HasFlagByte(context);
  auto fields = std::make_unique<std::vector<TNewField>>();
  for (uint16_t i = 0; i < count; ++i) {
    TNewField f;
    unsigned char name[256] = {};
    uint8_t flags = 0;
    if (!LoadValue(context, name, 256, kTypeString) || !LoadCodeByte(context, f.type) ||
        (flagByte && !LoadCodeByte(context, flags)))
      return false;
    f.name = StrOf(name);
    f.flags = FlagsOf(flags);
    if (TakesWidth(f.type, f.flags)) {
      if (!LoadByte(context, f.width)) return false;
      if (f.type == kTypeNumber && !LoadByte(context, f.decimals)) return false;
    }
    fields->push_back(f);
  }
  r->fields = fields.release();
  return true;
}

//--- 54, 62: name, value

bool InterpretFieldValue(TModuleBase* context, void* args) {
  auto* r = static_cast<TFieldValueArgs*>(args);
  M* m = TextModule(context);
  // The value may be of any type; EvalArg enters the type it found. Whether it suits the field is
  // settled later, in PutFieldValue.
  r->type = 0;
  return m && ExpectChar(m, '(') && EvalArgOfType(m, r->name, kTypeString) && ExpectChar(m, ',') &&
         EvalArg(m, r->value, r->type) && ExpectChar(m, ')');
}

bool CompileFieldValue(C* c, B* b) {
  // The type found by the compiler is not used further: LoadAny gives the type back together with
  // the value when the code runs.
  uint8_t t = 0;
  return ExpectChar(c, '(') && CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ',') &&
         CompileExpr(c, b, t) && ExpectChar(c, ')');
}

bool LoadFieldValue(TModuleBase* context, void* args) {
  auto* r = static_cast<TFieldValueArgs*>(args);
  return LoadValue(context, r->name, 256, kTypeString) && LoadAny(context, r->value, r->type);
}

//--- 55: name, type [, width [, decimals]]

bool InterpretAddField(TModuleBase* context, void* args) {
  auto* r = static_cast<TAddFieldArgs*>(args);
  M* m = TextModule(context);
  r->width = r->decimals = 255;
  uint32_t kind = 0;
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, r->name, kTypeString) || !ExpectChar(m, ',') ||
      !ReadFieldType(m, r->type, kind))
    return false;
  // A counter field can be made with a new table but not added to an existing one; the compiler
  // refuses it in the same way.
  if (kind == kFlagAutoInc) {
    ReportExpected(m, PStr(std::string_view("ТИП_ЧИСЛО"_ru)).b);
    return false;
  }
  r->flags = kind;
  if (TakesWidth(r->type, kind)) {
    if (!ExpectChar(m, ',') || !EvalByte(m, r->width)) return false;
    if (r->type == kTypeNumber && TryChar(m, ',') && !EvalByte(m, r->decimals)) return false;
  }
  return ExpectChar(m, ')');
}

bool CompileAddField(C* c, B* b) {
  uint8_t type = 0;
  uint32_t kind = 0;
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',') ||
      !ReadFieldType(c, type, kind))
    return false;
  if (kind == kFlagAutoInc) {
    ReportExpected(c, PStr(std::string_view("ТИП_ЧИСЛО"_ru)).b);
    return false;
  }
  // This byte has codes of its own, 1 for integer and 2 for decimal, unlike the bits of FlagByte.
  // It also stands before the type here, while in group 53 it stands behind.
  uint8_t flag = kind == kFlagInteger ? 1 : kind == kFlagDecimal ? 2 : 0;
  if (!EmitByte(b, flag) || !EmitByte(b, type)) return false;
  if (TakesWidth(type, kind)) {
    if (!ExpectChar(c, ',') || !CompileExprOfType(c, b, kTypeNumber)) return false;
    if (type == kTypeNumber && !(TryChar(c, ',') ? CompileExprOfType(c, b, kTypeNumber) : EmitNumber(c, b, 255)))
      return false;
  }
  return ExpectChar(c, ')');
}

bool LoadAddField(TModuleBase* context, void* args) {
  auto* r = static_cast<TAddFieldArgs*>(args);
  r->width = r->decimals = 255;
  uint8_t flag = 0;
  // Older code has no flag byte, so it is skipped there and the field counts as a plain number.
  if (!LoadValue(context, r->name, 256, kTypeString) || (HasFlagByte(context) && !LoadCodeByte(context, flag)) ||
      !LoadCodeByte(context, r->type))
    return false;
  r->flags = flag == 1 ? kFlagInteger : flag == 2 ? kFlagDecimal : 0;
  if (TakesWidth(r->type, r->flags)) {
    if (!LoadByte(context, r->width)) return false;
    if (r->type == kTypeNumber && !LoadByte(context, r->decimals)) return false;
  }
  return true;
}

//--- 56: one text, or a list's texts joined by blanks

bool InterpretText(TModuleBase* context, void* args) {
  // The text or the joined list ends up on the heap, and the run of the method or built-in frees
  // it.
  M* m = TextModule(context);
  return m && ExpectChar(m, '(') && EvalTextOrListArg(m, static_cast<TTextArgs*>(args)->text, " ") &&
         ExpectChar(m, ')');
}

bool CompileText(C* c, B* b) { return ExpectChar(c, '(') && CompileTextOrListArg(c, b) && ExpectChar(c, ')'); }

bool LoadText(TModuleBase* context, void* args) {
  return LoadTextOrListArg(context, static_cast<TTextArgs*>(args)->text, " ");
}

//--- 141: name, value [, name, value ...]

bool AddCondition(std::vector<TCondition>& conds, const unsigned char* name, const unsigned char* v, uint8_t type) {
  TCondition c;
  c.name = StrOf(name);
  // The last character of the name chooses the comparison and is cut off: "CODE!" asks for CODE
  // unequal to the value, "NAME*" for NAME matching it as a pattern. Just one mark is taken. An
  // empty name is tested first, since it has no last character.
  if (!c.name.empty() && (c.name.back() == '!' || c.name.back() == '*')) {
    c.mode = c.name.back() == '!' ? 1 : 2;
    c.name.pop_back();
  }
  c.type = type;
  CopyTypedData(c.value, v, type);
  conds.push_back(c);
  return true;
}

bool InterpretConditions(TModuleBase* context, void* args) {
  M* m = TextModule(context);
  auto conds = std::make_unique<std::vector<TCondition>>();
  if (!m || !ExpectChar(m, '(')) return false;
  // The loop body runs before the comma is looked for, so at least one pair of name and value is
  // required.
  do {
    unsigned char name[256] = {}, v[256] = {};
    uint8_t type = 0;
    if (!EvalArgOfType(m, name, kTypeString) || !ExpectChar(m, ',') || !EvalArg(m, v, type)) return false;
    AddCondition(*conds, name, v, type);
  } while (TryChar(m, ','));
  if (!ExpectChar(m, ')')) return false;
  static_cast<TCondArgs*>(args)->conds = conds.release();
  return true;
}

// "(" items separated by "," ")", compiled behind their count (a byte or two).
template <class Item>
bool CompileCounted(C* c, B* b, bool wideCount, Item&& item) {
  // The items are compiled into a borrowed buffer, because the count that goes before them is
  // known at the end. The loop needs one item at least.
  if (!ExpectChar(c, '(')) return false;
  TCompileBuffer* list = c->TakeBuffer();
  if (!list) return false;
  unsigned count = 0;
  bool ok = true;
  do {
    ok = item(list);
    ++count;
  } while (ok && TryChar(c, ','));
  // The count runs in a wider variable, so a list too long for its one or two bytes is refused
  // here instead of wrapping round.
  ok = ok && count <= (wideCount ? 0xFFFFu : 0xFFu) && ExpectChar(c, ')') &&
       (wideCount ? b->AppendU16(uint16_t(count)) : b->AppendByte(uint8_t(count))) && list->AppendTo(b);
  c->GiveBuffer(list);
  return ok;
}

bool CompileConditions(C* c, B* b) {
  // The count takes two bytes here, which is how LoadConditions reads it.
  return CompileCounted(c, b, true, [c](B* list) {
    uint8_t t = 0;
    return CompileExprOfType(c, list, kTypeString) && ExpectChar(c, ',') && CompileExpr(c, list, t);
  });
}

bool LoadConditions(TModuleBase* context, void* args) {
  const uint8_t* n = TakeCode(context, 2);
  if (!n) return false;
  uint16_t count = uint16_t(n[0] | n[1] << 8);
  auto conds = std::make_unique<std::vector<TCondition>>();
  for (uint16_t i = 0; i < count; ++i) {
    unsigned char name[256] = {}, v[256] = {};
    uint8_t type = 0;
    if (!LoadValue(context, name, 256, kTypeString) || !LoadAny(context, v, type)) return false;
    AddCondition(*conds, name, v, type);
  }
  static_cast<TCondArgs*>(args)->conds = conds.release();
  return true;
}

//--- 43: names

bool InterpretNames(TModuleBase* context, void* args) {
  M* m = TextModule(context);
  auto names = std::make_unique<std::vector<std::string>>();
  if (!m || !ExpectChar(m, '(')) return false;
  do {
    unsigned char v[256] = {};
    if (!EvalArgOfType(m, v, kTypeString)) return false;
    names->push_back(StrOf(v));
  } while (TryChar(m, ','));
  if (!ExpectChar(m, ')')) return false;
  static_cast<TNamesArgs*>(args)->names = names.release();
  return true;
}

bool CompileNames(C* c, B* b) {
  // The count takes a single byte here, matching LoadNames, so a compiled list holds at most 255
  // names.
  return CompileCounted(c, b, false, [c](B* list) { return CompileExprOfType(c, list, kTypeString); });
}

bool LoadNames(TModuleBase* context, void* args) {
  uint8_t count = 0;
  if (!LoadCodeByte(context, count)) return false;
  auto names = std::make_unique<std::vector<std::string>>();
  for (unsigned i = 0; i < count; ++i) {
    unsigned char v[256] = {};
    if (!LoadValue(context, v, 256, kTypeString)) return false;
    names->push_back(StrOf(v));
  }
  static_cast<TNamesArgs*>(args)->names = names.release();
  return true;
}

//--- 148: one SQL object

bool InterpretObject(TModuleBase* context, void* args) {
  M* m = TextModule(context);
  unsigned char v[256] = {};
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, v, kTypeSql)) return false;
  // What an expression of this type yields is a pointer, and it is copied into the record as it
  // stands. The object is not copied and does not change its owner.
  memcpy(args, v, sizeof(TTypedValue*));
  return ExpectChar(m, ')');
}

bool CompileObject(C* c, B* b) {
  return ExpectChar(c, '(') && CompileExprOfType(c, b, kTypeSql) && ExpectChar(c, ')');
}

// The record is nothing but the pointer, so the value is loaded straight into it.
bool LoadObject(TModuleBase* context, void* args) { return LoadValue(context, args, sizeof(TTypedValue*), kTypeSql); }

//--- The built-ins that make an object

// A new object on the module's temporary list, filled by make; nil after a failure.
template <class F>
TSqlObject* MakeObject(TModuleBase* module, F&& make) {
  // The filling routine runs on the freshly created object and its answer decides whether the
  // object is kept. The cast makes sure that the registered factory really gave an SQL object.
  return static_cast<TSqlObject*>(CreateReadObject(module, kTypeSql, [&](TFormulaObject* o) {
    auto* sql = dynamic_cast<TSqlObject*>(o);
    return sql && make(sql);
  }));
}

bool GiveObject(TSqlObject* o, void* result, uint8_t* type) { return GiveReadObject(o, kTypeSql, result, type); }

// The factory given to RegisterObjectType, by which variables and temporary values of this type
// come into being.
TFormulaObject* MakeSqlObject(const unsigned char* name, uint8_t type) {
  return TFormulaObject::Create<TSqlObject>(name, type);
}

}  // namespace

bool builtins::RunSqlOpen(TModuleBase* context, void* args, void* result, uint8_t* type) {
  return GiveObject(MakeObject(context, [&](TSqlObject* o) { return o->OpenForm(context, *static_cast<TOpenArgs*>(args)); }),
                    result, type);
}

bool builtins::RunSqlCreate(TModuleBase* context, void* args, void* result, uint8_t* type) {
  auto* a = static_cast<TCreateArgs*>(args);
  // Owned here and not in CreateTable, which just reads the list. The fields are thus freed even
  // if the object could not be made and CreateTable was not reached.
  std::unique_ptr<std::vector<TNewField>> owned(a->fields);
  bool ok = GiveObject(MakeObject(context, [&](TSqlObject* o) { return o->CreateTable(context, *a); }), result, type);
  a->fields = nullptr;
  return ok;
}

bool builtins::RunSqlQuery(TModuleBase* context, void* args, void* result, uint8_t* type) {
  auto* a = static_cast<TTextArgs*>(args);
  // Takes the text out of the record, so it is freed once, after the query, whatever its outcome.
  std::unique_ptr<char, decltype(&CStrDispose)> text(a->text, &CStrDispose);
  a->text = nullptr;
  return GiveObject(MakeObject(context, [&](TSqlObject* o) { return o->Query(context, text.get()); }), result, type);
}

// A source that is nil or has no table open gives a new, closed object, not a failure; nil comes
// back when the object could not be made or the engine refused the clone.
TSqlObject* CreateSqlObjectClone(TModuleBase* module, TSqlObject* source) {
  return MakeObject(module, [&](TSqlObject* o) { return o->Clone(module, source); });
}

bool builtins::RunSqlClone(TModuleBase* context, void* args, void* result, uint8_t* type) {
  return GiveObject(CreateSqlObjectClone(context, dynamic_cast<TSqlObject*>(static_cast<TCloneArgs*>(args)->object)),
                    result, type);
}

bool builtins::RegisterSqlObject() {
  // Gives the type its factory; the groups below tell how arguments are read, compiled and loaded.
  // Groups 54 and 62 share one set of routines. The sizes must be those of the records the runs
  // cast to.
  RegisterObjectType(kTypeSql, MakeSqlObject);
  return RegisterArgGroup(52, InterpretOpen, CompileOpen, LoadOpen, sizeof(TOpenArgs)) &&
         RegisterArgGroup(53, InterpretCreate, CompileCreate, LoadCreate, sizeof(TCreateArgs)) &&
         RegisterArgGroup(54, InterpretFieldValue, CompileFieldValue, LoadFieldValue, sizeof(TFieldValueArgs)) &&
         RegisterArgGroup(62, InterpretFieldValue, CompileFieldValue, LoadFieldValue, sizeof(TFieldValueArgs)) &&
         RegisterArgGroup(55, InterpretAddField, CompileAddField, LoadAddField, sizeof(TAddFieldArgs)) &&
         RegisterArgGroup(56, InterpretText, CompileText, LoadText, sizeof(TTextArgs)) &&
         RegisterArgGroup(141, InterpretConditions, CompileConditions, LoadConditions, sizeof(TCondArgs)) &&
         RegisterArgGroup(43, InterpretNames, CompileNames, LoadNames, sizeof(TNamesArgs)) &&
         RegisterArgGroup(148, InterpretObject, CompileObject, LoadObject, sizeof(TCloneArgs));
}

#pragma once
// The SQL and table object of programs (type 16): one engine cursor on a table
// opened by name, created from a field list or answered by an SQL text on the
// program database connection, with record moves, field reads and writes,
// structure changes, sorting, packing, saving, index switches and searches.
#include <cstdint>
#include <string>
#include <vector>

#include "accounting/OwnTables.h"
#include "dbengine/DbEngine.h"
#include "formula/runtime/FormulaObject.h"

class TModuleBase;
class TItemList;
class TNamedValueList;

namespace sqlobj {
// A field as the object sees it: the engine's descriptor, the language type
// (0 unsupported), the number storage kind and the name as programs name it.
struct TFieldInfo {
  DbeFieldDesc desc;
  uint8_t langType = 0;
  uint8_t kind = 0;
  std::string name;  // by the code page mode, in capitals
};
struct TOpenArgs;
struct TCreateArgs;
// Group 43: field names (heap, freed by the method that takes them).
struct TNamesArgs {
  std::vector<std::string>* names;
};
}  // namespace sqlobj

class TSqlObject : public TFormulaObject {
 public:
  explicit TSqlObject(uint8_t type) : TFormulaObject(type) {}
  ~TSqlObject() override;
  bool Close() override { return CloseTable(nullptr); }
  int MethodIndex(int32_t methodNumber) override;
  bool CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) override;
  bool CopyFrom(TFormulaObject* other) override;
  bool SameType(TFormulaObject* other) override;
  bool Equals(const TFormulaObject* other) const override;

  bool CloseTable(TModuleBase* module);
  bool OpenForm(TModuleBase* module, const sqlobj::TOpenArgs& args);
  bool CreateTable(TModuleBase* module, const sqlobj::TCreateArgs& args);
  bool Query(TModuleBase* module, const char* sql);
  bool Clone(TModuleBase* module, TSqlObject* source);
  // Opens a table without index, as Paradox for the extension DB, else dBASE.
  bool OpenFile(TModuleBase* module, const char* name);
  void SetTrace(bool on) { trace_ = on; }
  bool IsTemporary() const { return !cursor_ || props_.temporary; }
  std::string TableNameText() const { return cursor_ ? tableName_ : std::string(); }
  // 1-based number of the field of that upper-cased name; 0 when none.
  int FieldIndex(const std::string& upperName) const;
  int FieldCount() const { return int(fields_.size()); }
  const DbeFieldDesc* FieldDesc(int n) const {
    return n >= 1 && n <= FieldCount() ? &fields_[size_t(n - 1)].desc : nullptr;
  }
  bool IsChanged() const { return changed_; }
  void SetChanged() { changed_ = true; }
  bool GoToRecord(TModuleBase* module, int32_t n);
  bool InsertRecord(TModuleBase* module);
  bool UpdateRecord(TModuleBase* module);
  bool DeleteRecord(TModuleBase* module);
  bool RecordCount(TModuleBase* module, uint32_t& count);
  // The value of field n (1-based) of the record buffer as the language holds it.
  bool GetFieldValue(TModuleBase* module, int n, uint8_t& type, unsigned char* value256);
  bool PutFieldValue(uint8_t* buffer, uint8_t type, const void* value, int n);
  // The SQL text the object runs for a new table or a field change (for tests).
  static std::string FieldTypeText(uint8_t type, uint8_t width, uint8_t decimals, uint32_t flags);
  // The storage kind of field n (1-based, within FieldCount).
  uint8_t FieldStorageKind(int n) const { return fields_[size_t(n - 1)].kind; }

  // One value per field, named as the field: the record buffer's values, or
  // with empty the empty value of each type (0, "", today, false, now). Nil
  // after a reported failure. Ordered by name, as the windows look values up.
  TNamedValueList* FieldList(TModuleBase* module, bool empty);
  // Writes the list's values into the record buffer's fields of the same
  // names; stops at the first value that is not valid, names no field or
  // does not fit (a missing field is not reported).
  bool PutFieldList(TModuleBase* module, TItemList* list);

  // What the database windows of programs use.
  bool RequireOpenTable(TModuleBase* module) { return RequireOpen(module); }
  void ClearRecordBuffer() { ClearRecord(); }
  bool NewRecord(TModuleBase* module) { return InitRecord(module); }
  // Field n (1-based) of the record buffer takes the value; false when it does not fit.
  bool SetFieldValue(int n, uint8_t type, const void* value) { return PutFieldValue(record_.data(), type, value, n); }
  std::string FieldName(int n) const { return n >= 1 && n <= FieldCount() ? fields_[size_t(n - 1)].name : std::string(); }
  uint8_t FieldLangType(int n) const { return n >= 1 && n <= FieldCount() ? fields_[size_t(n - 1)].langType : 0; }
  uint16_t FieldDisplayWidth(int n) const { return n >= 1 && n <= FieldCount() ? DisplayWidth(fields_[size_t(n - 1)]) : 0; }

 private:
  bool RequireOpen(TModuleBase* module);
  bool RequireConnection(TModuleBase* module);
  bool OpenTable(TModuleBase* module, const std::string& table, const std::string& index,
                 const std::string& driver);
  bool ReadProps(TModuleBase* module);
  void NameFields();
  void ClearRecord();
  bool InitRecord(TModuleBase* module);
  bool ExecSql(TModuleBase* module, std::string text);
  void FixQuotes(char* text) const;
  bool IsDbase() const;
  void Trace(TModuleBase* module, const char* what, const std::string& name);
  bool ReportedField(TModuleBase* module, const unsigned char* name, int& n);
  bool Reopen(TModuleBase* module, const std::string& name, const std::string& driver);
  bool ReadMove(TModuleBase* module, int how, bool& read);
  bool AddField(TModuleBase* module, const void* args);
  bool DropField(TModuleBase* module, const unsigned char* name);
  bool Sort(TModuleBase* module, void* args);
  bool Pack(TModuleBase* module);
  bool Save(TModuleBase* module, const unsigned char* file);
  bool SwitchIndex(TModuleBase* module, const unsigned char* name);
  bool Find(TModuleBase* module, const void* args, bool& found);
  bool FindPos(TModuleBase* module, void* args, int32_t& pos);
  uint16_t DisplayWidth(const sqlobj::TFieldInfo& f) const;
  // Writes past the accounting objects into the program's own tables keep
  // their rules (accounting/OwnTables.h); false after the refusal is reported.
  bool MayWriteTable(TModuleBase* module, const std::string& name);
  bool MayWriteSql(TModuleBase* module, const std::string& sql);
  bool MayWriteRecord(TModuleBase* module, bool stored, bool fresh);
  bool ReadOwnRow(TModuleBase* module, TOwnTable table, TOwnRow& row);

  DbeCursor* cursor_ = nullptr;
  std::string tableName_;
  DbeCursorProps props_{};
  std::vector<uint8_t> record_;
  DbeRecProps recProps_{};
  std::vector<sqlobj::TFieldInfo> fields_;
  bool newRecord_ = false, loaded_ = false, changed_ = false;
  uint8_t codePage_ = 0;  // 0 ANSI, 1 NATIVE, 2 OEM
  bool trace_ = true;
};

// A new unnamed object of the module over a clone of the source's cursor; nil
// after the error was reported.
TSqlObject* CreateSqlObjectClone(TModuleBase* module, TSqlObject* source);

namespace builtins {
bool RegisterSqlObject();
}  // namespace builtins

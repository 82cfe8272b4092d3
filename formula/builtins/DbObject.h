#pragma once
// The dBASE table object of programs (type 11, ТИП_БД): one .DBF file read and
// written record by record through the dBASE table layer, without SQL. The
// DBF statements work on a module's current object of this type; the list
// windows of programs show and edit one through the accessors below.
#include <cstdint>
#include <string>

#include "formula/runtime/FormulaObject.h"

class TModuleBase;
class TDbfTable;
class TDbfRec;
struct TDbfField;

// True while the program may write dBASE files (the settings' switch).
bool DbfWriteEnabled();

class TDbObject : public TFormulaObject {
 public:
  explicit TDbObject(uint8_t type = kTypeDb) : TFormulaObject(type) {}
  ~TDbObject() override;

  // Appends a filled record that was never written, then lets the file go.
  bool Close() override;
  int MethodIndex(int32_t methodNumber) override;
  bool CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) override;
  bool CopyFrom(TFormulaObject* other) override;
  bool SameType(TFormulaObject* other) override;
  bool Equals(const TFormulaObject* other) const override;

  // Closes what is open, then opens the file (create: made anew on first use).
  // A name without extension gets "DBF", a relative one the data folder.
  bool OpenFile(TModuleBase* module, const unsigned char* file, bool create);
  // The next record in file order becomes the current record.
  bool ReadNextRecord(TModuleBase* module, int failText = 14659);
  // Removes record n (1-based) by copying the file without it.
  bool DeleteRecord(TModuleBase* module, int32_t n);
  void SetChanged() { changed_ = true; }
  bool IsChanged() const { return changed_; }
  bool IsOpen() const { return table_ != nullptr; }
  bool CanWrite() const;
  // The table layer's object (owned here), for the windows; nil when closed.
  TDbfTable* Table() const { return table_; }
  // The file's absolute name in capitals; "" when closed.
  std::string FileName() const;

  //--- What a list window asks (fields and records 1-based; texts 1251)
  int FieldCount();
  const TDbfField* Field(int n);  // nil beyond the layout
  int32_t RecordCount();
  // Record n becomes the current record; the next sequential read is n + 1.
  bool GoToRecord(TModuleBase* module, int32_t n);
  TDbfRec* CurrentRecord() const;
  // The current record's field as a program writes the value ("" without one).
  std::string FieldText(int n);
  // Field n of the current record (a new one with defaults when there is none)
  // takes the text read as the field's type; false when it does not read so.
  bool SetFieldText(int n, const std::string& text);
  // A new record with the fields' defaults becomes the current record.
  bool NewRecord(TModuleBase* module);
  // The current record appended at the end / written back at its place.
  bool AppendCurrent(TModuleBase* module);
  bool RewriteCurrent(TModuleBase* module);

 private:
  bool Require(TModuleBase* module);
  bool ReadRecordAt(TModuleBase* module, int32_t n);
  bool WriteField(TModuleBase* module, const void* args);
  bool ReadField(TModuleBase* module, const unsigned char* name, TTypedValue* result);
  bool GoTo(TModuleBase* module, long double n);
  bool Sort(TModuleBase* module, void* args);
  void DropTable();

  TDbfTable* table_ = nullptr;
  bool changed_ = false;
};

// The module's current dBASE table of the DBF statements; nil without one.
TDbObject* CurrentDbfTable(TModuleBase* module);
// The shared run of БД_ОТКРЫТЬ and БД_СОЗДАТЬ as statements.
bool DbfOpenStatement(TModuleBase* module, const unsigned char* file, bool create);

namespace builtins {
// The object type and argument groups 19 and 42.
bool RegisterDbObject();
// Run routines of the DBF statements and functions (the registry's rows).
#define TRW_DBF_RUN(name) bool name(TModuleBase* context, void* args, void* result, uint8_t* type)
TRW_DBF_RUN(RunDbfOpen);
TRW_DBF_RUN(RunDbfCreate);
TRW_DBF_RUN(RunDbfClose);
TRW_DBF_RUN(RunDbfPutField);
TRW_DBF_RUN(RunDbfWrite);
TRW_DBF_RUN(RunDbfRead);
TRW_DBF_RUN(RunDbfReplace);
TRW_DBF_RUN(RunDbfGoTo);
TRW_DBF_RUN(RunDbfSort);
TRW_DBF_RUN(RunDbfCount);
TRW_DBF_RUN(RunDbfPosition);
TRW_DBF_RUN(RunDbfField);
TRW_DBF_RUN(RunDbOpenObject);
TRW_DBF_RUN(RunDbCreateObject);
#undef TRW_DBF_RUN
}  // namespace builtins

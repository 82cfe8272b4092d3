#pragma once
// dBASE files read from start to end or written record after record: a table
// object over one .DBF file (TDbfTable) whose records (TDbfRec) hold one typed
// value per field, found by the field's name. The layout is a chain of field
// descriptors of the four dBASE kinds; a file made by the program takes the
// chain of its layout operation, a file opened for reading gives its own.
// Texts are stored in code page 866: the engine converts them once.
//
// A table made to write a file creates or replaces the file only when it is
// first used: a writer that never wrote leaves an existing file as it was and
// makes no file at all.
#include <cstdint>
#include <memory>
#include <string>

#include "core/Dates.h"
#include "core/PStr.h"
#include "core/TItemList.h"
#include "core/TTypedValue.h"
#include "database/TFilterTable.h"

// Field kinds: the value types 1 to 4 of TTypedValue.
enum : uint8_t {
  kDbfNumber = kTypeNumber,    // N
  kDbfChar = kTypeString,      // C
  kDbfDate = kTypeDate,        // D
  kDbfLogical = kTypeLogical,  // L
};

// Table types.
enum : uint8_t {
  kDbfOpenNow = 0,    // an existing file, opened by the constructor
  kDbfAppend = 1,     // opened on first use; a missing file is made from the layout
  kDbfRecreate = 2,   // on first use the file is made anew from the layout
  kDbfReadOnly = 3,   // an existing file, read only
};

// One field of a layout; a chain owns its tail.
struct TDbfField {
  char Name[32] = {};  // upper case, at most 31 characters
  uint8_t Type = 0;
  uint8_t Width = 0;
  uint8_t Decimals = 0;
  uint8_t Short = 0;   // 1: the file's field is a 16-bit whole number
  TDbfField* Next = nullptr;
  ~TDbfField();
};
TDbfField* NewDbfField(const char* name, uint8_t type, uint8_t width, uint8_t decimals, TDbfField* next = nullptr);

class TDbfTable;

class TDbfRec : public TDbRecord {
 public:
  int32_t DbfPosition = -1;  // 0-based place in the file
  TNamedValueList* Values = nullptr;
  bool Changed = false;

  ~TDbfRec() override;
  bool InitFields() override;
  bool PutFields(TDbTable* table, TRecordContext& context) override;
  bool InitFromCursor(TDbfTable* table, TRecordContext* context);
};

class TDbfTable : public TFilterTable {
 public:
  TDbfRec* Current = nullptr;  // kept for the caller's edits
  void DropCurrent() { delete Current; Current = nullptr; }
  int32_t ReadPosition = 0;
  TDbfField* Layout = nullptr;
  uint8_t Type = 0;
  bool LayoutRead = false;

  TDbfTable(DbeDatabase* db, const unsigned char* fileName, uint8_t type);
  ~TDbfTable() override;
  bool InitFields() override;
  bool Open(bool quiet) override;

  // The chain to create the file from; nil here. The table owns what it answers.
  virtual TDbfField* DbfLayout() { return nullptr; }

  TFieldDef* FieldDefs() override;
  bool IndexDefs(int i, uint16_t& field, bool& unique, uint16_t maxLength, std::string& expression) override {
    return false;
  }
  TDbRecord* NewRecordFromCursor(TRecordContext* context) override;
};

// Makes a table object over the file on the database handle (the program's
// EngineDb); nil when it cannot be made.
template <class T = TDbfTable>
T* NewDbfTable(DbeDatabase* db, const unsigned char* fileName, uint8_t type) {
  return trw::ConstructObj<T>([](T&) { return true; }, db, fileName, type);
}

bool EnsureDbfOpen(TDbfTable* table);
bool ReadDbfLayout(TDbfTable* table);
bool FindDbfField(TDbfTable* table, const unsigned char* name, uint8_t& type);
bool AddDbfField(TDbfTable* table, const unsigned char* name, uint8_t type, uint8_t width, uint8_t decimals);
bool CheckDbfLayout(TDbfTable* table);
int32_t GetDbfRecordCount(TDbfTable* table);
bool SetDbfReadPosition(TDbfTable* table, int32_t n);
// The record at the read position (the caller's); the position stays.
bool ReadDbfRecordAt(TDbfTable* table, TDbfRec*& record);
// The same, and the position moves on.
bool ReadNextDbfRecord(TDbfTable* table, TDbfRec*& record);
bool AppendDbfRecord(TDbfTable* table, TDbfRec* record);
bool RewriteDbfRecordAt(TDbfTable* table, int32_t n, TDbfRec* record);
bool UpdateDbfRecord(TDbfTable* table, TDbfRec* record);
TDbfRec* NewDbfRecord();
TDbfRec* NewDbfRecordWithDefaults(TDbfTable* table);
// names: a nil-ended list; sorted by those up to index last.
bool SortDbfTable(TDbfTable* table, const char* const* names, int last);

//--- Values of a record. The buffer holds the value as TTypedValue gives it:
// a number as 10 bytes of extended real, a text as a short string, a date as
// DayNum, a logical as one byte.
bool PutDbfValue(TDbfRec* record, const unsigned char* name, const void* buffer, uint8_t type);
// A value the record lacks: the type's default (0, 1 January 1980, empty, false) and false.
bool TakeDbfValue(TDbfRec* record, const unsigned char* name, void* buffer, uint8_t type);
bool SetDbfFieldValue(TDbfRec* record, const unsigned char* name, const void* buffer, uint8_t type);
bool GetDbfFieldValue(TDbfRec* record, const unsigned char* name, void* buffer, uint8_t type);

// Typed forms of the same, for the program's own layouts.
bool SetDbfNumber(TDbfRec* record, const char* name, double value);
bool SetDbfText(TDbfRec* record, const char* name, const unsigned char* value);
bool SetDbfDate(TDbfRec* record, const char* name, DayNum value);
bool SetDbfLogical(TDbfRec* record, const char* name, bool value);
bool GetDbfNumber(TDbfRec* record, const char* name, double& value);
bool GetDbfText(TDbfRec* record, const char* name, PStr& value);
bool GetDbfDate(TDbfRec* record, const char* name, DayNum& value);
bool GetDbfLogical(TDbfRec* record, const char* name, bool& value);

//--- Field descriptions as other objects build and read them
class TDbFieldInfo : public TBaseObj {
 public:
  HeapPStr Name = nullptr;
  uint8_t Type = 0;        // 0: not given
  uint8_t Width = 255;     // 255: not given
  uint8_t Decimals = 255;
  uint32_t Flags = 0;
  TBaseObj* Object = nullptr;  // owned

  explicit TDbFieldInfo(const unsigned char* name);
  ~TDbFieldInfo() override;
  void SetObject(TBaseObj* object);
};
void GetDbfFieldName(const TDbFieldInfo* info, PStr& name);
// A new list of the table's fields (the caller's).
TItemList* DbfFieldInfoList(TDbfTable* table);
// Index of the first item with exactly that name; -1 when none.
int32_t FindDbFieldInfo(TItemList* list, const unsigned char* name);

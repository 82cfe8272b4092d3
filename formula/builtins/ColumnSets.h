#pragma once
// Column sets: named, ordered lists of column definitions that a program builds
// once (БД_ДОБАВИТЬ_СТОЛБЕЦ) and then names in the column part of the database
// windows (СТОЛБЦЫ(name)) instead of writing the columns out in every call.
// The sets are program-wide, on the one thread: every module and every run
// sees the same sets, from their first use until a program removes them.
//
// Set names are compared exactly (byte for byte, case-sensitive); field names
// within a set without regard to case. Named handlers are the handlers that a
// window call gives by name for the handler names of a set's columns.
#include <cstdint>

#include "core/PStr.h"
#include "core/TBaseObj.h"
#include "core/TItemList.h"

class TByteBlock;

// Column flags, set from the option letters (the letters upper-cased, each
// looked for anywhere in the text).
enum : uint16_t {
  kSetColSearch = 0x01,         // "Н" or "*": the search column of the window
  kSetColNewOnly = 0x02,        // "Ч" or "%": entered only in a new record
  kSetColHidden = 0x04,         // "И": left out of the window
  kSetColHandlerOnEdit = 0x08,  // "П": the handler runs as editing of the field starts
  kSetColHandlerOnly = 0x10,    // "З": not typed; only the handler changes the value
  kSetColUnattached = 0x20,     // "О": the named handler is not attached to the column
};

class TColumnSetColumn : public TBaseObj {
 public:
  HeapPStr Caption = nullptr;      // nil: none (the window shows the field name in capitals)
  uint8_t Width = 0;               // 0: not given
  uint16_t Flags = 0;              // kSetCol...
  HeapPStr HandlerName = nullptr;  // nil: none
  HeapPStr FieldName = nullptr;    // as the program wrote it

  ~TColumnSetColumn() override;
  // No caption, width 0, no flags, no handler name; nil when out of memory.
  static TColumnSetColumn* Create(const unsigned char* fieldName);
  void GetFieldName(PStr& name) const;
};

class TColumnSet : public TBaseObj {
 public:
  HeapPStr Name = nullptr;        // as the program wrote it
  TItemList Columns{5, 5};        // of TColumnSetColumn, owned, in the set's order

  ~TColumnSet() override;
  // With an empty column list; nil when out of memory.
  static TColumnSet* Create(const unsigned char* name);
};

// The set of that exact name, its column list; when there is none and make is
// set, the set is made (nil only when out of memory); else nil.
TItemList* FindColumnSet(const unsigned char* name, bool make);
// Removes and frees the set of that exact name; false when there is none.
bool RemoveColumnSet(const unsigned char* name);
// Frees every set (the built-ins end).
void FreeColumnSets();
// The number of sets (0 while there is none).
int32_t ColumnSetCount();

// The column at index (from 0) of a set's column list; nil past the end.
inline TColumnSetColumn* SetColumnAt(TItemList* columns, int32_t index) {
  return columns && index >= 0 && index < columns->Count ? static_cast<TColumnSetColumn*>(columns->At(index))
                                                         : nullptr;
}
// The first column whose field name equals fieldName without regard to case.
TColumnSetColumn* FindSetColumn(TItemList* columns, const unsigned char* fieldName);
// Frees that column; false when there is none.
bool RemoveSetColumn(TItemList* columns, const unsigned char* fieldName);

// Option letters to flags, and flags back to letters ("Н", "И", "Ч", "П",
// "З", "О" in this order; "*" and "%" read back as "Н" and "Ч").
uint16_t ColumnFlagsFromLetters(const unsigned char* letters);
void ColumnLettersFromFlags(uint16_t flags, PStr& letters);

//--- Named handlers of one window call
class TNamedHandler : public TBaseObj {
 public:
  uint8_t ParamType = 2;          // the value type the handler takes (2 string)
  HeapPStr Library = nullptr;
  HeapPStr Function = nullptr;
  TByteBlock* Call = nullptr;     // compiled code only: the compiled call (one reference)
  HeapPStr Name = nullptr;

  ~TNamedHandler() override;
  // Parameter type 2, no texts, no compiled call; nil when out of memory.
  static TNamedHandler* Create(const unsigned char* name);
};

// Named handlers ordered by name without regard to case; no two of one name.
// Owns its handlers.
class TNamedHandlerList : public TSortedList {
 public:
  TNamedHandlerList() : TSortedList(5, 5) {}
  int Compare(const void* key1, const void* key2) override;
  const void* KeyOf(void* item) override;
};

// The handler of that name (case-insensitive), or nil.
TNamedHandler* FindNamedHandler(TSortedList* handlers, const unsigned char* name);

namespace builtins {
bool RegisterColumnSetGroups();  // argument groups 144 to 147
}

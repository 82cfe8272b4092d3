#pragma once
// The extra arguments of the language's commands that open a table window
// (the database editor, the database selection, the list choice): pairs of a
// name, "=" and a value after the table and its columns. The command's reader
// files each pair through AddTableArg, which checks the value's type, expands
// list values and keeps every pair as a TTableArg in a list the reader owns;
// when the window is set up, the reader walks that list.
#include <cstdint>

#include "core/PStr.h"
#include "core/TBaseObj.h"
#include "core/TItemList.h"

class TModuleBase;
class TTypedValue;

// Option codes: 0 a named value for the window's handlers; 1 to 13 an option
// of the command (the reader's numbers); -1 "@@" = a list of "name = value" texts.
constexpr int8_t kTableArgNamed = 0;
constexpr int8_t kTableArgNamedList = -1;

class TTableArg : public TBaseObj {
 public:
  int8_t Code = 0;
  HeapPStr Name = nullptr;         // named values only; nil for an option
  uint8_t Type = 0;                // 1 number, 2 string, 3 date, 4 logical, 7 time, 17 list
  unsigned char Value[256] = {};   // the value as CopyTypedData lays it out; zero for a list
  TItemList* List = nullptr;       // type 17: copies of the list's texts (TStrItem), in order

  ~TTableArg() override;
  // The name is kept only for code 0; value is a value buffer of the type
  // (for a list, the list object's reference). Nil when out of memory or when
  // a list value holds no list.
  static TTableArg* Create(int8_t code, const unsigned char* name, const void* value, uint8_t type);

  int8_t OptionCode() const { return Code; }
  // Code 0: a new value with the record's name, type and value (the caller
  // owns it); nil for an option or when the value refuses the data.
  TTypedValue* AsTypedValue() const;
  // A string as a new zero-terminated heap text (CStrDispose); nil otherwise.
  char* AsCStr() const;
  void AsText(PStr& text) const;   // a string; else empty
  bool AsBool() const;             // a logical value; else false
  long double AsNumber() const;    // a number; else 0
  TItemList* AsList() const;       // a list's texts (still the record's); else nil
};

// A list of TTableArg that owns its records.
class TTableArgList : public TItemList {
 public:
  TTableArgList() : TItemList(5, 5) {}
};

// Files one pair (expanding a list after "@" name or "@@"); false after the
// syntax error it reported, or without a message for an unusable list or when
// memory runs out.
bool AddTableArg(TModuleBase* module, TItemList* list, int8_t code, const unsigned char* name, const void* value,
                 uint8_t type);

// Starting modes of a table window.
constexpr uint32_t kTableStartAdd = 0x400, kTableStartEdit = 0x800, kTableStartDelete = 0x1000;
// "ADD", "EDIT" or "DELETE" as they stand (the reader upper-cases the word
// first) set their flag; any other word changes nothing.
void ModeWordFlag(const unsigned char* word, uint32_t& flags);

#pragma once
// Named values of the blank language: TNamedItem (a name and a type byte),
// TTypedValue (adds the value) and TNamedValueList (sorted by name). Also the
// texts, comparison and copying of typed data and the type names.
//
// Value types and their data:
//   0 none | 1 number: 10-byte extended real | 2 string, 5 definition,
//   6 requisite: owned HeapPStr | 3 date: DayNum | 4 logical: 1 byte |
//   7 time: TimeSecs | 8-20 reference to a language object: object pointer
//
// Stored form (little-endian):
//   name   short string (length byte + characters; empty for none)
//   type   1 byte
//   data   type 1: 10 bytes of the real; 2, 5, 6: short string; 3: 2 bytes;
//          4: 1 byte; 7: 4 bytes. Types 0 and 8 and above are not stored.
//
// Data exchanged through Assign, GetValue, CopyTypedData and the text and
// comparison helpers is laid out the same way, except that the string kinds
// carry a short string (PStr bytes) and references the object pointer.
#include <cstdint>
#include <string>

#include "core/PStr.h"
#include "core/TBaseObj.h"
#include "core/TItemList.h"

class TDataStream;

enum : uint8_t {
  kTypeNone = 0,
  kTypeNumber = 1,
  kTypeString = 2,
  kTypeDate = 3,
  kTypeLogical = 4,
  kTypeDefinition = 5,
  kTypeRequisite = 6,
  kTypeTime = 7,
  kTypeFirstObject = 8,
  kTypeLastObject = 20,
};

class TNamedItem : public TBaseObj {
 public:
  HeapPStr Name = nullptr;  // nil: no name
  uint8_t Kind = 0;

  ~TNamedItem() override;
  bool InitFields() override;
  bool WriteTo(TDataStream& stream, uint16_t mode) override;
  uint16_t InstanceSize() const override { return sizeof(TNamedItem); }
  // Releases what the item holds; the language objects over tables and files
  // close them here.
  virtual bool Close() { return true; }

  static TNamedItem* Create(const unsigned char* name);
  static TNamedItem* Load(TDataStream& stream);
  bool CreateFrom(TDataStream& stream);  // name and type byte
  void GetName(PStr& out) const;         // cut to 31 characters
};

class TTypedValue : public TNamedItem {
 public:
  unsigned char Data[10] = {};

  ~TTypedValue() override;
  bool InitFields() override;
  bool WriteTo(TDataStream& stream, uint16_t mode) override;
  uint16_t InstanceSize() const override { return sizeof(TTypedValue); }
  // Takes a value of the source type; false when the types do not fit.
  virtual bool Assign(const void* sourceData, uint8_t sourceType);
  // Gives the value as the wanted type (0: its own; it is set to what was given).
  virtual bool GetValue(void* out, uint8_t& wantedType);
  // The language's object types answer true and describe themselves.
  virtual bool IsObject() const { return false; }
  virtual std::string ObjectDescription() const { return {}; }
  // Their equality operation, which CompareLangObjects asks.
  virtual bool IsEqualObject(const TTypedValue* other) const { return false; }

  static TTypedValue* Create(const unsigned char* name, uint8_t type);
  static TTypedValue* Load(TDataStream& stream);
  bool CreateFrom(TDataStream& stream);
  void SetType(uint8_t type);
  void ToText(PStr& out) const;        // as written in a program
  void DescribeText(PStr& out) const;  // for display

  HeapPStr StringValue() const;         // string kinds
  TTypedValue* ObjectRef() const;       // reference kinds
  void SetObjectRef(TTypedValue* object);
  long double NumberValue() const;
  void SetNumberValue(long double x);
};

class TNamedValueList : public TSortedObjList {
 public:
  TNamedValueList(int32_t limit, int32_t delta) : TSortedObjList(limit, delta) {}
  // Items are ordered by their names (PStrCompare); no duplicates.
  int Compare(const void* key1, const void* key2) override;
  const void* KeyOf(void* item) override;
  // Found: true and the index; not found: false and where the name would go.
  bool FindByName(const unsigned char* name, int32_t& index);
};

bool IsStringKind(uint8_t type);
bool IsObjectKind(uint8_t type);
void TypeNameOf(uint8_t type, PStr& out);
int TypedDataSize(uint8_t type);
void DescribeObjectRef(const TTypedValue* value, PStr& out);
void TypedValueToText(const void* data, uint8_t type, PStr& out);
// The text as a string literal of the blank language, for texts spliced into a
// program line: in double quotes, each double quote inside doubled; cut before a
// character that would not fit with the closing quote in 255.
void BlankStringLiteral(const unsigned char* text, PStr& out);
void LogicalText(bool flag, PStr& out);
bool ParseLogical(const unsigned char* text, bool& flag);
void CopyTypedData(void* destination, const void* source, uint8_t type);
int CompareTypedValues(const void* a, const void* b, uint8_t type, bool masks);
// Two numbers as the language compares them (-1, 0, 1): both rounded to 64-bit
// doubles first, so that results apart only in an extended real's last bits
// (1.1 * 3 and 3.3) are equal. Every comparison of numbers comes here.
int CompareNumbers(long double x, long double y);
int CompareMaskText(const unsigned char* a, const unsigned char* b);
int CompareLangObjects(const TTypedValue* object, const TTypedValue* other, uint8_t type);
bool FindNamedValue(TNamedValueList* list, const unsigned char* name, int32_t& index,
                    TNamedItem*& item);
void NoOp();

namespace trw {
// The 10 stored bytes of an x87 extended real and back.
void ExtendedToBytes(long double x, unsigned char out[10]);
long double ExtendedFromBytes(const unsigned char bytes[10]);
}  // namespace trw

#pragma once
// The base of the language's object types (operations, accounts, tables, files,
// lists ...): a named value that refers to itself and carries member fields and
// methods called by number. Also the type masks, the factory by type code and
// the object method table with its name-and-mask ordered function list.
#include <cstdint>

#include "core/PStr.h"
#include "core/TTypedValue.h"

class TModuleBase;

// Object type codes.
enum : uint8_t {
  kTypeHozOp = 8, kTypeScet = 9, kTypeProv = 10, kTypeDb = 11, kTypeFilter = 12,
  kTypeFile = 13, kTypeChart = 14, kTypeAnalytics = 15, kTypeSql = 16, kTypeList = 17,
  kTypeFont = 18, kTypePlScetFilter = 19, kTypeCom = 20, kTypeIndexVar = 22,
};

uint32_t ObjectTypeMask(uint8_t type);
void ObjectTypeWord(uint8_t type, PStr& out);  // "операция", "неизвестный" ...

class TFormulaObject : public TTypedValue {
 public:
  TNamedValueList* Members = nullptr;  // owned, by name

  TFormulaObject(uint8_t type) : type_(type) {}
  ~TFormulaObject() override;
  bool InitFields() override;
  bool Assign(const void* sourceData, uint8_t sourceType) override;
  bool GetValue(void* out, uint8_t& wantedType) override;
  bool IsObject() const override { return true; }
  bool IsEqualObject(const TTypedValue* other) const override;

  virtual bool DefineFields();
  virtual bool ClearFields();
  // 1-based place of the method in the type's member table; 0: none.
  virtual int MethodIndex(int32_t methodNumber) { return 0; }
  virtual bool CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) {
    return false;
  }
  virtual bool CopyFrom(TFormulaObject* other);
  // As CopyFrom from a temporary freed right after: what it owns may be taken
  // instead of copied.
  virtual bool TakeFrom(TFormulaObject* temporary) { return CopyFrom(temporary); }
  virtual bool SameType(TFormulaObject* other);
  virtual bool Method1() { return false; }
  virtual bool Method2() { return false; }
  virtual bool Equals(const TFormulaObject* other) const;
  // Heap text, nil when empty; deep also lists objects the fields hold and what
  // an object holds besides its fields.
  virtual char* DumpText(bool deep = false) const;

  // Constructs an object of this class; nil when anything fails.
  template <class T = TFormulaObject, class... A>
  static T* Create(const unsigned char* name, uint8_t type, A&&... args) {
    T* obj = NewObj<T>(type, std::forward<A>(args)...);
    if (obj && !obj->Finish(name)) FreeObjNil(obj);
    return obj;
  }

  bool AddField(const unsigned char* name, uint8_t type);
  bool FindField(const unsigned char* name, TTypedValue*& field) const;
  bool SetField(const unsigned char* name, const void* value);
  bool GetField(const unsigned char* name, void* value, uint8_t& type) const;

 private:
  bool Finish(const unsigned char* name);
  uint8_t type_;
};

// Every object type's maker; the type's own code registers it. Types 10, 12, 18
// and 19 are plain objects whose fields their type registers.
using TObjectMaker = TFormulaObject* (*)(const unsigned char* name, uint8_t type);
void RegisterObjectType(uint8_t type, TObjectMaker maker);
void RegisterObjectFields(uint8_t type, bool (*define)(TFormulaObject& object));
bool DefineRegisteredFields(TFormulaObject& object);
TFormulaObject* CreateFormulaObject(const unsigned char* name, uint8_t type);
int CompareObjects(const TTypedValue* object, const TTypedValue* other, uint8_t type);
bool HasMemberField(uint8_t type, const unsigned char* name);
// The method's place in the type's member table (MethodIndex of a scratch
// object), for the compiler, which has no object; 0 when the type lacks it.
int MethodPosition(uint8_t type, int32_t methodNumber);

// The function list files built-in methods with their number less this, so
// they are negative; compiled code stores the method's own number.
constexpr int32_t kBuiltinMethodBase = 16384;

// One entry of the function list: a method of the object types (number < 0,
// method number - 16384) or a library function (number >= 0).
class TMethodEntry : public TTypedValue {
 public:
  uint32_t TypeMask = 0;
  TFormulaObject* Bound = nullptr;  // for the next call, not owned
  int32_t Number = 0;
  TItemList* MoreNumbers = nullptr;  // further library numbers (int stored in the slot)
  ~TMethodEntry() override;
  virtual bool Call(TModuleBase* module);
  static TMethodEntry* Create(const unsigned char* name, uint8_t resultType, uint32_t mask,
                              int32_t number);
  bool HasLibraryNumber(int32_t library) const;
};

// Function entries by name, then by type mask (overlapping masks are equal).
class TFunctionList : public TSortedList {
 public:
  explicit TFunctionList(bool owns) : TSortedList(10, 10), owns_(owns) {}
  ~TFunctionList() override { FreeAll(); }
  void FreeItem(void* item) override;
  int Compare(const void* key1, const void* key2) override;
  bool FindByName(const unsigned char* name, int32_t& index);
  TMethodEntry* EntryAt(int32_t i) { return static_cast<TMethodEntry*>(At(i)); }

 private:
  bool owns_;
};
bool FindFunctionEntry(TFunctionList* list, const unsigned char* name, uint32_t mask,
                       TMethodEntry*& entry, int32_t& index);
bool BuildObjectMethodTable(TFunctionList* list);

// Argument groups of methods, told by the built-in registry: the record size and
// the routines that fill it from code or from formula text.
struct TMethodArgGroup {
  uint32_t size = 0;
  bool (*load)(TModuleBase* module, void* args) = nullptr;
  bool (*interpret)(TModuleBase* module, void* args) = nullptr;
};
// Nil when the method has no argument group.
void SetMethodArgGroupLookup(const TMethodArgGroup* (*lookup)(uint8_t type, int position));
bool CallMethodFromCode(TFormulaObject* object, TModuleBase* module, int32_t method,
                        TTypedValue* result);
bool CallMethodDirect(TFormulaObject* object, TModuleBase* module, int32_t method,
                      TTypedValue* result);

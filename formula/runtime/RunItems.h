#pragma once
// Small items and lists that modules, the engines and the windows of programs
// share: field descriptions, string lists, library paths, the variable list
// with its overflow stop, defined names and the environment library's panel.
#include <cstdint>

#include "core/PStr.h"
#include "core/TBaseObj.h"
#include "core/TByteBlock.h"
#include "core/TItemList.h"
#include "core/TStrItem.h"
#include "core/TTypedValue.h"

class TUiObject;
class TModuleBase;

// A list of TStrItem in the order they were added.
class TStrCollection : public TObjList {
 public:
  TStrCollection(int32_t limit, int32_t delta) : TObjList(limit, delta) {}
  TStrItem* ItemAt(int32_t i) { return static_cast<TStrItem*>(At(i)); }
};

// Sorted lists of TStrItem: exact order, or as file paths.
class TSortedStrList : public TSortedObjList {
 public:
  explicit TSortedStrList(bool paths = false, int32_t limit = 5, int32_t delta = 5)
      : TSortedObjList(limit, delta), paths_(paths) {}
  int Compare(const void* key1, const void* key2) override;
  const void* KeyOf(void* item) override;

 private:
  bool paths_;
};

// Sorted bare heap texts; freeing an item disposes its text.
class THeapTextList : public TSortedList {
 public:
  THeapTextList() : TSortedList(5, 5) {}
  ~THeapTextList() override { FreeAll(); }
  void FreeItem(void* item) override;
  int Compare(const void* key1, const void* key2) override;
};

TStrItem* StrItemFromChars(const char* chars, int count);  // at most 255
char* JoinStrList(TItemList* list);                         // nil when empty
TStrCollection* SplitTextToStrList(const char* text, bool byLines);
bool ListContains(TSortedList* list, const void* key);
void AddUniqueText(THeapTextList* list, const unsigned char* text);
void RemoveListItem(TItemList* list, void* item);

class TFieldDesc : public TBaseObj {
 public:
  HeapPStr Name = nullptr;
  int32_t Column = 0, Line = 0, Number = 0;
  uint8_t ValueType = 0, ControlKind = 0;
  int32_t Width = 0, Limit = 255;
  HeapPStr ListText1 = nullptr, ListText2 = nullptr;
  HeapPStr Caption = nullptr;  // present with flag 2
  uint16_t Flags = 0;

  ~TFieldDesc() override;
  static TFieldDesc* Create(const unsigned char* name, uint8_t controlKind, uint8_t valueType,
                            int32_t column, int32_t line, int32_t width, int32_t limit);
  void GetName(PStr& out) const;
  void GetCaption(PStr& out) const;
  void SetControl(TUiObject* control) { control_ = control; bound_ = nullptr; }
  TUiObject* GetControl() const { return control_; }
  void BindControl(TUiObject* control) { control_ = bound_ = control; }
  TUiObject* GetBoundControl() const { return bound_; }
  void SetText(TByteBlock* code);  // takes a reference
  TByteBlock* GetCode() const { return code_; }
  void SetHandlerModule(TModuleBase* module) { handler_ = module; }
  TModuleBase* GetHandlerModule() const { return handler_; }
  void SetListTexts(const unsigned char* first, const unsigned char* second, uint16_t flags);

 private:
  TUiObject* control_ = nullptr;
  TUiObject* bound_ = nullptr;
  TModuleBase* handler_ = nullptr;
  TByteBlock* code_ = nullptr;
};

class TFieldDescList : public TObjList {
 public:
  TFieldDescList() : TObjList(5, 5) {}
  TFieldDesc* ItemAt(int32_t i) { return static_cast<TFieldDesc*>(At(i)); }
};

class TPathItem : public TBaseObj {
 public:
  HeapPStr Path = nullptr;
  int32_t Number = 0;
  ~TPathItem() override { DisposeHeapPStr(Path); }
};

class TPathList : public TBaseObj {
 public:
  TSortedStrList ByPath{true, 10, 10};  // owns the items
  TItemList ByNumber{10, 10};            // the same items, not owned
  ~TPathList() override;
  static TPathList* Create() { return NewObj<TPathList>(); }
};
bool AddPath(TPathList* list, const unsigned char* path, int32_t& number, bool& isNew);
const unsigned char* GetPathByNumber(TPathList* list, int32_t number);
void ClearPaths(TPathList* list);

// Local and common variables. When the list cannot grow the run is stopped.
class TVariableList : public TNamedValueList {
 public:
  TVariableList() : TNamedValueList(5, 5) {}
  void Error(int32_t code, int32_t info) override;
};
// What the overflow does besides the box: the reader is made to run СТОП_ВСЕ
// next (installed by the interpreter).
void SetVariableOverflowStop(void (*stop)());
void ResetVariableOverflow();  // a run may report it again

class TPropItem : public TStrItem {
 public:
  uint16_t Flags = 0;  // bit 0 value must be valid, bit 2 owned elsewhere
  void* Value = nullptr;  // without bit 2 a malloc'd block the item frees
  ~TPropItem() override;
  static TPropItem* Create(const unsigned char* name, uint16_t flags, void* value);
};

class TEnvProgressWin : public TBaseObj {
 public:
  ~TEnvProgressWin() override;
  static TEnvProgressWin* Create();
  bool Update(const unsigned char* first, const unsigned char* second);

 private:
  void* free_ = nullptr;
  void* update_ = nullptr;
  intptr_t handle_ = 0;
};

void WaitWindowClosed(TUiObject* window);

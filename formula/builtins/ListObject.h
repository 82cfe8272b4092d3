#pragma once
// The language's list object (ТИП_СПИСОК): an ordered list of short strings
// that programs fill, read, search, sort, load from and save to a file object,
// and that other built-ins convert to and from long texts, separated texts and
// CSV lines. Strings are numbered from 1 for programs. Heap texts handed out
// here come from CStrAlloc: the caller frees them with CStrDispose.
#include <cstdint>
#include <string>

#include "core/PStr.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/RunItems.h"

class TTextFile;
class TFormulaModule;
class TFormulaCompiler;
class TCompileBuffer;

class TListObject : public TFormulaObject {
 public:
  TItemList* Strings = nullptr;  // the strings, in rooms of the list's own; owned

  explicit TListObject(uint8_t type) : TFormulaObject(type) {}
  ~TListObject() override;
  bool InitFields() override;
  bool ClearFields() override;
  int MethodIndex(int32_t methodNumber) override;
  bool CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) override;
  bool CopyFrom(TFormulaObject* other) override;
  bool Equals(const TFormulaObject* other) const override;
  std::string ObjectDescription() const override;

  int32_t Count() const { return Strings ? Strings->Count : 0; }
  void StringAt(int32_t i, PStr& out) const;  // from 0
  bool Add(const unsigned char* text);
  // From 0; false for a position outside the list (or no memory).
  bool DeleteAt(int32_t i);
  bool ReplaceAt(int32_t i, const unsigned char* text);
  void Clear();

  // Non-empty strings, the separator between them; nil when that is empty.
  char* JoinText(const char* separator) const;
  char* JoinTextOrEmpty(const char* separator) const;
  // Every string, empty ones too, the separator after all but the last.
  char* JoinAll(const char* separator) const;
  // The text cut into strings of 255; nil leaves the list empty.
  void AssignText(const char* text);
  // A string per line (cut after each LF and at the end, long lines in pieces
  // of 255); without keepEnds the CR and LF at each string's end are dropped.
  void AssignLines(const char* text, bool keepEnds);
  void AssignTextEx(const char* text, bool lines, bool keepEnds = false);
  void SplitBy(const char* text, const char* separator);
  bool ParseCsv(const char* line, char separator);
  char* ToCsv(char separator) const;
  void ToEnvList(int list) const;
  void FromEnvList(int list);
  bool AddChars(const char* chars, int32_t count, bool trimLineEnds);
  TStrCollection* ToStrItems() const;  // nil when memory runs out
  // "ВСЕГО: n" and CR, then the strings joined, or each followed by one LF.
  char* Describe(bool joined) const;

 private:
  bool Operation(TModuleBase* module, void* args, TTypedValue* result, int operation);
  bool Load(TModuleBase* module, TFormulaObject* file, bool whole);
  bool Save(TModuleBase* module, TFormulaObject* file, bool whole);
  void Sort(const unsigned char* options);
  bool CheckNumber(TModuleBase* module, const void* number, int32_t& index);
};

// The list a value of type ТИП_СПИСОК holds; nil for another object.
TListObject* ListOfValue(const void* value);

// A string or list argument as one zero-terminated heap text (a list's non-empty
// strings joined by separator; nil for an empty list): from the text, from code,
// and compiled (the type may stay open until the run).
bool EvalTextOrListArg(TModuleBase* context, char*& text, const char* separator);
bool LoadTextOrListArg(TModuleBase* context, char*& text, const char* separator);
bool CompileTextOrListArg(TFormulaCompiler* c, TCompileBuffer* b);

namespace builtins {
// The list type's maker and the argument groups of its methods.
bool RegisterListGroups();
}  // namespace builtins

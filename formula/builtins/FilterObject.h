#pragma once
// The filter of business operations as an object of the blank language
// (ТИП_ФИЛЬТР), kept in filter files (formula/builtins/FilterFiles.h). A
// program's filter reaches the journal only as the fields of
// HozOpFilter, which the journal's own filter mechanism applies.
#include <string>
#include <string_view>

#include "formula/runtime/FormulaObject.h"

class THozOpFilter;

class TFilterObject : public TFormulaObject {
 public:
  using TFormulaObject::TFormulaObject;
  bool DefineFields() override;
  bool ClearFields() override;
  int MethodIndex(int32_t methodNumber) override;
  bool CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) override;
  bool Method1() override { return true; }
  bool Method2() override { return true; }
};

void HozOpFilterToObject(const THozOpFilter& filter, TFormulaObject* object);
void ObjectToHozOpFilter(const TFormulaObject* object, THozOpFilter& filter);
// The file of a filter name: an empty name is "*", FLT is added when the name
// has no extension, and a relative name lies in the filters folder.
std::string FilterFileName(std::string_view name);
std::string FilterFileName(const unsigned char* name);
// That file upper-cased, relative to the filters folder when it lies in it.
std::string FilterFileNameRel(std::string_view name);

// The filter files of the journal's filter, through a filter object as a
// program's are: one file format, one reader. Loading keeps the enabled bit
// (the file has none) and leaves the filter as it was when the file is
// refused; both report a refusal in the language's error window.
bool LoadFilterFile(std::string_view name, THozOpFilter& filter);
bool SaveFilterFile(std::string_view name, const THozOpFilter& filter);

// A filter as a fresh one is: the reporting period's dates, no bounds.
void ResetProgramFilter(THozOpFilter& filter);

// Registers the type (its reading method takes the filter files' group 20).
bool RegisterFilterObject();

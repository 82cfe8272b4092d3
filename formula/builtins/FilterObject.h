#pragma once
// The filter of business operations as an object of the blank language
// (ТИП_ФИЛЬТР), kept in filter files (formula/builtins/FilterFiles.h). A
// program's filter reaches the journal only as the fields of
// HozOpFilter, which the journal's own filter mechanism applies.
#include <string>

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
// The file of a filter name: the filters folder and the extension FLT.
std::string FilterFileName(const unsigned char* name);

// A filter as a fresh one is: the reporting period's dates, no bounds.
void ResetProgramFilter(THozOpFilter& filter);

// Registers the type (its reading method takes the filter files' group 20).
bool RegisterFilterObject();

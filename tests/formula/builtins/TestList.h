#pragma once
// The list type of the language (ТИП_СПИСОК) as the file built-ins' tests use
// it: the real list, whose items read as a vector of texts. A list named Л
// starts with three items.
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/PStr.h"
#include "formula/builtins/ListObject.h"
#include "formula/runtime/FormulaObject.h"

namespace {

class TTestList : public TListObject {
 public:
  using TListObject::TListObject;
  bool seeded = false;  // Л: three items, also after the program sets its fields up
  bool InitFields() override {
    if (!TListObject::InitFields()) return false;
    if (seeded) Seed();
    return true;
  }
  bool ClearFields() override {
    if (!TListObject::ClearFields()) return false;
    if (seeded) Seed();
    return true;
  }
  void Seed() {
    Clear();
    for (const char* item : {"Иванов", "Пётр", "ёлка"}) Add(PStr(trw::Utf8ToAnsi(item)).b);
  }
  std::vector<std::string> Items() const {  // 1251
    std::vector<std::string> out;
    for (int32_t i = 0; i < Count(); ++i) {
      PStr s;
      StringAt(i, s);
      out.emplace_back(s.View());
    }
    return out;
  }
};
inline TTestList* AsList(TTypedValue* v) { return dynamic_cast<TTestList*>(v); }

inline void InstallTestList() {
  RegisterObjectType(kTypeList, [](const unsigned char* name, uint8_t type) -> TFormulaObject* {
    TTestList* l = TFormulaObject::Create<TTestList>(name, type);
    if (l && std::string_view(reinterpret_cast<const char*>(name + 1), name[0]) == trw::Utf8ToAnsi("Л")) {
      l->seeded = true;
      l->Seed();
    }
    return l;
  });
}

// The next start of the built-ins registers the list type again.
inline void RemoveTestList() {}

}  // namespace

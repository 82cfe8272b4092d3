#pragma once
// A stand-in for the list type of the language (ТИП_СПИСОК), whose own code is
// not linked here: items of text, and the routines the file built-ins ask of a
// list. A list named Л starts with three items, since the list built-ins that
// would fill it are not here either.
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/PStr.h"
#include "formula/builtins/FileObject.h"
#include "formula/runtime/FormulaObject.h"

namespace {

// A list of the language as the file object sees it: items of text.
class TTestList : public TFormulaObject {
 public:
  using TFormulaObject::TFormulaObject;
  std::vector<std::string> items;  // 1251
  char lastSeparator = 0;
};
inline TTestList* AsList(TTypedValue* v) { return dynamic_cast<TTestList*>(v); }

inline char* NewText(const std::string& s) { return s.empty() ? nullptr : CStrNew(s.c_str()); }

// The list type's own routines stand in here; the CSV rule is theirs, so a
// plain split is enough to see what the file object hands over.
inline TFileListOps TestListOps() {
  TFileListOps ops;
  ops.AssignText = [](TTypedValue* l, const char* text) {
    std::string t(text);
    AsList(l)->items.clear();
    for (size_t i = 0; i < t.size(); i += 255) AsList(l)->items.push_back(t.substr(i, 255));
    return true;
  };
  ops.SplitLines = [](TTypedValue* l, const char* text, bool keep) {
    std::string t(text);
    AsList(l)->items.clear();
    for (size_t i = 0; i < t.size();) {
      size_t e = t.find('\n', i);
      std::string line = t.substr(i, e == std::string::npos ? e : e - i + 1);
      i = e == std::string::npos ? t.size() : e + 1;
      while (!keep && !line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      AsList(l)->items.push_back(line);
    }
    return true;
  };
  ops.SplitCsv = [](TTypedValue* l, const char* text, char separator) {
    std::string t(text);
    AsList(l)->items.clear();
    AsList(l)->lastSeparator = separator;
    for (size_t i = 0;;) {
      size_t e = t.find(separator, i);
      AsList(l)->items.push_back(t.substr(i, e == std::string::npos ? e : e - i));
      if (e == std::string::npos) break;
      i = e + 1;
    }
    return true;
  };
  ops.JoinText = [](TTypedValue* l, const char* delimiter) {
    std::string t;
    for (size_t i = 0; i < AsList(l)->items.size(); ++i) t += (i ? delimiter : "") + AsList(l)->items[i];
    return NewText(t);
  };
  ops.JoinCsv = [](TTypedValue* l, char separator) {
    AsList(l)->lastSeparator = separator;
    std::string t;
    for (size_t i = 0; i < AsList(l)->items.size(); ++i) t += (i ? std::string(1, separator) : "") + AsList(l)->items[i];
    return NewText(t);
  };
  return ops;
}

inline void InstallTestList() {
  RegisterObjectType(kTypeList, [](const unsigned char* name, uint8_t type) -> TFormulaObject* {
    TTestList* l = TFormulaObject::Create<TTestList>(name, type);
    if (l && std::string_view(reinterpret_cast<const char*>(name + 1), name[0]) == trw::Utf8ToAnsi("Л"))
      l->items = {trw::Utf8ToAnsi("Иванов"), trw::Utf8ToAnsi("Пётр"), trw::Utf8ToAnsi("ёлка")};
    return l;
  });
  SetFileListOps(TestListOps());
}

inline void RemoveTestList() {
  SetFileListOps({});
  RegisterObjectType(kTypeList, nullptr);
}

}  // namespace

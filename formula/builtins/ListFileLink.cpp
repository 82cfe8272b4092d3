// Lists load from and save to file objects, and file objects read into and
// write from lists: each type reaches the other only through the routines
// installed here.
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/FileObject.h"
#include "formula/builtins/ListObject.h"

namespace {

TListObject* AsList(TTypedValue* value) { return dynamic_cast<TListObject*>(value); }

TTextFile* FileOf(TFormulaObject* object) {
  auto* file = dynamic_cast<TFileObject*>(object);
  return file ? file->File : nullptr;
}

}  // namespace

void builtins::LinkListsAndFiles() {
  SetListFileAccess(FileOf);
  TFileListOps ops;
  ops.AssignText = [](TTypedValue* v, const char* text) {
    TListObject* l = AsList(v);
    if (l) l->AssignText(text);
    return l != nullptr;
  };
  ops.SplitLines = [](TTypedValue* v, const char* text, bool keepEnds) {
    TListObject* l = AsList(v);
    if (l) l->AssignLines(text, keepEnds);
    return l != nullptr;
  };
  ops.SplitCsv = [](TTypedValue* v, const char* line, char separator) {
    TListObject* l = AsList(v);
    return l && l->ParseCsv(line, separator);
  };
  ops.JoinText = [](TTypedValue* v, const char* delimiter) -> char* {
    TListObject* l = AsList(v);
    return l ? l->JoinText(delimiter) : nullptr;
  };
  ops.JoinCsv = [](TTypedValue* v, char separator) -> char* {
    TListObject* l = AsList(v);
    return l ? l->ToCsv(separator) : nullptr;
  };
  SetFileListOps(ops);
}

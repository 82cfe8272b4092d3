#pragma once
// Numbered names of blank objects: variables like Сумма1, Ст!3 or Ст[4] and
// plain identifiers like ИД2; the F6 renaming of a row or a column of fields
// in the blank editor, and the names objects pasted from a block take so that
// they do not repeat those already on the blank.
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <string>
#include <vector>

#include "blanks/BlankHeader.h"  // TNameRefList
#include "editors/TUniEditor.h"

class TBlankObject;
class TFieldObject;

// A variable name with an index: base, then the index plain (padded to its
// width), after "!", or between "[" and "]".
struct TIndexedName {
  std::string Base;
  char Open = 0, Close = 0;  // 0, '!' or '['; 0 or ']'
  int32_t Index = 0;         // 0: no index
  int32_t Width = 0;         // digits the index was written with
};
// A plain numbered name (identifiers, button names).
struct TNumberedName {
  std::string Base;
  int32_t Index = 0;
  int32_t Width = 0;
};

bool IsIdentifierName(const std::string& text);
bool ParseIndexedName(const std::string& text, TIndexedName& out);
bool IsIndexableName(const std::string& text);
std::string ComposeIndexedName(const TIndexedName& name);
std::string NextIndexedName(TIndexedName& name);
// False only when trailing digits are not a positive number; no digits: index 0.
bool ParseNumberedName(const std::string& text, TNumberedName& out);
std::string ComposeNumberedName(const TNumberedName& name);
std::string NextNumberedName(TNumberedName& name);

//--- renaming a row or a column of fields

#pragma pack(push, 1)
struct TRenameFieldsData {  // the dialog's exchange, in the order of its controls
  uint16_t Direction = 0;    // 0 in the row, 1 in the column
  uint16_t ChangeName = 0;
  unsigned char NewName[256] = {};
  uint16_t ChangeIndex = 1;
  uint16_t Numbering = 0;    // 0 one value for all, 1 numbered from the start
  int32_t Start = 0;
};
#pragma pack(pop)
static_assert(sizeof(TRenameFieldsData) == 268);

// The fields that share the field's row (top line and height) or column
// (left column and width): the field first, then the others in page order.
std::vector<TFieldObject*> FieldsInLineWith(TUniEditor& editor, TFieldObject* field, bool column);
// Gives the fields the new base and/or index; fields without an index are
// left alone. The number of fields renamed.
int32_t RenameFields(const std::vector<TFieldObject*>& fields, const TRenameFieldsData& data);
// The F6 operation on the field under the caret.
void RenameFieldsAtCaret(TUniEditor* editor);

//--- unique names of pasted objects

// Variable names of fields and options that carry an index, field identifiers
// and button names of the editor's objects; lists not asked for may be nil.
void CollectBlankNames(TUniEditor& editor, std::vector<std::string>* variables, std::vector<std::string>* idents,
                       std::vector<std::string>* buttons);
// The identifiers the other fields of the blank use (the field dialog's check).
std::vector<std::string> OtherFieldIdentifiers(TUniEditor* owner, const TBlankObject* except);

class TBlankNameSet : public TPasteHook {
 public:
  explicit TBlankNameSet(TUniEditor* owner);
  // Renames the object so that its names are none of the set's; the new
  // names join the set, so objects pasted together do not share one.
  void MakeUnique(TBlankObject* object);
  void ObjectPasted(TBlankObject* object) override { MakeUnique(object); }

 private:
  struct TList {
    std::deque<std::string> Store;  // the list points into it
    TNameRefList Names;
    // Per form of name (base, marks, width): a run of indexes known taken,
    // so that objects pasted in a row do not climb the same run again.
    std::unordered_map<std::string, std::pair<int32_t, int32_t>> Taken;
    bool Contains(const std::string& s) const { return Names.Contains(s.c_str()); }
    void Add(std::string s) {
      Store.push_back(std::move(s));
      Names.Insert(Store.back().c_str());
    }
  };
  std::string UniqueIndexed(TList& list, const std::string& name);
  std::string UniqueNumbered(TList& list, const std::string& name);
  // The first index from the name's own whose composed name is free; the
  // name joins the list.
  template <class N, class Compose>
  std::string FirstFree(TList& list, N& name, const std::string& form, Compose compose);
  TUniEditor* owner_;
  TList variables_, idents_, buttons_;
};

// Names of the object base read from formula text, through the text reader.
#include "formula/runtime/ObjectNames.h"

#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/TextReader.h"

namespace {
// Turns names at the module's reading position into type codes, variables, fields and methods.
// Text is read through the operations in gReader, so SetTextReader has to run first; until then
// keywords do not match and the parsers that read text fail. Type names go through TryKeyword,
// which takes its words from the interface texts. Variable names are looked up in Locals before
// Commons, and methods in the module's ObjectMethods by the object's kind.
TTextReader gReader;
constexpr int kMaxIdent = 31;

struct TTypeKeyword {
  uint16_t text;
  uint8_t type;
};
// Tried in this order.
constexpr TTypeKeyword kObjectTypes[] = {
    {17138, kTypeHozOp}, {17139, kTypeProv}, {17140, kTypeScet},   {17141, kTypeDb},
    {17142, kTypeFilter}, {17143, kTypeFile}, {10294, kTypeChart}, {23500, kTypeSql},
    {22198, kTypeList},  {22236, kTypeFont}, {17293, kTypePlScetFilter}, {17314, kTypeCom}};
constexpr TTypeKeyword kValueTypes[] = {
    {17130, kTypeString}, {17131, kTypeNumber}, {17132, kTypeDate}, {17133, kTypeTime}, {17134, kTypeLogical}};

template <size_t N>
bool ParseTypeName(TFormulaModule* m, const TTypeKeyword (&table)[N], uint8_t& type) {
  // The first match ends the search, and the reader has then moved past that word.
  for (const TTypeKeyword& k : table) {
    if (TryKeyword(m, k.text)) {
      type = k.type;
      return true;
    }
  }
  type = 0;
  return false;
}

void SyntaxError(TModuleBase* m, const std::string& text) { ReportError(m, text, kMsgSyntaxError); }

TTypedValue* FindVariable(TFormulaModule* m, const unsigned char* name) {
  int32_t index;
  for (TVariableList* list : {m->Locals, m->Commons})
    if (list && list->FindByName(name, index)) return static_cast<TTypedValue*>(list->At(index));
  return nullptr;
}

TMethodEntry* FindMethod(TFormulaModule* m, TFormulaObject* object, const unsigned char* name) {
  TMethodEntry* entry;
  int32_t index;
  if (!FindFunctionEntry(m->ObjectMethods, name, ObjectTypeMask(object->Kind), entry, index)) return nullptr;
  // The binding is written into the found entry itself, so it holds only until that entry is bound
  // to another object.
  entry->Bound = object;
  return entry;
}

std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
}  // namespace

void SetTextReader(const TTextReader& reader) { gReader = reader; }
const TTextReader& TextReader() { return gReader; }

bool TryKeyword(TModuleBase* module, uint16_t textNumber) {
  auto* m = dynamic_cast<TFormulaModule*>(module);
  // A null module or one of another class ends here too, since the cast gives null for both.
  if (!m || !gReader.TryWord) return false;
  PStr word;
  PStrFromResId(textNumber, word);
  return word.Len() > 0 && gReader.TryWord(m, word);
}

bool ParseObjectTypeName(TFormulaModule* m, uint8_t& type) { return ParseTypeName(m, kObjectTypes, type); }
bool ParseValueTypeName(TFormulaModule* m, uint8_t& type) { return ParseTypeName(m, kValueTypes, type); }

bool ParseMemberAccess(TFormulaModule* m, TFormulaObject* object, TTypedValue*& member, bool& isMethod) {
  member = nullptr;
  isMethod = false;
  PStr name;
  // ReadSimpleIdent reports nothing itself, so the error is raised here; ParseSimpleIdent in
  // CreateNamedObject reports its own.
  if (!gReader.ReadSimpleIdent || !gReader.ReadSimpleIdent(m, name, kMaxIdent)) {
    SyntaxError(m, "Ожидалось имя поля или метода"_ru);
    return false;
  }
  // A field hides a method of the same name. With a null object both lookups are skipped and the
  // name is reported as unknown.
  if (object && object->FindField(name, member)) return true;
  if (object) member = FindMethod(m, object, name);
  if (!member) {
    SyntaxError(m, std::string("Неизвестное поле или метод "_ru) + "\"" + Text(name) + "\"");
    return false;
  }
  isMethod = true;
  return true;
}

bool ParseObjectMember(TFormulaModule* m, const unsigned char* objectName, const unsigned char* memberName,
                       bool& isMethod, TTypedValue*& member) {
  member = nullptr;
  isMethod = false;
  TTypedValue* variable = FindVariable(m, objectName);
  if (!variable) {
    SyntaxError(m, std::string("Неизвестная переменная "_ru) + Text(objectName));
    return false;
  }
  if (!variable->IsObject()) {
    SyntaxError(m, "Ожидалась переменная объектного типа"_ru);
    return false;
  }
  // An unknown member is no error here: the result is true with isMethod false and member null, so
  // callers must test isMethod as well.
  member = FindMethod(m, static_cast<TFormulaObject*>(variable), memberName);
  isMethod = member != nullptr;
  return true;
}

bool CreateNamedObject(TFormulaModule* m) {
  if (!gReader.ExpectChar || !gReader.ExpectChar(m, '(')) return false;
  PStr name;
  if (!gReader.ParseSimpleIdent || !gReader.ParseSimpleIdent(m, name, kMaxIdent) ||
      !gReader.ExpectChar(m, ','))
    return false;
  uint8_t type;
  if (!ParseObjectTypeName(m, type)) {
    SyntaxError(m, "Ожидался тип объекта"_ru);
    return false;
  }
  if (!gReader.ExpectChar(m, ')')) return false;
  TTypedValue* variable = FindVariable(m, name);
  if (!variable) {
    TFormulaObject* object = CreateFormulaObject(name, type);
    // Until Insert succeeds the object belongs to this function, so a missing list or a failed
    // insert deletes it.
    if (!object || !m->Locals || !m->Locals->Insert(object)) {
      delete object;
      return false;
    }
    return true;
  }
  // The cast below relies on this match with an object type code. The variable found may also be a
  // common one, and it is cleared in place.
  if (variable->Kind != type) {
    SyntaxError(m, "Несоответствие типов"_ru);
    return false;
  }
  return static_cast<TFormulaObject*>(variable)->ClearFields();
}

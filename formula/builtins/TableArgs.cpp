// The extra arguments of the commands that open a table window: the records,
// their type checks and the expansion of list values.
#include "formula/builtins/TableArgs.h"

#include <cstring>
#include <string>

#include "core/SmallText.h"
#include "core/TStrItem.h"
#include "core/TTypedValue.h"
#include "formula/builtins/ListObject.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/RunItems.h"

namespace {

using trw::Trim;

// One bit per type number, so list type 17 becomes 0x20000; type numbers must stay below 32 for
// the shift to be defined.
constexpr uint32_t Bit(uint8_t type) { return 1u << type; }
constexpr TTypeSet kTableArgTypes = Bit(kTypeNumber) | Bit(kTypeString) | Bit(kTypeDate) | Bit(kTypeLogical) |
                                    Bit(kTypeTime) | Bit(kTypeList);

// The list object a value buffer refers to; nil when it is none.
TListObject* ListOf(const void* value) {
  // The buffer holds the object's pointer as raw bytes, so it is copied out rather than read in
  // place, which would need alignment. A nil value leaves the pointer nil, and the cast then gives
  // nil too.
  TFormulaObject* object = nullptr;
  if (value) memcpy(&object, value, sizeof object);
  return dynamic_cast<TListObject*>(object);
}

// One named string value into the list; false when it cannot be made.
bool AddNamedString(TItemList* list, const std::string& name, const std::string& value) {
  PStr n(name), v(value);
  TTableArg* arg = TTableArg::Create(kTableArgNamed, n.b, v.b, kTypeString);
  // A successful insert hands the record to the list. After a failed one it is still owned here
  // and must be deleted; deleting nil does nothing.
  if (arg && list->Insert(arg)) return true;
  delete arg;
  return false;
}

}  // namespace

TTableArg::~TTableArg() {
  DisposeHeapPStr(Name);
  delete List;
}

TTableArg* TTableArg::Create(int8_t code, const unsigned char* name, const void* value, uint8_t type) {
  auto* arg = NewObj<TTableArg>();
  if (!arg) return nullptr;
  arg->Code = code;
  arg->Type = type;
  // An option keeps a nil name, even if the caller passed one.
  if (code == kTableArgNamed) SetHeapPStr(arg->Name, name);
  if (type == kTypeList) {
    // The record takes its own list of the texts and frees it in the destructor; Value stays zero
    // for this type.
    TListObject* list = ListOf(value);
    arg->List = list ? list->ToStrItems() : nullptr;
    if (!arg->List) {
      delete arg;
      return nullptr;
    }
  } else if (value) {
    CopyTypedData(arg->Value, value, type);
  }
  return arg;
}

TTypedValue* TTableArg::AsTypedValue() const {
  if (Code != kTableArgNamed || Type == kTypeList) return nullptr;
  TTypedValue* value = TTypedValue::Create(Name, Type);
  // Assign may refuse the data; the new value is then freed and set to nil, so the caller gets nil
  // and not a half-made value.
  if (value && !value->Assign(Value, Type)) FreeObjNil(value);
  return value;
}

char* TTableArg::AsCStr() const {
  if (Type != kTypeString) return nullptr;
  // Value[0] is the length byte: a text of 3 characters takes 4 bytes with its closing zero.
  char* text = CStrAlloc(size_t(Value[0]) + 1);
  if (text) PStrToCStr(text, Value);
  return text;
}

void TTableArg::AsText(PStr& text) const {
  if (Type == kTypeString) memcpy(text.b, Value, size_t(Value[0]) + 1);
  else text = PStr();
}

bool TTableArg::AsBool() const { return Type == kTypeLogical && Value[0] != 0; }

long double TTableArg::AsNumber() const { return Type == kTypeNumber ? trw::ExtendedFromBytes(Value) : 0; }

TItemList* TTableArg::AsList() const { return Type == kTypeList ? List : nullptr; }

bool AddTableArg(TModuleBase* module, TItemList* list, int8_t code, const unsigned char* name, const void* value,
                 uint8_t type) {
  if (!list) return false;
  // Of the object types only a list may pass, because only its contents can be copied into a
  // record.
  if (type >= kTypeFirstObject && type <= kTypeLastObject && type != kTypeList) {
    ReportPossibleType(module, kTableArgTypes);
    return false;
  }
  if (code == kTableArgNamedList) {
    if (type != kTypeList) {
      ReportPossibleType(module, Bit(kTypeList));
      return false;
    }
    TListObject* texts = ListOf(value);
    if (!texts) return false;
    // Each text splits at its first "=": "A = x=1" gives the name "A" and the value "x=1", both
    // trimmed. A text without "=" or starting with it ends the walk with a report; pairs filed
    // before it stay in the list.
    for (int32_t i = 0; i < texts->Count(); ++i) {
      PStr item;
      texts->StringAt(i, item);
      std::string_view text = item.View();
      size_t eq = text.find('=');
      if (eq == std::string_view::npos || eq == 0) {
        ReportExpected(module, PStr("=").b);
        return false;
      }
      if (!AddNamedString(list, Trim(text.substr(0, eq)), Trim(text.substr(eq + 1)))) return false;
    }
    return true;
  }
  if (code == kTableArgNamed && type == kTypeList) {
    TListObject* texts = ListOf(value);
    if (!texts) return false;
    std::string base = name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
    // The items become separate string values numbered from 1: the name "P" with two texts files
    // P1 and P2. An empty list files nothing and still succeeds.
    for (int32_t i = 0; i < texts->Count(); ++i) {
      PStr item;
      texts->StringAt(i, item);
      if (!AddNamedString(list, base + std::to_string(i + 1), std::string(item.View()))) return false;
    }
    return true;
  }
  // Scalar values and options come here; an option's list stays whole in one record.
  TTableArg* arg = TTableArg::Create(code, name, value, type);
  if (arg && list->Insert(arg)) return true;
  delete arg;
  return false;
}

void ModeWordFlag(const unsigned char* word, uint32_t& flags) {
  // A nil word becomes an empty text, which matches no mode. Flags are only added, so a second
  // word does not clear the first one's mode.
  std::string_view w = word ? std::string_view(reinterpret_cast<const char*>(word + 1), word[0]) : "";
  if (w == "ADD") flags |= kTableStartAdd;
  else if (w == "EDIT") flags |= kTableStartEdit;
  else if (w == "DELETE") flags |= kTableStartDelete;
}

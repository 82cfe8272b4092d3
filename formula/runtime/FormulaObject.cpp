// The language object base, the factory by type code and the object method table.
#include "formula/runtime/FormulaObject.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Text1251.h"
#include "formula/runtime/Module.h"

namespace {
// Gives the language's objects their fields, values and numbered methods. CreateFormulaObject
// picks a registered maker or the plain class by type code; Finish then sets the kind and has the
// type's registered definer add fields to Members, so registration must come before creation.
// Assignment, comparison and dumping work over that member list. Method names are filed by
// BuildObjectMethodTable and found by name and type mask; a call turns the method number into a
// position through MethodIndex, fills an argument record with the group's reader and ends in the
// object's CallMethod.
TObjectMaker gMakers[21] = {};
bool (*gFieldDefiners[21])(TFormulaObject&) = {};
const TMethodArgGroup* (*gArgGroupLookup)(uint8_t, int) = nullptr;


// mask joins the ObjectTypeMask bits of the types that have the method, and result is the type
// code of its value. For example 801 = 512 + 256 + 32 + 1 files a method for lists, SQL tables,
// files and operations. A new type needs its bit added in the rows of the methods it supports.
struct TMethodRow {
  const char* name;
  uint8_t result;
  uint32_t mask;
  int32_t number;
};
// ORDER of rows is the order they are filed; numbers are stored in compiled code.
constexpr TMethodRow kMethodRows[] = {
    {"СЧИТАТЬ"_ru, 0, 6975, 1},         {"ЗАПИСАТЬ"_ru, 0, 6973, 2},
    {"ПРОВ"_ru, 10, 1, 3},              {"ЗАП_ПРОВ"_ru, 0, 1, 4},
    {"КОЛ_ПРОВ"_ru, 1, 1, 5},           {"НАЗВ1"_ru, 2, 1, 6},
    {"НАЗВ2"_ru, 2, 1, 7},              {"РЕДАКТИРОВАТЬ"_ru, 4, 2071, 8},
    {"ДОБАВИТЬ"_ru, 0, 801, 9},         {"СУЩ"_ru, 4, 4100, 10},
    {"СУБСЧ"_ru, 4, 4, 11},             {"УРОВ"_ru, 1, 4, 12},
    {"ОТКРЫТЬ"_ru, 0, 296, 13},         {"НОВАЯ"_ru, 0, 296, 14},
    {"ЗАКРЫТЬ"_ru, 0, 4392, 15},        {"ЗАП_ПОЛЕ"_ru, 0, 264, 16},
    {"ПОЛЕ"_ru, 0, 264, 17},            {"ПЕРЕЙТИ"_ru, 0, 264, 19},
    {"СОРТИРОВКА"_ru, 0, 776, 20},      {"ТЕКУЩАЯ"_ru, 1, 8, 22},
    {"ФАЙЛ"_ru, 2, 296, 23},            {"КОНЕЦ_ФАЙЛА"_ru, 4, 32, 25},
    {"ЗАМЕНИТЬ"_ru, 0, 776, 18},        {"ВСЕГО"_ru, 1, 776, 21},
    {"ПРИМЕНИТЬ"_ru, 0, 2064, 24},      {"УДАЛИТЬ"_ru, 0, 777, 26},
    // The chart data object's methods.
    {"сброс_значений"_ru, 0, 64, 667},  {"добавить_значение"_ru, 0, 64, 668},
    {"шаги_по_вертикали"_ru, 0, 64, 669}, {"наложение"_ru, 0, 64, 670},
    {"легендарное_значение"_ru, 0, 64, 671}, {"иксовое_значение"_ru, 0, 64, 672},
    {"шкала"_ru, 0, 64, 673},
    {"ОПЕР_ВЫКЛ"_ru, 4, 1, 30},         {"СЛЕДУЮЩАЯ"_ru, 4, 256, 31},
    {"ПРЕДЫДУЩАЯ"_ru, 4, 256, 32},      {"В_НАЧАЛО"_ru, 0, 256, 33},
    {"В_КОНЕЦ"_ru, 0, 256, 34},         {"ЗАПРОС"_ru, 0, 256, 35},
    {"ВРЕМЕННАЯ"_ru, 4, 256, 36},       {"КОЛ_ПОЛЕЙ"_ru, 1, 256, 37},
    {"НАЗВ_ПОЛЯ"_ru, 2, 256, 38},       {"ДОБ_ПОЛЕ"_ru, 0, 256, 39},
    {"УДАЛ_ПОЛЕ"_ru, 0, 256, 40},       {"ДЛИНА_ПОЛЯ"_ru, 1, 256, 41},
    {"ТИП_ПОЛЯ"_ru, 2, 256, 42},        {"УПАКОВАТЬ"_ru, 0, 256, 45},
    {"ПЕРЕКЛЮЧИТЬ_ИНДЕКС"_ru, 0, 256, 48}, {"НАЙТИ"_ru, 4, 768, 49},
    {"КОДИРОВКА"_ru, 0, 256, 50},       {"ЗНАКИ_ПОЛЯ"_ru, 1, 256, 51},
    {"НАЙТИ_ПОЗ"_ru, 1, 768, 54},       {"СТРОКА"_ru, 2, 512, 44},
    {"ОЧИСТИТЬ"_ru, 0, 512, 43},        {"НАЗВ3"_ru, 2, 1, 46},
    {"ИЗМЕНЕНА"_ru, 4, 264, 47},        {"СОЗДАТЬ_ЭКЗЕМПЛЯР"_ru, 4, 4096, 52},
    {"ВЫЗВАТЬ"_ru, 4, 4096, 53},        {"СЧИТАТЬ_АТР"_ru, 4, 512, 55},
    {"ЗАПИСАТЬ_АТР"_ru, 4, 512, 56},    {"ПОПЫТКА_ОТКРЫТЬ"_ru, 4, 32, 57},
    {"СЧИТАТЬ_ПАРАМ"_ru, 0, 32, 58},    {"ЗАПИСАТЬ_ПАРАМ"_ru, 0, 32, 59},
    {"ИДЕНТ"_ru, 2, 1, 60},             {"ДОБАВИТЬ_ИДЕНТ"_ru, 4, 1, 61},
};

// The zero value of a type, laid out as Assign takes it.
bool AssignZero(TTypedValue* field) {
  unsigned char data[256] = {};
  // A number's zero is written by the same conversion as other numbers; the remaining kinds get
  // zero bytes, which read as an empty string or a null object pointer.
  if (field->Kind == kTypeNumber) trw::ExtendedToBytes(0.0L, data);
  return field->Assign(data, field->Kind);
}
}  // namespace

// The bits must stay distinct and agree with the masks in kMethodRows. A type without a bit, such
// as analytics, yields 0, so TMethodEntry::Call refuses it.
uint32_t ObjectTypeMask(uint8_t type) {
  switch (type) {
    case kTypeHozOp: return 1;
    case kTypeProv: return 2;
    case kTypeScet: return 4;
    case kTypeDb: return 8;
    case kTypeFilter: return 16;
    case kTypeFile: return 32;
    case kTypeChart: return 64;
    case kTypeSql: return 256;
    case kTypeList: return 512;
    case kTypeFont: return 1024;
    case kTypePlScetFilter: return 2048;
    case kTypeCom: return 4096;
    default: return 0;
  }
}

// The table is indexed by type code and has 21 words for codes 0 to 20, so code 8 gives
// "операция"; a larger code gets the word for an invalid type.
void ObjectTypeWord(uint8_t type, PStr& out) {
  static const char* const kWords[] = {
      "неизвестный"_ru, "число"_ru,     "строка"_ru,  "дата"_ru,          "логика"_ru,
      "неизвестный"_ru, "строка"_ru,    "время"_ru,   "операция"_ru,      "счет"_ru,
      "проводка"_ru,    "база данных"_ru, "фильтр"_ru, "файл"_ru,         "график"_ru,
      "аналитика"_ru,   "база данных SQL"_ru, "список"_ru, "шрифт"_ru, "фильтр счетов"_ru,
      "COM-объект"_ru};
  out = PStr(type <= 20 ? kWords[type] : "ошибочный"_ru);
}

TFormulaObject::~TFormulaObject() { delete Members; }

// The member list has to exist before Finish runs, since AddField and ClearFields fail without it.
bool TFormulaObject::InitFields() {
  if (!TTypedValue::InitFields()) return false;
  Members = new (std::nothrow) TNamedValueList(5, 5);
  return Members != nullptr;
}

// Kind must be set before DefineFields, because DefineRegisteredFields picks the definer by it. A
// false result makes Create free the object.
bool TFormulaObject::Finish(const unsigned char* name) {
  SetHeapPStr(Name, name);
  Kind = type_;
  SetObjectRef(this);
  return DefineFields() && ClearFields();
}

// sourceData holds a pointer to the other object in the form GetValue writes it. The kinds must
// match exactly, and the contents are copied, so the two objects stay separate.
bool TFormulaObject::Assign(const void* sourceData, uint8_t sourceType) {
  if (sourceType != Kind) return false;
  TTypedValue* other;
  std::memcpy(&other, sourceData, sizeof other);
  return CopyFrom(static_cast<TFormulaObject*>(other));
}

// Type 0 asks for whatever the object is and receives its kind. The caller gets a borrowed pointer
// to this object, not a copy.
bool TFormulaObject::GetValue(void* out, uint8_t& wantedType) {
  if (wantedType != 0 && wantedType != Kind) return false;
  wantedType = Kind;
  TTypedValue* self = this;
  std::memcpy(out, &self, sizeof self);
  return true;
}

// The IsObject test has to come before the cast; Equals then checks that the kinds agree.
bool TFormulaObject::IsEqualObject(const TTypedValue* other) const {
  return other && other->IsObject() && Equals(static_cast<const TFormulaObject*>(other));
}

bool TFormulaObject::DefineFields() { return DefineRegisteredFields(*this); }

bool TFormulaObject::ClearFields() {
  if (!Members) return false;
  for (int32_t i = 0; i < Members->Count; ++i)
    if (!AssignZero(static_cast<TTypedValue*>(Members->At(i)))) return false;
  return true;
}

bool TFormulaObject::CopyFrom(TFormulaObject* other) {
  // A null source counts as success and changes nothing. A zeroed value passed to Assign also ends
  // here, as its bytes read as a null pointer.
  if (!other) return true;
  if (!Members) return false;
  // Objects of one type list the same fields in the same order.
  bool sameLayout = other->Kind == Kind && other->Members && other->Members->Count == Members->Count;
  // The copy goes field by field, so a failure part way leaves the earlier fields already changed.
  for (int32_t i = 0; i < Members->Count; ++i) {
    auto* field = static_cast<TTypedValue*>(Members->At(i));
    TTypedValue* source = sameLayout ? static_cast<TTypedValue*>(other->Members->At(i)) : nullptr;
    // The same position is tried first to save a search, but the name decides. If it differs the
    // field is looked up by name, and a field the source lacks keeps its present value.
    if (!source || PStrCompare(source->Name, field->Name) != 0)
      if (!other->FindField(field->Name, source)) continue;
    unsigned char data[256] = {};
    // Type 0 asks for the value in the source field's own type; Assign then gets that type and may
    // refuse it.
    uint8_t type = 0;
    if (!source->GetValue(data, type) || !field->Assign(data, type)) return false;
  }
  return true;
}

bool TFormulaObject::SameType(TFormulaObject* other) { return other && other->Kind == Kind; }

bool TFormulaObject::Equals(const TFormulaObject* other) const {
  if (!other || other->Kind != Kind || !Members || !other->Members) return false;
  for (int32_t i = 0; i < Members->Count; ++i) {
    auto* field = static_cast<TTypedValue*>(Members->At(i));
    TTypedValue* theirs;
    // A field that is missing on the other side or has another kind makes the objects unequal
    // before any value is read.
    if (!other->FindField(field->Name, theirs) || theirs->Kind != field->Kind) return false;
    unsigned char a[256] = {}, b[256] = {};
    uint8_t ta = 0, tb = 0;
    if (!field->GetValue(a, ta) || !theirs->GetValue(b, tb)) return false;
    if (CompareTypedValues(a, b, ta, false) != 0) return false;
  }
  return true;
}

namespace {

// A field may lead back to the object that holds it; deeper than this is not followed.
constexpr int kDeepListLevels = 8;

// Puts the indent before each line and ends the last one with a newline: "a\nb" with an indent of
// two spaces becomes "  a\n  b\n". Empty input adds nothing.
void AddIndented(std::string& text, const std::string& indent, const std::string& lines) {
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    end = end == std::string::npos ? lines.size() : end + 1;
    text += indent + lines.substr(start, end - start);
    start = end;
  }
  if (!lines.empty() && lines.back() != '\n') text += '\n';
}

// One line per field; deep, a field holding an object is followed by that
// object's own listing one step in, and each object by what it holds besides
// its fields (a list's strings).
void ListFields(const TFormulaObject& object, bool deep, const std::string& indent, int level,
                std::string& text) {
  for (int32_t i = 0; object.Members && i < object.Members->Count; ++i) {
    auto* field = static_cast<TTypedValue*>(object.Members->At(i));
    PStr name, value;
    PStrFromHeap(field->Name, name);
    // In a deep listing an object field shows its type name here, as its content follows on lines
    // of its own.
    bool holdsObject = deep && IsObjectKind(field->Kind);
    if (holdsObject)
      TypeNameOf(field->Kind, value);
    else
      field->ToText(value);
    text += indent + std::string(name.View()) + " = " + std::string(value.View()) + "\n";
    if (!holdsObject || level >= kDeepListLevels) continue;
    // The field may be an object itself or refer to one. The cast gives null for an empty
    // reference or another class, and the field then has no nested listing.
    auto* inner = dynamic_cast<const TFormulaObject*>(field->IsObject() ? field : field->ObjectRef());
    // A field that points straight back to its holder is skipped here; longer circles are cut off
    // by the level limit.
    if (inner && inner != &object) ListFields(*inner, true, indent + "  ", level + 1, text);
  }
  if (deep) AddIndented(text, indent, object.ObjectDescription());
}

}  // namespace

// The text comes from CStrNew, so the caller owns it and has to release it with CStrDispose.
char* TFormulaObject::DumpText(bool deep) const {
  std::string text;
  ListFields(*this, deep, "", 0, text);
  return text.empty() ? nullptr : CStrNew(text.c_str());
}

bool TFormulaObject::AddField(const unsigned char* name, uint8_t type) {
  if (!Members) return false;
  TTypedValue* field = TTypedValue::Create(name, type);
  if (!field) return false;
  // Members takes ownership when the insert succeeds; a refused field is still owned here and must
  // be deleted.
  if (!Members->Insert(field)) {
    delete field;
    return false;
  }
  return true;
}

// field is set to null on failure, and CopyFrom relies on that being reported through the return
// value before it uses the pointer.
bool TFormulaObject::FindField(const unsigned char* name, TTypedValue*& field) const {
  field = nullptr;
  int32_t index;
  if (!Members || !Members->FindByName(name, index)) return false;
  field = static_cast<TTypedValue*>(Members->At(index));
  return true;
}

// No type comes with the value, so the bytes must already be laid out for the field's own kind.
bool TFormulaObject::SetField(const unsigned char* name, const void* value) {
  TTypedValue* field;
  return FindField(name, field) && field->Assign(value, field->Kind);
}

bool TFormulaObject::GetField(const unsigned char* name, void* value, uint8_t& type) const {
  TTypedValue* field;
  type = 0;
  return FindField(name, field) && field->GetValue(value, type);
}

// A code above 20 is ignored, which keeps the write inside the array; registering a type again
// replaces its maker.
void RegisterObjectType(uint8_t type, TObjectMaker maker) {
  if (type <= 20) gMakers[type] = maker;
}
void RegisterObjectFields(uint8_t type, bool (*define)(TFormulaObject&)) {
  if (type <= 20) gFieldDefiners[type] = define;
}
bool DefineRegisteredFields(TFormulaObject& object) {
  auto define = object.Kind <= 20 ? gFieldDefiners[object.Kind] : nullptr;
  // A type without a definer is valid and simply gets no registered fields, so its creation still
  // succeeds.
  return define ? define(object) : true;
}

TFormulaObject* CreateFormulaObject(const unsigned char* name, uint8_t type) {
  // This test also guards the index into gMakers below. Analytics lies among the object codes but
  // cannot be created here.
  if (type < kTypeFirstObject || type > kTypeLastObject || type == kTypeAnalytics) return nullptr;
  // A registered maker goes first, even for the types that would otherwise be made as plain
  // objects.
  if (gMakers[type]) return gMakers[type](name, type);
  switch (type) {
    case kTypeProv: case kTypeFilter: case kTypeFont: case kTypePlScetFilter:
      return TFormulaObject::Create(name, type);
    default:
      return nullptr;  // the type's code is not linked in
  }
}

int CompareObjects(const TTypedValue* object, const TTypedValue* other, uint8_t type) {
  return CompareLangObjects(object, other, type);
}

// Builds a whole nameless object just to look at its fields, so the answer follows the type's real
// definer, at the cost of a creation per call. A type that cannot be created has no fields.
bool HasMemberField(uint8_t type, const unsigned char* name) {
  TFormulaObject* scratch = CreateFormulaObject(PStr(), type);
  TTypedValue* field;
  bool has = scratch && scratch->FindField(name, field);
  delete scratch;
  return has;
}

int MethodPosition(uint8_t type, int32_t methodNumber) {
  TFormulaObject* scratch = CreateFormulaObject(PStr(), type);
  // Asks the same MethodIndex that CallMethodWith uses at run time, so both arrive at the same
  // position.
  int position = scratch ? scratch->MethodIndex(methodNumber) : 0;
  delete scratch;
  return position;
}

TMethodEntry::~TMethodEntry() {
  if (MoreNumbers) MoreNumbers->DeleteAll();  // numbers, not objects
  delete MoreNumbers;
}

// Kind holds the result type because the entry is itself a typed value: Call passes it on as the
// place for the method's result.
TMethodEntry* TMethodEntry::Create(const unsigned char* name, uint8_t resultType, uint32_t mask,
                                   int32_t number) {
  TMethodEntry* e = NewObj<TMethodEntry>();
  if (!e) return nullptr;
  SetHeapPStr(e->Name, name);
  e->Kind = resultType;
  e->TypeMask = mask;
  e->Number = number;
  return e;
}

bool TMethodEntry::HasLibraryNumber(int32_t library) const {
  if (Number == library) return true;
  if (!MoreNumbers) return false;
  // The slots hold integers cast to pointers, so they are converted back and must not be
  // dereferenced.
  for (int32_t i = 0; i < MoreNumbers->Count; ++i)
    if (static_cast<int32_t>(reinterpret_cast<intptr_t>(MoreNumbers->Items[i])) == library)
      return true;
  return false;
}

bool TMethodEntry::Call(TModuleBase* module) {
  // Library functions have numbers from 0 up and are not handled here; object methods are filed
  // with negative numbers.
  if (Number >= 0) return false;
  TFormulaObject* object = Bound;
  // The binding serves one call and is dropped before the checks, so a refused call cannot leave
  // an old object behind for the next one.
  Bound = nullptr;
  if (!object || !object->IsObject() || !(ObjectTypeMask(object->Kind) & TypeMask)) return false;
  // Adding the base restores the method's own number: method 1 is filed as 1 - 16384 = -16383, and
  // -16383 + 16384 = 1.
  return CallMethodDirect(object, module, Number + kBuiltinMethodBase, this);
}

// A list made with owns false merely refers to its entries, which must then be deleted by their
// owner and outlive the list.
void TFunctionList::FreeItem(void* item) {
  if (owns_) delete static_cast<TMethodEntry*>(item);
}

int TFunctionList::Compare(const void* key1, const void* key2) {
  auto a = static_cast<const TMethodEntry*>(key1), b = static_cast<const TMethodEntry*>(key2);
  int byName = PStrCompare(a->Name, b->Name);
  if (byName != 0) return byName;
  // Masks that share a bit count as equal, so a search with the single bit 32 meets a row with
  // mask 801, which contains it. Entries with one name therefore need masks without common bits to
  // be filed apart.
  if (a->TypeMask == b->TypeMask || (a->TypeMask & b->TypeMask)) return 0;
  return a->TypeMask < b->TypeMask ? -1 : 1;
}

bool TFunctionList::FindByName(const unsigned char* name, int32_t& index) {
  TMethodEntry* entry;
  // Mask 0 equals just another 0 in Compare, so this finds entries filed without a type mask and
  // not the object methods.
  return FindFunctionEntry(this, name, 0, entry, index);
}

bool FindFunctionEntry(TFunctionList* list, const unsigned char* name, uint32_t mask,
                       TMethodEntry*& entry, int32_t& index) {
  entry = nullptr;
  index = 0;
  if (!list) return false;
  TMethodEntry key;
  // The name is borrowed from the caller for the search and taken out again afterwards, so that
  // destroying the key cannot release a string it does not own.
  key.Name = const_cast<HeapPStr>(name);
  key.TypeMask = mask;
  bool found = list->Search(&key, index);
  key.Name = nullptr;
  if (found) entry = list->EntryAt(index);
  return found;
}

// Stops at the first row that cannot be made or inserted and returns false; rows filed before it
// stay in the list.
bool BuildObjectMethodTable(TFunctionList* list) {
  if (!list) return false;
  for (const TMethodRow& row : kMethodRows) {
    TMethodEntry* e = TMethodEntry::Create(PStr(row.name), row.result, row.mask,
                                           row.number - kBuiltinMethodBase);
    if (!e) return false;
    if (!list->Insert(e)) {
      delete e;
      return false;
    }
  }
  return true;
}

void SetMethodArgGroupLookup(const TMethodArgGroup* (*lookup)(uint8_t, int)) {
  gArgGroupLookup = lookup;
}

// The call's argument record cleared in whole 16-byte stores: a method call is
// short, and the string instruction the compiler would make of a loop or a
// memset of unknown size costs more than the clearing of a record of 256.
__attribute__((optimize("no-tree-loop-distribute-patterns")))
static void ClearRecord(unsigned char* record, size_t size) {
  // Clears in steps of 16, so a size of 20 clears 32 bytes. The record must be aligned to 16 and
  // have room up to the next multiple of 16, as the caller's 512-byte buffer does.
  for (size_t i = 0; i < size; i += 16)
    _mm_store_si128(reinterpret_cast<__m128i*>(record + i), _mm_setzero_si128());
}

static bool CallMethodWith(TFormulaObject* object, TModuleBase* module, int32_t method,
                           TTypedValue* result, bool fromCode) {
  if (!object) return false;
  int position = object->MethodIndex(method);
  // Position 0 means the object's type lacks the method, so the call fails before any argument is
  // read.
  if (position == 0) return false;
  const TMethodArgGroup* group = gArgGroupLookup ? gArgGroupLookup(object->Kind, position) : nullptr;
  // Without an argument group the method is called with a null record, which its CallMethod must
  // expect.
  if (!group) return object->CallMethod(module, nullptr, result, position);
  // Most argument records fit a buffer of the call's own.
  alignas(16) unsigned char local[512];
  void* args = local;
  // Records up to 512 bytes stay on the stack and larger ones come zeroed from calloc. Both ways a
  // method sees zeros where the reader wrote nothing.
  if (group->size <= sizeof local) ClearRecord(local, group->size ? group->size : 1);
  else args = std::calloc(1, group->size);
  if (!args) return false;
  // Compiled code and formula text supply arguments differently, but both readers fill the same
  // record, so CallMethod need not know which one ran.
  auto read = fromCode ? group->load : group->interpret;
  // When the reader fails the method is not called. A null reader is allowed and passes the zeroed
  // record on.
  bool ok = (!read || read(module, args)) && object->CallMethod(module, args, result, position);
  // Reached after a failed read as well, so a heap record is released on both outcomes.
  if (args != local) std::free(args);
  return ok;
}

bool CallMethodFromCode(TFormulaObject* object, TModuleBase* module, int32_t method,
                        TTypedValue* result) {
  return CallMethodWith(object, module, method, result, true);
}

bool CallMethodDirect(TFormulaObject* object, TModuleBase* module, int32_t method,
                      TTypedValue* result) {
  return CallMethodWith(object, module, method, result, false);
}

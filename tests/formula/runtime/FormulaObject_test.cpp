// Language objects: made by type code, fields cleared and compared, methods found
// by number and by name and type mask.
#include <gtest/gtest.h>

#include <cstring>

#include "core/Text1251.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/Module.h"

namespace {
// The chain stops at the first field that cannot be added and passes the failure on.
bool FontFields(TFormulaObject& o) {
  return o.AddField(PStr("NAME"), kTypeString) && o.AddField(PStr("SIZE"), kTypeNumber) &&
         o.AddField(PStr("DAY"), kTypeDate);
}

// A type with two methods: 15 (ЗАКРЫТЬ) at place 1 and 13 (ОТКРЫТЬ) at place 2.
int gCalledPlace = 0;
int gLoaded = 0;
// Numbers name a method in code, places are its position within the type. The two are kept in
// opposite order here, so mixing them up would show.
class TestFile : public TFormulaObject {
 public:
  using TFormulaObject::TFormulaObject;
  // Place 0 means that the type has no such method.
  int MethodIndex(int32_t number) override { return number == 15 ? 1 : number == 13 ? 2 : 0; }
  // Without an argument group args is null and the call succeeds. With one, it must find the 42
  // the group's loader wrote, which proves that loading comes before the call.
  bool CallMethod(TModuleBase*, void* args, TTypedValue*, int place) override {
    gCalledPlace = place;
    return !args || *static_cast<int*>(args) == 42;
  }
};
TFormulaObject* MakeTestFile(const unsigned char* name, uint8_t type) {
  return TFormulaObject::Create<TestFile>(name, type);
}
const TMethodArgGroup kGroup{sizeof(int), [](TModuleBase*, void* a) {
                               ++gLoaded;
                               *static_cast<int*>(a) = 42;
                               return true;
                             }, nullptr};
}  // namespace

TEST(FormulaObject, TypeMasks) {
  // The mask is 1 shifted by the code less 8, so 16 gives 256, except that 9 and 10 change places.
  // Code 15 and codes outside the range have no bit.
  struct { uint8_t type; uint32_t mask; } cases[] = {
      {8, 1}, {10, 2}, {9, 4}, {11, 8}, {12, 16}, {13, 32}, {14, 64}, {15, 0},
      {16, 256}, {17, 512}, {18, 1024}, {19, 2048}, {20, 4096}, {1, 0}, {22, 0}};
  for (auto c : cases) EXPECT_EQ(ObjectTypeMask(c.type), c.mask) << int(c.type);
  PStr w;
  ObjectTypeWord(21, w);
  EXPECT_EQ(w.View(), "ошибочный"_ru);
}

TEST(FormulaObject, MadeByTypeCode) {
  EXPECT_EQ(CreateFormulaObject(PStr("a"), 15), nullptr);
  EXPECT_EQ(CreateFormulaObject(PStr("a"), 7), nullptr);
  // Registered before the object is made, because creation is what gives it these fields.
  RegisterObjectFields(kTypeFont, FontFields);
  TFormulaObject* font = CreateFormulaObject(PStr("f"), kTypeFont);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Kind, kTypeFont);
  EXPECT_EQ(font->ObjectRef(), font);
  EXPECT_TRUE(font->IsObject());
  // A cleared date is day 0, not the empty date.
  unsigned char data[256];
  uint8_t type;
  ASSERT_TRUE(font->GetField(PStr("DAY"), data, type));
  EXPECT_EQ(type, kTypeDate);
  // The day number is read from two bytes, the low one first.
  EXPECT_EQ(data[0] | data[1] << 8, 0);
  EXPECT_TRUE(HasMemberField(kTypeFont, PStr("SIZE")));
  EXPECT_FALSE(HasMemberField(kTypeFont, PStr("COLOR")));

  TFormulaObject* other = CreateFormulaObject(PStr("g"), kTypeFont);
  // The objects are named "f" and "g" and are still equal: the comparison looks at the fields, not
  // at the object's own name.
  EXPECT_TRUE(font->Equals(other));
  EXPECT_EQ(CompareObjects(font, other, kTypeFont), 0);
  other->SetField(PStr("NAME"), PStr("Arial").b);
  EXPECT_NE(CompareObjects(font, other, kTypeFont), 0);
  EXPECT_TRUE(font->CopyFrom(other));
  EXPECT_EQ(CompareObjects(font, other, kTypeFont), 0);
  // For an object type the value passed is the address of a pointer to the object, not the object.
  // The type code must fit too, so the same pointer is refused as a filter.
  TTypedValue* self = other;
  EXPECT_TRUE(font->Assign(&self, kTypeFont));
  EXPECT_FALSE(font->Assign(&self, kTypeFilter));
  // The listing is a heap string that the caller frees with CStrDispose.
  char* dump = font->DumpText();
  EXPECT_NE(std::strstr(dump, "NAME = "), nullptr);
  CStrDispose(dump);

  TFormulaObject* filter = CreateFormulaObject(PStr("h"), kTypeFilter);
  EXPECT_NE(CompareObjects(font, filter, kTypeFont), 0);  // another type is unequal
  RegisterObjectFields(kTypeFont, nullptr);
  delete font;
  delete other;
  delete filter;
}

TEST(FormulaObject, DeepListingFollowsTheObjectsItsFieldsHold) {
  RegisterObjectFields(kTypeFont, FontFields);
  TFormulaObject* outer = CreateFormulaObject(PStr("o"), kTypeFont);
  TFormulaObject* inner = CreateFormulaObject(PStr("i"), kTypeFont);
  ASSERT_TRUE(outer && inner);
  // Each holds the other: the listing must still end.
  TTypedValue* field = nullptr;
  // A field of an object type holds no object until SetObjectRef gives it one.
  ASSERT_TRUE(outer->AddField(PStr("INNER"), kTypeFont) && outer->FindField(PStr("INNER"), field));
  field->SetObjectRef(inner);
  ASSERT_TRUE(inner->AddField(PStr("BACK"), kTypeFont) && inner->FindField(PStr("BACK"), field));
  field->SetObjectRef(outer);
  inner->SetField(PStr("NAME"), PStr("Arial").b);
  auto text = [&](bool deep) {
    char* dump = outer->DumpText(deep);
    std::string s = dump ? dump : "";
    CStrDispose(dump);
    return s;
  };
  std::string plain = text(false), deep = text(true);
  // The plain listing names the field but leaves its value empty and does not enter the inner
  // object.
  EXPECT_NE(plain.find("INNER = \n"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("Arial"), std::string::npos) << plain;
  // Each step down indents by two more blanks: the inner object's fields stand at two, the outer's
  // at four when it is met again.
  EXPECT_NE(deep.find("\n  NAME = \"Arial\"\n"), std::string::npos) << deep;
  EXPECT_NE(deep.find("\n    NAME = \"\"\n"), std::string::npos) << deep;  // back in the outer, a step further
  RegisterObjectFields(kTypeFont, nullptr);
  // The fields only refer to the objects, so each is deleted here once although they point at each
  // other.
  delete outer;
  delete inner;
}

TEST(FormulaObject, MethodTableFindsByNameAndMask) {
  TFunctionList list(true);
  ASSERT_TRUE(BuildObjectMethodTable(&list));
  EXPECT_FALSE(BuildObjectMethodTable(&list));  // the first row is already there
  TMethodEntry* e;
  int32_t i;
  ASSERT_TRUE(FindFunctionEntry(&list, PStr("СЧИТАТЬ"_ru), ObjectTypeMask(kTypeScet), e, i));
  EXPECT_EQ(e->Number, 1 - 16384);
  // The same name is found or refused depending on the mask, so a lookup needs the type of the
  // object as well as the name.
  ASSERT_TRUE(FindFunctionEntry(&list, PStr("ПРОВ"_ru), ObjectTypeMask(kTypeHozOp), e, i));
  EXPECT_EQ(e->Kind, kTypeProv);
  EXPECT_FALSE(FindFunctionEntry(&list, PStr("ПРОВ"_ru), ObjectTypeMask(kTypeScet), e, i));
  EXPECT_FALSE(FindFunctionEntry(&list, PStr("NONE"), 1, e, i));
  // The chart's methods belong to charts alone and keep their stored numbers.
  struct Chart {
    const char* name;
    int32_t number;
  } charts[] = {{"сброс_значений"_ru, 667},    {"добавить_значение"_ru, 668},
                {"шаги_по_вертикали"_ru, 669}, {"наложение"_ru, 670},
                {"легендарное_значение"_ru, 671}, {"иксовое_значение"_ru, 672},
                {"шкала"_ru, 673}};
  for (const Chart& c : charts) {
    ASSERT_TRUE(FindFunctionEntry(&list, PStr(c.name), ObjectTypeMask(kTypeChart), e, i)) << c.number;
    // The table stores numbers lowered by 16384: 667 is kept as -15717.
    EXPECT_EQ(e->Number, c.number - 16384);
    // One single bit, the mask of type code 14, so no other type can match these rows.
    EXPECT_EQ(e->TypeMask, 64u);
    EXPECT_EQ(e->Kind, 0);
    EXPECT_FALSE(FindFunctionEntry(&list, PStr(c.name), ObjectTypeMask(kTypeSql), e, i)) << c.number;
  }
}

TEST(FormulaObject, MethodsCalledByNumber) {
  RegisterObjectType(kTypeFile, MakeTestFile);
  TFormulaObject* file = CreateFormulaObject(PStr("f"), kTypeFile);
  ASSERT_NE(file, nullptr);
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("P"), 0, nullptr);
  gCalledPlace = 0;
  // Number 13 is turned into place 2 before the call. No argument lookup is set yet, so the method
  // gets null arguments.
  EXPECT_TRUE(CallMethodFromCode(file, m, 13, nullptr));
  EXPECT_EQ(gCalledPlace, 2);
  EXPECT_FALSE(CallMethodFromCode(file, m, 26, nullptr));  // not a method of files
  // Groups are looked up by place, not by number: only place 1, method 15, gets one.
  SetMethodArgGroupLookup([](uint8_t type, int place) {
    return place == 1 ? &kGroup : static_cast<const TMethodArgGroup*>(nullptr);
  });
  gLoaded = 0;
  EXPECT_TRUE(CallMethodFromCode(file, m, 15, nullptr));
  EXPECT_EQ(gLoaded, 1);
  EXPECT_EQ(gCalledPlace, 1);
  // The lookup is global and is removed here, so the bound call below runs without arguments.
  SetMethodArgGroupLookup(nullptr);

  // An entry bound to an object calls it once; the binding is then gone.
  TMethodEntry* close = TMethodEntry::Create(PStr("ЗАКРЫТЬ"_ru), 0, 4392, 15 - 16384);
  // The entry holds 15 - 16384, which the call turns back into number 15 and so into place 1.
  close->Bound = file;
  gCalledPlace = 0;
  EXPECT_TRUE(close->Call(m));
  EXPECT_EQ(gCalledPlace, 1);
  EXPECT_EQ(close->Bound, nullptr);
  EXPECT_FALSE(close->Call(m));
  delete close;
  delete m;
  // The entry did not own the object it was bound to, so the test frees it.
  delete file;
  RegisterObjectType(kTypeFile, nullptr);
}

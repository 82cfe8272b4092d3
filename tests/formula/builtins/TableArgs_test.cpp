// The extra arguments of the table window commands: pairs filed with their
// types, list values expanded into named strings, wrong types refused as
// syntax errors, and the starting mode words.
#include <cstring>

#include "BuiltinFixture.h"
#include "formula/builtins/ListObject.h"
#include "formula/builtins/TableArgs.h"
#include "formula/runtime/FormulaObject.h"

namespace {

class TableArgsTest : public BuiltinFixture {
 protected:
  TTableArgList args;
  std::vector<TFormulaObject*> lists;

  void TearDown() override {
    args.FreeAll();
    for (TFormulaObject* l : lists) delete l;
    BuiltinFixture::TearDown();
  }
  static std::string A(const std::string& utf8) { return trw::Utf8ToAnsi(utf8); }
  // A list value of the language with the texts, as a value buffer.
  std::vector<unsigned char> ListValue(std::initializer_list<const char*> texts) {
    auto* list = static_cast<TListObject*>(CreateFormulaObject(PStr("L"), kTypeList));
    lists.push_back(list);
    for (const char* t : texts) list->Add(PStr(A(t)).b);
    std::vector<unsigned char> v(256);
    memcpy(v.data(), &list, sizeof list);
    return v;
  }
  bool Add(int8_t code, const char* name, const void* value, uint8_t type) {
    list->Clear();
    return AddTableArg(module, &args, code, name ? PStr(A(name)).b : nullptr, value, type);
  }
  // "name=text" of each named string record, in order.
  std::string Named() {
    std::string out;
    for (int32_t i = 0; i < args.Count; ++i) {
      auto* a = static_cast<TTableArg*>(args.At(i));
      PStr text;
      a->AsText(text);
      out += (i ? ";" : "") + (a->Name ? U(a->Name) : std::string()) + "=" + U(text.b);
    }
    return out;
  }
};

TEST_F(TableArgsTest, ListsBecomeNamedStrings) {
  // "@@" = texts of name = value, blanks around both dropped.
  auto pairs = ListValue({"Код = 1", "  Имя=Склад  "});
  ASSERT_TRUE(Add(kTableArgNamedList, nullptr, pairs.data(), kTypeList));
  EXPECT_EQ(Named(), "Код=1;Имя=Склад");
  // "@" name = a list: one string per text, numbered from 1.
  args.FreeAll();
  auto texts = ListValue({"а", "", "в"});
  ASSERT_TRUE(Add(kTableArgNamed, "Поле", texts.data(), kTypeList));
  EXPECT_EQ(Named(), "Поле1=а;Поле2=;Поле3=в");
  for (int32_t i = 0; i < args.Count; ++i) {
    auto* a = static_cast<TTableArg*>(args.At(i));
    EXPECT_EQ(a->OptionCode(), kTableArgNamed);
    EXPECT_EQ(a->Type, kTypeString);
  }
  // An option keeps its list as a copy of the texts.
  args.FreeAll();
  auto menu = ListValue({"Печать|Печать", "-"});
  ASSERT_TRUE(Add(12, "меню", menu.data(), kTypeList));
  auto* a = static_cast<TTableArg*>(args.At(0));
  EXPECT_EQ(a->Name, nullptr);
  ASSERT_NE(a->AsList(), nullptr);
  EXPECT_EQ(a->AsList()->Count, 2);
  static_cast<TListObject*>(lists.back())->Clear();
  EXPECT_EQ(a->AsList()->Count, 2);
}

TEST_F(TableArgsTest, WrongValuesAreRefusedAsSyntaxErrors) {
  // A text without "=", or with it first, stops the list there.
  for (const char* bad : {"Плохо", "=1"}) {
    SCOPED_TRACE(bad);
    args.FreeAll();
    auto pairs = ListValue({"Код=1", bad, "Имя=Х"});
    EXPECT_FALSE(Add(kTableArgNamedList, nullptr, pairs.data(), kTypeList));
    EXPECT_NE(Messages().find("Ожидалось \"=\""), std::string::npos) << Messages();
    EXPECT_EQ(Named(), "Код=1");
  }
  args.FreeAll();
  PStr text(A("текст"));
  EXPECT_FALSE(Add(kTableArgNamedList, nullptr, text.b, kTypeString));
  EXPECT_NE(Messages().find("Возможный тип здесь"), std::string::npos) << Messages();
  EXPECT_EQ(Messages().find("число"), std::string::npos) << "only the list is named: " << Messages();
  // References to other objects are no values for a window.
  auto file = ListValue({});
  EXPECT_FALSE(Add(kTableArgNamed, "Ф", file.data(), 13));
  EXPECT_NE(Messages().find("Возможный тип здесь"), std::string::npos) << Messages();
  EXPECT_NE(Messages().find("число"), std::string::npos) << Messages();
  // A list value without a list is refused without a message.
  unsigned char none[256] = {};
  EXPECT_FALSE(Add(kTableArgNamed, "Поле", none, kTypeList));
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(args.Count, 0);
}

TEST_F(TableArgsTest, ValuesReadBackByTheirType) {
  unsigned char number[256] = {}, logical[256] = {1}, text[256] = {};
  long double x = 15.5;
  memcpy(number, &x, 10);
  memcpy(text, PStr(A("Справка")).b, 8);
  ASSERT_TRUE(Add(4, "кол_строк", number, kTypeNumber));
  ASSERT_TRUE(Add(3, nullptr, logical, kTypeLogical));
  ASSERT_TRUE(Add(2, nullptr, text, kTypeString));
  ASSERT_TRUE(Add(kTableArgNamed, "Цена", number, kTypeNumber));
  auto at = [&](int i) { return static_cast<TTableArg*>(args.At(i)); };
  EXPECT_EQ(at(0)->Name, nullptr) << "an option keeps no name";
  EXPECT_EQ(at(0)->AsNumber(), 15.5L);
  EXPECT_FALSE(at(0)->AsBool());
  EXPECT_EQ(at(0)->AsCStr(), nullptr);
  EXPECT_EQ(at(0)->AsTypedValue(), nullptr) << "an option is no named value";
  EXPECT_TRUE(at(1)->AsBool());
  EXPECT_EQ(at(1)->AsNumber(), 0);
  char* c = at(2)->AsCStr();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(trw::AnsiToUtf8(c), "Справка");
  CStrDispose(c);
  TTypedValue* v = at(3)->AsTypedValue();
  ASSERT_NE(v, nullptr);
  PStr name, shown;
  v->GetName(name);
  v->ToText(shown);
  EXPECT_EQ(U(name.b), "Цена");
  EXPECT_EQ(U(shown.b), "15.5");
  delete v;
}

TEST_F(TableArgsTest, ModeWordsSetTheirFlagOnlyInCapitals) {
  struct {
    const char* word;
    uint32_t flags;
  } cases[] = {{"ADD", 0x400}, {"EDIT", 0x800}, {"DELETE", 0x1000}, {"edit", 0}, {"", 0}, {"ADD ", 0}};
  for (auto& c : cases) {
    uint32_t flags = 1;
    ModeWordFlag(PStr(c.word).b, flags);
    EXPECT_EQ(flags, c.flags | 1) << c.word;
  }
}

}  // namespace

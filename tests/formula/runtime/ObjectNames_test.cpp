// Names of the object base read from formula text: type keywords, members
// after ".", and СОЗДАТЬ, over a small reader that plays the lexer.
#include <cctype>
#include <string>

#include "RuntimeFixture.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/ObjectNames.h"
#include "formula/runtime/TextReader.h"

namespace {
// One line of text and a position in it.
std::string gLine;
// Index of the next unread character. A successful read moves it past what was read; a failed one
// has moved it past blanks at most.
size_t gAt = 0;

// Digits and the underscore count as letters, and so do codes from 0xC0 up, the Cyrillic letters А
// to я in Windows-1251. The unsigned cast is needed because isalnum is undefined for negative
// values.
bool IsLetter(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || u >= 0xC0;
}
void SkipBlanks() {
  while (gAt < gLine.size() && gLine[gAt] == ' ') ++gAt;
}
// TryWord, TryChar and ReadSimpleIdent fail silently, so a caller can try something else;
// ExpectChar and ParseSimpleIdent wrap them and report a syntax error. All work on the one line in
// gLine.
TTextReader LineReader() {
  TTextReader r;
  r.TryWord = [](TFormulaModule*, const unsigned char* word) {
    SkipBlanks();
    std::string w(reinterpret_cast<const char*>(word + 1), word[0]);
    if (gLine.compare(gAt, w.size(), w) != 0) return false;
    // A word matches only as a whole: if a letter, digit or underscore follows, it is the start of
    // a longer name and nothing is consumed.
    if (gAt + w.size() < gLine.size() && IsLetter(gLine[gAt + w.size()])) return false;
    gAt += w.size();
    return true;
  };
  r.TryChar = [](TFormulaModule*, char c) {
    SkipBlanks();
    if (gAt >= gLine.size() || gLine[gAt] != c) return false;
    ++gAt;
    return true;
  };
  r.ExpectChar = [](TFormulaModule* m, char c) {
    // The lambda captures nothing, so it reaches its silent partner through the installed reader;
    // SetTextReader must have been called before.
    if (TextReader().TryChar(m, c)) return true;
    ReportError(m, "Ожидалось \""_ru + std::string(1, c) + "\"", kMsgSyntaxError);
    return false;
  };
  r.ReadSimpleIdent = [](TFormulaModule*, PStr& name, int max) {
    SkipBlanks();
    size_t end = gAt;
    while (end < gLine.size() && IsLetter(gLine[end])) ++end;
    // A name longer than max is refused, not cut, and the position stays at its start.
    if (end == gAt || end - gAt > size_t(max)) return false;
    name = PStr(gLine.substr(gAt, end - gAt));
    gAt = end;
    return true;
  };
  r.ParseSimpleIdent = [](TFormulaModule* m, PStr& name, int max) {
    if (TextReader().ReadSimpleIdent(m, name, max)) return true;
    ReportError(m, "Ожидался идентификатор"_ru, kMsgSyntaxError);
    return false;
  };
  return r;
}
// Replaces the line and rewinds; without the rewind the next parse would start in the middle of
// the new text.
void Read(const std::string& line) {
  gLine = line;
  gAt = 0;
}

// Gives the font type a single number field, SIZE, which the tests below set, clear and look up.
bool FontFields(TFormulaObject& o) { return o.AddField(PStr("SIZE"), kTypeNumber); }

class ObjectNamesTest : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    SetTextReader(LineReader());
    // The fields must be registered before a test creates a font, or the object would have no
    // SIZE.
    RegisterObjectFields(kTypeFont, FontFields);
    m = TFormulaModule::Create(nullptr, PStr("P"), 0, nullptr);
    ASSERT_TRUE(BuildObjectMethodTable(m->ObjectMethods));
  }
  void TearDown() override {
    delete m;
    // The registration is global, so it is withdrawn here and does not reach the tests of other
    // fixtures.
    RegisterObjectFields(kTypeFont, nullptr);
    SetTextReader({});
    RuntimeFixture::TearDown();
  }
  TFormulaModule* m = nullptr;
};
}  // namespace

TEST_F(ObjectNamesTest, TypeKeywords) {
  struct Case {
    uint16_t text;
    bool object;
    uint8_t type;
  } cases[] = {{17138, true, kTypeHozOp}, {17139, true, kTypeProv}, {10294, true, kTypeChart},
               {23500, true, kTypeSql},   {17293, true, kTypePlScetFilter}, {17314, true, kTypeCom},
               {17130, false, kTypeString}, {17133, false, kTypeTime}, {17134, false, kTypeLogical}};
  for (const Case& c : cases) {
    // The keyword is taken from the text table by number. The closing bracket shows that the
    // parser stops right after the keyword and leaves the rest for its caller.
    Read(trw::UiText(c.text) + ")");
    uint8_t type = 99;
    EXPECT_TRUE(c.object ? ParseObjectTypeName(m, type) : ParseValueTypeName(m, type)) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
    EXPECT_EQ(gLine.substr(gAt), ")");
  }
  // ТИП_ФИЛЬТР is no prefix of ТИП_ФИЛЬТР_ПС; a value type is no object type.
  Read(trw::UiText(17293));
  uint8_t type;
  ASSERT_TRUE(ParseObjectTypeName(m, type));
  EXPECT_EQ(type, kTypePlScetFilter);
  Read(trw::UiText(17130));
  // A refused keyword sets the type to 0, clearing the value of the earlier call, and leaves the
  // position at 0 so that another parser can try the same text.
  EXPECT_FALSE(ParseObjectTypeName(m, type));
  EXPECT_EQ(type, 0);
  EXPECT_EQ(gAt, 0u);
}

TEST_F(ObjectNamesTest, CreateMakesClearsOrRefuses) {
  // The name СОЗДАТЬ itself is not in the line: CreateNamedObject starts reading at the opening
  // bracket.
  Read("(F, " + trw::UiText(22236) + ")");
  ASSERT_TRUE(CreateNamedObject(m));
  int32_t index;
  ASSERT_TRUE(m->Locals->FindByName(PStr("F"), index));
  auto* font = static_cast<TFormulaObject*>(m->Locals->At(index));
  EXPECT_EQ(font->Kind, kTypeFont);
  unsigned char ten[10];
  trw::ExtendedToBytes(10.0L, ten);
  // A number field takes the ten bytes of an extended value. Storing 10 makes the clearing
  // visible: after the second creation the field must read 0.
  ASSERT_TRUE(font->SetField(PStr("SIZE"), ten));
  Read("(F, " + trw::UiText(22236) + ")");
  ASSERT_TRUE(CreateNamedObject(m));  // the same object, cleared
  EXPECT_EQ(m->Locals->Count, 1);
  unsigned char value[256];
  uint8_t type;
  ASSERT_TRUE(font->GetField(PStr("SIZE"), value, type));
  EXPECT_EQ(trw::ExtendedFromBytes(value), 0.0L);

  // Each line breaks one rule: F exists with another type, a value type stands where an object
  // type is needed, then the comma, the opening bracket and the name are missing in turn.
  struct Case {
    std::string line;
    std::string error;
  } cases[] = {
      {"(F, " + trw::UiText(17142) + ")", "Несоответствие типов"_ru},
      {"(G, " + trw::UiText(17130) + ")", "Ожидался тип объекта"_ru},
      {"(G " + trw::UiText(22236) + ")", "Ожидалось \",\""_ru},
      {"G, " + trw::UiText(22236) + ")", "Ожидалось \"(\""_ru},
      {"(, " + trw::UiText(22236) + ")", "Ожидался идентификатор"_ru},
  };
  for (const Case& c : cases) {
    Read(c.line);
    EXPECT_FALSE(CreateNamedObject(m)) << c.line;
    ASSERT_GT(list->Count(), 0);
    // Messages pile up over the cases, so the last one is compared.
    EXPECT_EQ(TextAt(list->Count() - 1), c.error) << c.line;
    EXPECT_EQ(list->At(list->Count() - 1)->Level, kMsgSyntaxError);
  }
  // Only F is there: no refused line left a half-made G among the variables.
  EXPECT_EQ(m->Locals->Count, 1);
}

TEST_F(ObjectNamesTest, MembersAfterTheDot) {
  Read("(F, " + trw::UiText(22236) + ")");
  ASSERT_TRUE(CreateNamedObject(m));
  int32_t index;
  m->Locals->FindByName(PStr("F"), index);
  auto* font = static_cast<TFormulaObject*>(m->Locals->At(index));
  TTypedValue* member;
  bool isMethod;
  Read("SIZE = 3");
  // Only the name is read, not the "= 3" after it. For a field, member is the field's typed value;
  // for a method it is a TMethodEntry, so isMethod must be checked before the cast.
  ASSERT_TRUE(ParseMemberAccess(m, font, member, isMethod));
  EXPECT_FALSE(isMethod);
  EXPECT_EQ(member->Kind, kTypeNumber);

  // A list's method is found for a list, not for a font.
  TFormulaObject* items = TFormulaObject::Create(PStr("L"), kTypeList);
  Read("ОЧИСТИТЬ()"_ru);
  ASSERT_TRUE(ParseMemberAccess(m, items, member, isMethod));
  EXPECT_TRUE(isMethod);
  EXPECT_EQ(static_cast<TMethodEntry*>(member)->Bound, items);
  // Takes the binding off again, so that the last check of this test proves a new binding and not
  // one left from here.
  static_cast<TMethodEntry*>(member)->Bound = nullptr;
  Read("ОЧИСТИТЬ()"_ru);
  EXPECT_FALSE(ParseMemberAccess(m, font, member, isMethod));
  EXPECT_EQ(TextAt(list->Count() - 1), "Неизвестное поле или метод \"ОЧИСТИТЬ\""_ru);
  Read("(1)");
  // A bracket where a name should start gives its own message, different from the one for an
  // unknown name.
  EXPECT_FALSE(ParseMemberAccess(m, font, member, isMethod));
  EXPECT_EQ(TextAt(list->Count() - 1), "Ожидалось имя поля или метода"_ru);

  // By names: the variable must be there and hold an object.
  EXPECT_TRUE(ParseObjectMember(m, PStr("F"), PStr("SIZE"), isMethod, member));
  EXPECT_FALSE(isMethod);
  EXPECT_FALSE(ParseObjectMember(m, PStr("NONE"), PStr("X"), isMethod, member));
  EXPECT_EQ(TextAt(list->Count() - 1), "Неизвестная переменная NONE"_ru);
  // N exists but holds a number, so the lookup succeeds and the type check refuses it; NONE above
  // fails at the lookup.
  m->Locals->Insert(TTypedValue::Create(PStr("N"), kTypeNumber));
  EXPECT_FALSE(ParseObjectMember(m, PStr("N"), PStr("X"), isMethod, member));
  EXPECT_EQ(TextAt(list->Count() - 1), "Ожидалась переменная объектного типа"_ru);
  // The test deletes neither N nor items itself: both are handed over to the module's variables.
  m->Locals->Insert(items);
  EXPECT_TRUE(ParseObjectMember(m, PStr("L"), PStr("ОЧИСТИТЬ"_ru), isMethod, member));
  EXPECT_TRUE(isMethod);
  EXPECT_EQ(static_cast<TMethodEntry*>(member)->Bound, items);
}

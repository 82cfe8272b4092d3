// A text evaluated again and again (a filter's condition, one record after
// another) gives every time what reading it anew would give: the same value,
// the same messages at the same places, each built-in called once, also after
// its names changed meaning between two evaluations.
#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "accounting/Rekv.h"
#include "core/CodePage.h"
#include "core/Dates.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/UsersFixture.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

namespace {

int gCalls = 0;  // calls of РАЗН

// РАЗН(a, b): a - b, allowed in constant expressions; its arguments are read
// as numbers, as a built-in of the library reads them.
struct TTwoNumbers {
  unsigned char a[10], b[10];
};
bool InterpretTwoNumbers(TModuleBase* context, void* args) {
  auto* m = dynamic_cast<TFormulaModule*>(context);
  auto* r = static_cast<TTwoNumbers*>(args);
  return ExpectChar(m, '(') && EvalNumberArg(m, r->a) && ExpectChar(m, ',') && EvalNumberArg(m, r->b) &&
         ExpectChar(m, ')');
}
bool RunDifference(TModuleBase*, void* args, void* result, uint8_t*) {
  auto* r = static_cast<TTwoNumbers*>(args);
  long double a = 0, b = 0;
  std::memcpy(&a, r->a, 10);
  std::memcpy(&b, r->b, 10);
  a -= b;
  std::memcpy(result, &a, 10);
  ++gCalls;
  return true;
}

class InterpPlanTest : public dbtest::UsersTest {
 protected:
  static inline TErrorList* list = nullptr;
  TFormulaModule* m = nullptr;
  int variant = 0;

 public:
  std::unique_ptr<TTypedValue> graphX{TTypedValue::Create(PStr("X"), kTypeNumber)};

 protected:
  void SetUp() override {
    UsersTest::SetUp();
    RekvDb = trw::ConstructObj<TRekvTable>([](TRekvTable&) { return true; }, db, tfQuietCreate);
    OprDb = trw::ConstructObj<TOprTable>([](TOprTable&) { return true; }, db, tfQuietCreate);
    ASSERT_TRUE(RekvDb && OprDb);
    list = new TErrorList;
    TErrorWindowHooks hooks;
    hooks.Find = [](bool, bool) { return list; };
    SetErrorWindowHooks(hooks);
    ResetErrorState();
    InstallTextReader();
    InstallDirectInterpreter();
    CreateArgGroupTable();
    CreateBuiltinTables();
    ASSERT_TRUE(RegisterArgGroup(199, InterpretTwoNumbers, nullptr, nullptr, sizeof(TTwoNumbers)));
    ASSERT_TRUE(RegisterBuiltin(PStr(A("РАЗН")), RunDifference, 199, kTypeNumber, 240, kBuiltinConst));
    m = TFormulaModule::Create(nullptr, PStr("T"), 0, nullptr);
    ASSERT_NE(m, nullptr);
    gCalls = 0;
  }
  void TearDown() override {
    SetGraphArgument(nullptr);
    delete m;
    FreeBuiltinFuncTables();
    FreeBuiltinStmtTables();
    FreeArgGroupTable();
    SetErrorWindowHooks({});
    delete list;
    list = nullptr;
    FreeObjNil(RekvDb);
    FreeObjNil(OprDb);
    UsersTest::TearDown();
  }
  static std::string A(const char* utf8) { return trw::Utf8ToAnsi(utf8); }

 public:
  // A local variable of the module, made anew with the type and value text (type 0: none).
  void Set(const char* name, uint8_t type, const char* value) {
    PStr n(A(name));
    int32_t at;
    if (m->Locals->FindByName(n, at)) m->Locals->AtFree(at);
    if (type == 0) return;
    TTypedValue* v = TTypedValue::Create(n, type);
    unsigned char data[256] = {};
    if (type == kTypeNumber) {
      long double x = std::stold(value);
      std::memcpy(data, &x, 10);
    } else if (type == kTypeString) {
      PStr s(A(value));
      std::memcpy(data, s.b, size_t(s.b[0]) + 1);
    } else if (type == kTypeLogical) {
      data[0] = value[0] == '1';
    }
    ASSERT_TRUE(v->Assign(data, type));
    m->Locals->Insert(v);
  }
  // A number variable in no list yet.
  static TTypedValue* Number(const char* name, long double x) {
    TTypedValue* v = TTypedValue::Create(PStr(A(name)), kTypeNumber);
    EXPECT_TRUE(v->Assign(&x, kTypeNumber));
    return v;
  }
  TTypedValue* Local(const char* name) {
    int32_t at;
    return m->Locals->FindByName(PStr(A(name)), at) ? static_cast<TTypedValue*>(m->Locals->At(at)) : nullptr;
  }

 protected:
  // One evaluation as a caller sees it: answer, type, value, messages and the
  // error position the module keeps.
  std::string Eval(const std::string& text) {
    list->Clear();
    unsigned char value[256] = {};
    uint8_t type = 0;
    bool ok = EvalExprText(m, text.c_str(), value, type);
    PStr shown;
    if (ok) TypedValueToText(value, type, shown);
    std::string out = (ok ? "ok " : "failed ") + std::to_string(type) + " [" + std::string(shown.View()) + "]";
    for (int i = 0; i < list->Count(); ++i) out += " | " + std::string(list->At(i)->Text);
    out += " @" + std::to_string(m->ReaderLine) + ":" + std::to_string(m->ReaderColumn);
    return trw::AnsiToUtf8(out);
  }
  // The same text never evaluated before: trailing blanks of a new count.
  std::string Fresh(const std::string& text) { return Eval(text + std::string(size_t(++variant), ' ')); }
};

// Each case: the text, then what changes between its evaluations.
struct TPlanCase {
  const char* text;
  std::function<void(InterpPlanTest&)> change;
};

TEST_F(InterpPlanTest, EveryEvaluationGivesWhatAFreshReadingGives) {
  auto none = [](InterpPlanTest&) {};
  const TPlanCase cases[] = {
      {"Ч + 2 * (Ч - 1) ^ 2 - -Ч % / 4", none},
      {"Ч >= 3 И С <> \"б\" ИЛИ НЕ Л", none},
      {"С + \"!\" + С", none},
      {"01.03.2012 + Ч < 31.12.2020", none},
      {"РАЗН(Ч, 1) * РАЗН(10, Ч)", none},
      {"РАЗН(Ч, РАЗН(Ч, 2))", none},
      // Failures keep their messages and places.
      {"Ч / (Ч - 5)", none},
      {"Ч + С", none},
      {"Ч И Л", none},
      {"Ч + 1 2", none},
      // Names that change meaning between evaluations.
      {"Ч * 2", [](InterpPlanTest& t) { t.Set("Ч", kTypeString, "x"); }},
      {"Ч * 2", [](InterpPlanTest& t) { t.Set("Ч", 0, ""); }},
      {"Л И Ч > 1", [](InterpPlanTest& t) { t.Set("Л", kTypeNumber, "1"); }},
      {"РАЗН(Ч, 1)", [](InterpPlanTest& t) { t.Set("Ч", kTypeString, "x"); }},
      // A date read before the changed name: the text is read again from its start.
      {"01.03.2012 + Ч", [](InterpPlanTest& t) { t.Set("Ч", kTypeString, "x"); }},
      {"01.03.2012 - 01.01.2012 + Ч", [](InterpPlanTest& t) { t.Set("Ч", kTypeString, "x"); }},
      {"РАЗН(Ч, 1)", [](InterpPlanTest& t) { t.Set("РАЗН", kTypeNumber, "7"); }},
      {"X + Ч", [](InterpPlanTest& t) { SetGraphArgument(t.graphX.get()); }},
      // The variable found last time is gone: another of the same type, or
      // the same one of another type, is read.
      {"Ч * 2", [](InterpPlanTest& t) { t.Set("Ч", kTypeNumber, "7"); }},
      {"Ч > 3 И РАЗН(Ч, 1) > 0", [](InterpPlanTest& t) { t.Set("Ч", kTypeNumber, "-7"); }},
      {"Ч > 3 И Л", [](InterpPlanTest& t) { t.Local("Ч")->SetType(kTypeString); }},
      {"Л = Л", [](InterpPlanTest& t) { t.Local("Л")->SetType(kTypeNumber); }},
      // Compared where they stand, and the mismatches among such values.
      {"Ч > 4 И Ч <= 5 И Ч <> 6 И Л = Л И 01.03.2012 < 01.04.2012 И Ч = 5", none},
      {"Л ИЛИ Ч > 9", none},
      {"Ч > Л", none},
      {"Ч = 01.01.2012", none},
      {"Ч > 1 И 01.01.2012 >= Л", none},
      {"Ч > \"а\"", none},
      {"(Л И Ч > 1 И Ч) = Л", none},
  };
  for (const TPlanCase& c : cases) {
    Set("Ч", kTypeNumber, "5");
    Set("С", kTypeString, "а");
    Set("Л", kTypeLogical, "1");
    Set("X", kTypeNumber, "100");
    Set("РАЗН", 0, "");
    std::string text = A(c.text);
    std::string first = Eval(text);
    EXPECT_EQ(Eval(text), first) << c.text;
    c.change(*this);
    std::string fresh = Fresh(text);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Eval(text), fresh) << c.text << ", evaluation " << i;
    SetGraphArgument(nullptr);
  }
}

TEST_F(InterpPlanTest, ABuiltinIsCalledOncePerEvaluation) {
  Set("Ч", kTypeNumber, "5");
  std::string text = A("РАЗН(Ч, РАЗН(Ч, 2)) > 0 И РАЗН(1, 1) = 0");
  std::string first = Eval(text);
  EXPECT_EQ(first.substr(0, 4), "ok 4") << first;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Eval(text), first);
  EXPECT_EQ(gCalls, 5 * 3);
  // A variable of its name hides it: the text then names the variable.
  Set("РАЗН", kTypeNumber, "7");
  gCalls = 0;
  EXPECT_EQ(Eval(text).substr(0, 6), "failed");
  EXPECT_EQ(gCalls, 0);
}

bool RunThree(TModuleBase*, void*, void* result, uint8_t*) {
  long double three = 3;
  std::memcpy(result, &three, 10);
  return true;
}

TEST_F(InterpPlanTest, AWordMadeABuiltinLaterIsReadAsOne) {
  // A common variable does not hide a built-in of its name, as a local does.
  m->Commons->Insert(Number("ТРИ", 7));
  std::string text = A("ТРИ * 2");
  EXPECT_EQ(Eval(text).substr(0, 9), "ok 1 [14]");
  EXPECT_EQ(Eval(text).substr(0, 9), "ok 1 [14]");
  ASSERT_TRUE(RegisterBuiltin(PStr(A("ТРИ")), RunThree, 0, kTypeNumber, 241, kBuiltinConst));
  EXPECT_EQ(Eval(text).substr(0, 8), "ok 1 [6]");
}

TEST_F(InterpPlanTest, ADateIsReadByTheDateSettingsOfTheMoment) {
  // Windows' short date here puts the month first: 01.03.2012 is 3 January.
  char saved[80] = "";
  ASSERT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, saved, sizeof saved), 0);
  ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, "MM.dd.yyyy"));
  const std::string text = A("01.03.2012 - 01.01.2012");
  const std::string march = "ok 1 [60]", january = "ok 1 [2]";
  // Each step changes the settings between two evaluations of the text.
  const struct {
    const char* step;
    std::function<void()> change;
    const std::string& expected;
  } steps[] = {
      {"the program's picture", [] {}, march},
      {"dates follow Windows", [] { SetDatesFollowWindows(true); }, january},
      {"Windows' short date changed",
       [] { SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, "dd.MM.yyyy"); }, march},
      {"back to month first", [] { SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, "MM.dd.yyyy"); },
       january},
      {"the program's picture again", [] { SetDatesFollowWindows(false); }, march},
      // The library's picture is fixed, so it reads the same; what must change is
      // the generation, by which plans read their dates again.
      {"the picture read again",
       [] {
         uint32_t generation = DateSettingsGeneration();
         InitDateSettings();
         EXPECT_NE(DateSettingsGeneration(), generation);
       },
       march},
  };
  for (const auto& s : steps) {
    s.change();
    std::string fresh = Fresh(text);
    EXPECT_EQ(fresh.substr(0, s.expected.size()), s.expected) << s.step;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Eval(text), fresh) << s.step << ", evaluation " << i;
  }
  SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, saved);
  SetDatesFollowWindows(false);
}

TEST_F(InterpPlanTest, ManyTextsInTurnKeepTheirValues) {
  // More texts than the plans kept: each still gives its own value.
  Set("Ч", kTypeNumber, "5");
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 100; ++i) {
      std::string got = Eval(A(("Ч + " + std::to_string(i)).c_str()));
      EXPECT_EQ(got.substr(0, got.find(']') + 1), "ok 1 [" + std::to_string(5 + i) + "]") << got;
    }
}

TEST_F(InterpPlanTest, ANameIsFoundWhereItIsNow) {
  // A common variable, then a local of its name in front of it, then the common again.
  m->Commons->Insert(Number("Ч", 5));
  std::string text = A("Ч + 1 > 0 И Ч > 4");
  const struct {
    const char* step;
    std::function<void()> change;
    const char* expected;
  } steps[] = {
      {"the common", [] {}, "ok 4 [ДА]"},
      {"a local in front", [this] { Set("Ч", kTypeNumber, "3"); }, "ok 4 [НЕТ]"},
      {"the local gone", [this] { Set("Ч", 0, ""); }, "ok 4 [ДА]"},
  };
  for (const auto& s : steps) {
    s.change();
    std::string fresh = Fresh(text);
    EXPECT_EQ(fresh.substr(0, fresh.find(']') + 1), s.expected) << s.step;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Eval(text), fresh) << s.step << ", evaluation " << i;
  }
  // The same text for another module reads that module's variables.
  TFormulaModule* other = TFormulaModule::Create(nullptr, PStr("U"), 0, nullptr);
  ASSERT_NE(other, nullptr);
  other->Locals->Insert(Number("Ч", 2));
  for (int i = 0; i < 2; ++i) {
    unsigned char value[256] = {};
    uint8_t type = 0;
    EXPECT_TRUE(EvalExprText(other, text.c_str(), value, type));
    EXPECT_EQ(type, kTypeLogical);
    EXPECT_EQ(value[0], 0) << "evaluation " << i;
    std::string got = Eval(text);
    EXPECT_EQ(got.substr(0, got.find(']') + 1), "ok 4 [ДА]") << "evaluation " << i;
  }
  delete other;
}

}  // namespace

// What ВЫБОР hands its window besides the strings, in both engines: the
// program's own list (which the window edits), the handlers by kind with
// their library functions, the start command of "нач_действие", the texts
// of "меню" and "кнопки" (the first of each counts) and the named values of
// "@" and "@@" for the handlers.
#include "EngineFixture.h"
#include "core/TTypedValue.h"
#include "core/Text1251.h"
#include "formula/builtins/ListChoice.h"
#include "formula/builtins/ListObject.h"

namespace {

TListChoiceArgs* gSeen = nullptr;
std::vector<std::string> gListNow;  // the program's list as the window found it

bool Scripted(TModuleBase*, TListChoiceArgs& args, int32_t& chosen) {
  *gSeen = args;
  gListNow.clear();
  for (int32_t i = 0; args.List && i < args.List->Count(); ++i) {
    PStr s;
    args.List->StringAt(i, s);
    gListNow.emplace_back(s.View());
  }
  if (args.List) args.List->Add(PStr("70").b);  // as the user's new row would
  chosen = 0;
  return true;
}

class ListChoiceOptionsTest : public EngineFixture {
 protected:
  TListChoiceArgs seen;
  void SetUp() override {
    EngineFixture::SetUp();
    gSeen = &seen;
    SetBlankWindows({Scripted, nullptr});
  }
  void TearDown() override {
    SetBlankWindows({});
    gSeen = nullptr;
    EngineFixture::TearDown();
  }
  static std::string U(const std::string& ansi) { return trw::AnsiToUtf8(ansi); }
  std::string Named(const std::string& name) {
    int32_t at = 0;
    if (!seen.NamedValues || !seen.NamedValues->FindByName(PStr(trw::Utf8ToAnsi(name)).b, at)) return "-";
    unsigned char v[256] = {};
    uint8_t type = 0;
    static_cast<TTypedValue*>(seen.NamedValues->At(at))->GetValue(v, type);
    PStr text;
    TypedValueToText(v, type, text);
    std::string s(text.View());
    s.erase(0, s.find_first_not_of(' '));
    return U(s);
  }
};

const std::string kLists =
    "СОЗДАТЬ(Л, ТИП_СПИСОК)\nЛ.ДОБАВИТЬ(\"50\")\nЛ.ДОБАВИТЬ(\"51\")\n"
    "СОЗДАТЬ(М, ТИП_СПИСОК)\nМ.ДОБАВИТЬ(\"Файл: Печать | Печать | Ctrl+P\")\n"
    "СОЗДАТЬ(К, ТИП_СПИСОК)\nК.ДОБАВИТЬ(\"&Отметить | Отметить\")\n"
    "СОЗДАТЬ(П, ТИП_СПИСОК)\nП.ДОБАВИТЬ(\"счет = 50\")\nП.ДОБАВИТЬ(\"вид=актив\")\n";

TEST_F(ListChoiceOptionsTest, HandlersStartCommandMenusAndNamedValues) {
  for (Engine e : {Engine::Direct, Engine::Compiled}) {
    SCOPED_TRACE(EngineName(e));
    ASSERT_EQ(Run(e, kLists + "Н = ВЫБОР(Л, \"Т\", \"\", 0, 1, ДА, ДА, [Добавление: (либ, Проверить), "
                              "Команда: (либ, Команда), Правка: (либ, Начало), Жирный: (либ, Нет)]; "
                              "нач_действие = \"add\"; меню = М; кнопки = К; кнопки = М; @КОД = 7; @@ = П)\n"
                              "В = Л.ВСЕГО"),
              "");
    // The window got the program's list itself: the string it added is the program's.
    EXPECT_EQ(gListNow, (std::vector<std::string>{"50", "51"}));
    EXPECT_EQ(Var("В"), "3");
    ASSERT_EQ(seen.Handlers.size(), 3u);  // "Ж" names no event
    EXPECT_EQ(seen.FindHandler(1)->Function, "Проверить"_ru);
    EXPECT_EQ(seen.FindHandler(13)->Library, "либ"_ru);
    EXPECT_EQ(seen.FindHandler(5)->Function, "Начало"_ru);
    EXPECT_EQ(seen.FindHandler(6), nullptr);
    EXPECT_EQ(seen.Options, 0x200u | 1 | 2 | 0x400);
    EXPECT_EQ(seen.UserMenu, std::vector<std::string>{"Файл: Печать | Печать | Ctrl+P"_ru});
    EXPECT_EQ(seen.UserButtons, std::vector<std::string>{"&Отметить | Отметить"_ru});
    EXPECT_EQ(Named("КОД"), "7");
    EXPECT_EQ(Named("счет"), "\"50\"");
    EXPECT_EQ(Named("вид"), "\"актив\"");
  }
  // A start word other than ADD, EDIT or DELETE starts nothing.
  ASSERT_EQ(Run(Engine::Compiled, kLists + "Н = ВЫБОР(Л; нач_действие = \"Edit\")"), "");
  EXPECT_EQ(seen.Options, 0x200u | 0x800);
  ASSERT_EQ(Run(Engine::Direct, kLists + "Н = ВЫБОР(Л; нач_действие = \"вставка\")"), "");
  EXPECT_EQ(seen.Options, 0x200u);
  EXPECT_EQ(seen.NamedValues, nullptr);
  // "@@" wants "name = value" strings.
  EXPECT_NE(Run(Engine::Direct, kLists + "Н = ВЫБОР(Л; @@ = К)"), "");
}

}  // namespace

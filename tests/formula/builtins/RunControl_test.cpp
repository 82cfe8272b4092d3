// Evaluation, definitions and run control in programs run by both engines:
// existence tests, variable types, texts and lists evaluated with the
// program's defined names, the depth limit of a program that evaluates
// itself, stops, index variables and the edited record's fields.
#include "EngineFixture.h"
#include "formula/compiler/SysParams.h"
#include "formula/runtime/DialogState.h"

namespace {

class RunControlTest : public EngineFixture {};

// A list that defines itself and a counter, counts one and evaluates itself.
const std::string kSelf =
    "Н = 0\n"
    "СОЗДАТЬ(Л, ТИП_СПИСОК)\n"
    "Л.ДОБАВИТЬ(\"ОПРЕДЕЛИТЬ(\"\"Л\"\", Л, \"\"Н\"\", Н)\")\n"
    "Л.ДОБАВИТЬ(\"Н = Н + 1\")\n"
    "Л.ДОБАВИТЬ(\"Р = ВЫРАЖЕНИЕ(Л)\")\n"
    "ОПРЕДЕЛИТЬ(\"Л\", Л, \"Н\", Н)\n"
    "Б = ВЫРАЖЕНИЕ(Л)\n"
    "Г = \"дошли\"";

TEST_F(RunControlTest, ProgramsLookIntoThemselves) {
  CheckPrograms({
      {"undeclared variable", "Б = СУЩ_ПЕРЕМ(Х)", "Б", "НЕТ"},
      {"declared variable", "Х = 1\nБ = СУЩ_ПЕРЕМ(Х)", "Б", "ДА"},
      {"no such function", "Б = СУЩ_ФУНК(НЕТФУНК)", "Б", "НЕТ"},
      {"number type", "Х = 1\nТ = ТИП_ПЕРЕМ(Х)", "Т", "\"Ч\""},
      {"string type", "Х = \"а\"\nТ = ТИП_ПЕРЕМ(Х)", "Т", "\"С\""},
      {"logical type", "Х = ДА\nТ = ТИП_ПЕРЕМ(Х)", "Т", "\"Л\""},
      {"list type", "СОЗДАТЬ(Х, ТИП_СПИСОК)\nТ = ТИП_ПЕРЕМ(Х)", "Т", "\"ТИП_СПИСОК\""},
      {"no graph", "Г = ИМЯ_ГРАФЫ", "Г", "\"\""},
      {"no such requisite", "Б = СУЩ_РЕКВИЗИТ(\"НЕТТАКОГО\")", "Б", "НЕТ"},
      {"no such definition", "Б = СУЩ_ОПРЕДЕЛЕНИЕ(\"НЕТТАКОГО\")", "Б", "НЕТ"},
  });
}

TEST_F(RunControlTest, TextsAndListsEvaluated) {
  CheckPrograms({
      {"expression into a variable", "Х = 0\nБ = ВЫРАЖЕНИЕ(\"2*3\", Х)", "Х", "6"},
      {"expression answers true", "Х = 0\nБ = ВЫРАЖЕНИЕ(\"2*3\", Х)", "Б", "ДА"},
      {"empty text", "Б = ВЫРАЖЕНИЕ(\"  \")", "Б", "НЕТ"},
      {"bad text answers false, quietly", "Б = ВЫРАЖЕНИЕ(\"2 *\")\nН = 1", "Б", "НЕТ"},
      {"defined variable read", "А = 5\nОПРЕДЕЛИТЬ(\"А\", А)\nХ = 0\nБ = ВЫРАЖЕНИЕ(\"А * 2\", Х)", "Х", "10"},
      {"undefined variable unseen", "А = 5\nХ = 0\nБ = ВЫРАЖЕНИЕ(\"А * 2\", Х)", "Б", "НЕТ"},
      {"list changes a passed variable",
       "Н = 1\nОПРЕДЕЛИТЬ(\"Н\", Н)\nСОЗДАТЬ(Л, ТИП_СПИСОК)\nЛ.ДОБАВИТЬ(\"  Н = Н + 41  \")\nБ = ВЫРАЖЕНИЕ(Л)", "Н",
       "42"},
      {"empty list", "СОЗДАТЬ(Л, ТИП_СПИСОК)\nБ = ВЫРАЖЕНИЕ(Л)", "Б", "НЕТ"},
      // What ВЫРАЖЕНИЕ hands back is not an assignment: the caller's rounding
      // does not touch it.
      {"a value given unrounded", "ОКРУГЛЕНИЕ(2)\nХ = 0\nБ = ВЫРАЖЕНИЕ(\"1 / 3\", Х)\nР = Х * 300", "Р", "100"},
      {"a variable handed back unrounded",
       "ОКРУГЛЕНИЕ(2)\nН = 1\nОПРЕДЕЛИТЬ(\"Н\", Н)\nСОЗДАТЬ(Л, ТИП_СПИСОК)\nЛ.ДОБАВИТЬ(\"Н = 1 / 3\")\n"
       "Б = ВЫРАЖЕНИЕ(Л)\nР = Н * 300",
       "Р", "100"},
      {"a stop inside stops the caller",
       "Н = 1\nСОЗДАТЬ(Л, ТИП_СПИСОК)\nЛ.ДОБАВИТЬ(\"СТОП_ВСЕ\")\nБ = ВЫРАЖЕНИЕ(Л)\nН = 2", "Н", "1"},
      {"a number is neither text nor list", "Б = ВЫРАЖЕНИЕ(5)", "",
       "!Возможный тип здесь - строка, список", true},
      {"a bad name", "А = 1\nОПРЕДЕЛИТЬ(\"1А\", А)", "", "!Недопустимый первый символ \"1\" в имени переменной", true},
  });
}

TEST_F(RunControlTest, AProgramThatEvaluatesItselfStopsAtTheDepthLimit) {
  for (Engine e : {Engine::Direct, Engine::Compiled}) {
    SCOPED_TRACE(EngineName(e));
    ASSERT_EQ(Run(e, kSelf), "");
    // Every level counted once before the limit refused the next one.
    EXPECT_EQ(Var("Н"), std::to_string(kMaxCallDepth));
    // The deepest level failed; the one above took that as a false answer.
    EXPECT_EQ(Var("Б"), "ДА");
    EXPECT_EQ(Var("Г"), "\"дошли\"");
    // The evaluated texts report nothing; the caller's run is clean.
    EXPECT_EQ(list->Count(), 0) << Messages();
  }
}

TEST_F(RunControlTest, RunControl) {
  CheckPrograms({
      {"stop all", "Н = 1\nСТОП_ВСЕ\nН = 2", "Н", "1"},
      {"status line", "СТРОКА_СТАТУСА(\"идет расчет\")\nСТРОКА_СТАТУСА(\"\")\nН = 1", "Н", "1"},
      {"sound never fails", "ЗВУК(\"нет такого.wav\")\nН = 1", "Н", "1"},
      {"reset in the interpreter", "И!1 = 5\nСБРОС(И)", "",
       "!В режиме интерпретатора оператор СБРОС не поддерживается", true},
      {"editor attribute", "УСТ_РЕД_ПОЛЕ(\"#нет\", 1)", "", "!Недопустимый фиксированный параметр редактора: #нет"},
      {"no record field", "Х = РЕД_ПОЛЕ(\"ПОЛЕ\")", "", "!В базе данных нет поля \"ПОЛЕ\""},
      {"empty requisite code", "ДОБАВИТЬ_РЕКВИЗИТ(\"\", \"имя\", \"1\")", "", "!Пустой код реквизита"},
      {"object definition refused", "СОЗДАТЬ(Л, ТИП_СПИСОК)\nДОБАВИТЬ_ОПРЕДЕЛЕНИЕ(\"К\", \"имя\", Л)", "",
       "!Недопустимый тип значения определения"},
  });
}

TEST_F(RunControlTest, ResetClearsIndexVariablesOfCompiledPrograms) {
  ASSERT_EQ(Run(Engine::Compiled, "И!1 = 5\nА = СУЩ_ПЕРЕМ(И!1)\nСБРОС(И)\nБ = СУЩ_ПЕРЕМ(И!1)"), "");
  EXPECT_EQ(Var("А"), "ДА");
  EXPECT_EQ(Var("Б"), "НЕТ");
}

TEST_F(RunControlTest, DialogStateReadsAsSystemParameters) {
  PStr text;
  SetDialogResult(1);
  ASSERT_TRUE(GetModuleAttr(module, PStr(trw::Utf8ToAnsi("результат_диалога")), text));
  EXPECT_EQ(U(text.b), "1");
  SetLastEditColumn(PStr(trw::Utf8ToAnsi("СУММА")));
  ASSERT_TRUE(GetModuleAttr(module, PStr(trw::Utf8ToAnsi(" Посл_ред_столбец ")), text));
  EXPECT_EQ(U(text.b), "СУММА");
  // An empty column is stored as none and reads as the empty text.
  SetLastEditColumn(PStr(""));
  EXPECT_EQ(GetLastEditColumn(), nullptr);
  ASSERT_TRUE(GetModuleAttr(module, PStr(trw::Utf8ToAnsi("посл_ред_столбец")), text));
  EXPECT_EQ(U(text.b), "");
  SetDialogResult(0);
  FreeDialogStateTexts();
}

}  // namespace

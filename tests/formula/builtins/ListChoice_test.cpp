// ВЫБОР asks the list choice window (a script stands in for it) and gives the
// chosen position from 1, 0 when cancelled, leaving результат_диалога; БЛАНК
// opens a blank by its file name, or says that it is not found. Both engines.
#include "EngineFixture.h"
#include "ModalScript.h"
#include "formula/builtins/ListChoice.h"
#include "formula/runtime/DialogState.h"

namespace {

struct ChoiceScript {
  int calls = 0;
  TListChoiceArgs seen;
  // Counted from 0, with -1 for a cancelled window; the program sees one more, so 1 becomes 2 and
  // -1 becomes 0.
  int32_t chosen = -1;
  std::string blank;
  bool recalculate = false;
  bool opens = true;
};
ChoiceScript* gChoice = nullptr;

// Keeps a copy of the arguments because the test examines them after the run. Cancelling is told
// by chosen alone: the result is true either way.
bool ScriptedChoice(TModuleBase*, TListChoiceArgs& args, int32_t& chosen) {
  ++gChoice->calls;
  gChoice->seen = args;
  chosen = gChoice->chosen;
  return true;
}

bool ScriptedBlank(TModuleBase*, const std::string& file, bool recalculate) {
  gChoice->blank = file;
  gChoice->recalculate = recalculate;
  return gChoice->opens;
}

class ListChoiceTest : public EngineFixture {
 protected:
  ChoiceScript script;
  void SetUp() override {
    EngineFixture::SetUp();
    gChoice = &script;
    SetBlankWindows({ScriptedChoice, ScriptedBlank});
  }
  void TearDown() override {
    SetBlankWindows({});
    gChoice = nullptr;
    EngineFixture::TearDown();
  }
  static std::string U(const std::string& ansi) { return trw::AnsiToUtf8(ansi); }
};

const std::string kList = "СОЗДАТЬ(Л, ТИП_СПИСОК)\nЛ.ДОБАВИТЬ(\"50\")\nЛ.ДОБАВИТЬ(\"51\")\nЛ.ДОБАВИТЬ(\"60\")\n";

TEST_F(ListChoiceTest, TheChosenPositionAndTheDialogResult) {
  for (Engine e : {Engine::Direct, Engine::Compiled}) {
    SCOPED_TRACE(EngineName(e));
    script.chosen = 1;
    // Cleared first, so that the 1 expected below can only come from this run.
    SetDialogResult(0);
    ASSERT_EQ(Run(e, kList + "Н = ВЫБОР(Л)"), "");
    EXPECT_EQ(Var("Н"), "2");
    EXPECT_EQ(GetDialogResult(), 1);
    ASSERT_EQ(script.seen.Items.size(), 3u);
    EXPECT_EQ(script.seen.Items[2], "60");
    EXPECT_EQ(U(script.seen.Title), "Выбор из списка");
    EXPECT_EQ(script.seen.Position, 0);
    EXPECT_EQ(script.seen.Rows, 10);
    EXPECT_EQ(script.seen.Options, 0x200u);
    // Cancelled: 0, and результат_диалога 0.
    script.chosen = -1;
    ASSERT_EQ(Run(e, kList + "Н = ВЫБОР(Л)"), "");
    EXPECT_EQ(Var("Н"), "0");
    EXPECT_EQ(GetDialogResult(), 0);
  }
}

TEST_F(ListChoiceTest, ArgumentsHandlersAndOptions) {
  for (Engine e : {Engine::Direct, Engine::Compiled}) {
    SCOPED_TRACE(EngineName(e));
    ASSERT_EQ(Run(e, kList + "Н = ВЫБОР(Л, \"Счета\", \"Счет:\", 3, 2, ДА, НЕТ, ДА, НЕТ, "
                             "[Двойной: (банк, выбрать), Клавиша: (банк, клавиша)]; кол_строк = 100; "
                             "СООБЩЕНИЕ = \"Выберите счет\"; сообщение = \"второе\"; справка = \"счета\"; "
                             "@код = 5)"),
              "");
    EXPECT_EQ(U(script.seen.Title), "Счета");
    EXPECT_EQ(U(script.seen.Text), "Счет:");
    EXPECT_EQ(script.seen.FirstNumber, 3);
    // The program counts positions from 1 and the window from 0, so 2 arrives as 1.
    EXPECT_EQ(script.seen.Position, 1);
    // The logical arguments ДА, НЕТ, ДА, НЕТ set a bit by their place: the first gives 1 and the
    // third 4, added to the 0x200 that is there without them.
    EXPECT_EQ(script.seen.Options, 0x200u | 1 | 4);
    // The rows stay within 5 to 50; the first message counts.
    EXPECT_EQ(script.seen.Rows, 50);
    EXPECT_EQ(U(script.seen.Message), "Выберите счет");
    EXPECT_EQ(U(script.seen.Help), "счета");
    // Handlers may come at any place of the positional arguments.
    ASSERT_EQ(Run(e, kList + "Н = ВЫБОР(Л, \"Т\", [Д: (б, ф)]; кол_строк = 2)"), "");
    EXPECT_EQ(U(script.seen.Title), "Т");
    // The lower bound at work: 2 is raised to 5, as 100 was lowered to 50 above.
    EXPECT_EQ(script.seen.Rows, 5);
  }
  EXPECT_EQ(Run(Engine::Direct, kList + "Н = ВЫБОР(Л; ширина = 5)"), "!ширина - неизвестный дополнительный параметр.");
  // The compiled engine refuses the unknown parameter while compiling, hence the different prefix.
  EXPECT_EQ(Run(Engine::Compiled, kList + "Н = ВЫБОР(Л; ширина = 5)"),
            "!compile: ширина - неизвестный дополнительный параметр.");
  // Only the leading "!" of the error is checked, not its wording.
  EXPECT_EQ(Run(Engine::Direct, kList + "Н = ВЫБОР(Л, \"Т\", \"\", 300)").rfind("!", 0), 0u);
  SetBlankWindows({});
  EXPECT_EQ(Run(Engine::Direct, kList + "Н = ВЫБОР(Л)"), "!Ошибка создания диалогового окна");
}

TEST_F(ListChoiceTest, BlanksOpenByTheirFileName) {
  TModalRecorder boxes;
  for (Engine e : {Engine::Direct, Engine::Compiled}) {
    SCOPED_TRACE(EngineName(e));
    ASSERT_EQ(Run(e, "БЛАНК(\"C:\\отчеты\\сводка.txt\", ДА)\nН = 1"), "");
    // The extension given is replaced and the folder kept; a bare name, as in the next run, just
    // gains the extension.
    EXPECT_EQ(U(script.blank), "C:\\отчеты\\сводка.BLW");
    EXPECT_TRUE(script.recalculate);
    ASSERT_EQ(Run(e, "БЛАНК(\"сводка\")\nН = 1"), "");
    EXPECT_EQ(U(script.blank), "сводка.BLW");
    EXPECT_FALSE(script.recalculate);
  }
  EXPECT_TRUE(boxes.Shown().empty());
  // A blank that cannot be opened is named in an error box, and the statement fails.
  SetBlankWindows({});
  EXPECT_NE(Run(Engine::Direct, "БЛАНК(\"сводка.blw\")\nН = 1"), "");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(U(boxes.Last().text), "Не найден бланк \"сводка.BLW\"");
  // The failed statement ended the program, so the assignment after it never ran.
  EXPECT_EQ(Var("Н"), "(none)");
}

}  // namespace

// ВВОД_ТЕКСТА edits the text of a list through the dialog hook (a script
// stands in for the dialog); ВОПРОС and СООБЩЕНИЕ take a list as their text;
// the input dialogs leave their outcome in результат_диалога. Both engines.
#include <functional>

#include "EngineFixture.h"
#include "ModalScript.h"
#include "formula/builtins/InputValue.h"
#include "formula/runtime/DialogState.h"

namespace {

struct TextScript {
  int calls = 0;
  TInputTextArgs seen;
  TInputOutcome outcome = TInputOutcome::Ok;
  std::string typed;  // 1251; the text the user leaves; empty: unchanged
};
TextScript* gText = nullptr;

TInputOutcome ScriptedText(TModuleBase*, TInputTextArgs& args) {
  ++gText->calls;
  gText->seen = args;
  if (!gText->typed.empty()) args.Text = gText->typed;
  return gText->outcome;
}

TInputOutcome ScriptedValue(TModuleBase*, TInputValueArgs&) { return TInputOutcome::Cancel; }

class InputTextTest : public EngineFixture {
 protected:
  TextScript script;
  void SetUp() override {
    EngineFixture::SetUp();
    gText = &script;
    TInputDialogs d;
    d.RunValue = ScriptedValue;
    d.RunText = ScriptedText;
    SetInputDialogs(d);
  }
  void TearDown() override {
    SetInputDialogs({});
    gText = nullptr;
    EngineFixture::TearDown();
  }
  static std::string U(const std::string& ansi) { return trw::AnsiToUtf8(ansi); }
};

const std::string kList =
    "СОЗДАТЬ(Л, ТИП_СПИСОК)\nЛ.ДОБАВИТЬ(\"первая\")\nЛ.ДОБАВИТЬ(\"\")\nЛ.ДОБАВИТЬ(\"третья\")\n";
const std::string kItems = "Н = Л.ВСЕГО\nП = ДЛИНА(Л.СТРОКА(1))\nК = Л.СТРОКА(Л.ВСЕГО)\n";

TEST_F(InputTextTest, TheListIsShownAndReplacedByTheEditedText) {
  struct Case {
    const char* what;
    std::string call;
    std::string typed;   // utf-8; empty: left as shown
    TInputOutcome outcome;
    std::string shown;   // utf-8, CR LF as "/"
    const char* answer;
    const char* count;
    const char* firstLength;
    std::string last;
  } cases[] = {
      // Without "L" the items are joined as they are and the text is cut in pieces of 255.
      {"whole text", "Б = ВВОД_ТЕКСТА(Л)", std::string(300, 'x'), TInputOutcome::Ok, "первая" "третья", "ДА", "2",
       "255", "\"" + std::string(45, 'x') + "\""},
      // With "L" a line per item, empty ones too; the edited lines become the items.
      {"lines", "Б = ВВОД_ТЕКСТА(Л, \"Текст\", \"Заметки\", \"l\")", "один\r\nдва\r\nтри", TInputOutcome::Ok,
       "первая//третья", "ДА", "3", "4", "\"три\""},
      // Read-only: OK leaves the list as it was.
      {"read-only", "Б = ВВОД_ТЕКСТА(Л, \"\", \"\", \"Lr\")", "другое", TInputOutcome::Ok, "первая//третья", "ДА",
       "3", "6", "\"третья\""},
      {"cancel", "Б = ВВОД_ТЕКСТА(Л, \"\", \"\", \"L\")", "другое", TInputOutcome::Cancel, "первая//третья", "НЕТ",
       "3", "6", "\"третья\""},
  };
  for (const Case& c : cases) {
    for (Engine e : {Engine::Direct, Engine::Compiled}) {
      SCOPED_TRACE(std::string(c.what) + " (" + EngineName(e) + ")");
      script.typed = trw::Utf8ToAnsi(c.typed);
      script.outcome = c.outcome;
      SetDialogResult(7);
      ASSERT_EQ(Run(e, kList + c.call + "\n" + kItems), "");
      std::string shown = U(script.seen.Text);
      for (size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.replace(at, 2, "/");
      EXPECT_EQ(shown, c.shown);
      EXPECT_EQ(Var("Б"), c.answer);
      EXPECT_EQ(GetDialogResult(), c.outcome == TInputOutcome::Ok ? 1 : 0);
      EXPECT_EQ(Var("Н"), c.count);
      EXPECT_EQ(Var("П"), c.firstLength);
      EXPECT_EQ(Var("К"), c.last);
    }
  }
}

TEST_F(InputTextTest, TheDialogGetsItsLabelTitleAndSizes) {
  for (Engine e : {Engine::Direct, Engine::Compiled}) {
    SCOPED_TRACE(EngineName(e));
    ASSERT_EQ(Run(e, kList + "Б = ВВОД_ТЕКСТА(Л)"), "");
    EXPECT_EQ(script.seen.Label, "");
    EXPECT_EQ(script.seen.Title, "");
    EXPECT_FALSE(script.seen.ReadOnly);
    EXPECT_EQ(script.seen.Height, 15);
    EXPECT_EQ(script.seen.Width, 50);
    EXPECT_EQ(script.seen.MaxLength, 0);
    // Height, width and maximal length in this order, rounded.
    ASSERT_EQ(Run(e, kList + "Б = ВВОД_ТЕКСТА(Л, \"Метка\", \"Окно\", \"R\", 7.6, 40, 1000)"), "");
    EXPECT_EQ(U(script.seen.Label), "Метка");
    EXPECT_EQ(U(script.seen.Title), "Окно");
    EXPECT_TRUE(script.seen.ReadOnly);
    EXPECT_EQ(script.seen.Height, 8);
    EXPECT_EQ(script.seen.Width, 40);
    EXPECT_EQ(script.seen.MaxLength, 1000);
  }
  EXPECT_EQ(script.calls, 4);
  // A text where the list belongs is refused; without the dialog it is a run-time error.
  EXPECT_EQ(Run(Engine::Direct, "Б = ВВОД_ТЕКСТА(\"x\")"), "!Несоответствие типов");
  SetInputDialogs({});
  EXPECT_EQ(Run(Engine::Direct, kList + "Б = ВВОД_ТЕКСТА(Л)"), "!Ошибка создания диалогового окна");
}

TEST_F(InputTextTest, QuestionsAndMessagesTakeAList) {
  TModalRecorder boxes({IDNO, IDOK, IDNO, IDOK});
  const std::string list = "СОЗДАТЬ(Л, ТИП_СПИСОК)\nЛ.ДОБАВИТЬ(\"Провести \")\nЛ.ДОБАВИТЬ(\"документ?\")\n";
  for (Engine e : {Engine::Direct, Engine::Compiled}) {
    SCOPED_TRACE(EngineName(e));
    ASSERT_EQ(Run(e, list + "Б = ВОПРОС(Л)\nСООБЩЕНИЕ(Л)"), "");
    EXPECT_EQ(Var("Б"), "НЕТ");
    ASSERT_GE(boxes.Shown().size(), 2u);
    EXPECT_EQ(U(boxes.Shown()[boxes.Shown().size() - 2].text), "Провести документ?");
    EXPECT_EQ(U(boxes.Last().text), "Провести документ?");
  }
  EXPECT_EQ(boxes.Shown().size(), 4u);
}

TEST_F(InputTextTest, ValueInputLeavesItsOutcome) {
  TModalRecorder boxes({IDYES, IDNO});
  SetDialogResult(7);
  ASSERT_EQ(Run(Engine::Direct, "Б = ВВОД_ЗНАЧЕНИЯ(\"Да?\", НЕТ)"), "");
  EXPECT_EQ(GetDialogResult(), 1);
  ASSERT_EQ(Run(Engine::Compiled, "Б = ВВОД_ЗНАЧЕНИЯ(\"Да?\", ДА)"), "");
  EXPECT_EQ(GetDialogResult(), 0);
  SetDialogResult(7);
  ASSERT_EQ(Run(Engine::Direct, "Ч = ВВОД_ЗНАЧЕНИЯ(\"Сумма\", 5)"), "");
  EXPECT_EQ(Var("Ч"), "0");
  EXPECT_EQ(GetDialogResult(), 0);
}

}  // namespace

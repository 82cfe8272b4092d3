// The input built-ins ask through their seams: boxes through the modal seam
// (scripted here), the value dialog through the dialog hook (a script stands
// in for it). The same calls run interpreted and compiled, and give typed
// values, the empty value of a cancelled ВВОД_ЗНАЧЕНИЯ and a stopped program
// after a cancelled ВВЕСТИ_ЗНАЧЕНИЕ.
#include <functional>

#include "BuiltinFixture.h"
#include "ModalScript.h"
#include "core/Dates.h"
#include "formula/builtins/InputValue.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"

namespace {

// What the dialog was asked, and how the script answers.
struct DialogScript {
  int calls = 0;
  TInputValueArgs seen;
  TInputOutcome outcome = TInputOutcome::Ok;
  std::function<void(TInputValueArgs&)> fill;
};
DialogScript* gScript = nullptr;

TInputOutcome ScriptedDialog(TModuleBase*, TInputValueArgs& args) {
  ++gScript->calls;
  gScript->seen = args;
  if (gScript->outcome == TInputOutcome::Ok && gScript->fill) gScript->fill(args);
  return gScript->outcome;
}

void SetNumber(unsigned char* v, long double x) {
  std::memset(v, 0, 256);
  std::memcpy(v, &x, 10);
}
long double NumberOf(const unsigned char* v) {
  long double x = 0;
  std::memcpy(&x, v, 10);
  return x;
}
uint16_t IndexOf(const unsigned char* v) {
  uint16_t i = 0;
  std::memcpy(&i, v, 2);
  return i;
}

// The form of a program: three fields; the input records what it was asked.
class FormHost : public TGraphHost {
 public:
  std::vector<std::string> asked;  // "*" for all fields
  bool confirm = true;
  int stops = 0;
  bool stopValue = false;
  FormHost() {
    Fields = new TFieldDescList;
    for (const char* name : {"А", "Б", "В"})
      Fields->Insert(TFieldDesc::Create(PStr(trw::Utf8ToAnsi(name)).b, 1, kTypeNumber, 1, 1, 10, 10));
  }
  bool RunInput(const std::vector<TFieldDesc*>* fields) override {
    asked.clear();
    if (!fields) asked.push_back("*");
    for (size_t i = 0; fields && i < fields->size(); ++i) {
      PStr n;
      (*fields)[i]->GetName(n);
      asked.push_back(trw::AnsiToUtf8(std::string(n.View())));
    }
    return confirm;
  }
  bool StopInput(bool value) override {
    ++stops;
    stopValue = value;
    return true;
  }
};

class InputTest : public BuiltinFixture {
 protected:
  DialogScript script;
  TFormulaProgram* program = nullptr;

  void SetUp() override {
    BuiltinFixture::SetUp();
    gScript = &script;
    SetInputDialogs({ScriptedDialog});
    ASSERT_TRUE(CreateRunState(module));
  }
  void TearDown() override {
    delete program;
    SetInputDialogs({});
    gScript = nullptr;
    BuiltinFixture::TearDown();
  }
  bool Stopped() { return GetRunState(module)->stop != 0; }

  // Compiles "Х = expr" and runs it; the value of Х as text, "!" and the
  // messages when the compile or the run fails.
  std::string RunCompiled(const std::vector<std::string>& lines, TGraphHost* host = nullptr) {
    list->Clear();
    TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
    if (!c) return "no compiler";
    c->Options &= ~uint32_t(kOptPositions);
    for (const std::string& l : lines) c->AddLine(PStr(trw::Utf8ToAnsi(l)));
    c->AddLine(PStr(trw::Utf8ToAnsi("КОНЕЦ")));
    SetWholeTextIsFormula(c, true);
    bool compiled = CompileFormula(c);
    delete program;
    program = compiled ? TFormulaProgram::Create(nullptr, c->Code) : nullptr;
    if (compiled) c->Code = nullptr;
    delete c;
    auto failed = [&] {
      std::string m = Messages();
      return "!" + (m.empty() ? m : m.substr(3));
    };
    if (!program) return failed();
    if (host) SetModuleHost(program, host);
    uint8_t status = program->RunProgram();
    if (status != kRunEnd) return failed();
    for (int32_t i = 0; i < program->LocalVars->Count(); ++i) {
      auto* v = static_cast<TTypedValue*>(program->LocalVars->At(i));
      PStr n, text;
      v->GetName(n);
      if (std::string(n.View()) != trw::Utf8ToAnsi("Х")) continue;
      v->ToText(text);
      return U(text.b) + Messages();
    }
    return "(no Х)";
  }
  // The expression interpreted and compiled must agree; the interpreted value.
  std::string Both(const std::string& expr) {
    std::string direct = Eval(expr);
    int asked = script.calls;
    std::string compiled = RunCompiled({"Х = " + expr});
    EXPECT_EQ(direct, compiled) << expr;
    EXPECT_EQ(script.calls, asked + 1) << expr;
    return direct;
  }
};

TEST_F(InputTest, TheValueDialogIsAskedForATypedValue) {
  // A prompt alone asks for a text of up to 250 characters.
  script.fill = [](TInputValueArgs& a) { a.Value[0] = 4, std::memcpy(a.Value + 1, "Ivan", 4); };
  EXPECT_EQ(Both("ВВЕСТИ_ЗНАЧЕНИЕ(\"Имя\")"), "\"Ivan\"");
  EXPECT_EQ(script.seen.Type, kTypeString);
  EXPECT_EQ(script.seen.LengthLimit, 250);
  EXPECT_EQ(trw::AnsiToUtf8(std::string(script.seen.Prompt.View())), "Имя");
  EXPECT_EQ(script.seen.EmptyOnCancel, 0);

  // One number after a number value is the maximum over 0; two are the range.
  script.fill = [](TInputValueArgs& a) { SetNumber(a.Value, 42.5L); };
  EXPECT_EQ(Both("ВВЕСТИ_ЗНАЧЕНИЕ(\"Сумма\", 5, 100)"), "42.5");
  EXPECT_EQ(NumberOf(script.seen.Value), 5);
  EXPECT_EQ(script.seen.Minimum, 0);
  EXPECT_EQ(script.seen.Maximum, 100);
  EXPECT_EQ(Both("ВВОД_ЗНАЧЕНИЯ(\"Сумма\", 5, 10, 20)"), "42.5");
  EXPECT_EQ(script.seen.Minimum, 10);
  EXPECT_EQ(script.seen.Maximum, 20);
  EXPECT_EQ(script.seen.EmptyOnCancel, 1);
  Both("ВВЕСТИ_ЗНАЧЕНИЕ(\"Сумма\", 5)");
  EXPECT_EQ(script.seen.Minimum, kInputNoMinimum);
  EXPECT_EQ(script.seen.Maximum, kInputNoMaximum);

  // A text with a length limit; a date.
  script.fill = nullptr;
  EXPECT_EQ(Both("ВВЕСТИ_ЗНАЧЕНИЕ(\"Код\", \"А1\", 5)"), "\"А1\"");
  EXPECT_EQ(script.seen.LengthLimit, 5);
  EXPECT_EQ(Both("ВВЕСТИ_ЗНАЧЕНИЕ(\"Дата\", 01.02.2024)"), "01.02.2024");
  EXPECT_EQ(script.seen.Type, kTypeDate);
}

TEST_F(InputTest, TheListFormGivesTheNumberOfTheChoice) {
  // Items of any type are shown as texts; a default beyond the list starts on its last item.
  EXPECT_EQ(Both("ВВЕСТИ_ЗНАЧЕНИЕ(\"Выбор\", [\"раз\", 2, 01.01.2024], 5)"), "3");
  EXPECT_EQ(script.seen.Type, kInputChoiceForm);
  ASSERT_EQ(script.seen.Choices.size(), 3u);
  EXPECT_EQ(trw::AnsiToUtf8(script.seen.Choices[0]), "раз");
  EXPECT_EQ(script.seen.Choices[1], "2");
  EXPECT_EQ(script.seen.Choices[2], "01.01.2024");
  EXPECT_EQ(IndexOf(script.seen.Value), 2);
  // Without a default the first item; with 0 none, and OK then gives 0.
  EXPECT_EQ(Both("ВВЕСТИ_ЗНАЧЕНИЕ(\"Выбор\", [\"а\", \"б\"])"), "1");
  EXPECT_EQ(IndexOf(script.seen.Value), 0);
  EXPECT_EQ(Both("ВВЕСТИ_ЗНАЧЕНИЕ(\"Выбор\", [\"а\", \"б\"], 0)"), "0");
  EXPECT_EQ(IndexOf(script.seen.Value), 0xFFFF);
  script.fill = [](TInputValueArgs& a) { std::memset(a.Value, 0, 2), a.Value[0] = 1; };
  EXPECT_EQ(Both("ВВОД_ЗНАЧЕНИЯ(\"Выбор\", [\"а\", \"б\"])"), "2");
}

TEST_F(InputTest, CancelGivesTheEmptyValueOrStopsTheProgram) {
  script.outcome = TInputOutcome::Cancel;
  struct Case {
    const char* expr;
    const char* empty;
  } cases[] = {
      {"ВВОД_ЗНАЧЕНИЯ(\"Дата\", 01.02.2024)", "01.01.1980"},
      {"ВВОД_ЗНАЧЕНИЯ(\"Сумма\", 7)", "0"},
      {"ВВОД_ЗНАЧЕНИЯ(\"Имя\", \"x\")", "\"\""},
      {"ВВОД_ЗНАЧЕНИЯ(\"Выбор\", [\"а\", \"б\"], 2)", "0"},
  };
  TModalRecorder boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(Both(c.expr), c.empty);
    EXPECT_FALSE(Stopped());
  }
  EXPECT_TRUE(boxes.Shown().empty());
  // ВВЕСТИ_ЗНАЧЕНИЕ's "Стоп" says so and stops the program after the statement.
  EXPECT_EQ(Eval("ВВЕСТИ_ЗНАЧЕНИЕ(\"Сумма\", 7)"), "0");
  EXPECT_TRUE(Stopped());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(trw::AnsiToUtf8(boxes.Last().text), "Расчет остановлен пользователем");
  EXPECT_EQ(RunCompiled({"Х = ВВЕСТИ_ЗНАЧЕНИЕ(\"Сумма\", 7)", "Х = 99"}), "0");
  EXPECT_TRUE(program->RunState->stop);
  // A dialog that cannot be made is a run-time error.
  script.outcome = TInputOutcome::Failed;
  EXPECT_EQ(Eval("ВВОД_ЗНАЧЕНИЯ(\"Сумма\", 7)"),
            "!Ошибка создания диалогового окна | Ошибка при выполнении встроенной функции ВВОД_ЗНАЧЕНИЯ");
}

TEST_F(InputTest, QuestionsAndMessagesGoThroughTheBoxSeam) {
  TModalRecorder boxes({IDYES, IDNO, IDYES, IDOK, IDOK});
  // A logical value asks a question whose default button follows the value.
  EXPECT_EQ(Eval("ВВЕСТИ_ЗНАЧЕНИЕ(\"Провести\", НЕТ)"), "ДА");
  EXPECT_EQ(script.calls, 0);
  EXPECT_EQ(boxes.Last().style & MB_DEFMASK, unsigned(MB_DEFBUTTON2));
  EXPECT_EQ(trw::AnsiToUtf8(boxes.Last().text), "Провести ?");
  EXPECT_EQ(Eval("ВОПРОС(\"Продолжить?\")"), "НЕТ");
  EXPECT_EQ(boxes.Last().style & MB_DEFMASK, unsigned(MB_DEFBUTTON1));
  EXPECT_EQ(boxes.Last().style & MB_TYPEMASK, unsigned(MB_YESNO));
  EXPECT_EQ(trw::AnsiToUtf8(boxes.Last().text), "Продолжить?");
  EXPECT_EQ(RunCompiled({"Х = ВОПРОС(\"Дальше\", 1 > 2)"}), "ДА");
  EXPECT_EQ(boxes.Last().style & MB_DEFMASK, unsigned(MB_DEFBUTTON2));
  EXPECT_EQ(Statement("СООБЩЕНИЕ", "(\"Готово\")"), "");
  EXPECT_EQ(trw::AnsiToUtf8(boxes.Last().text), "Готово");
  EXPECT_EQ(RunCompiled({"СООБЩЕНИЕ(\"Всё\")", "Х = 1"}), "1");
  EXPECT_EQ(trw::AnsiToUtf8(boxes.Last().text), "Всё");
  EXPECT_EQ(boxes.Shown().size(), 5u);
}

TEST_F(InputTest, TypesTheDialogCannotAskAreRefused) {
  // Interpreted, a time is refused while reading; compiled code shows a time field.
  EXPECT_EQ(Eval("ВВЕСТИ_ЗНАЧЕНИЕ(\"Время\", ВРЕМЯ(10, 30))"),
            "!Возможный тип здесь - число, строка, дата, логика");
  EXPECT_EQ(RunCompiled({"Х = ВВЕСТИ_ЗНАЧЕНИЕ(\"Время\", ВРЕМЯ(10, 30))"}), "10:30:00");
  EXPECT_EQ(script.seen.Type, kTypeTime);
  EXPECT_EQ(RunCompiled({"Х = ВОПРОС(5)"}).rfind("!Возможный тип здесь - строка", 0), 0u);
}

TEST_F(InputTest, TheFormInputTakesNamedFieldsOrTheOthers) {
  auto* host = new FormHost;
  SetModuleHost(module, host);
  struct Case {
    const char* args;
    const char* asked;
  } cases[] = {
      {"", "*"},
      {"([А, В])", "А В"},
      {"(\" А , Б \")", "А Б"},
      {"([А, В], НЕТ)", "Б"},
      {"([А, Б, В], НЕТ)", "*"},
      {"(\"Б\", 1 = 1)", "Б"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Statement("ВВЕСТИ", c.args), "");
    std::string asked;
    for (const std::string& a : host->asked) asked += (asked.empty() ? "" : " ") + a;
    EXPECT_EQ(asked, c.asked);
  }
  EXPECT_EQ(Statement("ВВЕСТИ", "([А, Г])"), "!Неизвестная графа Г");
  // A cancelled input stops the program; a confirmed one lets it go on.
  host->confirm = false;
  EXPECT_EQ(Statement("ВВЕСТИ", ""), "");
  EXPECT_TRUE(Stopped());
  host->confirm = true;
  EXPECT_EQ(Statement("ВВЕСТИ", ""), "");
  EXPECT_FALSE(Stopped());
  EXPECT_EQ(Statement("СТОП_ВВЕСТИ", "(НЕТ)"), "");
  EXPECT_EQ(host->stops, 1);
  EXPECT_FALSE(host->stopValue);
  EXPECT_EQ(Statement("СТОП_ВВЕСТИ", ""), "");
  EXPECT_TRUE(host->stopValue);

  // Compiled: the names travel in the code and are found when it runs.
  auto* programHost = new FormHost;
  EXPECT_EQ(RunCompiled({"ВВЕСТИ([В, А], НЕТ)", "Х = 1"}, programHost), "1");
  ASSERT_EQ(programHost->asked.size(), 1u);
  EXPECT_EQ(programHost->asked[0], "Б");
  programHost = new FormHost;
  EXPECT_EQ(RunCompiled({"ВВЕСТИ(\"В\")", "СТОП_ВВЕСТИ", "Х = 2"}, programHost), "2");
  EXPECT_EQ(programHost->asked.size(), 1u);
  EXPECT_EQ(programHost->stops, 1);
  EXPECT_EQ(RunCompiled({"ВВЕСТИ([Г])", "Х = 3"}, new FormHost), "!Неизвестная графа Г");
  // Without a form there is nothing to input.
  EXPECT_EQ(RunCompiled({"ВВЕСТИ", "Х = 4"}), "4");
}

}  // namespace

// A formula module and its blank: input fields, output expressions, charts and
// the blank's library handed to the interpreter; the order of a run; what a
// module does while no interpreter is installed.
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "RuntimeFixture.h"
#include "core/Text1251.h"
#include "formula/runtime/CodeNames.h"
#include "formula/runtime/Module.h"

namespace {
// A stand-in interpreter that keeps variables by name and logs its calls.
std::map<std::string, std::string> gVars;  // name -> short string value
// Tests compare this log whole or by its last entry, so it is cleared in SetUp and again before
// each phase whose order is checked.
std::vector<std::string> gCalls;

// Short strings keep their length in byte 0 and the text from byte 1, without a closing zero: the
// bytes 2, 'A', 'B' give "AB".
std::string Name(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

TInterpreterServices StandIn() {
  TInterpreterServices s;
  s.Run = [](TFormulaModule*) {
    gCalls.push_back("run");
    return true;
  };
  // The length is tested first, so an empty name is refused before its first character is looked
  // at. The bytes are unsigned, which keeps Cyrillic letters within the range isdigit accepts.
  s.IsValidIdentifier = [](TModuleBase*, const unsigned char* name) {
    return name[0] > 0 && name[1] != ' ' && !std::isdigit(name[1]);
  };
  // One entry serves both directions. A write stores the text and logs it; a read copies it out,
  // names the type and logs nothing. Reading an unknown name fails with value and type untouched.
  s.AssignByName = [](TModuleBase*, const unsigned char* name, void* value, bool write, uint8_t& type) {
    auto* v = static_cast<unsigned char*>(value);
    if (write) {
      gVars[Name(name)] = Name(v);
      gCalls.push_back("set " + Name(name));
      return true;
    }
    auto it = gVars.find(Name(name));
    if (it == gVars.end()) return false;
    // The extra byte is the length in front: "12.50" has five characters, so six bytes are copied.
    std::memcpy(v, PStr(it->second).b, it->second.size() + 1);
    type = kTypeString;
    return true;
  };
  // Only the type is set and the value buffer is left as it was, so tests can check the logged
  // text and the type but not a result.
  s.EvalExprText = [](TModuleBase*, const char* text, void* value, uint8_t& type) {
    gCalls.push_back(std::string("eval ") + text);
    type = kTypeNumber;
    return true;
  };
  // Answers "17" for whatever name is asked; the three bytes are the length and two digits. The
  // logged name shows what the module really asked for.
  s.EvalNameRef = [](TModuleBase* m, const unsigned char* name, void* value, bool write, uint8_t& type) {
    gCalls.push_back("name " + Name(name));
    auto* v = static_cast<unsigned char*>(value);
    std::memcpy(v, PStr("17").b, 3);
    return true;
  };
  s.LoadLibraryDirect = [](TFormulaModule*, const std::string& file) {
    gCalls.push_back("lib " + file);
    return true;
  };
  return s;
}

// A chart data object with one member, as the chart type would make it.
TFormulaObject* MakeChart(const unsigned char* name, uint8_t type) {
  return TFormulaObject::Create(name, type);
}
bool ChartFields(TFormulaObject& o) { return o.AddField(PStr("TITLE"), kTypeString); }

class BindingTest : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    gVars.clear();
    gCalls.clear();
    SetInterpreterServices(StandIn());
    m = TFormulaModule::Create(nullptr, PStr("PROGRAM"), 0, nullptr);
    SetSourceName(m, PStr("AKT.BLW"));
  }
  void TearDown() override {
    delete m;
    SetInterpreterServices({});
    SetBlankServices({});
    RuntimeFixture::TearDown();
  }
  TFormulaModule* m = nullptr;
};
}  // namespace

TEST_F(BindingTest, InputFieldsAndOutputExpressions) {
  // The first number decides the route of a symbol: 1 reads and writes a variable by name, 2 has
  // its text evaluated as an expression. The second member is the object a chart symbol carries.
  TBlankSymbol field{1, nullptr}, output{2, nullptr};
  EXPECT_TRUE(m->SetInputValue(PStr("SUMMA"), field, kTypeString, PStr("12.50").b));
  EXPECT_EQ(gVars["SUMMA"], "12.50");
  unsigned char value[256];
  uint8_t type = 9;
  ASSERT_TRUE(m->GetOutputValue(PStr("SUMMA"), field, type, value));
  EXPECT_EQ(type, kTypeString);
  EXPECT_EQ(Name(value), "12.50");

  // A name that is no identifier is a syntax error placed at the field.
  EXPECT_FALSE(m->SetInputValue(PStr("1X"), field, kTypeString, PStr("").b));
  // Stops the test here if the message is absent, because the next lines read entry 0.
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(TextAt(0), "Недопустимый идентификатор графы ввода"_ru);
  EXPECT_EQ(list->At(0)->Level, kMsgSyntaxError);
  EXPECT_EQ(list->At(0)->Column, 1);

  EXPECT_TRUE(m->GetOutputValue(PStr("SUMMA*2"), output, type, value));
  EXPECT_EQ(gCalls.back(), "eval SUMMA*2");
  EXPECT_EQ(type, kTypeNumber);
  // Blanks alone are refused before evaluation. The message joins the earlier one and so stands at
  // index 1.
  EXPECT_FALSE(m->GetOutputValue(PStr("   "), output, type, value));
  EXPECT_EQ(TextAt(1), "Ожидается выражение в графе вывода"_ru);
  EXPECT_EQ(list->At(1)->PositionText(), "AKT.BLW;   ");  // the field is the graph

  // Output texts are evaluated and never fail the preparation.
  SetInterpreterServices({});
  // With no interpreter installed the answer is still true, unlike GetOutputValue, which has just
  // failed on a blank expression.
  EXPECT_TRUE(m->GetOutputText(PStr("X"), output, type, value));

  PStr number;
  SetInterpreterServices(StandIn());
  ASSERT_TRUE(m->GetDocNumber(number));
  EXPECT_EQ(number.View(), "17");
  EXPECT_EQ(gCalls.back(), "name " + std::string("НОМЕР"_ru));
}

TEST_F(BindingTest, ChartsGoInAsLocalObjectsAndComeBack) {
  RegisterObjectType(kTypeChart, MakeChart);
  RegisterObjectFields(kTypeChart, ChartFields);
  TFormulaObject* chart = CreateFormulaObject(PStr("G"), kTypeChart);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(chart->SetField(PStr("TITLE"), PStr("before").b));
  // The chart travels inside the symbol, which is why SetInputValue below gets a null value.
  TBlankSymbol symbol{3, chart};
  ASSERT_TRUE(m->SetInputValue(PStr("G"), symbol, kTypeChart, nullptr));
  int32_t index;
  ASSERT_TRUE(m->Locals->FindByName(PStr("G"), index));
  auto* variable = static_cast<TFormulaObject*>(m->Locals->At(index));
  ASSERT_EQ(variable->Kind, kTypeChart);
  // The variable must be a copy. If it were the chart itself, the check after the run would pass
  // without anything being copied back.
  ASSERT_NE(variable, chart);
  unsigned char value[256];
  uint8_t type;
  ASSERT_TRUE(variable->GetField(PStr("TITLE"), value, type));
  EXPECT_EQ(Name(value), "before");
  // The program changes the variable; the chart takes it after the run.
  ASSERT_TRUE(variable->SetField(PStr("TITLE"), PStr("after").b));
  // For a chart the result goes into the object held by the symbol; the value buffer is not looked
  // at afterwards.
  ASSERT_TRUE(m->GetOutputValue(PStr("G"), symbol, type, value));
  ASSERT_TRUE(chart->GetField(PStr("TITLE"), value, type));
  EXPECT_EQ(Name(value), "after");
  // A chart whose name is no chart variable gives nothing back.
  EXPECT_FALSE(m->GetOutputValue(PStr("H"), symbol, type, value));
  // The chart stays the test's own to free: the module keeps its separate variable until TearDown.
  delete chart;
  RegisterObjectType(kTypeChart, nullptr);
  RegisterObjectFields(kTypeChart, nullptr);
}

TEST_F(BindingTest, RunBindsInputsRunsThenTakesOutputs) {
  static std::vector<std::string>* calls = &gCalls;
  static bool refuseInputs;
  // Set by assignment because a static keeps its value between runs of the test, and the last part
  // leaves it true.
  refuseInputs = false;
  TBlankServices blank;
  // Mode 0 is asked before the run, mode 1 after it and mode 2 by PrepareInputs. Only mode 0 can
  // be refused here, and it hands in the library before it answers.
  blank.EnumSymbols = [](TModuleBase* module, int mode) {
    calls->push_back("symbols " + std::to_string(mode));
    if (mode == 0) {
      // Kind 5 sends the name to the library loader instead of a variable, so type 0 and a null
      // value are enough.
      TBlankSymbol library{5, nullptr};
      module->SetInputValue(PStr("forms\\akt"), library, 0, nullptr);
    }
    return !(mode == 0 && refuseInputs);
  };
  SetBlankServices(blank);
  EXPECT_TRUE(RunModule(m));
  std::string lib = GetLibSourceName(PStr("forms\\akt"));
  // Comparing the whole log proves the order: the library is loaded while inputs are bound, before
  // the program runs, and outputs are asked for last.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"symbols 0", "lib " + lib, "run", "symbols 1"}));
  // The compared ending is 13 characters long, which leaves out the project folder in front of it.
  EXPECT_EQ(lib.substr(lib.size() - 13), "FORMS\\AKT.TRL");

  gCalls.clear();
  EXPECT_TRUE(m->PrepareInputs());
  EXPECT_EQ(gCalls.back(), "symbols 2");

  gCalls.clear();
  refuseInputs = true;
  EXPECT_FALSE(RunModule(m));
  // Refused inputs end the run early. The library was already loaded by then, but neither "run"
  // nor "symbols 1" follows.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"symbols 0", "lib " + lib}));
}

TEST_F(BindingTest, WithoutInterpreterARunFailsAndSaysWhy) {
  SetInterpreterServices({});
  EXPECT_FALSE(RunModule(m));
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(TextAt(0), "Интерпретатор формул недоступен"_ru);
  EXPECT_EQ(list->At(0)->Level, kMsgFatalError);
  TBlankSymbol field{1, nullptr};
  EXPECT_FALSE(m->SetInputValue(PStr("A"), field, kTypeString, PStr("").b));
  PStr number;
  EXPECT_FALSE(m->GetDocNumber(number));
  // Each of the three failed calls adds its own message: the run, the input value and the document
  // number.
  EXPECT_EQ(list->Count(), 3);
}

TEST_F(BindingTest, HelpGoesUpToTheTopModuleAndItsBlank) {
  static TUiObject* asked;
  asked = nullptr;
  // A made-up address that is only compared, never read through.
  auto* owner = reinterpret_cast<TUiObject*>(0x42);
  TFormulaModule* top = TFormulaModule::Create(owner, PStr("P"), 0, nullptr);
  // The inner module has no owner of its own, so the owner seen by the service can only come from
  // its caller.
  TFormulaModule* call = TFormulaModule::Create(nullptr, PStr("F"), 2, top);
  EXPECT_FALSE(call->ShowHelp(1));  // no blank window
  TBlankServices blank;
  blank.ShowHelp = [](TUiObject* o, int32_t) {
    asked = o;
    return true;
  };
  SetBlankServices(blank);
  EXPECT_TRUE(call->ShowHelp(1));
  EXPECT_EQ(asked, owner);
  // The called module is deleted before the caller it was created with.
  delete call;
  delete top;
}

TEST(CodeNames, LibrarySourceNames) {
  std::string project = GetLibSourceName(PStr("x"));
  // Cutting the five characters of "X.TRL" leaves the project folder with its closing backslash,
  // so the expected names hold wherever that folder is.
  std::string folder = project.substr(0, project.size() - 5);  // "X.TRL"
  struct Case {
    const char* name;
    std::string expected;
  } cases[] = {
      {"c:\\libs\\calc", "C:\\LIBS\\CALC.TRL"},
      {"c:\\libs\\calc.lib", "C:\\LIBS\\CALC.LIB"},
      {"calc", folder + "CALC.TRL"},
      {"sub\\calc.trl", folder + "SUB\\CALC.TRL"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetLibSourceName(PStr(c.name)), c.expected) << c.name;
}

// Handlers in a library called as the blank window, the list windows and the
// event hooks call them: with their arguments, the value taken back only on
// a true answer, failures leaving the caller's value as it was and reported once.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "TestFolders.h"
#include "core/CodePage.h"
#include "core/Dates.h"
#include "core/ModalSeam.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/TMemBlockStream.h"
#include "formula/builtins/BuiltinFixture.h"
#include "formula/builtins/DbObject.h"
#include "formula/compiler/CodeAsm.h"
#include "formula/compiler/CodeHost.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Interp.h"
#include "formula/handlers/BlankEvents.h"
#include "formula/handlers/HandlerCalls.h"

namespace {

std::string A(const std::string& utf8) { return trw::Utf8ToAnsi(utf8); }

class HandlerCallTest : public BuiltinFixture {
 protected:
  std::string dir, savedProject;
  std::vector<std::string> boxes;

  void SetUp() override {
    BuiltinFixture::SetUp();
    InstallDirectInterpreter();
    dir = trwtest::FreshTempFolder("trwhandlers" + trwtest::Pid());
    savedProject = FolderSettings().projectDir;
    FolderSettings().projectDir = dir;
    WriteLib("L.TRL", {
        "ФУНКЦИЯ ТИП_ЛОГИКА: Поправить(ПЕРЕМ ТИП_СТРОКА: S)",
        "  S = S + \"!\"",
        "  Поправить = S <> \"нет!\"",
        "КОНЕЦ_ФУНКЦИИ",
        "ФУНКЦИЯ ТИП_ЛОГИКА: Удвоить(ПЕРЕМ ТИП_ЧИСЛО: N)",
        "  N = N * 2",
        "  Удвоить = N < 100",
        "КОНЕЦ_ФУНКЦИИ",
        "ФУНКЦИЯ ТИП_ЛОГИКА: Больше(ТИП_ЧИСЛО: N)",
        "  Больше = N > 0",
        "КОНЕЦ_ФУНКЦИИ",
        "ФУНКЦИЯ ТИП_ЧИСЛО: Число(ТИП_ЧИСЛО: N)",
        "  Число = N",
        "КОНЕЦ_ФУНКЦИИ",
        "ФУНКЦИЯ ТИП_ЛОГИКА: Сломать(ПЕРЕМ ТИП_ЧИСЛО: N)",
        "  N = 7",
        "  Сломать = 1 / (N - 7) > 0",
        "КОНЕЦ_ФУНКЦИИ",
        "ФУНКЦИЯ Событие(ТИП_СТРОКА: И, А, Б)",
        "  СОЗДАТЬ(Ф, ТИП_ФАЙЛ)",
        "  Ф.НОВАЯ(\"" + dir + "\\call.txt\", \"WIN\")",
        "  Ф.ЗАПИСАТЬ(И + \"|\" + А + \"|\" + Б)",
        "  Ф.ЗАКРЫТЬ",
        "КОНЕЦ_ФУНКЦИИ",
    });
    SetModalScript([this](const TModalRequest& r) {
      boxes.push_back(trw::AnsiToUtf8(r.text));
      return IDOK;
    });
  }
  void TearDown() override {
    SetModalScript(nullptr);
    FolderSettings().projectDir = savedProject;
    trwtest::RemoveTree(dir);
    BuiltinFixture::TearDown();
  }
  void WriteLib(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += A(l) + "\r\n";
    for (char& ch : text) ch = char(CharWinToDos(uint8_t(ch)));  // libraries are 866 by default
    std::ofstream(dir + "\\" + name, std::ios::binary) << text;
  }
  std::string LastCall() {
    std::string text;
    {
      std::ifstream in(dir + "\\call.txt", std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      text = s.str();
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    DeleteFileA((dir + "\\call.txt").c_str());
    return trw::AnsiToUtf8(text);
  }
  THandlerRef Handler(const char* function) {
    lib = PStr("L");
    fn = PStr(A(function));
    THandlerRef h;
    h.Name = fn.b;
    h.Library = lib.b;
    h.Function = fn.b;
    h.Module = module;
    return h;
  }
  PStr lib, fn;
};

std::string StringOf(const unsigned char* v) { return trw::AnsiToUtf8(std::string(reinterpret_cast<const char*>(v + 1), v[0])); }

}  // namespace

TEST_F(HandlerCallTest, EachBlankEventCallsItsHandlerWithItsNameAndTexts) {
  TBlankEventList events;
  const char* names[] = {"Alt+Click", "Ctrl+Shift+F5", "Recalc", "Export:Text", "Timer:1000", "Кнопка 1"};
  for (const char* n : names) {
    TBlankEvent* e = TBlankEvent::CreateNamed(PStr(A(n)));
    e->SetHandler(PStr("L"), PStr(A("Событие")), kEventRefresh);
    events.Insert(e);
  }
  for (const char* n : names) {
    // Looked up with blanks around the name and in another letter case.
    std::string asked = "  " + trw::AnsiToUtf8(trw::Upper(A(n))) + " ";
    bool timer = TimerEventPeriod(PStr(A(n))) != 0;
    EXPECT_TRUE(FireBlankEventHandler(module, &events, PStr(A(asked)), PStr(A("текст \"1\"")), timer, PStr("2")))
        << n << Messages();
    EXPECT_EQ(LastCall(), std::string(n) + "|текст \"1\"|2");
  }
  // An event the blank does not handle runs nothing.
  EXPECT_FALSE(FireBlankEventHandler(module, &events, PStr("Shift+F2"), PStr(""), false, PStr("")));
  EXPECT_EQ(LastCall(), "");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(HandlerCallTest, TheValueComesBackOnlyWhenTheHandlerAnswersTrue) {
  struct Case {
    const char* function;
    uint8_t type;
    std::string in;   // a text, or a number as text
    bool ran, answer;
    std::string out;
  } cases[] = {
      {"Поправить", kTypeString, "да", true, true, "да!"},
      // Assigned but answered false: the caller's value stays.
      {"Поправить", kTypeString, "нет", true, false, "нет"},
      {"Удвоить", kTypeNumber, "21", true, true, "42"},
      {"Удвоить", kTypeNumber, "60", true, false, "60"},
  };
  for (const Case& c : cases) {
    unsigned char value[256] = {};
    if (c.type == kTypeString) {
      PStr s(A(c.in));
      std::memcpy(value, s.b, s.b[0] + 1u);
    } else {
      trw::ExtendedToBytes(std::stold(c.in), value);
    }
    bool answer = !c.answer;
    EXPECT_EQ(CallLibFunction(Handler(c.function), c.type, value, answer), c.ran) << c.function << Messages();
    EXPECT_EQ(answer, c.answer) << c.function << " " << c.in;
    std::string got = c.type == kTypeString ? StringOf(value) : std::to_string(int(trw::ExtendedFromBytes(value)));
    EXPECT_EQ(got, c.out) << c.function << " " << c.in;
  }
  // Every call has a temporary name of its own, numbered on.
  int32_t before = LastHandlerTempNumber();
  unsigned char value[256] = {};
  bool answer = false;
  CallLibFunction(Handler("Удвоить"), kTypeNumber, value, answer);
  CallLibFunction(Handler("Удвоить"), kTypeNumber, value, answer);
  EXPECT_EQ(LastHandlerTempNumber(), before + 2);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(HandlerCallTest, AFailingHandlerLeavesTheValueAndIsReportedOnce) {
  unsigned char value[256] = {};
  trw::ExtendedToBytes(5, value);
  bool answer = true;
  list->Clear();
  EXPECT_FALSE(CallLibFunction(Handler("Сломать"), kTypeNumber, value, answer));
  EXPECT_FALSE(answer);
  EXPECT_EQ(int(trw::ExtendedFromBytes(value)), 5);
  EXPECT_GT(list->Count(), 0);  // the run's error, under the handler's name
  EXPECT_TRUE(boxes.empty());   // and no second report on top of it

  // A handler that answers a number where a yes or no is asked.
  boxes.clear();
  EXPECT_FALSE(CallLibFunction(Handler("Число"), kTypeNumber, value, answer));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Несоответствие типов"), std::string::npos) << boxes[0];
  EXPECT_EQ(int(trw::ExtendedFromBytes(value)), 5);
}

TEST_F(HandlerCallTest, CallsThatCannotRunRunNothing) {
  unsigned char value[256] = {};
  THandlerRef noModule = Handler("Удвоить");
  noModule.Module = nullptr;
  bool answer = true;
  EXPECT_FALSE(CallLibFunction(noModule, kTypeNumber, value, answer));
  EXPECT_FALSE(answer);
  // A required object type without the object.
  EXPECT_FALSE(CallEventHandler(nullptr, Handler("Удвоить"), nullptr, kTypeNumber, value, 8));
  // No library and no function is no call.
  THandlerRef empty = Handler("");
  empty.Library = PStr().b;
  EXPECT_FALSE(CallLibFunction3(empty, PStr("Recalc"), PStr(""), 0, PStr("")));
  EXPECT_EQ(LastCall(), "");
}

TEST_F(HandlerCallTest, CodeLinesRunAndAskTheirHandlers) {
  EXPECT_TRUE(RunCodeLine(nullptr, A("[\"L\"].Событие(\"AddOper\", \"3\", \"\")")));
  EXPECT_EQ(LastCall(), "AddOper|3|");
  unsigned char value[256] = {};
  uint8_t type = kTypeLogical;
  EXPECT_TRUE(EvalCodeLine(nullptr, A("[\"L\"].Больше(1)"), value, type)) << Messages();
  EXPECT_EQ(value[0], 1);
  // A number where yes or no is asked: one type-mismatch box, false.
  type = kTypeLogical;
  EXPECT_FALSE(EvalCodeLine(nullptr, A("[\"L\"].Число(1)"), value, type));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Несоответствие типов"), std::string::npos) << boxes[0];
  // A line that does not compile is reported by the compiler, once, and runs nothing.
  boxes.clear();
  list->Clear();
  EXPECT_FALSE(RunCodeLine(nullptr, A("[\"L\"].НетТакой(1)")));
  EXPECT_GT(list->Count(), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(HandlerCallTest, ATimeValueGoesInAndComesBack) {
  WriteLib("T.TRL", {
      "ФУНКЦИЯ ТИП_ЛОГИКА: Позже(ПЕРЕМ ТИП_ВРЕМЯ: В)",
      "  В = ВРЕМЯ(ЧАС(В) + 1, МИНУТЫ(В), СЕКУНДЫ(В))",
      "  Позже = ДА",
      "КОНЕЦ_ФУНКЦИИ",
  });
  THandlerRef h = Handler("Позже");
  PStr t("T");
  h.Library = t.b;
  for (TimeSecs in : {TimeSecs(0), HMSToSeconds(9, 5, 7), HMSToSeconds(22, 59, 59)}) {
    unsigned char value[256] = {};
    std::memcpy(value, &in, sizeof in);
    bool answer = false;
    EXPECT_TRUE(CallLibFunction(h, kTypeTime, value, answer)) << in << Messages();
    EXPECT_TRUE(answer);
    TimeSecs out = 0;
    std::memcpy(&out, value, sizeof out);
    EXPECT_EQ(out, in + 3600);
  }
  EXPECT_TRUE(boxes.empty());
}

// A module that runs compiled code calls the blank's compiled call: the
// module's own function, also with the caller's object.
TEST_F(HandlerCallTest, ACompiledModuleRunsTheCompiledCall) {
  using namespace casm;
  const uint8_t N = kTypeNumber, S = kTypeString;
  // OK(B by reference): B = B + 1, answers B < 10. Ev(A, B, C): nothing.
  Function ok{"OK", kTypeLogical, {N}, {true}};
  ok.body = Assign(Bin(kOpPlus, N, Var(0, N), Num(1)), Ref(0, 0)) +
            SetResult(Bin(kOpLt, kTypeLogical, Var(0, N), Num(10)));
  Function ev{"Ev", 0, {S, S, S}, {false, false, false}};
  std::unique_ptr<TFormulaProgram> run(TFormulaProgram::Create(nullptr, Container(End(), {N}, {ok, ev})));
  ASSERT_TRUE(run);
  auto block = [](int index) {
    Code c;
    c.U16(index);
    return TByteBlock::Create(c.b.data(), 2);
  };
  TByteBlock *okCode = block(0), *evCode = block(1), *badCode = block(7);
  THandlerRef h = Handler("Удвоить");  // the library function is not what runs
  h.Module = run.get();
  h.CallCode = okCode;
  std::unique_ptr<TDbObject> object(TFormulaObject::Create<TDbObject>(PStr().b, kTypeDb));
  for (auto [in, answer, out] : {std::tuple{3, true, 4}, {9, false, 9}}) {
    unsigned char value[256] = {};
    trw::ExtendedToBytes(in, value);
    bool said = !answer;
    EXPECT_TRUE(CallLibFunction(h, N, value, said, object.get())) << in << Messages();
    EXPECT_EQ(said, answer);
    EXPECT_EQ(int(trw::ExtendedFromBytes(value)), out);
  }
  h.CallCode = evCode;
  EXPECT_TRUE(CallLibFunction3(h, PStr("Recalc").b, PStr("").b, 1, PStr("").b)) << Messages();
  EXPECT_EQ(run->NoWait, 0) << "the run flag is widened for the call only";
  h.CallCode = badCode;
  list->Clear();
  EXPECT_FALSE(CallLibFunction3(h, PStr("Recalc").b, PStr("").b, 0, PStr("").b));
  EXPECT_TRUE(!boxes.empty() || list->Count() > 0) << "the failure is reported";
  for (TByteBlock* b : {okCode, evCode, badCode}) {
    TSharedObj* shared = b;
    ReleaseShared(shared);
  }
}

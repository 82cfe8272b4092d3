// Calls of number-only formula functions from decoded code run natively,
// without frames. Every program here runs three ways: the byte code read as it
// runs, the decoded form with every call in a frame, and the decoded form with
// the native calls; all three must end alike, with the same status, variables
// and messages (the call stack of a failed run among them).
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CompileFixture.h"
#include "TestFolders.h"
#include "formula/LibraryFiles.h"
#include "core/EnvLib.h"
#include "core/ProgramFolders.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/LangLogs.h"

namespace {

struct Outcome : ProgramOutcome {
  size_t frames = 0;  // frames the calls left for later calls
};

// The library every program here uses.
const std::vector<std::string> kLib = {
    "ФУНКЦИЯ БЫСТР ТИП_ЧИСЛО: Фиб(ТИП_ЧИСЛО: Н)",
    "  ЕСЛИ Н < 2 ТО",
    "    Фиб = Н",
    "  ИНАЧЕ",
    "    Фиб = Фиб(Н - 1) + Фиб(Н - 2)",
    "  КОНЕЦ_ЕСЛИ",
    "КОНЕЦ_ФУНКЦИИ",
    // Two functions calling each other.
    "ФУНКЦИЯ ТИП_ЧИСЛО: Чет(ТИП_ЧИСЛО: Н)",
    "  ЕСЛИ Н = 0 ТО Чет = 1 ИНАЧЕ Чет = Нечет(Н - 1) КОНЕЦ_ЕСЛИ",
    "КОНЕЦ_ФУНКЦИИ",
    "ФУНКЦИЯ ТИП_ЧИСЛО: Нечет(ТИП_ЧИСЛО: Н)",
    "  ЕСЛИ Н = 0 ТО Нечет = 0 ИНАЧЕ Нечет = Чет(Н - 1) КОНЕЦ_ЕСЛИ",
    "КОНЕЦ_ФУНКЦИИ",
    // Locals, both loops, a break, ++ and --, a real result.
    "ФУНКЦИЯ ТИП_ЧИСЛО: Ряд(ТИП_ЧИСЛО: Н, Ш)",
    "  С = 0",
    "  ЦИКЛ ДЛЯ (И = 1, Н)",
    "    С = С + И * И / Ш",
    "  КОНЕЦ_ЦИКЛА",
    "  К = Н",
    "  ЦИКЛ ПОКА (К > 0)",
    "    К--",
    "    С = С - К / 7",
    "    ЕСЛИ С < -1000 ТО СТОП КОНЕЦ_ЕСЛИ",
    "  КОНЕЦ_ЦИКЛА",
    "  И++",
    "  Ряд = С + И",
    "КОНЕЦ_ФУНКЦИИ",
    // Negations: of 0 a negative zero.
    "ФУНКЦИЯ ТИП_ЧИСЛО: Знак(ТИП_ЧИСЛО: Н)",
    "  ЕСЛИ Н < 0 ТО Знак = -1 ИНАЧЕ Знак = -(Н - Н) + -Н * -2 КОНЕЦ_ЕСЛИ",
    "КОНЕЦ_ФУНКЦИИ",
    // Past 2^53: reals, not whole numbers.
    "ФУНКЦИЯ ТИП_ЧИСЛО: Степ(ТИП_ЧИСЛО: Н)",
    "  ЕСЛИ Н = 0 ТО Степ = 1 ИНАЧЕ Степ = Степ(Н - 1) * 3 + 1 КОНЕЦ_ЕСЛИ",
    "КОНЕЦ_ФУНКЦИИ",
    // ВЫХОД from inside a loop.
    "ФУНКЦИЯ ТИП_ЧИСЛО: Первый(ТИП_ЧИСЛО: Н)",
    "  ЦИКЛ ДЛЯ (И = 1, Н)",
    "    ЕСЛИ И * И > Н ТО",
    "      Первый = И",
    "      ВЫХОД",
    "    КОНЕЦ_ЕСЛИ",
    "  КОНЕЦ_ЦИКЛА",
    "КОНЕЦ_ФУНКЦИИ",
    // An error three calls deep.
    "ФУНКЦИЯ ТИП_ЧИСЛО: Дел1(ТИП_ЧИСЛО: Н)",
    "  Дел1 = Дел2(Н) + 1",
    "КОНЕЦ_ФУНКЦИИ",
    "ФУНКЦИЯ ТИП_ЧИСЛО: Дел2(ТИП_ЧИСЛО: Н)",
    "  Дел2 = Дел3(Н) + 1",
    "КОНЕЦ_ФУНКЦИИ",
    "ФУНКЦИЯ ТИП_ЧИСЛО: Дел3(ТИП_ЧИСЛО: Н)",
    "  Дел3 = 1 / (Н - Н)",
    "КОНЕЦ_ФУНКЦИИ",
    // A comparison of numbers apart only in their last bits.
    "ФУНКЦИЯ ТИП_ЧИСЛО: Равно(ТИП_ЧИСЛО: Н)",
    "  ЕСЛИ Н * 3 = 3.3 ТО Равно = 1 ИНАЧЕ Равно = 0 КОНЕЦ_ЕСЛИ",
    "КОНЕЦ_ФУНКЦИИ",
    // Recursion without end.
    "ФУНКЦИЯ ТИП_ЧИСЛО: Вглубь(ТИП_ЧИСЛО: Н)",
    "  Вглубь = Вглубь(Н + 1)",
    "КОНЕЦ_ФУНКЦИИ",
    // Number-only calls inside frames, up to the depth limit or past it.
    "ФУНКЦИЯ ТИП_ЧИСЛО: Счет(ТИП_ЧИСЛО: К, Г)",
    "  ЕСЛИ К < Г ТО Счет = Счет(К + 1, Г) ИНАЧЕ Счет = К КОНЕЦ_ЕСЛИ",
    "КОНЕЦ_ФУНКЦИИ",
    "ФУНКЦИЯ ТИП_ЧИСЛО: Смесь(ТИП_ЧИСЛО: Н, Г)",
    "  ЕСЛИ Н > 0 ТО Смесь = Смесь(Н - 1, Г) + ДЛИНА(\"а\") ИНАЧЕ Смесь = Счет(0, Г) КОНЕЦ_ЕСЛИ",
    "КОНЕЦ_ФУНКЦИИ",
    // A local set or not.
    "ФУНКЦИЯ ТИП_ЧИСЛО: Пусто(ТИП_ЧИСЛО: Н)",
    "  ЕСЛИ Н > 0 ТО Х = Н КОНЕЦ_ЕСЛИ",
    "  Пусто = Х + 1",
    "КОНЕЦ_ФУНКЦИИ",
    // Not number-only: a common variable, a built-in, a call of such a function.
    "ПЕРЕМ ТИП_ЧИСЛО: Общ = 5",
    "ФУНКЦИЯ ТИП_ЧИСЛО: СОбщей(ТИП_ЧИСЛО: Н)",
    "  СОбщей = Н + Общ",
    "КОНЕЦ_ФУНКЦИИ",
    "ФУНКЦИЯ ТИП_ЧИСЛО: Длин(ТИП_ЧИСЛО: Н)",
    "  Длин = Н + ДЛИНА(\"абв\")",
    "КОНЕЦ_ФУНКЦИИ",
    "ФУНКЦИЯ ТИП_ЧИСЛО: Через(ТИП_ЧИСЛО: Н)",
    "  Через = Фиб(Н) + Длин(Н)",
    "КОНЕЦ_ФУНКЦИИ",
};

// kLib with two functions too long to write out: many constants (their
// native frames hold variables only, so a call as deep as the limit allows
// keeps within the machine's stack) and more variables than a native frame
// takes.
std::vector<std::string> Library() {
  std::vector<std::string> lib = kLib;
  lib.push_back("ФУНКЦИЯ ТИП_ЧИСЛО: Много(ТИП_ЧИСЛО: Н)");
  lib.push_back("  С = Н");
  for (int i = 0; i < 700; ++i) lib.push_back("  С = С + 1");
  lib.push_back("  ЕСЛИ Н > 0 ТО Много = Много(Н - 1) + С ИНАЧЕ Много = С КОНЕЦ_ЕСЛИ");
  lib.push_back("КОНЕЦ_ФУНКЦИИ");
  lib.push_back("ФУНКЦИЯ ТИП_ЧИСЛО: Широко(ТИП_ЧИСЛО: Н)");
  lib.push_back("  В1 = Н");
  for (int i = 2; i <= 130; ++i)
    lib.push_back("  В" + std::to_string(i) + " = В" + std::to_string(i - 1) + " + 1");
  lib.push_back("  Широко = В130");
  lib.push_back("КОНЕЦ_ФУНКЦИИ");
  return lib;
}

}  // namespace

class NumberOnlyCallsTest : public CompileFixture {
 protected:
  TFormulaProgram* run = nullptr;
  std::string dir, savedProject;

  void SetUp() override {
    CompileFixture::SetUp();
    dir = trwtest::FreshTempFolder("trwnum" + trwtest::Pid());
    savedProject = FolderSettings().projectDir;
    FolderSettings().projectDir = dir;
    ASSERT_TRUE(libfiles::WriteSource(dir + "\\P.TRL", Library()));
  }
  void TearDown() override {
    SetCodeDecoding(true);
    SetNativeCalls(true);
    SetErrorSettings(false, false, false);
    delete run;
    run = nullptr;
    FolderSettings().projectDir = savedProject;
    trwtest::RemoveTree(dir);
    CompileFixture::TearDown();
  }
  std::string Variables() {
    std::string out;
    for (int32_t i = 0; i < run->LocalVars->Count(); ++i) {
      auto* v = static_cast<TTypedValue*>(run->LocalVars->At(i));
      PStr name, text;
      v->GetName(name);
      v->ToText(text);
      out += trw::AnsiToUtf8(std::string(name.View())) + "=" + trw::AnsiToUtf8(std::string(text.View())) + " ";
    }
    return out;
  }
  // The program compiled with positions and names (the library's used
  // functions with it) and run one way.
  Outcome Run(const std::vector<std::string>& lines, bool decoded, bool native) {
    TearDown();
    SetUp();
    c->Options |= kOptPositions | kOptNames;
    c->Code->NamesFlag = 1;  // the library's functions keep their names as they are compiled
    c->AddLine(PStr(trw::Utf8ToAnsi("ИСПОЛЬЗОВАТЬ(\"P\")")));
    Outcome o;
    run = CompileProgram(lines, o.status);
    if (!run) {
      o.messages = Messages();
      return o;
    }
    SetNativeCalls(native);
    static_cast<ProgramOutcome&>(o) = RunOneWay(run, decoded, true, [this] { return Variables(); });
    SetNativeCalls(true);
    for (int32_t i = 0; i < run->Container->Functions.Count; ++i)
      o.frames += static_cast<TFunctionCode*>(run->Container->Functions.At(i))->SpareFrames.size();
    return o;
  }
  // The three ways end alike; native: whether the calls ran without frames.
  void ExpectAllWays(const std::vector<std::string>& lines, int status, const char* shows, bool native) {
    Outcome bytes = Run(lines, false, false);
    Outcome framed = Run(lines, true, false);
    Outcome fast = Run(lines, true, true);
    EXPECT_EQ(fast.status, status) << fast.messages;
    for (const Outcome* o : {&bytes, &framed}) {
      EXPECT_EQ(fast.status, o->status);
      EXPECT_EQ(fast.variables, o->variables);
      EXPECT_EQ(fast.messages, o->messages);
    }
    const std::string& where = status == kRunFailed ? fast.messages : fast.variables;
    EXPECT_NE(where.find(shows), std::string::npos) << where;
    EXPECT_GT(framed.frames, 0u);
    EXPECT_EQ(fast.frames == 0, native) << fast.frames;
  }
};

TEST_F(NumberOnlyCallsTest, NumberOnlyFunctionsGiveWhatTheirFramesGive) {
  struct Case {
    std::vector<std::string> program;
    const char* shows;
  } cases[] = {
      {{"Р = Фиб(20)"}, "Р=6765 "},
      {{"А = 15", "Р = Фиб(А - 3) + Фиб(Фиб(6))"}, "Р=165 "},
      {{"Р = Чет(7) * 10 + Нечет(7)"}, "Р=1 "},
      {{"Р = Ряд(12, 7)"}, "Р="},
      {{"Р = Ряд(0, 3)"}, "Р="},
      {{"Р = Степ(40)"}, "Р="},
      {{"Р = Степ(40) - Степ(39) * 3"}, "Р="},
      {{"Р = Первый(91)", "Р2 = Первый(13)"}, "Р=10 Р2=4 "},
      {{"Р = Знак(-5) * 7 + Знак(3) + Знак(0.25)"}, "Р=-0.5 "},
      {{"Р = Равно(1.1) * 10 + Равно(1.2)"}, "Р=10 "},
      {{"Р = Ряд(200, 1)"}, "Р="},
      // A local that is not set is an empty number.
      {{"Р = Пусто(0) * 10 + Пусто(2)"}, "Р=13 "},
      // A call statement: its result is dropped.
      {{"Фиб(5)", "Р = 1"}, "Р=1 "},
      // 91 calls deep, each with 700 constants: 91 * (90 / 2 + 700).
      {{"Р = Много(90)"}, "Р=67795 "},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.program.back());
    ExpectAllWays(t.program, kRunEnd, t.shows, true);
  }
}

// Anything unusual is left to the frames, which report it where they always
// did, with the same call stack.
TEST_F(NumberOnlyCallsTest, WhatTheFramesWouldReportTheyReport) {
  struct Case {
    std::vector<std::string> program;
    int status;
    const char* shows;
    bool native;
  } cases[] = {
      {{"Р = 1", "Р = Дел1(4)"}, kRunFailed, "Деление на ноль", false},
      {{"Р = Вглубь(1)"}, kRunFailed, "Превышен предел вложенности", false},
      // A negative zero divides as 0 does.
      {{"Р = 1 / Знак(0) + 1"}, kRunFailed, "Деление на ноль", true},
      {{"Р = 1", "Р = Фиб(1 / Знак(0))"}, kRunFailed, "", false},
      {{"Р = Смесь(50, 47)"}, kRunEnd, "Р=97 ", false},
      {{"Р = Смесь(50, 48)"}, kRunEnd, "Р=98 ", false},
      {{"Р = Смесь(50, 49)"}, kRunFailed, "Превышен предел вложенности", false},
      {{"Р = СОбщей(1)"}, kRunEnd, "Р=", false},
      {{"Р = Длин(1)"}, kRunEnd, "Р=4 ", false},
      {{"Р = Через(5)"}, kRunEnd, "Р=13 ", false},
      // More variables than a native frame takes.
      {{"Р = Широко(1)"}, kRunEnd, "Р=130 ", false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.program.back());
    ExpectAllWays(t.program, t.status, t.shows, t.native);
  }
}

// With the call trace on every call runs in its frame and writes its lines.
TEST_F(NumberOnlyCallsTest, TheCallTraceShowsEveryCall) {
  ASSERT_TRUE(LoadEnvLibrary());  // writes the log lines
  DeleteFileA("trace.log");
  SetTraceWord(kTraceFunctions);
  Outcome o = Run({"Р = Фиб(4)"}, true, true);
  SetTraceWord(0);
  EXPECT_EQ(o.status, kRunEnd) << o.messages;
  std::ifstream in("trace.log", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  DeleteFileA("trace.log");
  for (char& ch : text) ch = char(CharDosToWin(uint8_t(ch)));  // the trace is written in 866
  // Фиб(4) makes 9 calls; each writes its call with its argument and its result.
  auto count = [&](const std::string& utf8) {
    size_t n = 0;
    std::string what = trw::Utf8ToAnsi(utf8);
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Фиб("), 9u) << text;
  EXPECT_EQ(count("Фиб -> "), 9u) << text;
  EXPECT_EQ(count("Фиб(4)"), 1u) << text;
  EXPECT_EQ(count("Фиб -> 3"), 1u) << text;
}

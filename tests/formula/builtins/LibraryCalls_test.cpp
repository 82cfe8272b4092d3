// Library functions called by programs run both ways: the direct interpreter
// reads each function from the library file when it is called, compiled code
// compiles it; both give the same results, from the source and from the
// closed form. The interpreter's own refusals of library lines.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "LibraryFolderFixture.h"
#include "core/ModalSeam.h"
#include "TestFolders.h"
#include "formula/LibraryFiles.h"
#include "core/CodePage.h"
#include "core/EnvLib.h"
#include "core/ProgramFolders.h"
#include "core/TStrItem.h"
#include "formula/compiler/ClosedLibrary.h"
#include "formula/runtime/LangLogs.h"

namespace {

const std::vector<std::string> kLib = {
    "// библиотека",
    "ПЕРЕМ Г = 5",
    "ФУНКЦИЯ ТИП_ЧИСЛО: Удв(ТИП_ЧИСЛО: X)",
    "  Удв = X * 2 + Г",
    "КОНЕЦ_ФУНКЦИИ",
    "ФУНКЦИЯ ТИП_ЧИСЛО: Фиб(ТИП_ЧИСЛО: Н)",
    "  ЕСЛИ Н < 2 ТО",
    "    Фиб = Н",
    "    ВЫХОД",
    "  КОНЕЦ_ЕСЛИ",
    "  Фиб = Фиб(Н - 1) + Фиб(Н - 2)",
    "КОНЕЦ_ФУНКЦИИ",
    "ФУНКЦИЯ Обмен(ПЕРЕМ ТИП_ЧИСЛО: А, Б; ТИП_СТРОКА: С)",
    "  Т = А",
    "  А = Б",
    "  Б = Т",
    "  С = \"другое\"",
    "КОНЕЦ_ФУНКЦИИ",
    "ОПЕРАЦИЯ Оп",
    "ФУНКЦИЯ не читается",
    "КОНЕЦ",
    "ФУНКЦИЯ БЫСТР ТИП_СТРОКА: Скобки(ТИП_СТРОКА: С)",
    "  Скобки = \"(\" + С + \")\"",
    "КОНЕЦ_ФУНКЦИИ",
};

const char* kProgram =
    "ИСПОЛЬЗОВАТЬ(\"L\")\n"
    "Р1 = Удв(3)\n"
    "Р2 = Фиб(12)\n"
    "X = 1\n"
    "Y = 2\n"
    "С = \"своё\"\n"
    "Обмен(X, Y, С)\n"
    "Р3 = Скобки(\"а\") + Скобки(С)\n"
    "Р4 = [\"M\"].Через(1)";

class LibraryCallsTest : public LibraryFolderFixture {
 protected:
  const char* FolderStem() const override { return "trwlibcall"; }
  void WriteClosed(const std::string& name, const std::vector<std::string>& lines) {
    ASSERT_TRUE(libfiles::WriteClosed(dir + "\\" + name, lines));
  }
  void WriteNested() {
    WriteLib("M.TRL", {"ИСПОЛЬЗОВАТЬ_БИБЛ (\"L\")", "ФУНКЦИЯ ТИП_ЧИСЛО: Через(ТИП_ЧИСЛО: X)",
                       "  Через = Удв(X) * 10", "КОНЕЦ_ФУНКЦИИ"});
  }
  void ExpectResults() {
    EXPECT_EQ(Var("Р1"), "11");
    EXPECT_EQ(Var("Р2"), "144");
    EXPECT_EQ(Var("X"), "2");
    EXPECT_EQ(Var("Y"), "1");
    EXPECT_EQ(Var("С"), "\"своё\"");  // by value: the function's change stays its own
    EXPECT_EQ(Var("Р3"), "\"(а)(своё)\"");
    EXPECT_EQ(Var("Р4"), "70");
  }
};

TEST_F(LibraryCallsTest, SourceAndClosedLibrariesGiveTheSameResultsBothWays) {
  for (bool closed : {false, true}) {
    for (bool compile : {false, true}) {
      SCOPED_TRACE(std::string(closed ? "closed " : "source ") + (compile ? "compiled" : "direct"));
      TearDown();
      SetUp();
      WriteNested();
      if (closed) WriteClosed("L.KCL", kLib);
      else WriteLib("L.TRL", kLib);
      ASSERT_TRUE(Run(kProgram, compile)) << AllMessages();
      EXPECT_EQ(AllMessages(), "");
      ExpectResults();
    }
  }
}

// A quick function keeps its lines after the first call; any other reads them
// from the file at each call.
TEST_F(LibraryCallsTest, QuickFunctionsReadTheirFileOnce) {
  SetModalScript([](const TModalRequest&) { return IDCANCEL; });  // the question after a failed run
  WriteLib("Q.TRL", {"ФУНКЦИЯ БЫСТР ТИП_ЧИСЛО: Б(ТИП_ЧИСЛО: X)", "  Б = X + 1", "КОНЕЦ_ФУНКЦИИ",
                     "ФУНКЦИЯ ТИП_ЧИСЛО: Н(ТИП_ЧИСЛО: X)", "  Н = X + 2", "КОНЕЦ_ФУНКЦИИ"});
  std::string file = trw::AnsiToUtf8(dir) + "\\Q.TRL";
  ASSERT_TRUE(Run("ИСПОЛЬЗОВАТЬ(\"Q\")\nР1 = Б(1) + Н(1)\nФАЙЛ_УДАЛИТЬ(\"" + file + "\")\nР2 = Б(10)", false))
      << AllMessages();
  EXPECT_EQ(Var("Р1"), "5");
  EXPECT_EQ(Var("Р2"), "11");
  WriteLib("Q.TRL", {"ФУНКЦИЯ ТИП_ЧИСЛО: Н(ТИП_ЧИСЛО: X)", "  Н = X + 2", "КОНЕЦ_ФУНКЦИИ"});
  EXPECT_FALSE(Run("ИСПОЛЬЗОВАТЬ(\"Q\")\nР1 = Н(1)\nФАЙЛ_УДАЛИТЬ(\"" + file + "\")\nР2 = Н(10)", false));
  EXPECT_EQ(Var("Р1"), "3");
  EXPECT_NE(AllMessages().find("Не найдена библиотека"), std::string::npos) << AllMessages();
}

// A plain library function takes the place of a built-in that allows it.
TEST_F(LibraryCallsTest, ALibraryFunctionHidesABuiltinThatAllowsIt) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    TearDown();
    SetUp();
    WriteLib("H.TRL", {"ФУНКЦИЯ ТИП_ЛОГИКА: СУЩ_ДИР(ТИП_СТРОКА: С)", "  СУЩ_ДИР = ДЛИНА(С) = 3", "КОНЕЦ_ФУНКЦИИ"});
    ASSERT_TRUE(Run("ИСПОЛЬЗОВАТЬ(\"H\")\nР1 = СУЩ_ДИР(\"абв\")\nР2 = СУЩ_ДИР(\"C:\\WINDOWS\")", compile))
        << AllMessages();
    EXPECT_EQ(Var("Р1"), "ДА");
    EXPECT_EQ(Var("Р2"), "НЕТ");
  }
}

// A function starts with rounding off whatever its caller rounds; the caller
// still rounds what it assigns.
TEST_F(LibraryCallsTest, AFunctionDoesNotTakeItsCallersRounding) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    TearDown();
    SetUp();
    WriteLib("R.TRL", {"ФУНКЦИЯ ТИП_ЧИСЛО: Треть(ТИП_ЧИСЛО: X)", "  Т = X / 3", "  Треть = Т * 300",
                       "КОНЕЦ_ФУНКЦИИ"});
    ASSERT_TRUE(Run("ИСПОЛЬЗОВАТЬ(\"R\")\nОКРУГЛЕНИЕ(2)\nР = Треть(1)\nР2 = 1 / 3", compile)) << AllMessages();
    EXPECT_EQ(Var("Р"), "100");
    EXPECT_EQ(Var("Р2"), "0.33");
  }
}

// Deep code called deep: each call alone is within the nesting limit, but all
// of them would overflow the stack; the run is refused before it does.
TEST_F(LibraryCallsTest, DeepCallsOfDeepCodeAreRefusedNotOverflowed) {
  std::vector<std::string> lib = {"ФУНКЦИЯ ТИП_ЧИСЛО: Г(ТИП_ЧИСЛО: Н)"};
  const int loops = kMaxNesting / 4;
  for (int i = 0; i < loops; ++i) lib.push_back("ЦИКЛ ДЛЯ (И" + std::to_string(i) + " = 1, 1)");
  lib.push_back("ЕСЛИ Н > 0 ТО Г = Г(Н - 1) + 1 ИНАЧЕ Г = 0 КОНЕЦ_ЕСЛИ");
  for (int i = 0; i < loops; ++i) lib.push_back("КОНЕЦ_ЦИКЛА");
  lib.push_back("КОНЕЦ_ФУНКЦИИ");
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    TearDown();
    SetUp();
    WriteLib("D.TRL", lib);
    ASSERT_TRUE(Run("ИСПОЛЬЗОВАТЬ(\"D\")\nР = Г(2)", compile)) << AllMessages();
    EXPECT_EQ(Var("Р"), "2");
    EXPECT_FALSE(Run("ИСПОЛЬЗОВАТЬ(\"D\")\nР = Г(" + std::to_string(kMaxCallDepth - 1) + ")", compile));
    ASSERT_GT(list->Count(), 0);
    std::string first = trw::AnsiToUtf8(list->At(0)->Text);
    EXPECT_TRUE(first == "Превышен предел вложенности вызова функций." ||
                first == "Слишком глубокая вложенность конструкций и выражений")
        << AllMessages();
  }
}

// The function trace shows each call with its arguments, then its result.
TEST_F(LibraryCallsTest, TheFunctionTraceShowsCallsAndResults) {
  ASSERT_TRUE(LoadEnvLibrary());  // writes the log lines
  WriteLib("L.TRL", kLib);
  DeleteFileA("trace.log");
  SetTraceWord(kTraceFunctions);
  bool ran = Run("ИСПОЛЬЗОВАТЬ(\"L\")\nР = Удв(3)", false);
  SetTraceWord(0);
  ASSERT_TRUE(ran) << AllMessages();
  std::ifstream in("trace.log", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  DeleteFileA("trace.log");
  for (char& ch : text) ch = char(CharDosToWin(uint8_t(ch)));  // the trace is written in 866
  EXPECT_NE(text.find(A("Удв(3)")), std::string::npos) << text;
  EXPECT_NE(text.find(A("Удв(3) -> 11")), std::string::npos) << text;
}

TEST_F(LibraryCallsTest, TheInterpreterRefusesWhatItCannotRun) {
  SetModalScript([](const TModalRequest&) { return IDCANCEL; });  // the question after a failed run
  struct Case {
    const char* program;
    const char* message;
  } cases[] = {
      {"ИСПОЛЬЗОВАТЬ(\"НЕТ\")", "Не найдена библиотека"},
      {"ИСПОЛЬЗОВАТЬ(\"..\\L\")", "Запрещено использование библиотеки"},
      {"ИСПОЛЬЗОВАТЬ(\"K\")", "Ключевое слово КОНСТ не поддерживается интерпретатором"},
      {"ИСПОЛЬЗОВАТЬ(\"L\", \"D\")", "Повторяющееся название функции"},
      {"ИСПОЛЬЗОВАТЬ(\"U\")", "Неожиданный конец функции"},
      {"ИСПОЛЬЗОВАТЬ(\"N\")", "Нет конца предыдущей функции"},
      {"ИСПОЛЬЗОВАТЬ(\"E\")", "Ожидалось описание функции"},
      {"ВЫХОД", "Выход возможен только из функции"},
      {"ИСПОЛЬЗОВАТЬ(\"L\")\nОбмен(1, 2, \"\")", "Ожидалось имя переменной"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.program);
    TearDown();
    SetUp();
    WriteLib("L.TRL", kLib);
    WriteLib("K.TRL", {"КОНСТ К = 1"});
    WriteLib("D.TRL", {"ФУНКЦИЯ Удв()", "КОНЕЦ_ФУНКЦИИ"});
    WriteLib("U.TRL", {"ФУНКЦИЯ Ф()", "  А = 1"});
    WriteLib("N.TRL", {"ФУНКЦИЯ Ф()", "ФУНКЦИЯ Ж()", "КОНЕЦ_ФУНКЦИИ"});
    WriteLib("E.TRL", {"КОНЕЦ_ФУНКЦИИ"});
    EXPECT_FALSE(Run(t.program, false));
    EXPECT_NE(AllMessages().find(t.message), std::string::npos) << AllMessages();
  }
}

// An error inside a function names the library file and its own line there.
TEST_F(LibraryCallsTest, AnErrorInAFunctionPointsAtItsLibraryLine) {
  SetModalScript([](const TModalRequest&) { return IDCANCEL; });  // the question after a failed run
  WriteLib("E.TRL", {"", "ФУНКЦИЯ Ф()", "  A = 1", "  C = )", "КОНЕЦ_ФУНКЦИИ"});
  EXPECT_FALSE(Run("ИСПОЛЬЗОВАТЬ(\"E\")\nФ", false));
  ASSERT_GT(list->Count(), 0);
  EXPECT_EQ(list->At(0)->Line, 4) << AllMessages();
  EXPECT_NE(list->At(0)->PositionText().find("E.TRL"), std::string::npos) << list->At(0)->PositionText();
}

}  // namespace

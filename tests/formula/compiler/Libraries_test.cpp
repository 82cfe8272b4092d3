// Libraries attached by programs: declarations read once, used functions
// compiled into the code container in the order of first use, closed and
// source forms giving the same code, names outside the library folder refused;
// the compile driver's stop, and the automatic index variables.
#include <windows.h>

#include <cstring>

#include "CompileFixture.h"
#include "TestFolders.h"
#include "formula/LibraryFiles.h"
#include "core/ModalSeam.h"
#include "core/ProgramFolders.h"
#include "core/TStrItem.h"
#include "formula/compiler/ClosedLibrary.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/Graphs.h"
#include "formula/compiler/Libraries.h"
#include "formula/compiler/SourcePrograms.h"

namespace {

std::string Ansi(const std::string& utf8) { return trw::Utf8ToAnsi(utf8); }

class LibraryTest : public CompileFixture {
 protected:
  std::string dir, savedProject;
  void SetUp() override {
    CompileFixture::SetUp();
    dir = trwtest::FreshTempFolder("trwlib" + trwtest::Pid());
    savedProject = FolderSettings().projectDir;
    FolderSettings().projectDir = dir;
  }
  void TearDown() override {
    FolderSettings().projectDir = savedProject;
    trwtest::RemoveTree(dir);
    CompileFixture::TearDown();
  }
  void WriteLib(const std::string& name, const std::vector<std::string>& lines) {
    ASSERT_TRUE(libfiles::WriteSource(dir + "\\" + name, lines));
  }
  void WriteClosed(const std::string& name, const std::vector<std::string>& lines) {
    ASSERT_TRUE(libfiles::WriteClosed(dir + "\\" + name, lines));
  }
  bool Build(const std::vector<std::string>& lines) {
    std::string hex;
    list->Clear();
    c->Text->FreeAll();
    for (const std::string& l : lines) c->AddLine(PStr(Ansi(l)));
    c->AddLine(PStr(Ansi("КОНЕЦ")));
    SetWholeTextIsFormula(c, true);
    return CompileFormula(c);
  }
  TFunctionCode* Function(int i) {
    return i < c->Code->Functions.Count ? static_cast<TFunctionCode*>(c->Code->Functions.At(i)) : nullptr;
  }
  std::string FunctionName(int i) {
    TFunctionCode* f = Function(i);
    PStr n;
    PStrFromHeap(f ? f->Name : nullptr, n);
    return trw::AnsiToUtf8(std::string(n.View()));
  }
  std::string FunctionBytes(int i) {
    TFunctionCode* f = Function(i);
    return f ? std::string(reinterpret_cast<char*>(f->Code), f->CodeSize) : "";
  }
};

const std::vector<std::string> kLib = {
    "// библиотека",
    "ПЕРЕМ Г = 5",
    "ПЕРЕМ ТИП_СТРОКА: Имя",
    "ПЕРЕМ Инд!",
    "КОНСТ К = 2",
    "ФУНКЦИЯ ТИП_ЧИСЛО: Удв(ТИП_ЧИСЛО: X)",
    "  Удв = X * К + Тр(1, X, X)",
    "КОНЕЦ_ФУНКЦИИ",
    "ФУНКЦИЯ ТИП_ЧИСЛО: Тр(ТИП_ЧИСЛО: X; ПЕРЕМ ТИП_ЧИСЛО: Y, Z)",
    "  Тр = X * 3",
    "КОНЕЦ_ФУНКЦИИ",
    "ФУНКЦИЯ Лишняя()",
    "  Нет = Такой",
    "КОНЕЦ_ФУНКЦИИ",
};

}  // namespace

TEST_F(LibraryTest, UsedFunctionsAreCompiledInTheOrderOfFirstUse) {
  WriteLib("L.TRL", kLib);
  ASSERT_TRUE(Build({"ИСПОЛЬЗОВАТЬ(\"L\")", "ИСПОЛЬЗОВАТЬ(\"l\", \"L.TRL\")", "A = Удв(Г) + К"})) << Messages();
  // The library is read once; only Удв and Тр, which it calls, are compiled.
  ASSERT_EQ(c->Libraries->Items.size(), 1u);
  EXPECT_EQ(c->Libraries->Items[0].File.substr(c->Libraries->Items[0].File.size() - 6), "\\L.TRL");
  ASSERT_EQ(c->Code->Functions.Count, 2);
  EXPECT_EQ(FunctionName(0), "Удв");
  EXPECT_EQ(FunctionName(1), "Тр");
  EXPECT_EQ(Function(0)->ResultType, kTypeNumber);
  EXPECT_EQ(Function(0)->SourceIndex, 0);
  // Three globals, one of them initialised in front of the main code.
  TCodeProgram* p = c->Code->Program;
  EXPECT_EQ(p->Commons->Count(), 2);
  EXPECT_EQ(p->CommonIndexVars->Count(), 1);
  ASSERT_GT(p->InitLength, 0);
  EXPECT_EQ(p->Code[0], kOpAssign);
  EXPECT_EQ(p->Code[1], kTargetCommon);
  // Тр: three parameters, the two by reference copied back after the exit point.
  TFunctionCode* tr = Function(1);
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(tr->VarCount, 3);
  EXPECT_EQ(tr->Code[tr->ExitOffset], kOpExitPoint);
  EXPECT_EQ(tr->Code[tr->ExitOffset + 1], kOpParam);
  EXPECT_EQ(tr->Code[tr->ExitOffset + 2], kParamCopyBack);
}

TEST_F(LibraryTest, APrefixAttachesItsLibraryAndNamesOneOfItsFunctions) {
  WriteLib("L.TRL", kLib);
  ASSERT_TRUE(Build({"A = [\"L\"].Тр(2, A1, A2)", "[\"L\"].Удв(1)"})) << Messages();
  EXPECT_EQ(c->Code->Functions.Count, 2);
  EXPECT_EQ(FunctionName(0), "Тр");
}

TEST_F(LibraryTest, ClosedAndSourceFormsGiveTheSameCode) {
  WriteLib("L.TRL", kLib);
  ASSERT_TRUE(Build({"ИСПОЛЬЗОВАТЬ(\"L\")", "A = Удв(1)"})) << Messages();
  std::string fromSource = FunctionBytes(0) + FunctionBytes(1);
  // The closed library alone, and both with the closed one preferred.
  std::vector<std::string> closed(kLib);
  closed[0] = "";
  WriteClosed("L.KCL", closed);
  for (bool keepSource : {false, true}) {
    SCOPED_TRACE(keepSource);
    TearDown();
    SetUp();
    WriteClosed("L.KCL", closed);
    if (keepSource) {
      WriteLib("L.TRL", {"ФУНКЦИЯ ТИП_ЧИСЛО: Удв(ТИП_ЧИСЛО: X)", "Удв = 0", "КОНЕЦ_ФУНКЦИИ"});
      c->Flags |= kFlagPreferClosed;
    }
    ASSERT_TRUE(Build({"ИСПОЛЬЗОВАТЬ(\"L\")", "A = Удв(1)"})) << Messages();
    EXPECT_EQ(FunctionBytes(0) + FunctionBytes(1), fromSource);
  }
}

TEST_F(LibraryTest, WrongLibrariesAndFunctionsAreReported) {
  struct Case {
    std::vector<std::string> text;
    const char* message;
  } cases[] = {
      {{"ИСПОЛЬЗОВАТЬ(\"НЕТ\")"}, "Не найдена библиотека НЕТ"},
      // Only the library folder and the folders below it.
      {{"ИСПОЛЬЗОВАТЬ(\"..\\L\")"}, "Запрещено использование библиотеки"},
      {{"ИСПОЛЬЗОВАТЬ(\"C:\\WINDOWS\\WIN\")"}, "Запрещено использование библиотеки"},
      {{"ИСПОЛЬЗОВАТЬ(\"E\")"}, "Определение общей переменной внутри функции"},
      {{"ИСПОЛЬЗОВАТЬ(\"L\", \"D\")"}, "Повторяющийся идентификатор \"Г\""},
      {{"A = [\"L\"].Г"}, "Идентификатор Г не является библиотечной функцией"},
      {{"ИСПОЛЬЗОВАТЬ(\"L\")", "A = Удв()"}, "Неверно заданы параметры функции"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.text[0]);
    TearDown();
    SetUp();
    WriteLib("L.TRL", kLib);
    WriteLib("E.TRL", {"ФУНКЦИЯ Ф()", "  A = 1", "КОНЕЦ_ФУНКЦИИ", "ФУНКЦИЯ Ж()", "ПЕРЕМ Х = 1",
                       "КОНЕЦ_ФУНКЦИИ"});
    WriteLib("D.TRL", {"ПЕРЕМ Г = 1"});
    EXPECT_FALSE(Build(t.text));
    EXPECT_NE(Messages().find(t.message), std::string::npos) << Messages();
  }
  // A library of a folder below the library folder is allowed.
  TearDown();
  SetUp();
  CreateDirectoryA((dir + "\\SUB").c_str(), nullptr);
  WriteLib("SUB\\S.TRL", {"КОНСТ Q = 1"});
  EXPECT_TRUE(Build({"ИСПОЛЬЗОВАТЬ(\"SUB\\S\")", "A = Q"})) << Messages();
}

TEST_F(LibraryTest, AnErrorInAFunctionPointsAtItsLineOfTheLibrary) {
  WriteLib("E.TRL", {"", "ФУНКЦИЯ Ф()", "  A = 1", "  B = 2", "  C = )", "КОНЕЦ_ФУНКЦИИ"});
  EXPECT_FALSE(Build({"ИСПОЛЬЗОВАТЬ(\"E\")", "Ф"}));
  ASSERT_GT(list->Count(), 0);
  EXPECT_EQ(list->At(0)->Line, 5) << Messages();
  EXPECT_NE(Messages().find("Ошибка компиляции функции Ф"), std::string::npos) << Messages();
}

// The check compiles every function of the library; the first failing one in
// the order of the names is reported at its own line, also when another
// function's call reached it first, and functions of the libraries it uses
// itself are found.
TEST_F(LibraryTest, ACheckReportsTheFirstFailingFunctionAtItsLine) {
  WriteLib("N.TRL", {"ФУНКЦИЯ ТИП_ЧИСЛО: Вн()", "  Вн = 1", "КОНЕЦ_ФУНКЦИИ"});
  const std::vector<std::string> good = {
      "ИСПОЛЬЗОВАТЬ_БИБЛ(\"N\")", "ФУНКЦИЯ ТИП_ЧИСЛО: Вт()", "  Вт = Вн + 1", "КОНЕЦ_ФУНКЦИИ",
      "ФУНКЦИЯ ТИП_ЧИСЛО: Ат()", "  Ат = Вт", "КОНЕЦ_ФУНКЦИИ"};
  struct Case {
    std::vector<std::string> extra;
    bool ok;
    std::string first;  // the first message as "line:column text"
  } cases[] = {
      {{}, true, ""},
      // "Аа" calls "Яя", which fails: "Яя" is named.
      {{"ФУНКЦИЯ Яя()", "  X = (1", "КОНЕЦ_ФУНКЦИИ", "ФУНКЦИЯ Аа()", "  Яя", "КОНЕЦ_ФУНКЦИИ"}, false,
       "10:1 Ожидалось \")\""},
      // Of two failing functions the first by name.
      {{"ФУНКЦИЯ Юю()", "  X = )", "КОНЕЦ_ФУНКЦИИ", "ФУНКЦИЯ Бб()", "  Y = 1", "  Y = Нет", "КОНЕЦ_ФУНКЦИИ"},
       false, "13:"},
  };
  std::string shown;
  TModalScript old = SetModalScript([&](const TModalRequest& r) {
    shown = trw::AnsiToUtf8(r.text);
    return IDOK;
  });
  for (const Case& t : cases) {
    std::vector<std::string> lines = good;
    lines.insert(lines.end(), t.extra.begin(), t.extra.end());
    WriteLib("L.TRL", lines);
    list->Clear();
    shown.clear();
    PStr name(Ansi("L"));
    EXPECT_EQ(CheckLibrary(nullptr, name.b), t.ok) << Messages();
    if (t.ok) {
      EXPECT_NE(shown.find("выполнена успешно"), std::string::npos) << shown;
      EXPECT_EQ(list->Count(), 0) << Messages();
      continue;
    }
    EXPECT_EQ(Messages().rfind(t.first, 0), 0u) << Messages();
  }
  SetModalScript(old);
}

namespace {
// Stops the compile at the given update.
class StopAt : public TCompileProgress {
 public:
  int left;
  explicit StopAt(int n) : left(n) {}
  bool Update(const unsigned char*, const unsigned char*, int32_t, int32_t) override { return --left > 0; }
};
}  // namespace

TEST_F(LibraryTest, AStoppedCompileWritesNoCodeAndReportsNothingMore) {
  std::string file = dir + "\\P.TRX";
  c->Text->FreeAll();
  for (const char* l : {"A = 1", "B = 2", "C = 3", "КОНЕЦ"}) c->AddLine(PStr(Ansi(l)));
  SetWholeTextIsFormula(c, true);
  StopAt stop(3);
  c->Progress = &stop;
  list->Clear();
  EXPECT_FALSE(SaveCompiledCode(c, file, 0));
  c->Progress = nullptr;
  EXPECT_TRUE(c->Stopped);
  EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(list->Count(), 0) << Messages();
}

TEST_F(LibraryTest, NamesEndingInDigitsAreIndexVariablesWhenAsked) {
  c->Options |= kOptAutoIndex;
  int asked = 0;
  TModalScript old = SetModalScript([&](const TModalRequest& r) {
    ++asked;
    return r.text.find(Ansi("СУММА12")) != std::string::npos ? IDNO : IDYES;
  });
  // A known index variable's prefix needs no question.
  std::string hex;
  EXPECT_TRUE(Build({"И!1 = 5", "A = И1 + 1"})) << Messages();
  EXPECT_EQ(asked, 0);
  // An unknown prefix is asked about once per compilation when declined.
  EXPECT_TRUE(Build({"СУММА12 = 1", "СУММА13 = 2"})) << Messages();
  EXPECT_EQ(asked, 1);
  // Yes makes it an index variable.
  EXPECT_TRUE(Build({"Н5 = 2"})) << Messages();
  EXPECT_EQ(asked, 2);
  SetModalScript(old);
}

TEST_F(LibraryTest, GraphsBecomeCodeOrAreRefused) {
  WriteLib("H.TRL", {"ФУНКЦИЯ ТИП_ЛОГИКА: Пров(ПЕРЕМ ТИП_ЧИСЛО: X)", "Пров = X > 0", "КОНЕЦ_ФУНКЦИИ",
                     "ФУНКЦИЯ ТИП_ЛОГИКА: Два(ПЕРЕМ ТИП_ЧИСЛО: X, Y)", "Два = ДА", "КОНЕЦ_ФУНКЦИИ",
                     "ФУНКЦИЯ Обр(ТИП_СТРОКА: A, B, C)", "A = B", "КОНЕЦ_ФУНКЦИИ"});
  auto input = [](const char* name, uint8_t kind, const char* text, uint8_t mode = 0) {
    TGraphDecl g;
    g.Name = PStr(Ansi(name));
    g.Kind = kind;
    g.Type = kTypeNumber;
    g.DeclMode = mode;
    g.Text = Ansi(text);
    return g;
  };
  DeclareGlobalVariable(c->Scope, PStr(Ansi("Ранее")), kTypeNumber);
  DeclareGlobalIndexVariable(c->Scope, PStr(Ansi("Ин")));
  // Declared as a global: its number follows the globals before it.
  ASSERT_TRUE(CompileInputGraph(c, input("Сумма", 1, "Сумма", 2))) << Messages();
  TSymbolEntry* e;
  int32_t at;
  ASSERT_TRUE(FindSymbol(c->Symbols, PStr(Ansi("Сумма")), e, at));
  EXPECT_EQ(e->Kind, kIdCommon);
  EXPECT_EQ(static_cast<TVariableDecl*>(e->Decl)->Number, 1);
  // A check function of the library: its number follows the variable's reference.
  TGraphDecl checked = input("Кол", 1, "Кол");
  checked.Handler = 2;
  checked.LibName = PStr("H");
  checked.FuncName = PStr(Ansi("Пров"));
  ASSERT_TRUE(CompileInputGraph(c, checked)) << Messages();
  EXPECT_EQ(c->Code->InputGraphs.Count, 2);
  TGraphDecl proc = input("Кнопка", 4, "");
  proc.Handler = 2;
  proc.LibName = PStr("H");
  proc.FuncName = PStr(Ansi("Обр"));
  ASSERT_TRUE(CompileInputGraph(c, proc)) << Messages();
  // Output graphs: an element with a constant index is marked.
  int32_t index = -1;
  ASSERT_TRUE(CompileOutputGraph(c, input("Итог", 2, "Ин!1"), index)) << Messages();
  EXPECT_EQ(index, 0);
  auto* out = static_cast<TGraphCode*>(c->Code->OutputGraphs.At(0));
  EXPECT_EQ(out->Flags, 1);
  ASSERT_TRUE(CompileOutputGraph(c, input("Итог2", 2, "Ин!Сумма + 1"), index)) << Messages();
  EXPECT_EQ(static_cast<TGraphCode*>(c->Code->OutputGraphs.At(index))->Flags, 0);

  struct Case {
    TGraphDecl graph;
    bool output;
    const char* message;
  } cases[] = {
      {input("Ф", 1, "Объект.Поле"), false, "Недопустимый идентификатор графы ввода"},
      {input("Ф", 2, "   "), true, "Ожидается выражение в графе вывода"},
      {input("Ф", 1, "Ранее!1"), false, "Недопустимый идентификатор графы ввода"},
  };
  cases[2].graph.DeclMode = 2;
  for (Case& t : cases) {
    SCOPED_TRACE(t.message);
    list->Clear();
    EXPECT_FALSE(t.output ? CompileOutputGraph(c, t.graph, index) : CompileInputGraph(c, t.graph));
    EXPECT_NE(Messages().find(t.message), std::string::npos) << Messages();
  }
  TGraphDecl two = input("Два", 1, "Перем2");
  two.Handler = 2;
  two.LibName = PStr("H");
  two.FuncName = PStr(Ansi("Два"));
  list->Clear();
  EXPECT_FALSE(CompileInputGraph(c, two));
  EXPECT_NE(Messages().find("Ожидалась функция с одним параметром"), std::string::npos) << Messages();
}

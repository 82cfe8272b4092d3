// Programs compiled to their byte code: the bytes of small programs, the value
// type of every operator, each statement kind and the messages of wrong programs.
#include <cstring>

#include "CompileFixture.h"
#include "formula/compiler/CodeFile.h"

using CompileTest = CompileFixture;

namespace {

// 80-bit extended reals as the code holds them.
const std::string k1 = "0000000000000080ff3f";
const std::string k2 = "00000000000000800040";
const std::string k3 = "00000000000000c00040";
const std::string k5 = "00000000000000a00140";

}  // namespace

TEST_F(CompileTest, SmallProgramsToTheirBytes) {
  struct Case {
    std::vector<std::string> text;
    std::string hex;
  } cases[] = {
      // Assignment: opcode, target local, type number, constant node, reference to local 0.
      {{"A = 5"}, "020001" "010101" "0001" + k5 + "0000000000" "07"},
      // 1 + 2 * 3: the product is the right operand, a nested node.
      {{"A = 1 + 2 * 3"},
       "020001" "02010101" "04" "0001" + k1 + "02010103" "01" "0001" + k2 + "0001" + k3 +
           "0000000000" "07"},
      {{"S = \"ab\""}, "020002" "010201" "0002026162" "0000000000" "07"},
      // A second variable is numbered 1; ++ and -- name the variable.
      {{"A = 1", "B = A", "A++", "B--"},
       "020001" "010101" "0001" + k1 + "0000000000"
       "020001" "010102" "0000000000" "0001000000"
       "0c00" "0000000000" "0c01" "0001000000" "07"},
      {{"СТОП", "СТОП_ВСЕ", "ПРОДОЛЖИТЬ", ";"}, "090a0e07"},
      {{"СОЗДАТЬ(Ф, ТИП_ФАЙЛ)"}, "0b" "0000000000" "07"},
      // A built-in statement: call record {5, 43, 0, 0} and its argument.
      {{"ЗВУК(1)"}, "01" "052b00000000" "010101" "0001" + k1 + "07"},
      {{"СБРОС"}, "01" "052a00000000" "07"},
      // A function called for its effect: {1, 22, number, 0}.
      {{"ДЛИНА(\"x\")"}, "01" "011600010000" "010201" "00020178" "07"},
      // МАКС takes the type its compile routine leaves.
      {{"M = МАКС(1, 2)"},
       "020001" "010103" "012600010000" "010101" "0001" + k1 + "010101" "0001" + k2 +
           "0000000000" "07"},
      // Negation and НЕ are unary calls around a complete node.
      {{"A = -2"}, "020001" "010103" "000100010000" "010101" "0001" + k2 + "0000000000" "07"},
      {{"Б = НЕ ДА"}, "020004" "010403" "000000040000" "010403" "010200040000" "0000000000" "07"},
      {{"P = 5%"}, "020001" "010103" "000200010000" "010101" "0001" + k5 + "0000000000" "07"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.text[0]);
    TearDown();
    SetUp();
    EXPECT_EQ(Hex(t.text), t.hex);
  }
}

TEST_F(CompileTest, TargetsOfEveryKind) {
  const std::string one = "0001" + k1;
  struct Case {
    std::vector<std::string> text;
    std::string hex;
  } cases[] = {
      // An index variable's element by "!" parts: {2, number}, 0, count, kind and body.
      {{"И!1!\"a\" = 5"}, "020201" "010101" "0001" + k5 + "0200000000" "00" "02" "01" + one + "01" "00020161" "07"},
      // By "[" expression "]": 1 and a complete node; the value is any type.
      {{"И!1 = 1", "И[\"a\"] = \"b\""},
       "020201" "010101" + one + "0200000000" "0001" "01" + one +
           "020202" "010201" "00020162" "0200000000" "01" "010201" "00020161" "07"},
      // A field of an object variable: {4, -1}, the object's reference, the name.
      {{"СОЗДАТЬ(Ф, ТИП_ФАЙЛ)", "Ф.Поле = 1"},
       "0b0000000000" "020301" "010101" + one + "04ffffffff" "0000000000" "04cfeeebe5" "07"},
      // A requisite by name, with the type of a text.
      {{"ИНН = \"1\""}, "020502" "010201" "00020131" "08ffffffff" "03c8cdcd" "07"},
      // Reading an index element and a requisite.
      {{"И!1 = 1", "В = И!1 + ИНН"},
       "020201" "010101" + one + "0200000000" "0001" "01" + one +
           // Element (type open) plus a requisite's text: a text.
           "020002" "0202020102" "0200000000" "0001" "01" + one + "08ffffffff" "03c8cdcd"
           "0000000000" "07"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.text.back());
    TearDown();
    SetUp();
    EXPECT_EQ(Hex(t.text), t.hex);
  }
}

TEST_F(CompileTest, PositionsAndFormulaSections) {
  c->Options |= kOptPositions;
  std::string hex;
  // Only the section is compiled; text after КОНЕЦ on its line is not read.
  ASSERT_TRUE(Compile({"A = мусор", "  ВЫЧИСЛИТЬ A = 5 КОНЕЦ мусор", "Б = 1"}, hex, true))
      << Messages();
  EXPECT_EQ(hex, "02" "feff" "0200" "0d" "0001" "010101" "0001" + k5 + "0000000000"
                 "07" "feff" "0300" "01");
  // No section at all: one end statement.
  ASSERT_TRUE(Compile({"A = 1"}, hex, true));
  EXPECT_EQ(hex, "07" "feff" "0100" "01");
  // Two sections, statements over two lines and several on one line.
  c->Options &= ~uint32_t(kOptPositions);
  ASSERT_TRUE(Compile({"ВЫЧИСЛИТЬ СТОП", "КОНЕЦ", "x", "ВЫЧИСЛИТЬ A =", "5 СТОП КОНЕЦ"}, hex, true))
      << Messages();
  EXPECT_EQ(hex, "09" "020001" "010101" "0001" + k5 + "0000000000" "09" "07");
  // A section without КОНЕЦ runs into the end of the text.
  list->Clear();
  EXPECT_FALSE(Compile({"ВЫЧИСЛИТЬ A = 1"}, hex, true));
  EXPECT_EQ(Messages(), "1:1 Неожиданный конец формульного раздела | 1:1 Ошибка компиляции формульной части");
}

TEST_F(CompileTest, ValueTypeOfEveryOperator) {
  struct Case {
    const char* expr;
    int type;  // the type byte of the assignment
    int op;    // operator code of the top node, 0 when there is none
  } cases[] = {
      {"1 + 2", 1, 1}, {"\"a\" + \"b\"", 2, 1}, {"01.01.2024 + 1", 3, 1}, {"1 + 01.01.2024", 3, 1},
      {"12:00 + 12:00", 7, 1}, {"01.01.2024 - 01.01.2023", 1, 2}, {"01.01.2024 - 1", 3, 2},
      {"12:00 - 12:00", 7, 2}, {"12:00 - 1", 1, 2}, {"5 - 2", 1, 2}, {"2 * 3", 1, 3}, {"2 / 3", 1, 4},
      {"2 ^ 3", 1, 5}, {"ДА ИЛИ ДА", 4, 6}, {"ДА И ДА", 4, 7}, {"1 = 2", 4, 8}, {"1 <> 2", 4, 9},
      {"1 < 2", 4, 10}, {"1 <= 2", 4, 11}, {"1 > 2", 4, 12}, {"1 >= 2", 4, 13},
      {"\"a\" = \"b\"", 4, 8}, {"(1 + 2)", 1, 1}, {"ДЛИНА(\"ab\")", 1, 0}, {"ДА", 4, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.expr);
    TearDown();
    SetUp();
    std::string hex;
    ASSERT_TRUE(Compile({std::string("V = ") + t.expr}, hex)) << Messages();
    EXPECT_EQ(std::stoi(hex.substr(4, 2), nullptr, 16), t.type);
    if (t.op) {
      EXPECT_EQ(hex.substr(6, 2), "02");
      EXPECT_EQ(std::stoi(hex.substr(12, 2), nullptr, 16), t.op);
    }
  }
}

TEST_F(CompileTest, OperatorLevels) {
  // И binds tighter than ИЛИ; the right side of a comparison is a comparison;
  // ^ groups to the right and binds tighter than a sign.
  auto top = [&](const char* expr) {
    std::string hex;
    TearDown();
    SetUp();
    return Compile({std::string("V = ") + expr}, hex) ? hex.substr(6) : "FAILED: " + Messages();
  };
  // ДА ИЛИ (ДА И ДА): an ИЛИ node whose right operand is the И node.
  EXPECT_EQ(top("ДА ИЛИ ДА И ДА").substr(0, 10), "0204030604");
  // 2 ^ 3 ^ 2: the right operand is a nested ^ node.
  EXPECT_EQ(top("2 ^ 3 ^ 2").substr(0, 10), "0201010504");
  // -2 ^ 2 is the negation of the power.
  EXPECT_EQ(top("-2 ^ 2").substr(0, 18), "010103000100010000");
  // 1 - 2 - 3 is (1 - 2) - 3: the left operand is the nested node.
  EXPECT_EQ(top("1 - 2 - 3").substr(0, 10), "0201040201");
}

TEST_F(CompileTest, WrongProgramsAndTheirMessages) {
  struct Case {
    std::vector<std::string> text;
    const char* message;
  } cases[] = {
      {{"X = X + 1"}, "Неизвестный идентификатор \"X\""},
      {{"A = 1", "A = \"s\""}, "Несовместимые типы: число и строка"},
      {{"N++"}, "Ожидалась ранее определенная переменная"},
      {{"S = \"a\"", "S++"}, "Возможный тип здесь - число, дата"},
      {{"ВЫХОД"}, "Выход возможен только из функции"},
      {{"КОНЕЦ_ЕСЛИ"}, "Неправильное использование ключевого слова КОНЕЦ_ЕСЛИ"},
      {{"ПЕРЕМ А"}, "Неправильное использование ключевого слова ПЕРЕМ"},
      {{"Б = \"a\" = 1"}, "Несовместимые типы: строка и число"},
      {{"Б = НЕ 5"}, "Ожидалось условие"},
      {{"Б = ДА И 5"}, "Ожидалось условие"},
      {{"Д = 01.01.2024 + 01.01.2024"}, "Ошибочная операция для типа дата"},
      {{"A = \"a\" - 1"}, "Ошибочная операция для типа строка"},
      {{"A = 1 + \"a\""}, "Ошибочная операция для типа число"},
      {{"A = \"a\" * 2"}, "Несовместимые типы: строка и число"},
      {{"A = -\"a\""}, "Несовместимые типы: строка и число"},
      {{"A = 12:00 + 1"}, "Несовместимые типы: время и число"},
      {{"СОЗДАТЬ(Ф, ТИП_ФАЙЛ)", "Б = Ф < Ф"}, "Ошибочная операция для типа файл"},
      {{"СОЗДАТЬ(Ф, ТИП_ФАЙЛ)", "Б = Ф + 1"}, "Ошибочная операция для типа файл"},
      {{"A = 1", "СОЗДАТЬ(A, ТИП_ФАЙЛ)"}, "Несовместимые типы: число и файл"},
      {{"СОЗДАТЬ(A, ЧИСЛО)"}, "Ожидался тип объекта"},
      // A built-in function at the start of a statement is called: "=" cannot follow.
      {{"ДЛИНА = 1"}, "Ожидался идентификатор"},
      {{"A = (1 + 2"}, "Ожидалось \")\""},
      {{"A = \"abc"}, "Незаконченная строка"},
      {{"A 5"}, "Ожидалось \"=\""},
      {{"A = 1", "A.Б = 2"}, "Ожидалась переменная объектного типа"},
      {{"ЕСЛИ ДА A = 1 КОНЕЦ_ЕСЛИ"}, "Ожидалось \"ТО\""},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.text.back());
    TearDown();
    SetUp();
    std::string first = FirstError(t.text);
    EXPECT_EQ(first.substr(0, std::string(t.message).size()), t.message) << Messages();
    // Every failure carries a line and a column.
    for (int i = 0; i < list->Count(); ++i) EXPECT_GT(list->At(i)->Line, 0) << Messages();
  }
}

// An error about operands already read is reported where the last of them
// ended, also when the reader has looked on to the next line for an operator.
TEST_F(CompileTest, AnErrorAfterAnOperandIsReportedAtItsLine) {
  struct Case {
    std::vector<std::string> text;
    const char* at;
  } cases[] = {
      {{"A = \"a\" + 1", "Б = 2"}, "1:12"},
      {{"A = 1 +", "\"a\"", "Б = 2"}, "2:4"},
      {{"A = 2 * \"a\"", "Б = 2"}, "1:12"},
      {{"Б = 2 + 3 = \"a\"", "Б = 2"}, "1:16"},
      {{"A = -\"a\"", "Б = 2"}, "1:9"},
      {{"Б = ДА И 5", "Б = 2"}, "1:11"},
      {{"A = 1", "A = \"a\"", "Б = 2"}, "2:8"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.text.front());
    TearDown();
    SetUp();
    FirstError(t.text);
    ASSERT_GT(list->Count(), 0);
    EXPECT_EQ(Messages().substr(0, std::string(t.at).size() + 1), std::string(t.at) + " ") << Messages();
  }
}

TEST_F(CompileTest, FailedAssignmentDeclaresNothing) {
  std::string hex;
  // X is entered only after its assignment compiled: the failed one leaves no X.
  EXPECT_FALSE(Compile({"X = Y"}, hex));
  list->Clear();
  ASSERT_TRUE(Compile({"X = 1"}, hex)) << Messages();
  EXPECT_EQ(hex, "020001" "010101" "0001" + k1 + "0000000000" "07");
}

TEST_F(CompileTest, CodeContainerAndCodeFile) {
  c->Text->FreeAll();
  for (const char* l : {"A = 1", "И!1 = \"x\"", "S = \"s\"", "КОНЕЦ"}) c->AddLine(PStr(trw::Utf8ToAnsi(l)));
  SetWholeTextIsFormula(c, true);
  const char* file = "compile_test.trx";
  ASSERT_TRUE(SaveCompiledCode(c, file, 0)) << Messages();
  TCodeProgram* p = c->Code->Program;
  // Locals A and S by their numbers, the index variable И in its own segment.
  ASSERT_EQ(p->Locals->Count(), 2);
  EXPECT_EQ(trw::AnsiToUtf8(std::string(p->Locals->At(1)->Name + 1, p->Locals->At(1)->Name + 1 + p->Locals->At(1)->Name[0])), "S");
  EXPECT_EQ(p->IndexVars->Count(), 1);
  EXPECT_EQ(p->Code[p->CodeSize - 1 - (c->Positions() ? 5 : 0)], kOpEnd);
  // The file holds the same code.
  TCodeFile loaded;
  ASSERT_EQ(loaded.Load(file, 0), kCodeLoaded);
  ASSERT_EQ(loaded.Program->CodeSize, p->CodeSize);
  EXPECT_EQ(memcmp(loaded.Program->Code, p->Code, size_t(p->CodeSize)), 0);
  remove(file);
  // A text that does not compile writes no file.
  c->Text->FreeAll();
  c->AddLine(PStr("A = ("));
  EXPECT_FALSE(SaveCompiledCode(c, file, 0));
  FILE* f = fopen(file, "rb");
  EXPECT_EQ(f, nullptr);
  if (f) fclose(f);
}

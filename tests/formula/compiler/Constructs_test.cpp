// ЕСЛИ, the four loops and ВЫБОР compiled to their bytes: the offsets of each
// construct count from its own header, nested constructs lie whole inside the
// outer one, and the messages of wrong constructs.
#include "CompileFixture.h"

using ConstructsTest = CompileFixture;

namespace {

const std::string k1 = "0000000000000080ff3f";
const std::string k2 = "00000000000000800040";
const std::string k3 = "00000000000000c00040";
const std::string kYes = "010403" "010200040000";  // ДА as a condition: 9 bytes
std::string Num(const std::string& k) { return "010101" "0001" + k; }  // 15 bytes
const std::string kAssign1 = "020001" + Num(k1) + "0000000000";  // A = 1: 23 bytes
// И!1 = 1 as the assignment compiles it.
const std::string kIndexAssign = "020201" + Num(k1) + "020000000000" "010100" "01" "0000000000000080ff3f";
const std::string kAssign2 = "020001" + Num(k2) + "0000000000";

}  // namespace

TEST_F(ConstructsTest, ConstructsToTheirBytes) {
  struct Case {
    std::vector<std::string> text;
    std::string hex;
  } cases[] = {
      // {has-else, then-start, else-start, end} from the condition's first byte.
      {{"ЕСЛИ ДА ТО A = 1 ИНАЧЕ A = 2 КОНЕЦ_ЕСЛИ"},
       "03" "01" "09000000" "20000000" "37000000" + kYes + kAssign1 + kAssign2 + "07"},
      {{"ЕСЛИ ДА ТО", "  A = 1", "КОНЕЦ_ЕСЛИ"},
       "03" "00" "09000000" "00000000" "20000000" + kYes + kAssign1 + "07"},
      // An empty section is one empty statement.
      {{"ЕСЛИ ДА ТО КОНЕЦ_ЕСЛИ"}, "03" "00" "09000000" "00000000" "0a000000" + kYes + "00" "07"},
      // ПОКА: the length counts the condition and the body.
      {{"ЦИКЛ ПОКА (ДА) СТОП КОНЕЦ_ЦИКЛА"}, "04" "00" "0a000000" + kYes + "09" "07"},
      // ДЛЯ: start, counter, end, step (1 when none), text flag; the length is the body's.
      {{"ЦИКЛ ДЛЯ (I = 1, 3) СТОП КОНЕЦ_ЦИКЛА"},
       "04" "01" "01000000" + Num(k1) + "0000000000" + Num(k3) + Num(k1) + "00" "09" "07"},
      {{"ЦИКЛ ДЛЯ (I = 1, 3, \"т\") СТОП КОНЕЦ_ЦИКЛА"},
       "04" "01" "01000000" + Num(k1) + "0000000000" + Num(k3) + Num(k1) + "01" "010201" "000201f2" "09" "07"},
      {{"ЦИКЛ ДЛЯ (I = 1, 3, 2, \"т\") СТОП КОНЕЦ_ЦИКЛА"},
       "04" "01" "01000000" + Num(k1) + "0000000000" + Num(k3) + Num(k2) + "01" "010201" "000201f2" "09" "07"},
      // СЧЕТА: the text variable and the mask.
      {{"ЦИКЛ СЧЕТА (С = \"6\") СТОП КОНЕЦ_ЦИКЛА"},
       "04" "02" "01000000" "0000000000" "010201" "00020136" "09" "07"},
      // ИНДЕКС: an untyped loop variable, index 0, the name variable, no filter.
      {{"И!1 = 1", "ЦИКЛ ИНДЕКС (Э = И!Н) СТОП КОНЕЦ_ЦИКЛА"},
       kIndexAssign +
       "04" "14" "01000000" "0000000000" "0200000000" "0001000000" "00" "09" "07"},
      {{"И!1 = 1", "Э = 1", "ЦИКЛ ИНДЕКС (Э = И[Н], \"6\") СТОП КОНЕЦ_ЦИКЛА"},
       kIndexAssign + "020001" + Num(k1) + "0000000000"
       "04" "04" "01000000" "0000000000" "0200000000" "0001000000" "01" "010201" "00020136" "09" "07"},
      // ВЫБОР: selector, {table length, default start, end, cases}, the table, the statements.
      {{"ВЫБОР (1) # 1, 2 : СТОП # 3 : ИНАЧЕ СТОП_ВСЕ КОНЕЦ_ВЫБОРА"},
       "0f" + Num(k1) + "41000000" "02000000" "03000000" "0200" "00000000" "01000000" "0200" + Num(k1) +
           Num(k2) + "01000000" "02000000" "0100" + Num(k3) + "09" "00" "0a" "07"},
      // Without ИНАЧЕ the default part is the empty range at the end.
      {{"ВЫБОР (1) # 1 : СТОП КОНЕЦ_ВЫБОРА"},
       "0f" + Num(k1) + "19000000" "01000000" "01000000" "0100" "00000000" "01000000" "0100" + Num(k1) +
           "09" "07"},
      // Nested: the inner ЕСЛИ lies whole in the loop's body; its offsets are its own.
      {{"ЦИКЛ ПОКА (ДА)", "ЕСЛИ ДА ТО СТОП КОНЕЦ_ЕСЛИ", "КОНЕЦ_ЦИКЛА"},
       "04" "00" "21000000" + kYes + "03" "00" "09000000" "00000000" "0a000000" + kYes + "09" "07"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.text.back());
    TearDown();
    SetUp();
    EXPECT_EQ(Hex(t.text), t.hex);
  }
}

TEST_F(ConstructsTest, WrongConstructsAndTheirMessages) {
  struct Case {
    std::vector<std::string> text;
    const char* first;
    const char* last;  // the construct's own closing message
  } cases[] = {
      {{"ЕСЛИ 1 ТО СТОП КОНЕЦ_ЕСЛИ"}, "Несовместимые типы", "Ошибка компиляции конструкции ЕСЛИ"},
      {{"ЕСЛИ ДА ТО СТОП"}, "Пропущен КОНЕЦ_ЕСЛИ для ЕСЛИ в строке 1", "Ошибка компиляции конструкции ЕСЛИ"},
      {{"ЦИКЛ ПОКА (ДА) СТОП"}, "Пропущен КОНЕЦ_ЦИКЛА для ЦИКЛ в строке 1",
       "Ошибка компиляции конструкции ЦИКЛ ПОКА"},
      {{"ЦИКЛ ДЛЯ (I = 1, 3, ДА) СТОП КОНЕЦ_ЦИКЛА"}, "Ожидалось выражение одного из типов: число, строка",
       "Ошибка компиляции конструкции ЦИКЛ ДЛЯ"},
      {{"ЦИКЛ ДЛЯ (I = \"a\", 3) СТОП КОНЕЦ_ЦИКЛА"}, "Возможный тип здесь - число, дата",
       "Ошибка компиляции конструкции ЦИКЛ ДЛЯ"},
      {{"A = 1", "ЦИКЛ ИНДЕКС (Э = A!Н) СТОП КОНЕЦ_ЦИКЛА"},
       "Идентификатор A не является префиксом индексной переменной", "Ошибка компиляции конструкции ЦИКЛ ИНДЕКС"},
      {{"ВЫБОР (1) # \"a\" : СТОП КОНЕЦ_ВЫБОРА"}, "Ошибочная операция для типа число", "Ошибка компиляции конструкции ВЫБОР"},
      // Nested failures: each construct adds its closing message.
      {{"ЦИКЛ ПОКА (ДА) ЕСЛИ ДА ТО X = Y КОНЕЦ_ЕСЛИ КОНЕЦ_ЦИКЛА"}, "Неизвестный идентификатор \"Y\"",
       "Ошибка компиляции конструкции ЦИКЛ ПОКА"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.text.back());
    TearDown();
    SetUp();
    std::string hex;
    ASSERT_FALSE(Compile(t.text, hex));
    std::string all = Messages();
    EXPECT_NE(all.find(t.first), std::string::npos) << all;
    EXPECT_NE(all.find(t.last), std::string::npos) << all;
  }
  // Without ПОКА, ДЛЯ, ИНДЕКС or СЧЕТА only the driver's closing message is given.
  std::string hex;
  list->Clear();
  EXPECT_FALSE(Compile({"ЦИКЛ (ДА) СТОП КОНЕЦ_ЦИКЛА"}, hex));
  ASSERT_EQ(list->Count(), 1) << Messages();
  EXPECT_NE(Messages().find("Ошибка компиляции формульной части"), std::string::npos) << Messages();
}

TEST_F(ConstructsTest, WarningsOfEmptySectionsAndCounterChanges) {
  c->Options |= kOptWarnings;
  std::string hex;
  ASSERT_TRUE(Compile({"ВЫБОР (1) # 1 : СТОП # 2 : КОНЕЦ_ВЫБОРА"}, hex)) << Messages();
  EXPECT_EQ(Messages().find("Пустая секция в конструкции ВЫБОР") != std::string::npos, true) << Messages();
  EXPECT_EQ(list->Count(), 1) << Messages();
  list->Clear();
  ASSERT_TRUE(Compile({"ЦИКЛ ДЛЯ (I = 1, 3) I = 2 КОНЕЦ_ЦИКЛА", "I = 5"}, hex)) << Messages();
  // Only the assignment inside the body warns: the counter is free again after it.
  EXPECT_EQ(list->Count(), 1) << Messages();
  EXPECT_NE(Messages().find("Изменение переменной счетчика цикла (I)"), std::string::npos) << Messages();
  list->Clear();
  ASSERT_TRUE(Compile({"ЕСЛИ ДА ТО КОНЕЦ_ЕСЛИ"}, hex)) << Messages();
  EXPECT_NE(Messages().find("Пустая секция в конструкции ЕСЛИ"), std::string::npos) << Messages();
}

// Column sets built, read back and reset by programs both ways, shared by
// every run, and seen through the lookup the database windows use.
#include "LangRunFixture.h"
#include "formula/builtins/ColumnSets.h"

namespace {

// Programs build, read and reset named column sets, and the tests compare what the programs see
// with what the C++ lookup returns. The sets live outside the programs and outlast a run, so they
// are freed before and after each test, and again between the direct and the compiled pass
// wherever a test runs both. FieldNames turns a set into a list of its fields, which makes the
// column order easy to compare.
class ColumnSetsTest : public LangRunFixture {
 protected:
  void SetUp() override {
    LangRunFixture::SetUp();
    FreeColumnSets();
  }
  void TearDown() override {
    FreeColumnSets();
    LangRunFixture::TearDown();
  }
  std::string FieldNames(const std::string& setUtf8) {
    std::string out;
    // With false a missing set isn't created: the test for refused columns looks up "Новый" this
    // way and the number of sets stays 1.
    TItemList* columns = FindColumnSet(PStr(A(setUtf8)).b, false);
    // SetColumnAt returns null past the last column, and that ends the loop.
    for (int32_t i = 0; TColumnSetColumn* c = SetColumnAt(columns, i); ++i) {
      PStr name;
      c->GetFieldName(name);
      out += (i ? "," : "") + U(name.b);
    }
    return out;
  }
};

// The last argument is a position counted from 1. Код and Сумма are appended, Имя with 1 goes to
// the front, and 0, -3 and 99 all append, which gives Имя, Код, Сумма, Прим, Х, У.
TEST_F(ColumnSetsTest, SetsAreBuiltAndReadBack) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    // Without this the compiled pass would find the direct pass's columns and be refused for
    // repeating them.
    FreeColumnSets();
    std::string program =
        "БД_ДОБАВИТЬ_СТОЛБЕЦ(\"Склад\", \"Код\")\n"
        "БД_ДОБАВИТЬ_СТОЛБЕЦ(\"Склад\", \"Сумма\", \"Сумма, руб\", 12, \"*%\", \"ПриСумме\")\n"
        "БД_ДОБАВИТЬ_СТОЛБЕЦ(\"Склад\", \"Имя\", \"\", 0, \"\", \"\", 1)\n"
        "БД_ДОБАВИТЬ_СТОЛБЕЦ(\"Склад\", \"Прим\", \"\", 0, \"и\", \"\", 0)\n"
        "БД_ДОБАВИТЬ_СТОЛБЕЦ(\"Склад\", \"Х\", \"\", 0, \"\", \"\", -3)\n"
        "БД_ДОБАВИТЬ_СТОЛБЕЦ(\"Склад\", \"У\", \"\", 0, \"пзо\", \"\", 5 + 94)\n"
        "БД_ДОБАВИТЬ_СТОЛБЕЦ(\"склад\", \"Код\")\n"
        "Н = БД_КОЛ_СТОЛБЦОВ(\"Склад\")\n"
        "Н2 = БД_КОЛ_СТОЛБЦОВ(\"склад\")\n"
        "Н3 = БД_КОЛ_СТОЛБЦОВ(\"Нет\")\n"
        "П1 = БД_СЧИТАТЬ_СТОЛБЕЦ(\"Склад\", 1)\n"
        "П3 = БД_СЧИТАТЬ_СТОЛБЕЦ(\"Склад\", 3, З, Ш, Б, О)\n"
        "П4 = БД_СЧИТАТЬ_СТОЛБЕЦ(\"Склад\", 4, З4, Ш4, Б4, О4)\n"
        "П6 = БД_СЧИТАТЬ_СТОЛБЕЦ(\"Склад\", 6, З6, Ш6, Б6)\n"
        "З0 = \"прежнее\"\n"
        "П0 = БД_СЧИТАТЬ_СТОЛБЕЦ(\"Склад\", 0, З0)\n"
        "П7 = БД_СЧИТАТЬ_СТОЛБЕЦ(\"Склад\", 7, З0)\n"
        "П9 = БД_СЧИТАТЬ_СТОЛБЕЦ(\"Нет\", 1, З0)";
    ASSERT_TRUE(Run(program, compile)) << AllMessages();
    // Flag letters come back in one upper-case form: "*%" reads as "НЧ" and "пзо" as "ПЗО".
    // Positions 0 and 7 lie outside the six columns, so they give an empty name and leave З0 at
    // its old value.
    const char* expected[][2] = {
        {"Н", "6"},          {"Н2", "1"},          {"Н3", "0"},          {"П1", "\"Имя\""},
        {"П3", "\"Сумма\""}, {"З", "\"Сумма, руб\""}, {"Ш", "12"},      {"Б", "\"НЧ\""},
        {"О", "\"ПриСумме\""}, {"П4", "\"Прим\""}, {"З4", "\"\""},       {"Ш4", "0"},
        {"Б4", "\"И\""},     {"О4", "\"\""},       {"П6", "\"У\""},      {"Б6", "\"ПЗО\""},
        {"П0", "\"\""},      {"П7", "\"\""},       {"П9", "\"\""},       {"З0", "\"прежнее\""},
    };
    for (auto& e : expected) EXPECT_EQ(Var(e[0]), e[1]) << e[0];
    EXPECT_EQ(FieldNames("Склад"), "Имя,Код,Сумма,Прим,Х,У");
    // Set names are compared with case, so "Склад" and "склад" are two sets.
    EXPECT_EQ(ColumnSetCount(), 2);
  }
}

TEST_F(ColumnSetsTest, ARepeatedFieldOrABadWidthIsRefusedAndChangesNothing) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    FreeColumnSets();
    ASSERT_TRUE(Run("БД_ДОБАВИТЬ_СТОЛБЕЦ(\"Склад\", \"Сумма\")", compile)) << AllMessages();
    // Field names, unlike set names, are compared without case, so "СУММА" repeats "Сумма".
    EXPECT_FALSE(Run("БД_ДОБАВИТЬ_СТОЛБЕЦ(\"Склад\", \"СУММА\", \"Другая\")", compile));
    EXPECT_NE(AllMessages().find("\"СУММА\": повторяющееся имя столбца в наборе \"Склад\"."), std::string::npos)
        << AllMessages();
    // The refused call leaves the first column in place, under its first spelling.
    EXPECT_EQ(FieldNames("Склад"), "Сумма");
    // A width beyond a byte makes no set either.
    EXPECT_FALSE(Run("БД_ДОБАВИТЬ_СТОЛБЕЦ(\"Новый\", \"Поле\", \"\", 256)", compile));
    EXPECT_NE(AllMessages().find("от 0 до 255"), std::string::npos) << AllMessages();
    EXPECT_EQ(FindColumnSet(PStr(A("Новый")).b, false), nullptr);
    EXPECT_EQ(ColumnSetCount(), 1);
  }
}

// Removing "КОД" leaves one column in А, and removing "имя" empties it. Б is dropped whole by a
// call without a field.
TEST_F(ColumnSetsTest, ResetRemovesAColumnOrTheWholeSet) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    FreeColumnSets();
    std::string program =
        "БД_ДОБАВИТЬ_СТОЛБЕЦ(\"А\", \"Код\")\n"
        "БД_ДОБАВИТЬ_СТОЛБЕЦ(\"А\", \"Имя\")\n"
        "БД_ДОБАВИТЬ_СТОЛБЕЦ(\"Б\", \"Код\")\n"
        "БД_СБРОС_СТОЛБЦОВ(\"А\", \"КОД\")\n"
        "Н1 = БД_КОЛ_СТОЛБЦОВ(\"А\")\n"
        "БД_СБРОС_СТОЛБЦОВ(\"А\", \"нет такого\")\n"
        "БД_СБРОС_СТОЛБЦОВ(\"Нет набора\", \"Код\")\n"
        "БД_СБРОС_СТОЛБЦОВ(\"Нет набора\")\n"
        "БД_СБРОС_СТОЛБЦОВ(\"А\", \"имя\")\n"
        "Н2 = БД_КОЛ_СТОЛБЦОВ(\"А\")\n"
        "БД_СБРОС_СТОЛБЦОВ(\"Б\")\n"
        "Н3 = БД_КОЛ_СТОЛБЦОВ(\"Б\")";
    ASSERT_TRUE(Run(program, compile)) << AllMessages();
    // Resetting an unknown field or set is neither an error nor worth a message.
    EXPECT_EQ(AllMessages(), "");
    EXPECT_EQ(Var("Н1"), "1");
    EXPECT_EQ(Var("Н2"), "0");
    EXPECT_EQ(Var("Н3"), "0");
    // The last column gone takes its set, and the last set the list of sets.
    EXPECT_EQ(ColumnSetCount(), 0);
  }
}

// The first program runs in the direct engine and the second is compiled, so the set has to be
// common to both.
TEST_F(ColumnSetsTest, SetsOutliveTheRunThatBuiltThemAndServeTheWindows) {
  ASSERT_TRUE(Run("БД_ДОБАВИТЬ_СТОЛБЕЦ(\"Общий\", \"Сумма\", \"Итого\", 10, \"н\", \"Проверка\")\n"
                  "БД_ДОБАВИТЬ_СТОЛБЕЦ(\"Общий\", \"Код\")",
                  false))
      << AllMessages();
  // Another program, compiled, sees and extends the same set.
  ASSERT_TRUE(Run("БД_ДОБАВИТЬ_СТОЛБЕЦ(\"Общий\", \"Дата\")\nН = БД_КОЛ_СТОЛБЦОВ(\"Общий\")", true))
      << AllMessages();
  EXPECT_EQ(Var("Н"), "3");

  // The lookup of the database windows: exact set names, fields in any case.
  EXPECT_EQ(FindColumnSet(PStr(A("общий")).b, false), nullptr);
  TItemList* columns = FindColumnSet(PStr(A("Общий")).b, false);
  ASSERT_NE(columns, nullptr);
  TColumnSetColumn* sum = FindSetColumn(columns, PStr(A("СУММА")).b);
  ASSERT_NE(sum, nullptr);
  // The search returns the stored column itself, not a copy.
  EXPECT_EQ(sum, SetColumnAt(columns, 0));
  EXPECT_EQ(U(sum->Caption), "Итого");
  EXPECT_EQ(sum->Width, 10);
  // The letter "н" sets this flag and no other.
  EXPECT_EQ(sum->Flags, kSetColSearch);
  EXPECT_EQ(U(sum->HandlerName), "Проверка");
  // A caption that was never given is null, not an empty string, so callers must test it before
  // use.
  EXPECT_EQ(SetColumnAt(columns, 1)->Caption, nullptr);
  EXPECT_EQ(SetColumnAt(columns, 3), nullptr);
  // Each of the six letters sets a bit of its own, which together make 0x3F.
  EXPECT_EQ(ColumnFlagsFromLetters(PStr(A("*%ипзо")).b), 0x3F);

  // Named handlers of a window call are found by name in any case.
  TNamedHandlerList handlers;
  for (const char* name : {"Проверка", "Итог", "Альфа"}) ASSERT_TRUE(handlers.Insert(TNamedHandler::Create(PStr(A(name)).b)));
  TNamedHandler* twice = TNamedHandler::Create(PStr(A("ИТОГ")).b);
  // "ИТОГ" repeats "Итог" when case is ignored, so the list refuses it, and the handler remains
  // the caller's to delete.
  EXPECT_FALSE(handlers.Insert(twice));
  delete twice;
  TNamedHandler* found = FindNamedHandler(&handlers, PStr(A("проверка")).b);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(U(found->Name), "Проверка");
  // Create was given only a name, so 2 is the parameter type a handler starts with.
  EXPECT_EQ(found->ParamType, 2);
  EXPECT_EQ(FindNamedHandler(&handlers, PStr(A("Нет")).b), nullptr);
}

}  // namespace

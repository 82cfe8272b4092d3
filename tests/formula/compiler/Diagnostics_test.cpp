// The fixed wording of the language's recurring errors, the type names and the
// small checks with their run-time errors; the growable value array.
#include <functional>

#include "CompilerFixture.h"
#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/TTypedValue.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/IntArray.h"
#include "formula/compiler/ValueTexts.h"

using DiagnosticsTest = CompilerFixture;

namespace {
// The expected texts here are UTF-8 literals while the messages hold 1251 bytes, so the text is
// converted before it is compared.
std::string U(const PStr& p) { return trw::AnsiToUtf8(p.View()); }
}  // namespace

TEST_F(DiagnosticsTest, TypeTexts) {
  PStr t;
  TypeMismatchText(1, 2, t);
  EXPECT_EQ(U(t), "Несовместимые типы: число и строка");
  TypeMismatchText(0, 0, t);
  EXPECT_EQ(U(t), "Неизвестные типы значений");
  // In the set, bit n stands for type n: bits 1, 3 and 7 give число, дата and время, joined in
  // rising order. The empty set below gives an empty text.
  TypeSetText((1u << 1) | (1u << 3) | (1u << 7), t);
  EXPECT_EQ(U(t), "число, дата, время");
  TypeSetText(0, t);
  EXPECT_EQ(t.Len(), 0);
  const struct {
    uint8_t type;
    // The table takes the edges of the type codes: 0 and the gap at 5 share one name, 20 is still
    // a named type, and both 21 and 255 fall into the name for wrong types.
    const char* name;
  } names[] = {{0, "неизвестный"}, {5, "неизвестный"}, {6, "строка"}, {16, "база данных SQL"},
               {19, "фильтр счетов"}, {20, "COM-объект"}, {21, "ошибочный"}, {255, "ошибочный"}};
  for (const auto& n : names) {
    TypeName(n.type, t);
    EXPECT_EQ(U(t), n.name) << int(n.type);
  }
}

TEST_F(DiagnosticsTest, ReportsAndTheirTexts) {
  const struct {
    // Each report is wrapped in a lambda because the functions take different extra arguments (a
    // text, a type, a line or record number); the loop can then call them all with just the
    // module.
    std::function<void(TModuleBase*)> report;
    const char* text;
    uint8_t level;
  } cases[] = {
      {[](TModuleBase* m) { ReportExpected(m, PStr(")")); }, "Ожидалось \")\"", kMsgSyntaxError},
      {[](TModuleBase* m) { ReportPossibleType(m, 6); }, "Возможный тип здесь - число, строка",
       kMsgSyntaxError},
      {[](TModuleBase* m) { ReportTypeMismatch(m); }, "Несоответствие типов", kMsgSyntaxError},
      {[](TModuleBase* m) { ReportConditionExpected(m); }, "Ожидалось условие", kMsgSyntaxError},
      {[](TModuleBase* m) { ReportMissingEndIf(m, 12); },
       "Пропущен КОНЕЦ_ЕСЛИ для ЕСЛИ в строке 12", kMsgSyntaxError},
      {[](TModuleBase* m) { ReportMissingEndLoop(m, 7); },
       "Пропущен КОНЕЦ_ЦИКЛА для ЦИКЛ в строке 7", kMsgSyntaxError},
      {[](TModuleBase* m) { ReportExpectedLoopKind(m); }, "Ожидалось ДЛЯ, ПОКА или СЧЕТА",
       kMsgSyntaxError},
      {[](TModuleBase* m) { ReportNoDbField(m, PStr("SUMMA")); },
       "В базе данных нет поля \"SUMMA\"", kMsgRunError},
      {[](TModuleBase* m) { ReportCannotGoToRecord(m, 42); }, "Невозможно перейти к записи N 42",
       kMsgRunError},
      {[](TModuleBase* m) { CheckWorkplaceRange(m); }, "Диапазон раб.места от 1 до 255",
       kMsgRunError},
  };
  for (const auto& c : cases) {
    // Emptying the list makes the count of 1 and At(0) belong to this report alone.
    list->Clear();
    c.report(module);
    ASSERT_EQ(list->Count(), 1) << c.text;
    EXPECT_EQ(trw::AnsiToUtf8(list->At(0)->Text), c.text);
    EXPECT_EQ(list->At(0)->Level, c.level) << c.text;
  }
}

TEST_F(DiagnosticsTest, RangeChecks) {
  uint8_t b = 0;
  // The value is rounded before the range is checked: 255.4 becomes 255 and -0.4 becomes 0, both
  // accepted without a message, while 255.6 would become 256 and is refused.
  EXPECT_TRUE(CheckByteValue(module, b, 255.4L));
  EXPECT_EQ(b, 255);
  EXPECT_TRUE(CheckByteValue(module, b, -0.4L));
  EXPECT_EQ(b, 0);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_FALSE(CheckByteValue(module, b, 255.6L));
  EXPECT_EQ(Messages(), "0:0 Ожидалось значение в диапазоне от 0 до 255");

  uint32_t colour = 0;
  EXPECT_TRUE(ParseColorText(module, PStr("255,0,0"), colour));
  EXPECT_EQ(colour, 255u);
  EXPECT_TRUE(ParseColorText(module, PStr(" 1 , 2 ,3 "), colour));
  // Red is the lowest byte, then green, then blue: 1 + 512 + 196608 = 197121. Blanks around the
  // numbers do not matter.
  EXPECT_EQ(colour, 1u + 256 * 2 + 65536 * 3);
  list->Clear();
  for (const char* bad : {"255,0", "(1,2,3)", "1,2,3,4", "1,,3", "a,b,c"}) {
    EXPECT_FALSE(ParseColorText(module, PStr(bad), colour)) << bad;
  }
  // Five wrong texts and five messages: a refused colour is reported once, and At(0) is the one
  // for "255,0".
  EXPECT_EQ(list->Count(), 5);
  EXPECT_EQ(trw::AnsiToUtf8(list->At(0)->Text), "Недопустимый синтаксис цвета (R,G,B): \"255,0\"");

  list->Clear();
  unsigned char value[10];
  // Both bounds are included and a fraction inside them is accepted; 9.5 below lies outside.
  for (long double x : {-9.0L, 9.0L, 0.5L}) {
    trw::ExtendedToBytes(x, value);
    EXPECT_TRUE(CheckRoundingRange(module, value, kTypeNumber));
  }
  trw::ExtendedToBytes(9.5L, value);
  EXPECT_FALSE(CheckRoundingRange(module, value, kTypeNumber));
  // The type alone decides here: a string is refused even though its text reads as a number, and
  // it adds the second message.
  EXPECT_FALSE(CheckRoundingRange(module, PStr("1"), kTypeString));
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(trw::AnsiToUtf8(list->At(0)->Text), "Возможный диапазон округления - от -9 до 9");
}

TEST_F(DiagnosticsTest, FormatValue) {
  unsigned char zero[10];
  trw::ExtendedToBytes(0, zero);
  // The number format switches are shared by the whole process, so they are saved and put back
  // once the dash cases are done.
  uint16_t saved = NumberFormatSettings.switches;
  NumberFormatSettings.switches |= kNfZeroAsDash;
  PStr t;
  FormatValue(zero, kTypeNumber, 10, 2, t);
  // The dash of a zero is padded to the width of 10: four blanks, the dash, five blanks. With
  // width 255 in the next case it comes without padding.
  EXPECT_EQ(t.View(), "    -     ");
  FormatValue(zero, kTypeNumber, 255, 2, t);
  EXPECT_EQ(t.View(), "-");
  NumberFormatSettings.switches = saved;
  unsigned char x[10];
  trw::ExtendedToBytes(12.5L, x);
  FormatValue(x, kTypeNumber, 10, 2, t);
  // Two decimals are written, but the five characters are not padded to the width of 10.
  EXPECT_EQ(t.View(), "12.50");
  FormatValue(PStr("text"), kTypeString, 10, 0, t);
  EXPECT_EQ(t.View(), "text");
  // A date narrower than the date picture is written with a two-digit year.
  DayNum d = EncodeDayNum(5, 3, 2024);
  PStr picture;
  GetDatePicture(picture);
  // The width is taken from the current picture, one character too few for it, which forces the
  // short year.
  FormatValue(&d, kTypeDate, picture.Len() - 1, 0, t);
  EXPECT_EQ(t.View(), "05.03.24");

  PStr controls(std::string("a\tb\x01") + std::string(252, 'c'));
  ControlsToBlanks(controls, t);
  // 4 + 252 = 256 characters are put in and 254 come out; the tab and the byte 1 each turn into a
  // blank.
  EXPECT_EQ(t.Len(), 254);
  EXPECT_EQ(t.View().substr(0, 4), "a b ");
}

TEST(IntArrayTest, GrowsAndFinds) {
  TIntArray* a = TIntArray::Create(7);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Count(), 1);
  EXPECT_TRUE(a->Add(9));
  EXPECT_EQ(a->Count(), 2);
  EXPECT_EQ(a->At(0, -1), 7);
  EXPECT_EQ(a->At(2, -1), -1);  // the index count gives the default
  EXPECT_EQ(a->At(-1, -5), -5);
  // Growing from 2 to 4 fills the new places with 3, giving 7, 9, 3, 3; IndexOf(3) below then
  // finds the first of the two, at index 2.
  EXPECT_TRUE(a->Resize(4, 3));
  EXPECT_EQ(a->At(3, 0), 3);
  EXPECT_FALSE(a->Resize(2, 0));  // never shrinks
  EXPECT_EQ(a->Count(), 4);
  EXPECT_EQ(a->IndexOf(3), 2);
  EXPECT_TRUE(a->Contains(9));
  EXPECT_FALSE(a->Contains(8));
  delete a;
}

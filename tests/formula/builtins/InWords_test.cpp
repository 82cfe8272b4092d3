// Amounts in words, Russian and English, and the agreeing rouble and kopeck
// words, on one table of amounts; a fractional amount is rounded (halves away
// from zero) in both languages, as the language library rounds it.
#include "BuiltinFixture.h"

namespace {

// Evaluates the amount-in-words functions and the rouble and kopeck words inside formulas and
// compares the exact text, trailing spaces included. The first test runs one table through both
// languages, and the second checks how the words agree with a count. The two meet in the document
// line, where the space that ends the amount separates it from the word for roubles.
class InWordsTest : public BuiltinFixture {};

struct WordsCase {
  const char* amount;  // as written in a program
  const char* russian;
  const char* english;
};

TEST_F(InWordsTest, AmountsInRussianAndEnglish) {
  // Amounts below 10^15 in size are spelled out, and from there on a fixed text is returned. Each
  // text ends with a space except "Zero" and the out-of-range ones. The sign is judged after
  // rounding, so -0.4 is plain zero while -1.5 is minus two. The pair 2.4999996 and 2.4999994 fits
  // a first rounding to six decimals: one becomes 2.500000 and goes up to three, the other
  // 2.499999 and goes down to two.
  const WordsCase cases[] = {
      {"0", "Ноль ", "Zero"},
      {"1", "Один ", "One "},
      {"2", "Два ", "Two "},
      {"5", "Пять ", "Five "},
      {"11", "Одиннадцать ", "Eleven "},
      {"12", "Двенадцать ", "Twelve "},
      {"13", "Тринадцать ", "Thirteen "},
      {"14", "Четырнадцать ", "Fourteen "},
      {"15", "Пятнадцать ", "Fifteen "},
      {"16", "Шестнадцать ", "Sixteen "},
      {"17", "Семнадцать ", "Seventeen "},
      {"18", "Восемнадцать ", "Eighteen "},
      {"19", "Девятнадцать ", "Nineteen "},
      {"20", "Двадцать ", "Twenty "},
      {"21", "Двадцать один ", "Twenty-one "},
      {"100", "Сто ", "One hundred "},
      {"101", "Сто один ", "One hundred and one "},
      {"121", "Сто двадцать один ", "One hundred and twenty-one "},
      {"1000", "Одна тысяча ", "One thousand "},
      {"1001", "Одна тысяча один ", "One thousand and one "},
      {"1100", "Одна тысяча сто ", "One thousand and one hundred "},
      {"2000", "Две тысячи ", "Two thousand "},
      {"5000", "Пять тысяч ", "Five thousand "},
      {"11000", "Одиннадцать тысяч ", "Eleven thousand "},
      {"21000", "Двадцать одна тысяча ", "Twenty-one thousand "},
      {"1000000", "Один миллион ", "One million "},
      {"2000001", "Два миллиона один ", "Two million and one "},
      {"1234567", "Один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь ",
       "One million, two hundred thirty-four thousand, five hundred and sixty-seven "},
      {"1000000000", "Один миллиард ", "One billion "},
      {"5000000000000", "Пять триллионов ", "Five trillion "},
      {"999999999999999",
       "Девятьсот девяносто девять триллионов девятьсот девяносто девять миллиардов "
       "девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч "
       "девятьсот девяносто девять ",
       "Nine hundred ninety-nine trillion, nine hundred ninety-nine billion, nine hundred "
       "ninety-nine million, nine hundred ninety-nine thousand, nine hundred and ninety-nine "},
      {"1000000000000000", "*******", "Out of range!"},
      {"-1000000000000000", "*******", "Out of range!"},
      // Negatives, and fractions rounded halves away from zero.
      {"-5", "Минус пять ", "Minus five "},
      {"-1.5", "Минус два ", "Minus two "},
      {"-0.4", "Ноль ", "Zero"},
      {"0.4", "Ноль ", "Zero"},
      {"2.5", "Три ", "Three "},
      {"2.4999996", "Три ", "Three "},
      {"2.4999994", "Два ", "Two "},
      {"12.01", "Двенадцать ", "Twelve "},
  };
  for (const WordsCase& c : cases) {
    SCOPED_TRACE(c.amount);
    // The amount is pasted into the formula as text, so the language itself reads the number,
    // minus sign included.
    std::string a = c.amount;
    // Eval shows a string result in quotes, so the expected text is wrapped in them too; this also
    // makes a missing trailing space visible.
    EXPECT_EQ(Eval("СУММАП(" + a + ")"), "\"" + std::string(c.russian) + "\"");
    EXPECT_EQ(Eval("СУММАП_АНГЛ(" + a + ")"), "\"" + std::string(c.english) + "\"");
  }
  // An empty result means no message from the compiler. Joining the two calls with + also shows
  // that it takes both as strings.
  EXPECT_EQ(CompileExpr("СУММАП(1) + СУММАП_АНГЛ(2)"), "");
}

TEST_F(InWordsTest, RoublesAndKopecksAgreeWithTheCount) {
  CheckCases({
      {"РУБП(1)", "\"рубль\""},
      {"РУБП(2)", "\"рубля\""},
      {"РУБП(4)", "\"рубля\""},
      {"РУБП(5)", "\"рублей\""},
      {"РУБП(11)", "\"рублей\""},
      {"РУБП(14)", "\"рублей\""},
      {"РУБП(21)", "\"рубль\""},
      {"РУБП(101)", "\"рубль\""},
      {"РУБП(111)", "\"рублей\""},
      {"РУБП(1000)", "\"рублей\""},
      {"РУБП(-3)", "\"рубля\""},
      {"РУБП(0)", "\"рублей\""},
      {"КОПП(1)", "\"копейка\""},
      {"КОПП(0)", "\"копеек\""},
      {"КОПП(3)", "\"копейки\""},
      {"КОПП(12)", "\"копеек\""},
      {"КОПП(22)", "\"копейки\""},
      // A document line: whole roubles, two-digit kopecks, each word agreeing.
      {"СУММАП(РУБ(12.01)) + РУБП(РУБ(12.01)) + \" \" + СТР0(КОП(12.01), 2) + \" \" + КОПП(КОП(12.01))",
       "\"Двенадцать рублей 01 копейка\""},
      {"СУММАП(РУБ(21)) + РУБП(РУБ(21)) + \" \" + СТР0(КОП(21), 2) + \" \" + КОПП(КОП(21))",
       "\"Двадцать один рубль 00 копеек\""},
      {"СУММАП(РУБ(2.999)) + РУБП(РУБ(2.999))", "\"Три рубля\""},
      {"СУММАП(\"1\")", "!Несоответствие типов", false},
  });
}

}  // namespace

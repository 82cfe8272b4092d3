// Money arithmetic, rounding, parsing and number texts.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/Numbers.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "core/money/MoneyRules.h"

namespace {

// Keeps the number-format settings and the thousands separator of a test apart.
struct NumbersTest : testing::Test {
  // Both copies are taken when the fixture is constructed, before SetUp changes the separator.
  // TearDown puts them back even after a failed assertion.
  TNumberFormatSettings saved = NumberFormatSettings;
  char savedSep = GetThousandsSep();
  void SetUp() override { SetThousandsSep(' '); }
  void TearDown() override {
    NumberFormatSettings = saved;
    SetThousandsSep(savedSep);
  }
};

// Ties go to the even kopeck: 0.5 * 0.25 is 12.5 kopecks and gives 12, 1.5 * 0.25 is 37.5 and
// gives 38. Negative amounts follow the same rule, so -37.5 gives -38.
TEST(Money, RoundingOfSumsAndKopecksIsToEven) {
  EXPECT_EQ(SumFromQtyPrice(3, 10.05), 3015);
  EXPECT_EQ(SumFromQtyPrice(0.5, 0.25), 12);   // 12.5
  EXPECT_EQ(SumFromQtyPrice(1.5, 0.25), 38);   // 37.5
  EXPECT_EQ(MoneyToKopecks(0.125L), 12);
  EXPECT_EQ(RoundKopecks(-0.375L), -38);
  EXPECT_EQ(KopecksToAmount(12345), 123.45L);
  EXPECT_EQ(RoundToInt(2.5L), 2);
  EXPECT_EQ(RoundToInt(3.5L), 4);
  // The lowest 32-bit value still converts, while 3e9 and NaN, which have no 32-bit result, give
  // 0.
  EXPECT_EQ(RoundToInt(-2147483648.0L), INT32_MIN);
  EXPECT_EQ(RoundToInt(3e9L), 0);
  EXPECT_EQ(RoundToInt(std::numeric_limits<long double>::quiet_NaN()), 0);
}

// Reads the x87 control word, which holds the precision in bits 8-9 and the rounding mode in bits
// 10-11.
uint16_t X87Word() {
  uint16_t word;
  __asm__ __volatile__("fnstcw %0" : "=m"(word));
  return word;
}

void SetX87Word(uint16_t word) { __asm__ __volatile__("fldcw %0" : : "m"(word)); }

TEST(Money, SumsDoNotDependOnThePrecisionAnOutsideLibraryLeft) {
  uint16_t own = X87Word();
  // Clears the two precision bits and sets them to 53-bit mode; the other bits keep their values.
  SetX87Word(static_cast<uint16_t>((own & ~0x0300) | 0x0200));  // 53 bits
  // 54808.5000000000002 and 27776.50000000000001 kopecks: at 53 bits each
  // becomes a tie and goes to even.
  Kopecks sum = SumFromQtyPrice(50, 10.9617);
  Kopecks amount = MoneyToKopecks(277.765L);
  // Taken before the old word is restored, so it shows what the two calls left behind. Restoring
  // comes before the checks so that they run in the normal mode.
  uint16_t after = X87Word();
  SetX87Word(own);
  EXPECT_EQ(sum, 54809);
  EXPECT_EQ(amount, 27777);
  // The mask covers precision and rounding together: still 53 bits, and still rounding to nearest.
  EXPECT_EQ(after & 0x0F00, 0x0200);  // the caller's mode is given back
}

// Sums are in kopecks, so 1000 over a quantity of 3 is 10.00 / 3. A zero quantity gives price 0
// instead of a division by zero. The raw variant does not round the quantity first: 1.00 / 1e-7 is
// 1e7.
TEST(Money, PriceFromSumGuardsZeroQuantities) {
  EXPECT_EQ(PriceFromSum(0, 1000), 0);
  EXPECT_NEAR(PriceFromSum(3, 1000), 3.333333333333, 1e-9);
  EXPECT_EQ(PriceFromSum(1e-7, 1000), 0);  // rounds to a zero quantity
  EXPECT_EQ(PriceFromSumRaw(0, 1000), 0);
  EXPECT_NEAR(PriceFromSumRaw(1e-7, 100), 1e7, 1e-3);
}

TEST(Money, RoundDecimalsHalvesAwayFromZero) {
  struct Case {
    int n;
    long double x, expected;
  } cases[] = {{1, 0.25L, 0.3L},     {0, -2.5L, -3},       {-2, 1250, 1300},
               {0, 2.4999996L, 3},   {0, 2.4999994L, 2},   {2, -1.235L, -1.24L},
               {3, 0.0004L, 0},      {6, 1e-7L, 0}};
  for (const auto& c : cases)
    EXPECT_NEAR(static_cast<double>(RoundDecimals(c.n, c.x)), static_cast<double>(c.expected),
                1e-12)
        << c.n << " " << static_cast<double>(c.x);
}

TEST(Money, RoundDecimalsToTensAndHundredsIsExact) {
  // An inexact 0.1 made 150 to hundreds 199.99999999999999999.
  struct Case {
    int n;
    long double x, expected;
  } cases[] = {{-2, 150, 200}, {-1, 25, 30}, {-3, -1500, -2000}, {-2, 1250, 1300}, {-1, 14, 10}};
  for (const auto& c : cases)
    EXPECT_EQ(RoundDecimals(c.n, c.x), c.expected) << c.n << " " << static_cast<double>(c.x);
  // Needs signbit, because -0.0 compares equal to 0 and EXPECT_EQ would not notice it.
  EXPECT_FALSE(std::signbit(RoundDecimals(2, -0.004L)));  // no negative zero
}

// Compares ScaledFromBinary with a plain long double version of the rule over 200000 generated
// values.
TEST(Money, ScaledFromBinaryFollowsTheRuleForEveryKindOfValue) {
  // The rule written out: whole part, then the fraction judged in millionths.
  auto rule = [](long double x, int places) {
    long double c = x;
    for (int i = 0; i < places; ++i) c *= 10;
    long double d = truncl(c);
    // For the double 2.675 at two places c is slightly below 267.5. Its fraction rounds to 500000
    // millionths, so d goes from 267 to 268. The step follows the sign of c, which moves negative
    // values away from zero as well.
    if (roundl(fabsl(c - d) * 1000000.0L) >= 500000.0L) d += c >= 0 ? 1 : -1;
    return static_cast<int64_t>(d);
  };
  // A fixed seed and wrapping 32-bit arithmetic give the same values in every run, so a failure
  // can be repeated.
  uint32_t seed = 2026;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 200000; ++i) {
    int places = static_cast<int>(next() % 5);
    // Decimals of up to 8 places (stored money, shares of a half, halves in
    // millionths), up to 2^40 and beyond, either sign.
    int64_t units = static_cast<int64_t>(next()) << (next() % 16);
    int decimals = static_cast<int>(next() % 9);
    char text[64];
    snprintf(text, sizeof text, "%s%lld.%0*lld", next() % 2 ? "-" : "", static_cast<long long>(units / 100000000),
             decimals, static_cast<long long>(decimals ? units % 100000000 % static_cast<int64_t>(std::pow(10, decimals)) : 0));
    // With no decimals the full unit count replaces the text, which brings in the large values: 32
    // bits shifted by up to 15 reach nearly 2^47.
    if (decimals == 0) snprintf(text, sizeof text, "%lld", static_cast<long long>(units));
    double x = strtod(text, nullptr);
    // About one value in four is moved to a neighbouring double, to land just beside a tie instead
    // of on its nearest representation.
    if (next() % 4 == 0) x = std::nextafter(x, next() % 2 ? 1e300 : -1e300);
    int64_t count = 0;
    // Assertions stop at the first mismatch instead of printing thousands of them.
    ASSERT_TRUE(money::ScaledFromBinary(x, places, count)) << text;
    ASSERT_EQ(count, rule(x, places)) << text << " at " << places;
  }
}

TEST(Money, ComparisonsWithTolerance) {
  EXPECT_EQ(CompareAmounts(1, 1 + 1e-10L), 0);
  // Mind the sign: the result is -1 when the first amount is the larger one, the reverse of
  // strcmp.
  EXPECT_EQ(CompareAmounts(1.00001L, 1), -1);
  EXPECT_EQ(CompareAmounts(1, 1.00001L), 1);
  EXPECT_LT(CompareAmounts(0, -0.01L), 0);
  EXPECT_TRUE(IsZeroAmount(9e-10L));
  EXPECT_FALSE(IsZeroAmount(-2e-9L));
  // The limit comes first: the absolute value of -0.5 is below 1.
  EXPECT_TRUE(AbsBelow(1, -0.5L));
  EXPECT_EQ(CapAt32768(40000), 32768);
  EXPECT_EQ(ShortMin(-3, 2), -3);
}

// Positions count from 1. A text that ends too early reports the place after its last character,
// so "-" gives 2 and "" gives 1. "2147483648" gives 10, the digit that overflows.
TEST(Parsing, IntegersReportTheBadPosition) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;  // the number, or the position of the first bad character
  } cases[] = {
      {"12", true, 12},          {"  -5  ", true, -5},          {"$1F", true, 31},
      {"+7", true, 7},           {"12a", false, 3},             {"", false, 1},
      {"-", false, 2},           {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 10}, {"1 2", false, 2},
  };
  for (const auto& c : cases) {
    // No case expects -99, so the check on value also proves that it is written on failure.
    int32_t value = -99;
    EXPECT_EQ(PStrToInt(PStr(c.text), value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// A refused text stores 0 rather than leaving the 77. "-1" is refused too, not wrapped to 65535.
TEST(Parsing, NarrowingConversionsRefuseOutOfRangeValues) {
  struct Case {
    const char* text;
    bool ok;
    uint16_t value;
  } words[] = {{"70000", false, 0}, {"65535", true, 65535}, {"-1", false, 0},
               {"12 ", true, 12},   {"x", false, 0},        {"$FFFF", true, 65535}};
  for (const auto& c : words) {
    uint16_t value = 77;
    EXPECT_EQ(PStrToWord(PStr(c.text), value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  // -1 is also a valid short, so the result alone does not tell a failure from a parsed -1.
  EXPECT_EQ(ParseShortOrMinus1(PStr("40000")), -1);
  EXPECT_EQ(ParseShortOrMinus1(PStr("-32768")), -32768);
  EXPECT_EQ(ParseShortOrMinus1(PStr("abc")), -1);
  int64_t big = 5;
  EXPECT_FALSE(ParseRoundedInt64(PStr("1e30"), big));
  EXPECT_EQ(big, 0);
  // 2.5 is a tie and goes to the even 2.
  EXPECT_TRUE(ParseRoundedInt64(PStr("2.5"), big));
  EXPECT_EQ(big, 2);
  EXPECT_FALSE(ParseRoundedInt64(PStr("2,5"), big));
}

TEST(Parsing, StrictLooseAndFloat) {
  int32_t n = 5;
  EXPECT_FALSE(TryParseInt(PStr("12 "), n));  // trailing blanks are not ignored here
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(TryParseInt(PStr(" 12"), n));
  EXPECT_EQ(n, 12);
  // The loose parser keeps the digits before the first bad character instead of failing.
  EXPECT_EQ(ParseLongLoose(PStr("-12x4")), -12);
  // On failure value holds the 1-based position of the error. "1,5" stops at its comma, position
  // 2; "1e5000" is well formed but too large and reports 7, one past its end. The 18- and 19-digit
  // cases need more precision than a double has, so passing through one would change them.
  struct Case {
    const char* text;
    bool ok;
    long double value;
  } floats[] = {{"1.5e3 ", true, 1500}, {"-.5", true, -0.5L}, {"7", true, 7},
                {"1,5", false, 2},     {".", false, 2},      {"1e", false, 3},
                {"1e5000", false, 7},  {"", false, 1},
                // whole numbers: the short way and the general one agree
                {"123456789012345678", true, 123456789012345678.0L}, {"-42", true, -42},
                {"+0042 ", true, 42}, {"1234567890123456789", true, 1234567890123456789.0L},
                {"0000000000000000000123", true, 123}, {"12a", false, 3}};
  for (const auto& c : floats) {
    long double value = -1;
    EXPECT_EQ(PStrToFloat(PStr(c.text), value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(NumberTexts, IntegerAndHexTexts) {
  struct Case {
    int32_t n;
    const char* grouped;
  } cases[] = {{1234567, "1,234,567"}, {-12345, "-12,345"}, {0, "0"}, {-1000, "-1,000"},
               {999, "999"}, {INT32_MIN, "-2,147,483,648"}};
  PStr text;
  // INT32_MIN is in the list because its positive counterpart does not fit into 32 bits.
  for (const auto& c : cases) {
    IntToGroupedText(c.n, text);
    EXPECT_EQ(text.View(), c.grouped);
  }
  IntToText(-42, text);
  EXPECT_EQ(text.View(), "-42");
  // The high word is the part before the point and the low word the thousandths, padded to three
  // digits: 35 becomes "035".
  WordToDecimalText((8u << 16) | 35, text);
  EXPECT_EQ(text.View(), "8.035");
  WordToDecimalText((8u << 16) | 900, text);
  EXPECT_EQ(text.View(), "8.900");
  WordToHex(0xBEEF, text);
  EXPECT_EQ(text.View(), "BEEF");
  LongToHex(0x0012ABCD, text);
  EXPECT_EQ(text.View(), "0012ABCD");
  PStr part;
  NumberTextIntPart(PStr("123.45"), part);
  EXPECT_EQ(part.View(), "123");
}

// Width 255 asks for no padding. A number that does not fit becomes asterisks, as 123456 in 5
// places, while separators are simply left out when only they lack room. Pad mode 2 puts zeros
// after the sign, so -12 in 6 places is "-00012". With 255 for both decimal counts just the needed
// digits are shown.
TEST_F(NumbersTest, FormatNumber) {
  struct Case {
    int width, minDec, maxDec;
    bool separators;
    int padMode;
    long double x;
    const char* text;
  } cases[] = {
      {255, 0, 2, true, 0, 1234567.5L, "1 234 567.5"},
      {5, 0, 0, false, 0, 123456, "*****"},
      {6, 0, 0, false, 2, -12, "-00012"},
      {8, 2, 2, false, 0, 3.14159L, "    3.14"},
      {255, 255, 255, false, 0, 1e-11L, "0"},
      {255, 255, 255, false, 0, 2.5L, "2.5"},
      {255, 2, 4, false, 0, 2, "2.00"},
      {255, 0, 2, true, 0, -1234, "-1 234"},
      {255, 0, 0, true, 0, 123, "123"},
      {7, 0, 0, true, 0, 1234567, "1234567"},  // no room left for separators
      // Never a negative zero.
      {255, 2, 2, false, 0, -0.004L, "0.00"},
      {255, 0, 0, false, 0, -0.4L, "0"},
      {6, 2, 2, false, 2, -0.001L, "000.00"},
      // Shown as RoundDecimals stores them, not by their binary view (2.67499999...).
      {255, 2, 2, false, 0, 2.675, "2.68"},
      {255, 2, 2, false, 0, 8194.785, "8194.79"},
      {255, 2, 2, false, 0, -1.015, "-1.02"},
  };
  PStr text;
  for (const auto& c : cases) {
    FormatNumber(c.width, c.minDec, c.maxDec, text, c.separators, c.padMode, c.x);
    EXPECT_EQ(text.View(), c.text) << static_cast<double>(c.x);
  }
  // Too large for plain digits, so the text falls back to exponent form; infinity has no digits at
  // all and gives an asterisk.
  FormatNumber(255, 0, 2, text, false, 0, 1e40L);
  EXPECT_NE(text.View().find('E'), std::string_view::npos);
  FormatNumber(255, 0, 2, text, false, 0, std::numeric_limits<long double>::infinity());
  EXPECT_EQ(text.View(), "*");
}

TEST_F(NumbersTest, SumsQuantitiesAndPricesFollowTheSettings) {
  // These are global settings; the fixture restores them after the test.
  NumberFormatSettings.switches = kNfZeroAsDash | kNfSepInSums | kNfKopecks;
  NumberFormatSettings.sumDigits = 12;
  NumberFormatSettings.priceDecimals = 2;
  PStr text;
  // A zero sum in 5 places shows its dash centred; width 255 gives the bare dash.
  FormatSumOrDash(5, 0, 0, text, 0);
  EXPECT_EQ(text.View(), "  -  ");
  FormatSumOrDash(255, 0, 0, text, 0);
  EXPECT_EQ(text.View(), "-");
  FormatKopecksWidth(255, text, 123456789);
  EXPECT_EQ(text.View(), "1 234 567.89");
  // The 4 extra places come from the switches: with all of them off, the width below is just
  // sumDigits.
  EXPECT_EQ(AmountFieldWidth(), 12 + 1 + 3);
  NumberFormatSettings.switches = 0;
  // 250 kopecks are 2.5 units and show as 3, whereas MoneyToKopecks would take a tie to even.
  FormatKopecksWidth(255, text, 250);  // whole units, halves away from zero
  EXPECT_EQ(text.View(), "3");
  FormatKopecksWidth(255, text, 0);
  EXPECT_EQ(text.View(), "0");
  EXPECT_EQ(AmountFieldWidth(), 12);
  // '@' fills the width with zeros, '$' with blanks.
  FormatAmount(6, 2, '@', text, 1.5L);
  EXPECT_EQ(text.View(), "001.50");
  FormatAmount(6, 2, '$', text, 1.5L);
  EXPECT_EQ(text.View(), "  1.50");
  // Quantity and unit come first, then a carriage return and the price. The unit is cut to three
  // letters.
  QtyAndPriceText(PStr("штук"_ru), text, 12.5L, 3);
  EXPECT_EQ(text.View(), "3 шту\r12.5"_ru);
  QtyAndPriceText(PStr("кг"_ru), text, 0, 0);
  EXPECT_EQ(text.View(), "-");
  // Here the price is derived: 1000 kopecks over 4 is 2.5, and no zero is added up to
  // priceDecimals.
  QtyPriceText(PStr(""), text, 1000, 4);
  EXPECT_EQ(text.View(), "4\r2.5");
  FormatQty(text, 1.0000004L);
  EXPECT_EQ(text.View(), "1");
  FormatSum(255, 2, text, -0.004L);
  EXPECT_EQ(text.View(), "0.00");
  FormatSum(255, 2, text, 2.675);
  EXPECT_EQ(text.View(), "2.68");
}

TEST_F(NumbersTest, SpreadsheetTexts) {
  char saved[8] = "";
  // The decimal sign is a user profile setting, so the old one is kept and the test writes its
  // own.
  GetProfileStringA("intl", "sDecimal", "", saved, sizeof saved);
  WriteProfileStringA("intl", "sDecimal", ",");
  PStr text("-1 234.25");
  NumberTextForSpreadsheet(text);
  EXPECT_EQ(text.View(), "-1234,25");
  // A lone dash, the text of a zero sum, has to reach the spreadsheet as a number.
  text = PStr("-");
  NumberTextForSpreadsheet(text);
  EXPECT_EQ(text.View(), "0");
  // Passing null removes the entry, which is right when there was none before.
  WriteProfileStringA("intl", "sDecimal", saved[0] ? saved : nullptr);
  text = PStr("a\"b");
  TextAsSpreadsheetFormula(text);
  EXPECT_EQ(text.View(), "=\"a\"\"b\"");
  text = PStr("1 2,3");
  RemoveGroupingChars(text);
  EXPECT_EQ(text.View(), "123");
}

TEST(Numbers, FloatErrorText) {
  char buffer[256] = "";
  FloatErrorText(buffer);
  EXPECT_STREQ(buffer, "Ошибка операции с плавающей точкой"_ru);
  // A null buffer has to be accepted without a write.
  FloatErrorText(nullptr);
}

TEST(ScanFormat, FieldsAreStoredOneAfterAnother) {
  // The fields lie packed without padding, so the offsets checked below depend on the sizes of all
  // fields before them.
  unsigned char buffer[600] = {};
  auto i32 = [&](int at) {
    int32_t v;
    // Copied with memcpy because a field can start at an unaligned offset, such as 258 below.
    std::memcpy(&v, buffer + at, 4);
    return v;
  };
  ASSERT_TRUE(ScanFormat(PStr("%i,%i"), PStr("10,20"), buffer));
  EXPECT_EQ(i32(0), 10);
  EXPECT_EQ(i32(4), 20);
  EXPECT_FALSE(ScanFormat(PStr("%i,%i"), PStr("10;20"), buffer));
  // %i refuses a number with trailing characters, while %l below takes 12 out of "12x".
  EXPECT_FALSE(ScanFormat(PStr("%i,%i"), PStr("1x,20"), buffer));
  ASSERT_TRUE(ScanFormat(PStr("r%ic%i:r%ic%i"), PStr("r1c2:r3c4"), buffer));
  EXPECT_EQ(i32(0), 1);
  EXPECT_EQ(i32(4), 2);
  EXPECT_EQ(i32(8), 3);
  EXPECT_EQ(i32(12), 4);
  // %d takes 2 bytes and %s 256, a length byte and room for 255 characters, so the %l value starts
  // at 2 + 256 = 258.
  ASSERT_TRUE(ScanFormat(PStr("%d;%s;%l%%"), PStr("70000;name;12x%"), buffer));
  int16_t d;
  std::memcpy(&d, buffer, 2);
  EXPECT_EQ(d, -1);  // out of the 16-bit range: invalid, never wrapped
  EXPECT_EQ(buffer[2], 4);
  EXPECT_EQ(std::string_view(reinterpret_cast<char*>(buffer + 3), 4), "name");
  EXPECT_EQ(i32(258), 12);
}

}  // namespace

// Money through every conversion, each by its own rule: kopecks and sums from
// quantity and price to even on the binary value, RoundDecimals and the places
// of shown and stored values halves away from zero, BCD to kopecks to even on
// the exact decimal; and random amounts through text and the engine unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "DbTestTable.h"
#include "dbengine/DbeFixture.h"
#include "core/Numbers.h"
#include "database/DbEngineCalls.h"

namespace {

using dbtest::DbTableTest;

// A table ID, MSUM (money of 20 digits, 2 places); a cursor on it.
DbeCursor* MakeMoneyTable(DbeDatabase* db, const char* name) {
  DbeTableDesc d;
  d.name = name;
  d.fields = {dbetest::Fld("ID", kFldInt32), dbetest::Fld("MSUM", kFldBcd, 20, 2)};
  EXPECT_EQ(DbeCreateTable(db, false, d), kDbeOk);
  DbeOpenArgs a;
  DbeCursor* c = nullptr;
  EXPECT_EQ(DbeOpenTable(db, name, a, &c), kDbeOk);
  return c;
}

std::string BcdText(const DbeBcd& b) {
  std::string t;
  EXPECT_EQ(DbeBcdToText(b, &t), kDbeOk);
  return t;
}

struct Half {
  const char* text;
  double x;
  Kopecks toEven;          // MoneyToKopecks, SumFromQtyPrice: the binary value to even
  long double rounded;     // RoundDecimals (2): halves away from zero
  const char* shown;       // FormatSum, DbeBcdFromText, a stored SQL value: as RoundDecimals
  Kopecks bcdKopecks;      // BcdToKopecks of the exact decimal: to even, rounded once
};
const Half kHalves[] = {
    {"0.005", 0.005, 1, 0.01L, "0.01", 0},  // the double is a little above the half
    {"0.125", 0.125, 12, 0.13L, "0.13", 12},
    {"2.675", 2.675, 267, 2.68L, "2.68", 268},  // the double is 2.67499999...
    {"8194.785", 8194.785, 819478, 8194.79L, "8194.79", 819478},
    {"1.015", 1.015, 101, 1.02L, "1.02", 102},
    {"-0.005", -0.005, -1, -0.01L, "-0.01", 0},
    {"0.1451", 0.1451, 15, 0.15L, "0.15", 15},  // once: not 0.145 and then 0.14
};

TEST_F(DbTableTest, HalvesFollowTheRuleOfEachConversion) {
  DbeCursor* c = MakeMoneyTable(db, "HALVES");
  ASSERT_TRUE(c);
  const TNumberFormatSettings saved = NumberFormatSettings;
  NumberFormatSettings.switches &= ~kNfSepInSums;
  int id = 0;
  for (const Half& h : kHalves) {
    SCOPED_TRACE(h.text);
    EXPECT_EQ(MoneyToKopecks(h.x), h.toEven);
    EXPECT_EQ(SumFromQtyPrice(1, h.x), h.toEven);
    EXPECT_EQ(RoundDecimals(2, h.x), h.rounded);
    PStr text;
    FormatSum(255, 2, text, h.x);
    EXPECT_EQ(text.View(), h.shown);
    DbeBcd exact, two;
    ASSERT_EQ(DbeBcdFromText(h.text, 32, 2, &two), kDbeOk);
    EXPECT_EQ(BcdText(two), h.shown);
    const char* point = strchr(h.text, '.');
    ASSERT_EQ(DbeBcdFromText(h.text, 32, static_cast<uint8_t>(strlen(point + 1)), &exact), kDbeOk);
    Kopecks k = -99;
    ASSERT_TRUE(BcdToKopecks(exact, k));
    EXPECT_EQ(k, h.bcdKopecks);
    // A value an SQL text gives the engine is stored by the same rule as it is shown.
    std::string sql = "INSERT INTO HALVES (ID, MSUM) VALUES (" + std::to_string(++id) + ", " + h.text + ")";
    ASSERT_EQ(DbeSqlExecDirect(db, sql.c_str(), nullptr), kDbeOk);
  }
  NumberFormatSettings = saved;
  std::vector<uint8_t> buf;
  ASSERT_TRUE(AllocRecordBuffer(c, buf));
  ASSERT_EQ(DbeSetToBegin(c), kDbeOk);
  for (const Half& h : kHalves) {
    ASSERT_EQ(DbeGetNextRecord(c, false, buf.data(), nullptr), kDbeOk);
    DbeBcd stored;
    bool blank = true;
    ASSERT_EQ(DbeGetField(c, 2, buf.data(), &stored, sizeof stored, &blank), kDbeOk);
    EXPECT_EQ(BcdText(stored), h.shown) << h.text;
  }
  DbeCloseCursor(c);
}

TEST(DbConversions, KopecksToFewerPlacesRoundOnceToEven) {
  struct Case {
    Kopecks value;
    uint8_t places;
    const char* text;
  } cases[] = {{1251, 0, "13"}, {1250, 0, "12"}, {1350, 0, "14"}, {-50, 0, "0"}, {-1251, 0, "-13"}, {1215, 1, "12.2"}};
  for (const Case& c : cases) {
    DbeBcd b;
    ASSERT_TRUE(KopecksToBcd(b, c.places, c.value));
    std::string text;
    ASSERT_EQ(DbeBcdToText(b, &text), kDbeOk);
    EXPECT_EQ(text, c.text) << c.value;
  }
}

// Random kopecks written as text, read back, stored in the engine and read again.
TEST_F(DbTableTest, RandomKopecksSurviveTextAndStorage) {
  constexpr int kCount = 100000;
  std::mt19937_64 random(20261214);
  std::vector<Kopecks> amounts(kCount);
  __int128 total = 0;
  for (Kopecks& k : amounts) {
    int digits = 1 + static_cast<int>(random() % 15);  // the whole exact range of 2 places
    Kopecks limit = 1;
    for (int i = 0; i < digits; ++i) limit *= 10;
    k = static_cast<Kopecks>(random() % static_cast<uint64_t>(limit));
    if (random() & 1) k = -k;
    total += k;
  }
  DbeCursor* c = MakeMoneyTable(db, "RANDOM");
  ASSERT_TRUE(c);
  std::vector<uint8_t> buf;
  ASSERT_TRUE(AllocRecordBuffer(c, buf));
  ASSERT_EQ(DbeAcqTableLock(c), kDbeOk);
  int32_t id = 0;
  for (Kopecks k : amounts) {
    PStr text;
    FormatNumber(255, 2, 2, text, false, 0, KopecksToAmount(k));
    long double parsed = 0;
    ASSERT_TRUE(PStrToFloat(text, parsed)) << text.View();
    Kopecks back = MoneyToKopecks(parsed);
    ASSERT_EQ(back, k) << text.View();
    DbeBcd bcd;
    ASSERT_TRUE(KopecksToBcd(bcd, 2, back));
    ++id;
    ASSERT_EQ(DbePutField(c, 1, buf.data(), &id), kDbeOk);
    ASSERT_EQ(DbePutField(c, 2, buf.data(), &bcd), kDbeOk) << k;
    ASSERT_EQ(DbeInsertRecord(c, false, buf.data()), kDbeOk);
  }
  ASSERT_EQ(DbeRelTableLock(c), kDbeOk);
  ASSERT_EQ(DbeSetToBegin(c), kDbeOk);
  for (Kopecks k : amounts) {
    ASSERT_EQ(DbeGetNextRecord(c, false, buf.data(), nullptr), kDbeOk);
    DbeBcd bcd;
    bool blank = true;
    ASSERT_EQ(DbeGetField(c, 2, buf.data(), &bcd, sizeof bcd, &blank), kDbeOk);
    Kopecks back = 0;
    ASSERT_TRUE(BcdToKopecks(bcd, back));
    ASSERT_EQ(back, k);
  }
  DbeCloseCursor(c);
  // Their SQL sum is the double nearest the exact total.
  DbeCursor* answer = nullptr;
  ASSERT_EQ(DbeSqlExecDirect(db, "SELECT SUM(MSUM) FROM RANDOM", &answer), kDbeOk);
  ASSERT_TRUE(AllocRecordBuffer(answer, buf));
  ASSERT_EQ(DbeGetNextRecord(answer, false, buf.data(), nullptr), kDbeOk);
  double sum = 0;
  ASSERT_EQ(DbeGetField(answer, 1, buf.data(), &sum, sizeof sum, nullptr), kDbeOk);
  bool negative = total < 0;
  unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(total) : total;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude);
  EXPECT_EQ(sum, strtod(((negative ? "-" : "") + digits + "e-2").c_str(), nullptr));
  DbeCloseCursor(answer);
}

}  // namespace

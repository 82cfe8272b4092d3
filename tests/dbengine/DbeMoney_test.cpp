// BCD money in storage: exact digit for digit within the exact range, refused
// beyond it; SQL writes rounded to the field's places; exact SQL sums.
#include "dbengine/DbeFixture.h"
#include "sqlite3.h"

using namespace dbetest;

namespace {

class MoneyTest : public DbeTest {
 protected:
  // T (or name): ID, MSUM of the given digits and places.
  DbeCursor* MakeMoney(int16_t digits, int16_t places, const char* name = "T") {
    DbeTableDesc d;
    d.name = name;
    d.fields = {Fld("ID", kFldInt32), Fld("MSUM", kFldBcd, digits, places)};
    EXPECT_EQ(DbeCreateTable(db, false, d), kDbeOk);
    return Open(name);
  }
  void Add(DbeCursor* c, int32_t id, const char* sum) {
    Rec r(c);
    r.Int(1, id).Money(2, sum);
    ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk) << sum;
  }
  std::string Sum(DbeCursor* c, int32_t id) {
    Rec r(c);
    DbeSetToBegin(c);
    while (DbeGetNextRecord(c, false, r.data(), nullptr) == kDbeOk)
      if (r.GetInt(1) == id) return r.GetMoney(2);
    return "?";
  }
  int Count(const char* sql) {
    DbeCursor* a = nullptr;
    EXPECT_EQ(DbeSqlExecDirect(db, sql, &a), kDbeOk) << sql;
    if (!a) return -1;
    Rec r(a);
    EXPECT_EQ(DbeGetNextRecord(a, false, r.data(), nullptr), kDbeOk);
    int n = r.GetInt(1);
    DbeCloseCursor(a);
    return n;
  }
};

TEST_F(MoneyTest, StoredDigitForDigitWithinTheExactRangeAndRefusedBeyond) {
  DbeCursor* c = MakeMoney(32, 2);
  struct Case { const char* value; DbeResult put; };
  const Case cases[] = {
      {"9999999999999.99", kDbeOk},  {"-9999999999999.99", kDbeOk}, {"1234567890123.45", kDbeOk},
      {"0.01", kDbeOk},              {"-0.01", kDbeOk},
      // 16 digits came back changed in the last one (99999999999999.98).
      {"99999999999999.99", kDbeErrInvalidParam}, {"10000000000000.00", kDbeErrInvalidParam},
  };
  int32_t id = 0;
  for (const Case& k : cases) {
    Rec r(c);
    DbeBcd b;
    ASSERT_EQ(DbeBcdFromText(k.value, 32, 2, &b), kDbeOk);
    r.Int(1, ++id);
    EXPECT_EQ(DbePutField(c, 2, r.data(), &b), k.put) << k.value;
    if (k.put == kDbeOk) {
      ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
      EXPECT_EQ(Sum(c, id), k.value);
    }
  }
  DbeCloseCursor(c);
}

// Every digit of the field filled, odd and even sizes, read back as stored.
TEST_F(MoneyTest, EveryDigitOfTheFieldReadsBack) {
  struct Case { int16_t digits, places; const char* value; };
  const Case cases[] = {{7, 2, "12345.67"}, {7, 2, "-0.05"},  {8, 2, "-123456.78"}, {15, 3, "999999999999.999"},
                        {15, 0, "100000000000001"}, {1, 0, "7"}, {5, 5, "0.12345"}, {20, 2, "0.00"}};
  int n = 0;
  for (const Case& k : cases) {
    std::string name = "M" + std::to_string(++n);
    DbeCursor* c = MakeMoney(k.digits, k.places, name.c_str());
    Add(c, 1, k.value);
    EXPECT_EQ(Sum(c, 1), k.value) << k.digits << "/" << k.places;
    DbeCloseCursor(c);
  }
}

TEST_F(MoneyTest, SqlWritesAreRoundedToTheFieldAndRefusedWhenTheyDoNotFit) {
  DbeCursor* c = MakeMoney(5, 2);
  Add(c, 1, "0.10");
  Add(c, 2, "100.00");
  // A computed value keeps only the field's places: 0.11, not 0.11000000000000001.
  ASSERT_EQ(DbeSqlExecDirect(db, "UPDATE T SET MSUM = MSUM * 1.1 WHERE ID = 1", nullptr), kDbeOk);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T WHERE MSUM = 0.11"), 1);
  EXPECT_EQ(Sum(c, 1), "0.11");
  ASSERT_EQ(DbeSqlExecDirect(db, "INSERT INTO T (ID, MSUM) VALUES (3, 2.675)", nullptr), kDbeOk);
  EXPECT_EQ(Sum(c, 3), "2.68");
  // Too large for 5 digits (read back blank before): the whole statement is refused.
  EXPECT_EQ(DbeSqlExecDirect(db, "UPDATE T SET MSUM = MSUM * 10000", nullptr), kDbeErrInvalidParam);
  EXPECT_EQ(Sum(c, 1), "0.11");
  EXPECT_EQ(Sum(c, 2), "100.00");
  EXPECT_EQ(DbeSqlExecDirect(db, "INSERT INTO T (ID, MSUM) VALUES (4, 'many')", nullptr), kDbeErrInvalidParam);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T"), 3);
  // Under a table write lock the refused statement leaves the batch's other writes.
  ASSERT_EQ(DbeAcqTableLock(c), kDbeOk);
  Add(c, 5, "5.00");
  EXPECT_EQ(DbeSqlExecDirect(db, "UPDATE T SET MSUM = 1000000 WHERE ID = 5", nullptr), kDbeErrInvalidParam);
  ASSERT_EQ(DbeRelTableLock(c), kDbeOk);
  EXPECT_EQ(Sum(c, 5), "5.00");
  DbeCloseCursor(c);
}

// A money literal of an SQL text is the decimal it spells, rounded as a
// record's money is: both paths store the same value or both refuse it.
TEST_F(MoneyTest, SqlMoneyLiteralsRoundAsRecordsDo) {
  DbeCursor* c = MakeMoney(20, 2);
  struct Case { const char* literal; const char* stored; const char* plain = nullptr; };  // stored nullptr: refused
  const Case cases[] = {
      // The nearest double is 9999999999999.994...: as a double it rounded into the range.
      {"9999999999999.995", nullptr}, {"-9999999999999.995", nullptr}, {"9999999999999.994", "9999999999999.99"},
      {"-9999999999999.985", "-9999999999999.99"}, {"1.005", "1.01"}, {"-0.005", "-0.01"},
      {"0.1234567890123456789", "0.12"}, {"1.2345e3", "1234.50", "1234.5"}, {"125E-2", "1.25", "1.25"}, {"7", "7.00"},
  };
  int32_t id = 0;
  for (const Case& k : cases) {
    DbeResult want = k.stored ? kDbeOk : kDbeErrInvalidParam;
    // The record path.
    Rec r(c);
    DbeBcd b;
    ASSERT_EQ(DbeBcdFromText(k.plain ? k.plain : k.literal, 32, 2, &b), kDbeOk) << k.literal;
    EXPECT_EQ(DbePutField(c, 2, r.data(), &b), want) << "record " << k.literal;
    // Inserted, and set over a stored value, by SQL.
    std::string lit = k.literal, minus = lit[0] == '-' ? "- " + lit.substr(1) : lit;
    std::string insert = "INSERT INTO T (ID, MSUM) VALUES (" + std::to_string(++id) + ", " + lit + ")";
    EXPECT_EQ(DbeSqlExecDirect(db, insert.c_str(), nullptr), want) << insert;
    Add(c, ++id, "3.00");
    std::string update = "UPDATE T SET MSUM = " + minus + " WHERE ID = " + std::to_string(id);
    EXPECT_EQ(DbeSqlExecDirect(db, update.c_str(), nullptr), want) << update;
    EXPECT_EQ(Sum(c, id - 1), k.stored ? k.stored : "?") << insert;
    EXPECT_EQ(Sum(c, id), k.stored ? k.stored : "3.00") << update;
  }
  DbeCloseCursor(c);
}

TEST_F(MoneyTest, AStoredValueThatDoesNotFitIsReportedNotBlank) {
  DbeCursor* c = MakeMoney(20, 2);
  Add(c, 1, "1.00");
  DbeCloseCursor(c);
  // A damaged or foreign file: written past the engine.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(File("T.DB").c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "UPDATE data SET MSUM = 1e20", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  c = Open("T");
  Rec r(c);
  EXPECT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeErrCorrupt);
  DbeCloseCursor(c);
}

TEST_F(MoneyTest, SumsAreTheDecimalsSumNotTheDoublesSum) {
  DbeCursor* c = MakeMoney(20, 2);
  Add(c, 1, "0.10");
  Add(c, 2, "0.20");
  Add(c, 3, "5.00");
  DbeCloseCursor(c);
  DbeCursor* a = nullptr;
  ASSERT_EQ(DbeSqlExecDirect(db, "SELECT SUM(MSUM) FROM T WHERE ID < 3", &a), kDbeOk);
  Rec r(a);
  ASSERT_EQ(DbeGetNextRecord(a, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(r.GetFloat(1), 0.3);  // the doubles add up to 0.30000000000000004
  DbeCloseCursor(a);
  EXPECT_EQ(Count("SELECT SUM(ID) FROM T"), 6);  // whole numbers stay whole
}

}  // namespace

/*
 * Checks how a journal filter becomes an SQL condition, and which operations the journal then
 * shows. The JournalFilterSql tests need no database: they pass a filter through Build and compare
 * the condition text and its flags with what is expected, an array of dates and numbers standing
 * for the journal where journal numbers are used. The JournalQueryTest ones store real operations
 * and read them back through the filtered view. They share the global HozOpFilter, which points to
 * the fixture's own filter, so a test changes that member first and calls Shown afterwards.
 */
#include "accounting/JournalQuery.h"

#include <gtest/gtest.h>

#include <vector>

#include "HozOpTest.h"
#include "ModalScript.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/DbEngineCalls.h"

using trw::UiText;

namespace {

// The date literal as a condition holds it, quotes included. The database layer spells it, so the
// expected texts do not depend on that spelling.
std::string Date(DayNum day) {
  PStr text;
  GetDbDateOrder(day, text);
  return "'" + std::string(text.View()) + "'";
}

// A journal of (date, number in date) by 0-based position.
struct Journal {
  // Kept in order of date, then number. Position i is journal number i + 1.
  std::vector<std::pair<DayNum, int32_t>> ops;
  // The reader keeps a pointer to this journal, which must therefore outlive it. Outside the
  // journal it returns false and leaves both outputs as they were.
  TJournalEdgeReader Reader() {
    return [this](int32_t position, DayNum& date, int32_t& num) {
      if (position < 0 || position >= int32_t(ops.size())) return false;
      date = ops[position].first;
      num = ops[position].second;
      return true;
    };
  }
};

struct Built {
  bool ok = false, entries = false, slow = false;
  std::string text;
};

// Without a journal the count is 0 and the reader is empty, which suits filters that set no
// journal numbers.
Built Build(const THozOpFilter& f, Journal* journal = nullptr) {
  Built b;
  int32_t count = journal ? int32_t(journal->ops.size()) : 0;
  b.ok = JournalFilterToSqlOf(&f, count, journal ? journal->Reader() : TJournalEdgeReader(), b.text, b.entries,
                              b.slow);
  return b;
}

// The flags have to be set: a filter with its default ones is refused, as
// InvertedWithEntriesIsSlow checks.
THozOpFilter On() {
  THozOpFilter f;
  f.Flags = hfEnabled | hfReports;
  return f;
}

// A star turns the comparison from = into LIKE, and semicolons separate alternatives joined by OR.
// Sums are typed in hundredths, so 150 becomes 1.5. Conditions on p, the entries, must also set
// the entries flag, because the SELECT joins that table only then. A list of separators alone
// gives 1=0, while a filter with nothing set gives an empty text and still succeeds.
TEST(JournalFilterSql, TextConditionsOfEachKind) {
  struct Case {
    const char* name;
    void (*set)(THozOpFilter&);
    const char* condition;
    bool entries;
  } cases[] = {
      {"content word between stars, upper case",
       [](THozOpFilter& f) { f.ContentPattern = PStr("*word*"), f.Flags |= hfIgnoreCase; },
       "UPPER(h.\"MCOMMENT\") LIKE '%WORD%' ESCAPE '\\'", false},
      {"document typed exactly", [](THozOpFilter& f) { f.DocumentPattern = PStr("N 5"); }, "h.\"DOCUMENT\"='N 5'",
       false},
      {"two work places", [](THozOpFilter& f) { f.WorkPlacePattern = PStr("3;5"); },
       "(h.\"WORK_PLACE\"=3 OR h.\"WORK_PLACE\"=5)", false},
      {"work-place pattern", [](THozOpFilter& f) { f.WorkPlacePattern = PStr("1*"); },
       "CAST(h.\"WORK_PLACE\" AS CHARACTER(10)) LIKE '1%' ESCAPE '\\'", false},
      {"mask for either side, two elements", [](THozOpFilter& f) { f.CorrPattern = PStr("60;51"); },
       "((p.\"DEBIT\"='60' OR p.\"CREDIT\"='60') OR (p.\"DEBIT\"='51' OR p.\"CREDIT\"='51'))", true},
      {"debit and credit masks", [](THozOpFilter& f) { f.DebitPattern = PStr("60*"), f.CreditPattern = PStr("51"); },
       "p.\"DEBIT\" LIKE '60%' ESCAPE '\\' AND p.\"CREDIT\"='51'", true},
      {"sum from 0 only", [](THozOpFilter& f) { f.SumFrom = 0; }, "p.\"MSUM\">=0", true},
      {"sum range in roubles", [](THozOpFilter& f) { f.SumFrom = 150, f.SumTo = 1234567; },
       "p.\"MSUM\">=1.5 AND p.\"MSUM\"<=12345.67", true},
      {"switch-off choice 2", [](THozOpFilter& f) { f.EntryState = 2; }, "h.\"FROZEN\" IN ('H','N')", false},
      {"switch-off choice 5", [](THozOpFilter& f) { f.EntryState = 5; }, "h.\"FROZEN\" IN ('A')", false},
      {"inverted content", [](THozOpFilter& f) { f.ContentPattern = PStr("x"), f.Flags |= hfInvert; },
       "NOT (h.\"MCOMMENT\"='x')", false},
      {"inverted content and state",
       [](THozOpFilter& f) { f.ContentPattern = PStr("x"), f.EntryState = 3, f.Flags |= hfInvert; },
       "NOT (h.\"MCOMMENT\"='x' AND h.\"FROZEN\" IN ('H'))", false},
      {"a list of no element matches nothing", [](THozOpFilter& f) { f.DocumentPattern = PStr(";;"); }, "1=0",
       false},
      {"nothing set", [](THozOpFilter&) {}, "", false},
  };
  for (const Case& c : cases) {
    // A fresh filter for each case, so no condition carries over from the one before.
    THozOpFilter f = On();
    c.set(f);
    Built b = Build(f);
    EXPECT_TRUE(b.ok) << c.name;
    EXPECT_FALSE(b.slow) << c.name;
    EXPECT_EQ(b.text, c.condition) << c.name;
    EXPECT_EQ(b.entries, c.entries) << c.name;
  }
}

// A full date is compared as a date, but one with a star has to be compared as text, hence the
// CAST.
TEST(JournalFilterSql, DateListAndBadValues) {
  DayNum day = EncodeDayNum(15, 2, 2026);
  THozOpFilter f = On();
  f.DatePattern = PStr("15.02.2026;*.03.2026");
  Built b = Build(f);
  ASSERT_TRUE(b.ok);
  EXPECT_EQ(b.text, "(h.\"MDATE\"=" + Date(day) +
                        " OR CAST(h.\"MDATE\" AS CHARACTER(10)) LIKE '%.03.2026' ESCAPE '\\')");

  // Work places go into the condition as bare numbers, without quotes, so text that is no number
  // is refused rather than quoted. Of the list "2;x*" only the faulty element is shown.
  struct Bad {
    const char* date;
    const char* work;
    std::string shown;
  } bad[] = {
      {"31.02.2026", "*", UiText(14638)},
      {"*", "1) OR (1=1", std::string("Недопустимый шаблон 1) OR (1=1"_ru)},
      {"*", "2;x*", std::string("Недопустимый шаблон x*"_ru)},
  };
  for (const Bad& c : bad) {
    THozOpFilter g = On();
    g.DatePattern = PStr(c.date);
    g.WorkPlacePattern = PStr(c.work);
    TModalRecorder modal;
    EXPECT_FALSE(Build(g).ok) << c.work;
    ASSERT_EQ(modal.Shown().size(), 1u) << c.work;
    EXPECT_EQ(modal.Last().text, c.shown);
  }
}

// A typed quote is doubled everywhere. Percent, underscore and backslash are escaped only under
// LIKE, where they would have a meaning of their own: in *100%* the outer stars become % and the
// typed percent becomes \%, giving '%100\%%'.
TEST(JournalFilterSql, HostileTextsStayValues) {
  struct Case {
    const char* typed;
    const char* condition;
  } cases[] = {
      {"') OR 1=1 --", "h.\"MCOMMENT\"=''') OR 1=1 --'"},
      {"*') OR 1=1 --*", "h.\"MCOMMENT\" LIKE '%'') OR 1=1 --%' ESCAPE '\\'"},
      {"*100%*", "h.\"MCOMMENT\" LIKE '%100\\%%' ESCAPE '\\'"},
      {"a_b*", "h.\"MCOMMENT\" LIKE 'a\\_b%' ESCAPE '\\'"},
      {"*\\*", "h.\"MCOMMENT\" LIKE '%\\\\%' ESCAPE '\\'"},
      {"\"'\"", "h.\"MCOMMENT\"='\"''\"'"},
  };
  for (const Case& c : cases) {
    THozOpFilter f = On();
    f.ContentPattern = PStr(c.typed);
    Built b = Build(f);
    EXPECT_TRUE(b.ok) << c.typed;
    EXPECT_EQ(b.text, c.condition) << c.typed;
  }
}

// NOT over joined rows would ask for an operation with some other entry, not for one without such
// an entry: with debits 60 and 62, the second row would let the operation through. So the build
// succeeds with slow set and no text at all, even for the content condition.
TEST(JournalFilterSql, InvertedWithEntriesIsSlow) {
  THozOpFilter f = On();
  f.Flags |= hfInvert;
  f.DebitPattern = PStr("60");
  f.ContentPattern = PStr("x");
  Built b = Build(f);
  EXPECT_TRUE(b.ok);
  EXPECT_TRUE(b.slow);
  EXPECT_TRUE(b.entries);
  EXPECT_EQ(b.text, "");

  THozOpFilter off;
  off.ContentPattern = PStr("x");
  EXPECT_FALSE(Build(off).ok);
  EXPECT_FALSE(JournalFilterToSqlOf(nullptr, 0, {}, b.text, b.entries, b.slow));
}

TEST(JournalFilterSql, JournalNumbersBecomeDateBounds) {
  DayNum d1 = EncodeDayNum(10, 1, 2026), d2 = EncodeDayNum(20, 1, 2026), d3 = EncodeDayNum(1, 2, 2026);
  Journal j;
  // Numbers within a date start again from 0. Journal number 5 is position 4, that is number 2 of
  // d1; journal number 9 is position 8, number 0 of d2.
  j.ops = {{d1 - 1, 0}, {d1 - 1, 1}, {d1, 0}, {d1, 1}, {d1, 2}, {d1, 3},
           {d1 + 3, 0}, {d1 + 3, 1}, {d2, 0}, {d2, 1}, {d3, 0}, {d3, 1}};
  struct Case {
    // Both ends are inclusive and count from 1. Dates strictly inside the edges pass whole; only
    // an edge's own date is also tested by NUMINDATE.
    int32_t from, to;
    std::string condition;
  } cases[] = {
      // Numbers 5 to 9: the third of d1 and the first of d2.
      {5, 9,
       "(h.\"MDATE\">=" + Date(d1 + 1) + " OR (h.\"MDATE\"=" + Date(d1) + " AND h.\"NUMINDATE\">=2)) AND (h.\"MDATE\"<=" +
           Date(d2 - 1) + " OR (h.\"MDATE\"=" + Date(d2) + " AND h.\"NUMINDATE\"<=0))"},
      // A first edge that is the first of its date needs no number.
      {3, kHozNumNoTo, "h.\"MDATE\">=" + Date(d1)},
      {kHozNumNoFrom, 12, ""},
      {1, 11, "(h.\"MDATE\"<=" + Date(d3 - 1) + " OR (h.\"MDATE\"=" + Date(d3) + " AND h.\"NUMINDATE\"<=0))"},
      // Past the end: nothing can match.
      {20, kHozNumNoTo, "1=0"},
  };
  for (const Case& c : cases) {
    THozOpFilter f = On();
    f.NumberFrom = c.from;
    f.NumberTo = c.to;
    Built b = Build(f, &j);
    EXPECT_TRUE(b.ok) << c.from << ".." << c.to;
    EXPECT_EQ(b.text, c.condition) << c.from << ".." << c.to;
  }

  // A date range that ends before the first edge excludes everything.
  THozOpFilter f = On();
  f.Flags |= hfDateRange;
  f.DateFrom = d1 - 5;
  f.DateTo = d1 - 1;
  f.NumberFrom = 5;
  TJournalBounds bounds;
  EXPECT_TRUE(JournalBoundsOf(f, int32_t(j.ops.size()), j.Reader(), bounds));
  EXPECT_FALSE(bounds.firstEdge);
  // An empty range is told by from being later than to; the call itself still succeeds.
  EXPECT_GT(bounds.from, bounds.to);
  // A date range tighter than the edges drops them.
  f.DateFrom = d1 + 3;
  f.DateTo = d1 + 3;
  f.NumberTo = 10;
  // Numbers 5 and 10 fall on d1 and d2, both outside the single day d1 + 3, so the dates alone
  // decide.
  EXPECT_TRUE(JournalBoundsOf(f, int32_t(j.ops.size()), j.Reader(), bounds));
  EXPECT_FALSE(bounds.firstEdge);
  EXPECT_FALSE(bounds.lastEdge);
  EXPECT_EQ(bounds.from, d1 + 3);
  EXPECT_EQ(bounds.to, d1 + 3);
}

// The filter's SELECT run on the journal: typed texts match only themselves.
class JournalQueryTest : public hozoptest::HozOpTest {
 protected:
  THozOpFilter filter;
  void SetUp() override {
    HozOpTest::SetUp();
    filter.Flags = hfEnabled | hfReports;
    // Only the address is stored, so later changes to the member take effect without setting it
    // again.
    HozOpFilter = &filter;
  }
  void TearDown() override {
    // The filter dies with the fixture, and the global must not go on pointing to it.
    HozOpFilter = nullptr;
    HozOpTest::TearDown();
  }
  // Contents of the operations the filtered journal shows.
  std::vector<std::string> Shown() {
    // Prepared on each call, because tests change the filter between calls.
    EXPECT_TRUE(PrepareFilter(HozOpDb));
    std::vector<std::string> out;
    for (int32_t i = 0; i < GetViewCount(HozOpDb); ++i) {
      std::unique_ptr<TDbRecord> r(GetRecordAt(HozOpDb, i, kReadNoEntries));
      if (r) out.push_back(hozoptest::ContentOf(static_cast<THozOpRec*>(r.get())));
    }
    return out;
  }
};

TEST_F(JournalQueryTest, HostileTextsAreMatchedLiterally) {
  // The pairs differ just where a wildcard would match: an unescaped % in "*%*" would show all
  // seven, and an unescaped _ would do the same in "*_*".
  const char* contents[] = {"100% paid", "1000 paid", "a_b", "axb", "it's", "') OR 1=1 --", "plain"};
  for (const char* c : contents) Append(Day(1), {{"60", "51", 100}}, c);
  using V = std::vector<std::string>;
  struct Case {
    const char* typed;
    V shown;
  } cases[] = {
      {"*%*", {"100% paid"}},
      {"a_b", {"a_b"}},
      {"*_*", {"a_b"}},
      {"it's", {"it's"}},
      {"*'*", {"it's", "') OR 1=1 --"}},
      {"') OR 1=1 --", {"') OR 1=1 --"}},
      {"*') OR 1=1 --*", {"') OR 1=1 --"}},
      {"\"*", {}},
  };
  for (const Case& c : cases) {
    filter.ContentPattern = PStr(c.typed);
    EXPECT_EQ(Shown(), c.shown) << c.typed;
  }
}

TEST_F(JournalQueryTest, NumbersDatesAndEntriesSelectOperations) {
  // Journal numbers 1..6: two on day 1, three on day 2, one on day 3.
  Append(Day(1), {{"60", "51", 100}}, "n1");
  Append(Day(1), {{"60", "51", 200}}, "n2");
  Append(Day(2), {{"62", "51", 300}}, "n3");
  Append(Day(2), {{"60", "50", 400}}, "n4");
  Append(Day(2), {{"60", "51", 500}, {"62", "50", 50}}, "n5");
  Append(Day(3), {{"10", "60", 600}}, "n6");
  using V = std::vector<std::string>;
  // The range cuts into both days: n2 is the second operation of day 1 and n4 the second of day 2.
  filter.NumberFrom = 2;
  filter.NumberTo = 4;
  EXPECT_EQ(Shown(), (V{"n2", "n3", "n4"}));
  filter.NumberFrom = kHozNumNoFrom;
  filter.NumberTo = kHozNumNoTo;
  filter.CorrPattern = PStr("62;10");
  EXPECT_EQ(Shown(), (V{"n3", "n5", "n6"}));  // one row per operation
  // A lone star lifts the condition.
  filter.CorrPattern = PStr("*");
  // The bound is inclusive, so n4 passes with exactly 400. One entry is enough: n5 passes by its
  // 500 although its other entry is 50.
  filter.SumFrom = 400;
  EXPECT_EQ(Shown(), (V{"n4", "n5", "n6"}));
  // The entry conditions are cleared before inverting, since an inverted filter that has them gets
  // no SQL condition.
  filter.SumFrom = kHozSumNoFrom;
  filter.Flags |= hfInvert;
  filter.ContentPattern = PStr("n2;n5");
  EXPECT_EQ(Shown(), (V{"n1", "n3", "n4", "n6"}));
}

TEST_F(JournalQueryTest, TheSelectJoinsEntriesOnlyWhenAsked) {
  std::string text;
  // Starts as true, so the check below proves that the call clears it.
  bool slow = true;
  filter.ContentPattern = PStr("x");
  ASSERT_TRUE(BuildJournalQuery(HozOpDb, text, slow));
  EXPECT_FALSE(slow);
  EXPECT_EQ(text,
            "SELECT h.\"MDATE\",h.NUMINDATE,h.OPER_NUMB,h.MCOMMENT,h.WORK_PLACE FROM HOZOP h WHERE "
            "h.\"MCOMMENT\"='x' ORDER BY h.MDATE,h.NUMINDATE");
  // The join yields a row for each matching entry, so the SELECT needs DISTINCT to keep one row
  // per operation.
  filter.DebitPattern = PStr("60");
  ASSERT_TRUE(BuildJournalQuery(HozOpDb, text, slow));
  EXPECT_EQ(text,
            "SELECT DISTINCT h.\"MDATE\",h.NUMINDATE,h.OPER_NUMB,h.MCOMMENT,h.WORK_PLACE FROM HOZOP h JOIN PROVOD p "
            "ON h.OPER_NUMB=p.OPER_NUMB WHERE h.\"MCOMMENT\"='x' AND p.\"DEBIT\"='60' ORDER BY h.MDATE,h.NUMINDATE");
  filter.Flags = 0;
  EXPECT_FALSE(BuildJournalQuery(HozOpDb, text, slow));
}

// A date's place with the filter on is its place among the operations shown.
TEST_F(JournalQueryTest, APlaceByDateIsCountedInTheFilteredJournal) {
  Append(Day(1), {{"60", "51", 100}}, "x1");
  Append(Day(2), {{"60", "51", 100}}, "y2");
  Append(Day(3), {{"60", "51", 100}}, "x3");
  Append(Day(4), {{"60", "51", 100}}, "x4");
  filter.ContentPattern = PStr("x*");
  // Shown also prepares the filter, which the place lookups below rely on.
  ASSERT_EQ(Shown(), (std::vector<std::string>{"x1", "x3", "x4"}));
  ASSERT_TRUE(IsFilterActive(HozOpDb));
  EXPECT_EQ(FindViewPosByDate(HozOpDb, Day(1)), 0);
  // Day 2 has only the hidden y2, so its place is that of the next operation shown, x3.
  EXPECT_EQ(FindViewPosByDate(HozOpDb, Day(2)), 1);
  EXPECT_EQ(FindViewPosByDate(HozOpDb, Day(3)), 1);
  EXPECT_EQ(FindViewPosByDate(HozOpDb, Day(4)), 2);
  // A date after the last operation gives the count of those shown.
  EXPECT_EQ(FindViewPosByDate(HozOpDb, Day(5)), 3);
}

}  // namespace

// The filter of operations: which operations pass (a table of cases), its
// defaults, and its stream forms of versions 2, 5 and 7, where a bound an old
// file never set is no bound.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "accounting/HozOp.h"
#include "accwindows/HozOpFilter.h"
#include "core/Text1251.h"
#include "core/VectorStream.h"
#include <cstring>
#include <tuple>

namespace {

// The month and year default to March 2026, so Day(10) is 10 March 2026 and falls inside the
// period that Defaults() sets.
DayNum Day(int d, int m = 3, int y = 2026) { return EncodeDayNum(d, m, y); }

// An operation in plain values, which Make turns into a record. Left as it is, it passes the
// default filter, so a case changes just the field it is about.
struct Op {
  DayNum date = Day(10);
  const char* content = "abab";
  const char* document = "";
  uint8_t workPlace = 1;
  // Each tuple is debit, credit, sum in kopecks and whether the entry is switched off; 10000 is
  // 100.00.
  std::vector<std::tuple<const char*, const char*, Kopecks, bool>> entries{{"60", "51", 10000, false}};
};

// The caller owns the returned record. Entries are inserted in the order listed, and an empty list
// gives an operation without entries.
std::unique_ptr<THozOpRec> Make(const Op& o) {
  std::unique_ptr<THozOpRec> op(NewHozOpRec(o.date));
  SetHeapPStr(op->Content, PStr(o.content));
  SetDocumentText(op.get(), PStr(o.document).b);
  op->WorkPlace = o.workPlace;
  for (auto& [d, c, sum, off] : o.entries) {
    TProvRec* e = NewProvRec();
    e->Debit = PStr(d);
    e->Credit = PStr(c);
    e->Sum = sum;
    e->Flags = off ? kProvSwitchedOff : 0;
    op->Entries->Insert(e);
  }
  return op;
}

struct Case {
  const char* name;
  // A plain function pointer, so the lambdas in the table can't capture anything; each gets the
  // filter already reset and changes it in place.
  void (*set)(THozOpFilter&);
  Op op;
  // Counted from 0, while the filter's numbers count from 1: position 4 is number 5, so it passes
  // 5 to 5 and fails a lower bound of 6.
  int32_t position;
  bool passes;
};

THozOpFilter Defaults() {
  THozOpFilter f;
  ResetHozOpFilter(f, Day(1, 1), Day(1, 4), Day(15, 3));
  return f;
}

}  // namespace

TEST(HozOpFilter, Matches) {
  const Op plain;
  Op noEntries;
  noEntries.entries.clear();
  Op late;
  // Past the default upper date of 1 January 2027, so hfDateRange alone decides whether it passes.
  late.date = Day(1, 1, 2030);
  Op allOff;
  allOff.entries = {{"60", "51", 100, true}, {"62", "50", 5, true}};
  Op partOff;
  // Also used by the last case: debit 60 is on the first entry and credit 50 on the second, so
  // each pattern finds an entry but no single entry meets both.
  partOff.entries = {{"60", "51", 100, true}, {"62", "50", 5, false}};
  auto wp = [](uint8_t n) {
    Op o;
    o.workPlace = n;
    return o;
  };
  auto content = [](const char* text) {
    Op o;
    o.content = text;
    return o;
  };
  // Patterns separated by a semicolon are alternatives, and the work place is compared as text:
  // "10*;20*" takes 10, 101 and 20 but not 2. Sum and number bounds include their ends. Once a sum
  // bound is set, some entry has to lie within it, which is why an operation without entries fails
  // even with a lower bound of 0.
  const Case cases[] = {
      {"defaults pass", [](THozOpFilter&) {}, plain, 0, true},
      {"invert alone rejects", [](THozOpFilter& f) { f.Flags = hfInvert; }, plain, 0, false},
      {"sum bound rejects no entries", [](THozOpFilter& f) { f.SumFrom = 0; }, noEntries, 0, false},
      {"sum bound passes an entry in it", [](THozOpFilter& f) { f.SumFrom = 10000; f.SumTo = 10000; }, plain, 0, true},
      {"sum bound rejects entries outside", [](THozOpFilter& f) { f.SumTo = 9999; }, plain, 0, false},
      {"date range off passes outside", [](THozOpFilter&) {}, late, 0, true},
      {"date range on rejects outside", [](THozOpFilter& f) { f.Flags = hfDateRange; }, late, 0, false},
      {"date range includes its last day", [](THozOpFilter& f) { f.Flags = hfDateRange; f.DateTo = Day(10); }, plain,
       0, true},
      {"work place 10", [](THozOpFilter& f) { f.WorkPlacePattern = PStr("10*;20*"); }, wp(10), 0, true},
      {"work place 101", [](THozOpFilter& f) { f.WorkPlacePattern = PStr("10*;20*"); }, wp(101), 0, true},
      {"work place 20", [](THozOpFilter& f) { f.WorkPlacePattern = PStr("10*;20*"); }, wp(20), 0, true},
      {"work place 2", [](THozOpFilter& f) { f.WorkPlacePattern = PStr("10*;20*"); }, wp(2), 0, false},
      {"a*b misses abab", [](THozOpFilter& f) { f.ContentPattern = PStr("a*b"); }, plain, 0, false},
      {"a*b takes ab", [](THozOpFilter& f) { f.ContentPattern = PStr("a*b"); }, content("ab"), 0, true},
      {"separators alone match nothing", [](THozOpFilter& f) { f.ContentPattern = PStr(";"); }, plain, 0, false},
      {"case kept", [](THozOpFilter& f) { f.ContentPattern = PStr("ABAB"); }, plain, 0, false},
      {"case ignored", [](THozOpFilter& f) { f.ContentPattern = PStr("ABAB"); f.Flags = hfIgnoreCase; }, plain, 0,
       true},
      {"number in range", [](THozOpFilter& f) { f.NumberFrom = 5; f.NumberTo = 5; }, plain, 4, true},
      {"number below range", [](THozOpFilter& f) { f.NumberFrom = 6; }, plain, 4, false},
      {"invert covers the number", [](THozOpFilter& f) { f.NumberFrom = 6; f.Flags = hfInvert; }, plain, 4, true},
      {"all off, choice all off", [](THozOpFilter& f) { f.EntryState = 5; }, allOff, 0, true},
      {"all off, choice none off", [](THozOpFilter& f) { f.EntryState = 1; }, allOff, 0, false},
      {"part off, choice part or all", [](THozOpFilter& f) { f.EntryState = 4; }, partOff, 0, true},
      {"part off, choice none or part", [](THozOpFilter& f) { f.EntryState = 2; }, partOff, 0, true},
      {"debit pattern", [](THozOpFilter& f) { f.DebitPattern = PStr("6*"); }, plain, 0, true},
      {"debit pattern misses", [](THozOpFilter& f) { f.DebitPattern = PStr("7*"); }, plain, 0, false},
      {"correspondent on the credit side", [](THozOpFilter& f) { f.CorrPattern = PStr("51"); }, plain, 0, true},
      {"correspondent missing", [](THozOpFilter& f) { f.CorrPattern = PStr("52"); }, plain, 0, false},
      {"one entry must pass every test",
       [](THozOpFilter& f) { f.DebitPattern = PStr("60"); f.CreditPattern = PStr("50"); }, partOff, 0, false},
  };
  for (const Case& c : cases) {
    // A fresh filter for each case, so the order of the table doesn't matter and no setting leaks
    // into the next row.
    THozOpFilter f = Defaults();
    c.set(f);
    auto op = Make(c.op);
    EXPECT_EQ(HozOpFilterMatches(f, op.get(), c.position), c.passes) << c.name;
  }
}

TEST(HozOpFilter, DefaultsSpanThePeriodAndTheYear) {
  THozOpFilter f;
  // The start moves back to 1 January of its year, 2025. The end, 1 April 2027, is already later
  // than 1 January 2027 and stays.
  ResetHozOpFilter(f, Day(1, 10, 2025), Day(1, 4, 2027), Day(15, 3, 2026));
  EXPECT_EQ(f.DateFrom, Day(1, 1, 2025));
  EXPECT_EQ(f.DateTo, Day(1, 4, 2027));
  // The same filter is reset again, so values from the first call must not survive. Here the
  // period ends within 2026, and the upper date is extended to 1 January 2027.
  ResetHozOpFilter(f, Day(1, 1, 2026), Day(1, 4, 2026), Day(15, 3, 2026));
  EXPECT_EQ(f.DateFrom, Day(1, 1, 2026));
  EXPECT_EQ(f.DateTo, Day(1, 1, 2027));
  EXPECT_EQ(f.SumFrom, kHozSumNoFrom);
  EXPECT_EQ(f.NumberTo, kHozNumNoTo);
  EXPECT_EQ(std::string(f.ContentPattern.View()), "*");
  EXPECT_EQ(f.Flags, 0);
}

namespace {
void Put(std::vector<unsigned char>& b, const void* p, size_t n) {
  auto c = static_cast<const unsigned char*>(p);
  b.insert(b.end(), c, c + n);
}
// Callers name T because it sets the width in the stream: a bare 0 would be an int and add four
// bytes where a date takes two, shifting every later field.
template <class T>
void PutValue(std::vector<unsigned char>& b, T v) {
  Put(b, &v, sizeof v);
}
// A length byte and then the text without padding, so the text must not exceed 255 characters.
void PutShort(std::vector<unsigned char>& b, const char* s) {
  b.push_back(uint8_t(strlen(s)));
  Put(b, s, strlen(s));
}
// The size includes the length byte: a field of 50 holds up to 49 characters, and the rest is
// filled with zeros. A longer text would not fit the buffer.
void PutFixed(std::vector<unsigned char>& b, const char* s, size_t size) {
  std::vector<unsigned char> field(size, 0);
  field[0] = uint8_t(strlen(s));
  memcpy(field.data() + 1, s, strlen(s));
  Put(b, field.data(), size);
}
}  // namespace

TEST(HozOpFilter, StreamVersionsTwoFiveAndSeven) {
  THozOpFilter f;
  THozOpFilterFile file;
  std::vector<unsigned char> v2;
  PutValue<uint16_t>(v2, 0);
  PutValue<uint16_t>(v2, 0);
  PutFixed(v2, "rent*", 50);
  PutFixed(v2, "60", 13);
  PutFixed(v2, "51", 13);
  // The date range is switched on although both dates are 0. If those were taken as real bounds,
  // the operation of 10 March below would be rejected.
  PutValue<uint8_t>(v2, hfEnabled | hfDateRange);
  VectorStream s2(v2);
  ASSERT_TRUE(LoadHozOpFilter(f, s2, 2, file));
  EXPECT_EQ(std::string(f.ContentPattern.View()), "rent*");
  EXPECT_EQ(std::string(f.CreditPattern.View()), "51");
  EXPECT_EQ(f.Flags, hfEnabled | hfDateRange);
  // 0 and 0: no date bounds, the numbers and sums a version 2 file lacks neither.
  EXPECT_EQ(f.DateFrom, 0);
  EXPECT_EQ(f.DateTo, kLastDayNum);
  EXPECT_EQ(f.NumberFrom, kHozNumNoFrom);
  EXPECT_EQ(f.SumTo, kHozSumNoTo);
  // Built to pass both loaded filters: the content fits "rent*", and the credit 51 fits "51" here
  // and the correspondent pattern "5*" in version 5.
  auto op = Make(Op{Day(10), "rent march", "", 1, {{"60", "51", 5, false}}});
  EXPECT_TRUE(HozOpFilterMatches(f, op.get(), 0));

  std::vector<unsigned char> v5;
  PutValue<uint16_t>(v5, uint16_t(Day(1)));
  PutValue<uint16_t>(v5, uint16_t(Day(31)));
  // Seven patterns of varying length, the last being the correspondent; their order is the
  // stream's order.
  for (const char* p : {"*", "6*", "*", "*", "*", "*", "5*"}) PutShort(v5, p);
  PutValue<int32_t>(v5, 0);
  PutValue<int32_t>(v5, 0);
  PutValue<int64_t>(v5, 0);
  PutValue<int64_t>(v5, 0);
  PutValue<uint8_t>(v5, hfEnabled);
  VectorStream s5(v5);
  ASSERT_TRUE(LoadHozOpFilter(f, s5, 5, file));
  EXPECT_EQ(f.DateFrom, Day(1));
  EXPECT_EQ(f.DateTo, Day(31));
  EXPECT_EQ(std::string(f.CorrPattern.View()), "5*");
  EXPECT_EQ(f.NumberFrom, kHozNumNoFrom);
  EXPECT_EQ(f.NumberTo, kHozNumNoTo);
  EXPECT_EQ(f.SumFrom, kHozSumNoFrom);  // an old file's 0 and 0
  EXPECT_EQ(f.SumTo, kHozSumNoTo);
  EXPECT_TRUE(HozOpFilterMatches(f, op.get(), 0));

  // A stream that ends early: false, the fields read so far stay.
  std::vector<unsigned char> cut(v5.begin(), v5.begin() + 10);
  // The ten bytes are two dates (4), "*" (2), "6*" (3) and the length byte of the third pattern,
  // so reading breaks off where that pattern's text should begin.
  VectorStream sc(cut);
  EXPECT_FALSE(LoadHozOpFilter(f, sc, 5, file));
  EXPECT_EQ(f.DateFrom, Day(1));

  VectorStream out;
  ASSERT_TRUE(WriteHozOpFilter(out, {"FLT", "C:\\work\\filters\\march.flt"}));
  // A second stream over the written bytes, so that loading starts at their beginning.
  VectorStream back(out.data);
  ASSERT_TRUE(LoadHozOpFilter(f, back, 7, file));
  EXPECT_EQ(file.folder, "FLT");
  EXPECT_EQ(file.fileName, "C:\\work\\filters\\march.flt");
  // A full path came back unchanged above; a relative one comes back without its directory,
  // "sub\march.flt" as "march.flt".
  VectorStream relative;
  ASSERT_TRUE(WriteHozOpFilter(relative, {"FLT", "sub\\march.flt"}));
  VectorStream back2(relative.data);
  ASSERT_TRUE(LoadHozOpFilter(f, back2, 7, file));
  EXPECT_EQ(file.fileName, "march.flt");
}

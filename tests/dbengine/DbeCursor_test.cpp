// Cursors: index order, key search, ranges, counts, positions, block reads,
// writes through the cursor and what other sessions see.
#include "dbengine/DbeFixture.h"

#include "SqlTrace.h"

using namespace dbetest;

namespace {

// Operations: primary key (MDATE, NUMINDATE), secondary on OPER_NUMB and on MCOD.
class CursorTest : public DbeTest {
 protected:
  void SetUp() override {
    DbeTest::SetUp();
    DbeTableDesc d;
    d.name = "HOZOP";
    d.fields = {Fld("MDATE", kFldDate), Fld("NUMINDATE", kFldInt16), Fld("OPER_NUMB", kFldInt32),
                Fld("MCOD", kFldZString, 20)};
    d.indexes = {Index("HOZOP.PX", {1, 2}, true), Index("OPER_NUMB", {3}, false, true), Index("MCOD", {4}, false)};
    ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
    c = Open("HOZOP", "HOZOP.PX");
    // Inserted out of order; keys: (day, number) -> id, code
    const Row rows[] = {{3, 1, 30, "62/1"}, {1, 2, 12, "60"},  {2, 1, 20, "62"},
                        {1, 1, 11, "51"},   {3, 2, 31, "62/2"}, {2, 2, 21, "70"}};
    for (const Row& r : rows) Add(r);
  }
  void TearDown() override {
    if (c) DbeCloseCursor(c);
    DbeTest::TearDown();
  }
  struct Row { int day, num, id; const char* code; };
  void Add(const Row& r) {
    Rec b(c);
    b.Date(1, r.day, 1, 2026).Int(2, r.num).Int(3, r.id).Str(4, r.code);
    ASSERT_EQ(DbeInsertRecord(c, false, b.data()), kDbeOk);
  }
  int NextId(DbeResult* rc = nullptr) {
    Rec b(c);
    DbeResult r = DbeGetNextRecord(c, false, b.data(), nullptr);
    if (rc) *rc = r;
    return r ? -1 : b.GetInt(3);
  }
  DbeCursor* c = nullptr;
};

}  // namespace

TEST_F(CursorTest, IndexOrderAndKeySearch) {
  EXPECT_EQ(Rows(c, {3}), (std::vector<std::string>{"11", "12", "20", "21", "30", "31"}));
  Rec key(c);
  struct Case { DbeSearch cond; int day, num; uint16_t fields; DbeResult rc; int next; };
  const Case cases[] = {
      {DbeSearch::Eq, 2, 2, 0, kDbeOk, 21},             // whole key
      {DbeSearch::Eq, 2, 0, 1, kDbeOk, 20},             // first field only
      {DbeSearch::Eq, 2, 9, 0, kDbeErrRecNotFound, 30}, // missing: stands before the next greater key
      {DbeSearch::Ge, 2, 9, 0, kDbeOk, 30},
      {DbeSearch::Gt, 2, 0, 1, kDbeOk, 30},
      {DbeSearch::Gt, 3, 2, 0, kDbeOk, -1},
  };
  for (const Case& k : cases) {
    key.Clear();
    key.Date(1, k.day, 1, 2026).Int(2, k.num);
    EXPECT_EQ(DbeSetToKey(c, k.cond, k.fields, 0, key.data()), k.rc) << k.day << "/" << k.num;
    EXPECT_EQ(NextId(), k.next) << k.day << "/" << k.num;
  }
  // Another index, and a partial text key.
  ASSERT_EQ(DbeSwitchToIndex(c, "MCOD", 0, false), kDbeOk);
  EXPECT_EQ(Rows(c, {4}), (std::vector<std::string>{"51", "60", "62", "62/1", "62/2", "70"}));
  key.Clear();
  key.Str(4, "62/");
  ASSERT_EQ(DbeSetToKey(c, DbeSearch::Eq, 1, 3, key.data()), kDbeOk);
  EXPECT_EQ(NextId(), 30);
  ASSERT_EQ(DbeSetToKey(c, DbeSearch::Gt, 1, 3, key.data()), kDbeOk);
  EXPECT_EQ(NextId(), 21);
  std::vector<uint8_t> buf(Rec(c).GetStr(4).size() + 512);
  key.Clear();
  key.Str(4, "60");
  ASSERT_EQ(DbeGetRecordForKey(c, 0, 0, key.data(), buf.data()), kDbeOk);
  EXPECT_EQ(DbeSwitchToIndex(c, "NOSUCH", 0, false), kDbeErrNoSuchIndex);
  EXPECT_EQ(DbeSwitchToIndex(c, "HOZOP.PX", 0, false), kDbeOk);
  EXPECT_EQ(DbeSwitchToIndex(c, "HOZOP.PX", 0, false), kDbeErrPrimaryIndex);
  DbeCursor* none = nullptr;
  DbeOpenArgs a;
  a.indexName = "NOSUCH";
  EXPECT_EQ(DbeOpenTable(db, "HOZOP", a, &none), kDbeErrNoSuchIndex);
}

TEST_F(CursorTest, RangesCountsAndPositions) {
  uint32_t n = 0;
  ASSERT_EQ(DbeGetRecordCount(c, &n), kDbeOk);
  EXPECT_EQ(n, 6u);
  Rec lo(c), hi(c);
  lo.Date(1, 2, 1, 2026);
  hi.Date(1, 3, 1, 2026).Int(2, 1);
  ASSERT_EQ(DbeSetRange(c, 1, 0, lo.data(), true, nullptr, true), kDbeOk);
  EXPECT_EQ(Rows(c, {3}), (std::vector<std::string>{"20", "21", "30", "31"}));
  ASSERT_EQ(DbeSetRange(c, 2, 0, lo.data(), true, hi.data(), true), kDbeOk);
  EXPECT_EQ(Rows(c, {3}), (std::vector<std::string>{"20", "21", "30"}));
  ASSERT_EQ(DbeSetRange(c, 2, 0, lo.data(), false, hi.data(), false), kDbeOk);
  EXPECT_EQ(Rows(c, {3}), (std::vector<std::string>{"20", "21"}));
  DbeGetRecordCount(c, &n);
  EXPECT_EQ(n, 2u);
  ASSERT_EQ(DbeResetRange(c), kDbeOk);

  // Positions: sequence numbers, relative moves and both ends.
  ASSERT_EQ(DbeSetToSeqNo(c, 4), kDbeOk);
  Rec r(c);
  DbeRecProps props;
  ASSERT_EQ(DbeGetRecord(c, false, r.data(), &props), kDbeOk);
  EXPECT_EQ(r.GetInt(3), 21);
  EXPECT_EQ(props.seqNo, 4);
  ASSERT_EQ(DbeGetRelativeRecord(c, -2, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(r.GetInt(3), 12);
  ASSERT_EQ(DbeGetRelativeRecord(c, 3, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(r.GetInt(3), 30);
  EXPECT_EQ(DbeGetRelativeRecord(c, 5, false, r.data(), nullptr), kDbeErrEof);
  EXPECT_EQ(DbeGetRecord(c, false, r.data(), nullptr), kDbeErrNoCurrRec);
  ASSERT_EQ(DbeGetPriorRecord(c, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(r.GetInt(3), 31);
  DbeSetToBegin(c);
  EXPECT_EQ(DbeGetPriorRecord(c, false, r.data(), nullptr), kDbeErrBof);
  EXPECT_EQ(NextId(), 11);
  DbeSetToEnd(c);
  DbeResult rc;
  EXPECT_EQ(NextId(&rc), -1);
  EXPECT_EQ(rc, kDbeErrEof);
  EXPECT_EQ(DbeSetToSeqNo(c, 7), kDbeErrEof);
}

TEST_F(CursorTest, BlockReadsOf64) {
  // 64 records in all: a full block, then an empty one.
  for (int i = 0; i < 58; i++) Add({10 + i % 20, 10 + i, 100 + i, "X"});
  DbeCursor* clone = nullptr;
  ASSERT_EQ(DbeCloneCursor(c, true, true, &clone), kDbeOk);
  DbeSetToBegin(clone);
  DbeCursorProps p;
  DbeGetCursorProps(clone, &p);
  std::vector<uint8_t> block(64 * p.recordSize);
  uint32_t n = 64;
  EXPECT_EQ(DbeReadBlock(clone, &n, block.data()), kDbeOk);
  EXPECT_EQ(n, 64u);
  int32_t firstId = 0, lastId = 0;
  DbeGetField(clone, 3, block.data(), &firstId, sizeof firstId, nullptr);
  DbeGetField(clone, 3, block.data() + 63 * p.recordSize, &lastId, sizeof lastId, nullptr);
  EXPECT_EQ(firstId, 11);
  EXPECT_EQ(lastId, 139);  // day 29, number 49
  n = 64;
  EXPECT_EQ(DbeReadBlock(clone, &n, block.data()), kDbeErrEof);
  EXPECT_EQ(n, 0u);
  DbeCloseCursor(clone);

  // Through a run of 58 equal keys, one record at a time, both ways.
  ASSERT_EQ(DbeSwitchToIndex(c, "MCOD", 0, false), kDbeOk);
  std::vector<int> forward, back;
  DbeSetToBegin(c);
  for (int id; (id = NextId()) != -1;) forward.push_back(id);
  Rec r(c);
  DbeSetToEnd(c);
  while (DbeGetPriorRecord(c, false, r.data(), nullptr) == kDbeOk) back.insert(back.begin(), r.GetInt(3));
  ASSERT_EQ(forward.size(), 64u);
  EXPECT_EQ(forward, back);
  EXPECT_EQ(forward[6], 100);  // "X" after "70", the equal ones in the order they came
  EXPECT_EQ(forward[63], 157);
}

TEST_F(CursorTest, WritesThroughTheCursor) {
  Rec r(c);
  // Modify moves the record to its new place in key order.
  Rec key(c);
  key.Date(1, 1, 1, 2026).Int(2, 1);
  ASSERT_EQ(DbeGetRecordForKey(c, 0, 0, key.data(), r.data()), kDbeOk);
  r.Date(1, 4, 1, 2026);
  ASSERT_EQ(DbeModifyRecord(c, r.data(), true), kDbeOk);
  EXPECT_EQ(NextId(), -1);  // it is now the last one
  EXPECT_EQ(Rows(c, {3}), (std::vector<std::string>{"12", "20", "21", "30", "31", "11"}));
  // A duplicate key is refused and changes nothing.
  r.Clear();
  r.Date(1, 2, 1, 2026).Int(2, 1).Int(3, 99);
  EXPECT_EQ(DbeInsertRecord(c, false, r.data()), kDbeErrKeyViol);
  r.Clear();
  r.Date(1, 9, 1, 2026).Int(2, 1).Int(3, 20);  // unique secondary index
  EXPECT_EQ(DbeInsertRecord(c, false, r.data()), kDbeErrKeyViol);
  // Delete leaves the cursor between the neighbours.
  DbeSetToSeqNo(c, 2);
  ASSERT_EQ(DbeDeleteRecord(c, nullptr), kDbeOk);
  EXPECT_EQ(DbeGetRecord(c, false, r.data(), nullptr), kDbeErrNoCurrRec);
  EXPECT_EQ(NextId(), 21);
  ASSERT_EQ(DbeGetPriorRecord(c, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(r.GetInt(3), 12);
  EXPECT_EQ(DbeGetPriorRecord(c, false, r.data(), nullptr), kDbeErrBof);
  EXPECT_EQ(Rows(c, {3}), (std::vector<std::string>{"12", "21", "30", "31", "11"}));
}

TEST_F(CursorTest, OtherCursorsAndSessionsSeeChanges) {
  // A cursor that read ahead sees a row another cursor of this session inserts.
  DbeSetToBegin(c);
  EXPECT_EQ(NextId(), 11);
  DbeCursor* other = Open("HOZOP", "HOZOP.PX");
  Rec r(other);
  r.Date(1, 1, 1, 2026).Int(2, 5).Int(3, 15).Str(4, "A");
  ASSERT_EQ(DbeInsertRecord(other, false, r.data()), kDbeOk);
  EXPECT_EQ(NextId(), 12);
  EXPECT_EQ(NextId(), 15);
  DbeCloseCursor(other);

  // A second session on the folder: its change is seen at the next refresh.
  DbeDatabase* db2 = nullptr;
  ASSERT_EQ(DbeOpenDatabase(false, &db2), kDbeOk);
  ASSERT_EQ(DbeSetDirectory(db2, dir.c_str()), kDbeOk);
  int calls = 0;
  DbeRegisterTableChanged(c, [&](DbeCursor*) { calls++; });
  bool changed = true;
  DbeCheckRefresh(&changed);
  ASSERT_EQ(DbeSqlExecDirect(db2, "DELETE FROM HOZOP WHERE OPER_NUMB = 20", nullptr), kDbeOk);
  DbeCheckRefresh(&changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(NextId(), 21);
  DbeCheckRefresh(&changed);
  EXPECT_FALSE(changed);
  DbeCloseDatabase(db2);
}

TEST_F(CursorTest, TemporaryTablesVanishWhenClosed) {
  DbeTableDesc d;
  d.name = "KEYS";
  d.fields = {Fld("K1", kFldZString, 10), Fld("K2", kFldZString, 10), Fld("DATA", kFldZString, 30)};
  d.indexes = {Index("KEYS.PX", {1, 2}, true)};
  DbeCursor* t = nullptr;
  ASSERT_EQ(DbeCreateTempTable(db, d, &t), kDbeOk);
  DbeCursorProps p;
  DbeGetCursorProps(t, &p);
  EXPECT_TRUE(p.temporary);
  std::string file = p.tableName;
  EXPECT_EQ(file.rfind(dir + "\\priv\\", 0), 0u) << file;
  Rec r(t);
  r.Str(1, "B").Str(2, "1").Str(3, "x");
  ASSERT_EQ(DbeInsertRecord(t, false, r.data()), kDbeOk);
  r.Clear();
  r.Str(1, "A").Str(2, "2").Str(3, "y");
  ASSERT_EQ(DbeInsertRecord(t, false, r.data()), kDbeOk);
  EXPECT_EQ(Rows(t, {1, 3}), (std::vector<std::string>{"A|y", "B|x"}));
  ASSERT_EQ(DbeCloseCursor(t), kDbeOk);
  EXPECT_EQ(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(CursorTest, FiltersRestrictMovesSearchesAndCounts) {
  auto cond = [](uint16_t field, auto value) {
    DbeFilterCond k;
    k.field = field;
    k.value.resize(sizeof value);
    memcpy(k.value.data(), &value, sizeof value);
    return k;
  };
  // Numbers in date 2 or 7 (an OR of 16-bit equalities), and one date.
  DbeFilterExpr numbers;
  numbers.anyOf = {{cond(2, int16_t(2))}, {cond(2, int16_t(7))}};
  int32_t day2 = 0;
  DbeDateEncode(1, 2, 2026, &day2);
  DbeFilterExpr date;
  date.anyOf = {{cond(1, day2)}};
  DbeFilter *fn = nullptr, *fd = nullptr;
  ASSERT_EQ(DbeAddFilter(c, numbers, 1, &fn), kDbeOk);
  ASSERT_EQ(DbeAddFilter(c, date, 2, &fd), kDbeOk);
  EXPECT_EQ(Rows(c, {3}).size(), 6u);  // added filters are inactive
  ASSERT_EQ(DbeActivateFilter(c, fn), kDbeOk);
  EXPECT_EQ(Rows(c, {3}), (std::vector<std::string>{"12", "21", "31"}));
  // Backwards, relative moves, block reads and counts see the same rows.
  Rec r(c);
  std::vector<int> back;
  DbeSetToEnd(c);
  while (DbeGetPriorRecord(c, false, r.data(), nullptr) == kDbeOk) back.push_back(r.GetInt(3));
  EXPECT_EQ(back, (std::vector<int>{31, 21, 12}));
  DbeSetToBegin(c);
  ASSERT_EQ(DbeGetRelativeRecord(c, 2, false, r.data(), nullptr), kDbeOk);
  EXPECT_EQ(r.GetInt(3), 21);
  uint32_t n = 0, seq = 0;
  ASSERT_EQ(DbeGetSeqNo(c, &seq), kDbeOk);
  EXPECT_EQ(seq, 2u);
  DbeSetToBegin(c);
  DbeCursorProps p;
  DbeGetCursorProps(c, &p);
  std::vector<uint8_t> block(5 * p.recordSize);
  n = 5;
  EXPECT_EQ(DbeReadBlock(c, &n, block.data()), kDbeErrEof);
  EXPECT_EQ(n, 3u);
  ASSERT_EQ(DbeGetExactRecordCount(c, &n), kDbeOk);
  EXPECT_EQ(n, 3u);
  DbeCursor* clone = nullptr;
  ASSERT_EQ(DbeCloneCursor(c, true, true, &clone), kDbeOk);
  EXPECT_EQ(Rows(clone, {3}), (std::vector<std::string>{"12", "21", "31"}));
  EXPECT_EQ(DbeDropFilter(clone, fn), kDbeErrInvalidHandle);
  DbeCloseCursor(clone);
  // Key search skips records the filter hides.
  Rec key(c);
  key.Date(1, 2, 1, 2026).Int(2, 1);
  EXPECT_EQ(DbeSetToKey(c, DbeSearch::Eq, 0, 0, key.data()), kDbeErrRecNotFound);
  EXPECT_EQ(NextId(), 21);
  EXPECT_EQ(DbeSetToKey(c, DbeSearch::Eq, 1, 0, key.data()), kDbeOk);
  EXPECT_EQ(NextId(), 21);
  EXPECT_EQ(DbeGetRecordForKey(c, 0, 0, key.data(), r.data()), kDbeErrRecNotFound);
  // Two active filters are both applied; deactivating one restores its rows.
  ASSERT_EQ(DbeActivateFilter(c, fd), kDbeOk);
  EXPECT_EQ(Rows(c, {3}), (std::vector<std::string>{"21"}));
  ASSERT_EQ(DbeDeactivateFilter(c, fn), kDbeOk);
  EXPECT_EQ(Rows(c, {3}), (std::vector<std::string>{"20", "21"}));
  ASSERT_EQ(DbeDeactivateFilter(c, fd), kDbeOk);
  EXPECT_EQ(Rows(c, {3}).size(), 6u);
  ASSERT_EQ(DbeGetExactRecordCount(c, &n), kDbeOk);
  EXPECT_EQ(n, 6u);
  // Dropped and foreign handles are refused; a bad field is refused at once.
  ASSERT_EQ(DbeDropFilter(c, fn), kDbeOk);
  EXPECT_EQ(DbeDropFilter(c, fn), kDbeErrInvalidHandle);
  EXPECT_EQ(DbeActivateFilter(c, fn), kDbeErrInvalidHandle);
  DbeCursor* other = Open("HOZOP", "HOZOP.PX");
  EXPECT_EQ(DbeDropFilter(other, fd), kDbeErrInvalidHandle);
  DbeCloseCursor(other);
  DbeFilterExpr bad;
  bad.anyOf = {{cond(9, int16_t(1))}};
  DbeFilter* fb = nullptr;
  EXPECT_EQ(DbeAddFilter(c, bad, 1, &fb), kDbeErrInvalidFieldName);
  EXPECT_EQ(fb, nullptr);
}

TEST_F(CursorTest, ReadsByPlaceAgreeWithAWalk) {
  for (int i = 0; i < 200; i++) Add({10 + i % 20, 10 + i, 100 + i, i % 3 ? "C" : "B"});
  // In each order, also under a range or a filter: reading by place, moving by
  // places and asking the place of a row found by key agree with a walk.
  struct Case { const char* index; bool range, filter; };
  const Case cases[] = {{"HOZOP.PX", false, false}, {"MCOD", false, false}, {"HOZOP.PX", true, false},
                        {"MCOD", false, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.index) + (k.range ? " range" : "") + (k.filter ? " filter" : ""));
    DbeResult sw = DbeSwitchToIndex(c, k.index, 0, false);
    ASSERT_TRUE(sw == kDbeOk || sw == kDbeErrPrimaryIndex);
    ASSERT_EQ(DbeResetRange(c), kDbeOk);
    if (k.range) {
      Rec lo(c);
      lo.Date(1, 12, 1, 2026);
      ASSERT_EQ(DbeSetRange(c, 1, 0, lo.data(), true, nullptr, true), kDbeOk);
    }
    DbeFilter* f = nullptr;
    if (k.filter) {
      int32_t from = 150;
      DbeFilterCond cond{3, DbeCompare::Ge, {}};
      cond.value.assign((uint8_t*)&from, (uint8_t*)&from + 4);
      ASSERT_EQ(DbeAddFilter(c, DbeFilterExpr{{{cond}}}, 0, &f), kDbeOk);
      ASSERT_EQ(DbeActivateFilter(c, f), kDbeOk);
    }
    Rec r(c);
    DbeRecProps props;
    std::vector<int> ids;
    DbeSetToBegin(c);
    while (DbeGetNextRecord(c, false, r.data(), &props) == kDbeOk) {
      ids.push_back(r.GetInt(3));
      EXPECT_EQ(props.seqNo, (int)ids.size());
    }
    const int n = (int)ids.size();
    ASSERT_GT(n, 40);
    for (int i = 0; i < n; i++) {
      int place = i * 37 % n + 1;
      ASSERT_EQ(DbeSetToSeqNo(c, place), kDbeOk);
      ASSERT_EQ(DbeGetRecord(c, false, r.data(), &props), kDbeOk);
      EXPECT_EQ(r.GetInt(3), ids[place - 1]);
      EXPECT_EQ(props.seqNo, place);
    }
    EXPECT_EQ(DbeSetToSeqNo(c, n + 1), kDbeErrEof);
    for (int from : {1, n / 2, n}) {
      for (int d : {-40, -2, 2, 40}) {
        ASSERT_EQ(DbeSetToSeqNo(c, from), kDbeOk);
        DbeResult rc = DbeGetRelativeRecord(c, d, false, r.data(), &props);
        int to = from + d;
        if (to < 1) {
          EXPECT_EQ(rc, kDbeErrBof);
        } else if (to > n) {
          EXPECT_EQ(rc, kDbeErrEof);
        } else {
          ASSERT_EQ(rc, kDbeOk) << from << " " << d;
          EXPECT_EQ(r.GetInt(3), ids[to - 1]);
          EXPECT_EQ(props.seqNo, to);
        }
      }
    }
    // Found by key (the first row of its key): its place only when asked for.
    for (int place : {1, n / 3, n}) {
      ASSERT_EQ(DbeSetToSeqNo(c, place), kDbeOk);
      ASSERT_EQ(DbeGetRecord(c, false, r.data(), nullptr), kDbeOk);
      ASSERT_EQ(DbeSetToKey(c, DbeSearch::Eq, 0, 0, r.data()), kDbeOk);
      ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), &props), kDbeOk);
      EXPECT_EQ(props.seqNo, 0);
      uint32_t seq = 0;
      ASSERT_EQ(DbeGetSeqNo(c, &seq), kDbeOk);
      ASSERT_TRUE(seq >= 1 && (int)seq <= n);
      EXPECT_EQ(ids[seq - 1], r.GetInt(3));
      ASSERT_EQ(DbeGetRelativeRecord(c, 3, false, r.data(), nullptr), seq + 3 <= (uint32_t)n ? kDbeOk : kDbeErrEof);
      if (seq + 3 <= (uint32_t)n) {
        EXPECT_EQ(r.GetInt(3), ids[seq + 2]);
      }
    }
    if (f) {
      ASSERT_EQ(DbeDropFilter(c, f), kDbeOk);
    }
  }
}

// Places after this session's own writes come from the order already read,
// patched, through every cursor of the table that reads in that order (a
// range as well); an SQL write of many rows or a rolled-back batch has it
// read again.
TEST_F(CursorTest, PlacesFollowOwnWritesWithoutReadingTheOrderAgain) {
  for (int i = 0; i < 200; i++) Add({10 + i % 20, 10 + i, 100 + i, "C"});
  DbeCursor* other = Open("HOZOP", "HOZOP.PX");
  DbeCursor* ranged = Open("HOZOP", "HOZOP.PX");
  Rec lo(ranged);
  lo.Date(1, 20, 1, 2026);
  ASSERT_EQ(DbeSetRange(ranged, 1, 0, lo.data(), true, nullptr, true), kDbeOk);
  Rec r(c);
  // Every place of each cursor against its walk.
  auto check = [&](const std::string& step) {
    for (DbeCursor* k : {c, other, ranged}) {
      std::vector<int> walk;
      DbeSetToBegin(k);
      while (DbeGetNextRecord(k, false, r.data(), nullptr) == kDbeOk) walk.push_back(r.GetInt(3));
      for (uint32_t place = 1; place <= walk.size(); place++) {
        ASSERT_EQ(DbeSetToSeqNo(k, place), kDbeOk) << step;
        ASSERT_EQ(DbeGetRecord(k, false, r.data(), nullptr), kDbeOk) << step;
        ASSERT_EQ(r.GetInt(3), walk[place - 1]) << step << " place " << place;
      }
      ASSERT_EQ(DbeSetToSeqNo(k, (uint32_t)walk.size() + 1), kDbeErrEof) << step;
      uint32_t count = 0;
      ASSERT_EQ(DbeGetRecordCount(k, &count), kDbeOk);
      ASSERT_EQ(count, walk.size()) << step;
      ASSERT_EQ(DbeSetToEnd(k), kDbeOk);
      ASSERT_EQ(DbeGetRelativeRecord(k, -2, false, r.data(), nullptr), kDbeOk) << step;
      ASSERT_EQ(r.GetInt(3), walk[walk.size() - 2]) << step;
    }
  };
  check("made");
  trwtest::SqlTrace trace(db);
  auto write = [&](DbeCursor* k, uint32_t place, int day, int num, int id, bool del) {
    Rec b(k);
    if (place) {
      ASSERT_EQ(DbeSetToSeqNo(k, place), kDbeOk);
      ASSERT_EQ(DbeGetRecord(k, true, b.data(), nullptr), kDbeOk);
    }
    if (del) {
      ASSERT_EQ(DbeDeleteRecord(k, nullptr), kDbeOk);
      return;
    }
    if (day) b.Date(1, day, 1, 2026).Int(2, num).Int(3, id);  // 0: the key stays
    b.Str(4, "W");
    ASSERT_EQ(place ? DbeModifyRecord(k, b.data(), true) : DbeInsertRecord(k, false, b.data()), kDbeOk);
  };
  struct Case { const char* step; int cursor; uint32_t place; int day, num, id; bool del; };
  const Case cases[] = {
      {"insert at the start", 0, 0, 1, 0, 1, false},
      {"insert in the middle", 1, 0, 15, 500, 2, false},
      {"insert at the end", 2, 0, 31, 1, 3, false},
      {"insert outside the range", 2, 0, 11, 501, 4, false},
      {"key moved to the end", 0, 3, 31, 2, 5, false},
      {"key moved into the range", 1, 4, 25, 502, 6, false},
      {"key moved out of the range", 2, 2, 12, 503, 7, false},
      {"key kept", 0, 100, 0, 0, 0, false},
      {"deleted", 1, 50, 0, 0, 0, true},
  };
  DbeCursor* cursors[] = {c, other, ranged};
  for (const Case& k : cases) {
    write(cursors[k.cursor], k.place, k.day, k.num, k.id, k.del);
    check(k.step);
  }
  // Several writes before the next read by place.
  write(c, 0, 16, 600, 8, false);
  write(other, 7, 17, 601, 9, false);
  write(ranged, 1, 0, 0, 0, true);
  check("three writes");
  // An SQL write of a few rows is patched in as well.
  ASSERT_EQ(DbeSqlExecDirect(db, "UPDATE HOZOP SET NUMINDATE = 900 WHERE OPER_NUMB = 150 OR OPER_NUMB = 2", nullptr),
            kDbeOk);
  ASSERT_EQ(DbeSqlExecDirect(db, "DELETE FROM HOZOP WHERE OPER_NUMB = 160", nullptr), kDbeOk);
  check("SQL, a few rows");
  EXPECT_EQ(trace.Count("SELECT rowid FROM"), 0);

  // One of many rows has the orders read again.
  ASSERT_EQ(DbeSqlExecDirect(db, "DELETE FROM HOZOP WHERE OPER_NUMB < 200", nullptr), kDbeOk);
  trace.Clear();
  check("SQL, many rows");
  EXPECT_GE(trace.Count("SELECT rowid FROM"), 2);  // the whole table's, the range's
  // A batch rolled back: its rows leave the orders that took them in.
  ASSERT_EQ(DbeBeginTransaction(db), kDbeOk);
  write(c, 0, 18, 700, 10, false);
  write(other, 20, 0, 0, 0, true);
  check("in the transaction");
  ASSERT_EQ(DbeEndTransaction(db, false), kDbeOk);
  check("rolled back");
  DbeCloseCursor(other);
  DbeCloseCursor(ranged);
}

// Places near either end of a large table are found from that end: the
// ids up to the place, and a count for the end, never the whole order.
TEST_F(CursorTest, PlacesNearTheEndsReadOnlyTheIdsUpToThem) {
  ASSERT_EQ(DbeAcqTableLock(c), kDbeOk);
  const int n = 12000;
  for (int i = 0; i < n - 6; i++) Add({10 + i % 20, 10 + i, 100 + i, "C"});
  ASSERT_EQ(DbeRelTableLock(c), kDbeOk);
  std::vector<int> walk;
  Rec r(c);
  DbeSetToBegin(c);
  while (DbeGetNextRecord(c, false, r.data(), nullptr) == kDbeOk) walk.push_back(r.GetInt(3));
  ASSERT_EQ((int)walk.size(), n);
  trwtest::SqlTrace trace(db);
  DbeRecProps props;
  for (uint32_t place : {1u, 40u, (uint32_t)n, (uint32_t)n - 39, 2u, (uint32_t)n - 1}) {
    ASSERT_EQ(DbeSetToSeqNo(c, place), kDbeOk);
    ASSERT_EQ(DbeGetRecord(c, false, r.data(), &props), kDbeOk);
    EXPECT_EQ(r.GetInt(3), walk[place - 1]) << place;
    EXPECT_EQ(props.seqNo, (int)place);
  }
  ASSERT_EQ(DbeSetToEnd(c), kDbeOk);
  ASSERT_EQ(DbeGetRelativeRecord(c, -30, false, r.data(), &props), kDbeOk);
  EXPECT_EQ(r.GetInt(3), walk[n - 30]);
  ASSERT_EQ(DbeGetRelativeRecord(c, -(n - 30), false, r.data(), &props), kDbeOk);
  EXPECT_EQ(r.GetInt(3), walk[0]);
  // Found by key near the end: its place.
  ASSERT_EQ(DbeSetToSeqNo(c, n - 100), kDbeOk);
  ASSERT_EQ(DbeGetRecord(c, false, r.data(), nullptr), kDbeOk);
  ASSERT_EQ(DbeSetToKey(c, DbeSearch::Eq, 0, 0, r.data()), kDbeOk);
  ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
  uint32_t seq = 0;
  ASSERT_EQ(DbeGetSeqNo(c, &seq), kDbeOk);
  EXPECT_EQ(seq, (uint32_t)n - 100);
  EXPECT_EQ(DbeSetToSeqNo(c, n + 1), kDbeErrEof);
  for (const std::string& sql : trace.texts)
    if (sql.find("SELECT rowid FROM") != std::string::npos) EXPECT_NE(sql.find("LIMIT"), std::string::npos) << sql;
  EXPECT_LE(trace.Count("count("), 1);
  // The middle reads the whole order once; the places agree with the walk.
  trace.Clear();
  for (uint32_t place : {(uint32_t)n / 2, (uint32_t)n / 3, 5000u, 7000u}) {
    ASSERT_EQ(DbeSetToSeqNo(c, place), kDbeOk);
    ASSERT_EQ(DbeGetRecord(c, false, r.data(), nullptr), kDbeOk);
    EXPECT_EQ(r.GetInt(3), walk[place - 1]) << place;
  }
  EXPECT_EQ(trace.Count("SELECT rowid FROM"), 1);
}

TEST_F(CursorTest, ReadsRunInOneTransactionEachAndCountNothing) {
  for (int i = 0; i < 300; i++) Add({10 + i % 20, 10 + i, 100 + i, "C"});
  trwtest::SqlTrace trace(db);
  // A walk: one transaction per block read ahead (64 and 256 rows, and the
  // empty one that finds the end).
  Rec r(c);
  DbeRecProps props;
  DbeSetToBegin(c);
  int n = 0;
  while (DbeGetNextRecord(c, false, r.data(), &props) == kDbeOk) n++;
  EXPECT_EQ(n, 306);
  EXPECT_EQ(trace.Count("count("), 0);
  EXPECT_EQ(trace.Count("BEGIN"), 3);
  EXPECT_EQ(trace.ReadsOutsideTransaction(), 0);

  // By place: the row ids once, then one row read each, nothing skipped is read.
  trace.Clear();
  for (int i = 0; i < 100; i++) {
    int place = i * 97 % 306 + 1;
    ASSERT_EQ(DbeSetToSeqNo(c, place), kDbeOk);
    ASSERT_EQ(DbeGetRecord(c, false, r.data(), &props), kDbeOk);
    ASSERT_EQ(DbeGetRelativeRecord(c, place > 150 ? -5 : 5, false, r.data(), &props), kDbeOk);
  }
  EXPECT_EQ(trace.Count("count("), 0);
  EXPECT_EQ(trace.Count("OFFSET"), 0);
  int ids = trace.Count("SELECT rowid FROM");  // from the start, growing until they are all read
  EXPECT_LE(ids, 4);
  EXPECT_EQ(trace.Count("SELECT"), ids + 200);
  EXPECT_EQ(trace.ReadsOutsideTransaction(), 0);

  // A block read on from inside a run of equal first key fields asks in parts,
  // all in one transaction: another process's commit cannot fall between them.
  ASSERT_EQ(DbeSetToSeqNo(c, 100), kDbeOk);
  trace.Clear();
  ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
  EXPECT_GE(trace.Count("SELECT"), 2);
  EXPECT_EQ(trace.Count("BEGIN"), 1);
  EXPECT_EQ(trace.ReadsOutsideTransaction(), 0);

  // However many places are read, the prepared statements stay few; and
  // however many texts a session uses, only the latest kMax are kept.
  for (int i = 0; i < 1000; i++) DbeGetRelativeRecord(c, (i * 7919) % 300 - 150, false, r.data(), nullptr);
  EXPECT_LT(db->cache.size(), 40u);
  trw::dbe::Stmt* kept = nullptr;
  for (int i = 0; i < 300; i++) kept = &db->cache.Get(db->db, "SELECT " + std::to_string(i));
  EXPECT_EQ(db->cache.size(), trw::dbe::StmtCache::kMax);
  EXPECT_EQ(&db->cache.Get(db->db, "SELECT 299"), kept);
}

namespace {

// Texts of 1251 letters come back byte for byte, up to the last the field holds.
TEST_F(CursorTest, CyrillicTextsReadBackExact) {
  const std::string texts[] = {
      "\xC0\xE1\xE2\xE3\xE4\xE5\xB8\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xFF",  // 19: the field's room
      "62/\xDF", "\xA5\xB4\xB9 \x96\x97",  // Ґ ґ № – —
  };
  int id = 40;
  for (const std::string& t : texts) Add({4, id - 39, id, t.c_str()}), id++;
  ASSERT_EQ(DbeSetToBegin(c), kDbeOk);
  std::vector<std::string> seen;
  Rec b(c);
  while (DbeGetNextRecord(c, false, b.data(), nullptr) == kDbeOk)
    if (b.GetInt(3) >= 40) seen.push_back(b.GetStr(4));
  EXPECT_EQ(seen, std::vector<std::string>(std::begin(texts), std::end(texts)));
}

}  // namespace

namespace {

// A memo longer than the record buffer's part of it: the buffer holds its
// start, a record read and written back keeps the whole memo (a change, a
// copy as a new record), DbeGetMemo gives all of it, and a buffer whose memo
// cannot be completed from the cursor's current record is never written.
TEST_F(DbeTest, LongMemosAreNeverWrittenShort) {
  DbeTableDesc d;
  d.name = "NOTES";
  d.fields = {Fld("ID", kFldInt32), Fld("NAME", kFldZString, 10), Fld("NOTE", kFldBlob)};
  d.indexes = {Index("ID", {1}, true)};
  ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
  auto memo = [](size_t n) {
    std::string text;
    while (text.size() < n) text += "\xA8\xEB\xEA\xE0 0123456789 ";  // "Ёлка ..." in 1251
    return text.substr(0, n);
  };
  const size_t sizes[] = {kDbeMemoMax - 1, kDbeMemoMax, 100000};
  for (size_t n : sizes) {
    SCOPED_TRACE(n);
    ASSERT_EQ(DbeSqlExecDirect(db, "DELETE FROM NOTES", nullptr), kDbeOk);
    std::string insert = "INSERT INTO NOTES (ID,NAME,NOTE) VALUES (1,'a','" + memo(n) + "')";
    ASSERT_EQ(DbeSqlExecDirect(db, insert.c_str(), nullptr), kDbeOk);
    ASSERT_EQ(DbeSqlExecDirect(db, "INSERT INTO NOTES (ID,NAME,NOTE) VALUES (9,'other','x')", nullptr), kDbeOk);
    DbeCursor* c = Open("NOTES");
    ASSERT_NE(c, nullptr);
    Rec r(c);
    ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
    EXPECT_EQ(r.GetStr(3), memo(std::min<size_t>(n, kDbeMemoMax - 1)));  // the buffer's part
    std::string whole;
    ASSERT_EQ(DbeGetMemo(c, 3, r.data(), &whole), kDbeOk);
    EXPECT_EQ(whole, memo(n));
    // Written back with another field changed, and again as a new record.
    r.Str(2, "changed");
    ASSERT_EQ(DbeModifyRecord(c, r.data(), true), kDbeOk);
    r.Int(1, 2);
    ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk);
    // Read back through fresh buffers (in the order stored): both records hold the whole memo.
    ASSERT_EQ(DbeSetToBegin(c), kDbeOk);
    std::vector<std::string> read;
    Rec back(c);
    while (DbeGetNextRecord(c, false, back.data(), nullptr) == kDbeOk) {
      ASSERT_EQ(DbeGetMemo(c, 3, back.data(), &whole), kDbeOk);
      read.push_back(back.GetStr(2) + "|" + std::to_string(whole.size()) + (whole == memo(n) ? "" : "!"));
    }
    EXPECT_EQ(read, (std::vector<std::string>{"changed|" + std::to_string(n), "other|1!",
                                              "changed|" + std::to_string(n)}));
    // A cut memo the cursor's current record does not hold is refused, not
    // written short; the other records stay as they were.
    if (n >= kDbeMemoMax) {
      ASSERT_EQ(DbeSetToBegin(c), kDbeOk);
      ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
      ASSERT_EQ(DbeGetNextRecord(c, false, back.data(), nullptr), kDbeOk);  // on "other"
      r.Int(1, 3);
      EXPECT_EQ(DbeGetMemo(c, 3, r.data(), &whole), kDbeErrInvalidParam);
      EXPECT_EQ(DbeInsertRecord(c, false, r.data()), kDbeErrInvalidParam);
      EXPECT_EQ(DbeModifyRecord(c, r.data(), false), kDbeErrInvalidParam);
      EXPECT_EQ(Rows(c, {1, 2}), (std::vector<std::string>{"1|changed", "9|other", "2|changed"}));
    }
    ASSERT_EQ(DbeCloseCursor(c), kDbeOk);
  }
}

}  // namespace

/*
 * Checks that a filtered view of a table shows the right rows, count and positions whether its
 * filter runs as one SQL statement or record by record, and that the result tables on disk go away
 * again. TFiltTable states the same NUM range twice, as SQL text and as a record predicate, so
 * both ways can be compared. The fixture fills a table, the test sets the switches, and
 * PrepareFilter makes them take effect; rows are then read back through the view functions. Names
 * and identifiers both follow from NUM, so expected answers can be worked out from a number range
 * alone.
 */
#include "database/TFilterTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbTestTable.h"
#include "ModalScript.h"
#include "SqlTrace.h"
#include "core/EnvLib.h"
#include "core/ExitCleanup.h"
#include "core/UiText.h"
#include "database/DatabaseInternal.h"

namespace {

using dbtest::DbTableTest;
using dbtest::TFakeJournal;
using dbtest::TTestRec;

constexpr uint16_t kNumField = 7;  // NUM in the table and in a "SELECT *" answer

// Passes records whose NUM lies in [lo, hi).
struct TNumFilter : TRecordFilter {
  // Must describe the same range as the SQL text in TFiltTable, or the two ways of filtering give
  // different rows. Of 30 rows these defaults pass r05 to r24, which is 20.
  int lo = 5, hi = 25;
  bool IsOn() override { return true; }
  bool Matches(TDbRecord* r, int32_t) override {
    int n = static_cast<TTestRec*>(r)->num;
    return n >= lo && n < hi;
  }
};

// Answers the filter questions from public fields, so a test switches behaviour by assigning them
// and calling PrepareFilter again.
class TFiltTable : public dbtest::TTestTableOf<TFilterTable> {
 public:
  using TTestTableOf::TTestTableOf;
  bool on = false;
  // The text names FT, so a table of another name that filters by SQL has to set its own, as FT3
  // and FP1 do. ORDER BY ID gives the identifier order in which the tests expect positions.
  std::string sql = "SELECT * FROM FT WHERE NUM >= 5 AND NUM < 25 ORDER BY ID";
  bool slow = false;
  TNumFilter filter;
  int accessBelow = 0;  // an engine filter NUM < accessBelow when above 0
  // Raised by GetAccessFilter, which lets a test count how often the view was built anew.
  int viewsMade = 0;

  // The return value says whether a filter is wanted at all; s asks for the record-by-record way
  // even though the SQL text is filled in.
  bool BuildFilterQuery(std::string& text, bool& s) override {
    text = sql;
    s = slow;
    return on;
  }
  TRecordFilter* GetFilterObject() override { return &filter; }
  void GetAccessFilter(DbeCursor*& cursor, DbeFilter*& result) override {
    ++viewsMade;
    result = nullptr;
    if (accessBelow <= 0) return;
    // The condition carries its value as raw bytes, so the limit is narrowed first and exactly its
    // two bytes are copied. A limit of 12 goes in as 0C 00.
    int16_t limit = int16_t(accessBelow);
    DbeFilterCond cond;
    cond.field = kNumField;
    cond.op = DbeCompare::Lt;
    cond.value.assign(reinterpret_cast<uint8_t*>(&limit), reinterpret_cast<uint8_t*>(&limit) + 2);
    DbeFilterExpr expr;
    expr.anyOf.push_back({cond});
    // On failure result stays null and the view is not limited, which is why
    // AccessFilterRestrictsTheView checks EngineFilter before it looks at rows.
    if (DbeAddFilter(cursor, expr, 0, &result) != 0) result = nullptr;
  }
};

// A record object that only knows its identifier.
struct TIdRec : TTestRec {
  // The identifier is set after InitFields so that the initialisation cannot overwrite it.
  explicit TIdRec(int32_t id) {
    InitFields();
    Id = id;
  }
};

// Every failure to read the attributes counts as absent, not just a missing file.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class FilterTableTest : public DbTableTest {
 protected:
  // Rows r00 .. r(n-1) with NUM = their number, identifiers 100 on.
  TFiltTable* MakeFilled(const char* name = "FT", int rows = 30) {
    auto* t = Make<TFiltTable>(name, tfQuietCreate);
    if (!t) return nullptr;
    // The inserts run inside an update bracket, so a refilter they ask for waits for the outermost
    // end instead of running per row.
    BeginFilterUpdate(t);
    for (int i = 0; i < rows; ++i) Insert(t, i);
    EndFilterUpdate(t);
    return t;
  }
  // Filled, with the table's SELECT on or off, and an engine filter NUM < accessBelow.
  TFiltTable* MakeFiltered(bool on, int accessBelow = 0, bool slow = false) {
    // Restarts the identifiers, so row n has identifier 100 + n even when a test makes several
    // tables in a loop.
    TFakeJournal::next = 100;
    // Catches the message that a record-by-record filter shows, so that it neither waits for a
    // user nor reaches the recorder of a test.
    TModalRecorder warning;
    // Each mode gets its own table name because a test may go through several modes in one
    // database. Only the mode that really runs the SQL needs the name FT.
    TFiltTable* t = MakeFilled(!on ? "FT2" : slow ? "FT1" : "FT");
    if (!t) return nullptr;
    t->on = on;
    t->slow = slow;
    t->accessBelow = accessBelow;
    if (!PrepareFilter(t)) FreeObjNil(t);
    return t;
  }
  // Returns the identifier the table gave the new row. A failed insert is reported with EXPECT
  // because ASSERT can only be used in functions returning void.
  int32_t Insert(TFiltTable* t, int num) {
    TTestRec r;
    r.InitFields();
    char name[8];
    snprintf(name, sizeof name, "r%02d", num);
    r.name = PStr(name);
    r.num = uint16_t(num);
    EXPECT_EQ(t->Insert(&r), 0);
    return GetLastInsertedId(t);
  }
  // Reads the view place by place; the caller owns each record read and deletes it. An unreadable
  // place becomes "?", so the list keeps its length and a mismatch shows where it happened.
  static std::vector<std::string> ViewNames(TFiltTable* t) {
    std::vector<std::string> out;
    for (int32_t n = 0; n < GetViewCount(t); ++n) {
      TDbRecord* r = GetRecordAt(t, n, 0);
      out.push_back(r ? std::string(static_cast<TTestRec*>(r)->name.View()) : "?");
      delete r;
    }
    return out;
  }
  // The names for the half-open range [from, to): Range(5, 7) gives r05 and r06.
  static std::vector<std::string> Range(int from, int to) {
    std::vector<std::string> out;
    char name[8];
    for (int i = from; i < to; ++i) {
      snprintf(name, sizeof name, "r%02d", i);
      out.push_back(name);
    }
    return out;
  }
};

TEST_F(FilterTableTest, SqlAndRecordByRecordGiveTheSameRows) {
  struct Case {
    const char* what;
    const char* sql;  // nullptr: the table's SELECT
    bool slow;
    bool resultTable;
  } cases[] = {
      {"by SQL", nullptr, false, true},
      {"slow criteria", nullptr, true, false},
      // Prepared, but the engine answers that SQL cannot do it.
      {"refused by the engine", "CREATE INDEX FTX ON FT (NUM)", false, false},
  };
  TFiltTable* t = MakeFilled();
  ASSERT_TRUE(t);
  for (const Case& c : cases) {
    TModalRecorder boxes;
    t->on = true;
    t->slow = c.slow;
    // The replaced text stays in the table for later rounds, so the refused case has to come last.
    if (c.sql) t->sql = c.sql;
    ASSERT_TRUE(PrepareFilter(t)) << c.what;
    EXPECT_TRUE(IsFilterActive(t)) << c.what;
    EXPECT_EQ(ViewNames(t), Range(5, 25)) << c.what;
    // Only a filter run by SQL leaves a result table; the record-by-record way keeps the name
    // empty.
    EXPECT_EQ(!t->ResultTableName.empty(), c.resultTable) << c.what;
    // Running the filter again says nothing more.
    InvalidateView(t);
    EXPECT_EQ(ViewNames(t), Range(5, 25)) << c.what;
    if (c.resultTable) {
      EXPECT_TRUE(boxes.Shown().empty()) << c.what;
    } else {
      // The filter has run twice by now, yet one box is expected. ASSERT also keeps Last() from
      // being called on an empty list.
      ASSERT_EQ(boxes.Shown().size(), 1u) << c.what;
      EXPECT_EQ(boxes.Last().text, trw::UiText(11036)) << c.what;
    }
  }
  delete t;
}

// The wait window through the framework's hooks: what was opened, and a user
// who stops after a few records.
struct TWaitSpy {
  // The hook lambdas capture nothing, so what they record has to be static. Only one spy can
  // therefore be in use at a time.
  static inline std::vector<std::pair<int32_t, uint32_t>> opened;
  static inline std::string title;
  static inline int stopAt = 0;
  static inline int steps = 0;
  TWaitSpy(int stopAfter) {
    opened.clear();
    stopAt = stopAfter;
    steps = 0;
    TEnvWaitHooks hooks;
    hooks.Open = [](int32_t total, uint32_t flags, const unsigned char* text) -> void* {
      opened.push_back({total, flags});
      // The title arrives with its length in the first byte and the characters after it.
      title.assign(reinterpret_cast<const char*>(text + 1), text[0]);
      // Any address will do as the window, since Close and Step ignore it.
      return &steps;
    };
    hooks.Close = [](void*) {};
    // Refuses at call number stopAt: with 3, the first two calls return true and the third returns
    // false.
    hooks.Step = [](void*, int32_t) { return ++steps < stopAt; };
    SetEnvWaitHooks(hooks);
  }
  ~TWaitSpy() { SetEnvWaitHooks(TEnvWaitHooks()); }
};

TEST_F(FilterTableTest, StoppedRecordByRecordFilterLeavesTheWholeTable) {
  TFiltTable* t = MakeFilled();
  ASSERT_TRUE(t);
  TModalRecorder boxes;
  TWaitSpy wait(3);
  t->on = true;
  t->slow = true;
  EXPECT_TRUE(PrepareFilter(t));
  ASSERT_EQ(TWaitSpy::opened.size(), 1u);
  EXPECT_EQ(TWaitSpy::opened[0], (std::pair<int32_t, uint32_t>{30, 0x8001}));
  EXPECT_EQ(TWaitSpy::title, trw::UiText(11032));
  // The count ends at the refused call, so the filter did not go on stepping after the stop.
  EXPECT_EQ(TWaitSpy::steps, 3);
  // A stop is no failure: PrepareFilter returned true, but the filter is off and all 30 rows are
  // in view.
  EXPECT_FALSE(IsFilterActive(t));
  EXPECT_EQ(GetViewCount(t), 30);
  // The SQL filter runs under its own window.
  t->slow = false;
  EXPECT_TRUE(PrepareFilter(t));
  EXPECT_EQ(TWaitSpy::opened.back(), (std::pair<int32_t, uint32_t>{1, 0x3001}));
  // The spy would refuse any further step, its count being at 3 already, and still the SQL filter
  // delivers all its rows.
  EXPECT_EQ(GetViewCount(t), 20);
  delete t;
}

TEST_F(FilterTableTest, ReadingInOrderCostsOneMoveAndOneReadEach) {
  TFiltTable* t = MakeFiltered(true);
  ASSERT_TRUE(t);
  ASSERT_EQ(GetViewCount(t), 20);
  TCursorView* v = t->View;
  // Reset after the count above, so only the reads below are measured.
  v->MoveCalls = v->ReadCalls = 0;
  // The view starts at NUM 5, so place 5 holds NUM 10, identifier 110.
  EXPECT_EQ(ViewKeyAt(t, 5), 110);
  EXPECT_EQ(ViewKeyAt(t, 6), 111);
  EXPECT_EQ(ViewKeyAt(t, 7), 112);
  EXPECT_EQ(v->MoveCalls, 1u);
  EXPECT_EQ(v->ReadCalls, 3u);
  // Back to 5 and on to 7: one relative move each, from where the cursor stands.
  EXPECT_EQ(ViewKeyAt(t, 5), 110);
  EXPECT_EQ(ViewKeyAt(t, 7), 112);
  // Steps from a known place do not count as MoveCalls; just ReadCalls grows, from 3 to 5.
  EXPECT_EQ(v->MoveCalls, 1u);
  EXPECT_EQ(v->ReadCalls, 5u);
  // Past the end: nothing, and the place is known no more.
  EXPECT_EQ(ViewKeyAt(t, 20), -1);
  EXPECT_EQ(v->Position, -1);
  // With the place unknown, a read must still find its row: place 19 is the last, NUM 24.
  EXPECT_EQ(ViewKeyAt(t, 19), 124);
  delete t;
}

TEST_F(FilterTableTest, CountAndPositionsFollowInsertsAndDeletes) {
  for (int mode : {0, 1, 2}) {
    bool on = mode < 2;
    SCOPED_TRACE(mode == 0 ? "by SQL" : mode == 1 ? "record by record" : "filter off");
    TFiltTable* t = MakeFiltered(on, 0, mode == 1);
    ASSERT_TRUE(t);
    int32_t count = GetViewCount(t);
    ASSERT_EQ(count, on ? 20 : 30);
    // A passing record with the smallest identifier comes first.
    TFakeJournal::next = 50;
    // NUM 7 passes the filter, so the row joins the view in all three modes, and identifier 50
    // sorts before the 100 of the first row.
    int32_t id = Insert(t, 7);
    EXPECT_EQ(GetViewCount(t), count + 1);
    TIdRec added(id);
    EXPECT_EQ(IndexOfViewRecord(t, &added), 0);
    TDbRecord* first = GetRecordAt(t, 0, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Id, id);
    delete first;
    // Deleting record 3 moves record 4 to its place.
    TDbRecord* third = GetRecordAt(t, 3, 0);
    TDbRecord* fourth = GetRecordAt(t, 4, 0);
    ASSERT_TRUE(third && fourth);
    fourth->Position = -1;  // found, not remembered
    ASSERT_TRUE(t->Delete(third, true));
    EXPECT_EQ(GetViewCount(t), count);
    EXPECT_EQ(IndexOfViewRecord(t, fourth), 3);
    EXPECT_EQ(ViewKeyAt(t, 3), fourth->Id);
    delete third;
    delete fourth;
    // Not in the view, not in the table, unusable.
    TIdRec outside(102), missing(9999), unusable(-1);
    // Identifier 102 has NUM 2, so it is in the table but fails the filter, and the view answers
    // with its count. With the filter off 102 is the very record deleted above at place 3, hence
    // the condition.
    if (on) EXPECT_EQ(IndexOfViewRecord(t, &outside), count);
    EXPECT_EQ(IndexOfViewRecord(t, &missing), on ? count : -1);
    EXPECT_EQ(IndexOfRecord(t, &missing), -1);
    EXPECT_EQ(IndexOfRecord(t, &unusable), int32_t(GetRecordCount(t)));
    // With the filter off, identifier 110 began at place 10, moved to 11 when 50 came in front,
    // and went back to 10 when 102 was deleted. With the filter on the answer is -1, although 110
    // is in the view.
    EXPECT_EQ(t->FindPosition(110), on ? -1 : 10);
    delete t;
  }
}

TEST_F(FilterTableTest, ResultTablesAreDeletedOnceNothingHoldsThem) {
  TFiltTable* t = MakeFiltered(true);
  ASSERT_TRUE(t);
  std::string first = t->ResultTableName;
  ASSERT_TRUE(Exists(first));
  std::string quoted;
  FilterResultName(t, quoted);
  EXPECT_EQ(quoted, "\"" + first + "\"");
  // Someone still reads the result when the filter runs again.
  DbeCursor* reader = nullptr;
  // The open cursor holds the first result, so the next run cannot delete it and has to queue it.
  ASSERT_EQ(DbeOpenTable(db, first.c_str(), DbeOpenArgs(), &reader), 0);
  InvalidateView(t);
  std::string second = t->ResultTableName;
  EXPECT_NE(second, first);
  EXPECT_TRUE(Exists(first));
  EXPECT_EQ(t->PendingDeletions->Count, 1);
  DbeCloseCursor(reader);
  // The next run clears the queue: the first result is free now, and the second, which nobody
  // reads, goes at once.
  InvalidateView(t);
  EXPECT_FALSE(Exists(first));
  EXPECT_FALSE(Exists(second));
  EXPECT_EQ(t->PendingDeletions->Count, 0);
  std::string last = t->ResultTableName;
  delete t;
  EXPECT_FALSE(Exists(last));

  // An owner that never closes its table: the end of the run removes the result.
  t = MakeFilled("FT3");
  ASSERT_TRUE(t);
  t->on = true;
  t->sql = "SELECT * FROM FT3 WHERE NUM < 3";
  ASSERT_TRUE(PrepareFilter(t));
  last = t->ResultTableName;
  ASSERT_TRUE(Exists(last));
  // The cleanup comes while the table object still exists, so the delete below has to cope with a
  // result that is already gone.
  ExitCleanupRun();
  EXPECT_FALSE(Exists(last));
  delete t;
}

TEST_F(FilterTableTest, NestedUpdatesRefilterOnceAtTheOutermostEnd) {
  TFiltTable* t = MakeFiltered(true);
  ASSERT_TRUE(t);
  int runs = t->viewsMade;
  BeginFilterUpdate(t);
  BeginFilterUpdate(t);
  EXPECT_TRUE(EndFilterUpdate(t));
  EXPECT_TRUE(EndFilterUpdate(t));
  EXPECT_EQ(t->viewsMade, runs);  // nothing asked for a refilter
  BeginFilterUpdate(t);
  Insert(t, 8);
  Insert(t, 9);
  BeginFilterUpdate(t);
  // The inner end leaves the outer bracket open, so the refilter for the two inserts is still
  // waiting.
  EXPECT_TRUE(EndFilterUpdate(t));
  EXPECT_EQ(t->viewsMade, runs);
  EXPECT_TRUE(EndFilterUpdate(t));
  EXPECT_EQ(t->viewsMade, runs + 1);
  // NUM 8 and 9 both pass the filter: 20 + 2.
  EXPECT_EQ(GetViewCount(t), 22);
  // The second form forgets the refilter.
  BeginFilterUpdate(t);
  InvalidateView(t);
  EndFilterUpdateNoRefilter(t);
  // An empty bracket would run a refilter that was still pending, so an unchanged count shows that
  // it was dropped.
  BeginFilterUpdate(t);
  EXPECT_TRUE(EndFilterUpdate(t));
  EXPECT_EQ(t->viewsMade, runs + 1);
  delete t;
}

TEST_F(FilterTableTest, WithoutFilterTheViewIsTheTable) {
  TFiltTable* t = MakeFilled();
  ASSERT_TRUE(t);
  EXPECT_FALSE(IsFilterActive(t));
  EXPECT_EQ(GetViewCount(t), 30);
  EXPECT_EQ(t->FindPosition(110), 10);
  TIdRec r(120);
  EXPECT_EQ(IndexOfViewRecord(t, &r), 20);
  int32_t position = 0;
  TDbRecord* read = ReadRecordAt(t, 29, position, 0);
  ASSERT_TRUE(read);
  EXPECT_EQ(position, 29);
  delete read;
  // A place past the end gives no record and sets position to the row count.
  EXPECT_FALSE(ReadRecordAt(t, 30, position, 0));
  EXPECT_EQ(position, 30);
  // The environment library is not loaded here: no chooser.
  uint32_t flags = 1;
  PStr folder;
  EXPECT_FALSE(SelectDbFolder(nullptr, flags, folder));
  delete t;
}

TEST_F(FilterTableTest, RecordsAtPlacesAgreeWithAWalkAndCostOneReadEach) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "filter on" : "filter off");
    TFakeJournal::next = 100;
    TFiltTable* t = MakeFilled(on ? "FP1" : "FP0", 120);
    ASSERT_TRUE(t);
    t->on = on;
    t->sql = "SELECT * FROM " + std::string(on ? "FP1" : "FP0") + " WHERE NUM >= 5 AND NUM < 95 ORDER BY ID";
    ASSERT_TRUE(PrepareFilter(t));
    const int32_t count = GetViewCount(t);
    ASSERT_EQ(count, on ? 90 : 120);
    // The walk: the records of the view in order.
    std::vector<int32_t> walk;
    // The walk goes over the whole table even with the filter on, so the condition of the SQL text
    // is repeated here by hand.
    for (TDbRecord* r = GetFirstRecord(t); r; AdvanceRecord(t, r))
      if (!on || (static_cast<TTestRec*>(r)->num >= 5 && static_cast<TTestRec*>(r)->num < 95)) walk.push_back(r->Id);
    ASSERT_EQ(int32_t(walk.size()), count);
    // One read before the trace starts keeps the cost of the first access out of the counts.
    delete GetRecordAt(t, 0, 0);
    trwtest::SqlTrace trace(t->Db);
    for (int32_t i = 0; i < count; ++i) {
      // 37 has no common factor with 90 or 120, so each place is visited exactly once, in jumps:
      // of 90 places first 0, 37, 74, then 21.
      int32_t n = i * 37 % count;
      TDbRecord* r = GetRecordAt(t, n, 0);
      ASSERT_TRUE(r) << n;
      EXPECT_EQ(r->Id, walk[n]) << n;
      if (!on) {
        EXPECT_EQ(r->Position, n);
      }
      r->Position = -1;  // found, not remembered
      EXPECT_EQ(IndexOfViewRecord(t, r), n);
      delete r;
    }
    // Nothing counted, nothing skipped read: a few statements a read, however far it jumps.
    EXPECT_EQ(trace.Count("count("), 0);
    EXPECT_EQ(trace.Count("OFFSET"), 0);
    // Each round makes one read and one position search. The limit is 4 * 90 + 4 = 364 statements
    // with the filter and 2 * 120 + 4 = 244 without.
    EXPECT_LE(trace.Count("SELECT"), count * (on ? 4 : 2) + 4);
    // Many reads leave few prepared statements.
    for (int32_t i = 0; i < 1000; ++i) delete GetRecordAt(t, i * 7919 % count, 0);
    EXPECT_LT(t->Db->cache.size(), 60u);
    delete t;
  }
}

TEST_F(FilterTableTest, DeletingTheViewLeavesTheOtherRecords) {
  TFiltTable* t = MakeFiltered(true);
  ASSERT_TRUE(t);
  EXPECT_TRUE(DeleteViewRecords(t));
  EXPECT_EQ(GetViewCount(t), 0);
  EXPECT_EQ(GetRecordCount(t), 10u);
  // With the filter off the view shows the whole table again, which must hold just the rows the
  // filter had kept out.
  t->on = false;
  ASSERT_TRUE(PrepareFilter(t));
  std::vector<std::string> left = Range(0, 5), tail = Range(25, 30);
  left.insert(left.end(), tail.begin(), tail.end());
  EXPECT_EQ(ViewNames(t), left);
  delete t;
}

TEST_F(FilterTableTest, SecondQueryIsReadByPosition) {
  TFiltTable* t = MakeFilled();
  ASSERT_TRUE(t);
  ASSERT_TRUE(OpenSecondQuery(t, "SELECT ID, NUM FROM FT WHERE NUM >= 27 ORDER BY NUM"));
  EXPECT_EQ(SecondViewCount(t), 3);
  int32_t value = 0;
  EXPECT_TRUE(SecondViewIntField(t, 1, "NUM", value));
  EXPECT_EQ(value, 28);
  // Places count from 0, so the rows 27, 28 and 29 end at place 2. A place past the end also
  // clears the 28 left in value.
  EXPECT_FALSE(SecondViewIntField(t, 3, "NUM", value));
  EXPECT_EQ(value, 0);
  delete t;
}

TEST_F(FilterTableTest, AccessFilterRestrictsTheView) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "filter on" : "filter off");
    TFiltTable* t = MakeFiltered(on, 12);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->View && t->View->EngineFilter);
    EXPECT_EQ(ViewNames(t), on ? Range(5, 12) : Range(0, 12));
    if (on) {
      // Identifier 108 is NUM 8, place 8 - 5 = 3. NUM 15 passes the filter but not the access
      // limit of 12, so it gets the count of the view, 7.
      TIdRec in(108), out(115);
      EXPECT_EQ(IndexOfViewRecord(t, &in), 3);
      EXPECT_EQ(IndexOfViewRecord(t, &out), 7);
    }
    delete t;
  }
}

}  // namespace

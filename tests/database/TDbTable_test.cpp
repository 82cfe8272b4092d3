/*
 * Checks the table layer from creating and upgrading a table to storing, walking and clearing its
 * records. Most tests make a table through the fixture, change it and read it back, while
 * TModalRecorder catches the message boxes and gives the answers queued for them. Identifiers come
 * from a fake journal whose first is 100, unless a test switches the table to its own or the
 * caller's. Some tests go around the layer, with direct engine calls to fill tables or play
 * another session, and with SQL traces and logs to see what was sent. Tables are deleted by the
 * test that made them.
 */
#include "database/TDbTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>

#include "DbTestTable.h"
#include "ModalScript.h"
#include "SqlTrace.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "database/TReadFields.h"

namespace {

using dbtest::DbTableTest;
using dbtest::TFakeJournal;
using dbtest::TTestRec;
using dbtest::TTestTable;

// Read in binary, so that the \r\n at the end of each logged statement stays as written.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The callback answers false so that the walk visits every record.
std::vector<std::string> Names(TDbTable* t) {
  std::vector<std::string> out;
  ForEachRecord(t, [&](TDbRecord* r) {
    out.push_back(std::string(static_cast<TTestRec*>(r)->name.View()));
    return false;
  });
  return out;
}

TEST_F(DbTableTest, MissingTableIsCreatedAndAnnouncedOnce) {
  // Without flags a missing table gives two messages, the missing file and the new table. With
  // tfNoOpen it is created by the explicit Open, and quiet = true leaves out the first message;
  // tfQuietCreate silences both.
  struct Case {
    uint16_t flags;
    bool quiet;
    std::vector<std::string> boxes;  // texts start so
  } cases[] = {
      {0, false, {"Не найден файл"_ru, "Создана новая таблица T0"_ru}},
      {tfNoOpen, true, {"Создана новая таблица T1"_ru}},
      {tfQuietCreate, true, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "T" + std::to_string(n++);
    TModalRecorder boxes;
    TTestTable* t = Make(name.c_str(), c.flags);
    // Only a tfNoOpen table has to be opened by hand; the others are open when Make returns.
    if (c.flags & tfNoOpen) EXPECT_TRUE(t->Open(c.quiet));
    ASSERT_TRUE(GetMainCursor(t)) << name;
    ASSERT_EQ(boxes.Shown().size(), c.boxes.size()) << name;
    for (size_t i = 0; i < c.boxes.size(); ++i)
      EXPECT_EQ(boxes.Shown()[i].text.rfind(c.boxes[i], 0), 0u) << name << " " << boxes.Shown()[i].text;
    delete t;
    // Opened again: nothing more is said.
    t = Make(name.c_str(), 0);
    EXPECT_TRUE(GetMainCursor(t));
    EXPECT_TRUE(IsStructureOk(t));
    EXPECT_EQ(boxes.Shown().size(), c.boxes.size()) << name;
    delete t;
  }
}

TEST_F(DbTableTest, OldTableIsUpgradedAfterTheQuestionWithBackup) {
  TModalRecorder boxes;
  // Made without the third argument the table lacks NOTE and CNT; making it again with true asks
  // for them, and that starts the upgrade.
  TTestTable* old = Make("UPG", tfQuietCreate);
  Add(old, "first");
  Add(old, "second");
  delete old;

  TTestTable* t = Make("UPG", 0, true);
  ASSERT_TRUE(GetMainCursor(t));
  // One question for both missing fields. No answer was queued, and the recorder's own lets the
  // upgrade go on.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Last().text.find("нуждается в обновлении структуры. Необходимо добавить поля: NOTE, CNT"_ru),
            std::string::npos);
  // One call for each added field, not for each row.
  EXPECT_EQ(t->addedFieldCalls, 2);
  EXPECT_TRUE(Exists(dir + "\\UPG0.DB"));  // the backup stays
  std::vector<std::string> seen;
  ForEachRecord(t, [&](TDbRecord* r) {
    auto* rec = static_cast<TTestRec*>(r);
    seen.push_back(std::string(rec->name.View()) + "|" + std::string(rec->note.View()) + "|" +
                   std::to_string(rec->cnt));
    return false;
  });
  // Both old rows keep their names, and the new fields hold the values that the test table gives
  // to added fields.
  EXPECT_EQ(seen, (std::vector<std::string>{"first|filled|42", "second|filled|42"}));
  delete t;

  // Declined: the table stays as it was and does not open.
  old = Make("UPG2", tfQuietCreate);
  delete old;
  // Answers are queued before the call that shows the box.
  boxes.Push(IDNO);
  t = Make("UPG2", tfNoOpen, true);
  EXPECT_FALSE(t->Open(false));
  // The backup's name is the table's with "0" added, so UPG2 would leave UPG20.DB; after a refusal
  // it must not exist.
  EXPECT_FALSE(Exists(dir + "\\UPG20.DB"));
  delete t;
}

TEST_F(DbTableTest, ChangesGoThroughTheGateAsSqlTexts) {
  std::string log = dir + "\\sql.log";
  // Switches the statement log on before the table is made, so that the file compared below holds
  // every change.
  IniWriteBool(dbtest::gTraceIni, "Trace", "SQLAtDb", true);
  IniWriteString(dbtest::gTraceIni, "Trace", "SQLLog", log);
  TModalRecorder boxes;
  TTestTable* t = Make("GATE", tfQuietCreate);
  TTestRec r;
  r.InitFields();
  r.name = PStr("O'Brien");
  r.date = EncodeDayNum(5, 3, 2024);
  // Sums are whole hundredths: 123456 is written as 1234.56, and -5 further down as -0.05.
  r.sum = 123456;
  r.qty = 1.5;
  r.flag = true;
  r.num = 65535;
  ASSERT_EQ(t->Insert(&r), 0);
  EXPECT_EQ(GetLastInsertedId(t), 100);
  r.Id = 100;
  r.name = PStr("x");
  r.sum = -5;
  ASSERT_TRUE(t->Update(&r));
  EXPECT_EQ(Names(t), std::vector<std::string>{"x"});
  ASSERT_TRUE(t->Delete(&r, true));
  EXPECT_EQ(GetRecordCount(t), 0u);
  // The quote in the name is doubled, dates are written day first, and true is 'T'. The update
  // leaves ID out of its SET list and names it only in WHERE. The exact match also shows that the
  // reads in between are not logged.
  EXPECT_EQ(ReadFile(log),
            "INSERT INTO GATE (NAME,MDATE,MSUM,QTY,FLAG,NUM,ID) VALUES ('O''Brien','05.03.2024',1234.56,1.5,'T',"
            "65535,100)\r\n"
            "UPDATE GATE SET  NAME='x', MDATE='05.03.2024', MSUM=-0.05, QTY=1.5, FLAG='T', NUM=65535 WHERE ID=100\r\n"
            "DELETE FROM GATE WHERE ID=100\r\n");
  // Every change noted in the journal with its outcome.
  EXPECT_EQ(TFakeJournal::results.size(), 3u);
  EXPECT_TRUE(boxes.Shown().empty());
  delete t;
}

TEST_F(DbTableTest, JournalFailureKeepsTheStoredChangeAndWarns) {
  TModalRecorder boxes;
  TTestTable* t = Make("JRN", tfQuietCreate);
  // From here on the journal still gives identifiers but fails to note the outcome.
  TFakeJournal::failResult = true;
  // The row is already stored when the journal fails, so the insert counts as done: the caller
  // gets its id and the user a warning.
  int32_t id = Add(t, "kept");
  EXPECT_EQ(id, 100);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Last().text.find("не отмечено в журнале"_ru), std::string::npos);
  EXPECT_EQ(Names(t), std::vector<std::string>{"kept"});

  // No identifier at all: nothing is written.
  TFakeJournal::Remove();
  TTestRec r;
  r.InitFields();
  // 1 means that nothing was written. A null record gives the same answer, and the count stays at
  // the one row stored before.
  EXPECT_EQ(t->Insert(&r), 1);
  EXPECT_EQ(boxes.Last().text, std::string("Невозможно выполнить действие"_ru));
  EXPECT_EQ(t->Insert(nullptr), 1);
  EXPECT_EQ(GetRecordCount(t), 1u);
  delete t;
}

TEST_F(DbTableTest, ForEachRecordReadsInBlocks) {
  // An empty table, exactly one block of 64 rows, and one row more, which needs a second block.
  for (int rows : {0, 64, 65}) {
    std::string name = "FE" + std::to_string(rows);
    TTestTable* t = Make(name.c_str(), tfQuietCreate);
    // In this mode the table numbers its records itself, here 1 to rows, which the last check of
    // the loop relies on.
    SetOwnIdMode(t, true);
    for (int i = 0; i < rows; ++i) {
      TTestRec r;
      r.InitFields();
      r.name = PStr("r" + std::to_string(i));
      ASSERT_EQ(t->Insert(&r), 0);
    }
    SetOwnIdMode(t, false);
    int visits = 0;
    int32_t lastPosition = -1;
    // -1 is the answer of a walk that no callback stopped, also when there were no records.
    EXPECT_EQ(ForEachRecord(t,
                            [&](TDbRecord* r) {
                              ++visits;
                              lastPosition = r->Position;
                              return false;
                            }),
              -1)
        << rows;
    EXPECT_EQ(visits, rows);
    // Position counts from 0 on across the blocks: 65 rows end at 64. With no rows the callback
    // never runs and the starting -1 fits the same formula.
    EXPECT_EQ(lastPosition, rows - 1);
    // The walk stops at the record whose callback says true and returns its Id, here that of the
    // last row.
    if (rows) EXPECT_EQ(ForEachRecord(t, [&](TDbRecord* r) { return r->Id == rows; }), rows);
    delete t;
  }
}

// A walk that names its fields reads them and the key, the others blank; its
// records are never stored, and a record of another table is not looked
// into. Once the walk ends the records are whole and can be stored again.
TEST_F(DbTableTest, AWalkNamingFieldsReadsThemAndItsRecordsAreNeverStored) {
  TTestTable* t = Make("RF", tfQuietCreate);
  TTestTable* other = Make("RG", tfQuietCreate);
  ASSERT_TRUE(t && other);
  int32_t a = Add(t, "a", 150), b = Add(t, "b", 275);
  using Seen = std::tuple<int32_t, std::string, Kopecks>;
  // Tries to store each record during the walk. One read in part is refused by both ways, because
  // its blank fields would overwrite or stand in for real values.
  auto walk = [&](bool partial) {
    std::vector<Seen> seen;
    ForEachRecord(t, [&](TDbRecord* r) {
      auto* rec = static_cast<TTestRec*>(r);
      seen.push_back({rec->Id, std::string(rec->name.View()), rec->sum});
      EXPECT_EQ(IsReadInPart(t, r), partial);
      EXPECT_FALSE(IsReadInPart(other, r));
      if (partial) {
        EXPECT_FALSE(t->Update(r));
        EXPECT_EQ(t->InsertRecord(r), 1);
      }
      return false;
    });
    return seen;
  };
  {
    // The choice of fields lasts as long as this object, hence the block. The unknown name is
    // passed over, and the sums come back as 0 because MSUM was not named.
    TReadFields fields(t, {"NAME", "NOSUCH"});
    EXPECT_EQ(walk(true), (std::vector<Seen>{{a, "a", 0}, {b, "b", 0}}));
  }
  EXPECT_EQ(walk(false), (std::vector<Seen>{{a, "a", 150}, {b, "b", 275}}));
  TDbRecord* first = GetFirstRecord(t);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(IsReadInPart(t, first));
  // A whole record can be stored again, and the count below shows that the refused inserts added
  // no row.
  EXPECT_TRUE(t->Update(first));
  delete first;
  EXPECT_EQ(GetRecordCount(t), 2u);
  delete other;
  delete t;
}

// Rows with the given keys, written straight through the engine in one batch.
void FillKeys(TDbTable* t, const std::vector<int32_t>& keys) {
  DbeOpenArgs args;
  DbeCursor* c = nullptr;
  ASSERT_EQ(DbeOpenTable(t->Db, TableFilePath(t).c_str(), args, &c), 0);
  std::vector<uint8_t> buf;
  ASSERT_TRUE(AllocRecordBuffer(c, buf));
  // The table lock is held over the whole batch and given back before the cursor is closed.
  ASSERT_EQ(DbeAcqTableLock(c), 0);
  for (int32_t key : keys) {
    // The buffer serves every row, so it is blanked each time; fields other than the two put here
    // then stay blank. Field 1 is the key and field 2 the name.
    DbeInitRecord(c, buf.data());
    std::string name = "r" + std::to_string(key);
    ASSERT_EQ(DbePutField(c, 1, buf.data(), &key), 0);
    ASSERT_EQ(DbePutField(c, 2, buf.data(), name.c_str()), 0);
    ASSERT_EQ(DbeInsertRecord(c, false, buf.data()), 0);
  }
  ASSERT_EQ(DbeRelTableLock(c), 0);
  DbeCloseCursor(c);
}

TEST_F(DbTableTest, WalkReadsAheadInsteadOfFindingEachRecordAgain) {
  TTestTable* t = Make("W", tfQuietCreate);
  std::vector<int32_t> keys;
  // 7 and 300 have no common divisor, so every key from 1 to 300 comes exactly once: 1, 8, 15 and
  // so on, with 2 only at i = 43. The walk must put them in order itself.
  for (int i = 0; i < 300; ++i) keys.push_back((i * 7) % 300 + 1);  // not in key order
  FillKeys(t, keys);
  // Begun after the filling, so only the walk's statements are counted.
  trwtest::SqlTrace trace(t->Db);
  std::vector<int32_t> ids, positions;
  // AdvanceRecord replaces r with the next record, and with null after the last, so the loop
  // deletes nothing itself.
  for (TDbRecord* r = GetFirstRecord(t); r; AdvanceRecord(t, r)) {
    ids.push_back(r->Id);
    positions.push_back(r->Position);
  }
  ASSERT_EQ(ids.size(), 300u);
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(ids[i], i + 1);
    EXPECT_EQ(positions[i], i);
  }
  // Blocks of rows read ahead (64, 256 and the end), each in one
  // transaction, not statements per record; nothing counted.
  EXPECT_EQ(trace.Count("count("), 0);
  // 64 + 256 = 320 covers the 300 rows, and the third transaction finds the end.
  EXPECT_EQ(trace.Count("BEGIN"), 3);
  EXPECT_LE(trace.Count("SELECT"), 8);
  // Back from the end: every record once too.
  std::vector<int32_t> back;
  for (TDbRecord* r = GetLastRecord(t); r;) {
    // Put in front each time, the ids read from the end come out in rising order and can be
    // compared with the first walk.
    back.insert(back.begin(), r->Id);
    // Unlike AdvanceRecord this leaves the given record alone, so it is deleted here once the
    // prior one has been fetched from it.
    TDbRecord* prior = GetPriorRecord(t, r);
    delete r;
    r = prior;
  }
  EXPECT_EQ(back, ids);
  delete t;
}

TEST_F(DbTableTest, WalkSeesAnotherSessionsChangesOnceInKeyOrder) {
  TTestTable* t = Make("W", tfQuietCreate);
  std::vector<int32_t> keys;
  for (int32_t key = 10; key <= 1000; key += 10) keys.push_back(key);
  FillKeys(t, keys);
  DbeCheckRefresh();  // as the program's idle check does
  std::vector<int32_t> seen;
  TDbRecord* r = GetFirstRecord(t);
  // Stops with r on 500, not yet noted; the loop after the changes begins by noting it.
  for (; r && r->Id < 500; AdvanceRecord(t, r)) seen.push_back(r->Id);
  ASSERT_TRUE(r);
  // Another session changes rows behind, at and ahead of the walk.
  DbeDatabase* other = nullptr;
  // A database handle of its own stands for the other session.
  ASSERT_EQ(DbeOpenDatabase(false, &other), 0);
  ASSERT_EQ(DbeSetDirectory(other, dir.c_str()), 0);
  DbeOpenArgs args;
  // The primary key index, by which DbeSetToKey finds the rows to delete.
  args.indexName = "W.PX";
  DbeCursor* c = nullptr;
  ASSERT_EQ(DbeOpenTable(other, "W", args, &c), 0);
  std::vector<uint8_t> buf;
  ASSERT_TRUE(AllocRecordBuffer(c, buf));
  // 5 lies behind the walk, 505 just after the record it stands on, 995 far ahead.
  for (int32_t key : {5, 505, 995}) {
    DbeInitRecord(c, buf.data());
    DbePutField(c, 1, buf.data(), &key);
    ASSERT_EQ(DbeInsertRecord(c, false, buf.data()), 0);
  }
  // 300 has been visited already; 600 is still to come.
  for (int32_t key : {300, 600}) {
    DbeInitRecord(c, buf.data());
    DbePutField(c, 1, buf.data(), &key);
    ASSERT_EQ(DbeSetToKey(c, DbeSearch::Eq, 0, 0, buf.data()), 0);
    // The delete takes the cursor's current record, so the row found by key is read first.
    ASSERT_EQ(DbeGetNextRecord(c, false, buf.data(), nullptr), 0);
    ASSERT_EQ(DbeDeleteRecord(c, nullptr), 0);
  }
  DbeCloseCursor(c);
  DbeCloseDatabase(other);
  // Lets the walking session notice the changes before it goes on.
  DbeCheckRefresh();
  for (; r; AdvanceRecord(t, r)) seen.push_back(r->Id);
  // 300 stays, as it was seen before its row was deleted, and 5 is missing, as the walk had passed
  // it. 600 drops out, while 505 and 995 come in at their places: 100 - 1 + 2 = 101 records.
  std::vector<int32_t> expected;
  for (int32_t key = 10; key <= 1000; key += 10) {
    if (key != 600) expected.push_back(key);
    if (key == 500) expected.push_back(505);
    if (key == 990) expected.push_back(995);
  }
  EXPECT_EQ(seen, expected);
  delete t;
}

TEST_F(DbTableTest, OwnIdentifiersContinueAfterTheLargestStored) {
  TTestTable* t = Make("OWN", tfQuietCreate);
  Add(t, "a");  // 100 from the journal
  Add(t, "b");  // 101
  SetOwnIdMode(t, true);
  TTestRec r;
  r.InitFields();
  ASSERT_EQ(t->Insert(&r), 0);
  // The journal is not asked in this mode: the largest stored key is 101, so the next is 102.
  EXPECT_EQ(GetLastInsertedId(t), 102);
  SetCallerIds(t, true);
  TTestRec caller;
  caller.InitFields();
  // With the caller's identifiers a record without one is refused with 1, and no number is made up
  // for it.
  EXPECT_EQ(t->Insert(&caller), 1);  // the caller gave none
  caller.Id = 500;
  EXPECT_EQ(t->Insert(&caller), 0);
  TModalRecorder boxes;
  TTestRec dup;
  dup.InitFields();
  dup.Id = 500;
  // A key already stored gives 2, apart from the 1 for an insert that wasn't tried, and names the
  // table in a message.
  EXPECT_EQ(t->Insert(&dup), 2);
  EXPECT_EQ(boxes.Last().text, std::string("Повторяющееся значение ключевого поля в базе OWN"_ru));
  SetOwnIdMode(t, false);
  // 100, 101, 102 and 500; neither refused record was stored.
  EXPECT_EQ(GetRecordCount(t), 4u);
  delete t;
}

TEST_F(DbTableTest, FieldKindsRoundTripThroughBufferAndSql) {
  // The values go to the edges: a sum too large for 32 bits, the largest 16-bit number, no date at
  // all, and both quote characters in one name. The fractions 0.125 and -2.5 are exact in binary,
  // so the doubles may be compared for equality.
  struct Case {
    const char* name;
    DayNum date;
    Kopecks sum;
    double qty;
    bool flag;
    uint16_t num;
  } cases[] = {
      {"Привет", EncodeDayNum(31, 12, 2078), -123456789012, 0.125, true, 65535},
      {"", kNoDate, 0, 0, false, 0},
      {"a'b\"c", EncodeDayNum(1, 1, 1900), 5, -2.5, true, 1},
  };
  for (bool cursorMode : {false, true}) {
    TTestTable* t = Make(cursorMode ? "KINDC" : "KINDS", tfQuietCreate);
    // The second pass stores through the cursor instead of SQL, with keys that the table numbers
    // itself.
    if (cursorMode) SetOwnIdMode(t, true);
    for (const Case& c : cases) {
      TTestRec r;
      r.InitFields();
      // The cases are written in UTF-8, while records hold ANSI text.
      r.name = PStr(trw::Utf8ToAnsi(c.name));
      r.date = c.date;
      r.sum = c.sum;
      r.qty = c.qty;
      r.flag = c.flag;
      r.num = c.num;
      ASSERT_EQ(t->Insert(&r), 0);
      TDbRecord* back = t->FindByKey(GetLastInsertedId(t), 0);
      ASSERT_TRUE(back) << c.name;
      auto* b = static_cast<TTestRec*>(back);
      EXPECT_EQ(b->name, r.name) << cursorMode;
      EXPECT_EQ(b->date, c.date) << cursorMode << c.name;
      EXPECT_EQ(b->sum, c.sum) << cursorMode << c.name;
      EXPECT_EQ(b->qty, c.qty) << cursorMode << c.name;
      EXPECT_EQ(b->flag, c.flag) << cursorMode << c.name;
      EXPECT_EQ(b->num, c.num) << cursorMode << c.name;
      delete back;
    }
    // A key that isn't there gives null, in both modes.
    EXPECT_EQ(t->FindByKey(99999, 0), nullptr);
    if (cursorMode) SetOwnIdMode(t, false);
    delete t;
  }
}

TEST_F(DbTableTest, ClearAsksOnlyWhenThereAreRows) {
  TModalRecorder boxes;
  TTestTable* t = Make("CLR", tfQuietCreate);
  // An empty table is cleared with true and without a question.
  EXPECT_TRUE(t->Clear());
  EXPECT_TRUE(boxes.Shown().empty());
  Add(t, "one");
  boxes.Push(IDNO);
  // After "no" the call answers false and the row stays.
  EXPECT_FALSE(t->Clear());
  EXPECT_EQ(boxes.Last().text, std::string("Удалить все записи в базе CLR ?"_ru));
  EXPECT_EQ(GetRecordCount(t), 1u);
  boxes.Push(IDYES);
  EXPECT_TRUE(t->Clear());
  // The table is open again after the clearing, so it can be used at once.
  EXPECT_TRUE(GetMainCursor(t));
  EXPECT_EQ(GetRecordCount(t), 0u);
  delete t;
}

TEST_F(DbTableTest, TableNamesForSql) {
  // A plain name goes into SQL as it is; one with a dot is put in double quotes. A dBASE table
  // gets its extension and quotes. A name that itself holds a double quote can't be quoted, so the
  // call fails, marked here by an empty text.
  struct Case {
    const char* name;
    uint16_t flags;
    const char* sql;
  } cases[] = {
      {"HOZOP", 0, "HOZOP"},
      {"A.B", tfNoOpen, "\"A.B\""},
      {"EXPORT", tfNoOpen | tfDbase, "\"EXPORT.DBF\""},
      {"BAD\"NAME.DB", tfNoOpen, ""},
  };
  TModalRecorder boxes;
  for (const Case& c : cases) {
    TTestTable* t = Make(c.name, c.flags | tfQuietCreate);
    // Set by hand, because the table is never opened here.
    if (c.flags & tfDbase) t->DriverKind = dkDbase;
    std::string name;
    EXPECT_EQ(GetTableName(t, name), *c.sql != 0) << c.name;
    if (*c.sql) EXPECT_EQ(name, c.sql);
    delete t;
  }
}

}  // namespace

namespace {

std::vector<int32_t> Ids(TDbTable* t) {
  std::vector<int32_t> out;
  ForEachRecord(t, [&](TDbRecord* r) {
    out.push_back(GetRecordId(r));
    return false;
  });
  return out;
}

TEST_F(DbTableTest, NewKeysAreUniqueAndPositive) {
  // The journal gives no identifier: each key is one more than the largest stored
  // (a tick count is negative after 24.8 days and the same on two workstations).
  TTestTable* t = Make("NOID", tfQuietCreate);
  for (int i = 0; i < 3; i++) {
    // 0 is the journal's sign for no identifier; it is set again before each insert.
    TFakeJournal::next = 0;
    EXPECT_EQ(Add(t, "x"), i + 1);
  }
  // Three inserts without the journal give 1, 2 and 3, the first of them in an empty table.
  EXPECT_EQ(Ids(t), (std::vector<int32_t>{1, 2, 3}));
  delete t;
}

}  // namespace

namespace {

// A dBASE table with a key index opens (the .DBF keeps no index: it is made
// again at each open, without a question), and a record gets the key after
// the last record's, never the last one's own.
TEST_F(DbTableTest, DbaseInsertTakesTheKeyAfterTheLast) {
  TModalRecorder boxes;
  TTestTable* t = Make("DKEYS", uint16_t(tfDbase | tfCursorMode | tfQuietCreate));
  ASSERT_NE(t, nullptr);
  ASSERT_NE(GetMainCursor(t), nullptr);
  std::vector<int32_t> given;
  for (const char* name : {"a", "b", "c", "d"}) {
    // Before the fourth record the table is closed and opened, which makes its index anew; the
    // next key must still be 4.
    if (name[0] == 'd') {
      ASSERT_TRUE(t->Close() && t->Open(true));
      ASSERT_NE(GetMainCursor(t), nullptr);
    }
    TTestRec r;
    r.InitFields();
    r.name = PStr(name);
    EXPECT_EQ(t->Insert(&r), 0) << name;
    // Insert leaves the key it gave in the record.
    given.push_back(GetRecordId(&r));
  }
  EXPECT_EQ(given, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(Ids(t), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_TRUE(boxes.Shown().empty());
  delete t;
}

}  // namespace

namespace {

// Field numbers by name, remembered by the name's address: hundreds of names
// at as many addresses, so that many share a slot, each answer the plain search's
// by characters; a name rewritten at its address answers its new field.
std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a char above 127 can be, hence the cast to
  // unsigned first.
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST_F(DbTableTest, FieldNumbersByNameAgreeWithTheSearchByCharacters) {
  TTestTable* t = Make("FIELDS", tfQuietCreate, true);
  ASSERT_GE(t->FieldDescs.size(), 9u);
  std::vector<std::string> names;
  // With at least 9 fields, 40 copies make 360 strings or more, every other copy in lower case.
  // The list is complete before the first lookup, since a growing vector would move the strings to
  // other addresses.
  for (int copy = 0; copy < 40; ++copy)
    for (const DbeFieldDesc& d : t->FieldDescs) names.push_back(copy % 2 ? d.name : Lower(d.name));
  names.push_back("NOSUCH");
  // The first round fills the memory, and the later ones ask again after names that share a slot
  // have pushed each other out.
  for (int round = 0; round < 3; ++round)
    for (const std::string& name : names)
      ASSERT_EQ(FieldNumber(t, name.c_str()), FieldNumberInDescs(t->FieldDescs, name.c_str())) << name;
  std::string& moved = names[3];
  uint16_t before = FieldNumber(t, moved.c_str());
  // Field numbers count from 1 and FieldDescs from 0, so the old number is the index of the next
  // field, and the remainder wraps the last to the first. names[3] is the fourth field: before is
  // 4, index 4 is the fifth field, and the answer expected is 5.
  moved = t->FieldDescs[before % t->FieldDescs.size()].name;  // the next field, at the same address
  EXPECT_EQ(FieldNumber(t, moved.c_str()), before % t->FieldDescs.size() + 1);
  delete t;
}

}  // namespace

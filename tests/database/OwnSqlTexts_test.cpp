// The program's own SQL texts from its string table, filled in as the table
// and accounting layers fill them (quote characters from SqlQuoteChar), run on
// the engine over account codes that look like dates.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/StringTable.h"
#include "database/DbEngineCalls.h"
#include "dbengine/DbEngine.h"
#include "TestFolders.h"

namespace {

// Text `number` with each %s or %d replaced by the next argument.
std::string Own(int number, const std::vector<std::string>& args = {}) {
  // The text is built from the returned length, and the load is limited to 255 characters, one
  // less than the buffer holds.
  char buffer[256];
  std::string text(buffer, trw::LoadStringEntry(nullptr, static_cast<uint16_t>(number), 1251, buffer, 255));
  std::string out;
  // Arguments are used up strictly in order, and %s and %d are treated alike because the arguments
  // are already texts. A placeholder without an argument becomes "?": "%s=%d" with {"A"} gives
  // "A=?". Surplus arguments are ignored.
  size_t next = 0;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd')) {
      out += next < args.size() ? args[next++] : std::string("?");
      // Steps over the letter after the percent sign, so that it is not copied as ordinary text.
      i++;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The quote group %sA%s%s of the account texts.
std::vector<std::string> Code(const std::string& code) {
  // The quote character depends on the code itself, so the same character must open and close it.
  // The three pieces fill three neighbouring placeholders.
  std::string q(1, SqlQuoteChar(code));
  return {q, code, q};
}

class OwnSqlTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = trwtest::FreshTempFolder("trwsqltexts" + trwtest::Pid());
    ASSERT_EQ(DbeInit(), kDbeOk);
    ASSERT_EQ(DbeSetPrivateDir(dir.c_str()), kDbeOk);
    ASSERT_EQ(DbeOpenDatabase(false, &db), kDbeOk);
    ASSERT_EQ(DbeSetDirectory(db, dir.c_str()), kDbeOk);
    // The rows are picked to tell the cases apart: 10.01 is a prefix of 10.01.1, and one posting
    // debits 10.01.1 while the other credits 10.01. Account 10.01 has no PLOST row and 62 has zero
    // balances, so the join in text 16750 yields just 10.01.1.
    const char* setup[] = {
        "CREATE TABLE PLSCET (MCOD CHAR(50), MNAME CHAR(60), SCETID INT, PRIMARY KEY (MCOD))",
        "CREATE TABLE PLOST (MCOD CHAR(50), OSID INT, OSTSUM MONEY(20,2), OSTKOL NUMERIC(16,3), PRIMARY KEY (MCOD))",
        "CREATE TABLE HOZOP (MDATE DATE, NUMINDATE SMALLINT, OPER_NUMB INT, MCOMMENT CHAR(20), WORK_PLACE SMALLINT)",
        "CREATE TABLE PROVOD (MDATE DATE, NUMINDATE SMALLINT, NUMINHOZ SMALLINT, OPER_NUMB INT, PROVID INT, "
        "DEBIT CHAR(50), CREDIT CHAR(50), MSUM MONEY(20,2), MVALUE NUMERIC(16,3))",
        "INSERT INTO PLSCET (MCOD,MNAME,SCETID) VALUES ('10.01','Bank',1)",
        "INSERT INTO PLSCET (MCOD,MNAME,SCETID) VALUES ('10.01.1','Bank 1',2)",
        "INSERT INTO PLSCET (MCOD,MNAME,SCETID) VALUES ('62','Buyers',3)",
        "INSERT INTO PLOST (MCOD,OSID,OSTSUM,OSTKOL) VALUES ('10.01.1',1,5,0)",
        "INSERT INTO PLOST (MCOD,OSID,OSTSUM,OSTKOL) VALUES ('62',2,0,0)",
        "INSERT INTO HOZOP (MDATE,NUMINDATE,OPER_NUMB,MCOMMENT,WORK_PLACE) VALUES ('14.12.2026',1,1,'10.01.1',0)",
        "INSERT INTO HOZOP (MDATE,NUMINDATE,OPER_NUMB,MCOMMENT,WORK_PLACE) VALUES ('14.12.2026',2,2,'b',0)",
        "INSERT INTO PROVOD (MDATE,NUMINDATE,NUMINHOZ,OPER_NUMB,PROVID,DEBIT,CREDIT,MSUM,MVALUE) "
        "VALUES ('14.12.2026',1,1,1,1,'10.01.1','62',100,2)",
        "INSERT INTO PROVOD (MDATE,NUMINDATE,NUMINHOZ,OPER_NUMB,PROVID,DEBIT,CREDIT,MSUM,MVALUE) "
        "VALUES ('14.12.2026',2,1,2,2,'62','10.01',50,5)",
    };
    for (const char* sql : setup) ASSERT_EQ(DbeSqlExecDirect(db, sql, nullptr), kDbeOk) << sql;
  }
  void TearDown() override {
    // The database is closed before the engine shuts down, and the folder goes last, once the
    // engine has finished with its files.
    DbeCloseDatabase(db);
    DbeExit();
    trwtest::RemoveTree(dir);
  }
  // Every row of an answer, its fields as texts joined by "|".
  std::vector<std::string> Query(const std::string& sql) {
    DbeCursor* a = nullptr;
    // EXPECT is used because ASSERT macros cannot return from a function that has a result. A
    // failed statement is therefore reported here, even where the caller expects an empty answer.
    EXPECT_EQ(DbeSqlExecDirect(db, sql.c_str(), &a), kDbeOk) << sql;
    if (!a) return {};
    std::vector<DbeFieldDesc> fields;
    DbeGetFieldDescs(a, &fields);
    DbeCursorProps p;
    DbeGetCursorProps(a, &p);
    // One buffer of the cursor's record size is refilled for each row; the fields are then taken
    // out of it by number.
    std::vector<uint8_t> buf(p.recordSize);
    std::vector<std::string> rows;
    while (DbeGetNextRecord(a, false, buf.data(), nullptr) == kDbeOk) {
      std::string line;
      for (const DbeFieldDesc& f : fields) {
        if (!line.empty()) line += "|";
        char text[256] = {};
        bool blank = false;
        // Each call also sets blank for the current field, which is looked at after the value has
        // been formatted.
        auto get = [&](void* to, size_t size) { DbeGetField(a, f.number, buf.data(), to, size, &blank); };
        if (f.type == kFldZString) {
          get(text, sizeof text);
        } else if (f.type == kFldInt16 || f.type == kFldInt32) {
          // A 16-bit field is read into a variable of its own size and then widened, so that both
          // integer types print through the same format.
          int16_t small = 0;
          int32_t v = 0;
          if (f.type == kFldInt16) get(&small, sizeof small), v = small;
          else get(&v, sizeof v);
          snprintf(text, sizeof text, "%d", v);
        } else if (f.type == kFldFloat) {
          double v = 0;
          get(&v, sizeof v);
          snprintf(text, sizeof text, "%g", v);
        } else if (f.type == kFldDate) {
          int32_t v = 0;
          uint16_t m = 0, d = 0;
          int16_t y = 0;
          get(&v, sizeof v);
          // Dates come out as day.month.year, the same form as the literals in the INSERT
          // statements: 14.12.2026.
          DbeDateDecode(v, &m, &d, &y);
          snprintf(text, sizeof text, "%02u.%02u.%04d", d, m, y);
        } else if (f.type == kFldBcd) {
          DbeBcd v;
          std::string t;
          get(&v, sizeof v);
          DbeBcdToText(v, &t);
          snprintf(text, sizeof text, "%s", t.c_str());
        }
        // A blank number or date would otherwise show whatever its zeroed variable formats to, so
        // its text is emptied here.
        if (blank) text[0] = 0;
        line += text;
      }
      rows.push_back(line);
    }
    DbeCloseCursor(a);
    return rows;
  }
  std::string dir;
  DbeDatabase* db = nullptr;
};

using R = std::vector<std::string>;

TEST_F(OwnSqlTexts, RunOverCodesThatLookLikeDates) {
  // The first list is taken by value, so appending changes a copy. Nested calls flatten the table
  // name and the quote groups into one argument list.
  auto cat = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::string code = "10.01.1";
  // With an empty check, sql is a query and must return rows itself. Otherwise sql is a change,
  // and check is the query that shows its effect.
  struct Case { std::string sql; std::string check; R rows; };
  // All texts are built before the first one runs, and the changes pile up, so the order matters.
  // Text 16721 sets MVALUE to 7 for posting 1 and leaves 5 in posting 2. Text 16722 with 2 then
  // makes them 50 and 25, which is MSUM halved: 100/2 and 50/2.
  const Case cases[] = {
      {Own(11700, {"*", "PLSCET"}), "", {"10.01|Bank|1", "10.01.1|Bank 1|2", "62|Buyers|3"}},
      {Own(11711, {"PLSCET", "SCETID", "2"}), "", {"10.01.1|Bank 1|2"}},
      {Own(11712, {"SCETID", "PLSCET"}), "", {"3"}},
      {Own(11713, {"OSID", "PLOST", "OSID", "OSID"}), "", {}},
      {Own(11700, {"MCOD", "PLSCET"}) + " WHERE " + Own(16710, {"7", "'", code, "'"}), "", {"10.01.1"}},
      {Own(16725, cat(cat({"PROVOD"}, Code(code)), Code(code))), "", {"1"}},
      {Own(16724, cat(cat(cat({"PROVOD", "5"}, Code("10.01")), {"5"}), Code("10.01"))), "", {"1", "2"}},
      {Own(16720, cat(cat({"PROVOD"}, Code(code)), Code(code))), "",
       {"14.12.2026|1|1|1|1|10.01.1|62|100.00|2"}},
      {Own(16721, cat(cat({"PROVOD", "7"}, Code(code)), Code(code))), "SELECT PROVID, MVALUE FROM PROVOD",
       {"1|7", "2|5"}},
      {Own(16722, cat(cat({"PROVOD", "2"}, Code("62")), Code("62"))), "SELECT PROVID, MVALUE FROM PROVOD",
       {"1|50", "2|25"}},
      {Own(16723, cat(cat({"PROVOD", "2"}, Code(code)), Code(code))), "SELECT PROVID, MSUM FROM PROVOD",
       {"1|100.00", "2|50.00"}},
      {Own(16750, {"PLSCET", "PLOST"}), "", {"10.01.1|Bank 1|2|10.01.1|1|5.00|0"}},
      {Own(16730) + " " + Own(16731, {"PROVOD", "HOZOP"}) + " " + Own(16732), "",
       {"14.12.2026|1|1|1|0|1", "14.12.2026|2|1|2|0|2"}},
      {"SELECT h.MCOMMENT FROM HOZOP h " + Own(16704), "", {"10.01.1", "b"}},
      // Renaming an account: the new code goes into the column as written.
      {[&] {
         // The old code 10.01.1 has seven characters, so 8 is the position just after it. The
         // slash put behind the code in the second text is the character that directly follows "."
         // in the character set.
         std::string sql = Own(16706, {"PROVOD", "'", "10.01.2", "'", "8", "'", code, "'"}) + " " +
                           Own(16708, {"8", "'", code + "/", "'"});
         // The column name is a marker in the text. Each pass replaces one XXX, and the loop ends
         // because DEBIT does not contain the marker.
         for (size_t p; (p = sql.find("XXX")) != std::string::npos;) sql.replace(p, 3, "DEBIT");
         return sql;
       }(),
       "SELECT PROVID, DEBIT FROM PROVOD", {"1|10.01.2", "2|62"}},
  };
  for (const Case& k : cases) {
    if (k.check.empty()) {
      EXPECT_EQ(Query(k.sql), k.rows) << k.sql;
    } else {
      // ASSERT stops the run here, since later cases count on the data this change leaves behind.
      ASSERT_EQ(DbeSqlExecDirect(db, k.sql.c_str(), nullptr), kDbeOk) << k.sql;
      EXPECT_EQ(Query(k.check), k.rows) << k.sql;
    }
  }
  // A comment that looks like an account code, or a date, must come back as the text that was
  // stored; renaming the account in PROVOD does not touch it.
  EXPECT_EQ(Query("SELECT MCOMMENT FROM HOZOP WHERE OPER_NUMB=1"), R{code});
}

}  // namespace

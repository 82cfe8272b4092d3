// Reads that fill only the fields a walk names: the same values as a whole
// read for every field type and code page, the rest marked as not read, and
// the record complete again once the walk reads it whole.
#include "dbengine/DbeFixture.h"
#include "dbengine/DbeReadFields.h"

using namespace dbetest;

namespace {

// ID autoincrement, then money, date, text, logical, a second text.
constexpr uint16_t kId = 1, kSum = 2, kDay = 3, kName = 4, kDone = 5, kNote = 6, kFields = 6;

struct ReadCase {
  const char* what;
  const char* lang;
  const char* index;  // nullptr: table order
  std::vector<uint16_t> fields;
};

// Every field of the record as text ("" for blank), "~" for a field left out.
std::vector<std::string> Values(DbeCursor* c, Rec& r) {
  std::vector<DbeFieldDesc> d;
  DbeGetFieldDescs(c, &d);
  std::vector<std::string> out;
  for (uint16_t f = 1; f <= kFields; f++) {
    if (r.data()[d[f - 1].offset] == kDbeFieldNotRead) {
      out.push_back("~");
      continue;
    }
    switch (d[f - 1].type) {
      case kFldZString: out.push_back(r.GetStr(f)); break;
      case kFldDate: out.push_back(r.GetDate(f)); break;
      case kFldBcd: out.push_back(r.GetMoney(f)); break;
      case kFldBool: out.push_back(r.IsBlank(f) ? "" : r.GetBool(f) ? "T" : "F"); break;
      default: out.push_back(r.IsBlank(f) ? "" : std::to_string(r.GetInt(f)));
    }
  }
  return out;
}

std::vector<std::vector<std::string>> Walk(DbeCursor* c) {
  std::vector<std::vector<std::string>> rows;
  Rec r(c);
  EXPECT_EQ(DbeSetToBegin(c), kDbeOk);
  DbeResult rc;
  while ((rc = DbeGetNextRecord(c, false, r.data(), nullptr)) == kDbeOk) rows.push_back(Values(c, r));
  EXPECT_EQ(rc, kDbeErrEof);
  return rows;
}

}  // namespace

TEST_F(DbeTest, ReadFieldsGiveTheWholeReadsValuesAndTheRecordStaysWhole) {
  const ReadCase cases[] = {
      {"money, date, text in 1251", kLangAnsiCyr, nullptr, {kSum, kDay, kName}},
      {"text in 866, logical, autoincrement", kLangDos866, nullptr, {kName, kDone, kId}},
      {"by an index on a field not read", kLangDos866, "DAYS", {kSum, kNote, kDone}},
      {"by the primary index", kLangAnsiCyr, "P.PX", {kNote, kDay, kSum}},
  };
  int n = 0;
  for (const ReadCase& k : cases) {
    SCOPED_TRACE(k.what);
    DbeTableDesc d;
    d.name = "P" + std::to_string(++n);
    d.langDriver = k.lang;
    d.fields = {Fld("ID", kFldInt32, 0, 0, kFldSubAutoInc), Fld("SUM", kFldBcd, 20, 2), Fld("DAY", kFldDate),
                Fld("NAME", kFldZString, 24), Fld("DONE", kFldBool), Fld("NOTE", kFldZString, 10)};
    d.indexes = {Index((d.name + ".PX").c_str(), {kId}, true), Index("DAYS", {kDay}, false)};
    ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
    std::string ix = k.index && std::string(k.index) == "P.PX" ? d.name + ".PX" : k.index ? k.index : "";
    DbeCursor* c = Open(d.name.c_str(), ix.empty() ? nullptr : ix.c_str());
    // 300 rows: more than a first block read ahead; blanks and Cyrillic among them.
    ASSERT_EQ(DbeAcqTableLock(c), kDbeOk);  // one batch
    for (int i = 0; i < 300; i++) {
      Rec r(c);
      r.Int(kId, 0);
      if (i % 7) r.Money(kSum, (std::to_string(i * 37 - 900) + ".0" + std::to_string(i % 10)).c_str());
      if (i % 5) r.Date(kDay, 1 + i % 28, 1 + i % 12, 2000 + i % 30);
      r.Str(kName, i % 3 ? ("Счёт №" + std::to_string(i)).c_str() : "plain");
      if (i % 4) r.Bool(kDone, i % 2);
      r.Str(kNote, i % 6 ? "ёЁ" : "");
      ASSERT_EQ(DbeInsertRecord(c, false, r.data()), kDbeOk) << i;
    }
    ASSERT_EQ(DbeRelTableLock(c), kDbeOk);
    auto whole = Walk(c);
    ASSERT_EQ(whole.size(), 300u);

    ASSERT_EQ(DbeSetReadFields(c, k.fields), kDbeOk);
    std::vector<uint16_t> asked;
    ASSERT_EQ(DbeGetReadFields(c, &asked), kDbeOk);
    EXPECT_EQ(asked.size(), 3u);
    DbeCursor* clone = nullptr;  // a walk over a clone reads the same
    ASSERT_EQ(DbeCloneCursor(c, true, true, &clone), kDbeOk);
    auto part = Walk(clone);
    DbeCloseCursor(clone);
    ASSERT_EQ(Walk(c), part);
    ASSERT_EQ(part.size(), whole.size());
    for (size_t row = 0; row < whole.size(); row++)
      for (uint16_t f = 1; f <= kFields; f++) {
        bool named = std::find(k.fields.begin(), k.fields.end(), f) != k.fields.end();
        ASSERT_EQ(part[row][f - 1], named ? whole[row][f - 1] : "~") << "row " << row << " field " << f;
      }

    // Stopped inside the walk, one back: a buffer of the walk is never written.
    Rec r(c);
    ASSERT_EQ(DbeSetToBegin(c), kDbeOk);
    for (int i = 0; i < 150; i++) ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
    ASSERT_EQ(DbeGetPriorRecord(c, false, r.data(), nullptr), kDbeOk);
    ASSERT_EQ(Values(c, r)[k.fields[0] - 1], whole[148][k.fields[0] - 1]);
    EXPECT_EQ(DbeModifyRecord(c, r.data(), false), kDbeErrInvalidParam);
    // Read whole, the record is complete and can be written back unchanged.
    ASSERT_EQ(DbeSetReadFields(c, {}), kDbeOk);
    ASSERT_EQ(DbeGetRecord(c, false, r.data(), nullptr), kDbeOk);
    EXPECT_EQ(Values(c, r), whole[148]);
    ASSERT_EQ(DbeModifyRecord(c, r.data(), false), kDbeOk);
    ASSERT_EQ(DbeGetNextRecord(c, false, r.data(), nullptr), kDbeOk);
    EXPECT_EQ(Values(c, r), whole[149]);
    EXPECT_EQ(Walk(c), whole);
    DbeCloseCursor(c);
  }
}

// Fields out of range are refused and leave the reads as they were.
TEST_F(DbeTest, ReadFieldsRefuseAFieldTheCursorLacks) {
  DbeTableDesc d;
  d.name = "SMALL";
  d.fields = {Fld("ID", kFldInt32), Fld("NAME", kFldZString, 8)};
  ASSERT_EQ(DbeCreateTable(db, false, d), kDbeOk);
  DbeCursor* c = Open("SMALL");
  for (std::vector<uint16_t> bad : {std::vector<uint16_t>{0}, std::vector<uint16_t>{1, 3}})
    EXPECT_EQ(DbeSetReadFields(c, bad), kDbeErrInvalidFieldName);
  std::vector<uint16_t> now{9};
  ASSERT_EQ(DbeGetReadFields(c, &now), kDbeOk);
  EXPECT_TRUE(now.empty());
  // Naming every field is a whole read.
  ASSERT_EQ(DbeSetReadFields(c, {1, 2}), kDbeOk);
  ASSERT_EQ(DbeGetReadFields(c, &now), kDbeOk);
  EXPECT_TRUE(now.empty());
  DbeCloseCursor(c);
}

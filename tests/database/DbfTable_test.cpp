// dBASE tables read and written record after record: values by field name, the
// file's header and fields as dBASE III lays them out, Cyrillic texts in 866,
// and a writer that was never used touches no file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "DbTestTable.h"
#include "ModalScript.h"
#include "core/Text1251.h"
#include "database/DbfTable.h"

namespace {

using dbtest::DbTableTest;

class TSampleDbf : public TDbfTable {
 public:
  using TDbfTable::TDbfTable;
  // Each call takes the rest of the list as its last argument, so the fields stand in the file in
  // reading order: CODE, SUM, DAY, OK.
  TDbfField* DbfLayout() override {
    return NewDbfField("CODE", kDbfChar, 20, 0,
                       NewDbfField("SUM", kDbfNumber, 15, 2,
                                   NewDbfField("DAY", kDbfDate, 8, 0, NewDbfField("OK", kDbfLogical, 1, 0))));
  }
};

std::string ReadFile(const std::string& path) {
  // Binary mode keeps line-end bytes and the 0x1A end mark as they are. A file that cannot be
  // opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class DbfTableTest : public DbTableTest {
 protected:
  template <class T = TSampleDbf>
  std::unique_ptr<T> Open(const std::string& path, uint8_t type) {
    // The default T brings its own layout for new files; a plain TDbfTable has to take the fields
    // from the file itself.
    return std::unique_ptr<T>(NewDbfTable<T>(db, PStr(path), type));
  }
  // Writes the rows (code, sum, day, ok) as a new file.
  void WriteSample(const std::string& path) {
    // The table is destroyed on return, so callers look at the file only after the writer is gone.
    // A failed ASSERT here leaves just this helper, not the calling test.
    auto t = Open(path, kDbfRecreate);
    ASSERT_TRUE(t);
    struct Row { std::string code; double sum; DayNum day; bool ok; } rows[] = {
        {"Счёт №1"_ru, 1234.56, 45000, true},
        {"", -0.01, 45001, false},
    };
    for (const Row& r : rows) {
      std::unique_ptr<TDbfRec> rec(NewDbfRecord());
      // The names are spelled in mixed case on purpose, to be matched against the layout's
      // capitals.
      SetDbfText(rec.get(), "code", PStr(r.code));
      SetDbfNumber(rec.get(), "Sum", r.sum);
      SetDbfDate(rec.get(), "DAY", r.day);
      SetDbfLogical(rec.get(), "ok", r.ok);
      // A new record's zero-based position equals the count before it was added: 0, then 1.
      int32_t before = GetDbfRecordCount(t.get());
      ASSERT_TRUE(AppendDbfRecord(t.get(), rec.get()));
      EXPECT_EQ(rec->DbfPosition, before);
    }
  }
};

TEST_F(DbfTableTest, WrittenFileHasTheDbaseLayoutAndReadsBackExactly) {
  const std::string path = dir + "\\SAMPLE.DBF";
  WriteSample(path);

  const std::string b = ReadFile(path);
  // A 32-byte header, four 32-byte field descriptors and one terminator byte: 161 in all.
  ASSERT_GE(b.size(), 32u + 4 * 32 + 1);
  EXPECT_EQ((uint8_t)b[0], 0x03);
  EXPECT_EQ((uint8_t)b[4], 2);                         // records
  // Two bytes, low one first; the shift binds tighter than the |, so no brackets are needed.
  EXPECT_EQ((uint8_t)b[8] | (uint8_t)b[9] << 8, 32 + 4 * 32 + 1);
  // The leading 1 is the deletion mark that precedes the fields of every dBASE record, which makes
  // 45 bytes.
  EXPECT_EQ((uint8_t)b[10] | (uint8_t)b[11] << 8, 1 + 20 + 15 + 8 + 1);
  EXPECT_EQ((uint8_t)b[29], 0x65);                     // code page 866
  struct Field { const char* name; char type; int width, decimals; } fields[] = {
      {"CODE", 'C', 20, 0}, {"SUM", 'N', 15, 2}, {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}};
  for (int i = 0; i < 4; ++i) {
    const size_t at = 32 + 32 * i;
    // The name is read up to its first zero byte, so the padding after it does not matter.
    EXPECT_EQ(std::string(b.c_str() + at), fields[i].name);
    EXPECT_EQ(b[at + 11], fields[i].type) << fields[i].name;
    EXPECT_EQ((uint8_t)b[at + 16], fields[i].width) << fields[i].name;
    EXPECT_EQ((uint8_t)b[at + 17], fields[i].decimals) << fields[i].name;
  }
  // The first record follows the header directly, at offset 161. CODE starts one byte later, after
  // the deletion mark, and SUM another 20 bytes on, at 21.
  const size_t rec = 32 + 4 * 32 + 1;
  // The literal is split before the 1, which would otherwise be taken as another digit of the \xFC
  // escape.
  EXPECT_EQ(b.substr(rec + 1, 7), "\x91\xE7\xF1\xE2 \xFC" "1");  // "Счёт №1" in 866
  EXPECT_EQ(b.substr(rec + 21, 15), "        1234.56");

  // Opened without the sample's layout, so names, types and widths must come from the file.
  auto t = Open<TDbfTable>(path, kDbfReadOnly);
  ASSERT_TRUE(t);
  EXPECT_EQ(GetDbfRecordCount(t.get()), 2);
  TDbfRec* r = nullptr;
  ASSERT_TRUE(ReadNextDbfRecord(t.get(), r));
  // Each successful read stores a new record in `r` that the caller must free; `first` keeps this
  // one alive when `r` is overwritten below.
  std::unique_ptr<TDbfRec> first(r);
  PStr code;
  double sum = 0;
  DayNum day = 0;
  bool ok = false;
  EXPECT_TRUE(GetDbfText(r, "Code", code));
  EXPECT_EQ(code.View(), "Счёт №1"_ru);
  EXPECT_TRUE(GetDbfNumber(r, "SUM", sum));
  EXPECT_DOUBLE_EQ(sum, 1234.56);
  EXPECT_TRUE(GetDbfDate(r, "day", day));
  EXPECT_EQ(day, 45000);
  EXPECT_TRUE(GetDbfLogical(r, "OK", ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(r->DbfPosition, 0);

  ASSERT_TRUE(ReadNextDbfRecord(t.get(), r));  // the last one
  std::unique_ptr<TDbfRec> second(r);
  GetDbfNumber(r, "SUM", sum);
  EXPECT_DOUBLE_EQ(sum, -0.01);
  // Reading past the end fails and leaves the position at 2, the record count.
  EXPECT_FALSE(ReadNextDbfRecord(t.get(), r));
  EXPECT_EQ(t->ReadPosition, 2);
  EXPECT_FALSE(SetDbfReadPosition(t.get(), 3));
  EXPECT_TRUE(SetDbfReadPosition(t.get(), 0));

  // Fields as the layout lists them, and a missing value reads as the type's default.
  std::unique_ptr<TItemList> infos(DbfFieldInfoList(t.get()));
  ASSERT_EQ(infos->Count, 4);
  EXPECT_EQ(FindDbFieldInfo(infos.get(), PStr("SUM")), 1);
  // This search minds the case, while FindDbfField below finds "sum" as well.
  EXPECT_EQ(FindDbFieldInfo(infos.get(), PStr("sum")), -1);
  uint8_t type = 0;
  EXPECT_TRUE(FindDbfField(t.get(), PStr("sum"), type));
  EXPECT_EQ(type, kDbfNumber);
  std::unique_ptr<TDbfRec> empty(NewDbfRecord());
  // A failed getter still overwrites its output: `sum` held -0.01 from the second record and must
  // now be 0.
  EXPECT_FALSE(GetDbfNumber(empty.get(), "SUM", sum));
  EXPECT_EQ(sum, 0);
  EXPECT_FALSE(GetDbfDate(empty.get(), "DAY", day));
  EXPECT_EQ(day, 29219);  // 1 January 1980
  EXPECT_FALSE(GetDbfText(empty.get(), "CODE", code));
  EXPECT_EQ(code.Len(), 0);
}

TEST_F(DbfTableTest, FieldNamesAreFoundInAnyCaseByTheirFirst31Characters) {
  std::unique_ptr<TDbfRec> r(NewDbfRecord());
  // Stored under 40 characters and looked up by 31 capitals, so both the cut and the case folding
  // are needed to find it.
  const std::string longName(40, 'x');
  ASSERT_TRUE(SetDbfNumber(r.get(), longName.c_str(), 7));
  double v = 0;
  EXPECT_TRUE(GetDbfNumber(r.get(), std::string(31, 'X').c_str(), v));
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(r->Changed);
}

TEST_F(DbfTableTest, RecordIsRewrittenInPlace) {
  const std::string path = dir + "\\REWRITE.DBF";
  WriteSample(path);
  auto t = Open<TDbfTable>(path, kDbfOpenNow);
  ASSERT_TRUE(t);
  // Positions count from zero, so this is the second record, the one with -0.01.
  ASSERT_TRUE(SetDbfReadPosition(t.get(), 1));
  TDbfRec* r = nullptr;
  ASSERT_TRUE(ReadNextDbfRecord(t.get(), r));
  std::unique_ptr<TDbfRec> rec(r);
  SetDbfNumber(r, "SUM", 99.5);
  // Reading has already moved the table past this record, yet the update must land on the place it
  // came from.
  ASSERT_TRUE(UpdateDbfRecord(t.get(), r));
  ASSERT_TRUE(SetDbfReadPosition(t.get(), 1));
  // `r` now points to a second object read from the file, so the sum checked below is the stored
  // one and not the value set in memory.
  ASSERT_TRUE(ReadDbfRecordAt(t.get(), r));
  std::unique_ptr<TDbfRec> again(r);
  double sum = 0;
  GetDbfNumber(r, "SUM", sum);
  EXPECT_DOUBLE_EQ(sum, 99.5);
  // An update that appended would have left three records.
  EXPECT_EQ(GetDbfRecordCount(t.get()), 2);
}

TEST_F(DbfTableTest, SortedByAFieldInPlace) {
  const std::string path = dir + "\\SORT.DBF";
  auto t = Open(path, kDbfRecreate);
  ASSERT_TRUE(t);
  // The input is neither ascending nor descending, so an untouched or a reversed file would both
  // fail the check.
  for (const char* code : {"В"_ru, "А"_ru, "Б"_ru}) {
    std::unique_ptr<TDbfRec> rec(NewDbfRecord());
    SetDbfText(rec.get(), "CODE", PStr(code));
    ASSERT_TRUE(AppendDbfRecord(t.get(), rec.get()));
  }
  // The list of sort fields ends with a null pointer.
  const char* const names[] = {"CODE", nullptr};
  ASSERT_TRUE(SortDbfTable(t.get(), names, 0));
  std::string order;
  TDbfRec* r = nullptr;
  // Back to the first record, so that the loop sees the whole file.
  ASSERT_TRUE(SetDbfReadPosition(t.get(), 0));
  while (ReadNextDbfRecord(t.get(), r)) {
    std::unique_ptr<TDbfRec> rec(r);
    PStr code;
    GetDbfText(r, "CODE", code);
    order += std::string(code.View());
  }
  EXPECT_EQ(order, "АБВ"_ru);
}

// A writer made and dropped without writing neither makes a file nor empties one.
TEST_F(DbfTableTest, UnusedWriterLeavesNoFileAndKeepsAnExistingOne) {
  const std::string missing = dir + "\\NONE.DBF";
  for (uint8_t type : {kDbfAppend, kDbfRecreate}) {
    auto t = Open(missing, type);
    ASSERT_TRUE(t);
    // Destroying the table here, before the check, also catches a file made or changed by the
    // destructor.
    t.reset();
    EXPECT_FALSE(FileExists(missing)) << int(type);
  }
  const std::string kept = dir + "\\KEPT.DBF";
  WriteSample(kept);
  // Whole contents are compared, so even a rewritten header would show up.
  const std::string before = ReadFile(kept);
  for (uint8_t type : {kDbfAppend, kDbfRecreate}) {
    auto t = Open(kept, type);
    ASSERT_TRUE(t);
    t.reset();
    EXPECT_EQ(ReadFile(kept), before) << int(type);
  }
}

// A memo field is of no kind the layouts hold: it is named once and left out.
TEST_F(DbfTableTest, FieldOfAnUnsupportedKindIsSkippedAndTheRestRead) {
  std::string b(32, '\0');
  b[0] = 0x03;
  b[4] = 1;
  const int fields = 2;
  // 32 + 64 + 1 = 97 fits in the low byte, and the high byte stays zero.
  b[8] = static_cast<char>(32 + 32 * fields + 1);
  // Deletion mark, NAME and NOTES: 16 bytes, the length of the record text below.
  b[10] = 1 + 5 + 10;
  b[29] = 0x65;
  // Appends one 32-byte descriptor, with the name at 0, the type letter at 11 and the width at 16.
  auto field = [&](const char* name, char type, int width) {
    std::string d(32, '\0');
    memcpy(&d[0], name, strlen(name));
    d[11] = type;
    d[16] = static_cast<char>(width);
    b += d;
  };
  field("NAME", 'C', 5);
  field("NOTES", 'M', 10);
  b += "\x0D";
  // A space for "not deleted", five characters of NAME, then the memo's block number right-aligned
  // in ten.
  b += " ABCDE         1";
  b += "\x1A";
  const std::string path = dir + "\\MEMO.DBF";
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // opened below.
  std::ofstream(path, std::ios::binary) << b;

  // Must exist before the table is opened, so that it catches the message about the memo field.
  TModalRecorder boxes;
  auto t = Open<TDbfTable>(path, kDbfReadOnly);
  ASSERT_TRUE(t);
  ASSERT_TRUE(EnsureDbfOpen(t.get()));
  ASSERT_FALSE(boxes.Shown().empty());
  EXPECT_NE(boxes.Shown().front().text.find("Неподдерживаемый тип данных поля NOTES"_ru), std::string::npos);
  uint8_t type = 0;
  EXPECT_TRUE(FindDbfField(t.get(), PStr("NAME"), type));
  EXPECT_FALSE(FindDbfField(t.get(), PStr("NOTES"), type));
  TDbfRec* r = nullptr;
  ASSERT_TRUE(ReadNextDbfRecord(t.get(), r));
  std::unique_ptr<TDbfRec> rec(r);
  PStr name;
  EXPECT_TRUE(GetDbfText(r, "NAME", name));
  EXPECT_EQ(name.View(), "ABCDE");
  // The skipped field leaves no empty value behind in the record.
  EXPECT_EQ(r->Values->Count, 1);
}

}  // namespace

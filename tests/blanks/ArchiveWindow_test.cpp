// The archive window's operations on a table without a window: rows read and
// sorted, records deleted after the question (a block by its records), a
// delete or replacement refused when another workstation changed the record
// the row shows, storing with the replace question, and merging.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "blanks/ArchiveWindow.h"
#include "core/ModalSeam.h"
#include "core/TBufferedFile.h"
#include "core/Text1251.h"
#include "core/UiText.h"

namespace {
// Only the path is made ready: a file left by an earlier run is deleted and none is created, so
// each test starts without old records. The result of CreateDirectoryA is ignored because the
// folder may already exist.
std::string Fresh(const std::string& name) {
  CreateDirectoryA("Z:\\tmp\\trw-archwin", nullptr);
  std::string p = "Z:\\tmp\\trw-archwin\\" + name;
  DeleteFileA(p.c_str());
  return p;
}

TFieldValue Value(uint8_t type, const std::string& name, int32_t v) {
  TFieldValue f;
  f.Type = type, f.Name = name, f.Value = v;
  return f;
}
TFieldValue Text(const std::string& name, const std::string& line) {
  TFieldValue f;
  f.Type = 0, f.Name = name, f.Lines = std::vector<std::string>{line};
  return f;
}
// Record n: НОМЕР = number, ИМЯ = name, saved on day 45000 + n.
TArchiveRecord Copy(int n, int number, const std::string& name) {
  // n sets both the day and the time, so it alone decides the date order, independently of number
  // and name. The tests rely on the order of Values: index 0 is the number, index 1 the name.
  TArchiveRecord r;
  r.Date = DayNum(45000 + n), r.Time = n;
  r.Values = {Value(4, "НОМЕР"_ru, number), Text("ИМЯ"_ru, name), Value(6, "ФЛАГ"_ru, n % 2)};
  return r;
}

// A blank file whose header names the archive, identifiers НОМЕР and ИМЯ, date and time.
std::string BlankFile() {
  // The identifier is stored with trailing spaces, yet the table must show the column as ИМЯ
  // without them. Store returns false on success, hence the negation. The file is closed here
  // because the table opens it later by its path.
  std::string file = Fresh("copy.blw");
  TBlankHeader h(nullptr, "Части"_ru, "Счёт"_ru);
  h.Archive = "COPY.BAR", h.Ident1 = "НОМЕР"_ru, h.Idents[0] = "ИМЯ   "_ru, h.StampOptions = 3;
  TBufferedFile* f = TBufferedFile::Create(file, fmCreate);
  EXPECT_TRUE(f && !h.Store(*f));
  f->Close();
  delete f;
  return file;
}

struct ArchiveWindow : ::testing::Test {
  // Initialised for each test before SetUp: the blank is written at once, while the archive is
  // only a path until Fill creates it.
  std::string archive = Fresh("copy.bar"), blank = BlankFile();
  std::vector<std::string> asked;
  int answer = IDYES;
  TModalScript saved;
  TArchiveTable* table = nullptr;

  void SetUp() override {
    BindLangLibrary();
    // Every modal box is answered with the current value of answer and its text kept in asked. The
    // lambda holds this, so the earlier script must be put back before the fixture goes.
    saved = SetModalScript([this](const TModalRequest& r) {
      asked.push_back(r.text);
      return answer;
    });
  }
  void TearDown() override {
    // The table goes first, while the script and the hooks are still in place. Both are global
    // settings and would otherwise reach the next test.
    if (table) TUiObject::Free(table);
    SetModalScript(saved);
    SetArchiveViewHooks({});
  }
  // The archive object is local, so it is released before the test opens the table on the same
  // file.
  void Fill(const std::vector<TArchiveRecord>& records) {
    auto a = TBlankArchive::Create(archive);
    ASSERT_TRUE(a);
    for (const TArchiveRecord& r : records) ASSERT_TRUE(a->Append(r, false));
  }
  // The table is kept for TearDown to free, so call this once per test; a second call would lose
  // the first pointer. A failed Create leaves null, which the tests assert on.
  TArchiveTable* Open(TUiObject* view = nullptr) {
    TArchiveParams p{archive, blank, view};
    table = TArchiveTable::Create(nullptr, false, p);
    return table;
  }
  // Text of column c in the order the rows are shown, "?" where a row has too few cells. Cell text
  // is length-prefixed: Text[0] is the length and the characters follow. The list belongs to the
  // caller, so its head is kept apart from the walking pointer and freed after the text is copied.
  std::vector<std::string> Column(int32_t c) {
    std::vector<std::string> out;
    for (int32_t r = 0; r < table->RowCount(); ++r) {
      TTaggedStrNode* cells = table->GetRowCells(r);
      TTaggedStrNode* cell = cells;
      for (int32_t i = 0; cell && i < c; ++i) cell = static_cast<TTaggedStrNode*>(cell->Next);
      out.push_back(cell ? std::string(reinterpret_cast<const char*>(cell->Text + 1), cell->Text[0]) : "?");
      ListFreeAll(cells);
    }
    return out;
  }
  // Reads the file through a second archive object, so it shows what is really stored, not what
  // the table holds in its rows. A record without values gives -1.
  std::vector<int32_t> Numbers() {
    std::vector<int32_t> out;
    auto a = TBlankArchive::Create(archive);
    for (const TArchiveRecord& r : a->ReadAll()) out.push_back(r.Values.empty() ? -1 : r.Values[0].Value);
    return out;
  }
};

TEST_F(ArchiveWindow, RowsColumnsAndSortKeys) {
  // Ascending order differs for each key: by date в, б, а; by number б (10), а (20), в (30); by
  // name а, б, в. Sorting by the wrong one of them is therefore noticed.
  Fill({Copy(1, 30, "в"_ru), Copy(2, 10, "б"_ru), Copy(3, 20, "а"_ru)});
  ASSERT_TRUE(Open());
  ASSERT_EQ(table->ColumnCount(), 4);  // НОМЕР, ИМЯ, date, time
  EXPECT_EQ(table->ColumnName(1), "ИМЯ"_ru);
  EXPECT_EQ(table->ColumnName(2), "SysDate");
  EXPECT_EQ(table->SettingsPrefix(), "COPY");
  ASSERT_EQ(table->RowCount(), 3);
  struct Case {
    int32_t column;
    bool descending;
    std::vector<std::string> names;
  } cases[] = {{-1, false, {"в"_ru, "б"_ru, "а"_ru}},  // by date and time
               {0, false, {"б"_ru, "а"_ru, "в"_ru}},   // by the identifying value
               {0, true, {"в"_ru, "а"_ru, "б"_ru}},
               {1, false, {"а"_ru, "б"_ru, "в"_ru}},   // by identifier 2
               {2, true, {"а"_ru, "б"_ru, "в"_ru}}};   // the date column: date and time
  for (const Case& c : cases) {
    table->SortColumn = c.column, table->SortDescending = c.descending;
    table->ApplySort();
    EXPECT_EQ(Column(1), c.names) << c.column << " " << c.descending;
  }
  // The refused key must not take effect: SortKey still reads -2 after the call.
  EXPECT_FALSE(table->Rows.SetSortKey(1));
  EXPECT_EQ(table->Rows.SortKey(), -2);
}

TEST_F(ArchiveWindow, DeletesAfterTheQuestionABlockByItsRecords) {
  Fill({Copy(0, 0, "a"), Copy(1, 1, "b"), Copy(2, 2, "c"), Copy(3, 3, "d"), Copy(4, 4, "e")});
  ASSERT_TRUE(Open());
  ASSERT_EQ(table->RowCount(), 5);
  answer = IDNO;
  table->CurrentRow = 1;
  EXPECT_FALSE(table->DeleteRecords());
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Удалить запись из архива"_ru), std::string::npos);
  answer = IDYES;
  // CurrentRow is still 1 from the refused attempt, so record 1 is the one deleted.
  EXPECT_TRUE(table->DeleteRecords());
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 2, 3, 4}));
  // Sorted descending, rows 1 and 3 hold the records numbered 3 and 0: exactly those go.
  table->SortColumn = 0, table->SortDescending = 1;
  table->ApplySort();
  // Numbers now run 4, 3, 2, 0 down the rows. The references come from the sorted rows, so a
  // delete that used row positions as record numbers would remove the wrong records.
  std::vector<TArchiveRecordRef> refs = {table->Rows.At(1)->Ref, table->Rows.At(3)->Ref};
  ASSERT_TRUE(table->Archive->DeleteRecords(refs));
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{2, 4}));
}

TEST_F(ArchiveWindow, AChangeFromAnotherWorkstationMakesTheRowsStale) {
  Fill({Copy(0, 0, "a"), Copy(1, 1, "b"), Copy(2, 2, "c")});
  ASSERT_TRUE(Open());
  ASSERT_EQ(table->RowCount(), 3);
  const TArchiveRecordRef shown = table->Rows.At(1)->Ref;  // record 1
  {  // the other workstation deletes record 0: record 1 now stands at number 0
    auto other = TBlankArchive::Create(archive);
    // GoTo returns false on success, unlike DeleteCurrent, which returns true.
    ASSERT_FALSE(other->GoTo(0));
    ASSERT_TRUE(other->DeleteCurrent());
  }
  // The reference was taken before the numbering shifted. Obeying it by number would hit record 2,
  // which now stands at number 1.
  EXPECT_FALSE(table->Archive->DeleteRecords({shown}));
  EXPECT_TRUE(table->Archive->Stale());
  EXPECT_FALSE(table->Archive->Replace(shown, Copy(9, 9, "z")));
  EXPECT_TRUE(table->Archive->Stale());
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{1, 2}));
  // The window says so and reads its rows again; then the delete goes through.
  table->CurrentRow = 0;
  asked.clear();
  EXPECT_FALSE(table->DeleteRecords());  // its row 0 still showed record 0
  // Two boxes: the delete question, answered Yes, then the message about the other workstation.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[1].find("другой рабочей станции"_ru), std::string::npos);
  EXPECT_EQ(table->RowCount(), 2);
  table->CurrentRow = 0;
  // After the reread row 0 shows record 1, so only record 2 remains.
  EXPECT_TRUE(table->DeleteRecords());
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{2}));
}

TEST_F(ArchiveWindow, StoringAsksAboutTheLastRowWithTheSameValue) {
  Fill({Copy(1, 7, "первая"_ru), Copy(2, 8, "другая"_ru), Copy(3, 7, "вторая"_ru)});
  // Static, so the hook's lambda can use it without a capture. IdentIndex 0 points at НОМЕР, the
  // value that is compared and named in the question.
  static TArchiveRecord made;
  made = Copy(4, 7, "новая"_ru);
  made.IdentIndex = 0;
  TArchiveViewHooks hooks;
  hooks.Collect = [](TUiObject*, const std::string&) { return std::make_unique<TArchiveRecord>(made); };
  SetArchiveViewHooks(hooks);
  TUiObject* view = reinterpret_cast<TUiObject*>(uintptr_t(1));  // only handed to the hooks
  ASSERT_TRUE(Open(view));
  // The steps build on each other, as the archive is not refilled between them. Cancel stores
  // nothing; Yes replaces вторая, the later of the two records with 7; No adds a second новая
  // beside the first.
  struct Step {
    int answer;
    bool stored;
    std::vector<std::string> names;
  } steps[] = {{IDCANCEL, false, {"первая"_ru, "другая"_ru, "вторая"_ru}},
               {IDYES, true, {"первая"_ru, "другая"_ru, "новая"_ru}},  // the one found last goes
               {IDNO, true, {"первая"_ru, "другая"_ru, "новая"_ru, "новая"_ru}}};
  for (const Step& s : steps) {
    asked.clear();
    answer = s.answer;
    EXPECT_EQ(table->SaveToArchive(), s.stored) << s.answer;
    ASSERT_EQ(asked.size(), 1u) << s.answer;
    EXPECT_NE(asked[0].find("Заменить имеющуюся в архиве запись с полем НОМЕР = "_ru), std::string::npos) << asked[0];
    auto a = TBlankArchive::Create(archive);
    std::vector<std::string> names;
    for (const TArchiveRecord& r : a->ReadAll()) names.push_back((*r.Values[1].Lines)[0]);
    EXPECT_EQ(names, s.names) << s.answer;
  }
}

TEST_F(ArchiveWindow, MergesAnotherArchive) {
  Fill({Copy(1, 1, "a")});
  std::string other = Fresh("other.bar");
  {
    auto o = TBlankArchive::Create(other);
    ASSERT_TRUE(o->Append(Copy(2, 2, "b"), false));
    ASSERT_TRUE(o->Append(Copy(0, 3, "c"), false));
  }
  ASSERT_TRUE(Open());
  ASSERT_EQ(table->RowCount(), 1);
  EXPECT_TRUE(table->MergeFile(other));
  // The merged records lie a day before and a day after the table's own, so the expected order
  // shows that the rows were reread and sorted by date without a call to ApplySort.
  EXPECT_EQ(Column(1), (std::vector<std::string>{"c", "a", "b"}));
  // Fresh makes only its own folder, so the subfolder in this path does not exist and the merge
  // has nothing to open.
  EXPECT_FALSE(table->MergeFile(Fresh("missing\\none.bar")));
}

TEST_F(ArchiveWindow, AnUnreadableArchiveGivesNoTable) {
  std::string bad = Fresh("bad.bar");
  { std::ofstream(bad, std::ios::binary) << std::string("\x05\x00\x01", 3); }
  TArchiveParams p{bad, blank, nullptr};
  EXPECT_EQ(TArchiveTable::Create(nullptr, false, p), nullptr);
  EXPECT_FALSE(p.NoWindowNeeded);
}
}  // namespace

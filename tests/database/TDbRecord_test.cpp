// Texts of a dBASE table through the table layer: converted once between 1251
// and the 866 that the file holds and says it holds, whether written through
// the cursor or through SQL.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "DbTestTable.h"
#include "ModalScript.h"
#include "core/Text1251.h"

namespace {

using dbtest::DbTableTest;

class TNameRec : public TDbRecord {
 public:
  PStr name;
  bool PutFields(TDbTable* t, TRecordContext& c) override {
    return PutStrField(t, c, "NAME", name) && TDbRecord::PutFields(t, c);
  }
};

class TNameTable : public TDbTable {
 public:
  TNameTable(DbeDatabase* db, const char* name, uint16_t flags) : TDbTable(db, PStr(name), flags) {}
  TDbRecord* NewRecordFromCursor(TRecordContext* c) override {
    auto* r = new TNameRec;
    r->InitFields();
    if (!r->InitFromCursor(this, c) || (c && !GetStrField(this, *c, "NAME", r->name))) {
      delete r;
      return nullptr;
    }
    return r;
  }
  TFieldDef* FieldDefs() override { return AddFieldDef("NAME", kFldZString, 20, nullptr); }
  bool IndexDefs(int, uint16_t&, bool&, uint16_t, std::string&) override { return false; }
};

TEST_F(DbTableTest, DbaseTextsConvertedOnceAndStoredIn866) {
  const std::string text = "Ёлка №5, щука"_ru;
  const std::string in866 = "\xF0\xAB\xAA\xA0 \xFC" "5, \xE9\xE3\xAA\xA0";
  struct Case { const char* file; uint16_t flags; } cases[] = {
      {"CURSOR.DBF", tfDbase | tfCursorMode},  // written through the cursor
      {"SQL.DBF", tfDbase},                    // written through SQL
  };
  for (const Case& k : cases) {
    std::string path = dir + "\\" + k.file;
    auto* t = Make<TNameTable>(path.c_str(), uint16_t(k.flags | tfQuietCreate));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->Cursors[0], nullptr) << k.file;
    TNameRec r;
    r.InitFields();
    r.name = PStr(text);
    EXPECT_EQ(t->Insert(&r), 0) << k.file;
    t->Close();
    ASSERT_TRUE(t->Open(true)) << k.file;
    std::vector<std::string> read;
    ForEachRecord(t, [&](TDbRecord* rec) {
      read.push_back(std::string(static_cast<TNameRec*>(rec)->name.View()));
      return false;
    });
    EXPECT_EQ(read, std::vector<std::string>{text}) << k.file;
    delete t;

    std::ifstream in(path, std::ios::binary);
    const std::string b{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(b.size(), 32u + 32 + 1 + 21);
    EXPECT_EQ((uint8_t)b[29], 0x65) << k.file;  // code page 866
    EXPECT_EQ(b.substr(32 + 32 + 1, 21), " " + in866 + std::string(20 - in866.size(), ' ')) << k.file;
  }
}

// Characters 866 lacks go through the program's own 1251-to-866 table,
// whether the record goes through the cursor or through SQL: quotation marks
// become ", dashes -, and no text is refused or left out.
TEST_F(DbTableTest, DbaseTextsTake866LookAlikesInBothModes) {
  struct Case { const char* file; uint16_t flags; } cases[] = {
      {"CUR866.DBF", tfDbase | tfCursorMode},
      {"SQL866.DBF", tfDbase},
  };
  for (const Case& k : cases) {
    const std::string path = dir + "\\" + k.file;
    auto* t = Make<TNameTable>(path.c_str(), uint16_t(k.flags | tfQuietCreate));
    ASSERT_NE(t, nullptr);
    TModalRecorder boxes;
    TNameRec r;
    r.InitFields();
    r.name = PStr("«Ёлка» — щука–1"_ru);
    EXPECT_EQ(t->Insert(&r), 0) << k.file;
    EXPECT_TRUE(boxes.Shown().empty()) << k.file << ": " << boxes.Last().text;
    std::vector<std::string> read;
    ForEachRecord(t, [&](TDbRecord* rec) {
      read.push_back(std::string(static_cast<TNameRec*>(rec)->name.View()));
      return false;
    });
    EXPECT_EQ(read, std::vector<std::string>{"\"Ёлка\" - щука-1"_ru}) << k.file;
    delete t;
  }
}

// A table file in 866 whose rows SQL gave characters 866 lacks: every record
// is read, "?" in their place, and the loss is shown once, naming the text.
TEST_F(DbTableTest, RecordsThatLostCharactersAreReadAndTheLossShownOnce) {
  DbeTableDesc desc;
  desc.name = "OEM";
  desc.langDriver = kLangDos866;
  DbeFieldDesc name;
  strcpy(name.name, "NAME");
  name.type = kFldZString;
  name.units1 = 20;
  desc.fields = {name};
  ASSERT_EQ(DbeCreateTable(db, false, desc), 0);
  for (const char* text : {"Сумма — итог"_ru, "Ёлка"_ru, "Іван"_ru})
    ASSERT_EQ(DbeSqlExecDirect(db, ("INSERT INTO OEM (NAME) VALUES ('" + std::string(text) + "')").c_str(), nullptr),
              0) << text;
  auto* t = Make<TNameTable>("OEM", uint16_t(tfQuietCreate));
  ASSERT_NE(t, nullptr);
  TModalRecorder boxes;
  std::vector<std::string> read;
  ForEachRecord(t, [&](TDbRecord* rec) {
    read.push_back(std::string(static_cast<TNameRec*>(rec)->name.View()));
    return false;
  });
  EXPECT_EQ(read, (std::vector<std::string>{"Сумма ? итог"_ru, "Ёлка"_ru, "?ван"_ru}));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text.rfind("Искажение строки \"Сумма ? итог\""_ru, 0), 0u) << boxes.Last().text;
  TDbRecord* first = GetFirstRecord(t);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(static_cast<TNameRec*>(first)->name.View()), "Сумма ? итог"_ru);
  delete first;
  EXPECT_EQ(boxes.Shown().size(), 1u);
  delete t;
}

}  // namespace

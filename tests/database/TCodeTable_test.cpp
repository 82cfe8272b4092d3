/*
 * Checks selections, lookups and counts over codes that nest by "/", such as "01", "01/2" and
 * "01/2/15". A small table class supplies the fields, the indexes and an optional extra condition,
 * and the fixture logs in the Administrator and makes that table anew for each test. Several tests
 * run the same questions twice, first against the table through SQL and then after LoadCodeList
 * against the list in memory, and expect equal answers. Loads are counted, so each LoadCodeList
 * needs its own ReleaseCodeList before the table is asked directly again. Items returned by the
 * Find functions belong to the test, which deletes them.
 */
#include "database/TCodeTable.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ModalScript.h"
#include "UsersFixture.h"
#include "core/Text1251.h"
#include "dbengine/DbEngine.h"

namespace {


// A code list of its own: every item may have sub-items.
class TListItem : public TCodeItem {
 public:
  bool HasChildren() override { return true; }
  TCodeItem* Clone() override {
    return trw::ConstructObj<TListItem>([this](TListItem& c) { return c.InitCopy(this); });
  }
};

class TListTable : public TCodeTable {
 public:
  TListTable(DbeDatabase* db, const unsigned char* name, uint16_t flags) : TCodeTable(db, name, flags) {}
  // Text handed out by ItemFilterSql. It continues a condition, so a value that isn't empty has to
  // begin with " AND ".
  std::string filter;
  TDbRecord* NewRecordFromCursor(TRecordContext* c) override {
    return trw::ConstructObj<TListItem>([&](TListItem& r) { return r.InitFromCursor(this, c); });
  }
  TFieldDef* FieldDefs() override {
    TFieldDef* d = AddFieldDef("ID", kFldInt32, 0, nullptr, kFieldKey);
    d = AddFieldDef("MNAME", kFldZString, kCodeNameMax, d);
    return AddFieldDef("MCOD", kFldZString, 50, d, kFieldKey);
  }
  // Two unique indexes: number 0 on field 1 and number 1 on field 3. From i = 2 on the answer is
  // false.
  bool IndexDefs(int i, uint16_t& field, bool& unique, uint16_t, std::string&) override {
    if (i > 1) return false;
    field = i == 0 ? 1 : 3;
    unique = true;
    return true;
  }
  void ItemFilterSql(const unsigned char* code, std::string& out) override { out = filter; }
};

using Codes = std::vector<std::string>;

// The Administrator is logged in: he sees every code.
class CodeListTest : public dbtest::UsersTest {
 protected:
  // The login comes before the table is made, and TearDown undoes the two in reverse order.
  void SetUp() override {
    UsersTest::SetUp();
    LoginAdmin();
    table = Make<TListTable>(PStr("CODES"), tfQuietCreate);
    ASSERT_TRUE(table && GetMainCursor(table));
  }
  void TearDown() override {
    delete table;
    LogOut();
    UsersTest::TearDown();
  }
  // Each item is named "name " plus its code, which the lookups rely on. A failed ASSERT leaves
  // only this helper, not the test that called it.
  void AddAll(std::initializer_list<const char*> codes) {
    for (const char* code : codes) {
      TListItem item;
      item.InitFields();
      item.Code = PStr(code);
      item.Name = PStr(std::string("name ") + code);
      ASSERT_EQ(table->Insert(&item), 0) << code;
    }
  }
  // The callback answers false to each item so that the walk goes to its end; result then gets -1.
  // The codes are sorted because SQL and the list in memory needn't give them in the same order.
  // Expected lists must be in byte order, where "/" comes before the digits: "01/3" before "012".
  Codes Selected(const std::string& code, bool directOnly, int32_t* result = nullptr) {
    Codes out;
    int32_t r = SelectCodeItems(table, PStr(code), [&](TCodeItem* item) {
      out.push_back(std::string(item->Code.View()));
      return false;
    }, directOnly);
    if (result) *result = r;
    std::sort(out.begin(), out.end());
    return out;
  }
  TListTable* table = nullptr;
};

// Each selection is asked through SQL and again from the list in memory.
TEST_F(CodeListTest, SelectionsByLevelAgreeInSqlAndInMemory) {
  // 50 characters is the full width of the MCOD field.
  std::string fifty(50, '7');
  AddAll({"01", "01/2", "01/2/15", "01/3", "012", "012/1", "02", "7", fifty.c_str()});
  // An empty code stands for the root: with directOnly it gives the codes without "/", otherwise
  // all of them. "012" begins with "01" but is a code of its own, so it must not appear below
  // "01"; "01/2/15" is below "01" but not directly.
  struct Case {
    std::string code;
    bool directOnly;
    Codes expected;
  } cases[] = {
      {"", true, {"01", "012", "02", "7", fifty}},
      {"", false, {"01", "01/2", "01/2/15", "01/3", "012", "012/1", "02", "7", fifty}},
      {"01", false, {"01/2", "01/2/15", "01/3"}},
      {"01", true, {"01/2", "01/3"}},
      {"01/2", true, {"01/2/15"}},
      {"01/2/15", false, {}},
      {"9", false, {}},
  };
  // The first pass has no list loaded and the second loads it once, which the single
  // ReleaseCodeList after the loop balances.
  for (bool inMemory : {false, true}) {
    if (inMemory) {
      ASSERT_TRUE(LoadCodeList(table));
    }
    for (const Case& c : cases)
      EXPECT_EQ(Selected(c.code, c.directOnly), c.expected) << c.code << " " << c.directOnly << " " << inMemory;
    // A code of 50 characters has nothing below it that could be stored.
    int32_t result = 0;
    // Even "/" and one more character would make 52, more than the field holds. The answer is -1,
    // the same as for a walk that nobody stopped.
    EXPECT_TRUE(Selected(fifty, false, &result).empty());
    EXPECT_EQ(result, -1);
  }
  ReleaseCodeList(table);
  EXPECT_EQ(table->CodeList, nullptr);
}

TEST_F(CodeListTest, WalkStopsAtTheFirstTrueAnswerWithItsIdentifier) {
  AddAll({"01", "01/2", "01/3"});
  // Fetched before the list is loaded, and kept to compare its Id with what the walk returns in
  // both passes.
  TCodeItem* wanted = FindCodeItem(table, PStr("01/3"));
  ASSERT_TRUE(wanted);
  for (bool inMemory : {false, true}) {
    if (inMemory) {
      ASSERT_TRUE(LoadCodeList(table));
    }
    int calls = 0;
    int32_t id = SelectCodeItems(table, PStr("01"), [&](TCodeItem* item) {
      ++calls;
      return item->Code.View() == "01/3";
    }, false);
    EXPECT_EQ(id, wanted->Id);
    // Only "01/2" and "01/3" lie below "01", so the wanted one comes first or second, whatever the
    // order.
    EXPECT_LE(calls, 2);
  }
  ReleaseCodeList(table);
  delete wanted;
}

TEST_F(CodeListTest, LookupsAndCounts) {
  AddAll({"01", "01/2", "01/2/15", "01/3", "012"});
  for (bool inMemory : {false, true}) {
    if (inMemory) {
      ASSERT_TRUE(LoadCodeList(table));
    }
    // The parent is the code without its last part. The object is the caller's to delete whether
    // it came from SQL or from the list.
    TCodeItem* parent = FindParentCodeItem(table, PStr("01/2"));
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->Code.View(), "01");
    EXPECT_EQ(parent->Name.View(), "name 01");
    delete parent;
    // A code without "/" has no parent, which gives null and not some root item.
    EXPECT_EQ(FindParentCodeItem(table, PStr("01")), nullptr);
    EXPECT_EQ(FindCodeItem(table, PStr("01/4")), nullptr);
    // "01/2" and "01/3" count; "01/2/15" is a level too deep and "012" is not below "01".
    EXPECT_EQ(CountDirectSubCodes(table, PStr("01")), 2);
  }
  ReleaseCodeList(table);
  // Here all levels count, so "01/2/15" makes it 3.
  EXPECT_EQ(CountSubCodes(table, PStr("01")), 3);
  EXPECT_EQ(CountSubCodes(table, PStr("012")), 0);
  EXPECT_TRUE(HasSubCodes(table, PStr("01/2")));
  EXPECT_FALSE(HasSubCodes(table, PStr("01/3")));
}

// "%" and "_" are characters of codes like any other: they match only themselves.
TEST_F(CodeListTest, WildcardCharactersInCodesMatchOnlyThemselves) {
  // Taken as a LIKE pattern, "1_/" would also fit "12/1" and "1x/1", and "1%/" would fit those and
  // "1_a/1" and "1%a/1" as well. Each of these rows would show up in a selection that doesn't
  // escape the code.
  AddAll({"1%", "1%/1", "1_", "1_/1", "12", "12/1", "1x/1", "1_a/1", "1%a/1"});
  EXPECT_EQ(Selected("1%", false), Codes({"1%/1"}));
  EXPECT_EQ(Selected("1_", false), Codes({"1_/1"}));
  EXPECT_EQ(Selected("1_", true), Codes({"1_/1"}));
  EXPECT_EQ(CountSubCodes(table, PStr("1_")), 1);
  EXPECT_EQ(CountSubCodes(table, PStr("1%")), 1);
  TCodeItem* item = FindCodeItem(table, PStr("1_"));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->Code.View(), "1_");
  delete item;
}

TEST_F(CodeListTest, QuotesInCodes) {
  // A code with one kind of quote, single or double, must work; only the two together are refused
  // below.
  AddAll({"a'b", "a'b/1", "a\"b", "a\"b/1"});
  EXPECT_EQ(Selected("a'b", false), Codes({"a'b/1"}));
  EXPECT_EQ(Selected("a\"b", false), Codes({"a\"b/1"}));
  EXPECT_EQ(CountSubCodes(table, PStr("a'b")), 1);
  // Both quote characters: refused with the warning, nothing selected.
  TModalRecorder boxes;
  int32_t result = 0;
  EXPECT_TRUE(Selected("a'\"b", false, &result).empty());
  // A refusal also gives -1, so the result alone doesn't tell it from an empty selection; the
  // message does.
  EXPECT_EQ(result, -1);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, "Недопустимый код счета a'\"b . Выполните проверку базы!"_ru);
}

// The table's extra condition limits the whole table's walk too, and so the
// list in memory: an item it hides is not found there either.
TEST_F(CodeListTest, ExtraConditionLimitsEverySelection) {
  AddAll({"01", "01/2", "02", "02/1"});
  // The first part hides "02" itself, the second everything below it, as SUBSTRING takes the first
  // three characters, "02/".
  table->filter = " AND (MCOD <> '02') AND (SUBSTRING(MCOD FROM 1 FOR 3) <> '02/')";
  EXPECT_EQ(Selected("", false), Codes({"01", "01/2"}));
  EXPECT_EQ(Selected("", true), Codes({"01"}));
  EXPECT_EQ(Selected("02", false), Codes({}));
  // The condition must be set before the load, since the list holds what the walk gave at that
  // time.
  ASSERT_TRUE(LoadCodeList(table));
  EXPECT_EQ(FindCodeItem(table, PStr("02")), nullptr);
  EXPECT_EQ(Selected("", false), Codes({"01", "01/2"}));
  ReleaseCodeList(table);
}

TEST_F(CodeListTest, ListInMemoryNestsAndIsNotRefreshedWhileLoaded) {
  AddAll({"01"});
  ASSERT_TRUE(LoadCodeList(table));
  // The second load only adds to the count: the first release below keeps the list, the second
  // drops it.
  ASSERT_TRUE(LoadCodeList(table));
  // The insert reaches the table but not the loaded list, so the code is found only after the last
  // release.
  AddAll({"01/5"});
  EXPECT_EQ(FindCodeItem(table, PStr("01/5")), nullptr);
  ReleaseCodeList(table);
  EXPECT_NE(table->CodeList, nullptr);
  ReleaseCodeList(table);
  EXPECT_EQ(table->CodeList, nullptr);
  TCodeItem* item = FindCodeItem(table, PStr("01/5"));
  EXPECT_NE(item, nullptr);
  delete item;
}

TEST_F(CodeListTest, CodeNameTexts) {
  // Every CR and every LF becomes a space of its own, so "\r\n" gives two. A code of the full 50
  // characters is not cut.
  struct Case {
    std::string code, name, text;
  } cases[] = {
      {"01/2", "Касса", "01/2 \"Касса\""},
      {"01", "Основные\r\nсредства\r\n", "01 \"Основные  средства  \""},
      {std::string(50, '1'), "N", std::string(50, '1') + " \"N\""},
  };
  for (const Case& c : cases) {
    TCodeItem item;
    item.InitFields();
    item.Code = PStr(c.code);
    item.Name = PStr(c.name);
    PStr text;
    GetCodeNameText(&item, text);
    EXPECT_EQ(std::string(text.View()), c.text);
  }
  AddAll({"05"});
  PStr text;
  GetCodeNameOrCode(table, PStr("05"), text);
  EXPECT_EQ(text.View(), "05 \"name 05\"");
  // "06" is not stored, so the text is the bare code without a name or quotes.
  GetCodeNameOrCode(table, PStr("06"), text);
  EXPECT_EQ(text.View(), "06");
}

TEST_F(CodeListTest, RecordsCompareByCodeOrder) {
  TListItem a, b;
  a.InitFields();
  b.InitFields();
  a.Code = PStr("2");
  b.Code = PStr("10");
  // 255 is what -1 becomes in an unsigned byte; with the records swapped the answer is 1, and a
  // record equals itself with 0.
  EXPECT_EQ(table->CompareRecords(&a, &b), 255);
  EXPECT_EQ(table->CompareRecords(&b, &a), 1);
  EXPECT_EQ(table->CompareRecords(&a, &a), 0);
}

}  // namespace

/*
 * Exercises named values kept in two tables, requisites in RekvDb and definitions in OprDb:
 * storing, finding, listing and deleting them, their file records, and their takeover from an
 * older configuration. Most table cases store rows with PutRekv or PutOpr and then check them
 * through Found, which gives a value's type and text, or type 0 for a miss. Old requisites that
 * cannot be stored at once wait in a pending list, and StorePendingRequisites later replaces the
 * rows with them in one step. The record and literal cases need no tables.
 */
#include "accounting/Rekv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModalScript.h"
#include "core/TStrItem.h"
#include "core/Text1251.h"
#include "core/VectorStream.h"
#include "accounting/RekvFixture.h"
#include "dbengine/DbEngine.h"

namespace {

std::string S(const unsigned char* text) {
  PStr t;
  PStrFromHeap(text, t);
  return std::string(t.View());
}

class RekvTest : public dbtest::RekvTablesTest {
 protected:
  // The value found by name: its type and text, or type 0 when none.
  std::pair<int, std::string> Found(const char* name, int kind = -1) {
    TTypedValue* value = nullptr;
    // A negative kind searches both tables, requisites first. Kind 0 asks only for requisites and
    // 1 only for definitions.
    bool ok = kind < 0 ? FindRekvOrOpr(PStr(name), value) : FindRekvOpr(PStr(name), kind, value);
    // The found value belongs to the caller, so it gets an owner before the early return and is
    // freed on either path.
    std::unique_ptr<TTypedValue> owner(value);
    if (!ok) return {0, ""};
    EXPECT_TRUE(value);
    return {value->Kind, S(value->StringValue())};
  }
};

TEST_F(RekvTest, FoundByNameRequisiteFirst) {
  ASSERT_TRUE(PutRekv(PStr("ИНН"_ru), PStr("7701234567"), PStr("tax number")));
  ASSERT_TRUE(PutRekv(PStr("BOTH"), PStr("O'Hara \"and\" co"), PStr("")));
  ASSERT_TRUE(PutOpr(PStr("BOTH"), PStr(""), PStr("x").b, kTypeString));
  ASSERT_TRUE(PutOpr(PStr("MACRO"), PStr(""), PStr("y").b, kTypeString));
  EXPECT_EQ(Found("ИНН"_ru), (std::pair<int, std::string>{kTypeRequisite, "7701234567"}));
  EXPECT_EQ(Found("BOTH"), (std::pair<int, std::string>{kTypeRequisite, "O'Hara \"and\" co"}));
  // Kind 1 reaches the definition that the requisite of the same name hides from the general
  // search. Definition texts are kept as quoted literals, requisite texts as they were given.
  EXPECT_EQ(Found("BOTH", 1), (std::pair<int, std::string>{kTypeDefinition, "\"x\""}));
  EXPECT_EQ(Found("MACRO"), (std::pair<int, std::string>{kTypeDefinition, "\"y\""}));
  EXPECT_EQ(Found("MACRO", 0).first, 0);
  EXPECT_EQ(Found("MACRO", 2).first, 0);
  // Only the equal name: never the next row.
  EXPECT_EQ(Found("B").first, 0);
  EXPECT_EQ(Found("BOTHX").first, 0);
  // The old text is there to show that a miss empties the result and does not leave the last value
  // in it.
  PStr text("old");
  EXPECT_TRUE(GetRekvText(PStr("BOTH"), text));
  EXPECT_EQ(text.View(), "O'Hara \"and\" co");
  EXPECT_FALSE(GetRekvText(PStr("MACRO"), text));
  EXPECT_EQ(text.Len(), 0);
}

// Both names shorten to the same 15 characters, so the second call overwrites the first row. A
// lookup cuts its name in the same way, which is why the ending "-three" still finds "2".
TEST_F(RekvTest, NamesAreCutToFifteen) {
  ASSERT_TRUE(PutRekv(PStr("ABCDEFGHIJKLMNO-one"), PStr("1"), PStr("")));
  ASSERT_TRUE(PutRekv(PStr("ABCDEFGHIJKLMNO-two"), PStr("2"), PStr("")));
  EXPECT_EQ(GetRecordCount(RekvDb), 1u);
  EXPECT_EQ(Found("ABCDEFGHIJKLMNO"), (std::pair<int, std::string>{kTypeRequisite, "2"}));
  EXPECT_EQ(Found("ABCDEFGHIJKLMNO-three").second, "2");
}

TEST_F(RekvTest, StoreChangesOnlyExistingRows) {
  std::unique_ptr<TTypedValue> value(TTypedValue::Create(PStr("NEW"), kTypeRequisite));
  ASSERT_TRUE(value->Assign(PStr("v1").b, kTypeString));
  // Storing never adds a row: with no "NEW" in the table the answer is false and the count stays
  // at 0.
  EXPECT_FALSE(StoreRekvOpr(value.get()));
  EXPECT_EQ(GetRecordCount(RekvDb), 0u);
  ASSERT_TRUE(PutRekv(PStr("NEW"), PStr("v0"), PStr("kept comment")));
  EXPECT_TRUE(StoreRekvOprNotify(value.get()));
  EXPECT_EQ(Found("NEW").second, "v1");
  // The definition table is chosen by the value's type.
  std::unique_ptr<TTypedValue> def(TTypedValue::Create(PStr("NEW"), kTypeDefinition));
  EXPECT_FALSE(StoreRekvOpr(def.get()));
  ASSERT_TRUE(PutOpr(PStr("NEW"), PStr(""), PStr("a").b, kTypeString));
  def->Assign(PStr("b").b, kTypeString);
  EXPECT_TRUE(StoreRekvOpr(def.get()));
  EXPECT_EQ(Found("NEW", 1).second, "\"b\"");
  // The requisite of the same name keeps "v1", so the change to the definition went to its own
  // table only.
  EXPECT_EQ(Found("NEW", 0).second, "v1");
  std::unique_ptr<TTypedValue> other(TTypedValue::Create(PStr("NEW"), kTypeString));
  // A plain string type belongs to neither table and is refused, although the name exists in both.
  EXPECT_FALSE(StoreRekvOpr(other.get()));
}

TEST_F(RekvTest, DefinitionTextsOfEveryType) {
  unsigned char number[10];
  trw::ExtendedToBytes(12.5L, number);
  DayNum day = EncodeDayNum(1, 3, 2024);
  unsigned char logical = 1;
  TimeSecs time = HMSToSeconds(10, 20, 30);
  PStr date, yes;
  // The expected date and logical texts come from the program's own formatting, so the test does
  // not depend on how they are written.
  DayNumToText(day, date);
  LogicalText(true, yes);
  // Each inner quote is doubled and a pair is put around the text: say "hi" is stored as "say
  // ""hi""". Data of the requisite type is written in the same way as a string.
  PStr quoted("say \"hi\"");
  struct Case {
    const char* name;
    const void* data;
    uint8_t type;
    std::string text;
  } cases[] = {
      {"NUM", number, kTypeNumber, "12.5"},
      {"STR", quoted.b, kTypeString, "\"say \"\"hi\"\"\""},
      {"REQ", quoted.b, kTypeRequisite, "\"say \"\"hi\"\"\""},
      {"DATE", &day, kTypeDate, std::string(date.View())},
      {"LOG", &logical, kTypeLogical, std::string(yes.View())},
      {"TIME", &time, kTypeTime, "10:20:30"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(PutOpr(PStr(c.name), PStr("comment"), c.data, c.type)) << c.name;
    EXPECT_EQ(Found(c.name), (std::pair<int, std::string>{kTypeDefinition, c.text})) << c.name;
  }
  // The value list for the language: name order, one type, the stored texts.
  std::unique_ptr<TNamedValueList> list(LoadRekvOprValues(kTypeDefinition));
  ASSERT_TRUE(list);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list->Count; ++i) {
    auto* v = static_cast<TTypedValue*>(list->At(i));
    names.push_back(S(v->Name));
    EXPECT_EQ(v->Kind, kTypeDefinition);
  }
  // The rows were stored starting with NUM and STR, so this order comes from sorting by name and
  // not from insertion.
  EXPECT_EQ(names, (std::vector<std::string>{"DATE", "LOG", "NUM", "REQ", "STR", "TIME"}));
  std::unique_ptr<TNamedValueList> requisites(LoadRekvOprValues(kTypeRequisite));
  ASSERT_TRUE(requisites);
  // No rows gives an empty list, while a type that names neither table gives null, so callers have
  // to tell the two apart.
  EXPECT_EQ(requisites->Count, 0);
  EXPECT_FALSE(LoadRekvOprValues(kTypeString));
}

TEST_F(RekvTest, ListsAndDeletes) {
  ASSERT_TRUE(PutRekv(PStr("A"), PStr("va"), PStr("ca")));
  ASSERT_TRUE(PutRekv(PStr("B"), PStr("vb"), PStr("cb")));
  // Kind 0 lists requisites and 1 definitions. Field 0 gives the names, 1 the comments and 2 the
  // values; field 3 still gives one entry per row, but an empty one.
  auto texts = [](int kind, int field) {
    TObjList list(5, 5);
    ListRekvOprTexts(kind, field, &list);
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Count; ++i) out.push_back(S(static_cast<TStrItem*>(list.At(i))->Text));
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(texts(0, 0), (V{"A", "B"}));
  EXPECT_EQ(texts(0, 1), (V{"ca", "cb"}));
  EXPECT_EQ(texts(0, 2), (V{"va", "vb"}));
  EXPECT_EQ(texts(0, 3), (V{"", ""}));
  EXPECT_EQ(texts(1, 0), V{});
  EXPECT_TRUE(DeleteRekv(PStr("A")));
  EXPECT_FALSE(DeleteRekv(PStr("A")));
  // "B" exists only as a requisite, so deleting it as a definition fails, and kind 2 names no
  // table at all. The row must outlive both calls.
  EXPECT_FALSE(DeleteOpr(PStr("B")));
  EXPECT_FALSE(DeleteRekvOpr(PStr("B"), 2));
  EXPECT_EQ(texts(0, 0), (V{"B"}));
}

TEST(RekvRecord, FileRecordWithKindAndCodePage) {
  std::unique_ptr<TRekvRec> r(NewRekvRec(PStr("Имя"_ru), kTypeDefinition));
  SetHeapPStr(r->Value, PStr("v"));
  SetHeapPStr(r->Comment, PStr("к"_ru));
  VectorStream plain, dos;
  ASSERT_TRUE(r->WriteTo(plain, 0));
  ASSERT_TRUE(r->WriteTo(dos, 1));
  // A record is the name and the value, each behind a length byte, then the kind byte, here 5, and
  // the comment behind its own length. Mode 1 converts the texts but leaves the lengths and the
  // kind byte alone.
  std::vector<unsigned char> expected = {3};
  for (char c : std::string("Имя"_ru)) expected.push_back(static_cast<unsigned char>(c));
  expected.insert(expected.end(), {1, 'v', 5, 1, static_cast<unsigned char>("к"_ru[0])});
  EXPECT_EQ(plain.data, expected);
  // Code page 866: И 0x88, м 0xAC, я 0xEF, к 0xAA.
  EXPECT_EQ(dos.data, (std::vector<unsigned char>{3, 0x88, 0xAC, 0xEF, 1, 'v', 5, 1, 0xAA}));
  std::unique_ptr<TRekvRec> requisite(NewRekvRec(PStr("N"), kTypeRequisite));
  EXPECT_EQ(requisite->Kind(), kTypeRequisite);
}

TEST(RekvRecord, ReadBackFromAFileRecord) {
  std::unique_ptr<TRekvRec> r(NewRekvRec(PStr("Имя"_ru), kTypeDefinition));
  SetHeapPStr(r->Value, PStr("значение"_ru));
  SetHeapPStr(r->Comment, PStr("к"_ru));
  for (uint16_t mode : {0, 1}) {
    VectorStream file;
    ASSERT_TRUE(r->WriteTo(file, mode));
    file.pos = 0;
    std::unique_ptr<TRekvRec> back(LoadRekvRec(file, mode));
    ASSERT_TRUE(back) << mode;
    EXPECT_EQ(S(back->Name), "Имя"_ru);
    EXPECT_EQ(S(back->Value), "значение"_ru);
    EXPECT_EQ(S(back->Comment), "к"_ru);
    EXPECT_EQ(back->Kind(), kTypeDefinition);
    // Cut anywhere, the record is not made.
    for (size_t size = 0; size < file.data.size(); ++size) {
      VectorStream cut(std::vector<unsigned char>(file.data.begin(), file.data.begin() + size));
      std::unique_ptr<TRekvRec> none(LoadRekvRec(cut, mode));
      EXPECT_FALSE(none) << mode << " " << size;
    }
  }
  // Another kind byte: no comment follows.
  VectorStream other(std::vector<unsigned char>{1, 'N', 1, 'v', 0, 7});
  std::unique_ptr<TRekvRec> noComment(LoadRekvRec(other, 0));
  ASSERT_TRUE(noComment);
  EXPECT_EQ(S(noComment->Comment), "");
  // The record ends with the kind byte, after 1 + 1 + 1 + 1 + 1 = 5 bytes. The 7 is left in the
  // stream and is not taken for a comment length.
  EXPECT_EQ(other.pos, 5);
}

// The older configuration file's requisites replace the table's rows, also
// when they were read before the database was open.
TEST_F(RekvTest, TheOlderConfigurationsRequisitesReplaceTheRows) {
  ASSERT_TRUE(PutRekv(PStr("OLD"), PStr("gone"), PStr("")));
  // The list starts with the record count in two bytes, low byte first, followed by the records in
  // mode 0.
  std::vector<unsigned char> bytes = {2, 0};
  for (const char* name : {"INN", "KPP"}) {
    std::unique_ptr<TRekvRec> r(NewRekvRec(PStr(name), kTypeRequisite));
    SetHeapPStr(r->Value, PStr(std::string(name) + "-value"));
    SetHeapPStr(r->Comment, PStr("c"));
    VectorStream one;
    ASSERT_TRUE(r->WriteTo(one, 0));
    bytes.insert(bytes.end(), one.data.begin(), one.data.end());
  }
  // A cut list is refused whole.
  TRekvRecList records;
  VectorStream cut(std::vector<unsigned char>(bytes.begin(), bytes.end() - 1));
  EXPECT_FALSE(ReadOldRequisites(cut, records));
  VectorStream file(bytes);
  ASSERT_TRUE(ReadOldRequisites(file, records));
  ASSERT_EQ(records.size(), 2u);
  TRekvTable* open = RekvDb;
  // The table pointer is set aside to imitate a database that is not open yet, so the call has to
  // keep the records for later. The old row is therefore still found after the pointer is put
  // back.
  RekvDb = nullptr;
  PutOldRequisites(std::move(records));
  RekvDb = open;
  EXPECT_EQ(Found("OLD").second, "gone");
  EXPECT_TRUE(StorePendingRequisites());
  EXPECT_EQ(GetRecordCount(RekvDb), 2u);
  EXPECT_EQ(Found("OLD").first, 0);
  EXPECT_EQ(Found("INN"), (std::pair<int, std::string>{kTypeRequisite, "INN-value"}));
  EXPECT_EQ(Found("KPP").second, "KPP-value");
  // Stored once: a later row stays.
  ASSERT_TRUE(PutRekv(PStr("NEW"), PStr("n"), PStr("")));
  // The pending list was used up by the first call. This one still answers true but changes
  // nothing, so the count is INN, KPP and NEW.
  EXPECT_TRUE(StorePendingRequisites());
  EXPECT_EQ(GetRecordCount(RekvDb), 3u);
  // An older file without requisites leaves the rows.
  PutOldRequisites({});
  EXPECT_EQ(GetRecordCount(RekvDb), 3u);
}

// A write that fails part way leaves the old rows; the file's rows are stored
// by the next try.
TEST_F(RekvTest, OlderRequisitesReplaceTheRowsAllOrNothing) {
  ASSERT_TRUE(PutRekv(PStr("OLD"), PStr("kept"), PStr("")));
  // A new list is built for each round, because PutOldRequisites takes the records over.
  auto file = [] {
    TRekvRecList records;
    for (const char* name : {"INN", "KPP", "OKPO"}) records.emplace_back(NewRekvRec(PStr(name), kTypeRequisite));
    return records;
  };
  TModalRecorder boxes;
  int failures = 0;
  bool stored = false;
  for (int after = 0; after < 40 && !stored; ++after) {
    DbeInjectFault(DbeFault::WriteError, after, true);
    PutOldRequisites(file());
    DbeClearFault();
    // Success is judged by the table itself: INN is found only if the replacement went through.
    stored = Found("INN").first != 0;
    if (stored) break;
    ++failures;
    EXPECT_EQ(GetRecordCount(RekvDb), 1u) << after;
    EXPECT_EQ(Found("OLD").second, "kept") << after;
    // The retry stores them and says so.
    EXPECT_TRUE(StorePendingRequisites()) << after;
    EXPECT_EQ(GetRecordCount(RekvDb), 3u) << after;
    EXPECT_EQ(Found("OLD").first, 0) << after;
    // The starting state is restored for the next round: OLD comes back and the three stored rows
    // go, leaving the single row that the count above expects.
    ASSERT_TRUE(PutRekv(PStr("OLD"), PStr("kept"), PStr("")));
    for (const char* name : {"INN", "KPP", "OKPO"}) ASSERT_TRUE(DeleteRekv(PStr(name)));
  }
  EXPECT_GT(failures, 0);
  EXPECT_TRUE(stored);
  EXPECT_EQ(GetRecordCount(RekvDb), 3u);
}

// A delete that the table refuses answers false, and the row stays.
TEST_F(RekvTest, AFailedDeleteIsNoSuccess) {
  ASSERT_TRUE(PutRekv(PStr("A"), PStr("v"), PStr("")));
  TModalRecorder boxes;
  // Position 0 makes the first write fail. The recorder declared above catches the message that
  // the refused delete shows.
  DbeInjectFault(DbeFault::WriteError, 0, true);
  bool deleted = DeleteRekv(PStr("A"));
  DbeClearFault();
  EXPECT_FALSE(deleted);
  EXPECT_FALSE(boxes.Shown().empty());
  EXPECT_EQ(Found("A").second, "v");
  EXPECT_TRUE(DeleteRekv(PStr("A")));
}

TEST(BlankLiteral, QuotesDoubledAndClosed) {
  PStr out;
  BlankStringLiteral(PStr("a\"b"), out);
  EXPECT_EQ(out.View(), "\"a\"\"b\"");
  // Null is treated as an empty text and gives just the pair of quotes.
  BlankStringLiteral(nullptr, out);
  EXPECT_EQ(out.View(), "\"\"");
  // A long text keeps its closing quote and never half a doubled quote.
  BlankStringLiteral(PStr(std::string(252, 'x') + "\"\""), out);
  // The opening quote and 252 letters take 253 places. A doubled quote would bring that to 255 and
  // leave no room for the closing one, so it is dropped whole and the literal closes at 254.
  EXPECT_EQ(out.Len(), 254);
  EXPECT_EQ(out.View(), "\"" + std::string(252, 'x') + "\"");
}

}  // namespace

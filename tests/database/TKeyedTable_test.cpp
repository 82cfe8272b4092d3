/*
 * Checks tables that keep a fixed-size data block under a text key: storing, replacing, finding,
 * walking in key order and closing. A key is one text whose parts are joined by the byte 1, and
 * SetKeyedTableKey spreads the parts over the key fields. TKeyBytesTable::Create makes a temporary
 * table of its own, while TKeyedTable is put over a cursor the test has opened. Each stored block
 * is made from its own seed, so a block returned for the wrong key shows up.
 */
#include "database/TKeyedTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "DbTestTable.h"
#include "ModalScript.h"
#include "core/ExitCleanup.h"
#include "core/Text1251.h"
#include "database/TTempTableHolder.h"

namespace {

using dbtest::DbTableTest;
using dbtest::TTestTable;
using Block = std::array<uint8_t, 16>;

class KeyedTableTest : public DbTableTest {
 protected:
  // Temporary tables of this session in the engine's private folder.
  int TempTableFiles() {
    std::string folder;
    DbeGetPrivateDir(&folder);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*.DB").c_str(), &data);
    int n = 0;
    if (find != INVALID_HANDLE_VALUE) {
      // FindFirstFileA has already delivered one match, so it is counted before the next is asked
      // for.
      do ++n;
      while (FindNextFileA(find, &data));
      FindClose(find);
    }
    return n;
  }
};

// Seed 1 gives 0, 8, 9, 10, 11, 0, 13 and so on. Different seeds differ in every byte that is not
// a forced zero.
Block MakeBlock(uint8_t seed) {
  Block b;
  // Zeros inside the block must survive the round trip.
  for (size_t i = 0; i < b.size(); ++i) b[i] = i % 5 == 0 ? 0 : uint8_t(seed * 7 + i);
  return b;
}

// An empty second part adds no separator, so Key("20") is the plain text 20, a key with its first
// part only.
std::string Key(std::string a, std::string b = {}) { return b.empty() ? a : a + '\x01' + b; }

TEST_F(KeyedTableTest, BytesTableFindsWhatWasPutAndOnlyThat) {
  TModalRecorder boxes;
  TKeyBytesTable* t = TKeyBytesTable::Create(db, 2, 16, 50);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->DataSize, 16);
  // One byte more than the 50 characters asked for.
  EXPECT_EQ(t->KeyWidth, 51);
  // The keys are close on purpose: one second part begins with another, and 20 with 60 also
  // appears in reverse order.
  const std::string keys[] = {Key("20", "60"), Key("20", "60/1"), Key("60", "20"), Key("Касса", "Банк")};
  for (size_t i = 0; i < std::size(keys); ++i) {
    Block b = MakeBlock(uint8_t(i));
    ASSERT_TRUE(PutKeyed(t, PStr(keys[i]), b.data(), false)) << i;
  }
  for (size_t i = 0; i < std::size(keys); ++i) {
    Block got;
    // The filler shows that a find writes the whole block; without it, bytes never written could
    // go unnoticed.
    got.fill(0xEE);
    ASSERT_TRUE(FindKeyed(t, PStr(keys[i]), got.data())) << i;
    EXPECT_EQ(got, MakeBlock(uint8_t(i))) << i;
  }
  // Missing keys: false, zeros, and nothing said.
  for (const std::string& missing : {Key("20", "61"), Key("20"), Key("99", "60")}) {
    Block got;
    got.fill(0xEE);
    EXPECT_FALSE(FindKeyed(t, PStr(missing), got.data()));
    EXPECT_EQ(got, Block{});
  }
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(t->ErrorMark);
  delete t;
}

TEST_F(KeyedTableTest, PuttingAnExistingKeyReplacesItsBlock) {
  TKeyBytesTable* t = TKeyBytesTable::Create(db, 2, 16, 50);
  ASSERT_TRUE(t);
  PStr key(Key("20", "60"));
  ASSERT_TRUE(PutKeyed(t, key, MakeBlock(1).data(), false));
  // Without replace first the key violation turns into a replace.
  ASSERT_TRUE(PutKeyed(t, key, MakeBlock(2).data(), false));
  Block got;
  ASSERT_TRUE(FindKeyed(t, key, got.data()));
  EXPECT_EQ(got, MakeBlock(2));
  ASSERT_TRUE(PutKeyedReplace(t, key, MakeBlock(3).data()));
  // The replacing form also has to store a key that is not there yet.
  ASSERT_TRUE(PutKeyedReplace(t, PStr(Key("20", "70")), MakeBlock(4).data()));
  ASSERT_TRUE(FindKeyed(t, key, got.data()));
  EXPECT_EQ(got, MakeBlock(3));
  // A callback that never asks to stop lets the walk reach the end, which is reported as -1.
  EXPECT_EQ(ForEachKeyed(t, [](const uint8_t*, const unsigned char*, void*) { return false; }, nullptr, PStr()), -1);
  delete t;
}

TEST_F(KeyedTableTest, KeyTextsAreTakenApartAsTheKeyFieldsNeed) {
  TKeyBytesTable* two = TKeyBytesTable::Create(db, 2, 16, 5);
  TKeyBytesTable* one = TKeyBytesTable::Create(db, 1, 16, 5);
  ASSERT_TRUE(two && one);
  // Some key literals below are split because a hex escape takes in all hex digits that follow:
  // written together, \x01B would be the single character 0x1B.
  struct Case {
    TKeyBytesTable* table;
    std::string key;
    uint16_t parts;
    std::string first, second;
  } cases[] = {
      {two, "A", 1, "A", ""},
      {two, Key("A", "B"), 2, "A", "B"},
      {two, "A\x01\x01\x01" "B", 2, "A", "B"},        // a run of separators is one
      {two, "\x01" "A\x01" "B\x01" "C", 2, "A", "B"},  // no empty parts; the third is dropped
      {two, Key("ABCDEFGH", "12345678"), 2, "ABCDE", "12345"},  // cut to the key width
      {one, Key("A", "B"), 1, "A", ""},
      {one, "", 1, "", ""},
  };
  for (const Case& c : cases) {
    // Clears the buffer the cases share, so a key with one part does not show the second part of
    // the case before.
    DbeInitRecord(c.table->Cursor, c.table->Buffer.data());
    uint16_t parts = 0;
    ASSERT_TRUE(SetKeyedTableKey(c.table, PStr(c.key), parts)) << c.key;
    EXPECT_EQ(parts, c.parts) << c.key;
    char field[64] = {};
    DbeGetField(c.table->Cursor, 1, c.table->Buffer.data(), field, sizeof field, nullptr);
    EXPECT_EQ(std::string(field), c.first) << c.key;
    if (c.table == two) {
      memset(field, 0, sizeof field);
      DbeGetField(c.table->Cursor, 2, c.table->Buffer.data(), field, sizeof field, nullptr);
      EXPECT_EQ(std::string(field), c.second) << c.key;
    }
  }
  // A long part is stored cut and found again by its long or its cut form.
  ASSERT_TRUE(PutKeyed(two, PStr(Key("ABCDEFGH", "xy")), MakeBlock(5).data(), false));
  Block got;
  // Both ABCDEFGH and ABCDEZZZ are cut to ABCDE, so they name the same entry.
  EXPECT_TRUE(FindKeyed(two, PStr(Key("ABCDEZZZ", "xy")), got.data()));
  EXPECT_EQ(got, MakeBlock(5));
  delete two;
  delete one;
}

TEST_F(KeyedTableTest, WalkVisitsFromTheKeyToTheEndInKeyOrder) {
  TKeyBytesTable* t = TKeyBytesTable::Create(db, 2, 16, 50);
  ASSERT_TRUE(t);
  const std::string keys[] = {Key("60", "20"), Key("20", "60"), Key("41", "50"), Key("20", "71")};
  for (size_t i = 0; i < std::size(keys); ++i) ASSERT_TRUE(PutKeyed(t, PStr(keys[i]), MakeBlock(uint8_t(i)).data(), false));
  struct Seen {
    std::vector<std::string> keys;
    std::vector<Block> blocks;
    // More than the number of stored keys, so by default the walk is never stopped.
    size_t stopAfter = 99;
  };
  // Copies key and block, so the checks do not depend on how long the walk keeps its pointers
  // valid. The key has its length in the first byte, and returning true stops the walk.
  auto collect = [](const uint8_t* data, const unsigned char* key, void* context) {
    auto* seen = static_cast<Seen*>(context);
    seen->keys.emplace_back(reinterpret_cast<const char*>(key + 1), key[0]);
    Block b;
    memcpy(b.data(), data, b.size());
    seen->blocks.push_back(b);
    return seen->keys.size() == seen->stopAfter;
  };
  Seen all;
  // An empty start key begins at the first entry.
  EXPECT_EQ(ForEachKeyed(t, collect, &all, PStr()), -1);
  EXPECT_EQ(all.keys, (std::vector<std::string>{Key("20", "60"), Key("20", "71"), Key("41", "50"), Key("60", "20")}));
  // Key 41 with 50 was stored third, with seed 2, and is third in key order as well.
  EXPECT_EQ(all.blocks[2], MakeBlock(2));
  // From a whole key, and from the first part only; the walk does not stop at
  // the end of the matching keys.
  Seen from;
  EXPECT_EQ(ForEachKeyed(t, collect, &from, PStr(Key("20", "71"))), -1);
  EXPECT_EQ(from.keys, (std::vector<std::string>{Key("20", "71"), Key("41", "50"), Key("60", "20")}));
  Seen part;
  part.stopAfter = 2;
  // A stopped walk returns 1 here, unlike the -1 of one that reached the end.
  EXPECT_EQ(ForEachKeyed(t, collect, &part, PStr("41")), 1);
  EXPECT_EQ(part.keys, (std::vector<std::string>{Key("41", "50"), Key("60", "20")}));
  delete t;
}

TEST_F(KeyedTableTest, KeyedTableOverAnSqlAnswer) {
  TTestTable* src = Make("KSRC", tfQuietCreate);
  ASSERT_TRUE(src);
  for (int i = 0; i < 5; ++i) {
    dbtest::TTestRec r;
    r.InitFields();
    r.name = PStr("n" + std::to_string(i % 3));
    r.num = uint16_t(10 + i);
    ASSERT_EQ(src->Insert(&r), 0);
  }
  DbeCursor* answer = nullptr;
  ASSERT_TRUE(OpenSqlCursor(src, "SELECT NAME, SUM(NUM) AS TOTAL FROM KSRC GROUP BY NAME", answer));
  // NAME is the single key field, and the TOTAL after it becomes the data block.
  TKeyedTable* t = NewObj<TKeyedTable>(db, uint16_t(1), answer);
  ASSERT_TRUE(t);
  // Rows 0 and 3 are named n0, 1 and 4 n1, and row 2 alone n2, which gives 23, 25 and 12.
  int32_t totals[3] = {10 + 13, 11 + 14, 12};
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t> got(t->DataSize, 0xEE);
    ASSERT_TRUE(FindKeyed(t, PStr("n" + std::to_string(i)), got.data())) << i;
    int32_t total = 0;
    memcpy(&total, got.data(), sizeof total);
    EXPECT_EQ(total, totals[i]) << i;
  }
  delete t;
  delete src;
}

TEST_F(KeyedTableTest, KeyLosingCharactersInTheTableCodePageIsWarnedOnce) {
  DbeTableDesc desc;
  desc.name = "K866";
  // The table stores its text in code page 866, so keys are converted on the way in, and a
  // character without a counterpart there would be lost.
  desc.langDriver = kLangDos866;
  DbeFieldDesc key, value;
  strcpy(key.name, "KEY");
  key.type = kFldZString;
  key.units1 = 10;
  strcpy(value.name, "VAL");
  value.type = kFldInt32;
  desc.fields = {key, value};
  ASSERT_EQ(DbeCreateTable(db, false, desc), 0);
  DbeCursor* cursor = nullptr;
  ASSERT_EQ(DbeOpenTable(db, "K866", DbeOpenArgs(), &cursor), 0);
  TKeyedTable* t = NewObj<TKeyedTable>(db, uint16_t(1), cursor);
  ASSERT_TRUE(t);
  TModalRecorder boxes;
  int32_t data = 7;
  EXPECT_TRUE(PutKeyed(t, PStr("Касса"_ru), &data, false));
  // The euro sign has no place in code page 866.
  EXPECT_FALSE(PutKeyed(t, PStr(std::string("Касса "_ru) + "\x88"), &data, false));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // rfind with position 0 looks only at the start, so this checks how the message begins.
  EXPECT_EQ(boxes.Last().text.rfind("Искажение строки \"Касса"_ru, 0), 0u) << boxes.Last().text;
  // The second unsuitable key is refused as well, but without another box.
  EXPECT_FALSE(PutKeyed(t, PStr("\x88"), &data, false));
  EXPECT_EQ(boxes.Shown().size(), 1u);
  int32_t got = 0;
  EXPECT_TRUE(FindKeyed(t, PStr("Касса"_ru), &got));
  EXPECT_EQ(got, 7);
  delete t;
}

TEST_F(KeyedTableTest, ExitCleanupClosesATableItsOwnerDidNot) {
  int before = TempTableFiles();
  TKeyBytesTable* t = TKeyBytesTable::Create(db, 2, 16, 50);
  ASSERT_TRUE(t);
  ASSERT_TRUE(PutKeyed(t, PStr(Key("20", "60")), MakeBlock(1).data(), false));
  EXPECT_EQ(TempTableFiles(), before + 1);
  ExitCleanupRun();
  EXPECT_EQ(TempTableFiles(), before);
  // The cleanup has taken the cursor from a live object, so later finds and puts must fail quietly
  // by returning false.
  EXPECT_FALSE(t->Cursor);
  Block got;
  EXPECT_FALSE(FindKeyed(t, PStr(Key("20", "60")), got.data()));
  EXPECT_FALSE(PutKeyed(t, PStr(Key("20", "60")), got.data(), false));
  delete t;  // its owner only destroys it
  // A table destroyed in time leaves nothing for the end of the run.
  t = TKeyBytesTable::Create(db, 1, 8, 10);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Holder->RefCount, 2);
  delete t;
  EXPECT_EQ(TempTableFiles(), before);
}

}  // namespace

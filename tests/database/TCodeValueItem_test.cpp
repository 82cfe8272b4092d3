/*
 * Checks how one account code is told from a mask or list, and how a sorted list of code and value
 * pairs refuses duplicates and finds its items.
 */
#include "database/TCodeValueItem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(IsAccountMaskText, TellsOneCodeFromMasksAndLists) {
  struct Case {
    std::string text;
    bool mask;
  } cases[] = {
      {"10;20", true},  {"1*", true},  {"", true},
      {"60/1", false},  {"01.2", false},
      {std::string(50, '9'), false},   // the longest code
      {std::string(51, '9'), true},    // too long to be one code
      {";", true},
  };
  // An empty text counts as a mask, and so does a null pointer.
  for (const Case& c : cases) EXPECT_EQ(IsAccountMaskText(PStr(c.text)), c.mask) << c.text;
  EXPECT_TRUE(IsAccountMaskText(nullptr));
}

TEST(TCodeValueList, KeepsCodesSortedAndUnique) {
  TCodeValueList list(4, 4);
  const char* codes[] = {"60/1", "10", "51", "10"};
  bool taken[4];
  TCodeValueItem* items[4];
  for (int i = 0; i < 4; ++i) {
    items[i] = new TCodeValueItem(PStr(codes[i]), i);
    // Insert answers whether the list took the item.
    taken[i] = list.Insert(items[i]);
  }
  EXPECT_TRUE(taken[0] && taken[1] && taken[2]);
  EXPECT_FALSE(taken[3]);  // a second "10" stays the caller's
  delete items[3];
  ASSERT_EQ(list.Count, 3);
  const char* order[] = {"10", "51", "60/1"};
  for (int i = 0; i < 3; ++i) {
    auto* item = static_cast<TCodeValueItem*>(list.At(i));
    // Code keeps its length in byte 0 and the characters from byte 1.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(item->Code + 1), item->Code[0]), order[i]);
  }
  // The first "10" was inserted with value 1; the refused one had 3.
  EXPECT_EQ(static_cast<TCodeValueItem*>(list.At(0))->Value, 1);

  TCodeValueItem key(PStr("51"), 0);
  int32_t at = -1;
  EXPECT_TRUE(list.Search(&key, at));
  EXPECT_EQ(at, 1);
}

TEST(TCodeValueItem, CutsTheCodeToFiftyCharacters) {
  TCodeValueItem item(PStr(std::string(60, '7')), 5);
  // Of 60 characters 50 stay, so the last is Code[50].
  EXPECT_EQ(item.Code[0], 50);
  EXPECT_EQ(item.Code[50], '7');
}

}  // namespace

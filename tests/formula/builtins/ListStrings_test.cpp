// The list keeps its strings in rooms of its own pool: strings of every length
// come back whole through adding, replacing, deleting and clearing, also when a
// freed room is taken again by a string of the same size.
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "formula/builtins/ListObject.h"

namespace {

class ListStringsTest : public EngineFixture {
 protected:
  static TListObject* NewList() {
    return static_cast<TListObject*>(CreateFormulaObject(PStr("L"), kTypeList));
  }
  // Bytes 0..255 appear, the length byte's value among them.
  static std::string Text(size_t length, int seed) {
    std::string s(length, '\0');
    for (size_t i = 0; i < length; ++i) s[i] = char((i * 7 + seed) & 0xFF);
    return s;
  }
  static std::vector<std::string> Items(const TListObject& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Count(); ++i) {
      PStr s;
      list.StringAt(i, s);
      out.emplace_back(s.View());
    }
    return out;
  }
};

TEST_F(ListStringsTest, StringsOfEveryLengthComeBackWhole) {
  std::unique_ptr<TListObject> list(NewList());
  ASSERT_NE(list, nullptr);
  std::vector<std::string> model;
  for (int round = 0; round < 2; ++round) {  // the second round fills a cleared pool
    for (size_t n = 0; n <= 255; ++n) {
      model.push_back(Text(n, round));
      ASSERT_TRUE(list->Add(PStr(model.back()).b));
    }
    ASSERT_EQ(Items(*list), model) << "added, round " << round;

    // Each string replaced by one of another length: the freed rooms serve the
    // strings that follow.
    for (size_t i = 0; i < model.size(); ++i) {
      model[i] = Text(255 - model[i].size(), int(i));
      ASSERT_TRUE(list->ReplaceAt(int32_t(i), PStr(model[i]).b));
    }
    ASSERT_EQ(Items(*list), model) << "replaced, round " << round;

    for (int32_t i = int32_t(model.size()) - 1; i >= 0; i -= 3) {
      ASSERT_TRUE(list->DeleteAt(i));
      model.erase(model.begin() + i);
    }
    for (size_t n = 0; n <= 255; n += 5) {
      model.push_back(Text(n, 99));
      ASSERT_TRUE(list->Add(PStr(model.back()).b));
    }
    ASSERT_EQ(Items(*list), model) << "deleted and added, round " << round;

    std::unique_ptr<TListObject> copy(NewList());
    ASSERT_TRUE(copy->CopyFrom(list.get()));
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(Items(*copy), model) << "copied, then the first cleared, round " << round;
    model.clear();
  }
}

TEST_F(ListStringsTest, ListsSurviveEachOther) {
  // Two lists filled in turns, one freed midway: each keeps its own strings.
  std::unique_ptr<TListObject> a(NewList()), b(NewList());
  std::vector<std::string> ma, mb;
  for (int i = 0; i < 3000; ++i) {
    ma.push_back(Text(size_t(i % 200), i));
    mb.push_back(Text(size_t(i % 37), -i));
    ASSERT_TRUE(a->Add(PStr(ma.back()).b));
    ASSERT_TRUE(b->Add(PStr(mb.back()).b));
  }
  b.reset();
  for (int i = 0; i < 100; ++i) {
    ma.push_back(Text(size_t(i), 7));
    ASSERT_TRUE(a->Add(PStr(ma.back()).b));
  }
  EXPECT_EQ(Items(*a), ma);
}

}  // namespace

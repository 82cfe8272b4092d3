// Run-time items and lists.
#include <gtest/gtest.h>

#include <string>

#include "core/PStr.h"
#include "core/TSharedObj.h"
#include "formula/runtime/RunItems.h"

namespace {
// Copies the item's heap string into a local short string and then into a std::string, so the
// result outlives the list.
std::string ItemText(TStrCollection* list, int i) {
  PStr t;
  PStrFromHeap(list->ItemAt(i)->Text, t);
  return std::string(t.View());
}
}  // namespace

TEST(RunItems, SplitTextToStrList) {
  // Splitting by lines leaves each line break at the end of its item, which lets JoinStrList
  // restore the text without adding anything.
  TStrCollection* lines = SplitTextToStrList("ab\r\ncd", true);
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(lines->Count, 2);
  EXPECT_EQ(ItemText(lines, 0), "ab\r\n");
  EXPECT_EQ(ItemText(lines, 1), "cd");
  delete lines;

  // An item holds at most 255 characters, so a text without breaks is cut into 255 + 255 + 90 =
  // 600, by lines or not.
  std::string long600(600, 'x');
  for (bool byLines : {true, false}) {
    TStrCollection* parts = SplitTextToStrList(long600.c_str(), byLines);
    ASSERT_EQ(parts->Count, 3);
    EXPECT_EQ(ItemText(parts, 0).size(), 255u);
    EXPECT_EQ(ItemText(parts, 1).size(), 255u);
    EXPECT_EQ(ItemText(parts, 2).size(), 90u);
    delete parts;
  }
  // The two modes differ on empty text: one empty item by lines, no items otherwise. A null text
  // gives no list at all.
  TStrCollection* empty = SplitTextToStrList("", true);
  EXPECT_EQ(empty->Count, 1);
  delete empty;
  empty = SplitTextToStrList("", false);
  EXPECT_EQ(empty->Count, 0);
  delete empty;
  EXPECT_EQ(SplitTextToStrList(nullptr, true), nullptr);
}

TEST(RunItems, JoinStrList) {
  TStrCollection* list = SplitTextToStrList("a\nb\n", true);
  char* joined = JoinStrList(list);
  EXPECT_STREQ(joined, "a\nb\n");
  CStrDispose(joined);
  delete list;
  TStrCollection empties(5, 5);
  empties.Insert(TStrItem::Create(PStr("")));
  empties.Insert(TStrItem::Create(PStr("")));
  // Items that add up to no text give nullptr rather than an allocated empty string.
  EXPECT_EQ(JoinStrList(&empties), nullptr);
}

TEST(RunItems, PathsAreNumberedOnceWhateverTheirCaseAndSlashes) {
  TPathList* paths = TPathList::Create();
  int32_t n;
  bool isNew;
  ASSERT_TRUE(AddPath(paths, PStr("C:\\Lib\\one.trl"), n, isNew));
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(isNew);
  // Numbers follow the order of adding, not the alphabet: "a:" comes second and gets 1.
  ASSERT_TRUE(AddPath(paths, PStr("a:\\two.trl"), n, isNew));
  EXPECT_EQ(n, 1);
  ASSERT_TRUE(AddPath(paths, PStr("c:/LIB/ONE.TRL"), n, isNew));
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(isNew);
  PStr p;
  PStrFromHeap(GetPathByNumber(paths, 1), p);
  EXPECT_EQ(p.View(), "a:\\two.trl");
  EXPECT_EQ(GetPathByNumber(paths, 2), nullptr);
  ClearPaths(paths);
  EXPECT_EQ(GetPathByNumber(paths, 0), nullptr);
  delete paths;
}

TEST(RunItems, FieldDescCaptionAndCode) {
  TFieldDesc* d = TFieldDesc::Create(PStr("SUM"), 2, 1, 3, 4, 10, 255);
  PStr t;
  d->GetCaption(t);
  EXPECT_EQ(t.View(), "SUM");
  d->Caption = NewHeapPStr(PStr("Сумма"));
  d->Flags = 2;
  d->GetCaption(t);
  EXPECT_EQ(t.View(), "Сумма");
  EXPECT_EQ(d->Number, 4);
  TByteBlock* code = TByteBlock::Create("\x01\x02", 2);
  d->SetText(code);
  SharedRelease(code);  // the description keeps its own reference
  EXPECT_EQ(d->GetCode()->Length(), 2);
  // The address is only a marker to compare; no object lies there, so neither call may dereference
  // it.
  auto* control = reinterpret_cast<TUiObject*>(0x10);
  d->BindControl(control);
  EXPECT_EQ(d->GetBoundControl(), control);
  // Setting a control drops the bound one, even when both are the same pointer.
  d->SetControl(control);
  EXPECT_EQ(d->GetBoundControl(), nullptr);
  delete d;
}

TEST(RunItems, HeapTextListKeepsOneCopy) {
  THeapTextList names;
  AddUniqueText(&names, PStr("B"));
  AddUniqueText(&names, PStr("A"));
  AddUniqueText(&names, PStr("B"));
  EXPECT_EQ(names.Count, 2);
  EXPECT_TRUE(ListContains(&names, PStr("A")));
  EXPECT_FALSE(ListContains(&names, PStr("C")));
}

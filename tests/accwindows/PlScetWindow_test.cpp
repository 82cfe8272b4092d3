// The chart window's tree: one level at a time, descending to a code, keys
// that climb, the balances columns by the parent's side, and names replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "JournalFixture.h"
#include "accounting/PlOst.h"
#include "accwindows/PlScetWindow.h"

namespace {

using journaltest::JournalTest;
using journaltest::Pump;

class PlScetWindowTest : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, uint16_t(tfQuietCreate));
    ASSERT_TRUE(PlOstDb);
    AddAll({"60/1", "60/2", "60/1/2"}, 3);
    AddAll({"62/1"}, 2);  // 62 stays active, its sub-account passive
  }
  void TearDown() override {
    FreeObjNil(PlOstDb);
    JournalTest::TearDown();
  }
  TPlScetGrid* Open(uint8_t mode) {
    TPlScetFrame* frame = mode == kScetModeChart ? OpenPlScet(nullptr, false, false) : OpenInitOst(nullptr, false, false);
    Pump();
    return frame ? frame->Chart() : nullptr;
  }
  static std::vector<std::string> Rows(TPlScetGrid* grid) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < grid->RowCount(); ++i) out.push_back(std::string(grid->RowAt(i)->Code.View()));
    return out;
  }
  static std::string Current(TPlScetGrid* grid) {
    PStr code;
    grid->CurrentCode(code);
    return std::string(code.View());
  }
  static void Key(TPlScetGrid* grid, WPARAM key, bool ctrl) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    SetKeyboardState(keys);
    SendMessageA(grid->Window, WM_KEYDOWN, key, 0);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    Pump();
  }
};

TEST_F(PlScetWindowTest, TheTreeIsWalkedLevelByLevel) {
  TPlScetGrid* grid = Open(kScetModeChart);
  ASSERT_TRUE(grid);
  EXPECT_EQ(Rows(grid), (std::vector<std::string>{"01", "10", "50", "51", "60", "62"}));
  // Descending to a code opens each level on the way and selects it.
  grid->GoToCode(PStr("60/1/2"));
  EXPECT_EQ(Rows(grid), std::vector<std::string>{"60/1/2"});
  EXPECT_EQ(Current(grid), "60/1/2");
  EXPECT_EQ(grid->GetLevelDepth(), 2);
  // A code below a missing account stops at the deepest one that exists.
  grid->GoToCode(PStr("60/9/4"));
  EXPECT_EQ(Rows(grid), (std::vector<std::string>{"60/1", "60/2"}));
  EXPECT_EQ(grid->GetLevelDepth(), 1);
  // Ctrl+1 returns to the top; Ctrl+3 there does nothing.
  grid->GoToCode(PStr("60/1/2"));
  Key(grid, '1', true);
  EXPECT_EQ(grid->GetLevelDepth(), 0);
  EXPECT_EQ(Current(grid), "60");
  Key(grid, '3', true);
  EXPECT_EQ(grid->GetLevelDepth(), 0);
  // Enter opens a group; Esc goes back up to it.
  Key(grid, VK_RETURN, false);
  EXPECT_EQ(Rows(grid), (std::vector<std::string>{"60/1", "60/2"}));
  Key(grid, VK_ESCAPE, false);
  EXPECT_EQ(grid->GetLevelDepth(), 0);
  EXPECT_EQ(Current(grid), "60");
}

TEST_F(PlScetWindowTest, BalanceColumnsFollowTheParentsSide) {
  TPlScetGrid* grid = Open(kScetModeInitOst);
  ASSERT_TRUE(grid);
  auto headers = [&] {
    std::vector<std::string> out;
    TTaggedStrNode* cells = grid->GetRowCells(kHeaderRow);
    for (TTaggedStrNode* c = cells; c; c = static_cast<TTaggedStrNode*>(c->Next))
      out.push_back(c->Text ? std::string(reinterpret_cast<const char*>(c->Text + 1), c->Text[0]) : std::string());
    ListFreeAll(cells);
    return out;
  };
  auto has = [](const std::vector<std::string>& v, const char* s) {
    return std::find(v.begin(), v.end(), std::string(s)) != v.end();
  };
  std::vector<std::string> top = headers();
  EXPECT_TRUE(has(top, "Дебет"_ru) && has(top, "Кредит"_ru));
  grid->GoToCode(PStr("62/1"));  // under the active 62: the debit column alone
  std::vector<std::string> active = headers();
  EXPECT_TRUE(has(active, "Дебет"_ru));
  EXPECT_FALSE(has(active, "Кредит"_ru));
}

TEST_F(PlScetWindowTest, ReplacingInTheNameColumnRenamesTheAccounts) {
  TPlScetGrid* grid = Open(kScetModeChart);
  ASSERT_TRUE(grid);
  grid->GoToCode(PStr("51"));
  grid->SearchColumn = 1;
  EXPECT_TRUE(grid->ReplaceInCell(PStr("name"), PStr("Касса"_ru), true));
  std::unique_ptr<TScetRec> account(FindScet(PStr("51")));
  ASSERT_TRUE(account);
  EXPECT_EQ(std::string(account->Name.View()), std::string("Касса 51"_ru));
}

TEST_F(PlScetWindowTest, AccountsCopiedInOneGroupArePastedIntoAnotherWithItsSide) {
  TPlScetGrid* grid = Open(kScetModeChart);
  ASSERT_TRUE(grid);
  grid->GoToCode(PStr("60/1"));
  grid->SelectAll();
  uint16_t copy = uint16_t(CmdCopy);
  grid->DoCommand(copy);
  EXPECT_EQ(copy, 0);
  grid->GoToCode(PStr("62/1"));
  TModalRecorder script;  // 62/1 exists: its overwrite is asked, Yes by default
  uint16_t paste = uint16_t(CmdPaste);
  grid->DoCommand(paste);
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_NE(script.Last().text.find("62/1"), std::string::npos) << script.Last().text;
  auto marks = StoredMarks();
  auto flags = [&](const char* code) {
    for (auto& [c, f] : marks)
      if (c == code) return int(f);
    return -1;
  };
  EXPECT_EQ(flags("62/1"), 1);  // the side of 62, no group
  EXPECT_EQ(flags("62/2"), 1);
  EXPECT_EQ(flags("60/2"), 3);  // copied, not moved
  EXPECT_EQ(Rows(grid), (std::vector<std::string>{"62/1", "62/2"}));
}

}  // namespace

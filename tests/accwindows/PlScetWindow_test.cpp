// The chart window's tree: one level at a time, descending to a code, keys
// that climb, the balances columns by the parent's side, and names replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "JournalFixture.h"
#include "accounting/PlOst.h"
#include "accwindows/CopySubScets.h"
#include "accwindows/ExtActions.h"
#include "accwindows/OstInRow.h"
#include "accwindows/PlScetWindow.h"
#include "accwindows/ScetDialog.h"
#include "accwindows/ScetInRow.h"
#include "accwindows/HozOpInRow.h"
#include "tables/CellEditors.h"
#include "tables/TCellValue.h"
#include "tables/TEditController.h"
#include "tables/TRecordEditor.h"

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
  // 62/1 exists: the user is asked what to do with it, and replaces it.
  TModalRecorder script({kScetExistsReplace});
  std::string asked;
  script.onShow = [&](const TModalRequest& r) {
    if (auto d = dynamic_cast<TScetExistsDialog*>(static_cast<TUiObject*>(r.dialog))) asked = d->Text;
  };
  uint16_t paste = uint16_t(CmdPaste);
  grid->DoCommand(paste);
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_NE(asked.find("62/1"), std::string::npos) << asked;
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

void Rename(const char* code, const char* name) {
  std::unique_ptr<TScetRec> account(FindScet(PStr(code)));
  ASSERT_TRUE(account);
  account->Name = PStr(name);
  ASSERT_TRUE(PlScetDb->Update(account.get()));
}

std::string NameOf(const char* code) {
  std::unique_ptr<TScetRec> account(FindScetIfAny(PStr(code)));
  return account ? std::string(account->Name.View()) : std::string("(none)");
}

TEST_F(PlScetWindowTest, LevelsSortAndFindByNameWhenTheSettingsSay) {
  Rename("60/1", "Beta");
  Rename("60/2", "Alpha");
  Rename("62", "Aardvark");
  OptionsBlock[kUiBehaviourByte] = kUiSortScetsByName | kUiFindScetsByName;
  TPlScetGrid* grid = Open(kScetModeChart);
  ASSERT_TRUE(grid);
  EXPECT_EQ(Rows(grid), (std::vector<std::string>{"01", "10", "50", "51", "60", "62"})) << "the top by code";
  grid->GoToCode(PStr("60/1"));
  EXPECT_EQ(Rows(grid), (std::vector<std::string>{"60/2", "60/1"})) << "a level by name";
  // Typing finds by the name's beginning, not by the code.
  grid->MoveToCode(PStr("60/2"));
  grid->IncrementalSearch(0);
  grid->IncrementalSearch('b');
  EXPECT_EQ(Current(grid), "60/1");
  // Without the settings a level is ordered and found by code.
  OptionsBlock[kUiBehaviourByte] = 0;
  TPlScetFrame* second = OpenPlScet(nullptr, false, true);
  Pump();
  ASSERT_TRUE(second && second->Chart());
  second->Chart()->GoToCode(PStr("60/1"));
  EXPECT_EQ(Rows(second->Chart()), (std::vector<std::string>{"60/1", "60/2"}));
  second->Chart()->IncrementalSearch(0);
  second->Chart()->IncrementalSearch('2');
  EXPECT_EQ(Current(second->Chart()), "60/2");
}

TEST_F(PlScetWindowTest, AnExistingCodeIsReplacedSkippedOrEditedAsTheUserChooses) {
  struct Case {
    std::vector<int> answers;
    bool inserted;
    const char* name;  // of 60/2 afterwards
    size_t asked;
  } cases[] = {
      {{kScetExistsReplace}, true, "New", 1},
      {{kScetExistsSkip}, true, "name 60/2", 1},
      {{IDCANCEL}, false, "name 60/2", 1},
      // Изменить: the account dialog, cancelled, ends the insert.
      {{kScetExistsEdit, IDCANCEL}, false, "name 60/2", 2},
  };
  for (const Case& c : cases) {
    TModalRecorder script;
    for (int a : c.answers) script.Push(a);
    std::string asked;
    script.onShow = [&](const TModalRequest& r) {
      if (auto d = dynamic_cast<TScetExistsDialog*>(static_cast<TUiObject*>(r.dialog))) asked = d->Text;
    };
    std::unique_ptr<TScetRec> account(NewScetRec(PStr("60/2"), 3, PStr("New")));
    EXPECT_EQ(InsertScetAsked(nullptr, account.get()), c.inserted) << c.answers[0];
    EXPECT_EQ(script.Shown().size(), c.asked) << c.answers[0];
    EXPECT_NE(asked.find("60/2"), std::string::npos) << asked;
    EXPECT_EQ(NameOf("60/2"), c.name) << c.answers[0];
    Rename("60/2", "name 60/2");
  }
  // A new code is inserted unasked; a wrong one is refused, with its reason when asked.
  TModalRecorder script;
  std::unique_ptr<TScetRec> fresh(NewScetRec(PStr("60/3"), 3, PStr("Fresh")));
  EXPECT_TRUE(InsertScetAsked(nullptr, fresh.get()));
  EXPECT_EQ(NameOf("60/3"), "Fresh");
  EXPECT_TRUE(script.Shown().empty());
  std::unique_ptr<TScetRec> wrong(NewScetRec(PStr("6*"), 3, PStr("Wrong")));
  EXPECT_FALSE(InsertScetWith(nullptr, wrong.get(), kScetExistsReplace));
  EXPECT_TRUE(script.Shown().empty());
  EXPECT_FALSE(InsertScetAsked(nullptr, wrong.get()));
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Last().text, trw::UiText(15208));
}

TEST_F(PlScetWindowTest, SubAccountsAreCopiedUnderAnotherAccountSkippingOrReplacingItsOwn) {
  TModalRecorder script;
  TCopySubScetsResult skipped = CopySubScets(nullptr, PStr("60"), PStr("62"), false);
  EXPECT_EQ(skipped.Listed, 3);
  EXPECT_EQ(skipped.Added, 2);
  EXPECT_FALSE(skipped.Failed);
  EXPECT_EQ(NameOf("62/1"), "name 62/1");  // its own, skipped
  EXPECT_EQ(NameOf("62/2"), "name 60/2");
  EXPECT_EQ(NameOf("62/1/2"), "name 60/1/2");
  EXPECT_EQ(NameOf("62"), "name 62") << "the target keeps its own name";
  auto marks = StoredMarks();
  auto flags = [&](const char* code) {
    for (auto& [c, f] : marks)
      if (c == code) return int(f);
    return -1;
  };
  EXPECT_EQ(flags("62/1") & sfGroup, sfGroup) << "62/1 got a sub-account";
  TCopySubScetsResult replaced = CopySubScets(nullptr, PStr("60"), PStr("62"), true);
  EXPECT_EQ(replaced.Added, 3);
  EXPECT_EQ(NameOf("62/1"), "name 60/1");
  EXPECT_EQ(NameOf("60/1"), "name 60/1") << "the source stays";
  EXPECT_TRUE(script.Shown().empty()) << script.Last().text;
}

TEST_F(PlScetWindowTest, UserActionsRunWithTheCurrentCodeAndTheirHotkeys) {
  static std::vector<std::string> ran;
  static std::vector<WPARAM> keys;
  ran.clear();
  keys.clear();
  TExtActionServices services;
  services.GetCommand = [](int kind, unsigned command, std::string& text) {
    if (kind != kExtActionsChart || command != kExtActionFirst + 1) return false;
    text = "Показать";
    return true;
  };
  services.RunCodeLine = [](TUiObject*, const std::string& line) {
    ran.push_back(line);
    return true;
  };
  services.RunByKey = [](HWND, int kind, WPARAM key) {
    if (kind != kExtActionsChart || key != VK_F11) return false;
    keys.push_back(key);
    return true;
  };
  SetExtActionServices(services);
  TPlScetGrid* grid = Open(kScetModeChart);
  ASSERT_TRUE(grid);
  grid->GoToCode(PStr("60/2"));
  for (unsigned command : {kExtActionFirst + 1, kExtActionFirst + 2}) {
    uint16_t c = uint16_t(command);
    EXPECT_TRUE(grid->IsCommandEnabled(command));
    grid->DoCommand(c);
    EXPECT_EQ(c, 0);
  }
  EXPECT_EQ(ran, std::vector<std::string>{"Показать(\"60/2\")"});
  Key(grid, VK_F11, false);
  EXPECT_EQ(keys.size(), 1u);
  SetExtActionServices(TExtActionServices());
}

// A window the action opens (an error list, say) stays in front; without one the
// focus goes back where it was.
TEST_F(PlScetWindowTest, AWindowTheUserActionOpensKeepsTheFocus) {
  static bool opens;
  static HWND opened;
  TExtActionServices services;
  services.GetCommand = [](int, unsigned, std::string& text) {
    text = "Открыть";
    return true;
  };
  services.RunCodeLine = [](TUiObject*, const std::string&) {
    if (!opens) return true;
    TPlScetFrame* frame = OpenInitOst(nullptr, false, false);
    Pump();
    opened = frame ? frame->Window : nullptr;
    return false;
  };
  SetExtActionServices(services);
  TPlScetGrid* grid = Open(kScetModeChart);
  ASSERT_TRUE(grid);
  SetFocus(grid->Window);
  for (bool open : {false, true}) {
    opens = open;
    opened = nullptr;
    uint16_t c = uint16_t(kExtActionFirst + 1);
    grid->DoCommand(c);
    Pump();
    HWND focus = GetFocus();
    if (!open) {
      EXPECT_EQ(focus, grid->Window);
      continue;
    }
    ASSERT_TRUE(opened);
    EXPECT_TRUE(focus == opened || IsChild(opened, focus)) << "the focus went back to the chart";
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(GetParent(opened), WM_MDIGETACTIVE, 0, 0)), opened);
  }
  SetExtActionServices(TExtActionServices());
}

// The open cell editor's text replaced as typing replaces it.
void TypeIntoCell(TPlScetGrid* grid, const char* text) {
  ASSERT_TRUE(grid->Controller && grid->Controller->Editor);
  HWND edit = GetFocus();
  SetWindowTextA(edit, text);
  SendMessageA(edit, EM_SETMODIFY, TRUE, 0);
  Pump();
}

void TypeIntoCellAt(TPlScetGrid* grid, int32_t column, int32_t line, const char* text) {
  grid->Controller->EditCell(column, line, false, false, false, false);
  Pump();
  TypeIntoCell(grid, text);
  grid->Controller->StoreEditorValue();
  Pump();
}

TEST_F(PlScetWindowTest, AChartRowIsEditedInPlaceAndSavedByTheDialogsRules) {
  TPlScetGrid* grid = Open(kScetModeChart);
  ASSERT_TRUE(grid);
  grid->GoToCode(PStr("60/2"));
  SetFocus(grid->Window);
  TModalRecorder script;
  uint16_t open = uint16_t(CmdOpenRow);
  grid->DoCommand(open);
  ASSERT_TRUE(grid->Controller && grid->Controller->RecordEditor);
  EXPECT_EQ(grid->Controller->Column(), 1) << "the name first";
  // Dragged out: the account's name from code and name, none from the edited cell.
  const int32_t row = grid->CurrentRow;
  EXPECT_EQ(grid->DragText(0, row), NameOf("60/2"));
  EXPECT_EQ(grid->DragText(1, row), "");
  EXPECT_EQ(grid->DragText(2, row), "");
  // The row's editors wear the button face; the code's refuses what the dialog refuses.
  auto* nameEditor = dynamic_cast<TColoredCellEditor*>(grid->Controller->Editor);
  ASSERT_TRUE(nameEditor);
  EXPECT_EQ(nameEditor->BackColor, GetSysColor(COLOR_BTNFACE));
  grid->Controller->EditCell(0, 0, false, false, false, false);
  Pump();
  HWND codeEdit = GetFocus();
  for (char c : std::string("7/\\\"*|'"))
    SendMessageA(codeEdit, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 0);
  Pump();
  char typed[64] = {};
  GetWindowTextA(codeEdit, typed, sizeof typed);
  EXPECT_EQ(std::string(typed).find_first_of("/\\\"*|'"), std::string::npos) << typed;
  EXPECT_NE(std::string(typed).find('7'), std::string::npos) << typed;
  TypeIntoCellAt(grid, 1, 0, "Renamed");
  TypeIntoCellAt(grid, 0, 0, "5");  // after the fixed "60/"
  grid->Controller->EditCell(1, 0, false, false, false, false);
  EXPECT_TRUE(grid->Controller->Post(false, true));
  Pump();
  EXPECT_EQ(NameOf("60/5"), "Renamed");
  EXPECT_EQ(NameOf("60/2"), "(none)");
  EXPECT_EQ(Current(grid), "60/5") << "the grid follows the new code";
  EXPECT_TRUE(script.Shown().empty()) << script.Last().text;
  // A code with a slash after the prefix is refused with its reason; the row stays.
  grid->DoCommand(open = uint16_t(CmdOpenRow));
  ASSERT_TRUE(grid->Controller->RecordEditor);
  TypeIntoCellAt(grid, 0, 0, "5/1");
  grid->Controller->EditCell(1, 0, false, false, false, false);
  EXPECT_FALSE(grid->Controller->Post(false, true));
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(script.Last().text, trw::UiText(15208));
  EXPECT_EQ(grid->Controller->Column(), 0) << "back at the code";
  TypeIntoCell(grid, "");  // nothing after the prefix
  grid->Controller->StoreEditorValue();
  EXPECT_FALSE(grid->Controller->Post(false, true));
  ASSERT_EQ(script.Shown().size(), 2u);
  EXPECT_EQ(script.Last().text, trw::UiText(14414));
  grid->Controller->Cancel();
  EXPECT_EQ(NameOf("60/5"), "Renamed");
  // Command 130 always opens the dialog; the setting keeps Enter there too.
  uint16_t edit = uint16_t(CmdEditRow);
  grid->DoCommand(edit);
  EXPECT_EQ(script.Shown().size(), 3u);
  EXPECT_EQ(script.Last().kind, TModalKind::Dialog);
  SetSettingsWord(OptionsBlock, kNoRowEditWordByte, kNoRowEditChart);
  grid->DoCommand(open = uint16_t(CmdOpenRow));
  EXPECT_EQ(script.Shown().size(), 4u);
  EXPECT_EQ(script.Last().kind, TModalKind::Dialog);
}

// Insert in a level opens a new row: the code is typed after
// the parent's prefix, the account takes the parent's side, and a row left
// empty stores nothing.
TEST_F(PlScetWindowTest, ANewAccountIsTypedInANewRowOfItsLevel) {
  TPlScetGrid* grid = Open(kScetModeChart);
  ASSERT_TRUE(grid);
  grid->GoToCode(PStr("60/2"));
  SetFocus(grid->Window);
  TModalRecorder script;
  const int32_t rows = grid->RowCount(), current = grid->CurrentRow;
  uint16_t add = uint16_t(CmdAddRow);
  grid->DoCommand(add);
  ASSERT_TRUE(grid->Controller && grid->Controller->RecordEditor);
  EXPECT_TRUE(grid->Controller->IsInsertingRow());
  EXPECT_EQ(grid->RowCount(), rows + 1);
  EXPECT_EQ(grid->Controller->Row(), current) << "opened where the cursor stands";
  EXPECT_EQ(grid->Controller->Column(), 0) << "the code first";
  TypeIntoCellAt(grid, 0, 0, "9");  // after the fixed "60/"
  TypeIntoCellAt(grid, 1, 0, "Typed in the row");
  EXPECT_TRUE(grid->Controller->Post(false, true));
  Pump();
  EXPECT_TRUE(script.Shown().empty()) << script.Last().text;
  EXPECT_EQ(NameOf("60/9"), "Typed in the row");
  std::unique_ptr<TScetRec> parent(FindScet(PStr("60"))), typed(FindScet(PStr("60/9")));
  ASSERT_TRUE(parent && typed);
  EXPECT_EQ(GetScetSide(typed.get()), GetScetSide(parent.get()));
  EXPECT_EQ(Current(grid), "60/9") << "the grid goes to the new account";
  EXPECT_EQ(grid->RowCount(), rows + 1);
  // A new row left as it came stores nothing and goes away.
  grid->DoCommand(add = uint16_t(CmdAddRow));
  ASSERT_TRUE(grid->Controller->IsInsertingRow());
  grid->Controller->Cancel();
  Pump();
  EXPECT_FALSE(grid->Controller->IsInsertingRow());
  EXPECT_EQ(grid->RowCount(), rows + 1);
  EXPECT_TRUE(script.Shown().empty()) << script.Last().text;
}

TEST_F(PlScetWindowTest, AQuantityBalanceTypedInTheRowKeepsSumQuantityAndPriceTogether) {
  std::unique_ptr<TScetRec> account(FindScet(PStr("60/2")));
  ASSERT_TRUE(account);
  account->Flags |= sfQuantity;
  account->Unit = PStr("kg");
  ASSERT_TRUE(PlScetDb->Update(account.get()));
  TPlScetGrid* grid = Open(kScetModeInitOst);
  ASSERT_TRUE(grid);
  grid->GoToCode(PStr("60/2"));
  ASSERT_TRUE(grid->ShowQty);
  SetFocus(grid->Window);
  TModalRecorder script;
  ASSERT_TRUE(EditOstInRow(grid));
  TRecordEditorBase* row = grid->Controller->RecordEditor;
  ASSERT_TRUE(row);
  EXPECT_EQ(grid->Controller->Column(), 3) << "the sum in the debit column";
  EXPECT_EQ(row->Fields[5]->Column, 2) << "the quantity in the first line of Кол-во/Цена";
  EXPECT_EQ(row->Fields[4]->Line, 1) << "the price in its second";
  // A quantity and then a price typed: the sum follows and shows.
  TypeIntoCellAt(grid, 2, 0, "4");
  TypeIntoCellAt(grid, 2, 1, "12.50");
  Kopecks sum = 0;
  row->Fields[1]->GetValue(&sum);
  EXPECT_EQ(sum, 5000);
  EXPECT_EQ(grid->Controller->GetCellLine(3, 0), "50.00");
  grid->Controller->EditCell(3, 0, false, false, false, false);
  EXPECT_TRUE(grid->Controller->Post(false, true));
  Pump();
  std::unique_ptr<TOstRec> stored(FindOstRec(PStr("60/2")));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Sum, 5000);
  EXPECT_EQ(stored->Qty, 4);
  EXPECT_TRUE(script.Shown().empty()) << script.Last().text;
  // The setting keeps the balances out of the row.
  SetSettingsWord(OptionsBlock, kNoRowEditWordByte, kNoRowEditInitOst);
  EXPECT_FALSE(EditOstInRow(grid));
}

// The side of a balance typed in its row is the edit buffer's: the balance's
// own side, and under a passive parent, whose only column is "Кредит", a
// credit for an empty balance; the column's place never turns it over.
TEST_F(PlScetWindowTest, ABalanceTypedInTheRowKeepsTheSideOfItsColumn) {
  AddAll({"70"}, 2 | sfGroup);
  AddAll({"70/1", "70/2"}, 3);
  AddAll({"70/3"}, 2);
  AddAll({"76"}, 3 | sfGroup);
  AddAll({"76/1", "76/2"}, 3);
  struct Case {
    const char* code;
    Kopecks stored;  // the balance before, signed as kept
    int32_t column;  // where the sum is typed
    Kopecks typed, expected;
  };
  const Case cases[] = {
      {"70/1", 0, 2, 50000, -50000},       // the only column is "Кредит"
      {"70/2", -30000, 2, 60000, -60000},  // a credit balance retyped there
      {"70/3", 0, 2, 10000, -10000},       // a passive account there
      {"76/1", -10000, 3, 20000, -20000},  // both columns: a credit balance in "Кредит"
      {"76/2", 0, 2, 20000, 20000},        // both columns: an empty one in "Дебет"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::unique_ptr<TScetRec> account(FindScet(PStr(c.code)));
    ASSERT_TRUE(account);
    if (c.stored) ASSERT_TRUE(PutScetOst(account.get(), TOstValues{c.stored, 0}, false));
  }
  TPlScetGrid* grid = Open(kScetModeInitOst);
  ASSERT_TRUE(grid);
  TModalRecorder script;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    grid->GoToCode(PStr(c.code));
    ASSERT_EQ(Current(grid), c.code);
    SetFocus(grid->Window);
    ASSERT_TRUE(EditOstInRow(grid));
    EXPECT_EQ(grid->Controller->Column(), c.column);
    PStr typed;
    FormatKopecks(typed, c.typed);
    TypeIntoCellAt(grid, c.column, 0, std::string(typed.View()).c_str());
    EXPECT_TRUE(grid->Controller->Post(false, true));
    Pump();
    std::unique_ptr<TOstRec> stored(FindOstRec(PStr(c.code)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(GetOstRecSum(stored.get()), c.expected);
  }
  EXPECT_TRUE(script.Shown().empty()) << script.Last().text;
}

}  // namespace

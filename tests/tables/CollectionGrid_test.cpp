// The ready-made grids over item lists: rows of a collection, levels that come
// back to their record after a refresh, and the language's list grids whose
// flags decide their commands.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "GridFixture.h"
#include "core/TItemList.h"
#include "tables/TCollectionGrid.h"

namespace {

// An item list of numbers (the items are the numbers themselves, never freed).
class Numbers : public TItemList {
 public:
  // Each number is stored in the pointer itself, so items may be compared but never dereferenced.
  explicit Numbers(std::initializer_list<intptr_t> values) : TItemList(10, 10) {
    for (intptr_t v : values) Insert(reinterpret_cast<void*>(v));
  }
  // Emptied here, while the override of FreeItem still applies: once the base destructor runs,
  // virtual calls no longer reach this class, and a number must not be freed as a pointer.
  ~Numbers() override { DeleteAll(); }
  void FreeItem(void*) override {}
};

// A captioned window on the stage holding one grid made by the test.
template <class Grid>
struct Host {
  TUiWindow* frame;
  Grid* grid;
  template <class... Args>
  explicit Host(Args... args) {
    frame = new TUiWindow(TestStage(), "list");
    frame->Style = WS_CHILD | WS_VISIBLE;
    frame->W = 300;
    frame->H = 300;
    grid = new Grid(frame, args...);
    grid->W = 300;
    grid->H = 300;
    // Called once, on the frame, after the grid has been attached and both have their sizes.
    frame->CreateHandle();
  }
  ~Host() { TUiObject::Free(frame); }
  // Dispatches messages until three passes in a row find none. Any message resets the count, so
  // commands posted by a handler are handled too before the test goes on.
  void Settle() {
    MSG msg;
    for (int quiet = 0; quiet < 3;) {
      bool any = false;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        DispatchMessageA(&msg);
      }
      quiet = any ? 0 : quiet + 1;
    }
  }
};

class NumberGrid : public TCollectionGrid {
 public:
  using TCollectionGrid::TCollectionGrid;
};

// The record ids are the numbers; the ids are found by looking them up, as a key would.
class NumberLevelGrid : public TLevelCollectionGrid {
 public:
  using TLevelCollectionGrid::TLevelCollectionGrid;
  // A row past the end gives -1, the same answer the lookup below gives for an unknown id.
  int32_t GetRowRecordId(int32_t row) override {
    return row < RowCount() ? int32_t(reinterpret_cast<intptr_t>(GetItem(0, row, 2))) : -1;
  }
  // The index in the collection serves as the row, so this holds only while the grid shows the
  // items in collection order.
  int32_t FindRowOfRecordId(int32_t id) override {
    return Collection ? Collection->IndexOf(reinterpret_cast<void*>(intptr_t(id))) : -1;
  }
};

// Records each action as a word instead of performing it, so a test can compare which actions ran
// and in what order.
class ListGrid : public TColumnListGrid {
 public:
  using TColumnListGrid::TColumnListGrid;
  std::vector<std::string> done;
  void EditRow(bool add) override { done.push_back(add ? "add" : "change"); }
  void ChooseRow() override { done.push_back("choose"); }
  void DeleteRow() override { done.push_back("delete"); }
  void MarkRows(bool all) override { done.push_back(all ? "mark all" : "mark"); }
  void RunListCommand(const std::string& action) override { done.push_back("run " + action); }
};

}  // namespace

TEST(CollectionGrids, RowsComeFromTheCollectionAndThePositionTravelsWithIt) {
  Host<NumberGrid> host(uint16_t(0));
  NumberGrid* grid = host.grid;
  grid->SetCollection(nullptr, 0);
  EXPECT_EQ(grid->Rows, 0);
  EXPECT_EQ(grid->GetItem(0, 0, 0), nullptr);

  Numbers numbers{10, 20, 30};
  // The second argument is the row to stand on, counted from 0: row 2 is the item 30.
  grid->SetCollection(&numbers, 2);
  EXPECT_EQ(grid->Rows, 3);
  EXPECT_EQ(grid->CurrentRow, 2);
  EXPECT_EQ(grid->GetRowItem(1), reinterpret_cast<void*>(20));
  EXPECT_EQ(grid->GetItem(0, 3, 0), nullptr);

  // A dialog's exchange: out comes the collection and the row, in goes another.
  TCollectionGrid::TPosition p{};
  // Direction 1 copies the position out and returns its size; direction 2 below takes one in and
  // replaces both the collection and the current row.
  EXPECT_EQ(grid->ExchangeData(&p, 1), sizeof p);
  EXPECT_EQ(p.Collection, &numbers);
  EXPECT_EQ(p.Row, 2);
  Numbers other{1, 2};
  p = {&other, 1};
  grid->ExchangeData(&p, 2);
  EXPECT_EQ(grid->Rows, 2);
  EXPECT_EQ(grid->CurrentRow, 1);
}

// Refresh looks for the remembered id first and moves to its row. Only when the id is gone does
// the row number count, clamped to the rows that are left.
TEST(CollectionGrids, ALevelGridReturnsToItsRecordOrForgetsOneDeletedElsewhere) {
  Host<NumberLevelGrid> host(uint16_t(0));
  NumberLevelGrid* grid = host.grid;
  Numbers numbers{11, 22, 33, 44};
  grid->SetCollection(&numbers, 2);
  // Nothing has moved yet, so this refresh stays on row 2 and remembers its id, 33.
  grid->Refresh();
  EXPECT_EQ(grid->GetRememberedId(), 33);

  // The list is now 5, 11, 22, 33, 44, so record 33 has moved from row 2 to row 3.
  numbers.AtInsert(0, reinterpret_cast<void*>(5));  // a record added above it
  grid->Refresh();
  EXPECT_EQ(grid->CurrentRow, 3) << "back on record 33";
  EXPECT_EQ(grid->GetRememberedId(), 33);

  // The higher index goes first: deleting 3 before 4 would shift 44 into place 3. What remains is
  // 5, 11, 22.
  numbers.AtDelete(4);  // 44 goes
  numbers.AtDelete(3);  // 33 goes elsewhere
  // Sets up a grid that still remembers 33 on row 3 although the last row is now 2. The lookup
  // finds nothing, so the refresh has to fall back to the clamped row.
  grid->SetRememberedId(33);
  grid->SetCurrentCell(0, 3, true);
  grid->Refresh();
  EXPECT_EQ(grid->CurrentRow, 2) << "clamped to the last row";
  EXPECT_EQ(grid->GetRememberedId(), 22) << "the id of the row it stays on";
}

TEST(CollectionGrids, ACommandListGivesIdsUpToItsLimit) {
  // Both ends belong to the range: 47610 to 47614 makes five ids, given out in the order of
  // adding. Id 47612 is therefore the third entry, "act2".
  TListCommandList list(47610, 47614);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(list.Add(PStr("b" + std::to_string(i)), PStr("act" + std::to_string(i))));
  EXPECT_FALSE(list.Add(PStr("b5"), PStr("act5"))) << "the sixth id passes the limit";
  std::string action;
  EXPECT_TRUE(list.GetActionText(47612, action));
  EXPECT_EQ(action, "act2");
  EXPECT_FALSE(list.GetActionText(47615, action));
}

TEST(CollectionGrids, AListsFlagsDecideWhichCommandsRunAndWhatTheyDo) {
  struct Case {
    uint32_t flags;
    unsigned command;
    bool enabled;
  } cases[] = {
      {kListChange, CmdEditRow, true},   {0, CmdEditRow, false},          {kListAdd, CmdAddRow, true},
      {0, CmdAddRow, false},             {kListDelete, CmdDeleteSelection, true},
      {kListMark, CmdSelectAll, true},   {0, CmdSelectAll, false},        {kListMark, CmdListMark, true},
      {kListCommand175, CmdList175, true}, {kListCommand176, CmdList176, true}, {0, CmdList177, false},
      {kListChooseSwitch, CmdListChooseMode, true}, {0, CmdListChooseMode, false},
      {0, 47560, true},                  {0, 47612, true},                {0, 65312, true},
      {kListDelete, CmdCut, false},      // the descendant cannot cut
  };
  Numbers rows{1, 2, 3};
  for (const Case& c : cases) {
    // The flags go in through the constructor, so each case needs a grid of its own.
    Host<ListGrid> host(c.flags, nullptr, nullptr, nullptr);
    // Rows are present and row 0 is current, so the answers do not depend on an empty list.
    host.grid->SetCollection(&rows, 0);
    EXPECT_EQ(host.grid->IsCommandEnabled(c.command), c.enabled) << c.flags << " " << c.command;
  }

  // A list that starts by adding opens on its new row with command 131 posted.
  Numbers none{};
  TListCommandList buttons(47610, 47615);
  buttons.Add(PStr("Печать"), PStr("печать_списка"));
  Host<ListGrid> adding(uint32_t(kListAdd | kListStartAdd | kListMark), nullptr, nullptr, &buttons);
  ListGrid* grid = adding.grid;
  EXPECT_TRUE(grid->Options & kGridNewRow);
  EXPECT_TRUE(grid->Options & kGridRowMode);
  grid->SetCollection(&none, 0);
  int32_t row = 0;
  // This grid exchanges a bare row number, not the TPosition of the collection grid, so the caller
  // must pass an int32_t.
  grid->ExchangeData(&row, 2);
  // The adding was only posted, so it runs once the messages are dispatched.
  adding.Settle();
  EXPECT_EQ(grid->done, (std::vector<std::string>{"add"}));
  grid->ExchangeData(&row, 1);
  EXPECT_EQ(row, -1) << "no rows";

  grid->done.clear();
  // 47611 lies within the range of the buttons but none was added for it, so it runs nothing and
  // four commands leave three records. The casts give the list a single type, which the loop
  // needs.
  for (unsigned command : {unsigned(CmdSelectAll), unsigned(CmdListMark), 47610u, 47611u})
    grid->ExecuteCommand(command, true);
  EXPECT_EQ(grid->done, (std::vector<std::string>{"mark all", "mark", "run печать_списка"}));
}

TEST(CollectionGrids, EnterInAListChoosesOrClosesItsDialog) {
  // The grid sits in a dialog: Enter without the choose mode ends the dialog with OK.
  static std::vector<WPARAM> commands;
  // The list is static because a lambda used as a window procedure cannot capture; being static it
  // outlives a run, so it is emptied first.
  commands.clear();
  TUiWindow* dialog = new TUiWindow(TestStage(), "dialog");
  dialog->Style = WS_CHILD | WS_VISIBLE;
  dialog->W = dialog->H = 300;
  TUiWindow* pane = new TUiWindow(dialog, "pane");
  pane->Style = WS_CHILD | WS_VISIBLE;
  pane->W = pane->H = 300;
  auto grid = new ListGrid(pane, kListChooseSwitch, nullptr, nullptr, nullptr);
  grid->W = grid->H = 300;
  grid->EmbeddingKind = 2;
  dialog->CreateHandle();
  static WNDPROC old = nullptr;
  // Puts a recording procedure in front of the dialog's own. The plus sign turns the lambda into a
  // plain function pointer, and each message is still passed on to the old procedure.
  old = WNDPROC(SetWindowLongPtrA(dialog->Window, GWLP_WNDPROC, LONG_PTR(+[](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_COMMAND) commands.push_back(wp);
    return CallWindowProcA(old, w, msg, wp, lp);
  })));
  Numbers rows{1, 2};
  grid->SetCollection(&rows, 0);
  grid->ExecuteCommand(CmdOpenRow, true);
  // No messages are dispatched in between, so the command must have been sent to the dialog
  // directly and not posted.
  EXPECT_EQ(commands, (std::vector<WPARAM>{IDOK}));
  EXPECT_TRUE(grid->done.empty());

  // Command 174 switches the choose mode: Enter then edits the row (no column 8 to choose by).
  grid->ExecuteCommand(CmdListChooseMode, true);
  EXPECT_TRUE(grid->Flags & kListChooseMode);
  grid->ExecuteCommand(CmdOpenRow, true);
  EXPECT_EQ(grid->done, (std::vector<std::string>{"change"}));
  TItemList columns(2, 2);
  columns.Insert(new TListColumn(PStr("Выбор"), 8, 0));
  // With a column of kind 8 present, the same command in the same mode now chooses the row instead
  // of editing it.
  grid->ListColumns = &columns;
  grid->ExecuteCommand(CmdOpenRow, true);
  EXPECT_EQ(grid->done, (std::vector<std::string>{"change", "choose"}));
  // Taken back before the dialog is freed, so the grid does not go away holding a pointer to the
  // local list.
  grid->ListColumns = nullptr;
  // The dialog's own procedure returns before the window is destroyed, so the closing messages
  // bypass the recorder.
  SetWindowLongPtrA(dialog->Window, GWLP_WNDPROC, LONG_PTR(old));
  TUiObject::Free(dialog);
  // Read after the grid is gone, which shows that the mode is kept outside it.
  EXPECT_TRUE(KeptListChooseMode()) << "the list offered the switch: its mode is kept";
}

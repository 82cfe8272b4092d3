// Check-box and radio groups: values both ways, layout, enabling, showing and
// the keys they leave to the dialog.
#include "GridTest.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiGridCheckBox.h"

namespace {

// One value's way through the dialog: written goes into the buffer, shown is checked before the
// click, and read is what the buffer holds after OK.
struct ExchangeCase {
  bool radio;
  uint16_t written;
  std::vector<bool> shown;  // items checked after writing
  int click;                // item the user clicks, -1 none
  uint16_t read;
};

TEST(ChoiceGroup, ExchangesTheValueBothWays) {
  // A check group takes bit i for item i: 5 is binary 101, so items 0 and 2 are checked, and a
  // click on item 1 adds 2 to make 7. A radio group takes the item's index, so 9 matches none of
  // the three.
  const ExchangeCase cases[] = {
      {false, 5, {true, false, true}, -1, 5},
      {false, 0, {false, false, false}, -1, 0},
      {false, 0xFFF8, {false, false, false}, -1, 0},  // bits without items are dropped
      {false, 5, {true, false, true}, 1, 7},
      {false, 7, {true, true, true}, 0, 6},
      {true, 2, {false, false, true}, -1, 2},
      {true, 0, {true, false, false}, 2, 2},
      {true, 9, {false, false, false}, -1, 0},  // none checked reads as 0
  };
  // One dialog holds every case: each group owns the next slice of the buffer.
  constexpr size_t n = std::size(cases);
  auto d = new TUiDialog(nullptr, "choice", 1);
  TUiChoiceGroup* groups[n];
  uint16_t buffer[n];
  for (size_t i = 0; i < n; ++i) {
    TStrNode* items = Texts({"~One", "Two", "Three"});
    // Four groups stand in a row, so they don't overlap: case 5 comes to column 22 and row 8.
    int column = 2 + 20 * int(i % 4), row = 2 + 6 * int(i / 4);
    // Both arms of the conditional need one type, and the cast to the common base supplies it.
    groups[i] = cases[i].radio ? static_cast<TUiChoiceGroup*>(TUiChoiceGroup::Construct<TUiRadioGroup>(
                                     d, column, row, items, "Group", false))
                               : TUiChoiceGroup::Construct<TUiCheckGroup>(d, column, row, items, "Group", false);
    // The order of adding is the order of the slices, one uint16_t for each group, so group i must
    // be added as number i.
    ASSERT_TRUE(groups[i] && d->AddControl(groups[i], nullptr));
    buffer[i] = cases[i].written;
  }
  ASSERT_TRUE(d->AddStdButtons(0x40 | 0x100));
  int code = RunScripted(d, buffer, [&] {
    for (size_t i = 0; i < n; ++i) {
      for (int item = 0; item < 3; ++item)
        EXPECT_EQ(Checked(groups[i]->ItemWindow(item)), cases[i].shown[item]) << "case " << i << " item " << item;
      // Comes after the checks on this group, so the shown values are those that came from the
      // buffer.
      if (cases[i].click >= 0) SendMessageA(groups[i]->ItemWindow(cases[i].click), BM_CLICK, 0, 0);
    }
  });
  EXPECT_EQ(code, IDOK);
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(buffer[i], cases[i].read) << "case " << i;
  TUiObject::Free(d);
}

TEST(ChoiceGroup, LaysItsItemsOutOnTheGrid) {
  for (bool horizontal : {false, true}) {
    auto d = new TUiDialog(nullptr, "layout", 1);
    auto g = TUiChoiceGroup::Construct<TUiCheckGroup>(d, 2, 3, Texts({"A", "Longer text", "C"}), "T", horizontal);
    ASSERT_TRUE(g);
    ASSERT_EQ(g->Count, 3);
    int w = d->CharWidth;
    for (int i = 0; i < 3; ++i) {
      TUiCheckBox* item = g->Items[i];
      EXPECT_EQ(item->Id, g->ItemIds[i]);
      EXPECT_GE(item->Id, 301);
      // Inside the frame.
      EXPECT_GT(item->X, g->X);
      // The right edge may touch the frame's, while the bottom must stay strictly above it.
      EXPECT_LE(item->X + item->W, g->X + g->W);
      EXPECT_GT(item->Y, g->Y);
      EXPECT_LT(item->Y + item->H, g->Y + g->H);
      if (i == 0) continue;
      TUiCheckBox* prev = g->Items[i - 1];
      if (horizontal) {
        EXPECT_EQ(item->Y, prev->Y);
        EXPECT_EQ(item->X, prev->X + prev->W + w);  // 3w + text, then w apart
      } else {
        EXPECT_EQ(item->X, prev->X);
        // The step is a grid line plus the spacing, whatever height the item itself has.
        EXPECT_EQ(item->Y - prev->Y, d->LineHeight() + d->LineSpacing);
        // In a column the items share one width, although "A" is far shorter than "Longer text".
        EXPECT_EQ(item->W, prev->W);
      }
    }
    TUiObject::Free(d);
  }
}

TEST(ChoiceGroup, ItemsFollowTheGroupsStateAndTheMask) {
  auto d = new TUiDialog(nullptr, "state", 1);
  auto g = TUiChoiceGroup::Construct<TUiRadioGroup>(d, 2, 2, Texts({"a", "b", "c"}), "g", false);
  ASSERT_TRUE(d->AddControl(g, nullptr) && d->AddStdButtons(0x40));
  RunScripted(d, nullptr, [&] {
    // The mask has bit i for item i; bits past the third item have no effect.
    g->EnableItems(0xFFFF, false);
    EXPECT_EQ(g->EnabledItems(), 0);
    // Enables the items in the mask and leaves the others as they are, so item 1 alone is on.
    g->EnableItems(0x0002, true);
    EXPECT_EQ(g->EnabledItems(), 0x0002);

    EnableWindow(g->Window, FALSE);
    EXPECT_EQ(g->EnabledItems(), 0);
    EnableWindow(g->Window, TRUE);
    // Enabling the group turns on all three items, not just item 1 as before: the earlier mask is
    // not kept.
    EXPECT_EQ(g->EnabledItems(), 0x0007);

    ShowWindow(g->Window, SW_HIDE);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(IsWindowVisible(g->ItemWindow(i))) << i;
    ShowWindow(g->Window, SW_SHOW);
    // IsWindowVisible also asks the parents, so this holds only while the dialog itself is shown.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsWindowVisible(g->ItemWindow(i))) << i;
  });
  int x0 = g->Items[2]->X, y0 = g->Items[2]->Y;
  // Runs after the dialog has ended, so it checks the stored positions: moving the group must
  // carry its items along.
  g->MoveBy(5, 7);
  EXPECT_EQ(g->Items[2]->X, x0 + 5);
  EXPECT_EQ(g->Items[2]->Y, y0 + 7);
  TUiObject::Free(d);
}

// Answers PageDown itself (as record dialogs do), counting it.
class PagingDialog : public TUiDialog {
 public:
  PagingDialog() : TUiDialog(nullptr, "paging", 1) {}
  int pages = 0;
  void HandleKeyDown(TUiMessage& m) override {
    if (m.WParam == VK_NEXT) {
      ++pages;
      // The key counts as handled here and does not reach the base class; other keys take the
      // usual way.
      m.Result = 0;
      return;
    }
    TUiDialog::HandleKeyDown(m);
  }
};

TEST(ChoiceGroup, PagingKeysGoToTheDialogAndLeaveTheChoice) {
  auto d = new PagingDialog;
  auto g = TUiChoiceGroup::Construct<TUiRadioGroup>(d, 2, 2, Texts({"a", "b"}), "g", true);
  auto box = TUiGridCheckBox::Construct(d, "~Box", 2, 5);
  EXPECT_EQ(box->Title, "&Box");
  // The width is measured on the title with its "&", after the "~" has been replaced.
  EXPECT_EQ(box->W, 4 * d->CharWidth + d->MarginX + d->TextExtent("&Box").cx);
  ASSERT_TRUE(d->AddControl(g, nullptr) && d->AddControl(box, nullptr) && d->AddStdButtons(0x40));
  uint16_t buffer[2] = {0, 1};
  RunScripted(d, buffer, [&] {
    // The key goes to the item's own window, while the count is kept by the dialog, so the control
    // has to pass it on.
    SendMessageA(g->ItemWindow(0), WM_KEYDOWN, VK_NEXT, 0);
    SendMessageA(box->Window, WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(d->pages, 2);
    // With this answer the box gets the arrow keys itself, and the dialog manager does not use
    // them to move the focus.
    EXPECT_TRUE(SendMessageA(box->Window, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS);
  });
  EXPECT_EQ(buffer[0], 0);  // the choice did not move
  EXPECT_EQ(buffer[1], 1);  // the grid check box exchanges its state after the group
  TUiObject::Free(d);
}

TEST(ChoiceGroup, RadioDoubleClickAcceptsOnlyWhenTheDialogAsks) {
  for (bool spare : {true, false}) {
    auto d = new TUiDialog(nullptr, "double", 1);
    // This flag decides whether a double click ends the dialog with IDOK or leaves it open.
    d->Spare = spare;
    auto g = TUiChoiceGroup::Construct<TUiRadioGroup>(d, 2, 2, Texts({"a", "b"}), "g", false);
    ASSERT_TRUE(d->AddControl(g, nullptr) && d->AddStdButtons(0x40 | 0x100));
    TModalRecorder script;
    bool closed = false;
    script.onShow = [&](const TModalRequest&) {
      // A failed ASSERT leaves this lambda, not the whole test, so the checks after RunDialog
      // still run.
      ASSERT_TRUE(d->OpenForScript());
      SendMessageA(g->ItemWindow(1), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
      // SendMessage returns after the click has been dealt with, so a missing window means that
      // the double click closed the dialog.
      closed = !IsWindow(d->Window);
      // A dialog that is still open has to be ended by hand, and Cancel gives a result that can't
      // be taken for the IDOK of a double click.
      if (!closed) SendMessageA(GetDlgItem(d->Window, IDCANCEL), BM_CLICK, 0, 0);
    };
    EXPECT_EQ(RunDialog(d, nullptr), spare ? IDOK : IDCANCEL);
    EXPECT_EQ(closed, spare);
    TUiObject::Free(d);
  }
}

}  // namespace

// Combo boxes, list box and list view on the grid: their list parts, the
// selection exchanged both ways, the editable forms and the display controls.
#include "GridTest.h"

#include <commctrl.h>

#include "core/CodePage.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiEditCombo.h"
#include "winframe/TUiGridStatic.h"
#include "winframe/TUiListBox.h"
#include "winframe/TUiListView.h"
#include "winframe/TUiValueBox.h"

namespace {

// Builds the list from its end, since each new node is put before the ones already there. "item 1"
// is made last and comes first; for n = 0 the result is null.
TStrNode* Numbered(int n) {
  TStrNode* first = nullptr;
  for (int i = n; i > 0; --i) first = NewStrNode(PStr("item " + std::to_string(i)), first);
  return first;
}

TEST(ComboBox, ListPartHeightFollowsTheItemCount) {
  auto d = new TUiDialog(nullptr, "sizes", 1);
  // The expected sizes come from the dialog's own font and the system's scroll bar, so the test
  // does not depend on one screen setting.
  int y = d->TextExtent("item 1").cy, cell = d->LineHeight(), scroll = GetSystemMetrics(SM_CXVSCROLL);
  auto drop = TUiComboBox::Construct(d, 2, 2, 0, 3, Numbered(20), true);
  // H includes one grid line beside the list part. Taking it off leaves 16 text lines, although
  // there are 20 items.
  EXPECT_EQ(drop->H - cell, 16 * y);
  auto list = TUiListBox::Construct(d, 2, 4, 0, Numbered(20));
  // The list box stops at 15 lines for the same 20 items, one fewer than the combo.
  EXPECT_EQ(list->H - cell, 15 * y);
  int x = d->TextExtent("item 20").cx;
  EXPECT_GE(list->W, x + 2 * d->CharWidth + scroll);  // 20 items want a scroll bar
  auto few = TUiListBox::Construct(d, 2, 8, 3, Numbered(5));
  // With 3 given in place of 0, the list part is three lines high although it has five items.
  EXPECT_EQ(few->H - cell, 3 * y);
  EXPECT_EQ(few->TextWidth, 6);  // "item 5"
  TUiObject::Free(d);
}

// Selects item n as a user would.
void Pick(HWND w, UINT message, int n) { SendMessageA(w, message, n, 0); }

TEST(ComboBox, SelectionIsExchangedBothWays) {
  struct Case {
    const char* name;
    // The factories return different classes, so each is wrapped to give the common base pointer.
    std::function<TUiWindow*(TUiDialog*)> make;
    UINT select, query;
    int16_t written, picked, read;
  } cases[] = {
      {"drop list", [](TUiDialog* d) { return TUiComboBox::ConstructDropList(d, 2, 2, Numbered(4)); },
       CB_SETCURSEL, CB_GETCURSEL, 2, 3, 3},
      {"period kinds", [](TUiDialog* d) { return TUiComboBox::ConstructPeriodKinds(d, 2, 2); }, CB_SETCURSEL,
       CB_GETCURSEL, 7, -1, 7},
      {"no selection", [](TUiDialog* d) { return TUiComboBox::ConstructDropList(d, 2, 2, Numbered(4)); },
       CB_SETCURSEL, CB_GETCURSEL, 9, -1, 0},
      {"list box", [](TUiDialog* d) { return TUiListBox::Construct(d, 2, 2, 0, Numbered(4)); }, LB_SETCURSEL,
       LB_GETCURSEL, 1, 3, 3},
      {"list box none", [](TUiDialog* d) { return TUiListBox::Construct(d, 2, 2, 0, Numbered(4)); },
       LB_SETCURSEL, LB_GETCURSEL, -1, -1, 0},
  };
  constexpr size_t n = std::size(cases);
  auto d = new TUiDialog(nullptr, "pick", 1);
  TUiWindow* controls[n];
  int16_t buffer[n];
  for (size_t i = 0; i < n; ++i) {
    controls[i] = cases[i].make(d);
    // The factories put the controls at the same grid place; moving number i by 25 character
    // widths times i sets them side by side.
    controls[i]->MoveBy(int(i) * 25 * d->CharWidth, 0);
    // The order of adding decides which int16_t of the buffer a control gets.
    ASSERT_TRUE(d->AddControl(controls[i], nullptr));
    buffer[i] = cases[i].written;
  }
  ASSERT_TRUE(d->AddStdButtons(0x40));
  RunScripted(d, buffer, [&] {
    for (size_t i = 0; i < n; ++i) {
      const Case& c = cases[i];
      // Both queries answer -1 when nothing is selected. The bound 8 suits these rows: 7 is shown
      // as 7, while 9 and -1 select nothing. A new row that writes, say, 5 to a list of four would
      // need another test here.
      EXPECT_EQ(SendMessageA(controls[i]->Window, c.query, 0, 0), c.written >= 0 && c.written < 8 ? c.written : -1)
          << c.name;
      if (c.picked >= 0) Pick(controls[i]->Window, c.select, c.picked);
    }
  });
  // An empty selection reads as 0, the same as the first item, so the buffer alone can't tell the
  // two apart.
  for (size_t i = 0; i < n; ++i) EXPECT_EQ(buffer[i], cases[i].read) << cases[i].name;
  TUiObject::Free(d);
}

TEST(ComboBox, ListViewExchangesTheSelectedRowOrMinusOne) {
  const int16_t picked[] = {1, -1};
  auto d = new TUiDialog(nullptr, "view", 1);
  TUiListView* views[2];
  for (int v = 0; v < 2; ++v) {
    views[v] = TUiListView::Construct(d, 2, 2 + 8 * v, 30, 6, Texts({"Name", "Value"}));
    ASSERT_TRUE(d->AddControl(views[v], nullptr));
  }
  ASSERT_TRUE(d->AddStdButtons(0x40));
  int16_t buffer[2] = {0, 0};
  RunScripted(d, buffer, [&] {
    for (int v = 0; v < 2; ++v) {
      TUiListView* view = views[v];
      // The buffer holds 0, but no row 0 exists yet when it is written, so nothing gets selected.
      EXPECT_EQ(view->SelectedIndex(), -1);  // written before there were rows
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view->InsertItem(i, ("row " + std::to_string(i)).c_str()), i);
        view->SetItemText(i, 1, "v");
      }
      EXPECT_EQ(SendMessageA(ListView_GetHeader(view->Window), HDM_GETITEMCOUNT, 0, 0), 2);
      // The second view is left without a selection on purpose, to see what it then stores.
      if (picked[v] >= 0) view->SelectIndex(picked[v]);
      EXPECT_EQ(view->SelectedCount(), picked[v] >= 0 ? 1 : 0);
    }
  });
  EXPECT_EQ(buffer[0], picked[0]);
  // A list view without a selection gives -1, unlike the combos and list boxes, which give 0.
  EXPECT_EQ(buffer[1], picked[1]);
  TUiObject::Free(d);
}

// Numbers and amounts stand right-aligned wherever they are in a column;
// a column with any other text stays left-aligned.
TEST(ComboBox, NumbersAndAmountsAreRightAlignedInListViewsAndValueBoxes) {
  struct Case {
    std::vector<const char*> texts;  // one column, top to bottom
    bool right;
  } cases[] = {
      {{"1 234.56", "-0.50", "17"}, true},
      {{"12,5", "1\u00A0000"}, true},
      {{"100", "ООО «Ромашка»"}, false},
      {{"01.02.2024"}, false},
      {{"счёт 51"}, false},
  };
  auto d = new TUiDialog(nullptr, "aligned", 1);
  // Column 0 holds the names, and the five others stand for the five cases, so case c is found in
  // column c + 1.
  auto view = TUiListView::Construct(d, 2, 2, 60, 6, Texts({"Name", "A", "B", "C", "D", "E"}));
  std::vector<TUiValueBox*> boxes;
  for (size_t i = 0; i < std::size(cases); ++i) {
    boxes.push_back(TUiValueBox::Construct(d, "", 2, 10 + 2 * int(i), 12));
    ASSERT_TRUE(d->AddControl(boxes.back(), nullptr));
  }
  ASSERT_TRUE(d->AddControl(view, nullptr) && d->AddStdButtons(0x40));
  RunScripted(d, nullptr, [&] {
    // The rows must exist before their texts are set, and three are enough for the longest case.
    // Shorter cases leave cells empty, and the second one shows that an empty cell does not turn a
    // column of numbers left.
    for (int row = 0; row < 3; ++row) view->InsertItem(row, "name");
    for (size_t c = 0; c < std::size(cases); ++c) {
      for (size_t row = 0; row < cases[c].texts.size(); ++row) {
        // The controls take ANSI text, while the literals above are UTF-8.
        std::string text = trw::Utf8ToAnsi(cases[c].texts[row]);
        view->SetItemText(int(row), int(c) + 1, text.c_str());
        // The box keeps just the last text, whereas the column judges all of its cells. The rows
        // are chosen so that both come to the same side: in the third case the company name comes
        // last.
        boxes[c]->UpdateText(PStr(text));
      }
      EXPECT_EQ(view->IsColumnRightAligned(int(c) + 1), cases[c].right) << c;
      LONG style = GetWindowLongA(boxes[c]->Inner->Window, GWL_STYLE);
      // The type is a number in the low bits and not a single flag, so the mask has to come first.
      EXPECT_EQ((style & SS_TYPEMASK) == SS_RIGHT, cases[c].right) << c;  // its last text decides
    }
    EXPECT_FALSE(view->IsColumnRightAligned(0));
  });
  TUiObject::Free(d);
}

TEST(ComboBox, LeadComboSelectsItsLeadAndIsNotExchanged) {
  auto d = new TUiDialog(nullptr, "lead", 1);
  auto lead = TUiComboBox::ConstructWithLead(d, 2, 2, Texts({"a", "b"}), "(all)");
  auto list = TUiComboBox::ConstructDropList(d, 2, 4, Texts({"x", "y"}));
  ASSERT_TRUE(d->AddControl(lead, nullptr) && d->AddControl(list, nullptr) && d->AddStdButtons(0x40));
  // The buffer has room for one value. If the lead combo took a slice too, the list would be given
  // memory past its end.
  uint16_t buffer = 1;  // only the second combo's slice
  RunScripted(d, &buffer, [&] {
    char text[16] = "";
    GetWindowTextA(lead->Window, text, sizeof text);
    EXPECT_STREQ(text, "(all)");
    // Two items and the lead make three.
    EXPECT_EQ(SendMessageA(lead->Window, CB_GETCOUNT, 0, 0), 3);
    // The 1 from the buffer arrived here, which shows that the lead combo before it took nothing.
    EXPECT_EQ(SendMessageA(list->Window, CB_GETCURSEL, 0, 0), 1);
  });
  EXPECT_EQ(buffer, 1);
  TUiObject::Free(d);
}

TEST(ComboBox, EditableComboExchangesItsTextAndPicksTheInitialItemOnce) {
  // Combo 0 starts empty, combo 1 gets a text longer than its buffer holds.
  auto d = new TUiDialog(nullptr, "editable", 1);
  TUiEditableCombo* combos[2];
  for (int i = 0; i < 2; ++i) {
    combos[i] = TUiComboBox::ConstructEditable(d, 2, 2 + 3 * i, 5, Texts({"alpha", "beta"}), "be");
    ASSERT_TRUE(d->AddControl(combos[i], nullptr));
  }
  ASSERT_TRUE(d->AddStdButtons(0x40));
  // Each combo has six bytes, a length and five letters: bytes 0 to 5 are the empty text, bytes 6
  // to 11 the second one. Its length says 7 but just five letters fit, so it is shown as "zzzzz"
  // and the reading stays within the slice.
  unsigned char buffer[12] = {0, 0, 0, 0, 0, 0, 7, 'z', 'z', 'z', 'z', 'z'};
  std::string afterFocus[2], afterSecond[2];
  RunScripted(d, buffer, [&] {
    for (int i = 0; i < 2; ++i) {
      TUiEditableCombo* combo = combos[i];
      SetFocus(combo->Window);
      // The first focus fills an empty combo with the item that begins with "be"; a combo that
      // already has a text keeps it.
      afterFocus[i] = combo->GetText();
      combo->SetText("");
      // The focus has to leave and come back for a second arrival. The text is empty again by
      // then, yet no item is picked this time.
      SetFocus(GetDlgItem(d->Window, IDOK));
      SetFocus(combo->Window);
      afterSecond[i] = combo->GetText();
    }
    combos[1]->SetText("a longer text");
  });
  EXPECT_EQ(afterFocus[0], "beta");
  EXPECT_EQ(afterFocus[1], "zzzzz");
  EXPECT_EQ(afterSecond[0], "");
  EXPECT_EQ(afterSecond[1], "");
  EXPECT_EQ(buffer[0], 0);
  // "a longer text" has 13 letters and is cut to the five that the slice can hold.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 7), buffer[6]), "a lon");
  TUiObject::Free(d);
}

TEST(ComboBox, EditComboInsertsWhereTheUserLeftTheCaret) {
  auto d = new TUiDialog(nullptr, "insert", 1);
  auto combo = TUiEditCombo::Construct(d, 2, 2, 20, 21);
  ASSERT_TRUE(d->AddControl(combo, nullptr) && d->AddStdButtons(0x40));
  // The length byte is a literal of its own because a, b and the rest are hex digits: in one
  // literal the escape would swallow them. The text takes 7 bytes and the rest of the 21 are zero.
  unsigned char buffer[21] = "\x06" "abcdef";
  RunScripted(d, buffer, [&] {
    ASSERT_TRUE(combo->EditWindow);
    SetFocus(combo->EditWindow);
    // Equal start and end make a caret without a selection, here after "ab".
    SendMessageA(combo->Window, CB_SETEDITSEL, 0, MAKELPARAM(2, 2));
    // Takes the focus out of the combo, so InsertText has to work from the position the edit had
    // before.
    SetFocus(GetDlgItem(d->Window, IDOK));  // the user clicks a button
    combo->InsertText(PStr("XY"));
    // The first insertion moves the caret from 2 to 4, so "z" lands behind "XY" and before "cdef".
    combo->InsertText(PStr("z"));  // the caret moved on after the first insertion
  });
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 1), buffer[0]), "abXYzcdef");
  TUiObject::Free(d);
}

// An editable combo shows whole the texts it holds, however wide their
// letters: with the caret at the end, the first letter is still in view.
TEST(ComboBox, EditComboShowsWideCapitalsWhole) {
  const char* texts[] = {"ООО «Ромашка»", "ЖЖЖЖЖЖЖЖЖЖЖЖЖ", "ШЩЮЖМШЩЮЖМШЩЮ"};
  for (const char* utf8 : texts) {
    std::string text = trw::Utf8ToAnsi(utf8);
    // The text reaches the edit in two ways, from the buffer or by choosing a list item, and both
    // must show it whole.
    for (bool asItem : {false, true}) {
      auto d = new TUiDialog(nullptr, "wide", 1);
      // After the conversion a letter is one byte, so the size serves as width and letter count;
      // the limit has one more for the length byte.
      auto combo = TUiEditCombo::Construct(d, 2, 2, int(text.size()), int(text.size()) + 1);
      ASSERT_TRUE(d->AddControl(combo, nullptr) && d->AddStdButtons(0x40));
      std::vector<unsigned char> buffer(text.size() + 1, 0);
      if (!asItem) {
        buffer[0] = uint8_t(text.size());
        memcpy(buffer.data() + 1, text.data(), text.size());
      }
      // The start value -1 fails the check below if the script is never run.
      int firstX = -1, textWidth = 0, room = 0;
      RunScripted(d, buffer.data(), [&] {
        if (asItem) {
          combo->AddString(PStr(text));
          SendMessageA(combo->Window, CB_SETCURSEL, 0, 0);
        }
        HWND edit = combo->EditWindow;
        SetFocus(edit);
        // With the caret at the end, an edit that is too narrow scrolls its first letters out to
        // the left.
        SendMessageA(edit, EM_SETSEL, text.size(), text.size());  // the caret after the last letter
        // A letter scrolled out has a negative x. The message returns it in 16 bits, so without
        // the cast to short it would look like a large positive number.
        firstX = short(LOWORD(SendMessageA(edit, EM_POSFROMCHAR, 0, 0)));
        HDC dc = GetDC(edit);
        // A context from GetDC starts with the system font, so the edit's own font is selected for
        // measuring and the old one put back before the release.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(edit, dc);
        textWidth = size.cx;
        RECT client;
        GetClientRect(edit, &client);
        room = client.right;
      });
      EXPECT_GE(firstX, 0) << utf8 << (asItem ? " as an item" : "");
      EXPECT_LE(textWidth, room) << utf8;
      TUiObject::Free(d);
    }
  }
}

// Counts the texts set into a window.
LRESULT CALLBACK CountSetText(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
  // ref carries the address of the test's counter, which must live as long as the window does. The
  // message is counted and then passed on, so the text still changes.
  if (msg == WM_SETTEXT) ++*reinterpret_cast<int*>(ref);
  return DefSubclassProc(w, msg, wp, lp);
}

TEST(ComboBox, ValueBoxShowsWhatIsWrittenAndReadsEmpty) {
  auto d = new TUiDialog(nullptr, "value", 1);
  auto box = TUiValueBox::Construct(d, "start", 2, 2, 4);
  ASSERT_TRUE(d->AddControl(box, nullptr) && d->AddStdButtons(0x40));
  // "start" has five letters, and with the length byte that makes 6, the size of the buffer below.
  EXPECT_EQ(box->Inner->TextLimit, 6);  // the start text is wider than 4
  unsigned char buffer[6] = "\x04" "same";
  int sets = 0;
  RunScripted(d, buffer, [&] {
    char shown[16] = "";
    GetWindowTextA(box->Inner->Window, shown, sizeof shown);
    EXPECT_STREQ(shown, "same");
    // Set after the dialog has written "same", so that first text is not counted.
    SetWindowSubclass(box->Inner->Window, CountSetText, 1, reinterpret_cast<DWORD_PTR>(&sets));
    // The box already shows this text and must not set it again, so the count stays 0.
    box->UpdateText(PStr("same"));
    box->UpdateText(PStr("other text"));
    box->UpdateText(PStr("other"));  // "other text" was cut to 5: the same again
    GetWindowTextA(box->Inner->Window, shown, sizeof shown);
    EXPECT_STREQ(shown, "other");
    EXPECT_FALSE(IsWindowEnabled(box->Window));
  });
  // Three updates, one text set: "same" is there already, "other text" is cut to "other", and the
  // third equals what the cut left.
  EXPECT_EQ(sets, 1);
  // The length byte was 4 on the way in; reading the control stores an empty text over it.
  EXPECT_EQ(buffer[0], 0);  // display only
  TUiObject::Free(d);
}

TEST(ComboBox, StaticTextLinesWiderThanTheScreenTakeTwoLines) {
  auto d = new TUiDialog(nullptr, "static", 1);
  std::string wide(400, 'W');
  auto one = TUiGridStatic::Construct(d, "short", 1, 1);
  // The carriage return starts the second line, which adds one character height.
  auto two = TUiGridStatic::Construct(d, "first\rsecond", 1, 3);
  auto cut = TUiGridStatic::Construct(d, wide.c_str(), 1, 6);
  int h = d->CharHeight;
  EXPECT_EQ(one->H, h + 1);
  EXPECT_EQ(two->H, 2 * h + 1);
  // The long text has no line break of its own and still gets two lines, no more.
  EXPECT_EQ(cut->H, 2 * h + 1);
  // The text may take the screen's width less 16 characters, and the control adds one character as
  // it does for "short". With a screen of 1920 and characters of 8 that is 1920 - 128 + 8 = 1800.
  EXPECT_EQ(cut->W, GetSystemMetrics(SM_CXFULLSCREEN) - 16 * d->CharWidth + d->CharWidth);
  EXPECT_EQ(one->W, d->TextExtent("short").cx + d->CharWidth);
  TUiObject::Free(d);
}

}  // namespace

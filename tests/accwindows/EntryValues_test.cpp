// What an entry may hold, whichever way it is typed: neither account may have
// sub-accounts, a sum beyond what the stored field keeps is refused in its
// cell and nothing changes, and in the entry dialog a sum typed on an account
// that keeps quantities gives the price that is shown and stored.
#include "JournalFixture.h"
#include "KeyDrive.h"

#include <cmath>

#include "accwindows/HozOpInRow.h"
#include "tables/TCellValue.h"
#include "tables/TEditController.h"
#include "winframe/NumberTyping.h"

using namespace journaltest;

namespace {

// Gives the controller only while a cell editor is open, so one call answers both whether the grid
// has a controller and whether a row is being typed in. Null after a key means the row has closed.
TEditController* EditorOf(TTableGrid* grid) {
  return grid->Controller && grid->Controller->Editor ? grid->Controller.get() : nullptr;
}

// Pumps after the keys, so that messages they left in the queue are handled before the next
// assertion looks at the grid.
void Press(std::initializer_list<WORD> keys) {
  PressKeys(keys);
  Pump();
}

// Selects the whole text of the focused control first, so the typed keys replace the old value
// instead of adding to it. The cell editor must already have the focus.
void Retype(const std::string& text) {
  SendMessageA(GetFocus(), EM_SETSEL, 0, -1);
  TypeKeys(text);
}

// Keys in a dialog pass its dialog manager first, as in the dialog's own loop.
void DialogPump() {
  // The condition counts its own evaluations: false three times, true on the fourth. PumpUntil
  // thus goes round a few times without waiting for a particular state.
  int passes = 0;
  PumpUntil([&] { return ++passes > 3; });
}

struct StoredEntry {
  std::string debit, credit;
  Kopecks sum;
  double qty;
};
std::vector<StoredEntry> StoredEntries() {
  std::vector<StoredEntry> out;
  // The cursors are reread before the walk, which has to show what the dialogs and rows have just
  // stored.
  RereadCursors(HozOpDb->Provs);
  ForEachRecord(HozOpDb->Provs, [&](TDbRecord* r) {
    auto* p = static_cast<TProvRec*>(r);
    // The account codes are copied into strings, so the result does not depend on the record once
    // the callback returns.
    out.push_back({std::string(p->Debit.View()), std::string(p->Credit.View()), p->Sum, p->Qty});
    // False lets the walk go on to the next record.
    return false;
  });
  return out;
}

class EntryValues : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    // The two sub-accounts make 90 an account that entries must refuse, while 90/1 remains one
    // they may use.
    AddAll({"90", "90/1", "90/2"});
  }
  // F7 in the journal, Insert in the new operation's entries: the entry
  // dialog runs the handler; then the operation is stored by its OK.
  void EnterThroughTheDialog(Script& s, const std::function<void(TProvDialog*)>& entry, TJournalFrame* frame) {
    // Both handlers are set before F7 because they run nested: F7 opens the operation dialog,
    // whose handler presses Insert, which opens the entry dialog. The handler refers to the
    // caller's function, so it is good only during this call.
    s.dialogs["Новая проводка"_ru] = [&](TUiDialog* dialog) {
      auto d = dynamic_cast<TProvDialog*>(dialog);
      ASSERT_TRUE(d);
      entry(d);
    };
    s.dialogs["Новая хозяйственная операция"_ru] = [&](TUiDialog* dialog) {
      auto d = dynamic_cast<THozOpDialog*>(dialog);
      SetFocus(d->Entries->Window);
      PressKeys({VK_INSERT});
      Pump();
      // A refused entry leaves the list empty; the operation is then cancelled, and the operation
      // count stays as it was.
      if (d->Entries->RowCount() > 0) Click(d, IDOK);
      else Click(d, IDCANCEL);
    };
    SetFocus(frame->Journal()->Window);
    PressKeys({VK_F7});
    Pump();
  }
};

TEST_F(EntryValues, AnAccountWithSubAccountsIsRefusedInTheRowAndInTheEntryDialog) {
  const std::string refusal = "Счет 90 имеет субсчета"_ru;
  Append(Day(2), {{"62", "51", 10000}}, "one");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  TProvGrid* pane = frame->Journal()->EntriesGrid;
  ASSERT_TRUE(pane);
  {
    // The inner block gives the row its own script, so its box is not counted with those of the
    // dialog below.
    Script s;
    pane->MoveTo(0, 0);
    SetFocus(pane->Window);
    Press({VK_RETURN});
    ASSERT_TRUE(EditorOf(pane));
    // Tab leaves the first cell, so 90 is typed over the credit account, the value checked after
    // Escape.
    Press({VK_TAB});
    Retype("90");
    Press({VK_CONTROL, VK_RETURN});
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(s.boxes[0], refusal);
    EXPECT_TRUE(EditorOf(pane)) << "the row stays with what was typed";
    Press({VK_ESCAPE});
    ASSERT_EQ(StoredEntries().size(), 1u);
    EXPECT_EQ(StoredEntries()[0].credit, "51");
  }
  // Turns off typing entries in the row, so that Insert brings up the entry dialog the handler is
  // registered for.
  SetSettingsWord(OptionsBlock, kNoRowEditWordByte, kNoRowEditEntries);
  Script s;
  bool stayed = false;
  EnterThroughTheDialog(s, [&](TProvDialog* d) {
    TypeInto(d->DebitInput, "90");
    TypeInto(d->CreditInput, "51");
    TypeInto(d->SumInput, "100");
    Click(d, IDOK);
    // A refused OK leaves the window standing. The handler must then cancel it itself, or the
    // dialog would stay open and the keys would never get back to the operation.
    stayed = IsWindow(d->Window) != FALSE;
    if (stayed) Click(d, IDCANCEL);
  }, frame);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_EQ(s.boxes[0], refusal);
  EXPECT_EQ(OpCount(), 1u);
  // A sub-account is taken.
  Script s2;
  EnterThroughTheDialog(s2, [&](TProvDialog* d) {
    SetWindowTextA(d->DebitInput->Window, "90/1");  // "/" is no key of its own
    TypeInto(d->CreditInput, "51");
    TypeInto(d->SumInput, "100");
    Click(d, IDOK);
  }, frame);
  EXPECT_TRUE(s2.boxes.empty()) << s2.boxes[0];
  EXPECT_EQ(OpCount(), 2u);
}

TEST_F(EntryValues, ASumBeyondTheStoredFieldIsRefusedInItsCellAndNothingChanges) {
  Append(Day(2), {{"60", "51", 10000}}, "one");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  TProvGrid* pane = frame->Journal()->EntriesGrid;
  ASSERT_TRUE(pane);
  const std::string range = NumberRangeText(-9999999999999.99L, 9999999999999.99L);
  // 13 digits of roubles are the most the field keeps; 14, 17 and 20 are not.
  for (const char* sum : {"12345678901234", "12345678901234567", "12345678901234567890"}) {
    // The 14 and 17 digit sums still fit a 64-bit integer when turned into kopecks; the 20 digit
    // one does not fit even in roubles. The refusal must be the same for all three.
    SCOPED_TRACE(sum);
    Script s;
    pane->MoveTo(0, 0);
    SetFocus(pane->Window);
    Press({VK_RETURN});
    ASSERT_TRUE(EditorOf(pane));
    Press({VK_TAB});
    Press({VK_TAB});
    // Makes sure the sum is the cell about to be typed in, since a refusal in another column would
    // prove nothing here.
    ASSERT_EQ(pane->Controller->Column(), 3);
    Retype(sum);
    Press({VK_CONTROL, VK_RETURN});
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(s.boxes[0], range);
    ASSERT_TRUE(EditorOf(pane)) << "the row stays open on the sum";
    EXPECT_EQ(pane->Controller->Column(), 3);
    Press({VK_ESCAPE});
    auto rows = StoredEntries();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sum, 10000);
  }
  // The limit itself must pass: 9999999999999.99 roubles are stored as 999999999999999 kopecks.
  Script s;
  pane->MoveTo(0, 0);
  SetFocus(pane->Window);
  Press({VK_RETURN});
  Press({VK_TAB});
  Press({VK_TAB});
  Retype("9999999999999.99");
  Press({VK_CONTROL, VK_RETURN});
  EXPECT_TRUE(s.boxes.empty()) << s.boxes[0];
  EXPECT_EQ(StoredEntries()[0].sum, 999999999999999);
}

TEST_F(EntryValues, TheEntryDialogRefusesASumBeyondTheStoredFieldAsTheCellDoes) {
  SetSettingsWord(OptionsBlock, kNoRowEditWordByte, kNoRowEditEntries);
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  const std::string range = NumberRangeText(-9999999999999.99L, 9999999999999.99L);
  struct Case {
    const char* sum;
    // The first two cases lie one kopeck outside the range on either side; the last is the upper
    // limit itself.
    bool taken;
  } cases[] = {{"10000000000000", false},
               {"-10000000000000", false},
               {"999999999999999.99", false},
               {"9999999999999.99", true}};
  // Counts the operations taken so far. It stays 0 through the refused cases and becomes 1 with
  // the last.
  uint32_t ops = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sum);
    Script s;
    bool stayed = false;
    EnterThroughTheDialog(s, [&](TProvDialog* d) {
      TypeInto(d->DebitInput, "60");
      TypeInto(d->CreditInput, "51");
      TypeInto(d->SumInput, c.sum);
      Click(d, IDOK);
      stayed = IsWindow(d->Window) != FALSE;
      if (stayed) Click(d, IDCANCEL);
    }, frame);
    EXPECT_EQ(stayed, !c.taken);
    if (c.taken) {
      EXPECT_TRUE(s.boxes.empty()) << s.boxes[0];
      ++ops;
    } else {
      ASSERT_EQ(s.boxes.size(), 1u);
      EXPECT_EQ(s.boxes[0], range);
    }
    EXPECT_EQ(OpCount(), ops);
  }
  auto rows = StoredEntries();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].sum, 999999999999999);
}

TEST_F(EntryValues, ASumTypedOnAQuantityAccountShowsItsPriceRightAlignedAndIsStoredAsShown) {
  SetSettingsWord(OptionsBlock, kNoRowEditWordByte, kNoRowEditEntries);
  TScetRec* goods = NewScetRec(PStr("41"), 1 | sfQuantity, PStr("goods"));
  goods->Unit = PStr("кг"_ru);
  ASSERT_EQ(PlScetDb->Insert(goods), 0);
  // The test still owns the record after Insert and frees it itself.
  delete goods;
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  Script s;
  std::string price, sum;
  bool rightAligned = false;
  EnterThroughTheDialog(s, [&](TProvDialog* d) {
    rightAligned = (GetWindowLongA(d->SumInput->Window, GWL_STYLE) & ES_RIGHT) != 0;
    TypeInto(d->DebitInput, "41");
    TypeInto(d->CreditInput, "60");
    TypeInto(d->QtyInput, "4");
    TypeInto(d->SumInput, "300");
    // Lets the dialog work out the price before it is read: 300 for a quantity of 4 gives 75.
    DialogPump();
    // The texts are read before OK, while the dialog and its inputs still exist.
    price = TextOf(d->PriceInput);
    sum = TextOf(d->SumInput);
    Click(d, IDOK);
  }, frame);
  EXPECT_TRUE(rightAligned);
  EXPECT_TRUE(s.boxes.empty()) << s.boxes[0];
  long double p = 0;
  // The price is compared as a number, so the check does not hang on how many decimals are shown.
  EXPECT_TRUE(PStrToFloat(PStr(price), p)) << price;
  EXPECT_EQ(p, 75) << price;
  auto rows = StoredEntries();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].sum, 30000) << sum;
  EXPECT_EQ(rows[0].qty, 4);
}

}  // namespace

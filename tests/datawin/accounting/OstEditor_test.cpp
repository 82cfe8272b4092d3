// The balance editor's dialog on the screen, driven by typed keys while the
// modal seam holds it open: on the account dialog's records, and on the
// initial balances window's current account, where OK stores. With
// TRW_SHOT_DIR set, the dialog is saved there as ost-editor.bmp.
#include "datawin/accounting/OstEditor.h"

#include <gtest/gtest.h>

#include "OstRecords.h"
#include <windows.h>

#include <functional>
#include <memory>

#include "FixedPriceTest.h"
#include "KeyDrive.h"
#include "ModalScript.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/ScetUnits.h"
#include "datawin/accounting/PriceChange.h"
#include "dbengine/DbEngine.h"
#include "winframe/Shot.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiNumberInput.h"

namespace {

// T must be the type the field's GetData writes, as it goes through an untyped pointer: Kopecks
// for sums, double for quantities and prices.
template <class T>
T Value(TUiInputLine* field) {
  T value{};
  field->GetData(&value);
  return value;
}

// Puts a dialog the modal seam holds on the screen, ready for keys.
bool OpenForKeys(TUiDialog* d) {
  if (!d->OpenForScript()) return false;
  SetForegroundWindow(d->Window);
  // Typed keys go to the focused window, so typing before the focus has arrived would lose them.
  return PumpUntil([&] { return GetFocus() != nullptr; });
}

// Selecting everything first makes the typed text replace the old value instead of being added to
// it.
void Retype(TUiInputLine* field, const char* text) {
  SetFocus(field->Window);
  field->SelectAll();
  Type(text);
}

// The unit is typed into the edit part of its drop-down.
void Retype(TUiEditableCombo* field, const char* text) {
  HWND edit = FindWindowExA(field->Window, nullptr, "Edit", nullptr);
  SetFocus(edit ? edit : field->Window);
  // The range 0 to -1 selects the whole text of the edit part, so typing replaces it.
  SendMessageA(field->Window, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  Type(text);
}

// Runs the editor; drive() works the open dialog as a user would.
bool RunEditor(OstRecords& r, bool readOnly, const std::function<void(TOstEditDialog*)>& drive) {
  TModalRecorder script;
  bool driven = false;
  script.onShow = [&](const TModalRequest& request) {
    // The seam reports every modal dialog here; one that is not the balance editor is left alone.
    auto* d = dynamic_cast<TOstEditDialog*>(static_cast<TUiObject*>(request.dialog));
    if (!d) return;
    // A failed ASSERT leaves only this lambda, so driven stays false and the check after the
    // editor returns fails too.
    ASSERT_TRUE(OpenForKeys(d));
    drive(d);
    driven = true;
  };
  bool changed = EditOstOf(nullptr, r.account.get(), r.balance.get(), readOnly);
  // Without this check a dialog that never opened would skip all the expectations inside drive
  // unnoticed.
  EXPECT_TRUE(driven);
  return changed;
}

// The stored sign becomes a side: -50000 shows as 50000 with side 1 chosen. Typing 700 means 70000
// kopecks, and OK puts the sign back, giving -70000.
TEST(OstEditorDialog, PassiveBalanceShowsOnTheCreditSideAndStoresSigned) {
  OstRecords r(2, -50000, 0);
  bool changed = RunEditor(r, false, [](TOstEditDialog* d) {
    EXPECT_EQ(Value<Kopecks>(d->SumInput), 50000);
    EXPECT_EQ(d->SideGroup->GetData(), 1);
    EXPECT_FALSE(IsWindowEnabled(d->QtyInput->Window));  // no quantities
    SetFocus(d->SumInput->Window);
    d->SumInput->SelectAll();
    Type("700");
    // Keys pass through the message queue, so the test waits until the field holds the new value
    // before it presses Enter.
    ASSERT_TRUE(PumpUntil([&] { return Value<Kopecks>(d->SumInput) == 70000; }));
    SaveWindowShot("ost-editor", d->Window);
    Press(VK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return !d->Window; }));
  });
  EXPECT_TRUE(changed);
  EXPECT_EQ(r.balance->Sum, -70000);
}

// The sum follows the quantity at the account's price: 6 at 2.5 is 15.00, that is 1500 kopecks, in
// place of the 1000 for 4.
TEST(OstEditorDialog, QuantityAtAFixedPriceGivesTheSum) {
  OstRecords r(1 | sfQuantity, 1000, 4, 1, 2.5);
  bool changed = RunEditor(r, false, [](TOstEditDialog* d) {
    EXPECT_DOUBLE_EQ(Value<double>(d->PriceInput), 2.5);
    SetFocus(d->QtyInput->Window);
    d->QtyInput->SelectAll();
    Type("6");
    ASSERT_TRUE(PumpUntil([&] { return Value<Kopecks>(d->SumInput) == 1500; }))
        << Value<Kopecks>(d->SumInput) << " qty " << Value<double>(d->QtyInput) << " focus "
        << (GetFocus() == d->QtyInput->Window) << " enabled " << IsWindowEnabled(d->QtyInput->Window);
    SaveWindowShot("ost-editor-qty", d->Window);
    Press(VK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return !d->Window; }));
  });
  EXPECT_TRUE(changed);
  EXPECT_EQ(r.balance->Sum, 1500);
  EXPECT_DOUBLE_EQ(r.balance->Qty, 6);
}

// Enter still closes the dialog, but the editor reports no change and the balance stays at -2000.
TEST(OstEditorDialog, ReadOnlyTakesNothing) {
  OstRecords r(3, -2000, 0);
  bool changed = RunEditor(r, true, [](TOstEditDialog* d) {
    EXPECT_FALSE(IsWindowEnabled(d->SumInput->Window));
    Press(VK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return !d->Window; }));
  });
  EXPECT_FALSE(changed);
  EXPECT_EQ(r.balance->Sum, -2000);
}

//--- On the initial balances window

// The window as the editor sees it: a current account of the chart.
class TCurrentAccount : public TOstEditHost {
 public:
  // Only the pointer is kept, so the code must outlive the host; the tests pass string literals.
  explicit TCurrentAccount(const char* code) : code_(code) {}
  TScetRec* GetCurrentScet() override { return FindScet(PStr(code_)); }
  TPlScetTable* ScetTable() override { return PlScetDb; }

 private:
  const char* code_;
};

using fixedprice::TAmounts;

// Adds the initial balances table to the base fixture's database and runs the editor through a
// host, so that OK writes to the tables and the tests read the result back from them.
class OstWindowEditTest : public fixedprice::FixedPriceTest {
 public:
  void SetUp() override {
    FixedPriceTest::SetUp();
    // The base SetUp has to run first, because the table is built on its db.
    PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, uint16_t(tfQuietCreate));
    ASSERT_TRUE(PlOstDb && GetMainCursor(PlOstDb));
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the unit list and the balances table go before the
    // base fixture takes down what they were built on.
    FreeScetUnitList();
    FreeObjNil(PlOstDb);
    FixedPriceTest::TearDown();
  }
  // Runs the editor on the account as the window's current one; the
  // price-change question, when it comes, gets priceKey. True when stored.
  bool RunOnWindow(const char* code, const std::function<void(TOstEditDialog*)>& drive, WORD priceKey = VK_RETURN) {
    TModalRecorder script;
    bool driven = false;
    script.onShow = [&](const TModalRequest& request) {
      auto* object = static_cast<TUiObject*>(request.dialog);
      // The price question comes while the editor is still open, so this handler can run again
      // inside drive, while drive pumps messages after its Enter.
      if (auto* q = dynamic_cast<TPriceChangeDialog*>(object)) {
        // Counted before any key is pressed, so a test can wait on the count to learn that the
        // question has come up.
        ++priceQuestions;
        ASSERT_TRUE(OpenForKeys(q));
        Press(priceKey);
        EXPECT_TRUE(PumpUntil([&] { return !q->Window; }));
      } else if (auto* d = dynamic_cast<TOstEditDialog*>(object)) {
        ASSERT_TRUE(OpenForKeys(d));
        drive(d);
        driven = true;
      }
    };
    TCurrentAccount host(code);
    bool stored = EditOstDialog(&host, nullptr);
    EXPECT_TRUE(driven);
    return stored;
  }
  // Enter works as OK; the wait lets the editor finish closing before the caller goes on.
  static void Confirm(TOstEditDialog* d) {
    Press(VK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return !d->Window; }));
  }
  // Looks the account up again, so a test sees what was stored and not the record the editor
  // worked on. The caller owns the result.
  static std::unique_ptr<TScetRec> Stored(const char* code) { return std::unique_ptr<TScetRec>(FindScet(PStr(code))); }
  int priceQuestions = 0;
};

// The account's fixed price is 2.345, so a quantity of 4 gives 9.38, that is 938 kopecks, without
// the sum being typed.
TEST_F(OstWindowEditTest, OkStoresTheAccountAndItsBalance) {
  bool stored = RunOnWindow("41", [](TOstEditDialog* d) {
    Retype(d->UnitInput, "kg");
    ASSERT_TRUE(PumpUntil([&] { return d->UnitInput->GetText() == "kg"; }));
    Retype(d->QtyInput, "4");
    ASSERT_TRUE(PumpUntil([&] { return Value<Kopecks>(d->SumInput) == 938; }));
    Confirm(d);
  });
  EXPECT_TRUE(stored);
  EXPECT_EQ(Stored("41")->Unit.View(), "kg");
  std::unique_ptr<TOstRec> balance(FindOstRec(PStr("41")));
  ASSERT_TRUE(balance);
  EXPECT_EQ(balance->Sum, 938);
  EXPECT_DOUBLE_EQ(balance->Qty, 4);
  // The unit is offered from now on.
  PStr first;
  ScetUnitList()->UnitAt(0, first);
  EXPECT_EQ(first.View(), "kg");
  // The price itself was not touched, so there was nothing to ask.
  EXPECT_EQ(priceQuestions, 0);
}

// A balance of zero is not kept as a row with zeros: after OK the lookup finds no record.
TEST_F(OstWindowEditTest, AnEmptiedBalanceLosesItsRow) {
  std::unique_ptr<TScetRec> account(FindScet(PStr("60")));
  ASSERT_TRUE(PutScetOst(account.get(), {10000, 0}, false));
  EXPECT_TRUE(RunOnWindow("60", [](TOstEditDialog* d) {
    EXPECT_EQ(Value<Kopecks>(d->SumInput), 10000);
    Retype(d->SumInput, "0");
    ASSERT_TRUE(PumpUntil([&] { return Value<Kopecks>(d->SumInput) == 0; }));
    Confirm(d);
  }));
  std::unique_ptr<TOstRec> balance(FindOstRec(PStr("60")));
  EXPECT_FALSE(balance);
}

// The entry holds 100 kopecks for a quantity of 4. Enter accepts the question's default answer,
// which recalculates the sum from the quantity: 4 at 3.00 is 1200.
TEST_F(OstWindowEditTest, ANewFixedPriceAsksHowToRecalculateTheEntries) {
  Append(Day(1), {{"41", "60", 100, 0, 4}});
  EXPECT_TRUE(RunOnWindow("41", [](TOstEditDialog* d) {
    Retype(d->PriceInput, "3");
    ASSERT_TRUE(PumpUntil([&] { return Value<double>(d->PriceInput) == 3; }));
    Confirm(d);
  }));
  EXPECT_EQ(priceQuestions, 1);
  EXPECT_DOUBLE_EQ(Stored("41")->FixedPrice, 3);
  EXPECT_EQ(Amounts(), (TAmounts{{1200, 4}}));
}

TEST_F(OstWindowEditTest, CancellingThePriceQuestionKeepsTheEditorOpenAndStoresNothing) {
  Append(Day(1), {{"41", "60", 100, 0, 4}});
  EXPECT_FALSE(RunOnWindow("41", [this](TOstEditDialog* d) {
    Retype(d->PriceInput, "3");
    ASSERT_TRUE(PumpUntil([&] { return Value<double>(d->PriceInput) == 3; }));
    Press(VK_RETURN);
    // This Enter brings up the question instead of closing the editor. The handler answers it with
    // Escape, and the editor's window must still be there afterwards.
    ASSERT_TRUE(PumpUntil([&] { return priceQuestions == 1; }));
    EXPECT_TRUE(d->Window);
    // The question had the foreground, so the editor needs it back before it can get the second
    // Escape.
    SetForegroundWindow(d->Window);
    Press(VK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !d->Window; }));
  }, VK_ESCAPE));
  EXPECT_DOUBLE_EQ(Stored("41")->FixedPrice, 2.345);
  EXPECT_EQ(Amounts(), (TAmounts{{100, 4}}));
}

// The entries at the new price, the account and its balance are stored
// together: whatever write fails, none of them changed, and the answer says so.
TEST_F(OstWindowEditTest, EntriesAccountAndBalanceAreStoredTogetherOrNotAtAll) {
  Append(Day(1), {{"41", "60", 100, 0, 4}});
  TModalRecorder script;
  int failures = 0;
  bool stored = false;
  // Each round sets the write fault one step later, until a commit gets through, so the failure
  // falls on each write in turn. The limit of 400 ends the loop if none ever succeeds.
  for (int after = 0; after < 400 && !stored; ++after) {
    TCurrentAccount host("41");
    TOstEdit edit;
    // Loaded anew each round, so nothing edited in a failed round carries over into the next.
    ASSERT_TRUE(LoadOstEdit(nullptr, &host, edit));
    edit.Account->FixedPrice = 3;
    edit.Balance->Sum = 1200;
    edit.Balance->Qty = 4;
    // The fields are set directly, without the dialog, so the edit has to be marked as changed by
    // hand.
    edit.Changed = true;
    script.Push(IDOK);  // the price question: sums from the quantities
    DbeInjectFault(DbeFault::WriteError, after, true);
    stored = CommitOstEdit(nullptr, edit);
    // Cleared before the checks, so that the lookups below run without the fault.
    DbeClearFault();
    std::unique_ptr<TOstRec> balance(FindOstRec(PStr("41")));
    if (stored) break;
    ++failures;
    EXPECT_DOUBLE_EQ(Stored("41")->FixedPrice, 2.345) << after;
    EXPECT_EQ(Amounts(), (TAmounts{{100, 4}})) << after;
    // The account had no balance row to begin with, so a failed commit must not leave one behind.
    EXPECT_FALSE(balance) << after;
  }
  ASSERT_TRUE(stored);
  // At least one round must have failed; otherwise the fault never struck and the checks in the
  // loop proved nothing.
  EXPECT_GT(failures, 0);
  EXPECT_DOUBLE_EQ(Stored("41")->FixedPrice, 3);
  EXPECT_EQ(Amounts(), (TAmounts{{1200, 4}}));
  std::unique_ptr<TOstRec> balance(FindOstRec(PStr("41")));
  ASSERT_TRUE(balance);
  EXPECT_EQ(balance->Sum, 1200);
}

TEST_F(OstWindowEditTest, AnAccountTheUserMayNotUseIsShownReadOnly) {
  AddUser("Sidorov", "", 0, 3);
  Become("Sidorov");
  // Set on the current user's record in memory, after Become has made that user current.
  UserDb->CurrentUser->Scets2 = PStr("60");  // sees every account, uses only 60
  EXPECT_FALSE(RunOnWindow("41", [](TOstEditDialog* d) {
    EXPECT_FALSE(IsWindowEnabled(d->SumInput->Window));
    EXPECT_FALSE(IsWindowEnabled(d->QtyInput->Window));
    // Enter closes the dialog here as well, but the run returns false and the account's unit stays
    // empty.
    Confirm(d);
  }));
  EXPECT_EQ(Stored("41")->Unit.View(), "");
}

}  // namespace

// The balance editor's dialog on the screen, driven by typed keys while the
// modal seam holds it open. With TRW_SHOT_DIR set, the dialog is saved there
// as ost-editor.bmp.
#include "accounting/dialogs/OstEditor.h"

#include <gtest/gtest.h>

#include "OstRecords.h"
#include <windows.h>

#include <functional>
#include <memory>

#include "KeyDrive.h"
#include "ModalScript.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "winframe/Shot.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiNumberInput.h"

namespace {

// GetData writes through an untyped address, so T has to be the type the field holds: Kopecks for
// the sum, double for price and quantity.
template <class T>
T Value(TUiInputLine* field) {
  T value{};
  field->GetData(&value);
  return value;
}

// Runs the editor; drive() works the open dialog as a user would.
bool RunEditor(OstRecords& r, bool readOnly, const std::function<void(TOstEditDialog*)>& drive) {
  // EditOstOf blocks until its dialog closes, so the driving has to happen inside onShow, and
  // drive() must close the dialog itself.
  TModalRecorder script;
  bool driven = false;
  script.onShow = [&](const TModalRequest& request) {
    auto* d = dynamic_cast<TOstEditDialog*>(static_cast<TUiObject*>(request.dialog));
    // Another modal request is passed over; if the editor never comes up, driven stays false and
    // the check after the call reports it.
    if (!d) return;
    // A failed ASSERT leaves only this lambda, before driven is set, so the test still fails at
    // the end of RunEditor.
    ASSERT_TRUE(d->OpenForScript());
    SetForegroundWindow(d->Window);
    // Typed keys go to the window that has the focus, so typing must wait until there is one.
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() != nullptr; }));
    drive(d);
    driven = true;
  };
  bool changed = EditOstOf(nullptr, r.account.get(), r.balance.get(), readOnly);
  EXPECT_TRUE(driven);
  return changed;
}

TEST(OstEditorDialog, PassiveBalanceShowsOnTheCreditSideAndStoresSigned) {
  OstRecords r(2, -50000, 0);
  bool changed = RunEditor(r, false, [](TOstEditDialog* d) {
    EXPECT_EQ(Value<Kopecks>(d->SumInput), 50000);
    EXPECT_EQ(d->SideGroup->GetData(), 1);
    EXPECT_FALSE(IsWindowEnabled(d->QtyInput->Window));  // no quantities
    SetFocus(d->SumInput->Window);
    d->SumInput->SelectAll();
    Type("700");
    // The keys arrive through the message queue, so the field is polled until it holds them before
    // Return is pressed. The typed 700 is in whole units, which makes 70000 kopecks; on the credit
    // side that is stored as -70000.
    ASSERT_TRUE(PumpUntil([&] { return Value<Kopecks>(d->SumInput) == 70000; }));
    SaveWindowShot("ost-editor", d->Window);
    Press(VK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return !d->Window; }));
  });
  EXPECT_TRUE(changed);
  EXPECT_EQ(r.balance->Sum, -70000);
}

TEST(OstEditorDialog, QuantityAtAFixedPriceGivesTheSum) {
  OstRecords r(1 | sfQuantity, 1000, 4, 1, 2.5);
  bool changed = RunEditor(r, false, [](TOstEditDialog* d) {
    EXPECT_DOUBLE_EQ(Value<double>(d->PriceInput), 2.5);
    SetFocus(d->QtyInput->Window);
    d->QtyInput->SelectAll();
    Type("6");
    // The sum follows the quantity while typing: 6 at 2.5 is 15.00, or 1500 kopecks, where the
    // record began with 4 at 2.5, or 1000.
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

// Return still closes a read-only dialog, but the editor answers that nothing changed and the
// record keeps its signed sum.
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

}  // namespace

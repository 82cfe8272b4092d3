// The price-change question on the screen, driven by keys: the choice, the
// warnings before sums or quantities are lost, and what the entries become.
// With TRW_SHOT_DIR set, the dialog is saved there as price-change.bmp.
#include "datawin/accounting/PriceChange.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>

#include "FixedPriceTest.h"
#include "KeyDrive.h"
#include "ModalScript.h"
#include "datawin/accounting/ChartMaintDialogs.h"
#include "winframe/Shot.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiValueBox.h"

namespace {

// Works each dialog of type D that opens as the user would; the boxes take
// the given answers in turn, then their default buttons.
template <class D>
void DriveDialogs(TModalRecorder& script, const std::function<void(D*)>& drive, int* driven,
                  std::deque<int> boxAnswers = {}) {
  script.onShow = [&script, drive, driven, boxAnswers](const TModalRequest& request) mutable {
    if (request.kind == TModalKind::Box && !boxAnswers.empty()) {
      script.Push(boxAnswers.front());
      boxAnswers.pop_front();
    }
    auto* d = dynamic_cast<D*>(static_cast<TUiObject*>(request.dialog));
    if (!d) return;
    ASSERT_TRUE(d->OpenForScript());
    SetForegroundWindow(d->Window);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() != nullptr; }));
    drive(d);
    ++*driven;
  };
}

using PriceChangeTest = fixedprice::FixedPriceTest;
using fixedprice::TAmounts;

TEST_F(PriceChangeTest, EnterTakesNewSumsFromTheQuantities) {
  Append(Day(1), {{"41", "60", 100, 0, 4}, {"62", "51", 30}});
  TModalRecorder script;
  int driven = 0;
  DriveDialogs<TPriceChangeDialog>(script, [](TPriceChangeDialog* d) {
    EXPECT_EQ(d->Choice->GetData(), 0);
    SaveWindowShot("price-change", d->Window);
    Press(VK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return !d->Window; }));
  }, &driven);
  EXPECT_TRUE(RunPriceChangeDialog(nullptr, PlScetDb, HozOpDb, account.get()));
  EXPECT_EQ(driven, 1);
  EXPECT_EQ(Amounts(), (TAmounts{{938, 4}, {30, 0}}));
  EXPECT_EQ(Read(ProvRows()[0].operNumb)->AllSum, 968);
}

TEST_F(PriceChangeTest, QuantitiesAtAZeroPriceAreZeroedOnlyAfterYes) {
  Append(Day(1), {{"41", "60", 100, 0, 4}});
  account->FixedPrice = 0;
  TModalRecorder script;
  int driven = 0;
  // The second item, then OK; No to the question shows the choice again.
  DriveDialogs<TPriceChangeDialog>(script, [](TPriceChangeDialog* d) {
    SetFocus(d->Choice->Items[0]->Window);
    Press(VK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return d->Choice->GetData() == 1; }));
    Press(VK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return !d->Window; }));
  }, &driven, {IDNO, IDYES});
  EXPECT_TRUE(RunPriceChangeDialog(nullptr, PlScetDb, HozOpDb, account.get()));
  EXPECT_EQ(driven, 2);
  int boxes = 0;
  for (const auto& r : script.Shown()) boxes += r.kind == TModalKind::Box;
  EXPECT_EQ(boxes, 2);
  EXPECT_EQ(Amounts(), (TAmounts{{100, 0}}));
}

TEST_F(PriceChangeTest, EscapeChangesNothingAndNoEntriesAskNothing) {
  Append(Day(1), {{"41", "60", 100, 0, 4}});
  {
    TModalRecorder script;
    int driven = 0;
    DriveDialogs<TPriceChangeDialog>(script, [](TPriceChangeDialog* d) {
      Press(VK_ESCAPE);
      EXPECT_TRUE(PumpUntil([&] { return !d->Window; }));
    }, &driven);
    EXPECT_FALSE(RunPriceChangeDialog(nullptr, PlScetDb, HozOpDb, account.get()));
    EXPECT_EQ(driven, 1);
  }
  EXPECT_EQ(Amounts(), (TAmounts{{100, 4}}));
  TModalRecorder quiet;
  std::unique_ptr<TScetRec> unused(NewScetRec(PStr("43"), 1 | sfQuantity, PStr("unused")));
  unused->PriceKind = 1;
  unused->FixedPrice = 3;
  EXPECT_TRUE(RunPriceChangeDialog(nullptr, PlScetDb, HozOpDb, unused.get()));
  EXPECT_TRUE(quiet.Shown().empty());
}

TEST_F(PriceChangeTest, EntriesMoveToTheTypedAccount) {
  Append(Day(1), {{"60", "51", 100}, {"62", "60", 50}});
  TModalRecorder script;
  int driven = 0;
  DriveDialogs<TScetRangeDialog>(script, [](TScetRangeDialog* d) {
    // The source is fixed; OK waits for a target other than the source.
    EXPECT_FALSE(IsWindowEnabled(d->SourceInput->Window));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d->Window, IDOK)));
    SetFocus(d->TargetInput->Window);
    Type("50");
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(d->Window, IDOK)) != 0; }));
    SaveWindowShot("move-entries", d->Window);
    Press(VK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return !d->Window; }));
  }, &driven);
  PStr source("60"), target;
  EXPECT_TRUE(MoveProvToScet(nullptr, PlScetDb, HozOpDb, source, target, true, false));
  EXPECT_EQ(driven, 1);
  EXPECT_EQ(std::string(target.View()), "50");
  auto rows = ProvRows();
  EXPECT_EQ(rows[0].debit, "50");
  EXPECT_EQ(rows[1].credit, "50");
}

}  // namespace

// Journal-order forms: the default forms of the kinds, the report definition
// a form makes, and the checks a form passes as the list file is read.
#include <gtest/gtest.h>

#include "ConfigFixture.h"
#include "accounting/ZofForm.h"
#include "core/PendingWarnings.h"
#include "core/Text1251.h"

using namespace cfgtest;

namespace {

class ZofFormTest : public ConfigTest {
 protected:
  // The form makers are registered between DoneDataPaths and InitDataPaths, so the new set-up
  // already runs with them and the list can hold real TZofForm objects.
  void SetUp() override {
    ConfigTest::SetUp();
    DoneDataPaths();
    TConfigObjectMakers makers = TestMakers();
    SetZofFormMakers(makers);
    SetConfigObjectMakers(makers);
    ASSERT_TRUE(InitDataPaths());
  }
  // Returns the inserted form so a test can adjust its fields in place; the pointer must not be
  // used after FreeAll. EXPECT is used because a fatal ASSERT cannot appear in a function that
  // returns a value.
  TZofForm* Add(const char* name, const char* accounts) {
    auto* form = new TZofForm(0);
    form->Name = PStr(name);
    form->Accounts = PStr(accounts);
    EXPECT_TRUE(ZofFormList->Insert(form));
    return form;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int i = 0; i < ZofFormList->Count; ++i) out.emplace_back(static_cast<TZofForm*>(ZofFormList->At(i))->Name.View());
    return out;
  }
  std::vector<std::string> Warnings() {
    std::vector<std::string> out;
    for (int i = 0; i < PendingWarningCount(); ++i) {
      PStr t;
      PendingWarningText(i, t);
      out.emplace_back(t.View());
    }
    return out;
  }
};

TEST_F(ZofFormTest, DefaultFormsAndTheDefinitionTheyMake) {
  TZofForm* ledger = ZofDefaultForm(kFormLedger);
  ASSERT_TRUE(ledger);
  EXPECT_EQ(ledger->Name.View(), "Главная книга"_ru);
  EXPECT_EQ(ledger->Options, 103);
  EXPECT_EQ(ledger->Detail, 4);
  EXPECT_EQ(ZofDefaultForm(kFormChess)->Options, 4163);
  EXPECT_EQ(ZofDefaultForm(5), nullptr);
  SetSettingsWord(ReportingBlock, kReportPeriodStartByte, 100);
  SetSettingsWord(ReportingBlock, kReportPeriodEndByte, 131);
  SetSettingsWord(ReportingBlock, kReportFlagsByte, 0x4002);
  ledger->Accounts = PStr("51");
  ledger->MaxCorrOrder = 3;
  TScetReportDef def;
  // The definition combines the form with the reporting settings. The stored dates 100 and 131
  // pass through unchanged, MaxCorrOrder 3 becomes CorrLevel 2, and the flags word 0x4002 gives
  // NamesMode 2, without its high bit.
  MakeScetReportDef(ledger, def);
  EXPECT_EQ(def.Accounts.View(), "51");
  EXPECT_EQ(def.PeriodStart, 100);
  EXPECT_EQ(def.PeriodEnd, 131);
  EXPECT_EQ(def.CorrLevel, 2);
  EXPECT_EQ(def.SubLevel, 1);
  EXPECT_EQ(def.Kind, kFormLedger);
  EXPECT_EQ(def.NamesMode, 2);
  EXPECT_TRUE(def.Breakdown.Len() == 0 && !def.Frozen && !def.ClearFilterOnClose);
}

// Unsound forms are named and left out; the sound ones load, all fields kept.
TEST_F(ZofFormTest, UnsoundFormsAreRefusedByNameAndTheOthersLoad) {
  TZofForm* sound = Add("A", "60;62*");
  sound->Detail = 7;
  sound->Options = zoDebitTotal | zoBalances | zoByRows;
  sound->MaxSubOrder = 10;
  Add("B", "51")->Detail = 9;
  Add("C", "60\x01")->Options = 0x0100;
  Add("D", "")->Kind = 9;
  // A lone "*" is a sound account list, so E loads next to A.
  Add("E", "*");
  Add("F", "10")->MaxCorrOrder = 0;
  ZofFormList->Changed = true;
  // Saving does not filter: the unsound forms reach the file too, and the check acts when they are
  // read back.
  ASSERT_TRUE(SaveZofList());
  ZofFormList->FreeAll();
  // Cleared so that the count below covers only warnings raised by this load.
  DiscardPendingWarnings();
  // Refused forms do not make the load fail; it still returns true.
  ASSERT_TRUE(LoadZofList());
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "E"}));
  auto* a = static_cast<TZofForm*>(ZofFormList->At(0));
  EXPECT_EQ(a->Accounts.View(), "60;62*");
  EXPECT_EQ(a->Detail, 7);
  EXPECT_EQ(a->Options, zoDebitTotal | zoBalances | zoByRows);
  EXPECT_EQ(a->MaxSubOrder, 10);
  std::vector<std::string> warnings = Warnings();
  // Must be fatal, because the loop picks the expected name from "BCDF" by index and a longer list
  // would run past its letters.
  ASSERT_EQ(warnings.size(), 4u);
  for (size_t i = 0; i < warnings.size(); ++i)
    EXPECT_NE(warnings[i].find(std::string("\"") + "BCDF"[i] + "\""), std::string::npos) << warnings[i];
}

}  // namespace

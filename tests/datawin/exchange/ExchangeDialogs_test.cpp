// The exchange and merge dialogs on the screen, driven by real keys and
// clicks while the modal seam holds them open. With TRW_SHOT_DIR set, the
// options dialog is saved there as exchange-options.bmp.
#include "datawin/exchange/ExchangeDialogs.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "ModalScript.h"
#include "ShpTest.h"
#include "accounting/PlOst.h"
#include "datawin/accounting/ChartMaintDialogs.h"
#include "winframe/TUiAccountInput.h"
#include "core/UiText.h"
#include "datawin/database/LoginDialog.h"
#include "tables/FrameFixture.h"
#include "winframe/Shot.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiValueBox.h"

namespace {

void TypeKeys(const std::string& text) {
  for (char c : text) PressKeys({WORD(std::toupper(static_cast<unsigned char>(c)))});
  PumpMessagesNow();
}

void TypeInto(TUiInputLine* field, const std::string& text) {
  ASSERT_TRUE(field && field->Window);
  SetFocus(field->Window);
  SendMessageA(field->Window, EM_SETSEL, 0, -1);
  TypeKeys(text);
}

void Click(HWND button) {
  SendMessageA(button, BM_CLICK, 0, 0);
  PumpMessagesNow();
}

void Click(TUiDialog* d, int command) {
  TUiButton* b = d->ButtonOfCommand(command);
  ASSERT_TRUE(b && b->Window) << command;
  Click(b->Window);
}

bool Gone(TUiDialog* d) {
  for (int i = 0; i < 100 && d->Window; ++i) PumpMessagesNow();
  return !d->Window;
}

std::string BoxText(const TModalRecorder& r) {
  std::string out;
  for (const TModalRequest& q : r.Shown())
    if (q.kind == TModalKind::Box) out += q.text + "\n";
  return out;
}

// Drives each dialog of type D that opens with drive(d); boxes get their default.
template <class D>
void DriveDialogs(TModalRecorder& script, std::function<void(D*)> drive) {
  script.onShow = [drive](const TModalRequest& request) {
    if (request.kind != TModalKind::Dialog) return;
    auto* d = dynamic_cast<D*>(static_cast<TUiObject*>(request.dialog));
    if (!d) return;
    ASSERT_TRUE(d->OpenForScript());
    SetForegroundWindow(d->Window);
    PumpMessagesNow();
    drive(d);
  };
}

std::string Shown(TUiValueBox* box) {
  char text[256] = {};
  if (box->Inner && box->Inner->Window) GetWindowTextA(box->Inner->Window, text, sizeof text);
  return text;
}

PStr Scrambled(const char* typed) {
  PStr out;
  ScrambleExchangePassword(typed, out);
  return out;
}

TEST(ExchangeDialogs, PasswordAllowsThreeTries) {
  PStr stored = Scrambled("abc");
  {
    TModalRecorder script;
    DriveDialogs<TPasswordDialog>(script, [](TPasswordDialog* d) {
      TypeInto(d->Input, "abd");
      PressKeys({VK_RETURN});
      PumpMessagesNow();
      EXPECT_TRUE(d->Window);  // a wrong password keeps the dialog
      TypeInto(d->Input, "abc");
      PressKeys({VK_RETURN});
      EXPECT_TRUE(Gone(d));
    });
    EXPECT_TRUE(RunPasswordDialog("f.shp", stored));
    EXPECT_NE(BoxText(script).find(trw::UiText(14772)), std::string::npos);
  }
  {
    TModalRecorder script;
    DriveDialogs<TPasswordDialog>(script, [](TPasswordDialog* d) {
      for (int i = 0; i < 3 && d->Window; ++i) {
        TypeInto(d->Input, "abx");
        PressKeys({VK_RETURN});
        PumpMessagesNow();
      }
      EXPECT_TRUE(Gone(d));
    });
    EXPECT_FALSE(RunPasswordDialog("f.shp", stored));
  }
  // A file without a password asks nothing.
  TModalRecorder none;
  EXPECT_TRUE(RunPasswordDialog("f.shp", PStr()));
  EXPECT_TRUE(none.Shown().empty());
}

TEST(ExchangeDialogs, OptionsSetCodePageAndPassword) {
  TExchangeOptions options;
  TModalRecorder script;
  script.onShow = [](const TModalRequest& request) {
    if (request.kind != TModalKind::Dialog) return;
    auto* object = static_cast<TUiObject*>(request.dialog);
    if (auto* change = dynamic_cast<TChangePasswordDialog*>(object)) {
      ASSERT_TRUE(change->OpenForScript());
      SetForegroundWindow(change->Window);
      PumpMessagesNow();
      TypeInto(change->NewInput, "xy");
      TypeInto(change->RepeatInput, "xy");
      Click(change, IDOK);
      EXPECT_TRUE(Gone(change));
    } else if (auto* d = dynamic_cast<TExchangeOptionsDialog*>(object)) {
      ASSERT_TRUE(d->OpenForScript());
      SetForegroundWindow(d->Window);
      PumpMessagesNow();
      EXPECT_EQ(Shown(d->PasswordBox), trw::UiText(14314));
      Click(d->CodePage->Items[1]->Window);
      Click(d, 3545);
      EXPECT_EQ(Shown(d->PasswordBox), trw::UiText(14317));
      SaveWindowShot("exchange-options", d->Window);
      Click(d, IDOK);
      EXPECT_TRUE(Gone(d));
    }
  };
  EXPECT_TRUE(RunExchangeOptionsDialog(options, "C:\\DATA\\FILE.SHP"));
  EXPECT_TRUE(options.Dos866);
  EXPECT_TRUE(options.HasPassword);
  EXPECT_EQ(options.Password, Scrambled("xy"));
}

TEST(ExchangeDialogs, MergeOptionsGiveTheMode) {
  TModalRecorder script;
  DriveDialogs<TMergeOptionsDialog>(script, [](TMergeOptionsDialog* d) {
    HWND byId = d->Checks->Items[0]->Window, overwrite = d->Checks->Items[1]->Window;
    EXPECT_TRUE(IsWindowEnabled(byId));
    EXPECT_FALSE(IsWindowEnabled(overwrite));
    Click(byId);
    EXPECT_TRUE(IsWindowEnabled(overwrite));
    Click(overwrite);
    Click(d, IDOK);
    EXPECT_TRUE(Gone(d));
  });
  EXPECT_EQ(RunMergeOptionsDialog(2), 4);
  // Without new-only the boxes are off, whatever they hold.
  TModalRecorder again;
  DriveDialogs<TMergeOptionsDialog>(again, [](TMergeOptionsDialog* d) {
    Click(d->Kind->Items[0]->Window);
    EXPECT_FALSE(IsWindowEnabled(d->Checks->Items[0]->Window));
    Click(d, IDOK);
    EXPECT_TRUE(Gone(d));
  });
  EXPECT_EQ(RunMergeOptionsDialog(4), 1);
}

// An entry the file does not resolve takes the account the user chooses; the
// side the file resolved stays fixed.
class ScetPairTest : public exchtest::ShpTest {};

TEST_F(ScetPairTest, UnresolvedEntryTakesTheChosenAccount) {
  exchtest::SaveUnresolvedEntryFile(Path("pair.shp"), Day(2));
  InstallExchangeDialogs();
  TModalRecorder script({IDYES});
  DriveDialogs<TScetPairDialog>(script, [](TScetPairDialog* d) {
    EXPECT_TRUE(IsWindowEnabled(d->DebitInput->Window));
    EXPECT_FALSE(IsWindowEnabled(d->CreditInput->Window));
    TypeInto(d->DebitInput, "99");  // no such account: the dialog stays
    Click(d, IDOK);
    EXPECT_TRUE(d->Window);
    TypeInto(d->DebitInput, "50");
    Click(d, IDOK);
    EXPECT_TRUE(Gone(d));
  });
  ASSERT_TRUE(ReadShpFile(PlScetDb, HozOpDb, Path("pair.shp"), true, true));
  auto rows = ProvRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].debit, "50");
  EXPECT_EQ(rows[0].credit, "51");
}

// The first sub-account of an account with an entry and an initial balance:
// the program's questions move the entry and the balance to it.
class ChartQuestionsTest : public exchangetest::ExchangeTest {
 protected:
  void TearDown() override {
    SetChartHooks({});
    ExchangeTest::TearDown();
  }
};

TEST_F(ChartQuestionsTest, TheGroupsEntryAndBalanceMoveToTheNewSubAccount) {
  Append(Day(1), {{"60", "51", 100}});
  {
    std::unique_ptr<TScetRec> group(FindScet(PStr("60")));
    ASSERT_TRUE(group && PutScetOst(group.get(), {5000, 0}, false));
  }
  InstallExchangeDialogs();
  InstallChartQuestions();
  std::vector<int> modes;
  TModalRecorder script({IDYES});
  DriveDialogs<TScetRangeDialog>(script, [&modes](TScetRangeDialog* d) {
    modes.push_back(d->Mode);
    if (d->Mode == 0) {
      // Only an account without sub-accounts is offered: the new one.
      ASSERT_TRUE(d->TargetInput && d->TargetInput->Window);
      char offered[64] = {};
      GetWindowTextA(d->TargetInput->Window, offered, sizeof offered);
      EXPECT_STREQ(offered, "60/1");
    }
    Click(d, d->Mode == 0 ? IDOK : IDYES);
    EXPECT_TRUE(Gone(d));
  });
  std::unique_ptr<TScetRec> sub(NewScetRec(PStr("60/1"), 1, PStr("sub")));
  ASSERT_EQ(PlScetDb->Insert(sub.get()), 0);
  EXPECT_EQ(modes, (std::vector<int>{0, 1}));  // the entries first, then the balance
  EXPECT_EQ(BoxText(script), "");
  auto rows = ProvRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].debit, "60/1");
  std::unique_ptr<TScetRec> group(FindScet(PStr("60"))), moved(FindScet(PStr("60/1")));
  ASSERT_TRUE(group && moved);
  EXPECT_FALSE(HasOst(group.get()));
  EXPECT_EQ(GetOstSum(moved.get()), 5000);
}

TEST_F(ChartQuestionsTest, AnExportAsksNothingAboutEntriesOnGroups) {
  Append(Day(1), {{"60", "51", 100}});
  {
    TQuietChart quiet;
    std::unique_ptr<TScetRec> sub(NewScetRec(PStr("60/1"), 1, PStr("sub")));
    ASSERT_EQ(PlScetDb->Insert(sub.get()), 0);
  }
  InstallExchangeDialogs();
  InstallChartQuestions();
  {
    TModalRecorder script;
    ASSERT_TRUE(WriteShpV8(Path("group.shp"), false));
    EXPECT_TRUE(script.Shown().empty());
  }
  // Outside an export the same walk offers the entry a new place.
  TModalRecorder script({IDCANCEL});
  EXPECT_TRUE(RecalcGroupFlags(true));
  EXPECT_EQ(script.Shown().size(), 1u);
  EXPECT_EQ(ProvRows()[0].debit, "60");
}

// The question where entries go takes no empty target, whichever way OK is
// pressed: the button shows disabled, and a click, Enter or a command with
// its id leave the dialog open. A damaged file's group with nothing below it
// is refused without the question.
TEST_F(ChartQuestionsTest, TheMoveQuestionTakesNoEmptyTarget) {
  struct Way {
    const char* name;
    void (*press)(TScetRangeDialog* d);
  } ways[] = {
      {"click", [](TScetRangeDialog* d) { Click(d, IDOK); }},
      {"enter", [](TScetRangeDialog* d) {
         SetFocus(d->TargetInput->Window);
         PressKeys({VK_RETURN});
         PumpMessagesNow();
       }},
      {"command", [](TScetRangeDialog* d) {
         PostMessageA(d->Window, WM_COMMAND, IDOK, 0);
         PumpMessagesNow();
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    TModalRecorder script;
    DriveDialogs<TScetRangeDialog>(script, [&way](TScetRangeDialog* d) {
      TUiButton* ok = d->ButtonOfCommand(IDOK);
      ASSERT_TRUE(ok && ok->Window);
      EXPECT_FALSE(IsWindowEnabled(ok->Window));
      way.press(d);
      for (int i = 0; i < 20; ++i) PumpMessagesNow();
      ASSERT_TRUE(d->Window) << "an empty target was taken";
      TypeInto(d->TargetInput, "51");
      EXPECT_TRUE(IsWindowEnabled(ok->Window));
      Click(d, IDOK);
      EXPECT_TRUE(Gone(d));
    });
    PStr source("60"), target;
    ASSERT_TRUE(AskMoveTarget(nullptr, source, target, true, true));
    EXPECT_EQ(std::string(target.View()), "51");
  }
  // The review of a load never asks with nothing to offer.
  InstallExchangeDialogs();
  exchtest::TBytes b;
  b.header(TShpVersion::V85).headRec(Day(2), Day(2), 0).u32(0).u32(2);
  b.pstr("name 50").pstr("50").u16(12).u16(1).i64(0).u16(2);
  b.pstr("name 60").pstr("60").u16(12).u16(1 | sfGroup).i64(0).u16(2);
  b.u32(1).pstr("op").u16(Day(2)).pstr("").u16(3).u8(0).u16(1).u32(2).u32(1).i64(700).u16(2);
  b.Save(Path("group.shp"));
  int dialogs = 0;
  TModalRecorder script;
  DriveDialogs<TScetRangeDialog>(script, [&dialogs](TScetRangeDialog* d) {
    ++dialogs;
    Click(d, IDCANCEL);
  });
  EXPECT_FALSE(ReadShpFile(PlScetDb, HozOpDb, Path("group.shp"), true, true));
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(script.Shown().size(), 1u) << BoxText(script);
}

}  // namespace

// The user list on a page, driven by real keys: it lists the users in table
// order, F7 adds one through the user dialog, Delete asks and removes one
// (never the Administrator), the user dialog pages through the list, and
// without the right to the user list it does not open. With TRW_SHOT_DIR set,
// the page is saved as userlist.bmp and the user dialog as userdialog.bmp.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ModalScript.h"
#include "UsersFixture.h"
#include "core/Text1251.h"
#include "tables/FramePage.h"
#include "datawin/database/UserDialog.h"
#include "datawin/database/UserList.h"
#include "tables/TRecordDialog.h"
#include "winframe/Shot.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiNumberInput.h"

using namespace dbtest;

namespace {

void Pump() { PumpMessagesNow(); }

void Press(WORD vk) {
  INPUT in[2] = {};
  for (int i = 0; i < 2; ++i) {
    in[i].type = INPUT_KEYBOARD;
    in[i].ki.wVk = vk;
    in[i].ki.dwFlags = (i ? KEYEVENTF_KEYUP : 0) | (vk == VK_DELETE ? KEYEVENTF_EXTENDEDKEY : 0);
  }
  SendInput(2, in, sizeof in[0]);
  Pump();
}

// The settings page: the list and a field after it.
class UserPage : public TFramePage<TUserListFrame> {
 public:
  UserPage() : TFramePage("Пользователи"_ru, false, 0x40) {}
  TUserListFrame* MakeFrame() override { return NewUserListFrame(this); }
};

std::vector<std::string> Names(TUserListWindow* list) {
  std::vector<std::string> names;
  for (auto& u : list->Users) names.emplace_back(u->Name.View());
  return names;
}

std::string Cell(TUserListWindow* list, int column, int row) {
  PStr t;
  list->CellTextAt(column, row, t);
  return std::string(t.View());
}

class UserListTest : public UsersTest {};

TEST_F(UserListTest, TheListAddsAndRemovesUsers) {
  AddUser("Петров"_ru, "", 0, 2);
  UserDb->Close();  // the list opens the table itself
  TModalRecorder script;
  bool ran = false;
  std::vector<std::string> boxes;
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind == TModalKind::Box) {
      boxes.push_back(r.text);
      return;
    }
    if (auto user = dynamic_cast<TUserDialog*>(static_cast<TUiObject*>(r.dialog))) {
      ASSERT_TRUE(user->OpenForScript());
      EXPECT_EQ(r.caption, UiText(18509));
      user->NameInput->SetText(PStr("Сидоров"_ru));
      SendMessageA(GetDlgItem(user->Window, IDOK), BM_CLICK, 0, 0);
      return;
    }
    auto page = dynamic_cast<UserPage*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(page && page->OpenForScript());
    ran = true;
    Pump();
    TUserListWindow* list = page->frame->List();
    ASSERT_EQ(Names(list), (std::vector<std::string>{UiText(18503), "Петров"_ru}));
    EXPECT_EQ(Cell(list, 0, kHeaderRow), UiText(18500));
    EXPECT_EQ(Cell(list, 2, kHeaderRow), UiText(18502));
    EXPECT_EQ(Cell(list, 0, 0), "99");
    EXPECT_EQ(Cell(list, 2, 0), UiText(18524));
    EXPECT_EQ(Cell(list, 0, 1), "2");

    SetFocus(list->Window);
    Pump();
    Press(VK_F7);  // a new user
    ASSERT_EQ(Names(list).size(), 3u);
    EXPECT_EQ(Names(list)[2], "Сидоров"_ru);
    EXPECT_EQ(Cell(list, 0, 2), "3");
    if (getenv("TRW_SHOT_DIR")) {
      list->MoveTo(1, 2);
      UpdateWindow(page->Window);
      RECT w;
      GetWindowRect(page->Window, &w);
      SaveScreenShot("userlist", w);
    }

    list->MoveTo(1, 0);
    Press(VK_DELETE);  // never the Administrator
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], UiText(18504));
    EXPECT_EQ(Names(list).size(), 3u);

    list->MoveTo(1, 2);
    script.Push(IDYES);
    Press(VK_DELETE);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].substr(0, UiText(18505).size()), UiText(18505));
    EXPECT_EQ(boxes[2], "Пользователь \"Сидоров\" удален"_ru);
    EXPECT_EQ(Names(list), (std::vector<std::string>{UiText(18503), "Петров"_ru}));

    SetFocus(list->Window);  // Tab leaves the list for the next field of the page
    Pump();
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), page->after->Window);
    SendMessageA(page->Window, WM_COMMAND, IDCANCEL, 0);
  };
  RunDialogAndFree(NewUiDialog<UserPage>(), nullptr);
  EXPECT_TRUE(ran);
  ASSERT_TRUE(UserDb->Open(true));
  EXPECT_EQ(Stored("Сидоров"_ru)->Name.Len(), 0);
}

std::string Text(TUiInputLine* input) {
  PStr t;
  input->GetText(t);
  return std::string(t.View());
}

void Click(TUiDialog* d, int command) {
  TUiButton* b = d->ButtonOfCommand(command);
  ASSERT_TRUE(b && b->Window) << command;
  SendMessageA(b->Window, BM_CLICK, 0, 0);
  Pump();
}

bool Enabled(TUiDialog* d, int command) {
  TUiButton* b = d->ButtonOfCommand(command);
  return b && b->Window && IsWindowEnabled(b->Window);
}

// Opened on a user of the list, the dialog pages through the list's users
// with PageDown and the buttons, storing the shown user before each move; a
// new user's "С&ледующий" stores him and starts the next one.
TEST_F(UserListTest, TheUserDialogPagesThroughTheList) {
  AddUser("Петров"_ru, "", 0, 2);
  AddUser("Сидоров"_ru, "", 0, 3);
  UserDb->Close();
  TModalRecorder script;
  int dialogs = 0;
  std::function<void(TUserDialog*)> play;
  script.onShow = [&](const TModalRequest& r) {
    if (auto user = dynamic_cast<TUserDialog*>(static_cast<TUiObject*>(r.dialog))) {
      ASSERT_TRUE(user->OpenForScript());
      Pump();
      ++dialogs;
      play(user);
      return;
    }
    auto page = dynamic_cast<UserPage*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(page && page->OpenForScript());
    Pump();
    TUserListWindow* list = page->frame->List();
    ASSERT_EQ(Names(list), (std::vector<std::string>{UiText(18503), "Петров"_ru, "Сидоров"_ru}));

    play = [&](TUserDialog* d) {
      EXPECT_EQ(Text(d->NameInput), "Петров"_ru);
      EXPECT_TRUE(IsWindowEnabled(d->NameInput->Window));
      EXPECT_TRUE(Enabled(d, CmdRecordFirst) && Enabled(d, CmdRecordNext));
      if (getenv("TRW_SHOT_DIR")) {
        UpdateWindow(d->Window);
        RECT w;
        GetWindowRect(d->Window, &w);
        SaveScreenShot("userdialog", w);
      }
      d->FullNameInput->SetText(PStr("Пётр Петров"_ru));
      d->NameInput->Focus();
      Press(VK_NEXT);  // stores Петров, shows Сидоров
      EXPECT_EQ(Text(d->NameInput), "Сидоров"_ru);
      EXPECT_FALSE(Enabled(d, CmdRecordNext) || Enabled(d, CmdRecordLast));
      EXPECT_TRUE(Enabled(d, CmdRecordPrevious));
      Click(d, CmdRecordFirst);  // the Administrator: only his password changes
      EXPECT_EQ(Text(d->NameInput), UiText(18503));
      EXPECT_FALSE(IsWindowEnabled(d->NameInput->Window));
      EXPECT_FALSE(Enabled(d, CmdRecordPrevious));
      Click(d, CmdRecordNext);
      EXPECT_EQ(Text(d->NameInput), "Петров"_ru);
      EXPECT_EQ(Text(d->FullNameInput), "Пётр Петров"_ru);
      EXPECT_TRUE(IsWindowEnabled(d->NameInput->Window));
      Click(d, CmdRecordLast);
      EXPECT_EQ(Text(d->NameInput), "Сидоров"_ru);
      char caption[128];
      GetWindowTextA(d->Window, caption, sizeof caption);
      EXPECT_EQ(std::string(caption), UiText(18510));
      d->FullNameInput->SetText(PStr("not kept"));
      Click(d, IDCANCEL);  // Cancel stores nothing
    };
    list->MoveTo(1, 1);
    SetFocus(list->Window);
    Pump();
    Press(VK_RETURN);
    EXPECT_EQ(dialogs, 1);

    play = [&](TUserDialog* d) {
      EXPECT_TRUE(d->IsNewRecord());
      EXPECT_EQ(Text(d->WorkPlaceInput), "4");
      d->NameInput->SetText(PStr("Иванов"_ru));
      Click(d, CmdRecordNextNew);  // stored; the next new one
      EXPECT_TRUE(d->IsNewRecord());
      EXPECT_EQ(Text(d->NameInput), "");
      EXPECT_EQ(Text(d->WorkPlaceInput), "5");
      d->NameInput->SetText(PStr("Козлов"_ru));
      Click(d, IDOK);
    };
    SetFocus(list->Window);
    Pump();
    Press(VK_F7);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(Names(list).size(), 5u);
    SendMessageA(page->Window, WM_COMMAND, IDCANCEL, 0);
  };
  RunDialogAndFree(NewUiDialog<UserPage>(), nullptr);
  ASSERT_TRUE(UserDb->Open(true));
  EXPECT_EQ(Stored("Петров"_ru)->FullName.View(), "Пётр Петров"_ru);
  EXPECT_EQ(Stored("Сидоров"_ru)->FullName.View(), "");
  EXPECT_EQ(Stored("Иванов"_ru)->WorkPlace, 4);
  EXPECT_EQ(Stored("Козлов"_ru)->WorkPlace, 5);
}

TEST_F(UserListTest, WithoutTheRightTheListDoesNotOpen) {
  AddUser("Петров"_ru, "", urReports, 2);
  Become("Петров"_ru);
  TModalRecorder script;
  auto page = new UserPage();
  ASSERT_TRUE(page->BuildControls());
  EXPECT_FALSE(page->frame->CreateHandle());
  EXPECT_EQ(page->frame->Status, UiStatusRefused);
  EXPECT_TRUE(script.Shown().empty());  // the menu command is refused before; nothing to say here
  TUiObject::Free(page);
}

}  // namespace

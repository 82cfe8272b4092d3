// The user list on a page, driven by real keys: it lists the users in table
// order, F7 adds one through the user dialog, Delete asks and removes one
// (never the Administrator), and without the right to the user list it does
// not open. With TRW_SHOT_DIR set, the page is saved as userlist.bmp.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ModalScript.h"
#include "UsersFixture.h"
#include "core/Text1251.h"
#include "database/dialogs/UserDialog.h"
#include "database/dialogs/UserList.h"
#include "winframe/Shot.h"
#include "winframe/TUiInputLine.h"

using namespace dbtest;

namespace {

void Pump() {
  for (int quiet = 0; quiet < 3;) {
    MSG msg;
    bool any = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      HWND active = GetActiveWindow();
      if (active && IsDialogMessageA(active, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    quiet = any ? 0 : quiet + 1;
    if (!any) MsgWaitForMultipleObjects(0, nullptr, FALSE, 15, QS_ALLINPUT);
  }
}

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
class UserPage : public TUiDialog {
 public:
  TUserListFrame* frame = nullptr;
  TUiInputLine* after = nullptr;
  UserPage() : TUiDialog(nullptr, "Пользователи"_ru, 1) {}
  bool BuildControls() override {
    frame = NewUserListFrame(this);
    if (!frame) return false;
    SIZE s = frame->GetEmbeddedSize(6);
    RECT cell = CellRect(2, 2, 1, 1, false);
    frame->X = cell.left;
    frame->Y = cell.top;
    frame->W = s.cx;
    frame->H = s.cy;
    AddControl(frame, nullptr);
    after = TUiInputLine::ConstructText(this, 2, 2 + (s.cy + LineHeight() - 1) / LineHeight() + 1, 10);
    return AddControl(after, nullptr) && AddStdButtons(0x40);
  }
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

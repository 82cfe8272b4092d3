// The folder chooser on the real system dialog: its layout, a folder picked in
// the list and taken with "Выбрать", Cancel, and a second call while it is
// open. The joining rule of the path field by cases. The program driven with
// real keys and clicks is in drive_folder.sh.
#include "tables/FolderDialog.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <string>
#include <thread>

#include "TestFolders.h"
#include "core/ModalSeam.h"
#include "core/Text1251.h"
#include "winframe/Shot.h"

namespace {

TEST(FolderDialog, ThePathFieldJoinsTheFolderAndTheSelectedName) {
  std::string long250 = "C:\\" + std::string(247, 'a');  // 250 characters
  const struct {
    std::string folder, item, shown;
  } cases[] = {
      {"C:\\data", "Beta", "C:\\data\\Beta"},
      {"C:\\", "Beta", "C:\\Beta"},            // no second backslash
      {"C:\\data", "", "C:\\data"},            // nothing selected: the folder itself
      {"", "Beta", "Beta"},
      {long250, "12345678", long250 + "\\12345678"},   // 259 characters
      {long250, "123456789", long250},                 // 260 would pass the limit
  };
  for (auto& c : cases) EXPECT_EQ(ChosenFolderPath(c.folder, c.item), c.shown) << c.folder << " + " << c.item;
}

TEST(FolderDialog, TheSeamAnswersForTheUser) {
  std::string offered, folder = "x";
  SetModalScript([&](const TModalRequest& r) {
    EXPECT_EQ(r.kind, TModalKind::FolderDialog);
    auto* choice = static_cast<TFolderChoice*>(r.dialog);
    offered = choice->folder;
    choice->folder = "C:\\chosen";
    return IDOK;
  });
  SelectFolderDialog(nullptr, "t", "C:\\start", folder);
  EXPECT_EQ(offered, "C:\\start");
  EXPECT_EQ(folder, "C:\\chosen");
  SetModalScript([](const TModalRequest&) { return IDCANCEL; });
  SelectFolderDialog(nullptr, "t", "C:\\start", folder);
  EXPECT_EQ(folder, "");
  SetModalScript({});
}

// The real dialog, worked from a second thread by messages as the controls
// would get them from the user.
class RealFolderDialog : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    _putenv("TRW_NO_MODAL_UI=");
    dir = trwtest::FreshTempFolder("trwfolders");
    CreateDirectoryA((dir + "\\Alpha").c_str(), nullptr);
    CreateDirectoryA((dir + "\\Beta").c_str(), nullptr);
    CloseHandle(CreateFileA((dir + "\\file.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  }
  void TearDown() override {
    _putenv("TRW_NO_MODAL_UI=1");
    trwtest::RemoveTree(dir);
  }
  static HWND AwaitDialog(const char* caption) {
    for (int i = 0; i < 300; ++i, Sleep(100))
      if (HWND d = FindWindowA("#32770", caption); d && IsWindowVisible(d)) return d;
    return nullptr;
  }
  // The folder list, once it shows its items.
  static HWND ListOf(HWND dialog) {
    for (int i = 0; i < 100; ++i, Sleep(100)) {
      HWND view = GetDlgItem(dialog, 1121);
      HWND list = view ? GetWindow(view, GW_CHILD) : nullptr;
      if (list && SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) > 0) return list;
    }
    return nullptr;
  }
  static std::string ItemText(HWND list, int i) {
    char text[MAX_PATH] = "";
    LVITEMA li{};
    li.pszText = text;
    li.cchTextMax = MAX_PATH;
    SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(i), LPARAM(&li));
    return text;
  }
  static std::string FieldText(HWND dialog) {
    char text[MAX_PATH] = "";
    GetDlgItemTextA(dialog, 2311, text, MAX_PATH);
    return text;
  }
};

std::atomic<int> gSecondCalls{0};
std::string gSecondAnswer = "unset";

TEST_F(RealFolderDialog, AFolderPickedInTheListIsTakenByChoose) {
  std::string items, shownAfterSelect, shownAtStart;
  bool layoutOk = false, hidden = false, readOnly = false;
  std::thread user([&] {
    HWND d = AwaitDialog("Folder test");
    if (!d) return;
    HWND list = ListOf(d);
    if (!list) {
      PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    Sleep(300);
    shownAtStart = FieldText(d);
    int beta = -1, n = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      std::string t = ItemText(list, i);
      items += t + ";";
      if (t == "Beta") beta = i;
    }
    hidden = !IsWindowVisible(GetDlgItem(d, 1152)) && !IsWindowVisible(GetDlgItem(d, 1136)) &&
             !IsWindowVisible(GetDlgItem(d, 1090)) && !IsWindowVisible(GetDlgItem(d, 1089));
    HWND path = GetDlgItem(d, 2311), choose = GetDlgItem(d, 5464), ok = GetDlgItem(d, IDOK),
         cancel = GetDlgItem(d, IDCANCEL);
    readOnly = path && (GetWindowLongA(path, GWL_STYLE) & ES_READONLY);
    RECT client, rp{}, rc{}, ro{}, rk{}, rl{};
    GetClientRect(d, &client);
    auto at = [&](HWND h, RECT& r) {
      GetWindowRect(h, &r);
      MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
    };
    at(path, rp), at(choose, rc), at(ok, ro), at(cancel, rk), at(GetDlgItem(d, 1121), rl);
    // A column of OK, Cancel and "Выбрать" right of the list; the field below it; all inside.
    layoutOk = rc.left == ro.left && rk.left == ro.left && ro.top < rk.top && rk.bottom <= rc.top &&
               ro.left > rl.right && rp.top >= rl.bottom && rp.bottom <= client.bottom &&
               rc.right <= client.right && rp.right <= client.right && rc.right - rc.left == ro.right - ro.left;
    if (beta >= 0) {
      LVITEMA li{};
      li.stateMask = li.state = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessageA(list, LVM_SETITEMSTATE, WPARAM(beta), LPARAM(&li));
    }
    Sleep(500);
    shownAfterSelect = FieldText(d);
    RECT r;
    GetWindowRect(d, &r);
    SaveScreenShot("folder_dialog", r);
    PostMessageA(choose, BM_CLICK, 0, 0);
  });
  std::string folder = "unset";
  SelectFolderDialog(nullptr, "Folder test", dir, folder);
  user.join();
  EXPECT_EQ(items.find("file.txt"), std::string::npos) << items;
  EXPECT_NE(items.find("Alpha;"), std::string::npos) << items;
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(readOnly);
  EXPECT_TRUE(layoutOk);
  EXPECT_EQ(shownAfterSelect, dir + "\\Beta");
  EXPECT_EQ(folder, dir + "\\Beta");
}

TEST_F(RealFolderDialog, CancelAndASecondCallAnswerEmpty) {
  gSecondCalls = 0;
  gSecondAnswer = "unset";
  // The second call comes from the dialog's own message loop, as a timer's
  // handler or a hook would make it.
  UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
    if (!FindWindowA("#32770", "Second test") || gSecondCalls++) return;
    std::string folder = "unset";
    SelectFolderDialog(nullptr, "Another", "C:\\", folder);
    gSecondAnswer = folder;
  });
  std::atomic<bool> another{false};
  std::thread user([&] {
    HWND d = AwaitDialog("Second test");
    if (!d) return;
    for (int i = 0; i < 50 && !gSecondCalls; ++i) Sleep(100);
    Sleep(300);
    another = FindWindowA("#32770", "Another") != nullptr;
    PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
  });
  std::string folder = "unset";
  SelectFolderDialog(nullptr, "Second test", dir, folder);
  user.join();
  KillTimer(nullptr, timer);
  EXPECT_EQ(folder, "");
  EXPECT_GE(gSecondCalls.load(), 1);
  EXPECT_EQ(gSecondAnswer, "");
  EXPECT_FALSE(another);
}

}  // namespace

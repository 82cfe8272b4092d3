// The login and user dialogs on the screen, driven by keys typed as a user
// would type them (injected into the system's input queue) while the modal seam
// holds the dialog open. With TRW_SHOT_DIR set, the screen is saved there as
// login.bmp while the login shows a typed name and password, and as user.bmp
// with a filled user dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "KeyDrive.h"
#include "ModalScript.h"
#include "UsersFixture.h"
#include "core/Text1251.h"
#include "winframe/Shot.h"
#include "datawin/database/LoginDialog.h"
#include "database/PasswordHash.h"
#include "datawin/database/UserDialog.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiNumberInput.h"

using namespace dbtest;

namespace {

// Returns what the field holds now as a std::string, so a PumpUntil condition can call it again
// and again and compare it with a literal.
std::string Text(TUiInputLine* input) {
  PStr text;
  input->GetText(text);
  return std::string(text.View());
}

// GetFocus sees only windows of the calling thread, so this works because the handlers run on the
// thread that owns the dialog. It gives null while another program's window has the focus.
HWND Focused() { return GetFocus(); }

// The screen as a 24-bit bitmap file.
void SaveScreen(const std::string& path) {
  // The copy goes from the screen to a memory bitmap whose pixels can be read through a pointer,
  // and from there to the file. Whatever covers the dialog at that moment is in the picture too.
  HDC screen = GetDC(nullptr);
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  // A positive height makes the rows run from the bottom up, which is also the order of a bitmap
  // file, so the pixels can be written in one piece without turning them over.
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  // GDI may hold drawing calls back in a batch. They must be finished before the pixels are read
  // directly through the pointer, or the file could get an empty picture.
  GdiFlush();
  // Each row is padded to a multiple of four bytes. A width of 1366 gives 4098 bytes of colour,
  // and (4098 + 3) / 4 * 4 makes that 4100.
  DWORD stride = ((w * 3 + 3) / 4) * 4, size = stride * h;
  BITMAPFILEHEADER file{};
  // The two letters "BM" that begin a bitmap file, as a little-endian word.
  file.bfType = 0x4D42;
  // The pixels follow the two headers directly, 14 + 40 = 54 bytes in, because a 24-bit bitmap has
  // no colour table.
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + size;
  HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(out, &file, sizeof file, &written, nullptr);
  WriteFile(out, &info.bmiHeader, sizeof info.bmiHeader, &written, nullptr);
  WriteFile(out, bits, size, &written, nullptr);
  CloseHandle(out);
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
}

// Each test starts with the user table closed and no command-line login. A test that adds or reads
// users calls Reopen first, and closes the table again before it calls Login.
class LoginDialogTest : public UsersTest {
 protected:
  void SetUp() override {
    UsersTest::SetUp();
    SetLoginDatabaseTexts("Основная база предприятия \"Ромашка\" за 2026 год"_ru,
                          "C:\\Бухгалтерия\\Предприятия\\Ромашка\\2026\\Основная"_ru);
    // These settings belong to no object and outlive a test, so the name and password set by the
    // command-line test are cleared here for the next one.
    SetLoginCommandLine(false, "", false, "");
    UserDb->Close();  // the login opens it
  }
  // A failed assertion here leaves only this helper; the calling test goes on.
  void Reopen() { ASSERT_TRUE(UserDb->Open(true)); }
};

}  // namespace

// Plays one login through a refusal: a wrong password must bring a box and keep the dialog, and
// the right one must close it, set the current user and store the name as the last one used.
TEST_F(LoginDialogTest, TypedKeysLogInAfterAWrongPassword) {
  Reopen();
  AddUser("Петров"_ru, "один"_ru, urReports, 5);
  LogOut();
  UserDb->Close();
  IniWriteString(gUserIni, "NET", "LastLoginName", UiText(18503));

  TModalRecorder script;
  bool driven = false;
  script.onShow = [&](const TModalRequest& r) {
    // The handler is called again for the wrong-password box while its first call is still pumping
    // messages below. That inner call must return here without touching the dialog.
    auto* d = r.kind == TModalKind::Dialog ? dynamic_cast<TLoginDialog*>(static_cast<TUiObject*>(r.dialog)) : nullptr;
    if (!d) return;
    ASSERT_TRUE(d->OpenForScript());
    SetForegroundWindow(d->Window);
    EXPECT_EQ(r.caption, UiText(18527));
    // The last name stands ready and the password is what is left to type.
    EXPECT_EQ(Text(d->NameInput), UiText(18503));
    ASSERT_TRUE(PumpUntil([&] { return Focused() == d->PasswordInput->Window; }));
    Press(VK_TAB, true);
    ASSERT_TRUE(PumpUntil([&] { return Focused() == d->NameInput->Window; }));
    // The typed name has to replace the one standing there: the wait is for exactly this text, so
    // a name added to the old one would fail.
    Type("Петров"_ru);
    ASSERT_TRUE(PumpUntil([&] { return Text(d->NameInput) == "Петров"_ru; })) << Text(d->NameInput);
    Press(VK_TAB);
    Type("два"_ru);
    ASSERT_TRUE(PumpUntil([&] { return GetWindowTextLengthA(d->PasswordInput->Window) == 3; }));
    if (const char* dir = getenv("TRW_SHOT_DIR")) {
      UpdateWindow(d->Window);
      SaveScreen(std::string(dir) + "\\login.bmp");
    }
    // The login dialog is itself among the requests shown, so the box is recognised by the count
    // growing past this value and not by the count being above zero.
    size_t boxes = script.Shown().size();
    Press(VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return script.Shown().size() > boxes; }));
    EXPECT_EQ(script.Last().text, "Пароль набран неверно!"_ru);
    EXPECT_TRUE(IsWindow(d->Window));  // the dialog stays for another try
    Type("один"_ru);                  // over the selected wrong one
    // Four characters mean the wrong password was replaced. Had the new one been added after it,
    // the length would be 3 + 4 = 7.
    ASSERT_TRUE(PumpUntil([&] { return GetWindowTextLengthA(d->PasswordInput->Window) == 4; }));
    Press(VK_RETURN);
    // Set only once the window is gone, so a login that returns true without this dialog having
    // closed on Enter still fails the test.
    driven = PumpUntil([&] { return !d->Window; });
  };
  EXPECT_TRUE(Login(false));
  EXPECT_TRUE(driven);
  PStr name;
  GetCurrentUserName(name);
  EXPECT_EQ(name.View(), "Петров"_ru);
  EXPECT_EQ(IniReadString(gUserIni, "NET", "LastLoginName", ""), "Петров"_ru);
  EXPECT_FALSE(GetMainCursor(UserDb));  // open only during the login
}

TEST_F(LoginDialogTest, CancelLogsNobodyIn) {
  TModalRecorder script;  // the dialog answers Cancel
  EXPECT_FALSE(Login(false));
  PStr name;
  GetCurrentUserName(name);
  EXPECT_EQ(name.Len(), 0);
}

TEST_F(LoginDialogTest, TheCommandLineLogsInByItself) {
  Reopen();
  AddUser("Петров"_ru, "один"_ru);
  LogOut();
  UserDb->Close();
  SetLoginCommandLine(true, "Петров"_ru, true, "один"_ru);
  TModalRecorder script;
  bool closedByItself = false;
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind != TModalKind::Dialog) return;
    auto* d = static_cast<TLoginDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d->OpenForScript());
    // No key is sent here. Messages are only pumped, so the dialog has to fill itself in and
    // close.
    closedByItself = PumpUntil([&] { return !d->Window; });
  };
  EXPECT_TRUE(Login(true));
  EXPECT_TRUE(closedByItself);
  EXPECT_TRUE(script.Shown().size() == 1);  // no box
  // Without the automatic switch the command line is not used.
  LogOut();
  // The name and password set above are still in place, so the refusal shows that the argument of
  // Login decides whether they are used.
  TModalRecorder cancel;
  EXPECT_FALSE(Login(false));
}

// One call of Login shows two dialogs in turn, and the same handler plays both: first the login
// with an empty password, then the change of password. The count at the end shows that neither was
// skipped or repeated.
TEST_F(LoginDialogTest, TheFirstLoginAsksAtOnceForTheAdministratorsPassword) {
  TModalRecorder script;
  int dialogs = 0;
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind != TModalKind::Dialog) return;
    ++dialogs;
    auto* object = static_cast<TUiObject*>(r.dialog);
    if (auto* login = dynamic_cast<TLoginDialog*>(object)) {
      ASSERT_TRUE(login->OpenForScript());
      SetForegroundWindow(login->Window);
      EXPECT_EQ(Text(login->NameInput), UiText(18503));
      Press(VK_RETURN);  // the empty password of a new database
      PumpUntil([&] { return !login->Window; });
      return;
    }
    auto* change = dynamic_cast<TChangePasswordDialog*>(object);
    ASSERT_TRUE(change);
    ASSERT_TRUE(change->OpenForScript());
    SetForegroundWindow(change->Window);
    // He has no old password to type: the dialog asks for the new one only.
    EXPECT_EQ(change->OldInput, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Focused() == change->NewInput->Window; }));
    SaveWindowShot("password-first", change->Window);
    Type("s3cret");
    Press(VK_RETURN);
    // With the repeat still empty, Enter moves on to the next field instead of closing the dialog.
    ASSERT_TRUE(PumpUntil([&] { return Focused() == change->RepeatInput->Window; }));
    Type("s3cre");
    // Typed keys arrive through the message queue, so the button is looked at only after the last
    // letter has reached the field.
    ASSERT_TRUE(PumpUntil([&] { return Text(change->RepeatInput) == "s3cre"; }));
    // The two differ: OK waits.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(change->Window, IDOK)));
    Type("t");
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(change->Window, IDOK)); }));
    Press(VK_RETURN);
    PumpUntil([&] { return !change->Window; });
  };
  EXPECT_TRUE(Login(false));
  EXPECT_EQ(dialogs, 2);
  Reopen();
  auto admin = Stored(UiText(18503).c_str());
  EXPECT_TRUE(VerifyPassword("s3cret", admin->PasswordHash.View()));
  // The old empty password must stop working, not merely the new one start to.
  EXPECT_EQ(CheckLogin(Admin(), "").result, TLoginResult::WrongPassword);
  EXPECT_EQ(CheckLogin(Admin(), "s3cret").result, TLoginResult::Accepted);
}

// The screen's colour at a point inside a window, given as a share of its width
// on its middle line.
COLORREF ScreenPixel(HWND window, double across) {
  RECT r;
  GetWindowRect(window, &r);
  HDC screen = GetDC(nullptr);
  // The point is taken in screen coordinates. For a window 300 wide with its left edge at 100, a
  // share of 0.02 gives 100 + 6 + 1 = 107. The window has to be uncovered there, since the colour
  // is read from the screen itself.
  COLORREF c = GetPixel(screen, r.left + int((r.right - r.left) * across) + 1, (r.top + r.bottom) / 2);
  ReleaseDC(nullptr, screen);
  return c;
}

TEST_F(LoginDialogTest, TheOldPasswordMustFitBeforeANewOneIsTaken) {
  Reopen();
  AddUser("Петров"_ru, "один"_ru);
  auto user = Stored("Петров"_ru);
  TModalRecorder script;
  script.onShow = [&](const TModalRequest& r) {
    auto* d = static_cast<TChangePasswordDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d->OpenForScript());
    d->Refresh();
    EXPECT_FALSE(IsWindowEnabled(d->NewInput->Window));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d->Window, IDOK)));
    SetWindowTextA(d->OldInput->Window, "два"_ru);
    // The condition holds at once, so this does not wait for anything: a wrong password should
    // change nothing, and there is no new state to wait for.
    PumpUntil([] { return true; });
    EXPECT_FALSE(IsWindowEnabled(d->NewInput->Window));
    // The disabled fields are drawn greyed, apart from the dialog's face.
    RedrawWindow(d->Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The middle of each field is compared with a point near the dialog's left edge, where only
    // its background shows.
    for (HWND field : {d->NewInput->Window, d->RepeatInput->Window})
      EXPECT_NE(ScreenPixel(field, 0.5), ScreenPixel(d->Window, 0.02)) << "a disabled field is not drawn";
    SaveWindowShot("password-wrong-old", d->Window);
    SetWindowTextA(d->OldInput->Window, "один"_ru);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowEnabled(d->NewInput->Window) != FALSE; }));
    SetWindowTextA(d->NewInput->Window, "три"_ru);
    SetWindowTextA(d->RepeatInput->Window, "три"_ru);
    d->NewInput->Focus();
    d->RepeatInput->Focus();
    // The button's handle goes along as the last parameter, as it does in the message a real click
    // sends.
    SendMessageA(d->Window, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(d->Window, IDOK)));
  };
  std::string fresh;
  EXPECT_TRUE(AskChangePassword(nullptr, "Пароль"_ru, UserPasswordCheck(*user), 15, fresh));
  EXPECT_EQ(fresh, "три"_ru);
}

TEST_F(LoginDialogTest, TheUserDialogStoresANewUserWithHisRights) {
  Reopen();
  LoginAdmin();
  AddUser("Петров"_ru, "", 0, 2);
  TModalRecorder script;
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind != TModalKind::Dialog) return;
    auto* d = dynamic_cast<TUserDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->OpenForScript());
    EXPECT_EQ(r.caption, UiText(18509));
    EXPECT_EQ(Text(d->WorkPlaceInput), "3");  // after 2 (and the Administrator's 99)
    EXPECT_EQ(Text(d->Scets1Input), "*");
    d->NameInput->SetText(PStr("Сидоров"_ru));
    d->Scets1Input->SetText(PStr("01;02"));
    SendMessageA(d->Permissions->ItemWindow(3), BM_CLICK, 0, 0);  // reports
    SendMessageA(d->Options->ItemWindow(0), BM_CLICK, 0, 0);      // exclude the accounts
    if (const char* dir = getenv("TRW_SHOT_DIR")) {
      UpdateWindow(d->Window);
      SaveScreen(std::string(dir) + "\\user.bmp");
    }
    SendMessageA(GetDlgItem(d->Window, IDOK), BM_CLICK, 0, 0);
  };
  // A null record asks for a new user; the test of the Administrator's dialog passes a stored
  // record and gets the other caption.
  EXPECT_TRUE(EditUser(nullptr, UserDb, nullptr));
  auto stored = Stored("Сидоров"_ru);
  // This number was never entered by the test: it is the one the dialog offered.
  EXPECT_EQ(stored->WorkPlace, 3);
  EXPECT_EQ(stored->Scets1.View(), "01;02");
  // The ticks of two separate groups end up in one mask. Comparing the whole value also shows that
  // no other right was added.
  EXPECT_EQ(stored->Rights, urReports | urExcludeScets);
}

TEST_F(LoginDialogTest, TheAdministratorsDialogChangesOnlyHisPassword) {
  Reopen();
  LoginAdmin();
  auto admin = Stored(UiText(18503).c_str());
  TModalRecorder script;
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind != TModalKind::Dialog) return;
    auto* d = dynamic_cast<TUserDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->OpenForScript());
    EXPECT_EQ(r.caption, UiText(18510));
    // The element type is written out because the fields are of different classes, and a plain
    // braced list would have no common type to deduce.
    for (TUiWindow* c : std::initializer_list<TUiWindow*>{d->NameInput, d->WorkPlaceInput, d->Scets1Input})
      EXPECT_FALSE(IsWindowEnabled(c->Window));
    EXPECT_EQ(d->Permissions->EnabledItems(), 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d->Window, IDOK)));
    SendMessageA(GetDlgItem(d->Window, IDOK), BM_CLICK, 0, 0);
  };
  EXPECT_TRUE(EditUser(nullptr, UserDb, admin.get()));
}

TEST_F(LoginDialogTest, WithoutTheRightTheUserDialogDoesNotOpen) {
  Reopen();
  AddUser("Петров"_ru, "", urReports);
  Become("Петров"_ru);
  TModalRecorder script;
  EXPECT_FALSE(EditUser(nullptr, UserDb, nullptr));
  // The refusal is silent: the recorder would have noted a message box as well as the dialog.
  EXPECT_TRUE(script.Shown().empty());
}

// The login dialog and the password change dialog.
#include "datawin/database/LoginDialog.h"

#include <windows.h>

#include "core/IniFile.h"
#include "core/UiText.h"
#include "database/DatabaseQuestions.h"
#include "datawin/database/NewDatabaseDialog.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiValueBox.h"

using trw::UiText;

namespace {

// Asks for a user's name and password, has them checked, and lets a password be changed. Login
// opens UserDb, runs the dialog and closes UserDb again; OK closes the dialog only when the check
// accepts the login. The command line and the database texts reach the dialog through globals, so
// they must be set before it is shown. The password dialog works with whatever check of the old
// password it is given, and Login runs it for a newly created Administrator.
constexpr int kNameLength = 15;
constexpr uint16_t kLoginHelpContext = 4011;

// The flags stand apart from the texts because an empty password that was given differs from none
// given.
struct TCommandLineLogin {
  bool hasName = false;
  bool hasPassword = false;
  std::string name;
  std::string password;
};
TCommandLineLogin gCommandLine;

std::string gDbName, gDbFolder;

std::string TextOf(TUiInputLine* input) {
  PStr text;
  input->GetText(text);
  return std::string(text.View());
}

// Overwrites a password text before its memory is given back.
void Wipe(std::string& text) {
  // SecureZeroMemory is not optimized away as a plain memset may be, and clear alone would leave
  // the characters in the buffer.
  if (!text.empty()) SecureZeroMemory(text.data(), text.size());
  text.clear();
}

}  // namespace

void SetLoginCommandLine(bool hasName, std::string_view name, bool hasPassword, std::string_view password) {
  gCommandLine.hasName = hasName;
  // Name and password are cut to the length of the input fields: of 20 characters the first 15
  // stay.
  gCommandLine.name = std::string(name.substr(0, kNameLength));
  gCommandLine.hasPassword = hasPassword;
  Wipe(gCommandLine.password);
  gCommandLine.password = std::string(password.substr(0, kNameLength));
}

void SetLoginDatabaseTexts(std::string_view name, std::string_view folder) {
  gDbName = name;
  gDbFolder = folder;
}

//--- TLoginDialog

TLoginDialog::TLoginDialog(TUiObject* parent, bool automatic)
    : TUiDialog(parent, UiText(18527).c_str(), 1), Automatic(automatic) {
  HelpContext = kLoginHelpContext;
}

bool TLoginDialog::BuildControls() {
  DbName = TUiValueBox::Construct(this, "", 2, 2, 35);
  DbFolder = TUiValueBox::Construct(this, "", 2, 4, 35);
  NameInput = TUiInputLine::ConstructText(this, 2, 6, kNameLength);
  PasswordInput = TUiInputLine::ConstructPassword(this, 22, 6, kNameLength);
  return AddControl(DbName, UiText(18529).c_str()) && AddControl(DbFolder, UiText(18530).c_str()) &&
         AddControl(NameInput, UiText(18523).c_str()) && AddControl(PasswordInput, UiText(18511).c_str()) &&
         AddStdButtons(0x40 | 0x100);
}

void TLoginDialog::AfterShow() {
  PStr name(gDbName), folder(gDbFolder);
  // Both texts are shortened to 35, the width of their boxes.
  CutWithDots(name, 35);
  ShortenPathForDisplay(folder, 35);
  DbName->SetText(name);
  DbFolder->SetText(folder);

  PStr user, password;
  if (Automatic && gCommandLine.hasName) user = PStr(gCommandLine.name);
  if (Automatic && gCommandLine.hasPassword) password = PStr(gCommandLine.password);
  // Without a name from the command line the last login name from the ini file is offered, or a
  // default text if there is none.
  if (user.Len() == 0) user = PStr(SysIniReadString("NET", "LastLoginName", UiText(18503)).substr(0, kNameLength));
  NameInput->SetText(user);
  PasswordInput->SetText(password);
  SecureZeroMemory(password.b, sizeof password.b);
  // With a name the password is what is left to type (after the dialog
  // manager has given the first field the focus).
  if (user.Len())
    PostMessageA(Window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(PasswordInput->Window), TRUE);
  // With both given, even an empty password, OK is pressed for the user. It is posted after the
  // focus message and so handled after it, once AfterShow has returned.
  if (Automatic && gCommandLine.hasName && gCommandLine.hasPassword)
    PostMessageA(Window, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(Window, IDOK)));
}

void TLoginDialog::Ok(TUiMessage& m) {
  checking_ = true;
  TUiDialog::Ok(m);
  checking_ = false;
}

bool TLoginDialog::QueryClose() {
  if (!TUiDialog::QueryClose()) return false;
  // Without this test a cancelled dialog would be checked as a login too.
  if (!checking_) return true;
  PStr name;
  NameInput->GetText(name);
  std::string password = TextOf(PasswordInput);
  bool accepted = CheckLoginAndReport(this, name, password, &Outcome);
  Wipe(password);
  // The wrong password is selected, so that the next typing replaces it.
  if (!accepted && Outcome.result == TLoginResult::WrongPassword) {
    PasswordInput->Focus();
    PasswordInput->SelectAll();
  }
  return accepted;
}

bool Login(bool automatic) {
  if (!UserDb) return false;
  SetQuietOpen(UserDb, true);
  bool ok = UserDb->Open(true);
  if (ok) {
    auto dialog = NewUiDialog<TLoginDialog>(nullptr, automatic);
    TUiHold hold(dialog);
    ok = dialog && RunDialog(dialog, nullptr) == IDOK;
    // Outcome lives in the dialog, so it is read before the dialog is freed.
    bool created = ok && dialog->Outcome.createdAdministrator;
    TUiObject::Free(dialog);
    // A new database's Administrator has no password yet: he sets it now.
    TUserRec* admin = UserDb->CurrentUser;
    if (created && admin && IsAdministratorName(admin->Name)) {
      std::string password;
      // Cancelling this dialog does not undo the login: ok keeps its value.
      if (AskChangePassword(nullptr, UiText(18511).c_str(), UserPasswordCheck(*admin), kNameLength, password)) {
        if (TUserRec* stored = FindUser(UserDb, admin->Name)) {
          // The current user takes over the new hash only after the record was stored, so the two
          // do not differ after a failed store.
          if (SetUserPassword(*stored, password) && StoreUser(UserDb, *stored))
            admin->PasswordHash = stored->PasswordHash;
          delete stored;
        }
      }
      Wipe(password);
    }
  }
  // Reached after a failed opening or login as well; the rights commands are then updated in
  // either case.
  UserDb->Close();
  UpdateRightsCommands();
  return ok;
}

//--- TChangePasswordDialog

TChangePasswordDialog::TChangePasswordDialog(TUiObject* parent, const char* caption, TOldCheck checkOld,
                                             int maxLength)
    : TUiDialog(parent, caption, 1), checkOld_(std::move(checkOld)), maxLength_(maxLength) {
  // Ok leads the user from field to field itself.
  DisableEnterAdvance();
}

TChangePasswordDialog::~TChangePasswordDialog() {
  Wipe(NewPassword);
  Wipe(checkedOld_);
}

bool TChangePasswordDialog::BuildControls() {
  auto add = [&](TUiInputLine*& input, int row, uint16_t label) {
    input = TUiInputLine::ConstructPassword(this, 26, row, static_cast<uint16_t>(maxLength_));
    return AddControlEx(input, UiText(label).c_str(), true, 24, true);
  };
  // With no password yet there is no old one to type: the first setting asks for the new one only.
  if (OldMatches()) return add(NewInput, 2, 14774) && add(RepeatInput, 3, 14775) && AddStdButtons(0x40 | 0x100);
  // Reached when an empty old password does not fit. In the short form OldInput stays null, which
  // the other methods have to allow for.
  return add(OldInput, 2, 14773) && add(NewInput, 4, 14774) && add(RepeatInput, 5, 14775) &&
         AddStdButtons(0x40 | 0x100);
}

bool TChangePasswordDialog::OldMatches() {
  // A missing old field counts as an empty text.
  std::string old = OldInput ? TextOf(OldInput) : std::string();
  // The test of a hash is slow: only a changed text is tested again.
  if (!checkedOnce_ || old != checkedOld_) {
    // Without a check function only an empty old password fits.
    checkedAnswer_ = checkOld_ ? checkOld_(old) : old.empty();
    Wipe(checkedOld_);
    checkedOld_ = old;
    // An empty first text equals the still empty checkedOld_, so it is this mark that makes the
    // first test happen.
    checkedOnce_ = true;
  }
  Wipe(old);
  return checkedAnswer_;
}

void TChangePasswordDialog::RefreshControls() {
  if (!NewInput || !NewInput->Window) return;
  bool oldOk = OldMatches();
  EnableControl(NewInput, oldOk);
  EnableControl(RepeatInput, oldOk);
  std::string fresh = TextOf(NewInput), again = TextOf(RepeatInput);
  // An empty repeat field without the focus counts as agreement, so that OK can lead there from
  // the new field: "abc" and "" enable the button until the repeat field has the focus; from then
  // on it must hold "abc".
  bool agree = fresh == again || (again.empty() && !RepeatInput->HasFocus());
  EnableButton(IDOK, oldOk && agree);
  Wipe(fresh);
  Wipe(again);
}

void TChangePasswordDialog::Ok(TUiMessage& m) {
  // From the old password OK only moves on to the new one.
  if (OldInput && OldInput->HasFocus()) {
    NewInput->Focus();
    return;
  }
  std::string fresh = TextOf(NewInput), again = TextOf(RepeatInput);
  bool differ = fresh != again;
  Wipe(again);
  // OK in the new field, or with two different texts, leads to the repeat field. The dialog ends
  // only with equal texts, the focus past the new field and a fitting old password.
  if (NewInput->HasFocus() || differ) {
    Wipe(fresh);
    RepeatInput->Focus();
    return;
  }
  if (!OldMatches()) {
    Wipe(fresh);
    return;
  }
  NewPassword = fresh;
  Wipe(fresh);
  TUiDialog::Ok(m);
}

bool AskChangePassword(TUiObject* owner, const char* caption, TChangePasswordDialog::TOldCheck checkOld,
                       int maxLength, std::string& newPassword) {
  auto dialog = NewUiDialog<TChangePasswordDialog>(owner, caption, std::move(checkOld), maxLength);
  if (!dialog) return false;
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK;
  // Copied before the dialog is freed, because its destructor wipes NewPassword.
  if (ok) newPassword = dialog->NewPassword;
  TUiObject::Free(dialog);
  return ok;
}

TChangePasswordDialog::TOldCheck UserPasswordCheck(const TUserRec& user) {
  // The check keeps copies, so it does not depend on the user record living on or staying
  // unchanged.
  PStr hash = user.PasswordHash, scrambled = user.Password;
  return [hash, scrambled](std::string_view old) { return PasswordFits(hash, scrambled, old); };
}

void InstallDatabaseDialogs() {
  TDatabaseQuestions questions;
  questions.Login = [](bool automatic, std::string_view dbName, std::string_view folder) {
    // The texts must be set first: AfterShow reads them while Login runs the dialog.
    SetLoginDatabaseTexts(dbName, folder);
    return Login(automatic);
  };
  questions.ChooseFolder = ChooseDatabaseFolder;
  SetDatabaseQuestions(questions);
}

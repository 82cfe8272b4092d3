#pragma once
// The login to a database and the change of a password, on the grid dialogs.
#include <functional>
#include <string>
#include <string_view>

#include "core/PStr.h"
#include "database/Users.h"
#include "winframe/TUiDialog.h"

class TUiInputLine;
class TUiValueBox;

// "LOGIN:" and "PSWD:" of the command line, handed over by the shell; used by
// an automatic login. The password is kept only here, in memory.
void SetLoginCommandLine(bool hasName, std::string_view name, bool hasPassword, std::string_view password);
// The database the login is for: its name and folder, as the opening knows them.
void SetLoginDatabaseTexts(std::string_view name, std::string_view folder);

class TLoginDialog : public TUiDialog {
 public:
  TUiValueBox* DbName = nullptr;
  TUiValueBox* DbFolder = nullptr;
  TUiInputLine* NameInput = nullptr;
  TUiInputLine* PasswordInput = nullptr;
  bool Automatic;
  TLoginOutcome Outcome;

  TLoginDialog(TUiObject* parent, bool automatic);
  bool BuildControls() override;
  void AfterShow() override;
  void Ok(TUiMessage& m) override;
  bool QueryClose() override;

 private:
  bool checking_ = false;
};

// Logs a user in to the database of UserDb: true when the dialog ended with OK.
// The first login of a database asks at once for the Administrator's password.
bool Login(bool automatic);

// The data layer's login and database folder questions go to these dialogs.
void InstallDatabaseDialogs();

// Old password, new password and its repetition. The old one is tested by the
// caller's check; OK stays disabled until it passes and the two new ones agree.
// Where an empty old password passes (none is set), only the new ones are asked.
class TChangePasswordDialog : public TUiDialog {
 public:
  using TOldCheck = std::function<bool(std::string_view)>;
  TUiInputLine* OldInput = nullptr;  // nil when no password is set
  TUiInputLine* NewInput = nullptr;
  TUiInputLine* RepeatInput = nullptr;
  std::string NewPassword;  // the accepted new password

  TChangePasswordDialog(TUiObject* parent, const char* caption, TOldCheck checkOld, int maxLength);
  ~TChangePasswordDialog() override;
  bool BuildControls() override;
  void RefreshControls() override;
  void Ok(TUiMessage& m) override;

 private:
  bool OldMatches();
  TOldCheck checkOld_;
  int maxLength_;
  std::string checkedOld_;  // the old text last tested, and its answer
  bool checkedAnswer_ = false;
  bool checkedOnce_ = false;
};

// Runs the dialog; on OK the new password goes to newPassword and true is answered.
bool AskChangePassword(TUiObject* owner, const char* caption, TChangePasswordDialog::TOldCheck checkOld,
                       int maxLength, std::string& newPassword);
// The old-password check of a user's stored password.
TChangePasswordDialog::TOldCheck UserPasswordCheck(const TUserRec& user);

#pragma once
// The properties of one user: name, work place, lists of work places and
// accounts, rights, and the password button. OK stores the user.
#include "database/Users.h"
#include "winframe/TUiDialog.h"

class TUiInputLine;
class TUiNumberInput;
class TUiCheckGroup;

constexpr uint16_t kCmdUserPassword = 13013;

class TUserDialog : public TUiDialog {
 public:
  TUserTable* Table;
  TUserRec User;  // the dialog's copy; stored on OK
  bool IsNew;
  TUiInputLine* NameInput = nullptr;
  TUiNumberInput* WorkPlaceInput = nullptr;
  TUiInputLine* FullNameInput = nullptr;
  TUiInputLine* WorkPlaces1Input = nullptr;
  TUiInputLine* WorkPlaces2Input = nullptr;
  TUiInputLine* Scets1Input = nullptr;
  TUiInputLine* Scets2Input = nullptr;
  TUiCheckGroup* Permissions = nullptr;
  TUiCheckGroup* Options = nullptr;
  TUiCheckGroup* Prohibitions = nullptr;

  // A new user when user is nil, otherwise a copy of the stored one.
  TUserDialog(TUiObject* parent, TUserTable* table, const TUserRec* user);
  bool BuildControls() override;
  void AfterShow() override;
  void HandleButton(int command) override;
  void Ok(TUiMessage& m) override;
  bool QueryClose() override;

  // The controls' values into User; the Administrator keeps his own values.
  void DialogToUserRec();

 private:
  bool storing_ = false;
};

// Runs the dialog for a new user (nil) or a stored one; true when stored.
bool EditUser(TUiObject* owner, TUserTable* table, const TUserRec* user);

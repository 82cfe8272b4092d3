#pragma once
// The properties of one user: name, work place, lists of work places and
// accounts, rights, and the password button. Opened from the user list it
// pages between the list's users (first, previous, next, last; PageUp and
// PageDown), storing the shown user before every move; a new user gets
// "С&ледующий", which stores him and starts the next one. OK stores the user.
#include "database/Users.h"
#include "tables/TRecordDialog.h"

class TUiInputLine;
class TUiNumberInput;
class TUiCheckGroup;

constexpr uint16_t kCmdUserPassword = 13013;

class TUserDialog : public TTableRecordDialog {
 public:
  TUserTable* Users;
  TUserRec User;  // the shown user's copy; stored on OK and before a move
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

  // A new user when user is nil, otherwise the stored one. With a list the
  // user is its current row and the dialog pages through its rows.
  TUserDialog(TUiObject* parent, TUserTable* table, const TUserRec* user, TTableGrid* list);
  bool BuildRecordControls() override;
  void AfterShow() override;
  void HandleButton(int command) override;
  void EndModal(int code) override;

  bool PrepareNewRecord() override;
  bool LoadRecord() override;
  bool StoreRecord() override;
  void GetCaption(bool newRecord, std::string& text) override;

  // The controls' values into User; the Administrator keeps his own values.
  void DialogToUserRec();

 private:
  void ShowUser();
};

// Runs the dialog for a new user (nil) or a stored one, paging in the list
// when one is given; true when the dialog ended with OK.
bool EditUser(TUiObject* owner, TUserTable* table, const TUserRec* user, TTableGrid* list = nullptr);

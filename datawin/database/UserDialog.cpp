// The user dialog.
#include "datawin/database/UserDialog.h"

#include <windows.h>

#include <string>

#include "core/TListNode.h"
#include "core/UiText.h"
#include "datawin/database/LoginDialog.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiNumberInput.h"

using trw::UiText;

namespace {

constexpr int kWorkPlaceDigits = 5;

}  // namespace

// The absence of a user makes this a new record. A given user is copied, so the caller's record
// stays as it is while the dialog edits User.
TUserDialog::TUserDialog(TUiObject* parent, TUserTable* table, const TUserRec* user, TTableGrid* list)
    : TTableRecordDialog(parent, UiText(user ? 18510 : 18509).c_str(), 2, !user, list), Users(table) {
  User.InitFields();
  if (user) {
    User.CopyValues(*user);
    // The Id is assigned apart from CopyValues, here and in LoadRecord; StoreRecord needs it to
    // find the user's row again.
    User.Id = user->Id;
  }
}

// Building stops at the first control that cannot be added, and the whole call then answers false.
bool TUserDialog::BuildRecordControls() {
  NameInput = TUiInputLine::ConstructText(this, 13, 2, 15);
  WorkPlaceInput = TUiNumberInput::ConstructRange(this, 45, 2, kWorkPlaceDigits, 0, 0, false);
  FullNameInput = TUiInputLine::Construct(this, 13, 3, 37, 1, 64);
  WorkPlaces1Input = TUiInputLine::Construct(this, 2, 5, 21, 1, 250);
  WorkPlaces2Input = TUiInputLine::Construct(this, 29, 5, 21, 1, 250);
  Scets1Input = TUiInputLine::Construct(this, 2, 7, 60, 1, 128);
  Scets2Input = TUiInputLine::Construct(this, 2, 9, 60, 1, 128);
  Permissions = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, 11, NewStrListRes({18516, 18517, 18518, 18519, 18531}),
                                                        UiText(18520).c_str(), false);
  Options = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 35, 11, NewStrListRes({18521}), UiText(18522).c_str(), false);
  Prohibitions =
      TUiChoiceGroup::Construct<TUiCheckGroup>(this, 35, 13, NewStrListRes({18533}), UiText(18532).c_str(), false);
  return AddControlEx(NameInput, UiText(18501).c_str(), true, 0, false) &&
         AddControlEx(WorkPlaceInput, UiText(18500).c_str(), true, 0, false) &&
         AddControlEx(FullNameInput, UiText(18502).c_str(), true, 0, false) &&
         AddControl(WorkPlaces1Input, UiText(18512).c_str()) && AddControl(WorkPlaces2Input, UiText(18513).c_str()) &&
         AddControl(Scets1Input, UiText(18514).c_str()) && AddControl(Scets2Input, UiText(18515).c_str()) &&
         AddControl(Permissions, nullptr) && AddControl(Options, nullptr) && AddControl(Prohibitions, nullptr) &&
         AddStdButtons(0x40 | 0x100) && AddButton(UiText(18511).c_str(), kCmdUserPassword, 0);
}

void TUserDialog::AfterShow() {
  TTableRecordDialog::AfterShow();
  // Without a list there is no row to load: the given user is shown.
  if (HasTable()) return;
  if (IsNewRecord()) PrepareNewRecord();
  else ShowUser();
  UpdateCaption();
}

// Starts from an empty user with the next work place number proposed, and shows him at once. It
// also serves a dialog without a list, through AfterShow.
bool TUserDialog::PrepareNewRecord() {
  User.InitFields();
  User.Init(PStr());
  User.WorkPlace = NextUserWorkPlace(Users);
  ShowUser();
  return true;
}

// The grid's row belongs to the list, so its values are copied into User and the controls never
// work on the row itself. Without a current row the answer is false and the shown user stays.
bool TUserDialog::LoadRecord() {
  auto* row = Table ? static_cast<TUserRec*>(Table->GetRowItem(Table->CurrentRow)) : nullptr;
  if (!row) return false;
  User.InitFields();
  User.CopyValues(*row);
  User.Id = row->Id;
  ShowUser();
  return true;
}

void TUserDialog::ShowUser() {
  NameInput->SetText(User.Name);
  WorkPlaceInput->SetValue(User.WorkPlace);
  FullNameInput->SetText(User.FullName);
  WorkPlaces1Input->SetText(User.WorkPlaces1);
  WorkPlaces2Input->SetText(User.WorkPlaces2);
  Scets1Input->SetText(User.Scets1);
  Scets2Input->SetText(User.Scets2);
  uint8_t permissions, prohibitions, options;
  // The order is permissions, prohibitions, options, and PackUserFlags in DialogToUserRec takes
  // the same one. All three are bytes, so exchanging two of them would compile and silently swap
  // rights.
  UnpackUserFlags(User.Rights, permissions, prohibitions, options);
  Permissions->SetData(permissions);
  Options->SetData(options);
  Prohibitions->SetData(prohibitions);
  // The Administrator's values are fixed; only his password changes.
  bool editable = IsNewRecord() || !IsAdministratorName(User.Name);
  for (TUiWindow* c : std::initializer_list<TUiWindow*>{NameInput, WorkPlaceInput, FullNameInput, WorkPlaces1Input,
                                                        WorkPlaces2Input, Scets1Input, Scets2Input})
    EnableControl(c, editable);
  for (TUiCheckGroup* g : {Permissions, Options, Prohibitions}) g->EnableItems(0xFFFF, editable);
}

void TUserDialog::GetCaption(bool newRecord, std::string& text) { text = UiText(newRecord ? 18509 : 18510); }

// The password goes into the copy in User, not through the input lines. The check gets the same
// copy, so a second change in one session is tested against the password just set. The plain text
// is overwritten before its string is freed, also after a cancel.
void TUserDialog::HandleButton(int command) {
  TTableRecordDialog::HandleButton(command);
  if (command != kCmdUserPassword) return;
  std::string password;
  if (AskChangePassword(this, UiText(18511).c_str(), UserPasswordCheck(User), 15, password))
    SetUserPassword(User, password);
  if (!password.empty()) SecureZeroMemory(password.data(), password.size());
}

void TUserDialog::DialogToUserRec() {
  // User.Name still holds the name from before the edit, so typing the Administrator's name into
  // another user's line does not lead into this branch. For the Administrator the controls are not
  // read at all.
  if (!IsNewRecord() && IsAdministratorName(User.Name)) {
    SetAdministratorValues(User);
    return;
  }
  long double workPlace = 0;
  NameInput->GetText(User.Name);
  // A number that cannot be read is stored as work place 0.
  User.WorkPlace = WorkPlaceInput->ReadValue(workPlace) ? static_cast<int32_t>(workPlace) : 0;
  FullNameInput->GetText(User.FullName);
  WorkPlaces1Input->GetText(User.WorkPlaces1);
  WorkPlaces2Input->GetText(User.WorkPlaces2);
  Scets1Input->GetText(User.Scets1);
  Scets2Input->GetText(User.Scets2);
  User.Rights = PackUserFlags(static_cast<uint8_t>(Permissions->GetData()),
                              static_cast<uint8_t>(Prohibitions->GetData()),
                              static_cast<uint8_t>(Options->GetData()));
}

bool TUserDialog::StoreRecord() {
  DialogToUserRec();
  // A user needs a name: without one nothing is stored, the focus goes to the name line and the
  // false answer keeps the dialog from closing or moving on.
  if (User.Name.Len() == 0) {
    NameInput->Focus();
    return false;
  }
  if (!StoreUser(Users, User)) return false;
  if (!Table) return true;
  // The list shows the stored user, on his row also when his name moved it.
  int32_t id = User.Id;
  // The refresh reads the rows anew, so row pointers taken before it must not be used afterwards.
  // The row is searched by Id because the name may have changed; if no row has it, the current row
  // stays where the refresh left it.
  Table->Refresh();
  for (int32_t row = 0; row < Table->RowCount(); ++row) {
    auto* user = static_cast<TUserRec*>(Table->GetRowItem(row));
    if (user && user->Id == id) {
      Table->MoveTo(Table->CurrentColumn, row);
      break;
    }
  }
  return true;
}

void TUserDialog::EndModal(int code) {
  // Without a list the record dialog stores nothing itself.
  if (!HasTable() && code != IDCANCEL) {
    // Validation and storing may show messages, during which the dialog can be destroyed; the hold
    // tells whether it still exists. Returning early leaves the dialog open, for example when OK
    // is pressed with an empty name.
    TUiHold hold(this);
    if (!ValidateInput() || !StoreRecord() || !hold.Alive()) return;
  }
  TTableRecordDialog::EndModal(code);
}

// Answers false without a dialog when there is no table or the user at work lacks the right to the
// user list.
bool EditUser(TUiObject* owner, TUserTable* table, const TUserRec* user, TTableGrid* list) {
  if (!table || !HasUserRight(urUserList)) return false;
  return RunDialogAndFree(NewUiDialog<TUserDialog>(owner, table, user, list), nullptr);
}

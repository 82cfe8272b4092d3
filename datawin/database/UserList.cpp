// The user list: rows read from the users table, the commands that add,
// change and delete users (the rights are checked where they run).
#include "datawin/database/UserList.h"

#include <string>

#include "core/UiText.h"
#include "datawin/database/UserDialog.h"

using trw::UiText;

namespace {
// Column formats: width in characters, and the full name takes what is left.
constexpr uint32_t kColumnFormats[3] = {14 | kCellCentre, 16, 30 | kCellStretch};
constexpr size_t kWorkPlaceDigits = 5;
}  // namespace

//--- TUserListWindow

TUserListWindow::TUserListWindow(TUiObject* parent) : TTableGrid(parent, kGridVLines | kGridHLines | kGridRowMode) {}

// Clearing the vector frees the old copies, so pointers from GetItem or CurrentUser end here. Each
// record of the walk is copied with its Id, which lets the rows outlive the walk. A result of -2
// is the failure; an empty table still opens as an empty list.
bool TUserListWindow::OpenData() {
  Users.clear();
  if (!UserDb) return false;
  int32_t walked = ForEachRecord(UserDb, [&](TDbRecord* r) {
    auto user = std::make_unique<TUserRec>();
    user->InitFields();
    user->CopyValues(*static_cast<TUserRec*>(r));
    user->Id = r->Id;
    Users.push_back(std::move(user));
    // False lets the walk go on to the next record.
    return false;
  });
  return walked != -2;
}

TTaggedStrNode* TUserListWindow::GetRowCells(int32_t row) {
  std::string texts[3];
  // Data rows take only the alignment of the first column: 14 | kCellCentre without its width bits
  // leaves the centring. The widths are given by the header row.
  uint32_t formats[3] = {kColumnFormats[0] & ~kCellWidthMask, 0, 0};
  if (row == kHeaderRow) {
    for (int c = 0; c < 3; ++c) {
      texts[c] = UiText(uint16_t(18500 + c));
      formats[c] = kColumnFormats[c];
    }
  } else if (row >= 0 && row < RowCount()) {
    const TUserRec& u = *Users[size_t(row)];
    // At most five characters are shown, so 123456 appears as 12345; the record keeps the full
    // number.
    texts[0] = std::to_string(u.WorkPlace).substr(0, kWorkPlaceDigits);
    texts[1] = std::string(u.Name.View());
    texts[2] = std::string(u.FullName.View());
  } else {
    return nullptr;
  }
  TTaggedStrNode* chain = nullptr;
  // Each new node goes in front of the chain, so running from column 2 down to 0 leaves column 0
  // first.
  for (int c = 2; c >= 0; --c) {
    PStr t(texts[c]);
    chain = NewTaggedStrNode(t, int32_t(formats[c]), chain);
  }
  return chain;
}

bool TUserListWindow::GetSettingsSection(PStr& section) {
  section = PStr("UserList");
  return true;
}

// The pointer stays owned by Users and is valid until the next OpenData; a row out of range gives
// null.
void* TUserListWindow::GetItem(int32_t, int32_t row, int32_t) {
  return row >= 0 && row < RowCount() ? Users[size_t(row)].get() : nullptr;
}

TUserRec* TUserListWindow::CurrentUser() { return static_cast<TUserRec*>(GetRowItem(CurrentRow)); }

// Change and delete stay enabled in an empty list, so DoCommand tests for a current user itself.
bool TUserListWindow::IsCommandEnabled(unsigned command) {
  switch (command) {
    case CmdEditRow:
    case CmdAddRow:
    case CmdDeleteSelection: return true;
    case CmdOpenRow: return CurrentUser() != nullptr;
  }
  return TTableGrid::IsCommandEnabled(command);
}

void TUserListWindow::DoCommand(uint16_t& command) {
  TUiObject* owner = GetOwnerWindow();
  switch (command) {
    case CmdAddRow:
      EditUser(owner, UserDb, nullptr, this);
      break;
    case CmdEditRow:
    case CmdOpenRow:
      // The dialog copies the record in its constructor. Storing refreshes this list and frees the
      // row, so the pointer is not used after the call.
      if (TUserRec* user = CurrentUser()) EditUser(owner, UserDb, user, this);
      break;
    case CmdDeleteSelection:
      if (TUserRec* user = CurrentUser()) DeleteUser(UserDb, *user, owner);
      break;
    default:
      TTableGrid::DoCommand(command);
      return;
  }
  // Zero marks the command as handled. The list is read again even after a cancelled dialog;
  // commands passed to the base return before this.
  command = 0;
  Refresh();
}

//--- TUserListFrame

TUserListFrame::TUserListFrame(TUiDialog* page) : TTableFrame(page) {}

TTableGrid* TUserListFrame::CreateGrid(void*) { return new TUserListWindow(this); }

bool TUserListFrame::CreateHandle() {
  if (Status != 0) return false;
  if (!UserDb || !HasUserRight(urUserList)) {
    Status = UiStatusRefused;
    return false;
  }
  // The table is opened before the base builds the window, because the list's OpenData walks
  // UserDb. If the base fails, the table is closed again here.
  SetQuietOpen(UserDb, true);
  opened_ = UserDb->Open(true);
  if (!opened_) {
    Status = UiStatusRefused;
    return false;
  }
  if (TTableFrame::CreateHandle()) return true;
  UserDb->Close();
  opened_ = false;
  return false;
}

void TUserListFrame::HandleDestroy(TUiMessage& m) {
  TTableFrame::HandleDestroy(m);
  // The window goes first, then the table it reads. Only an opening made by this frame is closed,
  // and clearing the flag prevents a second close.
  if (opened_ && UserDb) UserDb->Close();
  opened_ = false;
}

TUserListFrame* NewUserListFrame(TUiDialog* page) {
  return TTableFrame::Construct(new TUserListFrame(page), nullptr);
}

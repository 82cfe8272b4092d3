#pragma once
// The list of the database's users on a page of the settings notebook: work
// place, name and full name of every user in table order. Enter opens the
// user's dialog, Insert (131) a new one, Delete removes a user; the list is
// read again after each. The frame keeps the users table open while it shows.
#include <memory>
#include <vector>

#include "database/Users.h"
#include "tables/TTableFrame.h"

class TUserListWindow : public TTableGrid {
 public:
  std::vector<std::unique_ptr<TUserRec>> Users;  // copies of the stored records

  explicit TUserListWindow(TUiObject* parent);

  bool OpenData() override;
  int32_t RowCount() override { return int32_t(Users.size()); }
  TTaggedStrNode* GetRowCells(int32_t row) override;
  bool GetSettingsSection(PStr& section) override;
  void* GetItem(int32_t column, int32_t row, int32_t mode) override;
  bool IsCommandEnabled(unsigned command) override;
  void DoCommand(uint16_t& command) override;

  TUserRec* CurrentUser();
};

class TUserListFrame : public TTableFrame {
 public:
  // A frame on the page (a dialog) of the settings notebook.
  explicit TUserListFrame(TUiDialog* page);

  TTableGrid* CreateGrid(void* gridParameter) override;
  // Opens the users table; without the right to the user list nothing is shown.
  bool CreateHandle() override;
  void HandleDestroy(TUiMessage& m) override;
  TUserListWindow* List() const { return static_cast<TUserListWindow*>(Grid); }

 private:
  bool opened_ = false;
};

// Makes the frame with its list; nil when it cannot be made.
TUserListFrame* NewUserListFrame(TUiDialog* page);

#pragma once
// A user's own settings of a blank, kept apart from the blank file: a main
// font that replaces the blank's font when it is filled in, and print
// settings. They live in "BLANKS\<name>.CONF" under the current folder and are
// edited in the dialog "Пользовательские настройки бланка".
#include <windows.h>

#include <optional>
#include <string>

#include "core/TPageLayout.h"
#include "winframe/TUiDialog.h"

class TBlankHeader;
class TUiGridCheckBox;
class TUiValueBox;

std::string BlankConfPath(const std::string& blankFile);
// True when the file, its section "Fonts" and a parsable "MainFont" are there.
bool ReadBlankMainFont(const std::string& blankFile, LOGFONTA& font);
void WriteBlankMainFont(const std::string& blankFile, const LOGFONTA& font);
void DeleteBlankMainFont(const std::string& blankFile);
// True when the file has the section "PrintSettings"; missing keys keep what
// the record held on entry.
bool ReadBlankPrintSettings(const std::string& blankFile, TPageSetup& setup);
void WriteBlankPrintSettings(const std::string& blankFile, const TPageSetup& setup);
void DeleteBlankPrintSettings(const std::string& blankFile);

class TBlankUserSettingsDialog : public TUiDialog {
 public:
  static constexpr int kCmdChooseFont = 777, kCmdEditPrint = 778, kCmdDropPrint = 779, kCmdDeleteAll = 780;
  std::string BlankFile;
  const TBlankHeader& Header;
  bool PrintAllowed = false;
  std::optional<LOGFONTA> Font;        // being edited
  std::optional<TPageSetup> Print;     // being edited
  TUiGridCheckBox* Replace = nullptr;
  TUiValueBox* FontBox = nullptr;
  TUiValueBox* PrintBox = nullptr;

  TBlankUserSettingsDialog(TUiObject* parent, const TBlankHeader& header, const std::string& blankFile);
  bool BuildControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  void HandleButton(int command) override;
  void Ok(TUiMessage& m) override;

  // The two descriptions as shown (cut to their boxes).
  std::string FontText();
  std::string PrintText();

 private:
  bool ChooseFont();
  bool Replacing();
};

// Runs the dialog; IDOK, IDCANCEL or 780 when every setting was deleted.
int RunBlankUserSettingsDialog(TUiObject* owner, const TBlankHeader& header, const std::string& blankFile);

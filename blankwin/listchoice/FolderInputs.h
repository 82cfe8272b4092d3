#pragma once
// The folder field of the settings and the editor of a ";" list of folders.
#include <string>
#include <string_view>

#include "winframe/TUiInputLine.h"

class TUiDialog;
class TUiObject;

// A folder text of at most 255 characters whose drop button browses for a
// folder. The browser starts at the field's last entry taken under the base
// folder; the chosen folder replaces the text, or follows it when the text
// ends with ";".
class TFolderInput : public TUiInputLine {
 public:
  std::string Caption;  // the browser's title: the label without "&"
  std::string Base;     // where the field's relative names are taken from

  // 29 characters wide; the label only names the browser.
  static TFolderInput* Construct(TUiDialog* parent, int row, int column, const char* label);
  using TUiInputLine::TUiInputLine;
  void SetBaseFolder(std::string_view folder) { Base = std::string(folder); }
  bool ButtonPressed(PStr& text) override;
  // Where the browser starts for a text.
  std::string StartFolder(std::string_view text) const;
};

// The list editor over the folders of a ";"-separated text: on OK the text
// becomes its entries joined by ";" and true is answered; on Cancel the text
// stays.
bool EditFolderList(TUiObject* owner, std::string_view title, std::string& list);

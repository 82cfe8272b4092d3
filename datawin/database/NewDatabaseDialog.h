#pragma once
// Choosing the folder of a database to open or to create, and the name of a
// new database.
#include <string>

#include "core/PStr.h"
#include "winframe/TUiDialog.h"

class TUiInputLine;

class TNewDatabaseDialog : public TUiDialog {
 public:
  TUiInputLine* NameInput = nullptr;

  explicit TNewDatabaseDialog(TUiObject* parent);
  bool BuildControls() override;
};

// Runs the dialog over name (a short string, the starting text); true for OK.
bool NewDatabaseDialog(PStr& name);

// The folder choice of the commands to open or create a database and of the
// start-up. descFile: the current description file in, the chosen one out;
// readOnly: the chooser's read-only box in and out. A folder without a
// database becomes one once the user names it; creating where a database
// exists is refused and the choice offered again. False when cancelled.
bool ChooseDatabaseFolder(bool createNew, std::string& descFile, bool& readOnly);

// A database folder that does not exist is named to the user, who may have it
// made with its missing parents; a folder that cannot be made is reported
// with the system's reason. True when the folder exists afterwards.
bool MakeMissingDatabaseFolder(const std::string& folder);

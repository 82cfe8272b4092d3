#pragma once
// The open-file and folder dialogs that programs of the blank language show.
// Start-up installs them into the file built-ins.
#include <string>

class TUiObject;

// The folder chooser (SelectFolderDialog) opened on folder; false when nothing
// was chosen, else folder holds the choice.
bool ChooseFolderDialog(TUiObject* owner, const std::string& caption, std::string& folder);
void InstallFileChoice();

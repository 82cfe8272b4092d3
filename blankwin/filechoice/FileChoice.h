#pragma once
// The open-file and folder dialogs that programs of the blank language show.
// Start-up installs them into the file built-ins.
#include <string>

class TUiObject;

// The folder browser, opened on folder; false when cancelled, else folder
// holds the choice. Every folder choice of the program goes through it.
bool ChooseFolderDialog(TUiObject* owner, const std::string& caption, std::string& folder);
void InstallFileChoice();

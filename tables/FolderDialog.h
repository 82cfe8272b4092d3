#pragma once
// The program's one folder chooser: the system's explorer-style open dialog
// listing folders only (its filter matches no file), with a path field and a
// "Выбрать" button of our own in place of the file-name and type controls.
#include <windows.h>

#include <string>
#include <string_view>

// folder is empty unless the user ended the dialog with "Выбрать": then it is
// the path the field showed. A call while the dialog is open answers empty at
// once. Goes through the modal seam as a folder dialog (TFolderChoice).
void SelectFolderDialog(HWND owner, std::string_view caption, std::string_view initial, std::string& folder);

// What the path field shows: the dialog's folder joined with the selected
// item's name, the folder alone when the join would pass 259 characters.
std::string ChosenFolderPath(std::string_view folder, std::string_view item);

#pragma once
// The open and save dialogs of the whole program: the current folder is kept
// across the dialog, filters are built from descriptions and extensions, a
// relative start name is taken under the start folder, and a file chosen in
// the current folder comes back as its bare name.
#include <windows.h>
#include <commdlg.h>
#include <string>
#include <string_view>
#include "core/PStr.h"

class TUiObject;

// Filter list: each node holds description + zero character + masks; new
// entries go in front, so the list runs in the reverse order of adding.
struct TFilterNode {
  std::string Text;
  TFilterNode* Next = nullptr;
};

using TFileDialogFunction = BOOL(WINAPI*)(LPOPENFILENAMEA);

// Runs the dialog function on the record through the modal seam, keeping the current folder.
bool RunCommonFileDialog(TFileDialogFunction function, OPENFILENAMEA& record);
bool RunOpenFileDialog(OPENFILENAMEA& record);
bool RunSaveFileDialog(OPENFILENAMEA& record);
// True while a file dialog runs: timed actions wait for their next turn.
bool IsFileDialogOpen();

// "TXT;TRL" gives "*.TXT;*.TRL".
std::string ExtensionMasks(std::string_view extensions);
TFilterNode* AddFileFilter(std::string_view description, std::string_view extensions, TFilterNode* list);

// Kinds: 1 open (the file must exist), 2 save (asks before overwriting), 3 open
// (asks before creating); any other shows nothing. The filter list is always freed.
// A start name whose name part is "!" asks for a folder and clears fileName.
bool ChooseFile(TUiObject* owner, std::string_view title, TFilterNode* filters, int& filterIndex, int kind,
                PStr& fileName);

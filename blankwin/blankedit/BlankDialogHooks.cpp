// Stand-ins for the blank editor's operations whose dialogs are made apart:
// the blank parameters and the save under a new name, the renaming of
// numbered fields and the new-element dialog. Each does nothing until its
// dialog replaces it here.
#include "blankwin/blankedit/BlankEditor.h"

bool TBlankEditor::EditParameters() { return false; }
bool TBlankEditor::SaveAs() { return false; }
void TBlankEditor::RenameFields() {}
int TBlankEditor::ChooseNewElementKind() { return -1; }

// Stand-in for the blank editor's new-element dialog, made apart: nothing is
// chosen until the dialog replaces it here.
#include "blankwin/blankedit/BlankEditor.h"

int TBlankEditor::ChooseNewElementKind() { return -1; }

#pragma once
// The typical operations chooser that adding an operation shows first.
class TUiObject;

// True when the user chose a typical operation and it ran; false with
// cancelled set when the user closed the chooser; false with cancelled clear
// for the choice "В&ручную" or when there are no typical operations, and the
// caller goes on to its own dialog.
bool RunTipOperChooser(TUiObject* owner, bool& cancelled);

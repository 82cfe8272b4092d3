#pragma once
// The link to the legal reference system: Гарант through its link library
// GLINK32.DLL, loaded for each call and freed after it, or another reference
// program named in the settings (section "LawSupportSystem"). Also the probe
// that tells whether a COM server is registered under a program identifier.
#include <string>

class TTableGrid;

// True when the link can be offered (the custom program, or a library that loads).
bool LawSupportReadSettings();
void LawSupportInit();
bool LawSupportAvailable();
bool LawSupportLibAvailable();
// The menu text of the plain call (context false) or of the call by context.
std::string LawSupportMenuText(bool context);
bool LawSupportStart();
// A call with a text to look up; an empty text is a plain start.
bool LawSupportCall(const std::string& text);
// The context call of a table window: the grid's title, else its frame's caption.
bool LawSupportCallForControl(TTableGrid* grid);
// A window's text handed to the reference system; no message on failure.
bool LawSupportPresentRef(const std::string& text);

// The text selected in the focused edit control (the call by context); empty for none.
std::string SelectedTextOfFocus();

bool IsComServerRegistered(const std::string& progId);

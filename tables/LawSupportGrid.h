#pragma once
// The context call of the legal reference system from a table window (command
// 50016). The reference link installs its call when it is in the program;
// until then the call answers false and the window does nothing more.
class TTableGrid;

constexpr unsigned CmdLawSupportContext = 50016;

using TLawSupportGridCall = bool (*)(TTableGrid* grid);
void SetLawSupportGridCall(TLawSupportGridCall call);
// True when the reference system took the call.
bool LawSupportGridCall(TTableGrid* grid);
// True while the reference link is installed (50016 is enabled then).
bool LawSupportGridAvailable();

// A window's new caption handed to the reference system; false without it.
using TLawSupportPresentRef = bool (*)(const unsigned char* text);
void SetLawSupportPresentRef(TLawSupportPresentRef present);
bool LawSupportPresentRef(const unsigned char* text);

#pragma once
// What the entries and the dialogs of the library share.
#include <string>
#include <vector>

#include "outside/trw8bk/Copies.h"
#include "outside/trw8bk/trw8bk.h"

namespace trw8bk {

// The settings dialog; true when the user kept changes.
bool SettingsDialog(HWND owner, Settings& s, TBkHelpCallback help);
// The list of copies to restore from; the chosen copy's folder or empty.
std::string ChooseCopyDialog(HWND owner, const std::vector<CopyInfo>& copies, TBkHelpCallback help);

}  // namespace trw8bk

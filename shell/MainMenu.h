#pragma once
// The program's built-in main menu as a description tree, and the dealer
// information command.
#include <string>

class TMenuNode;

// The tree of the main menu; the caller frees it.
TMenuNode* BuildMainMenuItems();
// An information file in the database folder when one is set, else in the current folder.
std::string ResolveInfoFile(const std::string& name);
// The kind of the dealer file found when the menu was built; -1 for none.
int DealerInfoKind();
void ShowDealerInfo();

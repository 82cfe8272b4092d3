#pragma once
// The link language of the guide's pages, the start-up action "TR:" and the
// links other windows send to the main window: a prefix and an argument list
// in parentheses, e.g. menu(Операции:Журнал) or edit(a.txt, 12, 3, PASTE).
#include <cstdint>
#include <string>

#include "shell/OpenByType.h"

// What the links do; the program's own routines unless a test puts others.
struct TGuideLinkActions {
  bool (*PostMenuCommand)(const std::string& path);
  bool (*OpenBlankByName)(const std::string& name);
  bool (*ChooseTypicalOperation)(const std::string& name);
  bool (*OpenWindowByName)(const std::string& window, const std::string& account);
  bool (*ShowGraph)(const std::string& name);
  bool (*RunCodeLine)(const std::string& line);
  bool (*RunProgram)(const std::string& name);
  bool (*OpenBlank)(const std::string& file, bool archive);
  bool (*RunTypicalOperation)(const std::string& name);
  bool (*ShowHelpText)(const std::string& topic);
  bool (*OpenFile)(const std::string& file);  // by type, no position
  bool (*OpenFileAt)(const std::string& file, uint8_t mode, const TEditPos& pos);
};
const TGuideLinkActions& DefaultGuideLinkActions();
void SetGuideLinkActions(const TGuideLinkActions& actions);

// True when the link was recognised and its action accepted it; reports nothing.
bool RunGuideLinkText(const std::string& link);
// The line of the blank language that a "function" link runs; empty when the
// link's function is not a plain name.
std::string GuideFunctionLine(const std::string& library, const std::string& function,
                              const std::string* args, size_t count);
// A "tr:" address is run as a link (a refused one shows its text): true; any
// other address is left to the caller: false.
bool RunGuideUrl(const std::string& address);
// Puts the guide's link language behind the main frame's RunGuideLink.
void InstallGuideLinks();

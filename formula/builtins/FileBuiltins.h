#pragma once
// The file, folder and program built-ins of the blank language, and the two
// choice dialogs they show, which the window layer installs.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TUiObject;

// One file type of the open dialog: a description and its mask.
using TFileType = std::pair<std::string, std::string>;

struct TFileChoiceHooks {
  // The open-file dialog for owner with the title and the types (the first
  // preselected); name is the initial file and, on true, the chosen one.
  bool (*ChooseFile)(TUiObject* owner, const std::string& title, const std::vector<TFileType>& types,
                     std::string& name) = nullptr;
  // The folder dialog; folder is the one offered and, on true, the chosen one.
  bool (*ChooseFolder)(TUiObject* owner, const std::string& caption, std::string& folder) = nullptr;
};
// Without the hooks both choices answer as cancelled.
void SetFileChoiceHooks(const TFileChoiceHooks& hooks);
const TFileChoiceHooks& FileChoiceHooks();

// A command line split as the C run-time of a started program splits it: the
// program (quoted, or up to the first blank) and each argument.
std::vector<std::string> SplitCommandLine(std::string_view line);

namespace builtins {
bool RegisterFileGroups();  // argument groups 32, 33, 34, 63, 64, 86
}

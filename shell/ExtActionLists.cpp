// The user-defined action lists of the window kinds and the lines they run.
#include "shell/ExtActionLists.h"

#include <algorithm>

#include "accwindows/ExtActions.h"
#include "core/IniFile.h"
#include "formula/handlers/HandlerCalls.h"
#include "winframe/ExtActionList.h"

namespace {

struct TKindSection {
  const char* section;
  uint32_t fileKind;  // 1 the users' context menus, 2 the developers'
  // The command ids of the kind's actions. The source editor's range starts at 47501, just past
  // the 47500 where the others end, so its ids do not collide with theirs.
  uint16_t first, last;
};
// The position of a row is the kind's number, as LoadExtActionLists counts through the rows. They
// must stay in the order of the kExtActions constants.
constexpr TKindSection kKinds[kExtActionKinds] = {
    {"HozOpExtActions", 1, 47450, 47500},         {"ProvodExtActions", 1, 47450, 47500},
    {"PlanScExtActions", 1, 47450, 47500},        {"BlankListEditExtActions", 2, 47450, 47500},
    {"BlankViewExtActions", 1, 47450, 47500},     {"BlankEditExtActions", 2, 47450, 47500},
    {"SourceTextExtActions", 2, 47501, 47551},    {"LogViewExtActions", 2, 47450, 47500},
};

// The accounting windows reach the lists and the language through their seam.
void InstallExtActionServices() {
  TExtActionServices services;
  services.GetCommand = [](int kind, unsigned command, std::string& text) {
    return GetExtActionCommand(kind, command, text);
  };
  services.RunByKey = [](HWND window, int kind, WPARAM key) {
    // The list is looked up at each key press, so a reload needs no new wiring. A kind without a
    // list takes no key.
    const TExtActionList* list = GetExtActionList(kind);
    return list && list->PostHotkey(window, key);
  };
  services.RunCodeLine = [](TUiObject* owner, const std::string& line) { return RunCodeLine(owner, line); };
  SetExtActionServices(services);
}

}  // namespace

void LoadExtActionLists() {
  for (int kind = 0; kind < kExtActionKinds; ++kind) {
    const TKindSection& k = kKinds[kind];
    SetExtActionList(kind, TExtActionList::FromSection(DbIniPath(k.fileKind), k.section, k.first, k.last));
  }
  InstallExtActionServices();
}

void FreeExtActionLists() {
  for (int kind = 0; kind < kExtActionKinds; ++kind) SetExtActionList(kind, nullptr);
}

// The old lists go before the new ones are read. The focused window is then told to rebuild its
// menus, which may still show the old actions; with no focus in this thread that step is skipped.
void ReloadExtActionLists() {
  FreeExtActionLists();
  LoadExtActionLists();
  if (HWND focus = GetFocus()) SendMessageA(focus, WmRebuildMenus, 0, 0);
}

bool RunSourceExtAction(TUiObject* owner, uint16_t id, const std::string& file, int32_t n1, int32_t n2) {
  std::string command;
  // An id without a command answers false, and nothing is run.
  if (!GetExtActionCommand(kExtActionsSource, id, command)) return false;
  return RunCodeLine(owner, command + "(\"" + file + "\", " + std::to_string(n1) + ", " + std::to_string(n2) + ")");
}

std::string LogViewExtActionLine(uint16_t id, const std::string& file, const std::string& lineText, int32_t column,
                                 int32_t line) {
  std::string command;
  if (!GetExtActionCommand(kExtActionsLogView, id, command)) return "";
  std::string head = command + "(\"" + file + "\"," + std::to_string(column) + "," + std::to_string(line) + ",";
  std::string text;
  for (char c : lineText) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  // The whole line within 255 characters; a doubled quote is not split.
  size_t room = head.size() < 252 ? 252 - head.size() : 0;
  if (text.size() > room) {
    text.resize(room);
    // Counts the quotes at the end of the cut text; an odd number means that the cut went through
    // a pair. If ab"" is cut to ab", the length without quotes is 2, the count is 1, and the lone
    // quote is dropped. For a text of quotes alone, npos + 1 wraps to 0 and all are counted.
    size_t quotes = text.size() - std::min(text.size(), text.find_last_not_of('"') + 1);
    if (quotes % 2) text.pop_back();
  }
  return head + "\"" + text + "\")";
}

bool RunLogViewExtAction(TUiObject* owner, uint16_t id, const std::string& file, const std::string& lineText,
                         int32_t column, int32_t line) {
  std::string text = LogViewExtActionLine(id, file, lineText, column, line);
  // An empty line means that the id has no command, and it is not run.
  return !text.empty() && RunCodeLine(owner, text);
}

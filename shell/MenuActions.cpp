// The user actions of menus and toolbar, and menu commands and windows by name.
#include "shell/MenuActions.h"

#include <windows.h>

#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/SmallText.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "formula/compiler/SourcePrograms.h"
#include "formula/handlers/HandlerCalls.h"
#include "accwindows/DvizCard.h"
#include "accwindows/PlScetWindow.h"
#include "accwindows/TurnoverSheet.h"
#include "shell/MenuUtils.h"
#include "shell/RecentLists.h"
#include "shell/ToolbarFile.h"
#include "shell/UserMenus.h"
#include "winframe/TUiApp.h"

namespace {

// Turns a command id or a name into an action: opening a blank, running an operation or program,
// raising an event, or posting a menu command. HandleUserCommand finds the item behind an id, and
// RunMenuAction switches on its kind. Work on blanks and typical operations goes through the
// function pointers held here, which start out null; so each call tests its pointer first, and a
// failed open or run ends in an error box.
TMenuActionHooks gHooks;

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// Replaces the extension or adds one. A dot counts only after the last separator: "X.TXT" gives
// "X.BLW", but in "A.B\C" the dot belongs to the folder and the result is "A.B\C.BLW".
std::string WithBlw(const std::string& file) {
  size_t slash = file.find_last_of("\\/:"), dot = file.find_last_of('.');
  std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? file.substr(0, dot) : file;
  return base + ".BLW";
}

std::string Upper(std::string text) {
  if (!text.empty()) CharUpperBuffA(text.data(), DWORD(text.size()));
  return text;
}

// The user item that carries the id, or the toolbar action; kind and command.
bool ActionOf(uint16_t id, uint8_t& kind, std::string& command) {
  // User menu items are searched before toolbar actions, so an id found in both takes its kind and
  // command from the menu item. When neither has it, the outputs stay untouched.
  if (const TUserMenuItem* item = FindUserMenuItem(id)) {
    kind = item->Kind;
    command = item->Command;
    return true;
  }
  if (const TToolbarAction* action = FindToolbarAction(id)) {
    kind = action->Kind;
    command = action->Command;
    return true;
  }
  return false;
}

bool InUserRange(uint16_t id) {
  return (id >= kUserMenuFirst && id <= kUserMenuLast) || (id >= kHelpMenuFirst && id <= kHelpMenuLast) ||
         (id >= kSetupMenuFirst && id <= kSetupMenuLast) || (id >= 39001 && id <= 39950);
}

}  // namespace

void SetMenuActionHooks(const TMenuActionHooks& hooks) { gHooks = hooks; }
const TMenuActionHooks& MenuActionHooks() { return gHooks; }

// Extra matters only for kActProgram, where it names the module. Kinds not listed do nothing, and
// a blank event needs both a window and an installed hook.
void RunMenuAction(TUiObject* window, uint8_t kind, const std::string& command, const std::string& extra) {
  switch (kind) {
    case kActBlank: OpenBlankFile(command, false, false, true); break;
    case kActArchive: OpenBlankFile(command, true, false, false); break;
    case kActTipOp: RunTypicalOperation(command, true); break;
    case kActCodeLine: RunCodeLine(nullptr, command); break;
    case kActProgram: {
      PStr module{std::string_view(extra)};
      RunProgramByName(UiApplication ? UiApplication->MainWindow : nullptr, command, module.b);
      break;
    }
    case kActRunFile: RunProgram(command); break;
    case kActBlankEvent:
      if (window && gHooks.RaiseBlankEvent) gHooks.RaiseBlankEvent(window, command);
      break;
    default: break;
  }
}

bool OpenBlankFile(const std::string& file, bool archive, bool recalculate, bool addToRecent) {
  std::string name = WithBlw(file);
  bool handled = false;
  // Three outcomes: true means opened; false with handled set means the opener has already told
  // the user, so no second box is shown and the result is still true; false without handled, or no
  // hook at all, shows the error here.
  if (gHooks.OpenBlankOrArchive && gHooks.OpenBlankOrArchive(name, archive, recalculate, addToRecent, handled))
    return true;
  if (handled) return true;
  ShowErrorBox(nullptr, trw::UiText(archive ? 14851 : 14849) + " " + Quote(name));
  return false;
}

bool RunTypicalOperation(const std::string& name, bool addToRecent) {
  if (gHooks.RunTipOp && gHooks.RunTipOp(nullptr, name, addToRecent)) return true;
  ShowErrorBox(nullptr, trw::UiText(14886) + " " + Quote(name));
  return false;
}

bool RunFavouriteCommand(uint16_t id) {
  if (id < kFavouriteFirst || id > kFavouriteLast) return false;
  TFavouriteList* list = Favourites();
  // The id is an offset into the list: kFavouriteFirst + 2 opens the third favourite. An id of the
  // range beyond the end of the list opens nothing but still counts as handled.
  size_t n = size_t(id - kFavouriteFirst);
  if (list && n < list->size()) {
    TFavouriteBlank f = (*list)[n];
    // An archive is not a blank the user filled in: it stays out of the recent blanks.
    OpenBlankFile(f.File, f.Archive, false, !f.Archive);
  }
  return true;
}

bool RunUserMenuCommand(TUiObject* window, uint16_t id) {
  if (!InUserRange(id)) return false;
  if (const TUserMenuItem* item = FindUserMenuItem(id)) {
    // Copied: the action may reread the menus.
    TUserMenuItem run = *item;
    // The item's caption text travels as extra and so serves as the module name for a compiled
    // program.
    RunMenuAction(window, run.Kind, run.Command, run.Text);
  }
  return true;
}

bool HandleUserCommand(TUiObject* window, uint16_t id) {
  // Favourites are tried only when no window is given. The user ranges come next and take every id
  // inside them, so RunToolbarAction sees only ids outside those ranges.
  if (!window && RunFavouriteCommand(id)) return true;
  if (RunUserMenuCommand(window, id)) return true;
  return RunToolbarAction(window, id);
}

bool IsBlankEventCommand(uint16_t id) {
  uint8_t kind = 0;
  std::string command;
  return ActionOf(id, kind, command) && kind == kActBlankEvent;
}

bool BlankEventCommandEnabled(TUiObject* window, uint16_t id) {
  uint8_t kind = 0;
  std::string command;
  // False also when no BlankHasEvent hook is installed, so such a command stays disabled until one
  // is.
  return ActionOf(id, kind, command) && kind == kActBlankEvent && gHooks.BlankHasEvent &&
         gHooks.BlankHasEvent(window, command);
}

std::string StripMenuCaption(const std::string& caption) {
  // The tab is cut first, so that a shortcut text can't supply the '&' or the dots removed below:
  // "&Open...\tF3" becomes "&Open...", then "Open...", then "Open".
  std::string text = caption.substr(0, caption.find('\t'));
  if (size_t amp = text.find('&'); amp != std::string::npos) text.erase(amp, 1);
  if (size_t dots = text.find("..."); dots != std::string::npos) text.erase(dots, 3);
  // The bar's captions carry a no-break space of room for the ink.
  if (!text.empty() && text.back() == '\xA0') text.pop_back();
  return text;
}

bool PostMenuCommandByName(const std::string& path) {
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    size_t colon = path.find(':', at);
    // "File:Open" gives "File" from 0 to the colon at 4, then "Open" from 5 to the end. Each part
    // is trimmed, and an empty path yields one empty part, which the size test below rejects.
    parts.push_back(trw::Trim(std::string_view(path).substr(at, colon == std::string::npos ? colon : colon - at)));
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  HMENU menu = MainMenuHandle();
  if (parts.size() < 2 || !menu) return false;
  for (size_t p = 0; p < parts.size(); ++p) {
    bool last = p + 1 == parts.size(), found = false;
    for (int i = 0, n = GetMenuItemCount(menu); i < n && !found; ++i) {
      // The match is exact, case included, and the first entry with the caption decides: there is
      // no return to a later entry of the same name.
      if (StripMenuCaption(MenuEntryText(menu, i)) != parts[p]) continue;
      found = true;
      // A submenu can only be a step on the way: as the last part it fails, otherwise the search
      // goes on inside it.
      if (HMENU sub = GetSubMenu(menu, i)) {
        if (last) return false;
        menu = sub;
        break;
      }
      UINT id = GetMenuItemID(menu, i);
      // A plain command must be the last part. Separators have id 0 and popups -1, so neither can
      // be posted; grayed or disabled entries are refused too.
      if (!last || id < 1 || id == UINT(-1) || (GetMenuState(menu, UINT(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)))
        return false;
      HWND main = MainWindowHandle();
      // Posted, not sent: the command runs later from the message loop, so true means queued, not
      // done.
      return main && PostMessageA(main, WM_COMMAND, id, 0);
    }
    if (!found) return false;
  }
  return false;
}

bool OpenBlankByName(const std::string& name) {
  return gHooks.ShowBlankInChooser && gHooks.ShowBlankInChooser(name);
}

bool ChooseTypicalOperationNamed(const std::string& name) {
  // The hook reports nothing back, so the result is true even when none is installed.
  if (gHooks.ChooseTipOp) gHooks.ChooseTipOp(name);
  return true;
}

bool OpenWindowByName(const std::string& windowName, const std::string& account) {
  const std::string name = Upper(trw::Trim(windowName));
  // Titles are compared with the interface texts themselves, both sides trimmed and in upper case,
  // so a caller must pass the title as the interface shows it.
  auto is = [&](uint16_t text) { return name == Upper(trw::Trim(trw::UiText(text))); };
  PStr code{std::string_view(account)};
  // Points into the local code, so it holds only during this call; null for an empty account,
  // which opens the window without selecting a row.
  const unsigned char* at = account.empty() ? nullptr : code.b;
  if (is(14014) || is(14373)) {
    TPlScetFrame* frame = is(14014) ? OpenPlScet(nullptr, false, false) : OpenInitOst(nullptr, false, false);
    if (frame && at) SelectScetInPlScet(frame, at);
    return frame != nullptr;
  }
  if (is(14474)) return OpenObVed(nullptr, true) != nullptr;
  if (is(14477)) return OpenOstVed(nullptr, true) != nullptr;
  if (is(14479))
    return OpenDviz(account, "", "", SettingsWord(ReportingBlock, kReportPeriodStartByte),
                    SettingsWord(ReportingBlock, kReportPeriodEndByte), false, false) != nullptr;
  return false;
}

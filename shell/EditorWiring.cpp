// The text editors joined to the shell.
#include "shell/EditorWiring.h"

#include <algorithm>

#include "accwindows/ExtActions.h"
#include "blankwin/libchoice/LibChoice.h"
#include "blankwin/tipop/TipOpEditor.h"
#include "blankwin/tipop/TipOpFiles.h"
#include "core/EnvLib.h"
#include "core/PStr.h"
#include "core/UiText.h"
#include "editors/IdeServices.h"
#include "editors/LangCommands.h"
#include "editors/TextOpeners.h"
#include "formula/runtime/LangLogs.h"
#include "shell/ExtActionLists.h"
#include "shell/MainMenu.h"
#include "shell/MenuActions.h"
#include "shell/OpenByType.h"
#include "winframe/OutputPanes.h"

namespace {
// The temporary PStr lives until the call returns, so its buffer may be passed but not kept.
bool Explore(const std::string& file) { return EnvOpenInExpl(PStr(std::string_view(file)).b); }
}  // namespace

// kEditPosGiven marks the position as stated; the mode is left open, so the file's type decides
// which window shows it.
void OpenEditorAt(const std::string& path, int32_t column, int32_t line) {
  TEditPos pos;
  pos.Column = column;
  pos.Line = line;
  pos.Flags = kEditPosGiven;
  OpenFileByTypeAt(path, kModeNotStated, &pos);
}

void OpenInfoText(const std::string& name, uint16_t captionText) {
  OpenCaptionedText(ResolveInfoFile(name), trw::UiText(captionText), false, nullptr);
}

void InstallTextOpeners() {
  // Starts from the hooks already installed and replaces four of them, so that those set elsewhere
  // survive.
  TOpenByTypeHooks hooks = OpenByTypeHooks();
  // The hook's order is file, caption, position, while OpenSourceInEditor takes the position
  // before the caption; the lambda swaps them.
  hooks.OpenSourceInEditor = [](const std::string& file, const std::string& caption, const TEditPos* pos) {
    return OpenSourceInEditor(file, pos, caption);
  };
  hooks.OpenSourceFile = [](const std::string& file, const std::string& caption, const TEditPos* pos) {
    return OpenSourceFile(file, caption, pos);
  };
  hooks.OpenTextFile = [](const std::string& file, bool dos, const TEditPos* pos) {
    return OpenTextFile(file, dos, pos);
  };
  hooks.ShowFileInExplorer = Explore;
  SetOpenByTypeHooks(hooks);
  SetLogOpener([](const std::string& path, bool oem) { OpenTextFile(path, oem, nullptr); });
  InstallEditorTextSource();
  // Unlike the hooks above, this set starts empty and not from what is installed. A service left
  // out here stays at its default.
  TEditorServiceHooks services;
  services.RunSourceExtAction = RunSourceExtAction;
  services.RunLogViewExtAction = RunLogViewExtAction;
  services.RunExtActionByKey = RunExtActionByKey;
  services.OpenFileByTypeAt = [](const std::string& file, const TGotoPosition* pos) {
    return OpenFileByTypeAt(file, kModeNotStated, pos);
  };
  services.ShowFileInExplorer = Explore;
  services.OpenNamedFile = [](const std::string& name, bool explore) { return OpenFileOrExplore(name, explore); };
  // The three searches that follow answer a line number, with 0 for not found.
  services.FindFunctionInLibrary = [](const std::string& file, const std::string& function) -> int32_t {
    TLibFunctionInfo info;
    return FindLibFunction(file, function, info) ? info.Line : 0;
  };
  services.FindSymbolInLibrary = [](const std::string& file, const std::string& name) -> int32_t {
    std::string found;
    uint8_t type = 0;
    uint16_t line = 0;
    return FindLibSymbol(file, name, found, type, line) ? line : 0;
  };
  // The file is a non-const reference handed on to the search, so the caller must expect another
  // path in it afterwards.
  services.FindOperationInTop = [](std::string& file, const std::string& name) -> int32_t {
    int32_t line = 0;
    return LocateTipOpDef(name, file, line) ? line : 0;
  };
  services.EditTipOpFile = EditTipOpFile;
  // The library's table of contents: the function browser at the caret's line.
  services.ChooseLibraryFunction = [](TUiObject* owner, const std::string& file, int32_t line) -> int32_t {
    TLibFunctionInfo info;
    // The browser takes a 16-bit line. Clamping turns 70000 into 65535 and -1 into 0; a bare cast
    // would wrap 70000 round to 4464.
    uint16_t at = uint16_t(std::clamp(line, 0, 65535));
    // Leaving the browser without a choice gives 0, the same answer as for not found.
    if (!ChooseLibFunction(owner, file, kLibShowParams | kLibShowLine, info, at, "")) return 0;
    return info.Line;
  };
  SetEditorServiceHooks(services);
  // The recent sources: programs in their editor, libraries and texts by type.
  TMenuActionHooks menu = MenuActionHooks();
  // Again only these two hooks of the installed set are replaced. A recent file carries no
  // position, hence the nullptr.
  menu.OpenSourceFile = [](const std::string& path, const std::string& title) { OpenSourceFile(path, title, nullptr); };
  menu.OpenPlainTextFile = [](const std::string& path) { OpenFileByTypeAt(path, kModeNotStated, nullptr); };
  SetMenuActionHooks(menu);
  // The output panes: a picked search result opens at its place; programs' debug output.
  SetPaneLocationHandler(OpenFileAtLocation);
  // From here on, debug output goes to the pane through DebugPaneLevelText.
  SetDebugPane(DebugPaneLevelText);
}

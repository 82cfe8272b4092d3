// The choice dialogs of the language's file built-ins: the program's open-file
// dialog, and the shell's folder browser, both through the modal seam.
#include "blankwin/filechoice/FileChoice.h"

#include <windows.h>
#include <shlobj.h>

#include "core/ModalSeam.h"
#include "core/PStr.h"
#include "core/UiHooks.h"
#include "formula/builtins/FileBuiltins.h"
#include "winframe/FileDialog.h"

namespace {

bool ChooseFileDialog(TUiObject* owner, const std::string& title, const std::vector<TFileType>& types,
                      std::string& name) {
  // The dialog lists the nodes from the head: the first type heads the list.
  TFilterNode* head = nullptr;
  for (auto t = types.rbegin(); t != types.rend(); ++t)
    head = new TFilterNode{t->first + '\0' + t->second, head};
  int index = 1;
  PStr file(name);
  if (!ChooseFile(owner, title, head, index, 1, file)) return false;
  name = std::string(file.View());
  return true;
}

// What the browser opens with: the program's caption on its title bar too, and
// the offered folder selected.
struct TFolderStart {
  const char* caption;
  const char* folder;
};

int CALLBACK OfferFolder(HWND dialog, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) {
    auto* start = reinterpret_cast<const TFolderStart*>(data);
    SetWindowTextA(dialog, start->caption);
    SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(start->folder));
  }
  return 0;
}

HWND OwnerWindow(TUiObject* owner) {
  HWND h = nullptr;
  return trw::UiObjectWindow(owner, &h) && h ? h : trw::UiMainWindow();
}

}  // namespace

bool ChooseFolderDialog(TUiObject* owner, const std::string& caption, std::string& folder) {
  TFolderChoice choice;
  choice.folder = folder;
  TModalRequest request;
  request.kind = TModalKind::FolderDialog;
  request.owner = OwnerWindow(owner);
  request.caption = caption;
  request.dialog = &choice;
  int answer = RunModal(request, [&]() -> int {
    BROWSEINFOA info{};
    char display[MAX_PATH] = {};
    info.hwndOwner = request.owner;
    info.pszDisplayName = display;
    info.lpszTitle = caption.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    TFolderStart start{caption.c_str(), choice.folder.c_str()};
    info.lpfn = OfferFolder;
    info.lParam = reinterpret_cast<LPARAM>(&start);
    CoInitialize(nullptr);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
    char path[MAX_PATH] = {};
    bool ok = chosen && SHGetPathFromIDListA(chosen, path);
    if (chosen) CoTaskMemFree(chosen);
    CoUninitialize();
    if (!ok) return IDCANCEL;
    choice.folder = path;
    return IDOK;
  });
  if (answer != IDOK) return false;
  folder = choice.folder;
  return true;
}

void InstallFileChoice() {
  TFileChoiceHooks hooks;
  hooks.ChooseFile = ChooseFileDialog;
  hooks.ChooseFolder = ChooseFolderDialog;
  SetFileChoiceHooks(hooks);
}

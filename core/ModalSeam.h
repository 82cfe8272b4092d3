#pragma once
// The one seam through which every modal interaction goes: message boxes,
// questions and the framework's modal dialogs. A script installed here answers
// instead of the user (tests record what was shown and give the answer); with
// no script the real box or dialog runs.
//
// Safety net for tests: when the environment variable TRW_NO_MODAL_UI is set,
// nothing modal is ever shown. A request that no script answers is written to
// stderr and answered 0 (no button), so a test can never hang on a box.
#include <windows.h>

#include <functional>
#include <string>

// A file dialog's request carries its OPENFILENAMEA record in `dialog`; its
// answer is IDOK when a file was chosen (the record then holds it), else IDCANCEL.
// A popup menu's request carries its menu handle in `dialog` and its screen
// point in `at`; its answer is the chosen command, 0 for none.
// A folder dialog's request carries a TFolderChoice in `dialog` (the folder
// offered, the read-only box) and its title in `caption`; its answer is IDOK
// when a folder was chosen (the record then holds it and the box), else IDCANCEL.
enum class TModalKind { Box, Dialog, FileDialog, PopupMenu, FolderDialog };

struct TFolderChoice {
  bool create = false;     // a folder for a new database
  std::string folder;      // offered; on IDOK the one chosen (1251)
  bool readOnly = false;   // the read-only box
};

struct TModalRequest {
  TModalKind kind = TModalKind::Box;
  HWND owner = nullptr;    // the owning window; 0 for none
  std::string text;        // the box's text (1251); empty for a dialog
  std::string caption;     // the box's caption or the dialog's title (1251)
  unsigned style = 0;      // MessageBox style of a box (MB_...)
  void* dialog = nullptr;  // the framework's dialog object of a dialog
  POINT at{};              // where a popup menu opens (screen)
};

// Answers a request in place of the user: a button code for a box (IDOK ...),
// the end code for a dialog.
using TModalScript = std::function<int(const TModalRequest&)>;

// Installs a script (an empty one removes it); returns the one it replaces.
TModalScript SetModalScript(TModalScript script);

// Runs one modal request: the script answers when one is installed, otherwise
// show() runs the real box or dialog and its answer is returned.
int RunModal(const TModalRequest& request, const std::function<int()>& show);

#pragma once
// What the benches of the blank view share: the language and the view's
// services started, and a blank opened for filling in a view frame of 900 by
// 700 pixels, shown and its messages handled (a blank that does not open ends
// the bench).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchBlanks.h"
#include "BenchWindow.h"
#include "blankwin/blankview/BlankView.h"
#include "core/Dates.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"
#include "editors/IdeServices.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Interp.h"

namespace bench {

// The language, its built-ins and the blank view's services, code files in the temporary folder.
inline void StartBlankViews() {
  BindLangLibrary();
  InitDateSettings();
  InstallDirectInterpreter();
  InitBuiltins();
  InstallEditorTextSource();
  InstallBlankViewServices();
  FolderSettings().codeDir = TempFile("");
}

// The blank in its view frame.
inline TBlankViewFrame* OpenBlankView(BenchApp& app, const std::string& file, const char* program) {
  bool refused = false;
  auto* frame = TBlankViewFrame::Create(nullptr, false, file);
  if (frame) frame->X = frame->Y = 0, frame->W = 900, frame->H = 700;
  auto* shown = frame ? static_cast<TBlankViewFrame*>(app.CreateChecked(frame, refused)) : nullptr;
  if (!shown || !shown->ViewOf()) {
    fprintf(stderr, "%s: %s did not open\n", program, file.c_str());
    exit(1);
  }
  ShowWindow(shown->Window, SW_SHOW);
  Pump();
  return shown;
}

}  // namespace bench

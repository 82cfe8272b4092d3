// The universal editor in a window of its own (not shipped): a library of the
// language coloured as the program's editors colour it, or a file given.
//   editors_demo [--read-only] [--plain] [--blank] [file]
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "core/UiText.h"
#include "demo/EditorDemoWindow.h"
#include "winframe/TUiApp.h"

namespace {
bool gReadOnly = false;
uint16_t gFlags = kHighlightProgram;
std::string gFile;

class DemoApp : public TUiApp {
 public:
  DemoApp() : TUiApp("editor") {}
  void CreateMainWindow() override {
    MainWindow = new TEditorDemoFrame([](TUniEditor* e) {
      e->HighlightFlags = int16_t(gFlags);
      e->ReadOnly = gReadOnly;
      e->TextOnly = 1;
    });
  }
};
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  for (int i = 1; i < __argc; ++i) {
    if (!strcmp(__argv[i], "--read-only")) gReadOnly = true;
    else if (!strcmp(__argv[i], "--plain")) gFlags = 0;
    else if (!strcmp(__argv[i], "--blank")) gFlags = kHighlightBlank;
    else gFile = __argv[i];
  }
  BindLangLibrary();
  CreateStdAccelerators();
  DemoApp app;
  app.Start();
  auto* frame = static_cast<TEditorDemoFrame*>(app.MainWindow);
  if (frame && frame->Editor) {
    std::string text = SampleLibrary();
    if (!gFile.empty()) {
      std::ifstream in(gFile, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    frame->Editor->SetText(text.data(), text.size());
    ShowWindow(frame->Window, SW_SHOW);
  }
  app.Execute();
  return app.Status;
}

#include "blankwin/blankhidden/HiddenBlank.h"

#include "winframe/TUiApp.h"

//--- TBlankProcessor

bool TBlankProcessor::InitProcessor(const std::string& file, void* data) {
  Data = data;
  NoProgress = true;
  if (!InitBlank(file, 0)) return false;
  HighlightFlags = 0;
  FormulaLines = new TLineList;
  return true;
}

// The editor's own setting up only: no module is made and no program runs.
void TBlankProcessor::AfterCreate() {
  Quiet = true;
  TBlankEditor::AfterCreate();
}

int TBlankProcessor::OpenBlankFile(const std::string& file) {
  Quiet = true;
  int opened = TViewingMachine::OpenBlankFile(file);
  if (Writable) ReadOnly = 0;
  Processing = true;
  Process(Data);
  Processing = false;
  return opened;
}

//--- TBlankHost

TBlankHost* TBlankHost::Create(TUiObject* parent, TBlankProcessorFactory* factory, void* data,
                               const std::string& file) {
  if (!factory) return nullptr;
  auto* h = new TBlankHost(parent, file);
  h->Factory = factory;
  h->Data = data;
  h->Style = (h->Style & ~DWORD(WS_VISIBLE | WS_MAXIMIZE)) | WS_MINIMIZE;
  return TViewFrame::Construct(h, nullptr);
}

TUiWindow* TBlankHost::CreateView(void*) { return Factory->MakeProcessor(this, Data, FileName); }

// Closed right after setting up: the window never stays, loaded or not.
void TBlankHost::AfterCreate() {
  TViewFrame::AfterCreate();
  Status = UiStatusRefused;
}

bool ProcessBlankHidden(const std::string& file, TBlankProcessorFactory* factory, void* data) {
  if (!UiApplication) return false;
  TUiObject* main = UiApplication->MainWindow;
  TUiObject* client = main ? main->ClientWindow() : nullptr;
  TBlankHost* host = TBlankHost::Create(client, factory, data, file);
  if (!host) return false;
  bool refused = false;
  // The host refuses its own creation once the step is done: when this
  // returns, no window of it is left.
  return UiApplication->CreateChecked(host, refused) != nullptr || refused;
}

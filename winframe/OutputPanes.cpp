// The output panes (see the header).
#include "winframe/OutputPanes.h"

#include <cstdio>
#include <vector>

#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/SmallText.h"
#include "core/UiText.h"
#include "winframe/TUiApp.h"

namespace {

// Binds an optional DLL at run time and keeps one environment and two output panes in the globals
// below. OutputPanesCreate loads the library, makes the environment and feeds it the saved state,
// while a pane is made when a getter first asks for it. The wrappers call Manage before they enter
// the library. A pick in a pane comes back through PaneGotoCallback to the installed handler.
// OutputPanesSave has to run before OutputPanesDestroy, because it reads the live windows and the
// live environment.
TPaneLibrary* gLibrary = nullptr;
TPaneEnv* gEnv = nullptr;
// Both pane pointers stay null until a getter succeeds; a failed creation leaves null, so the next
// request tries again.
TPaneOutput* gFindPane = nullptr;
TPaneOutput* gDebugPane = nullptr;
void (*gOpenLocation)(const std::string&, const std::string&) = nullptr;

// The name has no directory, so loading and saving resolve it against the current directory of the
// moment.
constexpr const char* kStateFile = "trpane.cfg";
constexpr const char* kFindSection = "FileFindOutput";
constexpr const char* kDebugSection = "DebugOutput";
constexpr uint16_t kFindCaption = 15157, kDebugCaption = 15156;

// A null address stays null through the casts, which lets callers test for a missing entry. The
// step through void* avoids compiler warnings about casts between unlike function types.
template <class F>
F ProcAs(FARPROC p) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

std::string Narrow(const wchar_t* text) { return text ? trw::Narrow(text) : std::string(); }

// A pick in a pane: the file and its place, in the program's code page.
int WINAPI PaneGotoCallback(const FfcLocation* request) {
  if (!request || !gOpenLocation) return 0;
  // The program's own floating-point mode while it opens the place, the pane's after.
  uint32_t before = EnvSetFPMode(kFPModeProgram, kFPModeMask);
  gOpenLocation(Narrow(request->file), Narrow(request->location));
  // An answer of 0 from the first switch is taken as nothing to put back.
  if (before) EnvSetFPMode(before, kFPModeMask);
  return 0;
}
// The pane keeps the address of this cell, which holds the callback.
FfcGotoCallback gGotoCell = PaneGotoCallback;

TPaneOutput* MakePane(bool results) {
  if (!gLibrary) return nullptr;
  const char* section = results ? kFindSection : kDebugSection;
  // Both default places are 600 by 200, the second shifted by 50 each way. ReadPaneCoords
  // overwrites them only when it has read all four numbers.
  RECT rect = results ? RECT{50, 50, 650, 250} : RECT{100, 100, 700, 300};
  ReadPaneCoords(section, rect);
  std::wstring caption = trw::Widen(trw::UiText(results ? kFindCaption : kDebugCaption));
  if (caption.size() > 255) caption.resize(255);
  // The results pane gets the environment's handle if there is one at this moment; the debug pane
  // gets 0.
  FfcOutputRecord record{MainWindowHandle(), &rect, caption.c_str(), 0, results && gEnv ? gEnv->Handle() : 0};
  TPaneOutput* pane = TPaneOutput::Create(gLibrary, record);
  // The cell is a global, so its address stays good however long the pane holds it.
  if (pane) pane->SetProp(ffcOutGotoCell, reinterpret_cast<intptr_t>(&gGotoCell));
  return pane;
}

// Null covers a pane that was not made, a refused property and a window handle of 0, so callers
// need a single test.
HWND PaneWindowOf(TPaneOutput* pane) {
  intptr_t wnd = 0;
  return pane && pane->GetProp(ffcOutWindow, wnd) ? reinterpret_cast<HWND>(wnd) : nullptr;
}

void ShowPane(TPaneOutput* pane) {
  HWND wnd = PaneWindowOf(pane);
  RECT r;
  if (!wnd || !GetWindowRect(wnd, &r)) return;
  // A stored place may lie outside the present work area, for instance after a change of screen,
  // so it is fitted before the window is shown.
  r = FitRectInto(r, GetWorkArea());
  SetWindowPos(wnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_SHOWWINDOW);
}

void SavePaneCoords(TPaneOutput* pane, const char* section) {
  HWND wnd = PaneWindowOf(pane);
  RECT r;
  if (!wnd || !GetWindowRect(wnd, &r)) return;
  char text[64];
  // Stores sizes rather than the right and bottom edges, as ReadPaneCoords expects: 50,50,650,250
  // is written as "50,50,600,200". Four numbers of at most 11 characters, three commas and the
  // zero need 48 bytes, within the 64.
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top));
  SysIniWriteString(section, "Coords", text);
}

void LoadPaneEnvState() {
  // Needs gEnv, which the caller has tested. OPEN_ALWAYS makes an empty file when there is none,
  // and the size test below then skips it. Accepted sizes run from 1 to 16,777,216 bytes.
  HANDLE h = CreateFileA(kStateFile, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size{};
  // A state beyond a few megabytes is no state of ours: the environment keeps its defaults.
  if (GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart <= (int64_t(16) << 20)) {
    std::vector<uint8_t> block(size_t(size.QuadPart), 0);
    DWORD read = 0;
    // A short read is dropped whole, so the environment does not get a block with a zero-filled
    // tail.
    if (ReadFile(h, block.data(), DWORD(block.size()), &read, nullptr) && read == block.size()) {
      FfcBlock in{block.data(), uint32_t(block.size())};
      uint32_t taken = 0;
      gEnv->Event(ffcEvLoadState, &in, &taken);
    }
  }
  CloseHandle(h);
}

void SavePaneEnvState() {
  // The state is fetched in two steps: a null block asks for the size, then the same event fills a
  // buffer of that size.
  FfcBlock ask{nullptr, 0};
  FfcSaveAnswer answer{0, 0};
  if (!gEnv->Event(ffcEvSaveState, &ask, &answer) || !answer.ok) return;
  std::vector<uint8_t> block(answer.size, 0);
  FfcBlock in{block.data(), uint32_t(block.size())};
  if (!gEnv->Event(ffcEvSaveState, &in, &answer)) return;
  // Written beside, then put in place: a failed write leaves the old state.
  std::string next = std::string(kStateFile) + ".new";
  HANDLE h = CreateFileA(next.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  // An empty state skips the write and leaves an empty file, which LoadPaneEnvState passes over.
  bool ok = block.empty() || (WriteFile(h, block.data(), DWORD(block.size()), &written, nullptr) && written == block.size());
  // CloseHandle stands first in the expression so that it runs even after a failed write. The file
  // must be closed before it can be moved into place or deleted.
  ok = CloseHandle(h) && ok;
  if (ok) ok = PutFileInPlace(kStateFile, next, false);
  if (!ok) DeleteFileA(next.c_str());
}

// Takes the pointer by reference so that the global itself becomes null; deleting a null pointer
// does nothing.
template <class T>
void FreeAndClear(T*& object) {
  delete object;
  object = nullptr;
}

}  // namespace

//--- TPaneLibrary

TPaneLibrary* TPaneLibrary::Create(const char* fileName) {
  // Looked up before the library is loaded, because the state has to be set even for the load
  // itself.
  auto manage = ProcAs<void(WINAPI*)()>(GetEnvProc("envManageState"));
  if (!manage) return nullptr;
  manage();
  HMODULE module = LoadLibrarySilent(fileName);
  if (!module) return nullptr;
  auto* lib = new TPaneLibrary;
  lib->envManage_ = manage;
  lib->module_ = module;
  bool all = true;
  // The field's own type gives the cast, so signatures follow the declarations in the library's
  // header. After the first missing name, all stays false and the later lookups are skipped.
  auto bind = [&](auto& field, const char* name) {
    if (all) field = ProcAs<std::remove_reference_t<decltype(field)>>(GetProcAddress(module, name));
    all = all && field;
  };
  bind(lib->CreateEnv, "ffcCreateEnv");
  bind(lib->DestroyEnv, "ffcDestroyEnv");
  bind(lib->SetEnvProp, "ffcSetEnvProp");
  bind(lib->GetEnvProp, "ffcGetEnvProp");
  bind(lib->EnvEvent, "ffcEnvEvent");
  bind(lib->CreateOutput, "ffcCreateOutput");
  bind(lib->CreateChildOutput, "ffcCreateChildOutput");
  bind(lib->DestroyOutput, "ffcDestroyOutput");
  bind(lib->SetOutProp, "ffcSetOutProp");
  bind(lib->GetOutProp, "ffcGetOutProp");
  bind(lib->RegOutputAttr, "ffcRegOutputAttr");
  bind(lib->OutputText, "ffcOutputText");
  bind(lib->GoFind, "ffcGoFind");
  bind(lib->GoSilentFind, "ffcGoSilentFind");
  if (!all) {
    delete lib;  // the destructor frees the library
    return nullptr;
  }
  return lib;
}

TPaneLibrary::~TPaneLibrary() {
  // Unloading also runs code of the library, so the state is set for it too.
  Manage();
  if (module_) FreeLibrary(module_);
}

void TPaneLibrary::Manage() const {
  if (envManage_) envManage_();
}

//--- TPaneEnv

TPaneEnv* TPaneEnv::Create(TPaneLibrary* library) {
  if (!library) return nullptr;
  library->Manage();
  uint32_t handle = library->CreateEnv();
  // Handle 0 means failure, so an object handed out by Create holds a nonzero handle.
  if (!handle) return nullptr;
  auto* env = new TPaneEnv;
  env->library_ = library;
  env->handle_ = handle;
  return env;
}

TPaneEnv::~TPaneEnv() {
  if (!handle_) return;
  library_->Manage();
  library_->DestroyEnv(handle_);
}

// This and the wrappers below share one pattern: set the module state, call the entry with the
// handle, turn a nonzero answer into true.
bool TPaneEnv::SetProp(int32_t prop, intptr_t value) {
  library_->Manage();
  return library_->SetEnvProp(handle_, prop, value) != 0;
}

bool TPaneEnv::GetProp(int32_t prop, intptr_t& value) {
  library_->Manage();
  return library_->GetEnvProp(handle_, prop, &value) != 0;
}

bool TPaneEnv::Event(int32_t event, const void* in, void* out) {
  library_->Manage();
  return library_->EnvEvent(handle_, event, in, out) != 0;
}

bool TPaneEnv::GoFind() {
  library_->Manage();
  return library_->GoFind(handle_) != 0;
}

bool TPaneEnv::GoSilentFind(const FfcSilentFind& request) {
  library_->Manage();
  return library_->GoSilentFind(handle_, &request) != 0;
}

//--- TPaneOutput

TPaneOutput* TPaneOutput::Create(TPaneLibrary* library, const FfcOutputRecord& record) {
  if (!library) return nullptr;
  library->Manage();
  uint32_t handle = library->CreateOutput(&record);
  if (!handle) return nullptr;
  auto* pane = new TPaneOutput;
  pane->library_ = library;
  pane->handle_ = handle;
  return pane;
}

TPaneOutput::~TPaneOutput() {
  if (!handle_) return;
  // Reaches the library through a pointer the pane does not own, so the library object has to
  // outlive the pane.
  library_->Manage();
  library_->DestroyOutput(handle_);
}

bool TPaneOutput::SetProp(int32_t prop, intptr_t value) {
  library_->Manage();
  return library_->SetOutProp(handle_, prop, value) != 0;
}

bool TPaneOutput::GetProp(int32_t prop, intptr_t& value) {
  library_->Manage();
  return library_->GetOutProp(handle_, prop, &value) != 0;
}

bool TPaneOutput::OutputText(const FfcText& text) {
  library_->Manage();
  return library_->OutputText(handle_, &text) != 0;
}

//--- the program's panes

void OutputPanesCreate() {
  gLibrary = TPaneLibrary::Create();
  // Without the library the other globals stay null and later calls find nothing to do. If only
  // the environment fails, panes can still be made.
  if (!gLibrary) return;
  gEnv = TPaneEnv::Create(gLibrary);
  if (gEnv) LoadPaneEnvState();
}

void OutputPanesSave() {
  if (!gLibrary) return;
  if (gEnv) gEnv->Event(ffcEvBeforeSave, nullptr, nullptr);
  // Tests the globals instead of calling the getters, which would create a pane just to save it. A
  // pane not used in this run keeps its stored place.
  if (gFindPane) SavePaneCoords(gFindPane, kFindSection);
  if (gDebugPane) SavePaneCoords(gDebugPane, kDebugSection);
  if (gEnv) SavePaneEnvState();
}

void OutputPanesDestroy() {
  // The library goes last, since the destructors of the other three still call into it. Afterwards
  // the getters return null because MakePane finds no library.
  FreeAndClear(gEnv);
  FreeAndClear(gFindPane);
  FreeAndClear(gDebugPane);
  FreeAndClear(gLibrary);
}

bool OutputPanesAvailable() { return gLibrary != nullptr; }

bool MainWindowEnabled() {
  HWND main = MainWindowHandle();
  return main && IsWindowEnabled(main);
}

TPaneEnv* PaneEnvironment() { return gEnv; }

TPaneOutput* GetFindResultsPane() {
  if (!gFindPane) gFindPane = MakePane(true);
  return gFindPane;
}

TPaneOutput* GetDebugMessagesPane() {
  if (!gDebugPane) gDebugPane = MakePane(false);
  return gDebugPane;
}

void ShowFindResultsPane() { ShowPane(GetFindResultsPane()); }
void ShowDebugMessagesPane() { ShowPane(GetDebugMessagesPane()); }

bool IsOutputPaneReady() {
  // Starts as busy, so a property left unanswered cannot read as idle.
  intptr_t busy = 1;
  return MainWindowEnabled() && gEnv && gEnv->GetProp(ffcEnvBusy, busy) && busy == 0;
}

static void WriteToDebugPane(const std::string& text, int32_t level) {
  // The first message creates the pane, but ShowPane is not called here.
  TPaneOutput* pane = GetDebugMessagesPane();
  if (!pane) return;
  std::wstring wide = trw::Widen(text);
  pane->OutputText(FfcText{wide.c_str(), level, 0});
}

void DebugPaneMessage(const std::string& text) {
  int32_t level = 0;
  // "!disk full" becomes "disk full" at level 3, while "disk full" passes unchanged at level 0. A
  // lone "!" gives an empty message at level 3.
  if (!text.empty()) level = text[0] == '!' ? 3 : text[0] == '?' ? 2 : text[0] == '@' ? 1 : 0;
  WriteToDebugPane(level ? text.substr(1) : text, level);
}

void DebugPaneText(const char* text) { DebugPaneLevelText(0, text); }

void DebugPaneLevelText(uint8_t kind, const char* text) { WriteToDebugPane(text ? text : "", kind); }

void SetPaneLocationHandler(void (*open)(const std::string&, const std::string&)) { gOpenLocation = open; }

RECT FitRectInto(RECT r, const RECT& area) {
  // The size is taken before any edge moves, and each correction rebuilds the opposite edge from
  // it.
  LONG width = r.right - r.left, height = r.bottom - r.top;
  if (r.left < area.left) r.left = area.left, r.right = r.left + width;
  if (r.top < area.top) r.top = area.top, r.bottom = r.top + height;
  if (r.right > area.right) r.right = area.right, r.left = r.right - width;
  if (r.bottom > area.bottom) r.bottom = area.bottom, r.top = r.bottom - height;
  // The left and top tests are repeated because the right and bottom ones may have pushed the
  // rectangle out again. In an area from 0 to 800, 100..1000 first becomes -100..800 and then
  // 0..900.
  if (r.left < area.left) r.left = area.left, r.right = r.left + width;
  if (r.top < area.top) r.top = area.top, r.bottom = r.top + height;
  return r;
}

bool ReadPaneCoords(const char* section, RECT& rect) {
  std::string text = SysIniReadString(section, "Coords", "");
  int left = 0, top = 0, width = 0, height = 0;
  // "100,100,600,200" gives the edges 100,100,700,300. On any other count the caller's rectangle
  // is left untouched, which MakePane relies on for its defaults.
  if (std::sscanf(text.c_str(), "%i,%i,%i,%i", &left, &top, &width, &height) != 4) return false;
  rect = RECT{left, top, left + width, top + height};
  return true;
}

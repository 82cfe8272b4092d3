// The guide window (see the header).
#include "shell/GuideWindow.h"

#include <cstring>

#include "bridges/HelpContexts.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/SmallText.h"
#include "core/UiText.h"
#include "shell/CommandIds.h"
#include "shell/DocWindows.h"
#include "shell/GuideLinks.h"
#include "winframe/TUiApp.h"

namespace {

constexpr uint16_t kGuideKind = 85;
constexpr uint16_t kGuideTitle = 15280;
constexpr int kGuideHelp = -3;

// A client window that is the main window itself counts as none. The result may be null.
TUiObject* MainClient() {
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  TUiObject* client = main ? main->ClientWindow() : nullptr;
  return client && client != main ? client : nullptr;
}

// The answer is reversed: 0 keeps the viewer from following the address, 1 lets it. A null address
// is read as empty, is no "tr:" link and so gives 1.
int __stdcall GuideLinkCallback(const char* address) {
  TProgramFPScope fp;
  // A "tr:" link is the program's: the viewer must not follow it.
  return RunGuideUrl(address ? address : "") ? 0 : 1;
}

// The user pointer is the window that AfterCreate gave to HelpViewerCreate. Its viewer becomes the
// opener of the new one. When no guide window comes back from OpenMdiChildEx, the viewer gets
// null.
void* __stdcall GuideNewWindowCallback(void* user) {
  TProgramFPScope fp;
  auto* caller = static_cast<TGuideWindow*>(user);
  auto* window = new TGuideWindow(MainClient(), caller ? caller->Viewer : nullptr);
  auto* shown = dynamic_cast<TGuideWindow*>(OpenMdiChildEx(window, true));
  return shown ? shown->Viewer : nullptr;
}

void __stdcall GuideTitleCallback(void* user, const char* title) {
  TProgramFPScope fp;
  if (auto* window = static_cast<TGuideWindow*>(user)) window->SetPageTitle(title);
}

}  // namespace

// "index" becomes "index.html" in the guide folder, while a name with an extension keeps its own.
std::string GuidePagePath(const std::string& page) {
  std::string name = page;
  if (!HasExtension(name)) name += ".html";
  // The main menu is made before help starts: the folder it would find.
  std::string docs = HelpOn() ? GetDocsFolder() : FindDocsFolder(ProgramFolder());
  return docs + "\\guide\\tr8\\" + name;
}

std::string GuideTarget(const std::string& page) {
  if (page.empty()) return "file://" + GuidePagePath("index");
  if (page.find(':') != std::string::npos) return page;
  return "file://" + GuidePagePath(page);
}

bool GuideIndexExists() { return FileExistsFF(GuidePagePath("index")); }

//--- The window

TGuideWindow::TGuideWindow(TUiObject* parent, void* opener)
    : TCommandWindow(parent, trw::UiText(kGuideTitle).c_str()), OpenerViewer(opener) {
  Style |= WS_VISIBLE | WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN;
  // The cast stores -3 as 65533; AnswerHelpContext gives the signed number.
  HelpContext = uint16_t(kGuideHelp);
  WindowKind = kGuideKind;
}

// The viewer goes before the base class takes the window apart, because its callbacks hold a
// pointer to this object. Clearing Viewer makes the other methods, which test it, leave it alone
// from then on.
void TGuideWindow::Destruct() {
  if (Viewer) {
    HelpViewerDestroy(Viewer);
    Viewer = nullptr;
  }
  TCommandWindow::Destruct();
}

bool TGuideWindow::Dispatch(TUiMessage& m) {
  switch (m.Msg) {
    // The focus is passed on to the viewer's own window, so that keys reach the page and not the
    // frame around it.
    case WM_SETFOCUS:
      if (HWND view = Viewer ? HelpViewerWindow(Viewer) : nullptr) SetFocus(view);
      m.Result = 0;
      return true;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(m.LParam);
      info->ptMinTrackSize = {400, 200};
      m.Result = 0;
      return true;
    }
  }
  return TCommandWindow::Dispatch(m);
}

const char* TGuideWindow::ClassName() { return "NavFrame"; }

void TGuideWindow::FillClassInfo(WNDCLASSEXA& wc) {
  TCommandWindow::FillClassInfo(wc);
  // If the icon is not found, the one set by the base class stays.
  if (HICON icon = LoadIconA(GetModuleHandleA(nullptr), "WBNAVIGICON")) wc.hIcon = icon;
  wc.style |= CS_DBLCLKS;
}

void TGuideWindow::AfterCreate() {
  TCommandWindow::AfterCreate();
  RECT r;
  GetClientRect(Window, &r);
  std::string docs = GetDocsFolder(), index = GuidePagePath("index");
  // Viewer is still null while this call runs, so a size or focus message arriving meanwhile finds
  // no view and is harmless. The callbacks cast the user pointer back to TGuideWindow, so it must
  // be exactly this object.
  Viewer = HelpViewerCreate(Window, r, docs.c_str(), index.c_str(), "tr8guide", this, GuideLinkCallback,
                            GuideNewWindowCallback, GuideTitleCallback, OpenerViewer);
}

void TGuideWindow::HandleCommand(TUiMessage& m) {
  if (LOWORD(m.WParam) == cm::NewWindow) {
    // The viewer is asked for the new window; none is made here. The command counts as handled
    // even without a viewer.
    if (Viewer) HelpViewerGoTo(Viewer, "cmd:new_window", 0);
    m.Result = 0;
    return;
  }
  TCommandWindow::HandleCommand(m);
}

void TGuideWindow::HandleMdiActivate(TUiMessage& m) {
  TCommandWindow::HandleMdiActivate(m);
  // In WM_MDIACTIVATE LParam is the window being activated, so the focus is moved on activation
  // only, not when this window is left.
  if (reinterpret_cast<HWND>(m.LParam) == Window && Viewer)
    if (HWND view = HelpViewerWindow(Viewer)) SetFocus(view);
}

void TGuideWindow::HandleSize(TUiMessage& m) {
  TCommandWindow::HandleSize(m);
  HWND view = Viewer ? HelpViewerWindow(Viewer) : nullptr;
  // A minimized window has no useful client area, so the view keeps its last size until the window
  // is restored.
  if (!view || m.WParam == SIZE_MINIMIZED) return;
  RECT r;
  GetClientRect(Window, &r);
  MoveWindow(view, 0, 0, r.right, r.bottom, TRUE);
}

void TGuideWindow::AnswerHelpContext(TUiMessage& m) { m.Result = kGuideHelp; }
// Menu commands reach the window itself while the focus is in the viewer.
void TGuideWindow::AnswerCommandTarget(TUiMessage& m) { m.Result = 1; }

bool TGuideWindow::IsCommandEnabled(unsigned command) {
  return command == cm::NewWindow || TCommandWindow::IsCommandEnabled(command);
}

void TGuideWindow::SetPageTitle(const char* title) {
  std::string text = trw::UiText(kGuideTitle);
  if (title && *title) text += std::string(" - ") + title;
  // At most 255 characters stay, which leaves room in the 256-byte buffer for the closing zero
  // copied by the next step.
  text.resize(std::min<size_t>(text.size(), sizeof(TitleBuffer) - 1));
  std::memcpy(TitleBuffer, text.c_str(), text.size() + 1);
  if (Window) SetWindowTextA(Window, TitleBuffer);
}

bool ShowGuidePage(const std::string& page) {
  // A "tr:" text opens no guide window, and the answer is true even when the link is refused,
  // since RunGuideUrl then shows it.
  if (!IsGuideHelpText(page) && page.compare(0, 3, "tr:") == 0) {
    RunGuideUrl(page);
    return true;
  }
  auto* made = new TGuideWindow(MainClient(), nullptr);
  const void* madeAddress = made;
  auto* window = dynamic_cast<TGuideWindow*>(OpenMdiChild(made));
  if (!window) return false;
  // OpenMdiChild may return a guide window that was already open. The address noted beforehand is
  // only compared, never followed.
  bool created = window == madeAddress;
  // Without a page name an already open window keeps the page it shows, and the answer is false.
  if (!created && page.empty()) return false;
  if (!window->Viewer) return false;
  // The leading mark is cut off, so "* topic" executes "topic".
  if (IsGuideHelpText(page)) return HelpViewerExec(window->Viewer, trw::Trim(page.substr(1)).c_str()) != 0;
  return HelpViewerGoTo(window->Viewer, GuideTarget(page).c_str(), created ? 1 : 0) != 0;
}

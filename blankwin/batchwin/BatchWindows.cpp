#include "blankwin/batchwin/BatchWindows.h"

#include "blankwin/batchwin/FileOptionsDialog.h"

#include <windows.h>
#include <shlobj.h>

#include "core/CodePage.h"
#include "core/UiText.h"
#include "formula/compiler/Batch.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiGridStatic.h"
#include "winframe/TWaitProgress.h"

namespace {

void* OpenProgress(int32_t total, uint16_t title) { return WaitProgressOpen(total, title, kWaitStop | 1); }
bool StepProgress(void* p, int32_t done) { return WaitProgressStep(static_cast<TWaitProgress*>(p), done); }
void CloseProgress(void* p) { delete static_cast<TWaitProgress*>(p); }

std::wstring Wide(const std::string& text) {
  int n = MultiByteToWideChar(1251, 0, text.c_str(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(1251, 0, text.c_str(), int(text.size()), out.data(), n);
  return out;
}

std::string Narrow(const wchar_t* text) {
  int n = WideCharToMultiByte(1251, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(1251, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// The browser opens on the folder it is given.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

}  // namespace

int AskContinueBatchDialog(const std::string& text) {
  auto* d = new TUiDialog(nullptr, trw::UiText(22212).c_str(), 1);
  if (!d->AddControl(TUiGridStatic::Construct(d, text.c_str(), 2, 1), nullptr) ||
      !d->AddStdButtons(0x10 | 0x20 | 0x400)) {
    TUiObject::Free(d);
    return 0;
  }
  TUiHold hold(d);
  int code = RunDialog(d, nullptr);
  TUiObject::Free(d);
  // "&Все" is the button of command OK.
  return code == IDYES ? 1 : code == IDOK ? 2 : 0;
}

std::string SelectFolderDialog(TUiObject* owner, const std::string& title, const std::string& start) {
  std::wstring caption = Wide(title), folder = Wide(start);
  BROWSEINFOW bi{};
  bi.hwndOwner = owner && owner->Window ? owner->Window : (UiApplication && UiApplication->MainWindow
                                                               ? UiApplication->MainWindow->Window
                                                               : nullptr);
  bi.lpszTitle = caption.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  bi.lpfn = BrowseCallback;
  bi.lParam = reinterpret_cast<LPARAM>(folder.c_str());
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&bi);
  if (!chosen) return {};
  wchar_t path[MAX_PATH] = {};
  bool ok = SHGetPathFromIDListW(chosen, path);
  CoTaskMemFree(chosen);
  return ok ? Narrow(path) : std::string();
}

void InstallBatchWindows() {
  TBatchUiHooks hooks;
  hooks.ProgressOpen = OpenProgress;
  hooks.ProgressStep = StepProgress;
  hooks.ProgressClose = CloseProgress;
  hooks.AskContinue = AskContinueBatchDialog;
  hooks.SelectFolder = SelectFolderDialog;
  SetBatchUiHooks(hooks);
  SetFileOptionsDialog(RunFileOptionsDialog);
}

/*
 * Supplies the windows that batch compilation and publishing need: progress, the question whether
 * to continue, and the choice of a folder. InstallBatchWindows hands them over as hooks, together
 * with the file options dialog. The progress window passes through the hooks as an untyped
 * pointer: opening returns it, the steps cast it back, and closing deletes it.
 */
#include "blankwin/batchwin/BatchWindows.h"

#include "blankwin/batchwin/FileOptionsDialog.h"

#include <windows.h>

#include "blankwin/filechoice/FileChoice.h"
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

// The folder chosen, empty when nothing was chosen.
std::string ChoosePublishFolder(TUiObject* owner, const std::string& title, const std::string& start) {
  std::string folder = start;
  return ChooseFolderDialog(owner, title, folder) ? folder : std::string();
}

}  // namespace

int AskContinueBatchDialog(const std::string& text) {
  auto* d = new TUiDialog(nullptr, trw::UiText(22212).c_str(), 1);
  if (!d->AddControl(TUiGridStatic::Construct(d, text.c_str(), 2, 1), nullptr) ||
      !d->AddStdButtons(0x10 | 0x20 | 0x400)) {
    // The dialog never ran, so it is freed here, and the failure counts as "&Нет", which stops the
    // batch from going on unasked.
    TUiObject::Free(d);
    return 0;
  }
  TUiHold hold(d);
  int code = RunDialog(d, nullptr);
  TUiObject::Free(d);
  // "&Все" is the button of command OK.
  return code == IDYES ? 1 : code == IDOK ? 2 : 0;
}

void InstallBatchWindows() {
  TBatchUiHooks hooks;
  hooks.ProgressOpen = OpenProgress;
  hooks.ProgressStep = StepProgress;
  hooks.ProgressClose = CloseProgress;
  hooks.AskContinue = AskContinueBatchDialog;
  hooks.SelectFolder = ChoosePublishFolder;
  SetBatchUiHooks(hooks);
  SetFileOptionsDialog(RunFileOptionsDialog);
}

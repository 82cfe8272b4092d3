// The shell's source-text editor window.
#include "editors/SourceTextEditor.h"

#include "accounting/ConfigFile.h"
#include "core/FileUtils.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"

namespace {
// Edits source texts in a plain editor frame that can remember the last text and its code page.
// The options travel from TSourceEditFrame::Construct through the frame's argument into the view,
// which picks its code page from them. QueryClose writes the file name and code page back to the
// settings for the next opening.
constexpr int kFurtherFlagsByte = 12;
}  // namespace

bool SourceTextsInDos() { return (SettingsWord(OptionsBlock, kFurtherFlagsByte) & kSourceTextsDosFlag) != 0; }

void SetSourceTextsInDos(bool dos) {
  // The word holds other flags too, so it is read first and only this bit is changed.
  uint16_t w = SettingsWord(OptionsBlock, kFurtherFlagsByte);
  SetSettingsWord(OptionsBlock, kFurtherFlagsByte, dos ? uint16_t(w | kSourceTextsDosFlag)
                                                       : uint16_t(w & ~kSourceTextsDosFlag));
}

TSourceEditView* TSourceEditView::Construct(TUiObject* parent, const char* fileName,
                                            const TSourceEditOptions& options) {
  auto* v = new TSourceEditView(parent);
  if (!v->InitView(fileName)) {
    TUiObject::Free(v);
    return nullptr;
  }
  v->Remember = options.Remember;
  v->Choice = options.Choice;
  // Set before AfterCreate reads the file with it. A remembered choice with the DOS bit set gives
  // 0, with the bit clear 1.
  v->Windows = options.Choice == kCodePageWindows  ? 1
               : options.Choice == kCodePageDos    ? 0
                                                   : !SourceTextsInDos();
  return v;
}

bool TSourceEditView::QueryClose() {
  // Recorded before the question about unsaved changes, so it is stored even if the closing is
  // then cancelled.
  if (Remember && FileName && FileName[0]) ConfigSettings.LastTextFile = PathRelToCurDir(FileName);
  if (Choice == kCodePageRemembered) SetSourceTextsInDos(!Windows);
  return TAntiWord::QueryClose();
}

TSourceEditFrame::TSourceEditFrame(TUiObject* parent, const char* fileName, TSourceEditOptions* options)
    : TAntiWordFrame(parent, trw::UiText(14618).c_str(), fileName, options), options_(*options) {
  Style |= WS_VISIBLE;  // shown as it opens, like the shell's other document windows
}

TSourceEditFrame* TSourceEditFrame::Construct(TUiObject* parent, const char* fileName,
                                              const TSourceEditOptions& options) {
  TSourceEditOptions copy = options;
  auto* frame = new TSourceEditFrame(parent, fileName, &copy);
  // The constructor got the address of a local copy that ends with this function, so the argument
  // is pointed at the frame's own options before the view is made from it.
  frame->argument_ = &frame->options_;
  return TAntiWordFrame::Construct(frame);
}

TAntiWord* TSourceEditFrame::CreateEditView(const char* fileName, void* argument) {
  return TSourceEditView::Construct(this, fileName, *static_cast<TSourceEditOptions*>(argument));
}

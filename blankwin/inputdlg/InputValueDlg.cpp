// The value input dialog of the language's input built-ins.
#include "blankwin/inputdlg/InputValueDlg.h"

#include <algorithm>

#include "core/Numbers.h"
#include "core/StrList.h"
#include "formula/runtime/Module.h"
#include "winframe/TUiDateInput.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiNumberInput.h"

namespace {

// Shared position of the fields that the value dialog places.
constexpr int kColumn = 2, kRow = 2;
constexpr int kNumberWidth = 20, kMaxVisibleText = 100, kMaxTextLength = 250;
constexpr uint32_t kOkCancel = 0x140, kOkStop = 0x840;

int Rounded(long double x) { return RoundToInt(x); }

}  // namespace

// The value is the zero-based position of the first checked button in Items, so 0 means the first
// choice and not "nothing chosen".
uint16_t TInputChoiceGroup::GetData() {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i]->GetCheck() == BST_CHECKED) return uint16_t(i);
  return 0xFFFF;
}

TInputValueDlg::TInputValueDlg(TUiObject* parent, TModuleBase* module, const char* title)
    : TUiDialog(parent, title, 1), Module(module) {
  HelpContext = kHelpContext;
  SetFitCaption(false);
}

// The base class gets an empty string, and the real text waits in Text until AfterCreate puts it
// into the window. A negative maxLength becomes 0, which means no limit.
TInputTextEditor::TInputTextEditor(TUiObject* parent, const RECT& cell, const std::string& text, int32_t maxLength,
                                   bool readOnly)
    : TUiEdit(parent, 0, "", cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top, 0, true),
      Text(text),
      MaxLength(maxLength > 0 ? maxLength : 0) {
  Style &= ~WS_BORDER;
  // ES_WANTRETURN makes Enter start a new line in the editor instead of pressing the dialog's
  // default button.
  Style |= readOnly ? ES_READONLY : ES_WANTRETURN;
}

void TInputTextEditor::AfterCreate() {
  TUiEdit::AfterCreate();
  // 0 lifts the edit's own limit of about 32 thousand characters.
  SendMessageA(Window, EM_SETLIMITTEXT, WPARAM(MaxLength), 0);
  // Set here: a window made with a long text as its name may not be made at all.
  SetWindowTextA(Window, Text.c_str());
}

// Copies the window's text into Text, which outlives the window. Without a window the last copy
// stays as it is.
void TInputTextEditor::TakeText() {
  if (!Window) return;
  int n = GetWindowTextLengthA(Window);
  // One extra character leaves room for the terminating null. The count that GetWindowTextA
  // returns excludes it, so the resize below cuts it off again.
  std::string text(size_t(n) + 1, '\0');
  n = GetWindowTextA(Window, text.data(), n + 1);
  text.resize(size_t(std::max(n, 0)));
  Text = std::move(text);
}

// The text has to be taken here, while the edit window still exists, because RunInputTextDialog
// reads Text after the dialog has ended.
bool TInputValueDlg::QueryClose() {
  if (TextEditor) TextEditor->TakeText();
  return TUiDialog::QueryClose();
}

void TInputValueDlg::ShowHelp() {
  if (!Module || !Module->ShowHelp(HelpContext)) TUiDialog::ShowHelp();
}

// On false the dialog may be partly built. It is not freed here, so the caller has to do that.
bool TInputValueDlg::BuildFor(const TInputValueArgs& args) {
  std::string prompt(args.Prompt.View());
  TUiWindow* control = nullptr;
  const char* label = prompt.c_str();
  switch (args.Type) {
    case kInputChoiceForm: {
      TStrNode* items = NewStrList(args.Choices);
      // An empty list of choices may give a null chain, so null counts as a failure only when
      // there were choices to copy.
      if (!items && !args.Choices.empty()) return false;
      control = TUiChoiceGroup::Construct<TInputChoiceGroup>(this, kColumn, prompt.empty() ? 1 : kRow, items,
                                                             label, false);
      label = nullptr;  // the group's title
      break;
    }
    case kTypeNumber:
      control = TUiCalcNumberInput::Construct(this, kColumn, kRow, kNumberWidth, TUiNumberInput::kFreeDecimals,
                                              args.Minimum, args.Maximum, false);
      break;
    case kTypeString: {
      // At least one character: a limit of 0 or less would leave no field to type in.
      int limit = std::clamp(Rounded(args.LengthLimit), 1, kMaxTextLength);
      control = TUiInputLine::Construct(this, kColumn, kRow, std::min(limit, kMaxVisibleText), 1, uint16_t(limit));
      break;
    }
    case kTypeDate:
      control = TUiDateInput::Construct(this, kColumn, kRow, label);
      break;
    case kTypeTime:
      control = TUiTimeInput::Construct(this, kColumn, kRow, label);
      break;
    default:
      return false;
  }
  return control && AddControl(control, label) && AddStdButtons(args.EmptyOnCancel ? kOkCancel : kOkStop);
}

bool TInputValueDlg::BuildFor(const TInputTextArgs& args) {
  int width = args.Width > 0 ? args.Width : 1, height = args.Height > 0 ? args.Height : 1;
  RECT cell = CellRect(1, 2, width, height, false);
  TextEditor = new TInputTextEditor(this, cell, args.Text, args.MaxLength, args.ReadOnly);
  ClampToWorkArea(TextEditor);
  return AddControl(TextEditor, args.Label.c_str()) && AddStdButtons(kOkCancel);
}

TInputOutcome RunInputTextDialog(TModuleBase* module, TInputTextArgs& args) {
  PStr moduleTitle;
  if (args.Title.empty()) GetModuleTitle(module, moduleTitle);
  std::string title = args.Title.empty() ? std::string(moduleTitle.View()) : args.Title;
  auto* dialog = new TInputValueDlg(GetLiveDialogParent(module), module, title.c_str());
  // The constructor turned caption fitting off. It is turned on only for a title the caller
  // supplied, not for the module's own.
  dialog->SetFitCaption(!args.Title.empty());
  if (!dialog->BuildFor(args)) {
    TUiObject::Free(dialog);
    return TInputOutcome::Failed;
  }
  // The dialog may be destroyed while its modal loop runs. The hold tells whether it still exists,
  // and if not, it must be neither read nor freed.
  TUiHold hold(dialog);
  int end = RunDialog(dialog, nullptr);
  if (!hold.Alive()) return TInputOutcome::Cancel;
  // This happens before the result is examined, so args.Text is assigned on Cancel too and callers
  // must go by the outcome.
  args.Text = dialog->TextEditor->Text;
  TUiObject::Free(dialog);
  return end == IDCANCEL ? TInputOutcome::Cancel : TInputOutcome::Ok;
}

TInputOutcome RunInputValueDialog(TModuleBase* module, TInputValueArgs& args) {
  PStr title;
  GetModuleTitle(module, title);
  auto* dialog = new TInputValueDlg(GetLiveDialogParent(module), module, std::string(title.View()).c_str());
  if (!dialog->BuildFor(args)) {
    TUiObject::Free(dialog);
    return TInputOutcome::Failed;
  }
  return RunDialogAndFree(dialog, args.Value) ? TInputOutcome::Ok : TInputOutcome::Cancel;
}

void InstallInputDialogs() {
  // Starting from the installed set keeps its other entries when the two runners are replaced.
  TInputDialogs dialogs = InputDialogs();
  dialogs.RunValue = RunInputValueDialog;
  dialogs.RunText = RunInputTextDialog;
  SetInputDialogs(dialogs);
}

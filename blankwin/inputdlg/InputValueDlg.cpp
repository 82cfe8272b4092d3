// The value input dialog of the language's input built-ins.
#include "blankwin/inputdlg/InputValueDlg.h"

#include <algorithm>

#include "core/Numbers.h"
#include "core/TListNode.h"
#include "formula/runtime/Module.h"
#include "winframe/TUiDateInput.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiNumberInput.h"

namespace {

constexpr int kColumn = 2, kRow = 2;
constexpr int kNumberWidth = 20, kMaxVisibleText = 100, kMaxTextLength = 250;
constexpr uint32_t kOkCancel = 0x140, kOkStop = 0x840;

int Rounded(long double x) { return RoundToInt(x); }

}  // namespace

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

void TInputValueDlg::ShowHelp() {
  if (!Module || !Module->ShowHelp(HelpContext)) TUiDialog::ShowHelp();
}

bool TInputValueDlg::BuildFor(const TInputValueArgs& args) {
  std::string prompt(args.Prompt.View());
  TUiWindow* control = nullptr;
  const char* label = prompt.c_str();
  switch (args.Type) {
    case kInputChoiceForm: {
      TStrNode* items = nullptr;
      for (auto it = args.Choices.rbegin(); it != args.Choices.rend(); ++it) {
        TStrNode* node = NewStrNode(PStr(*it).b, items);
        if (!node) {
          ListFreeAll(items);
          return false;
        }
        items = node;
      }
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
  TInputDialogs dialogs = InputDialogs();
  dialogs.RunValue = RunInputValueDialog;
  SetInputDialogs(dialogs);
}

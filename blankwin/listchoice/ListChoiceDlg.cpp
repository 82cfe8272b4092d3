// The list choice window of the language's ВЫБОР.
#include "blankwin/listchoice/ListChoiceDlg.h"

#include <algorithm>
#include <cstring>

#include "core/StrList.h"
#include "formula/runtime/DialogState.h"
#include "formula/runtime/Module.h"
#include "tables/TCollectionGrid.h"
#include "winframe/TUiGridStatic.h"
#include "winframe/TUiListBox.h"

namespace {
constexpr uint32_t kOkCancel = 0x140;
constexpr int kColumn = 1;
constexpr int kMinWidth = 30;  // characters
}  // namespace

TListChoiceDlg::TListChoiceDlg(TUiObject* parent, TModuleBase* module, const TListChoiceArgs& args)
    : TUiDialog(parent, args.Title.c_str(), 1), Module(module) {}

bool TListChoiceDlg::BuildFor(const TListChoiceArgs& args) {
  int row = 1;
  if (!args.Message.empty()) {
    auto* message = TUiGridStatic::Construct(this, args.Message.c_str(), kColumn, row++);
    if (!message || !AddControl(message, nullptr)) return false;
  }
  if (!args.Text.empty()) ++row;  // the label's line
  TStrNode* items = NewStrList(args.Items);
  if (!items && !args.Items.empty()) return false;
  List = TUiListBox::Construct(this, kColumn, row, std::clamp(args.Rows, 5, 50), items);
  // Short strings such as account numbers would leave a slit of a list.
  if (List) List->W = std::max<int>(List->W, kMinWidth * CharWidth);
  return List && AddControl(List, args.Text.empty() ? nullptr : args.Text.c_str()) && AddStdButtons(kOkCancel);
}

void TListChoiceDlg::HandleCommand(TUiMessage& m) {
  if (List && LOWORD(m.WParam) == List->GetControlId() && HIWORD(m.WParam) == LBN_DBLCLK) {
    PostMessageA(Window, WM_COMMAND, IDOK, 0);
    return;
  }
  TUiDialog::HandleCommand(m);
}

bool RunListChoiceDialog(TModuleBase* module, TListChoiceArgs& args, int32_t& chosen) {
  chosen = -1;
  auto* dialog = new TListChoiceDlg(GetLiveDialogParent(module), module, args);
  if (!dialog->BuildFor(args)) {
    TUiObject::Free(dialog);
    return false;
  }
  // The list box exchanges its selected index; nothing selected before the first item.
  unsigned char buffer[512] = {};  // the index, then the label's text
  int32_t count = int32_t(args.Items.size());
  uint16_t start = uint16_t(count ? std::clamp(args.Position, 0, count - 1) : 0);
  std::memcpy(buffer, &start, 2);
  if (!RunDialogAndFree(dialog, buffer)) return true;
  uint16_t index = 0;
  std::memcpy(&index, buffer, 2);
  if (index < count) chosen = index;
  return true;
}

void InstallBlankWindows() {
  TBlankWindows windows = BlankWindows();
  windows.RunListChoice = RunListChoiceDialog;
  SetBlankWindows(windows);
  // The language's list windows leave the column of the cell they closed on.
  SetLastEditColumnSink([](const std::string& text) { SetLastEditColumn(PStr(text).b); });
}

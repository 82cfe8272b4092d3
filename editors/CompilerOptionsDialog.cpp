#include "editors/CompilerOptionsDialog.h"

#include <string>

#include "core/TListNode.h"
#include "core/UiText.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiDialog.h"

namespace {

constexpr uint16_t kHelpContext = 4001;
constexpr uint16_t kDebugInfo = kCoNames | kCoPositions;

// The boxes in their order, with the option bits each stands for.
constexpr uint16_t kBoxTexts[] = {22177, 22178, 22179, 22231};
constexpr uint16_t kBoxBits[] = {kDebugInfo, kCoWarnings, kCoAutoIndex, kCoInputCommon};
constexpr size_t kBoxes = sizeof kBoxBits / sizeof kBoxBits[0];

// A box is ticked when any of its bits is set: a record with positions alone
// still carries debug information.
uint16_t OptionsToBoxes(uint16_t options) {
  uint16_t boxes = 0;
  for (size_t i = 0; i < kBoxes; ++i)
    if (options & kBoxBits[i]) boxes |= uint16_t(1u << i);
  return boxes;
}

uint16_t BoxesToOptions(uint16_t options, uint16_t boxes) {
  for (size_t i = 0; i < kBoxes; ++i) {
    if (boxes & (1u << i)) options |= kBoxBits[i];
    else options &= uint16_t(~kBoxBits[i]);
  }
  return options;
}

class TCompilerOptionsDialog : public TUiDialog {
 public:
  explicit TCompilerOptionsDialog(TUiObject* owner) : TUiDialog(owner, trw::UiText(22175).c_str(), 2) {
    HelpContext = kHelpContext;
  }
  bool BuildControls() override {
    TStrNode* items = nullptr;
    for (size_t i = kBoxes; i-- > 0;) {
      // Padded so that the frame keeps the width of the longest box.
      std::string text = trw::UiText(kBoxTexts[i]);
      if (text.size() < 42) text.append(42 - text.size(), ' ');
      items = NewStrNode(PStr(text).b, items);
    }
    auto* boxes = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, 2, items, trw::UiText(22176).c_str(), false);
    return boxes && AddControl(boxes, nullptr) && AddStdButtons(0x140);
  }
};

}  // namespace

bool ShowCompilerOptions(TUiObject* owner, TCompilerSettings& record) {
  auto* dialog = NewUiDialog<TCompilerOptionsDialog>(owner);
  if (!dialog) return false;
  uint16_t boxes = OptionsToBoxes(record.Options);
  if (!RunDialogAndFree(dialog, &boxes)) return false;
  record.Options = BoxesToOptions(record.Options, boxes);
  return true;
}

bool ShowProgramCompilerOptions(TUiObject* owner) {
  TCompilerSettings settings = GetCompilerSettings();
  if (!ShowCompilerOptions(owner, settings)) return false;
  SetCompilerSettings(settings);
  return true;
}

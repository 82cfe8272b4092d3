/*
 * Makes the input control that a field description asks for and ties the two together.
 * CreateParamControl picks the class by the field's kind, works out place and lengths, and links
 * the control with the field. The drop-down kinds keep a pointer to the field and use its two list
 * texts when their button is pressed. Push buttons get their caption and picture from a small
 * markup in the caption and their id from a counter shared by the whole program.
 */
#include "blankwin/tipop/ParamControls.h"

#include <algorithm>

#include "blankwin/dbwin/DbWindows.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/SmallText.h"
#include "core/TTypedValue.h"
#include "formula/handlers/HandlerCalls.h"
#include "formula/runtime/RunItems.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiControl.h"
#include "winframe/TUiDateInput.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiGridCheckBox.h"
#include "winframe/TUiNumberInput.h"
#include "winframe/TUiPictureButton.h"

namespace {

constexpr uint16_t kFirstButtonId = 21100, kLastButtonId = 22100;
constexpr uint16_t kFieldReadOnly = 1, kFieldNoSubAccounts = 0x20, kFieldControlFlag = 0x40;
// One counter for all dialogs; nothing resets it when a dialog closes.
uint16_t gNextButtonId = kFirstButtonId;

std::string Str(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// The text field whose button chooses a record of a dBASE file.
class TDbfChoiceInputLine : public TUiInputLine {
 public:
  TFieldDesc* Field = nullptr;
  using TUiInputLine::TUiInputLine;
  bool ButtonPressed(PStr& text) override {
    std::string value(text.View());
    // Cancelling returns before text is assigned, so the old value stays in the field.
    if (!Field || !ChooseDbfFieldValue(Parent, value, Str(Field->ListText2), Str(Field->ListText1))) return false;
    text = PStr(value.substr(0, 255));
    return true;
  }
};

// A picture name without an absolute path is looked up in the folder set by UIImages in the
// Folders section of the system settings.
std::string PicturePath(const std::string& name) {
  if (IsAbsolutePath(name)) return name;
  return JoinDirFile(SysIniReadString("Folders", "UIImages", ""), name);
}

TUiObject* MakeButton(TUiDialog* dialog, TFieldDesc* f, int column, int row) {
  PStr caption;
  f->GetCaption(caption);
  TParamButtonText b = ParseParamButtonText(std::string(caption.View()));
  uint16_t id = NextParamButtonId();
  // With a picture, the width and line count worked out from the caption are not passed on; they
  // matter to the plain button alone.
  if (!b.Picture.empty())
    return TUiPictureButton::ConstructOnGrid(dialog, column, row, id, id, b.Caption.c_str(),
                                             PicturePath(b.Picture).c_str(), b.Above);
  return TUiButton::ConstructGrid(dialog, column, row, b.Width, b.Caption.c_str(), id, id,
                                  b.Lines > 1 ? TUiButton::kMultiLine : 0);
}

}  // namespace

// Id 22100 is still handed out, and the call after it gives 21100 again. An id therefore repeats
// after 1001 buttons.
uint16_t NextParamButtonId() {
  uint16_t id = gNextButtonId;
  gNextButtonId = id >= kLastButtonId ? kFirstButtonId : uint16_t(id + 1);
  return id;
}

TParamButtonText ParseParamButtonText(const std::string& text) {
  TParamButtonText b;
  std::string caption = text;
  if (!caption.empty() && caption[0] == '*') {
    size_t close = caption.find('*', 1);
    // Without a closing asterisk the text is no picture markup and stays whole as the caption, its
    // first asterisk included.
    if (close != std::string::npos) {
      std::string name = caption.substr(1, close - 1);
      if (!name.empty() && name[0] == '^') {
        b.Above = true;
        name.erase(0, 1);
      }
      b.Picture = name;
      caption.erase(0, close + 1);
    }
  }
  // Lines are measured before the bars are replaced, so the two break characters do not count
  // towards the width.
  size_t longest = 0, start = 0;
  for (;;) {
    size_t bar = caption.find('|', start);
    size_t end = bar == std::string::npos ? caption.size() : bar;
    longest = std::max(longest, end - start);
    if (bar == std::string::npos) break;
    ++b.Lines;
    start = bar + 1;
  }
  // Stepping by 2 passes over the "\r\n" just put in.
  for (size_t i = 0; (i = caption.find('|', i)) != std::string::npos; i += 2) caption.replace(i, 1, "\r\n");
  b.Caption = caption;
  b.Width = int(longest) + 4;
  return b;
}

bool TFuncInputLine::ButtonPressed(PStr& text) {
  if (!Field) return false;
  THandlerRef h;
  PStr name;
  Field->GetName(name);
  h.Name = name.b;
  h.Library = Field->ListText1;
  h.Function = Field->ListText2;
  h.Module = Field->GetHandlerModule();
  h.CallCode = Field->GetCode();
  // The function works on a copy in a full 256-byte buffer, so it may return a longer text than it
  // got. The field's text changes only when the call succeeds and the answer is true.
  unsigned char value[256] = {};
  memcpy(value, text.b, size_t(text.Len()) + 1);
  bool answer = false;
  if (!CallLibFunctionOnVar(h, name.b, kTypeString, value, answer) || !answer) return false;
  memcpy(text.b, value, size_t(value[0]) + 1);
  return true;
}

namespace {
// A template because Field is declared in both line classes and not in their common base. A line
// that cannot be placed is freed here, so the caller gets a placed control or null.
template <class TLine>
TUiInputLine* PlaceDropLine(TLine* line, TFieldDesc* f, int column, int row, int visible, uint16_t options) {
  line->Field = f;
  if (line->Place(column, row, visible, 1, uint16_t(options | kInputDrop))) return line;
  TUiObject::Free(line);
  return nullptr;
}
}  // namespace

TUiObject* CreateParamControl(TUiDialog* dialog, TFieldDesc* f, bool oneBased) {
  if (!dialog || !f) return nullptr;
  int column = oneBased ? f->Column : f->Column - 1, row = oneBased ? f->Line : f->Line - 1;
  // The length is combined with option bits in one word, so it is held to 1..255: a width of 0
  // becomes 1 and 300 becomes 255.
  int length = std::clamp(f->Width, 1, 255);
  uint16_t options = uint16_t(length | ((f->Flags & kFieldReadOnly) ? kInputReadOnly : 0));
  // Limit 255 means no separate visible width. With Width 40, Limit 20 shows 20 characters, while
  // Limit 50 still shows 40.
  int visible = f->Limit != 255 && f->Limit < length ? f->Limit : length;
  TUiInputLine* input = nullptr;
  TUiObject* other = nullptr;
  switch (f->ControlKind) {
    case kParamText: input = TUiInputLine::Construct(dialog, column, row, visible, 1, options); break;
    case kParamAccount: {
      PStr title;
      f->GetCaption(title);
      // An account field without a caption takes its name as the title.
      if (!title.Len()) f->GetName(title);
      input = TUiAccountInput::Construct(dialog, column, row, (f->Flags & kFieldNoSubAccounts) != 0,
                                         std::string(title.View()).c_str(), f->Width);
      break;
    }
    case kParamNumber: {
      // For numbers Limit holds the count of decimals, so the visible width computed above is not
      // used.
      uint8_t decimals = uint8_t(f->Limit);
      input = TUiCalcNumberInput::Construct(dialog, column, row, options, decimals, 0, 0, true);
      break;
    }
    case kParamDate: input = TUiDateInput::Construct(dialog, column, row, nullptr); break;
    case kParamTime: input = TUiTimeInput::Construct(dialog, column, row, nullptr); break;
    case kParamCheck: {
      PStr caption;
      f->GetCaption(caption);
      other = TUiGridCheckBox::Construct(dialog, std::string(caption.View()).c_str(), column, row);
      break;
    }
    case kParamFunction:
    case kParamDbfChoice: {
      // Both drop a choice down beside the text.
      input = f->ControlKind == kParamFunction ? PlaceDropLine(new TFuncInputLine(dialog), f, column, row, visible, options)
                                               : PlaceDropLine(new TDbfChoiceInputLine(dialog), f, column, row, visible, options);
      if (!input) return nullptr;
      break;
    }
    case kParamButton: other = MakeButton(dialog, f, column, row); break;
    default: return nullptr;
  }
  if (input) {
    // Input lines are tied both ways, the field to the control and Link back to the field; the
    // check box and the button are only made known to the field.
    f->BindControl(input);
    input->Link = f;
    if (f->Flags & kFieldControlFlag) input->SetFlag(0x20, true);
    return input;
  }
  if (other) f->SetControl(other);
  return other;
}

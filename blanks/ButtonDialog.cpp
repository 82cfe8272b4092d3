// The parameters dialogs of buttons and options: names and texts, the event
// with the handler its name is bound to, the picture of a button and the font.
#include <cstring>

#include "blanks/TButtonObject.h"
#include "blanks/TImageObject.h"
#include "core/AppFonts.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "editors/TUniEditor.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiInputLine.h"

// Edits the parameters of a button or an option in one dialog class, which builds a different
// column of controls for each of the two. RunButtonOptionsDialog packs the caller's data into a
// transfer record, runs the dialog on it, and unpacks the record only when the dialog was
// accepted. The font and the wish to jump to the handler bypass the record, because the dialog
// holds a reference to the caller's data. While the dialog is open, the handler line follows the
// event name through the event list that gBlankEventsOf supplies.
TBlankEventsFn gBlankEventsOf = nullptr;
TEditEventBindingFn gEditEventBinding = nullptr;

namespace {
constexpr uint16_t kFontCommand = 45006, kEventsCommand = 1018, kJumpCommand = 1019, kBrowseCommand = 1072;

#pragma pack(push, 1)
// Texts are length-prefixed, so 256 bytes hold up to 255 characters and 51 bytes up to 50. The
// three leading texts put Position at offset 768 and Comment at 770. A control added or moved in
// BuildControls needs the same change here.
struct TButtonTransfer {  // in the order the controls are added
  unsigned char Name[256], Caption[256], Picture[256];
  uint16_t Position;
  unsigned char Comment[256], Event[51], Handler[51];
};
// Here the list value comes second, at offset 256, and there is no picture; this is the order of
// the option branch of BuildControls.
struct TOptionTransfer {
  unsigned char Variable[256];
  uint16_t Decl;
  unsigned char Caption[256], Comment[256], Event[51], Handler[51];
};
#pragma pack(pop)

// Cuts the text to size - 1 characters before the length byte is made: a 60-character event name
// goes into a 51-byte field with length 50. Without the cut the length would reach past the field
// and TakeText would read into the next one.
void PutText(unsigned char* field, size_t size, const std::string& text) {
  PStr p(std::string_view(text).substr(0, size - 1));
  memcpy(field, p.b, size);
}
// The length byte alone decides how much is read; a length of 0 gives an empty string.
std::string TakeText(const unsigned char* field) { return std::string(reinterpret_cast<const char*>(field + 1), field[0]); }

// "[\"LIB\"].FUNCTION" of the event that the name is bound to; empty for none.
std::string HandlerText(TUniEditor* owner, const std::string& eventName) {
  TBlankEventList* events = gBlankEventsOf ? gBlankEventsOf(owner) : nullptr;
  TBlankEvent* e = FindBlankEvent(PStr(eventName), events);
  if (!e) return {};
  auto text = [](const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; };
  // Library "ABC" and function "Run" give ["ABC"].Run. A bound event with neither part still gives
  // a text that is not empty, so callers can take an empty result as "no event". The cut to 50
  // matches the length of the handler line.
  return ("[\"" + text(e->GetLibrary()) + "\"]." + text(e->GetFunction())).substr(0, 50);
}

class TControlDialog : public TUiDialog {
 public:
  TControlDialog(TUiObject* owner, TUniEditor* editor, TButtonOptionsData& data, bool option)
      : TUiDialog(owner, trw::UiText(option ? 10422 : 10419).c_str(), 2), editor_(editor), data_(data),
        option_(option) {
    HelpContext = option ? 4102 : 4101;
  }
  // The controls must be added in the order of the transfer record of the same kind. The first one
  // that fails ends the build with false.
  bool BuildControls() override {
    int row = 2;
    auto line = [&](int length, uint16_t textNo, uint16_t flags = 0) {
      auto* c = TUiInputLine::Construct(this, 2, row, 40, 1, uint16_t(length | flags));
      row += 3;
      return c && AddControl(c, trw::UiText(textNo).c_str()) ? c : nullptr;
    };
    // The string list is built from its last text to its first, since each new node goes in front
    // of the items so far; the list then shows the texts in the order given.
    auto list = [&](std::initializer_list<uint16_t> texts, uint16_t labelNo) {
      TStrNode* items = nullptr;
      for (auto t = std::rbegin(texts); t != std::rend(texts); ++t) items = NewStrNode(PStr(trw::UiText(*t)).b, items);
      auto* c = TUiComboBox::ConstructDropList(this, 2, row, items);
      row += 3;
      return c && AddControl(c, trw::UiText(labelNo).c_str()) ? c : nullptr;
    };
    if (option_) {
      if (!line(255, 10050) || !(position_ = list({10451, 10452, 10453}, 10450)) || !line(255, 10414) ||
          !line(255, 10051))
        return false;
    } else {
      // Only this branch sets picture_, so for an option it stays null, and RefreshControls tests
      // it before use.
      if (!line(255, 10321) || !line(255, 10414) || !(picture_ = line(255, 10479)) ||
          !(position_ = list({10482, 10483}, 10481)) || !line(255, 10051))
        return false;
    }
    event_ = line(50, 10415);
    handler_ = line(50, 10416, kInputReadOnly);
    return event_ && handler_ && AddStdButtons(0x140) && AddButton(trw::UiText(15097).c_str(), kFontCommand, 0) &&
           AddButton(trw::UiText(10413).c_str(), kEventsCommand, 0) &&
           AddButton(trw::UiText(15262).c_str(), kJumpCommand, 0) &&
           (option_ || AddButton(trw::UiText(10199).c_str(), kBrowseCommand, 0));
  }
  void AfterShow() override {
    TUiDialog::AfterShow();
    RefreshControls();
  }
  // Derives everything that depends on typed text: the handler of the event name, the jump button,
  // and the picture's position list, which is usable only with a picture file named. It returns
  // early while the event line has no window.
  void RefreshControls() override {
    TUiDialog::RefreshControls();
    if (!event_ || !event_->Window) return;
    PStr name;
    event_->GetText(name);
    std::string handler = HandlerText(editor_, std::string(name.View()));
    handler_->SetText(PStr(handler.empty() ? trw::UiText(10417) : handler));
    EnableButton(kJumpCommand, !handler.empty());
    if (picture_) {
      PStr file;
      picture_->GetText(file);
      EnableControl(position_, file.b[0] != 0);
    }
  }
  void HandleCommand(TUiMessage& m) override {
    TUiDialog::HandleCommand(m);
    // The change of any edit line comes here, so the handler and the position list follow each
    // keystroke in the event or picture line.
    if (HIWORD(m.WParam) == EN_CHANGE) RefreshControls();
  }
  void HandleButton(int command) override {
    switch (command) {
      case kFontCommand: ChooseFontDlg(Window, 0, data_.Font); return;
      case kEventsCommand: {
        PStr name;
        event_->GetText(name);
        std::string chosen(name.View());
        // The event line changes only if the hook is set, reports success and returns a name that
        // is neither empty nor the one already there.
        if (gEditEventBinding && gEditEventBinding(editor_, this, chosen) && !chosen.empty() && chosen != name.View()) {
          event_->SetText(PStr(chosen.substr(0, 50)));
          RefreshControls();
        }
        return;
      }
      // Closes as if accepted, so the edited texts reach the caller together with the request to
      // jump.
      case kJumpCommand: data_.JumpToHandler = true, CloseWithOk(); return;
      case kBrowseCommand: {
        PStr text;
        // The browse button is added only for buttons, so picture_ is set whenever this command
        // arrives.
        picture_->GetText(text);
        std::string chosen(text.View());
        if (ChooseImageFile(Window, chosen)) picture_->SetText(PStr(chosen));
        RefreshControls();
        return;
      }
      default: TUiDialog::HandleButton(command);
    }
  }

 private:
  TUniEditor* editor_;
  TButtonOptionsData& data_;
  bool option_;
  TUiInputLine *event_ = nullptr, *handler_ = nullptr, *picture_ = nullptr;
  TUiComboBox* position_ = nullptr;
};
}  // namespace

bool RunButtonOptionsDialog(TUniEditor* owner, TButtonOptionsData& data, bool option) {
  auto* dialog = NewUiDialog<TControlDialog>(owner, owner, data, option);
  if (!dialog) return false;
  if (option) {
    TOptionTransfer t{};
    PutText(t.Variable, 256, data.Name), PutText(t.Caption, 256, data.Caption), PutText(t.Comment, 256, data.Comment);
    PutText(t.Event, 51, data.EventName);
    t.Decl = data.Decl;
    // When the dialog was not accepted, the names, texts and list value in data stay as they were.
    // The dialog is used up by this call either way.
    if (!RunDialogAndFree(dialog, &t)) return false;
    data.Name = TakeText(t.Variable), data.Caption = TakeText(t.Caption), data.Comment = TakeText(t.Comment);
    data.EventName = TakeText(t.Event), data.Decl = uint8_t(t.Decl);
    return true;
  }
  TButtonTransfer t{};
  PutText(t.Name, 256, data.Name), PutText(t.Caption, 256, data.Caption), PutText(t.Picture, 256, data.PictureFile);
  PutText(t.Comment, 256, data.Comment), PutText(t.Event, 51, data.EventName);
  t.Position = data.PictureAbove;
  if (!RunDialogAndFree(dialog, &t)) return false;
  data.Name = TakeText(t.Name), data.Caption = TakeText(t.Caption), data.PictureFile = TakeText(t.Picture);
  data.Comment = TakeText(t.Comment), data.EventName = TakeText(t.Event), data.PictureAbove = uint8_t(t.Position);
  return true;
}

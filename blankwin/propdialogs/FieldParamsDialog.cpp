// The parameters dialog of a field, its colours dialog and the inputs that
// choose a library and a function of it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "blankwin/libchoice/LibChoice.h"
#include "blankwin/propdialogs/PropDialogs.h"
#include "blankwin/propdialogs/TransferRecord.h"
#include "core/AppFonts.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/StrList.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "formula/runtime/CodeNames.h"
#include "winframe/CompactFont.h"
#include "winframe/FileDialog.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiColorSample.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiGridCheckBox.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiNumberInput.h"

using trw::UiText;

namespace {
// Lets the user set a field's text, type, size, font, colours and source function, and gives the
// result back only on OK. RunFieldParamsDialog packs the values into a transfer record, runs the
// dialog on it and unpacks them; the font, the colours and the jump are not in the record and
// travel in a working copy. While the dialog is open, selections and clicks lead to
// RefreshControls, which collects the controls' state and lets FieldDialogEnabling decide what is
// available. The record's layout and the order in which BuildControls adds controls must change
// together.
constexpr uint16_t kCmdFont = 45006, kCmdColors = 1028, kCmdJump = 1019, kCmdTextColor = 1070, kCmdBackColor = 1071;

// Enabling masks of the input types, by list index.
constexpr uint16_t kTypeMasks[] = {1, 198, 192, 64, 200, 144, 176};

#pragma pack(push, 1)
// Group boxes and buttons have no member here. Packing matters: Width starts at offset 774, where
// default alignment would insert two bytes and shift everything after it.
struct TFieldTransfer {  // in the order the controls are added
  unsigned char Text[256];
  uint16_t Decl;
  unsigned char Comment[256], Ident[256];
  uint16_t Kind, InputType;
  int32_t Width, Height;
  uint16_t Rotation, Decimals;
  unsigned char File[256], Name[256];
  uint16_t ParamType, Manual, Options;
};
// Holds the two check boxes alone; the colours themselves pass through the TFieldColors that the
// dialog refers to.
struct TColorsTransfer {
  uint16_t Text, Back;
};
#pragma pack(pop)

std::string Trimmed(std::string s) { return trw::Trim(s); }

// A library as the field names it: its source name, relative to the project folder.
std::string FieldLibraryName(std::string_view typed) {
  // A blank name is looked up as "*", so a caller for whom blank means no library has to test for
  // it before calling.
  std::string name = Trimmed(std::string(typed));
  return GetLibFilePath(GetLibSourceName(std::string_view(name.empty() ? "*" : name)));
}

class TFieldParamsDialog;

// "Файл" (kind 1) and "Имя" (kind 2) of a field whose value a library gives.
class TFieldLibInput : public TUiInputLine {
 public:
  int Kind = 1;
  // This and ParamType are set by the dialog's RefreshControls, so they are as fresh as its last
  // run.
  bool ChooseEnabled = false;
  uint16_t ParamType = 0;
  TFieldLibInput* FileInput = nullptr;  // the "Имя" input's "Файл"

  using TUiInputLine::TUiInputLine;
  // Gives null without a parent or when placing fails, after freeing the input. The caller still
  // has to add the result to the dialog.
  static TFieldLibInput* Construct(TUiDialog* parent, int column, int row, int kind) {
    if (!parent) return nullptr;
    auto* f = new TFieldLibInput(parent);
    f->Kind = kind;
    if (!f->Place(column, row, 11, 1, uint16_t(255 | kInputDrop))) {
      TUiObject::Free(f);
      return nullptr;
    }
    return f;
  }
  // The button shows only while choosing works.
  void SyncButton() {
    if (!Button || !Button->Window || !Window) return;
    // Reads the input's own enabled state, so the dialog must enable or disable the input before
    // calling this.
    bool on = ChooseEnabled && IsWindowEnabled(Window);
    EnableWindow(Button->Window, on);
    ShowWindow(Button->Window, on ? SW_SHOWNOACTIVATE : SW_HIDE);
  }
  // True means that text was replaced; a cancelled choice leaves it as it was. Kind 1 chooses a
  // library file, the other kind a function of the library named in the file input.
  bool ButtonPressed(PStr& text) override {
    if (!ChooseEnabled) return false;
    if (Kind == 1) {
      TFilterNode* filters = AddFileFilter(UiText(14755), "TRL", nullptr);
      filters = AddFileFilter(UiText(14757), "*", filters);
      int index = 1;
      PStr name(std::string_view(GetLibSourceName(std::string_view(text.View().empty() ? "*" : text.View()))));
      if (!ChooseFile(Parent, UiText(14889), filters, index, 1, name)) return false;
      // The chosen path is expanded and put in upper case before it is shortened to the form that
      // the field stores.
      text = PStr(std::string_view(GetLibFilePath(trw::Upper(ExpandPath(name.View())))));
      return true;
    }
    // The file is read at the moment of the press, so a library just typed is used without closing
    // the dialog.
    PStr file;
    if (FileInput) FileInput->GetText(file);
    const std::string library = GetLibSourceName(std::string_view(FieldLibraryName(file.View())));
    TLibFunctionInfo info;
    // The function takes the field's value by reference: one parameter of its type.
    const char* pattern = ParamType == 1 ? "V" : ParamType == 2 ? "D" : "S";
    if (!ChooseLibFunction(Parent, library, kLibPattern | kLibShowParams, info, 0, pattern)) return false;
    // Keeps at most 31 characters: a name of 35 loses its last four.
    text = PStr(std::string_view(info.Name).substr(0, 31));
    return true;
  }
};

class TFieldParamsDialog : public TUiDialog {
 public:
  // The data is held by reference and the font, colour and jump buttons write to it directly; the
  // caller passes a working copy so that a cancel can drop those changes.
  TFieldParamsDialog(TUiObject* owner, TFieldOptionsData& data)
      : TUiDialog(owner, UiText(10049).c_str(), 1), data_(data) {
    HelpContext = 2012;
  }

  // The order of the additions is the order of TFieldTransfer's members. Building stops at the
  // first control that cannot be made or added.
  bool BuildControls() override {
    // Like the helpers below, makes a control and adds it with its label, giving null if either
    // step fails so that the conditions further down can stop there.
    auto list = [&](int column, int row, TStrNode* items, uint16_t label) {
      auto* c = TUiComboBox::ConstructDropList(this, column, row, items);
      return c && AddControlEx(c, UiText(label).c_str(), true, 0, false) ? c : nullptr;
    };
    auto input = [&](int column, int row, int width, uint16_t label) {
      auto* c = TUiInputLine::Construct(this, column, row, width, 1, 255);
      return c && AddControlEx(c, UiText(label).c_str(), true, 0, false) ? c : nullptr;
    };
    auto number = [&](int column, int row, uint16_t label) {
      // The range 0 to 250 is the one RunFieldParamsDialog clamps the width and height to.
      auto* c = TUiNumberInput::ConstructRange(this, column, row, 4, 0, 250, false);
      return c && AddControlEx(c, UiText(label).c_str(), true, 0, false) ? c : nullptr;
    };
    auto group = [&](uint16_t title, int column, int row, int width, int lines) {
      auto* g = TUiGroupBox::ConstructGrid(this, UiText(title).c_str(), column, row, width, lines);
      return g && AddControl(g, nullptr);
    };
    // "Общие"
    if (!input(17, 2, 32, 10050) || !(decl_ = list(17, 4, NewStrListRes({10451, 10452, 10453}), 10450)) ||
        !input(17, 6, 48, 10051) || !(ident_ = input(17, 8, 32, 10427)) || !group(22232, 1, 1, 68, 10))
      return false;
    // "Формат"
    if (!(kind_ = list(17, 12, NewStrListRes({10052, 10053}), 10054)) ||
        !(type_ = list(17, 14, NewStrListRes({10055, 10056, 10057, 10456, 10058, 10315, 10316}), 10059)) ||
        !number(58, 12, 10062) || !(lines_ = number(58, 14, 10061)))
      return false;
    // Each new node goes in front of the list so far, so the values are written backwards: the
    // list reads 0, 90, 180, 270 and index 1 means 90.
    TStrNode* turns = nullptr;
    for (const char* t : {"270", "180", "90", "0"}) turns = NewStrNode(PStr(t).b, turns);
    if (!(rotation_ = list(17, 16, turns, 10391))) return false;
    TStrNode* decimals = nullptr;
    for (const char* t : {"6", "5", "4", "3", "2", "1", "0"}) decimals = NewStrNode(PStr(t).b, decimals);
    // The resource text goes in front as item 0, which moves the digits up by one: index 3 stands
    // for 2 decimals. This is the form of DecimalsPlus1.
    decimals = NewStrNodeRes(10317, decimals);
    if (!(decimals_ = list(58, 16, decimals, 10060)) || !group(22233, 1, 11, 68, 8)) return false;
    // "Дополнительные параметры"
    file_ = TFieldLibInput::Construct(this, 11, 20, 1);
    name_ = TFieldLibInput::Construct(this, 35, 20, 2);
    if (!file_ || !AddControlEx(file_, UiText(10320).c_str(), true, 0, false) || !name_ ||
        !AddControlEx(name_, UiText(10321).c_str(), true, 0, false))
      return false;
    name_->FileInput = file_;
    if (!(param_ = list(11, 22, NewStrListRes({10055, 10056, 10057}), 22234))) return false;
    manual_ = TUiGridCheckBox::Construct(this, UiText(10384).c_str(), 35, 22);
    if (!manual_ || !AddControl(manual_, nullptr) || !group(10319, 1, 19, 68, 6)) return false;
    // "Опции"
    // Blanks after each item: room for the box mark, which measures wider than the font says.
    std::vector<std::string> items;
    // Ten items, matching the ten bits of the 0x3FF mask in RefreshControls; a new item needs a
    // wider mask there.
    for (uint16_t n : {10063, 10065, 10066, 10318, 15096, 10390, 10395, 10435, 10457, 10471})
      items.push_back(UiText(n) + "  ");
    options_ = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 71, 1, NewStrList(items), UiText(10064).c_str(), false);
    return options_ && AddControl(options_, nullptr) && AddStdButtons(0x140) &&
           AddButton(UiText(15097).c_str(), kCmdFont, 0) && AddButton(UiText(10475).c_str(), kCmdColors, 0) &&
           AddButton(UiText(15262).c_str(), kCmdJump, 0);
  }

  void AfterShow() override {
    TUiDialog::AfterShow();
    // Must come before RefreshControls, which passes customFont_ on to the enabling rules.
    RecomputeFontFlags();
    RefreshControls();
  }

  void HandleCommand(TUiMessage& m) override {
    TUiDialog::HandleCommand(m);
    // The high word holds the notification code. BN_CLICKED is 0, so a command that carries no
    // notification code also causes a refresh.
    const unsigned code = HIWORD(m.WParam);
    if (code == CBN_SELCHANGE || code == BN_CLICKED) RefreshControls();
  }

  void RefreshControls() override {
    TUiDialog::RefreshControls();
    // The controls may not have their windows yet, and their state could not be read.
    if (!kind_ || !kind_->Window) return;
    TFieldDialogState s;
    s.Kind = kind_->GetData(), s.InputType = type_->GetData(), s.Options = options_->GetData();
    s.ParamType = param_->GetData(), s.Manual = manual_->GetCheck() != 0, s.CustomFont = customFont_;
    const TFieldDialogEnabling e = FieldDialogEnabling(s);
    // The forced input type and the forced tick are already counted in this result, so setting
    // them below needs no second pass.
    if (e.ResetInputType && s.InputType != kListString) type_->SetData(kListString);
    if (e.TickManual && !s.Manual) manual_->SetCheck(1);
    EnableControl(decl_, e.Decl);
    EnableControl(type_, e.InputType);
    EnableControl(rotation_, e.Rotation);
    EnableButton(kCmdFont, e.Font);
    EnableButton(kCmdColors, e.Colors);
    EnableButton(kCmdJump, e.Jump);
    EnableControl(lines_, e.Lines);
    EnableControl(decimals_, e.Decimals);
    EnableControl(file_, e.Source);
    EnableControl(name_, e.Source);
    EnableControl(manual_, e.Manual);
    EnableControl(param_, e.Param);
    // Set after the inputs were enabled or disabled and before SyncButton, which looks at both.
    file_->ChooseEnabled = name_->ChooseEnabled = e.Choose;
    name_->ParamType = s.ParamType;
    file_->SyncButton();
    name_->SyncButton();
    options_->EnableItems(e.Options, true);
    // The complement is cut to the ten items: with options 0x00F allowed, 0x3F0 is disabled.
    options_->EnableItems(uint16_t(~e.Options & 0x3FF), false);
  }

  void HandleButton(int command) override {
    switch (command) {
      case kCmdFont: ChooseFont(); return;
      case kCmdColors: {
        TFieldColors c{data_.HasTextColor, data_.HasBackColor, data_.TextColor, data_.BackColor};
        if (RunFieldColorsDialog(this, c)) {
          data_.HasTextColor = c.HasText, data_.HasBackColor = c.HasBack;
          // A colour whose box is off keeps its former value and loses only its flag.
          if (c.HasText) data_.TextColor = c.Text;
          if (c.HasBack) data_.BackColor = c.Back;
        }
        return;
      }
      // Leaves the library and function in the working copy and closes as OK, so the caller
      // receives the field's edits together with the place to jump to. A blank file name does
      // nothing.
      case kCmdJump: {
        PStr file, name;
        file_->GetText(file), name_->GetText(name);
        if (Trimmed(std::string(file.View())).empty()) return;
        data_.JumpLibrary = FieldLibraryName(file.View());
        data_.JumpFunction = Trimmed(std::string(name.View()));
        CloseWithOk();
        return;
      }
      default: TUiDialog::HandleButton(command);
    }
  }

  // The identifier must be new to the blank.
  bool QueryClose() override {
    PStr ident;
    ident_->GetText(ident);
    // Blanks around the name do not count, but letter case does, as the comparison is exact. An
    // empty identifier is accepted, so several fields may go without one.
    const std::string name = Trimmed(std::string(ident.View()));
    if (!name.empty() && std::find(data_.OtherNames.begin(), data_.OtherNames.end(), name) != data_.OtherNames.end()) {
      // If a jump asked for the closing, it is dropped with it; otherwise a later plain OK would
      // still carry the jump.
      data_.JumpLibrary.clear(), data_.JumpFunction.clear();
      if (ident_->Window) SetFocus(ident_->Window);
      ShowErrorBox(this, std::string(ident.View()) + UiText(10428));
      return false;
    }
    return TUiDialog::QueryClose();
  }

 private:
  void RecomputeFontFlags() {
    // A font is custom when it matches neither the normal nor the bold one.
    customFont_ = !SameFont(data_.Font, data_.NormalFont) && !SameFont(data_.Font, data_.BoldFont);
  }
  void ChooseFont() {
    const bool bold = (options_->GetData() & kOptBold) != 0;
    // The font dialog starts from the custom font if there is one, otherwise from the standard
    // font that the bold option selects.
    LOGFONTA font = customFont_ ? data_.Font : bold ? data_.BoldFont : data_.NormalFont;
    if (!ChooseFontDlg(Window, 3, font)) return;
    data_.Font = font;
    RecomputeFontFlags();
    // The bold option follows the choice: picking the bold font ticks it, while the normal or a
    // custom font clears it.
    const bool nowBold = SameFont(font, data_.BoldFont);
    uint16_t o = options_->GetData();
    options_->SetData(uint16_t(nowBold ? o | kOptBold : o & ~kOptBold));
    RefreshControls();
  }

  TFieldOptionsData& data_;
  bool customFont_ = false;
  TUiComboBox *decl_ = nullptr, *kind_ = nullptr, *type_ = nullptr, *rotation_ = nullptr, *decimals_ = nullptr,
              *param_ = nullptr;
  TUiInputLine* ident_ = nullptr;
  TUiNumberInput* lines_ = nullptr;
  TFieldLibInput *file_ = nullptr, *name_ = nullptr;
  TUiGridCheckBox* manual_ = nullptr;
  TUiCheckGroup* options_ = nullptr;
};

// Index 0 is the text colour and index 1 the background in all the arrays. Choosing a colour
// writes to the referenced TFieldColors at once, so the caller passes a copy.
class TFieldColorsDialog : public TUiDialog {
 public:
  TFieldColorsDialog(TUiObject* owner, TFieldColors& colors)
      : TUiDialog(owner, UiText(10476).c_str(), 1), colors_(colors) {
    HelpContext = 4106;
  }
  bool BuildControls() override {
    for (int i = 0; i < 2; ++i) {
      const int row = 2 + 2 * i;
      check_[i] = TUiGridCheckBox::Construct(this, UiText(i ? 10478 : 10477).c_str(), 2, row);
      sample_[i] = new TUiColorSample(this, 28, row, 4, 1);
      swatch_[i] = new TRgbLabel(this, 33, row);
      button_[i] = AddGridButton(50, row, 12, 1, UiText(10462).c_str(), uint16_t(i ? kCmdBackColor : kCmdTextColor));
      if (!check_[i] || !AddControl(check_[i], nullptr) || !AddControl(sample_[i], nullptr) ||
          !AddControl(swatch_[i], nullptr) || !button_[i])
        return false;
    }
    return AddStdButtons(0x140);
  }
  void AfterShow() override {
    TUiDialog::AfterShow();
    for (int i = 0; i < 2; ++i) Show(i);
    RefreshControls();
  }
  void HandleCommand(TUiMessage& m) override {
    TUiDialog::HandleCommand(m);
    if (HIWORD(m.WParam) == BN_CLICKED) RefreshControls();
  }
  void RefreshControls() override {
    TUiDialog::RefreshControls();
    for (int i = 0; i < 2; ++i) {
      // Stops if the boxes have no windows yet, since their state decides everything below.
      if (!check_[i] || !check_[i]->Window) return;
      const bool on = check_[i]->GetCheck() != 0;
      EnableControl(button_[i], on);
      if (sample_[i]->Window) EnableWindow(sample_[i]->Window, on);
      if (swatch_[i]->Window) ShowWindow(swatch_[i]->Window, on ? SW_SHOWNOACTIVATE : SW_HIDE);
    }
  }
  void HandleButton(int command) override {
    if (command != kCmdTextColor && command != kCmdBackColor) {
      TUiDialog::HandleButton(command);
      return;
    }
    // The comparison gives the index: 1 for the background command, 0 for the text one.
    const int i = command == kCmdBackColor;
    COLORREF c = Color(i);
    if (!ChooseColorDialog(sample_[i], c)) return;
    (i ? colors_.Back : colors_.Text) = c;
    Show(i);
  }

 private:
  COLORREF Color(int i) const { return i ? colors_.Back : colors_.Text; }
  void Show(int i) {
    sample_[i]->SetColor(Color(i));
    swatch_[i]->SetColor(Color(i));
  }
  TFieldColors& colors_;
  TUiGridCheckBox* check_[2] = {};
  TUiColorSample* sample_[2] = {};
  TRgbLabel* swatch_[2] = {};
  TUiButton* button_[2] = {};
};
}  // namespace

// Works from the state alone and touches no window. Each input type has a bit mask, and each bit
// opens certain controls and options.
TFieldDialogEnabling FieldDialogEnabling(const TFieldDialogState& s) {
  TFieldDialogEnabling e;
  const bool output = s.Kind == 1;
  const uint16_t type = output ? kListString : s.InputType;
  // Output fields use mask 2, which opens the decimals but not the lines or the source. For input
  // the index is capped at 6, the last of the seven masks.
  const uint16_t mask = output ? 2 : kTypeMasks[std::min<uint16_t>(type, 6)];
  e.Decl = e.InputType = !output;
  e.ResetInputType = output;
  e.Rotation = e.Font = e.Colors = output;
  e.Jump = !output && type == kListFunction;
  e.Lines = mask & 1;
  e.Decimals = mask & 2;
  e.Source = e.Manual = mask & 16;
  // Needs both bits, 16 and 32. Mask 176 is 128 + 32 + 16 and passes; mask 144 is 128 + 16, so it
  // opens the source without the parameter type.
  e.Param = (mask & 48) == 48;
  e.Choose = mask & 32;
  // Types without a source get the manual box ticked, and since e.Manual is off for them the user
  // cannot clear it.
  e.TickManual = !(mask & 16);
  // The forced tick counts as set already, because the caller applies it only after this returns.
  const bool manual = s.Manual || e.TickManual;
  uint16_t o = kOptPrinted;
  if (mask & 4) o |= kOptNullPad;
  if (mask & 8) o |= kOptLastLevel | kOptCommentAsTitle;
  // Offers one of two companions to the refresh option: reload while refresh is ticked, reread
  // while it is not.
  if (mask & 32) o |= kOptRefresh | ((s.Options & kOptRefresh) ? kOptReload : kOptReread);
  if (mask & 128) o |= kOptButtonAlways;
  if ((mask & 64) || (type == kListFunction && manual && (s.ParamType == 1 || s.ParamType == 2))) o |= kOptNoValidation;
  // With a custom font the bold option is unavailable, as it chooses between the two standard
  // fonts.
  if (!s.CustomFont) o |= kOptBold;
  e.Options = o;
  return e;
}

bool RunFieldColorsDialog(TUiObject* owner, TFieldColors& colors) {
  TFieldColors work = colors;
  // A colour not set yet starts from the system's, so the sample has something to show. It reaches
  // the caller only if its box is ticked.
  if (!work.HasText) work.Text = GetSysColor(COLOR_WINDOWTEXT);
  if (!work.HasBack) work.Back = GetSysColor(COLOR_BTNFACE);
  TColorsTransfer t{uint16_t(work.HasText), uint16_t(work.HasBack)};
  if (!RunOnRecord(NewUiDialog<TFieldColorsDialog>(owner, work), t)) return false;
  // The flags come from the record, the colours from the working copy. An unticked colour keeps
  // the caller's old value.
  colors.HasText = t.Text != 0, colors.HasBack = t.Back != 0;
  if (colors.HasText) colors.Text = work.Text;
  if (colors.HasBack) colors.Back = work.Back;
  return true;
}

bool RunFieldParamsDialog(TUiObject* owner, TFieldOptionsData& data) {
  TFieldOptionsData work = data;
  // Cleared so that a non-empty JumpLibrary on return means the jump button was used in this run.
  work.JumpLibrary.clear(), work.JumpFunction.clear();
  TFieldTransfer t{};
  PutTransferText(t.Text, data.Text);
  // Values that fill a drop-down list are limited to its items: three here, so 0 to 2, and eight
  // for the decimals, so 0 to 7.
  t.Decl = std::min<uint16_t>(data.Decl, 2);
  PutTransferText(t.Comment, data.Comment);
  PutTransferText(t.Ident, data.IdentName);
  t.Kind = data.FieldKind ? 1 : 0;
  t.InputType = std::min<uint16_t>(data.InputIndex, 6);
  t.Width = std::clamp<int32_t>(data.Width, 0, 250);
  t.Height = std::clamp<int32_t>(data.Height, 0, 250);
  t.Rotation = std::min<uint16_t>(data.Orientation, 3);
  t.Decimals = uint16_t(std::clamp<int32_t>(data.DecimalsPlus1, 0, 7));
  PutTransferText(t.File, data.Source);
  PutTransferText(t.Name, data.SourceItem);
  t.ParamType = std::min<uint16_t>(data.ParamType, 2);
  t.Manual = data.Editable ? 1 : 0;
  t.Options = data.Options;
  // On cancel the caller's data has not been touched, as the buttons changed only the working
  // copy.
  if (!RunOnRecord(NewUiDialog<TFieldParamsDialog>(owner, work), t)) return false;
  // Must come before the lines below: the copy still holds the old texts and numbers, which the
  // record's values then replace.
  data = work;  // the font, colours and jump the buttons changed
  data.Text = TakeTransferText(t.Text);
  data.Decl = uint8_t(std::min<uint16_t>(t.Decl, 2));
  data.Comment = TakeTransferText(t.Comment);
  data.IdentName = TakeTransferText(t.Ident);
  data.FieldKind = uint8_t(t.Kind ? 1 : 0);
  data.InputIndex = uint8_t(std::min<uint16_t>(t.InputType, 6));
  data.Width = t.Width, data.Height = t.Height;
  data.Orientation = uint8_t(std::min<uint16_t>(t.Rotation, 3));
  data.DecimalsPlus1 = std::min<uint16_t>(t.Decimals, 7);
  data.Source = TakeTransferText(t.File);
  data.SourceItem = TakeTransferText(t.Name);
  data.ParamType = uint8_t(std::min<uint16_t>(t.ParamType, 2));
  data.Editable = t.Manual != 0;
  data.Options = t.Options;
  return true;
}

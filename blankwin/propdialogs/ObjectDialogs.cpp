// The small property dialogs: the new element's kind, the options of any
// object, a frame, a section's name, and the questions of the transfers.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "blanks/BoxDrawing.h"
#include "blankwin/blankview/BlankTransfers.h"
#include "blankwin/propdialogs/PropDialogs.h"
#include "blankwin/propdialogs/TransferRecord.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiNumberInput.h"

using trw::UiText;

namespace {
constexpr uint16_t kStdButtons = 0x140;

#pragma pack(push, 1)
// The records are packed because RunOnRecord compares sizeof the record with the sum of what the
// controls exchange, and padding would make the two differ.
struct TIndexTransfer {
  uint16_t Index;
};
// Packed this takes 2 + 4 * 4 = 18 bytes; with natural alignment it would take 20 and the dialog
// would be refused before it is shown.
struct TObjectOptionsTransfer {
  uint16_t Options;
  int32_t X, Y, Width, Height;
};
struct TFrameTransfer {
  uint16_t Options;
  int32_t LineWidth;
};
struct TPictureExportTransfer {
  int32_t Page;
  uint16_t Depth, Dpi;
};
#pragma pack(pop)

// A dialog whose controls are made by one function given to it.
class TSimpleDialog : public TUiDialog {
 public:
  using TBuild = bool (*)(TSimpleDialog& d, const void* arg);
  // The pointer in arg is kept, not what it points to, so the caller's value must live until the
  // dialog has been run and freed.
  TSimpleDialog(TUiObject* owner, const std::string& title, uint8_t side, TBuild build, const void* arg,
                uint16_t help = 0)
      : TUiDialog(owner, title.c_str(), side), build_(build), arg_(arg) {
    HelpContext = help;
  }
  // The buttons come after the controls, and a build that fails ends here with false without
  // adding them.
  bool BuildControls() override { return build_(*this, arg_) && AddStdButtons(kStdButtons); }

 private:
  TBuild build_;
  const void* arg_;
};

// The size check in RunOnRecord uses R, so the record type has to match, in size and in field
// order, the controls that build adds.
template <class R>
bool Run(TUiObject* owner, uint16_t title, uint8_t side, TSimpleDialog::TBuild build, R& record,
         const void* arg = nullptr, uint16_t help = 0) {
  return RunOnRecord(NewUiDialog<TSimpleDialog>(owner, UiText(title), side, build, arg, help), record);
}

// "Выбор курсором", "Авторазмеры", "Автосдвиг" under the title.
bool AddEditingOptions(TSimpleDialog& d, uint16_t title) {
  auto* group =
      TUiChoiceGroup::Construct<TUiCheckGroup>(&d, 2, 1, NewStrListRes({10022, 10023, 10024}), UiText(title).c_str(), false);
  return group && d.AddControl(group, nullptr);
}

// A control that could not be made and one that could not be added both give false, which stops
// the chain of && in the caller.
bool AddNumber(TSimpleDialog& d, int column, int row, int32_t low, int32_t high, uint16_t label) {
  auto* n = TUiNumberInput::ConstructRange(&d, column, row, 4, low, high, false);
  return n && d.AddControlEx(n, UiText(label).c_str(), true, 0, false);
}
}  // namespace

int RunNewElementDialog(TUiObject* owner) {
  // Indexed by the position in the list, so the codes and the string numbers in the box below must
  // keep the same order: index 4 is string 10418 and gives kButtonObject.
  static constexpr int kTypeCodes[] = {kFrameObject, kFieldObject,  kPageBreakObject, kImageObject,
                                       kButtonObject, kOptionObject, kChartObject};
  TIndexTransfer t{0};
  bool ok = Run(owner, 10019, 2,
                [](TSimpleDialog& d, const void*) {
                  auto* list = TUiComboBox::Construct(
                      &d, 2, 2, 7, 20, NewStrListRes({10134, 10135, 10136, 10138, 10418, 10421, 10139}), false);
                  return list && d.AddControl(list, UiText(10020).c_str());
                },
                t);
  // An index outside the seven entries is answered like a cancelled dialog, with -1, instead of
  // reading past the table.
  return ok && t.Index < 7 ? kTypeCodes[t.Index] : -1;
}

bool RunObjectOptionsDialog(TUiObject* owner, TObjectOptionsData& data) {
  // The dialog works on a copy; data is assigned after OK, so cancelling leaves the caller's
  // values untouched.
  TObjectOptionsTransfer t{data.Options, data.X, data.Y, data.Width, data.Height};
  bool ok = Run(owner, 10021, 1,
                [](TSimpleDialog& d, const void*) {
                  // The controls are added in the order of the record's fields: the options group,
                  // then two numbers from 1 to 1000 for X and Y and two from 1 to 100 for Width
                  // and Height.
                  return AddEditingOptions(d, 10025) && AddNumber(d, 9, 6, 1, 1000, 10026) &&
                         AddNumber(d, 27, 6, 1, 1000, 10027) && AddNumber(d, 9, 8, 1, 100, 10028) &&
                         AddNumber(d, 27, 8, 1, 100, 10029);
                },
                t);
  if (!ok) return false;
  data = {t.Options, t.X, t.Y, t.Width, t.Height};
  return true;
}

bool RunFrameParamsDialog(TUiObject* owner, TFrameOptionsData& data) {
  TFrameTransfer t{data.Options, data.LineWidth};
  bool ok = Run(owner, 10030, 1,
                [](TSimpleDialog& d, const void*) {
                  return AddEditingOptions(d, 10032) && AddNumber(d, 16, 6, 1, 3, 10031);
                },
                t, nullptr, 2013);
  if (!ok) return false;
  data = {t.Options, t.LineWidth};
  return true;
}

bool RunSectionNameDialog(TUiObject* owner, std::string& name) {
  // The record is the bare array, so its size is 256: one length byte and the 255 characters the
  // input line accepts. A longer name is cut when it is put in.
  unsigned char t[256];
  PutTransferText(t, name);
  bool ok = Run(owner, 10036, 1,
                [](TSimpleDialog& d, const void*) {
                  auto* input = TUiInputLine::Construct(&d, 2, 2, 50, 1, 255);
                  return input && d.AddControl(input, UiText(10037).c_str());
                },
                t);
  if (ok) name = TakeTransferText(t);
  return ok;
}

bool RunGraphicsConversionDialog(TUiObject* owner, TGraphicsConversionData& data) {
  // The list's order: box characters, plain characters, none.
  static constexpr int kModes[] = {kFrameCharsBox, kFrameCharsPlain, kFrameCharsNone};
  // The inverse of kModes: kFrameCharsNone becomes index 2 and kModes[2] turns it back. A mode
  // that is neither plain nor none starts on the first button.
  TIndexTransfer t{uint16_t(data.Mode == kFrameCharsPlain ? 1 : data.Mode == kFrameCharsNone ? 2 : 0)};
  bool ok = Run(owner, 10142, 1,
                [](TSimpleDialog& d, const void*) {
                  auto* group =
                      TUiChoiceGroup::Construct<TUiRadioGroup>(&d, 2, 1, NewStrListRes({10143, 10144, 10145}), "", false);
                  return group && d.AddControl(group, nullptr);
                },
                t);
  if (ok) data.Mode = kModes[t.Index < 3 ? t.Index : 0];
  return ok;
}

bool RunPictureExportDialog(TUiObject* owner, TPictureExportData& data) {
  // The upper bound is raised to at least 1 because std::clamp needs its bounds in order. With
  // PageCount 0 and Page 7 the dialog starts on page 1 of 1.
  TPictureExportTransfer t{std::clamp<int32_t>(data.Page, 1, std::max<int32_t>(data.PageCount, 1)),
                           uint16_t(data.Colour ? 1 : 0), uint16_t(std::clamp(data.Resolution, 0, 4))};
  const int32_t pages = std::max<int32_t>(data.PageCount, 1);
  bool ok = Run(owner, 10326, 2,
                [](TSimpleDialog& d, const void* arg) {
                  // A build function is a plain pointer and can capture nothing, so the page count
                  // comes in through arg; it points to the local of the caller, which outlives the
                  // run.
                  const int32_t pages = *static_cast<const int32_t*>(arg);
                  char label[256];
                  // The text serves as a format that takes the page count; a result longer than
                  // the buffer is cut to 255 characters.
                  snprintf(label, sizeof label, UiText(10327).c_str(), int(pages));
                  auto* page = TUiNumberInput::ConstructRange(&d, 2, 2, 4, 1, pages, false);
                  if (!page || !d.AddControl(page, label)) return false;
                  auto* depth =
                      TUiChoiceGroup::Construct<TUiRadioGroup>(&d, 2, 4, NewStrListRes({10335, 10336}), UiText(10334).c_str(), false);
                  if (!depth || !d.AddControl(depth, nullptr)) return false;
                  auto* dpi = TUiComboBox::ConstructDropList(&d, 2, 9, NewStrListRes({10329, 10330, 10331, 10332, 10333}));
                  return dpi && d.AddControl(dpi, UiText(10328).c_str());
                },
                t, &pages);
  if (!ok) return false;
  // One page gives the number input no range to keep.
  data.Page = int16_t(std::clamp<int32_t>(t.Page, 1, pages));
  // The radio group gives the index of its button, and index 1 stands for colour, matching the 1
  // put into Depth above.
  data.Colour = t.Depth == 1;
  data.Resolution = std::clamp<int>(t.Dpi, 0, 4);
  return true;
}

/*
 * Shows an operations filter in a dialog, writes the edited controls back into the same filter
 * object, and keeps or undoes the result. ShowFilter carries the filter to the controls and
 * ReadControls carries it back; a reset or an opened file changes the filter first and then runs
 * ShowFilter again. EditHozOpFilter copies the filter before the dialog starts, restores that copy
 * unless the dialog ends with OK, and for the program-wide filter also keeps the file name and
 * applies a real change. The text functions turn a missing bound into an empty field and an empty
 * field into a missing bound.
 */
#include "accwindows/JournalFilterDialog.h"

#include <cmath>
#include <string_view>

#include "accounting/ConfigFile.h"
#include "accwindows/HozOpFilter.h"
#include "accwindows/ReportSettings.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/ProgramFolders.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/Users.h"
#include "formula/builtins/FilterObject.h"
#include "winframe/FileDialog.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiControl.h"
#include "winframe/TUiDateInput.h"
#include "winframe/TUiGridCheckBox.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiValueBox.h"

using trw::UiText;

namespace {

// Lengths in characters. kFileNameShown shortens what the box displays, while FileName keeps the
// whole name.
constexpr int kPatternMax = 63, kNumberMax = 6, kSumMax = 18, kFileNameShown = 43;
// Bits of the Options check group, one per item in the order of its texts. kOptCase means the
// opposite of hfIgnoreCase, so it is inverted in both directions.
constexpr uint16_t kOptCase = 1, kOptInvert = 2, kOptReports = 4;

// The order here is shared with the Patterns controls and the layout table in BuildControls: index
// i must mean the same field in all three. The index is not checked and must be 0 to 6.
PStr* PatternField(THozOpFilter& f, int i) {
  PStr* fields[7] = {&f.DocumentPattern, &f.WorkPlacePattern, &f.DatePattern, &f.ContentPattern,
                     &f.CorrPattern,     &f.DebitPattern,     &f.CreditPattern};
  return fields[i];
}

std::string Cut(std::string_view text, size_t n) { return std::string(text.substr(0, n)); }

// The casts undo the promotion to int. With flags 5 and bit 4, switching off gives 1 and switching
// on leaves 5.
uint8_t SetBit(uint8_t flags, uint8_t bit, bool on) { return on ? uint8_t(flags | bit) : uint8_t(flags & ~bit); }

}  // namespace

std::string HozOpNumberText(int32_t bound, bool upper) {
  if (bound <= 0 || (upper && bound == kHozNumNoTo)) return {};
  return std::to_string(bound);
}

// An unreadable text counts as a blank one, so a typing slip widens the range instead of stopping
// the dialog.
int32_t HozOpNumberFromText(const PStr& text, bool upper) {
  int32_t n = 0;
  if (text.Len() == 0 || !PStrToInt(text.b, n)) return upper ? kHozNumNoTo : kHozNumNoFrom;
  // Positions start at 1: a lower bound of 0 bounds nothing.
  if (!upper && n < 1) return kHozNumNoFrom;
  return n;
}

std::string HozOpSumText(Kopecks bound, bool upper) {
  if (bound == (upper ? kHozSumNoTo : kHozSumNoFrom)) return {};
  PStr text;
  FormatNumberPlain(text, KopecksToAmount(bound));
  return Cut(text.View(), kSumMax);
}

// The size is tested in kopecks before rounding: "12.5" is compared as 1250 and returned as 1250.
// An infinite amount, or one whose size reaches kHozSumNoTo whatever its sign, becomes no bound on
// its side.
Kopecks HozOpSumFromText(const PStr& text, bool upper) {
  long double x = 0;
  if (text.Len() == 0 || !PStrToFloat(text.b, x) || !std::isfinite(double(x)) ||
      std::fabs(double(x)) * 100 >= double(kHozSumNoTo))
    return upper ? kHozSumNoTo : kHozSumNoFrom;
  return RoundKopecks(x);
}

// The casts are there because PatternField hands out writable pointers; nothing is written through
// them. Flags are compared too, so merely switching the filter on or off counts as a difference.
bool SameHozOpFilter(const THozOpFilter& a, const THozOpFilter& b) {
  auto& x = const_cast<THozOpFilter&>(a);
  auto& y = const_cast<THozOpFilter&>(b);
  for (int i = 0; i < 7; ++i)
    if (!(*PatternField(x, i) == *PatternField(y, i))) return false;
  return a.DateFrom == b.DateFrom && a.DateTo == b.DateTo && a.NumberFrom == b.NumberFrom &&
         a.NumberTo == b.NumberTo && a.SumFrom == b.SumFrom && a.SumTo == b.SumTo && a.Flags == b.Flags &&
         a.EntryState == b.EntryState;
}

// Filter is kept as a reference, so the caller's object has to outlive the dialog.
TJournalFilterDialog::TJournalFilterDialog(TUiObject* parent, THozOpFilter& filter, bool programWide,
                                           std::string fileName)
    : TUiDialog(parent, UiText(14277).c_str(), 1), Filter(filter), ProgramWide(programWide),
      FileName(std::move(fileName)) {
  HelpContext = 405;
}

// Once an add fails, ok stays false, the later adds are skipped and the result is false.
bool TJournalFilterDialog::BuildControls() {
  Enabled = TUiGridCheckBox::Construct(this, UiText(14278).c_str(), 2, 1);
  bool ok = AddControl(Enabled, nullptr);
  FileBox = TUiValueBox::Construct(this, "", 30, 1, kFileNameShown);
  ok = ok && AddControlEx(FileBox, UiText(14349).c_str(), true, 0, false);
  ok = ok && AddControl(TUiGroupBox::ConstructGrid(this, UiText(14279).c_str(), 1, 2, 74, 7), nullptr);
  // Patterns go into filter files as quoted texts: no quotes, no backslashes.
  CharSet refused = MakeCharSet("\"'\\");
  // One row per pattern, in PatternField's order. The account flag picks the account list input,
  // and above is passed on inverted as the label's placement.
  struct {
    int column, row, width;
    uint16_t label;
    bool account, above;
  } patterns[7] = {{3, 4, 20, 14286, false, true},  {27, 4, 20, 14284, false, true},
                   {51, 4, 20, 14285, false, true}, {16, 5, 55, 14287, false, false},
                   {16, 6, 53, 14288, true, false}, {16, 7, 18, 14289, true, false},
                   {51, 7, 18, 14290, true, false}};
  for (int i = 0; i < 7 && ok; ++i) {
    const auto& p = patterns[i];
    Patterns[i] = p.account ? TUiAccountListInput::Construct(this, p.column, p.row, p.width, kPatternMax)
                            : TUiInputLine::Construct(this, p.column, p.row, p.width, 1, kPatternMax);
    // Tested here because the next line already uses the pointer.
    if (!Patterns[i]) return false;
    Patterns[i]->SetAllowedChars(refused, false);
    ok = AddControlEx(Patterns[i], UiText(p.label).c_str(), !p.above, 0, false);
  }
  ok = ok && AddControl(TUiGroupBox::ConstructGrid(this, UiText(14280).c_str(), 1, 8, 74, 5), nullptr);
  for (int i = 0; i < 2 && ok; ++i) {
    // In each pair index 0 is the lower bound at column 17 and index 1 the upper at column 41; the
    // label numbers follow the index.
    Dates[i] = TUiDateInput::Construct(this, i ? 41 : 17, 9, UiText(14282 + i).c_str());
    ok = AddControlEx(Dates[i], UiText(14282 + i).c_str(), true, 0, false);
  }
  DateRange = TUiGridCheckBox::Construct(this, UiText(14894).c_str(), 60, 9);
  ok = ok && AddControl(DateRange, nullptr);
  for (int i = 0; i < 2 && ok; ++i) {
    Numbers[i] = TUiInputLine::Construct(this, i ? 41 : 17, 10, 6, 1, kNumberMax);
    ok = AddControlEx(Numbers[i], UiText(14294 + i).c_str(), true, 0, false);
  }
  for (int i = 0; i < 2 && ok; ++i) {
    Sums[i] = TUiInputLine::Construct(this, i ? 41 : 17, 11, 18, 1, kSumMax);
    ok = AddControlEx(Sums[i], UiText(14296 + i).c_str(), true, 0, false);
  }
  // The three texts must stay in the order of kOptCase, kOptInvert and kOptReports, because an
  // item's place decides its bit.
  Options = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, 13, NewStrListRes({14298, 14299, 14300}),
                                                     UiText(14281).c_str(), false);
  ok = ok && AddControl(Options, nullptr);
  // The stored EntryState is the place in this list, 0 to 5, not the text number: 14958 stands
  // third and is stored as 2. Reordering the list would change the meaning of stored filters.
  EntryState = TUiComboBox::ConstructDropList(this, 47, 14, NewStrListRes({14954, 14955, 14958, 14957, 14959, 14956}));
  ok = ok && AddControlEx(EntryState, UiText(14953).c_str(), false, 0, false);
  return ok && AddStdButtons(0x40 | 0x100) && AddButton(UiText(14301).c_str(), kReset, 0) &&
         AddButton(UiText(14133).c_str(), kOpen, 0) && AddButton(UiText(14135).c_str(), kSave, 0);
}

void TJournalFilterDialog::AfterShow() { ShowFilter(); }

// Asked both when the item is disabled and when the controls are read, so that the two agree. A
// program's own filter object is not bound by it.
bool TJournalFilterDialog::ReportsOptionForced() const {
  if (!ProgramWide || !(ReportFlags() & rfAutoFilter)) return false;
  return IsWorkPlaceRestricted();
}

// There is no return between taking the refresh lock and releasing it; an early exit added here
// would leave it held.
void TJournalFilterDialog::ShowFilter() {
  BeginRefreshLock();
  Enabled->SetCheck(Filter.IsEnabled() ? BST_CHECKED : BST_UNCHECKED);
  FileBox->UpdateText(PStr(Cut(FileName, kFileNameShown)).b);
  for (int i = 0; i < 7; ++i) Patterns[i]->SetText(PStr(Cut(PatternField(Filter, i)->View(), kPatternMax)));
  DayNum dates[2] = {Filter.DateFrom, Filter.DateTo};
  for (int i = 0; i < 2; ++i) Dates[i]->SetData(&dates[i]);
  DateRange->SetCheck(Filter.DateRangeOn() ? BST_CHECKED : BST_UNCHECKED);
  Numbers[0]->SetText(PStr(HozOpNumberText(Filter.NumberFrom, false)));
  Numbers[1]->SetText(PStr(HozOpNumberText(Filter.NumberTo, true)));
  Sums[0]->SetText(PStr(HozOpSumText(Filter.SumFrom, false)));
  Sums[1]->SetText(PStr(HozOpSumText(Filter.SumTo, true)));
  // The automatic filter ticks the option for unrestricted users as well, but they can clear it;
  // ReportsOptionForced covers the restricted ones.
  bool reports = (Filter.Flags & hfReports) || (ProgramWide && (ReportFlags() & rfAutoFilter));
  uint16_t options = uint16_t(((Filter.Flags & hfIgnoreCase) ? 0 : kOptCase) |
                              ((Filter.Flags & hfInvert) ? kOptInvert : 0) | (reports ? kOptReports : 0));
  Options->SetData(options);
  // A state outside the list shows as its first item.
  EntryState->SetData(Filter.EntryState <= 5 ? Filter.EntryState : 0);
  Refresh();
  EndRefreshLock();
}

void TJournalFilterDialog::ReadControls() {
  // Outside the program-wide case the box is disabled, and the filter's own enabled flag is left
  // alone.
  if (ProgramWide) Filter.Flags = SetBit(Filter.Flags, hfEnabled, Enabled->GetCheck() == BST_CHECKED);
  for (int i = 0; i < 7; ++i) Patterns[i]->GetText(*PatternField(Filter, i));
  // The array starts with the present dates, and a date read as kNoDate is not stored: a blank
  // field keeps the former bound.
  DayNum dates[2] = {Filter.DateFrom, Filter.DateTo};
  for (int i = 0; i < 2; ++i) Dates[i]->GetData(&dates[i]);
  if (dates[0] != kNoDate) Filter.DateFrom = dates[0];
  if (dates[1] != kNoDate) Filter.DateTo = dates[1];
  Filter.Flags = SetBit(Filter.Flags, hfDateRange, DateRange->GetCheck() == BST_CHECKED);
  PStr text;
  for (int i = 0; i < 2; ++i) {
    Numbers[i]->GetText(text);
    (i ? Filter.NumberTo : Filter.NumberFrom) = HozOpNumberFromText(text, i == 1);
    Sums[i]->GetText(text);
    (i ? Filter.SumTo : Filter.SumFrom) = HozOpSumFromText(text, i == 1);
  }
  uint16_t options = Options->GetData();
  Filter.Flags = SetBit(Filter.Flags, hfIgnoreCase, !(options & kOptCase));
  Filter.Flags = SetBit(Filter.Flags, hfInvert, options & kOptInvert);
  // The forced option is added whatever the group returns, so reading the controls cannot drop it.
  Filter.Flags = SetBit(Filter.Flags, hfReports, (options & kOptReports) || ReportsOptionForced());
  Filter.EntryState = uint8_t(EntryState->GetData() <= 5 ? EntryState->GetData() : 0);
}

void TJournalFilterDialog::RefreshControls() {
  // A refresh may come before BuildControls has made the controls.
  if (!Enabled) return;
  EnableControl(Enabled, ProgramWide);
  bool range = DateRange->GetCheck() == BST_CHECKED;
  // The date fields follow the range box; ReadControls reads them even while they are disabled.
  for (TUiDateInput* d : Dates) EnableControl(d, range);
  if (ReportsOptionForced()) Options->EnableItems(kOptReports, false);
}

void TJournalFilterDialog::Ok(TUiMessage& m) {
  // The filter must be filled before the base class ends the dialog.
  ReadControls();
  TUiDialog::Ok(m);
}

void TJournalFilterDialog::ResetFilter() {
  ResetHozOpFilter(Filter);
  FileName.clear();
  if (ProgramWide) {
    // Takes the first free name: with NONAME0.FLT and NONAME1.FLT present it is NONAME2.FLT. No
    // file is made here, and with all hundred taken the name stays empty.
    for (int n = 0; n <= 99; ++n) {
      std::string name = "NONAME" + std::to_string(n) + ".FLT";
      if (!FileExistsFF(FilterFileName(name))) {
        FileName = FilterFileNameRel(name);
        break;
      }
    }
  }
  ShowFilter();
}

void TJournalFilterDialog::OpenOrSave(bool save) {
  TFilterNode* filters = AddFileFilter(UiText(14762), "FLT", AddFileFilter(UiText(14757), "*", nullptr));
  int index = 1;
  PStr name(FilterFileName(std::string_view()));
  // The file dialog opens in the filters folder, made for the first filter kept there.
  if (save) MakeDirPath(GetFiltersDir(), "");
  // Leaving the file dialog returns before the controls are read, so typed but unread texts stay
  // on screen.
  if (!ChooseFile(this, UiText(save ? 14761 : 14760), filters, index, save ? 2 : 1, name)) return;
  std::string chosen(name.View());
  bool ok;
  if (save) {
    // The file gets what is on screen. The filter changes as well, which Cancel undoes, but the
    // written file remains.
    ReadControls();
    ok = SaveFilterFile(chosen, Filter);
  } else {
    ok = LoadFilterFile(chosen, Filter);
  }
  // The name follows the file only after success; a failure keeps the former one.
  if (ok) FileName = FilterFileNameRel(chosen);
  else ShowErrorBox(this, UiText(save ? 14758 : 14759));
  ShowFilter();
}

void TJournalFilterDialog::HandleButton(int command) {
  switch (command) {
    case kReset: ResetFilter(); return;
    case kOpen: OpenOrSave(false); return;
    case kSave: OpenOrSave(true); return;
  }
  TUiDialog::HandleButton(command);
}

bool EditHozOpFilter(TUiObject* owner, THozOpFilter& filter, bool programWide) {
  // Taken before the dialog can touch the filter; it serves both the undo and the test for a
  // change.
  const THozOpFilter before = filter;
  std::string fileName =
      programWide && !ConfigSettings.FilterFile.empty() ? FilterFileNameRel(ConfigSettings.FilterFile) : std::string();
  auto* dialog = NewUiDialog<TJournalFilterDialog>(owner, filter, programWide, fileName);
  if (!dialog) return false;
  // The dialog may be destroyed while it runs. The hold tells whether it can still be read, and a
  // dialog that is gone counts as cancelled.
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  if (hold.Alive()) {
    // Copied out before the dialog is freed.
    fileName = dialog->FileName;
    TUiObject::Free(dialog);
  }
  if (!ok) {
    // Files opened and resets made in the dialog are undone.
    filter = before;
    return false;
  }
  if (programWide) {
    // An empty name leaves the configured file as it was, and an OK without changes does not apply
    // the filter again.
    if (!fileName.empty()) ConfigSettings.FilterFile = fileName;
    if (!SameHozOpFilter(filter, before)) ApplyHozOpFilterChange();
  }
  return true;
}

void ShowJournalFilter(TUiObject* owner) {
  if (!HozOpFilter || !MayChangeOperationsFilter()) return;
  EditHozOpFilter(owner, *HozOpFilter, true);
}

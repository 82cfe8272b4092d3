// The parameters of a blank: titles in two variants, the record read from and
// written to the header, and the parameters and archive identifiers dialogs.
#include "blankwin/blankedit/BlankParams.h"

#include <cstring>

#include "core/PStr.h"
#include "core/TListNode.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiControl.h"
#include "winframe/TUiGridStatic.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiNumberInput.h"
#include "winframe/TUiValueBox.h"

using trw::UiText;

namespace {
// Carries a blank's parameters between TBlankHeader and the flat record TBlankParamsData, and lets
// the user edit the record in two dialogs. FillBlankParams makes the record from the header,
// TBlankParamsDialog::Run edits it, and ApplyBlankParams writes it back. The identifiers dialog
// opens from inside the parameters dialog and changes that dialog's working copy, so cancelling
// the outer one drops both sets of changes. Each dialog swaps its values through a packed struct
// whose fields must follow the order in which BuildControls adds the controls.
constexpr uint16_t kCmdIdents = 666;

// The record's option bits and the header flags they stand for, in order.
constexpr uint16_t kOptionFlags[] = {kHdrAutorun,        kHdrInitValidate,  kHdrHidden,       kHdrNoPrintFirst,
                                     kHdrCustomPrintIni, kHdrRecalcOnPrint, kHdrUseSimilarLib};

// Strips spaces and tabs at both ends only: "  a b " gives "a b". A text of nothing else gives an
// empty string, which needs its own case because both searches then find nothing.
std::string Trim(std::string s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Goes through the texts backwards because each new node is put in front of the list so far; the
// result is in the order given.
TStrNode* TextList(std::initializer_list<std::string> texts) {
  TStrNode* items = nullptr;
  for (auto t = std::rbegin(texts); t != std::rend(texts); ++t) items = NewStrNode(PStr(*t).b, items);
  return items;
}

// What the parameters dialog's controls exchange, in their order; the rest of
// the record is shown by the dialog itself.
#pragma pack(push, 1)
struct TParamsControls {
  // Each text is a length byte and up to 255 characters, which matches the limit given to the
  // input lines. A control added, removed or moved in BuildControls needs the same change here, or
  // the values after it land in the wrong fields.
  unsigned char Title[256], AltTitle[256], Part[256], AltPart[256], FileName[256], Archive[256], HelpFile[256];
  uint16_t Topic, Execution;
  unsigned char Setup[256];
  uint16_t Options;
};
struct TIdentsControls {
  // Same order as in the identifiers dialog: the main one, the four others, then the check boxes.
  unsigned char Main[256], Idents[4][256];
  uint16_t Switches;
};
#pragma pack(pop)
}  // namespace

//--- titles

int CurrentTitleVariant() { return gUseAltBlankTitles ? 2 : 1; }

std::string GetTitleVariantText(const std::string& text) { return TitleVariant(text); }

// "A~B" gives "A" and "B", and "A" alone gives "A" and an empty second. Anything after a second
// tilde is dropped, so "A~B~C" also gives "A" and "B".
void SplitTitleVariants(const std::string& text, std::string& first, std::string& second) {
  size_t tilde = text.find('~');
  first = text.substr(0, tilde);
  second = tilde == std::string::npos ? "" : text.substr(tilde + 1);
  second = second.substr(0, second.find('~'));
}

// The tilde is written only when both sides have text: "A" and "B" give "A~B", "A" and nothing
// give "A".
std::string JoinTitleVariants(const std::string& first, const std::string& second) {
  if (second.empty()) return first;
  if (first.empty()) return second;
  return first + "~" + second;
}

// Replaces the variant in use and keeps the other: with variant 2 in use, setting "C" in "A~B"
// gives "A~C", with variant 1 "C~B".
std::string SetTitleVariantText(const std::string& text, const std::string& variant) {
  std::string first, second;
  SplitTitleVariants(text, first, second);
  (CurrentTitleVariant() == 2 ? second : first) = variant;
  return JoinTitleVariants(first, second);
}

//--- the record

std::string ParamText(const unsigned char* field) { return std::string(reinterpret_cast<const char*>(field + 1), field[0]); }

// Cuts the text to 255 characters, the most a length byte can state. The copy is 256 bytes
// whatever the length, so the field must be that large.
void SetParamText(unsigned char* field, const std::string& text) {
  PStr p(std::string_view(text).substr(0, 255));
  std::memcpy(field, p.b, 256);
}

// Also changes the record: the four identifiers are written back trimmed. Main "A", identifiers "
// B " and three empty ones, and switches 1 give "A | B +Д". The returned string is whole, while
// the one stored in the record is cut to 255 characters.
std::string BuildIdentSummary(TBlankParamsData& d) {
  std::string summary = ParamText(d.MainIdent);
  for (auto& ident : d.Idents) {
    std::string t = Trim(ParamText(ident));
    SetParamText(ident, t);
    if (!t.empty()) summary += " | " + t;
  }
  if (d.IdentSwitches & 1) summary += " +Д"_ru;
  if (d.IdentSwitches & 2) summary += " +Т"_ru;
  SetParamText(d.IdentSummary, summary);
  return summary;
}

void FillBlankParams(const TBlankHeader& h, const std::string& fileName, TBlankParamsData& d) {
  // The option bits below are only added with |=, so they rely on the record starting at zero.
  std::memset(&d, 0, sizeof d);
  std::string first, second;
  SplitTitleVariants(h.Title, first, second);
  SetParamText(d.Title, first), SetParamText(d.AltTitle, second);
  SplitTitleVariants(h.Part, first, second);
  SetParamText(d.Part, first), SetParamText(d.AltPart, second);
  // Keeps only the name: both "C:\DIR\X.BLW" and "C:X.BLW" give "X.BLW".
  size_t slash = fileName.find_last_of("\\/:");
  SetParamText(d.FileName, slash == std::string::npos ? fileName : fileName.substr(slash + 1));
  SetParamText(d.Archive, h.Archive);
  SetParamText(d.HelpFile, h.HelpFile);
  d.HelpTopic = h.HelpTopic;
  d.Execution = h.IsCompiledBlank() ? 1 : 0;
  SetParamText(d.SetupProgram, h.SetupTrx);
  // Bit i stands for kOptionFlags[i]: kHdrAutorun and kHdrHidden, at places 0 and 2, give 1 + 4 =
  // 5. ApplyBlankParams reads the bits by the same table.
  for (size_t i = 0; i < std::size(kOptionFlags); ++i)
    if (h.GetOption(kOptionFlags[i])) d.Options |= uint16_t(1u << i);
  for (int i = 0; i < 4; ++i) SetParamText(d.Idents[i], h.Idents[i]);
  d.IdentSwitches = uint16_t(h.StampOptions & 3);
  SetParamText(d.MainIdent, h.Ident1);
  SetParamText(d.SetText, h.GetBlankKindText());
  // Comes last because it reads the main identifier, the four others and the switches set above.
  BuildIdentSummary(d);
}

// The file name in the record is not applied here, as the header gets no such value; that is left
// to the caller.
void ApplyBlankParams(const TBlankParamsData& d, TBlankHeader& h) {
  h.Title = JoinTitleVariants(ParamText(d.Title), ParamText(d.AltTitle));
  h.Part = JoinTitleVariants(ParamText(d.Part), ParamText(d.AltPart));
  h.Archive = ParamText(d.Archive);
  h.SetupTrx = Trim(ParamText(d.SetupProgram));
  // The flag follows the trimmed text, so a field of blanks only switches the option off. The help
  // file below works the same way.
  h.SetOption(kHdrSetupTrx, !h.SetupTrx.empty());
  h.HelpFile = Trim(ParamText(d.HelpFile));
  h.SetOption(kHdrHelp, !h.HelpFile.empty());
  h.HelpTopic = d.HelpTopic;
  for (int i = 0; i < 4; ++i) h.Idents[i] = ParamText(d.Idents[i]);
  // Replaces the two low bits and keeps the rest: options 13 with switches 2 become 12 + 2 = 14.
  h.StampOptions = (h.StampOptions & ~3u) | (d.IdentSwitches & 3u);
  h.Ident1 = ParamText(d.MainIdent);
  h.SetCompiledBlank(d.Execution == 1);
  for (size_t i = 0; i < std::size(kOptionFlags); ++i) h.SetOption(kOptionFlags[i], (d.Options >> i) & 1);
}

//--- the parameters dialog

TBlankParamsDialog::TBlankParamsDialog(TUiObject* parent, bool lockFileName, TBlankParamsData& data)
    : TUiDialog(parent, UiText(10038).c_str(), 2), Data(data), LockFileName(lockFileName) {}

// After the first failure ok stays false and no further control is constructed, so the result
// covers the whole chain. The order of the value controls is the order of the fields in
// TParamsControls.
bool TBlankParamsDialog::BuildControls() {
  constexpr int kLeft = 3, kRight = 73;
  bool ok = true;
  auto group = [&](uint16_t title, int column, int row, int width, int lines) {
    ok = ok && AddControl(TUiGroupBox::ConstructGrid(this, UiText(title).c_str(), column, row, width, lines), nullptr);
  };
  auto input = [&](int column, int row, int width, uint16_t label) {
    TUiInputLine* c = ok ? TUiInputLine::Construct(this, column, row, width, 1, 255) : nullptr;
    ok = c && AddControl(c, UiText(label).c_str());
    return c;
  };
  group(10396, 1, 1, 68, 17);
  input(kLeft, 3, 62, 10039), input(kLeft, 6, 62, 10431), input(kLeft, 9, 62, 10040), input(kLeft, 12, 62, 10432);
  FileName = input(kLeft, 15, 30, 10041);
  auto* set = ok ? TUiGridStatic::Construct(this, ParamText(Data.SetText).c_str(), kLeft + 33, 15) : nullptr;
  ok = set && AddControl(set, nullptr);
  // This text has no field in TParamsControls; if it took part in the exchange, the fields after
  // it would shift. The same goes for Summary.
  if (set) set->ExcludeFromExchange();
  group(10397, 1, 19, 68, 8);
  input(kLeft, 21, 30, 10042);
  ok = ok && AddTextButton(kLeft + 33, 21, kCmdIdents, UiText(10044).c_str());
  Summary = ok ? TUiValueBox::Construct(this, "", kLeft, 24, 50) : nullptr;
  ok = Summary && AddControl(Summary, UiText(10043).c_str());
  if (Summary) Summary->ExcludeFromExchange();
  group(10398, kRight - 2, 11, 38, 5);
  HelpFile = input(kRight, 13, 21, 10400);
  Topic = ok ? TUiWordInput::ConstructRange(this, kRight + 25, 13, 5, 0, 32000, false) : nullptr;
  ok = Topic && AddControl(Topic, UiText(10401).c_str());
  group(10399, kRight - 2, 17, 38, 10);
  auto* execution = ok ? TUiComboBox::ConstructDropList(this, kRight, 19, TextList({UiText(10360), UiText(10361)})) : nullptr;
  ok = execution && AddControl(execution, UiText(10359).c_str());
  input(kRight, 23, 21, 22235);
  // Must stay in the order of kOptionFlags, since the place of a check box is its bit in the
  // record. RefreshControls also picks items 0 and 2 by place.
  std::initializer_list<std::string> options = {UiText(10404), UiText(10474), UiText(10430), UiText(10433),
                                                UiText(10445), UiText(10446), UiText(10447)};
  Options = ok ? TUiChoiceGroup::Construct<TUiCheckGroup>(this, kRight - 2, 1, TextList(options),
                                                          UiText(10429).c_str(), false)
               : nullptr;
  ok = Options && AddControl(Options, nullptr);
  if (ok && LockFileName) FileName->Style |= WS_DISABLED;
  return ok && AddStdButtons(0x140);
}

// The summary is outside the exchange, so it is filled by hand once the controls have windows.
void TBlankParamsDialog::AfterShow() {
  TUiDialog::AfterShow();
  if (Summary) Summary->UpdateText(Data.IdentSummary);
  RefreshControls();
}

void TBlankParamsDialog::RefreshControls() {
  TUiDialog::RefreshControls();
  // Does nothing until the check boxes have a window, so a notification that comes too early is
  // harmless.
  if (!Options || !Options->Window || Options->Items.size() < 3) return;
  // Closing after the recalculation needs the recalculation on opening.
  bool autorun = Options->Items[0]->GetCheck() == BST_CHECKED;
  // The tick is removed as well as the box disabled; otherwise the option would still go into the
  // record. The mask 1 << 2 touches item 2 alone.
  if (!autorun && Options->Items[2]->GetCheck() == BST_CHECKED) Options->Items[2]->SetCheck(BST_UNCHECKED);
  Options->EnableItems(1u << 2, autorun);
  PStr help;
  HelpFile->GetText(help);
  EnableControl(Topic, !(help.Len() > 0 && help.b[1] == '*'));  // "*" names a page of the guide
  if (LockFileName) EnableControl(FileName, false);
}

void TBlankParamsDialog::HandleCommand(TUiMessage& m) {
  TUiDialog::HandleCommand(m);
  // The high word holds the notification code. BN_CLICKED is 0, so other commands with a zero high
  // word refresh too, which only works out the same state again.
  if (HIWORD(m.WParam) == EN_CHANGE || HIWORD(m.WParam) == BN_CLICKED) RefreshControls();
}

void TBlankParamsDialog::HandleButton(int command) {
  if (command != kCmdIdents) {
    TUiDialog::HandleButton(command);
    return;
  }
  // Data is the working copy made in Run, so accepted identifiers reach the caller only if this
  // dialog is accepted as well.
  if (TArchiveIdentsDialog::Run(this, Data)) {
    BuildIdentSummary(Data);
    if (Summary) Summary->UpdateText(Data.IdentSummary);
  }
}

// The caller's record changes only after the dialog is accepted; a failed construction or a cancel
// leaves it as it was.
bool TBlankParamsDialog::Run(TUiObject* parent, bool lockFileName, TBlankParamsData& data) {
  TParamsControls c{};
  std::memcpy(c.Title, data.Title, 256), std::memcpy(c.AltTitle, data.AltTitle, 256);
  std::memcpy(c.Part, data.Part, 256), std::memcpy(c.AltPart, data.AltPart, 256);
  std::memcpy(c.FileName, data.FileName, 256), std::memcpy(c.Archive, data.Archive, 256);
  std::memcpy(c.HelpFile, data.HelpFile, 256), std::memcpy(c.Setup, data.SetupProgram, 256);
  c.Topic = data.HelpTopic, c.Execution = data.Execution, c.Options = data.Options;
  TBlankParamsData working = data;  // the identifiers dialog changes it while this one runs
  auto* dialog = NewUiDialog<TBlankParamsDialog>(parent, lockFileName, working);
  if (!dialog || !RunDialogAndFree(dialog, &c)) return false;
  // The working copy goes first because it brings the identifiers and their summary but still has
  // the old values of the other fields. The controls' values are then laid over it; the other way
  // round they would be lost.
  data = working;
  std::memcpy(data.Title, c.Title, 256), std::memcpy(data.AltTitle, c.AltTitle, 256);
  std::memcpy(data.Part, c.Part, 256), std::memcpy(data.AltPart, c.AltPart, 256);
  // A locked name keeps the caller's value whatever the control holds.
  if (!lockFileName) std::memcpy(data.FileName, c.FileName, 256);
  std::memcpy(data.Archive, c.Archive, 256), std::memcpy(data.HelpFile, c.HelpFile, 256);
  std::memcpy(data.SetupProgram, c.Setup, 256);
  data.HelpTopic = c.Topic, data.Execution = c.Execution, data.Options = c.Options;
  return true;
}

//--- the archive identifiers dialog

TArchiveIdentsDialog::TArchiveIdentsDialog(TUiObject* parent) : TUiDialog(parent, UiText(10045).c_str(), 2) {}

bool TArchiveIdentsDialog::BuildControls() {
  auto* main = TUiInputLine::Construct(this, 12, 2, 30, 1, 255);
  bool ok = main && AddControlEx(main, UiText(10046).c_str(), true, 0, true);
  const int at[4][2] = {{12, 4}, {32, 4}, {12, 6}, {32, 6}};
  // The labels run from "2" to "5", as the main identifier above counts as the first.
  for (int i = 0; i < 4 && ok; ++i) {
    auto* c = TUiInputLine::Construct(this, at[i][0], at[i][1], 13, 1, 255);
    ok = c && AddControlEx(c, std::to_string(i + 2).c_str(), true, 0, true);
  }
  const std::string pad(17, ' ');
  auto* switches = ok ? TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, 8, TextList({UiText(10047) + pad, UiText(10048) + pad}),
                                                                 "", false)
                      : nullptr;
  return switches && AddControl(switches, nullptr) && AddStdButtons(0x140);
}

bool TArchiveIdentsDialog::Run(TUiObject* parent, TBlankParamsData& data) {
  TIdentsControls c{};
  std::memcpy(c.Main, data.MainIdent, 256);
  // Copies all four identifiers at once, 4 * 256 = 1024 bytes, so both arrays must keep the same
  // shape.
  std::memcpy(c.Idents, data.Idents, sizeof c.Idents);
  c.Switches = data.IdentSwitches;
  auto* dialog = NewUiDialog<TArchiveIdentsDialog>(parent);
  if (!dialog || !RunDialogAndFree(dialog, &c)) return false;
  std::memcpy(data.MainIdent, c.Main, 256);
  std::memcpy(data.Idents, c.Idents, sizeof c.Idents);
  data.IdentSwitches = c.Switches;
  // The summary depends on all the values just copied; building it also trims the four
  // identifiers.
  BuildIdentSummary(data);
  return true;
}

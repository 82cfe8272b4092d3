// Settings pages "Подсветка", "Хозяйственные операции", "Вид", "Шрифты" and "Сеть".
#include <windows.h>
#include <commdlg.h>
#include <uxtheme.h>

#include <cstring>
#include <initializer_list>

#include "accounting/HozOp.h"
#include "accounting/WorkPeriod.h"
#include "accwindows/JournalSettings.h"
#include "accwindows/ReportSettings.h"
#include "core/AppFonts.h"
#include "core/MessageBox.h"
#include "core/TItemList.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/DbEngineCalls.h"
#include "database/NetSettings.h"
#include "database/ProgramSettings.h"
#include "editors/ColorChooser.h"
#include "editors/SyntaxScheme.h"
#include "formula/compiler/SysParams.h"
#include "shell/MainFrame.h"
#include "shell/MainWinPlacement.h"
#include "shell/RecentLists.h"
#include "shell/SettingsNotebook.h"
#include "shell/SettingsPages.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiDateInput.h"
#include "winframe/TUiGridCheckBox.h"
#include "winframe/TUiListBox.h"
#include "winframe/TUiNumberInput.h"
#include "winframe/TUiValueBox.h"
#include "winframe/VisualStyles.h"

using trw::UiText;

namespace {


// These are offsets into OptionsBlock. The general flags and the edit lock are read as 16-bit
// words, so the edit lock covers bytes 8 and 9 and ends just before the interface byte at 10.
constexpr int kGeneralFlagsByte = kOptionsWordByte;
constexpr int kEditLockByte = 8, kInterfaceByte = 10, kNoTableTipsByte = 11;
// A bit of the word at kGeneralFurtherFlagsByte, not of the general flags word.
constexpr uint16_t kClassicLook = 0x04;

// Gives nil when there is no application object yet or its main window is of another type, so
// callers test the result before using it.
TMainFrame* MainFrame() { return UiApplication ? dynamic_cast<TMainFrame*>(UiApplication->MainWindow) : nullptr; }

}  // namespace

//--- "Подсветка"

namespace {

// The page's elements are the scheme's categories 1 to 10, each kept in the
// segment as text and background colour (4 bytes each), bold, italic,
// underline, default text colour and default background (a byte each).
constexpr int kElements = 10, kElementSize = 13, kSchemeOffset = 8;
// The ten elements take bytes 8 to 137, so this is byte 138. It repeats the switch of word 0 as a
// single byte, and whoever changes one has to change the other.
constexpr int kUseFlagOffset = kSchemeOffset + kElements * kElementSize;

// The plain editor's colour chooser and syntax preview, in the places the page
// leaves for them.
THighlightControls EditorHighlightControls() {
  // None of these lambdas captures anything, which is what lets them be stored as plain function
  // pointers.
  THighlightControls c;
  c.NewColorChooser = [](TUiDialog* page, int column, int line) -> TUiWindow* {
    return TColorChooser::Construct(page, column, line, 22, 9);
  };
  c.NewPreview = [](TUiDialog* page, int column, int line, TSyntaxScheme* scheme) -> TUiWindow* {
    return TSyntaxPreview::Construct(page, column, line, 74, 3, scheme);
  };
  // The cast holds only for a window made by NewColorChooser of this same set. The functions of
  // the seam therefore belong together and should be replaced together.
  c.SetColors = [](TUiWindow* window, COLORREF fore, COLORREF back, bool defaultFore, bool defaultBack) {
    auto* chooser = static_cast<TColorChooser*>(window);
    TColorChoice choice;
    choice.Text = fore;
    choice.Back = back;
    choice.TextDefault = defaultFore;
    choice.BackDefault = defaultBack;
    chooser->ExchangeData(&choice, UiExchangeWrite);
  };
  c.GetColors = [](TUiWindow* window, COLORREF& fore, COLORREF& back, bool& defaultFore, bool& defaultBack) {
    auto* chooser = static_cast<TColorChooser*>(window);
    TColorChoice choice;
    chooser->ExchangeData(&choice, UiExchangeRead);
    fore = choice.Text;
    back = choice.Back;
    defaultFore = chooser->TextDefault != 0;
    defaultBack = chooser->BackDefault != 0;
  };
  return c;
}

THighlightControls gHighlightControls = EditorHighlightControls();

// Lowest byte first, whatever the alignment of the target: 0x00804020 is stored as 20 40 80 00.
// GetColor reads the same order back.
void PutColor(uint8_t* at, COLORREF c) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(c >> (8 * i));
}
// The top byte is widened to an unsigned 32-bit value before the shift, because as a plain int a
// byte of 0x80 or more would be shifted into the sign bit.
COLORREF GetColor(const uint8_t* at) { return COLORREF(at[0] | (at[1] << 8) | (at[2] << 16) | (uint32_t(at[3]) << 24)); }

// Packs an entry into kElementSize bytes without padding, so that two packed entries can be
// compared with memcmp. The offsets here and in GetEntry must stay the same, and a new field needs
// a larger kElementSize.
void PutEntry(uint8_t* at, const THighlightEntry& e) {
  PutColor(at, e.Fore);
  PutColor(at + 4, e.Back);
  at[8] = e.Bold;
  at[9] = e.Italic;
  at[10] = e.Underline;
  at[11] = e.WindowText;
  at[12] = e.WindowBack;
}
void GetEntry(const uint8_t* at, THighlightEntry& e) {
  e.Fore = GetColor(at);
  e.Back = GetColor(at + 4);
  e.Bold = at[8];
  e.Italic = at[9];
  e.Underline = at[10];
  e.WindowText = at[11];
  e.WindowBack = at[12];
}

// Edits one element at a time, while the segment holds the records of all ten. Word 0 of the
// segment is the highlighting switch and word 2 the index of the element being edited.
// FillControls and StoreControls move one record between segment and controls; RefreshControls
// finds out by comparison what the user changed, and Dispatch takes the chooser's messages. The
// preview draws from Scheme, which is refilled from the segment before each repaint.
class THighlightPage : public TSettingsPage {
 public:
  TUiGridCheckBox* Use = nullptr;
  TUiListBox* Elements = nullptr;
  TUiWindow* Chooser = nullptr;
  TUiCheckGroup* Font = nullptr;
  TUiCheckGroup* Defaults = nullptr;
  TUiWindow* Preview = nullptr;
  TSyntaxScheme Scheme;  // what the preview shows
  // True until the first refresh with loaded controls. It forces the enabled states to be set once
  // even though the switch has not changed, and holds back the repaint that time.
  bool Building = true;
  bool Loaded = false;  // the controls hold the segment

  explicit THighlightPage(TUiDialog* owner) : TSettingsPage(owner, 10152, 4004) {}

  uint8_t* Segment() { return Transfer ? Transfer->Segment(spHighlight) : nullptr; }
  // Needs a segment, since the nil of Segment() is not tested here. Index 3 gives byte 8 + 3 * 13
  // = 47.
  uint8_t* Element(int i) { return Segment() + kSchemeOffset + i * kElementSize; }
  // Limits the stored index to 9, so that Element never points behind the tenth record whatever
  // word 2 holds.
  int Current() { return std::min<int>(SettingsWord(Segment(), 2), kElements - 1); }

  // Without a segment the page is built empty and the control pointers stay nil, which is why
  // AfterLoad, BeforeStore and RefreshControls test for this before they touch a control.
  bool BuildControls() override {
    if (!Segment()) return true;  // shown empty
    Use = TUiGridCheckBox::Construct(this, UiText(10153).c_str(), 2, 14);
    if (!Use) return false;
    Use->W += 2 * CharWidth;  // the box's mark is wider under some themes than measured
    if (!AddControl(Use, nullptr)) return false;
    // The order of the texts is the order of the records: row i edits Element(i), which is
    // category i + 1 of the scheme. The number of texts has to match kElements.
    TStrNode* items = ResTexts({10156, 10157, 10158, 10159, 10160, 10161, 10162, 10351, 10405, 10406});
    Elements = TUiListBox::Construct(this, 2, 3, 9, items);
    if (!Elements || !AddControlEx(Elements, UiText(10154).c_str(), false, 0, false)) return false;
    if (gHighlightControls.NewColorChooser) {
      Chooser = gHighlightControls.NewColorChooser(this, 29, 3);
      if (Chooser && !AddControlEx(Chooser, UiText(10163).c_str(), false, 0, false)) return false;
    }
    // Reached both when the seam has no chooser function and when that function returned nil. The
    // later code therefore tests Chooser each time it uses it.
    if (!Chooser) {
      auto* box = TUiGroupBox::ConstructGrid(this, UiText(10163).c_str(), 29, 2, 22, 10);
      if (!box || !AddControl(box, nullptr)) return false;
    }
    // The position of an item gives its bit in the group's value: bold 1, italic 2, underline 4.
    // Reordering the texts would need the same change in FillControls, StoreControls and
    // RefreshControls.
    Font = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 53, 2, ResTexts({10167, 10166, 10165}),
                                                    UiText(10164).c_str(), false);
    Defaults = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 53, 7, ResTexts({10170, 10169}),
                                                        UiText(10168).c_str(), false);
    if (!Font || !AddControl(Font, nullptr) || !Defaults || !AddControl(Defaults, nullptr)) return false;
    // The values of both groups belong to the selected element and live as single bytes inside its
    // record. They have no word of their own in the segment, so the page moves them itself.
    Font->ExcludeFromExchange();
    Defaults->ExcludeFromExchange();
    if (gHighlightControls.NewPreview) {
      // The preview gets the address of the page's own scheme, so refilling Scheme and
      // invalidating the window is enough to show a change.
      Preview = gHighlightControls.NewPreview(this, 2, 16, &Scheme);
      if (Preview && !AddControlEx(Preview, UiText(10185).c_str(), false, 0, false)) return false;
    }
    if (!Preview) {
      auto* box = TUiGroupBox::ConstructGrid(this, UiText(10185).c_str(), 2, 16, 74, 6);
      if (!box || !AddControl(box, nullptr)) return false;
    }
    return true;
  }

  // The scheme the preview draws, from the segment.
  void TakeScheme() {
    // Entry 0 of the scheme is left alone, because the page's elements begin at category 1.
    for (int i = 0; i < kElements; ++i) GetEntry(Element(i), Scheme.Entries[i + 1]);
    Scheme.UseHighlight = uint8_t(SettingsWord(Segment(), 0));
  }
  void RepaintPreview() {
    TakeScheme();
    if (Preview && Preview->Window) InvalidateRect(Preview->Window, nullptr, TRUE);
  }
  // Shows record i in the controls and selects its row. Bold with underline, for example, gives
  // the font group the value 1 + 4 = 5.
  void FillControls(int i) {
    THighlightEntry e;
    GetEntry(Element(i), e);
    Font->SetData(uint16_t((e.Bold ? 1 : 0) | (e.Italic ? 2 : 0) | (e.Underline ? 4 : 0)));
    Defaults->SetData(uint16_t((e.WindowText ? 1 : 0) | (e.WindowBack ? 2 : 0)));
    if (Chooser && gHighlightControls.SetColors) gHighlightControls.SetColors(Chooser, e.Fore, e.Back, e.WindowText, e.WindowBack);
    Elements->SetData(uint16_t(i));
  }
  // Starts from the stored record, so that the colours survive when there is no chooser to ask.
  void StoreControls(int i) {
    THighlightEntry e;
    GetEntry(Element(i), e);
    uint16_t font = Font->GetData(), defaults = Defaults->GetData();
    e.Bold = font & 1;
    e.Italic = (font & 2) ? 1 : 0;
    e.Underline = (font & 4) ? 1 : 0;
    e.WindowText = defaults & 1;
    e.WindowBack = (defaults & 2) ? 1 : 0;
    if (Chooser && gHighlightControls.GetColors) {
      bool defaultFore = false, defaultBack = false;
      // The chooser's two default marks are read but dropped here, as the check group decides
      // them. Only the handling of message 9858 lets the chooser's marks win.
      gHighlightControls.GetColors(Chooser, e.Fore, e.Back, defaultFore, defaultBack);
    }
    PutEntry(Element(i), e);
  }
  void AfterLoad() override {
    if (!Segment()) return;
    // From here on RefreshControls may compare. Before the load it would take the still empty
    // controls for changes by the user and write them over the segment.
    Loaded = true;
    TakeScheme();
    FillControls(Current());
  }
  void BeforeStore() override {
    // Stores the element still on display; the others were stored when the selection left them.
    if (Segment() && Font) StoreControls(Current());
  }
  void RefreshControls() override {
    if (!Segment() || !Use || !Use->Window || !Loaded) return;
    uint8_t* s = Segment();
    // "Тарвель 10" chosen on the page "Документы" has its own highlighting.
    bool control = Transfer->Word(spDocuments, 6) == 1;
    EnableControl(Use, !control);
    if (Preview) EnableControl(Preview, !control);
    uint16_t use = uint16_t(Use->GetCheck() ? 1 : 0);
    // Runs on a change of the switch, on the first refresh, and on each refresh while the
    // documents page's choice rules the highlighting out. In that last case the controls stay
    // disabled even though the switch itself may be on.
    if (use != SettingsWord(s, 0) || control || Building) {
      SetSettingsWord(s, 0, use);
      s[kUseFlagOffset] = uint8_t(use);
      if (!Building) RepaintPreview();
      bool on = use && !control;
      EnableControl(Elements, on);
      if (Chooser) EnableControl(Chooser, on);
      EnableControl(Font, on);
      EnableControl(Defaults, on);
      Building = false;
    }
    int shown = Elements->GetData();
    if (shown != Current()) {
      // The list already shows the new row, but the other controls still hold the old element.
      // They must be stored before word 2 changes. Going from row 0 to 3 writes the record at byte
      // 8, sets word 2 to 3 and then shows the record at byte 47.
      StoreControls(Current());
      SetSettingsWord(s, 2, uint16_t(shown));
      FillControls(shown);
    }
    THighlightEntry e;
    // This copy is taken once for both comparisons below. If the font and the defaults changed
    // together, the first store does not hide the second change, and the chooser is still told.
    // After a change of element the controls match the record and neither comparison fires.
    GetEntry(Element(Current()), e);
    uint16_t font = Font->GetData();
    if (font != uint16_t((e.Bold ? 1 : 0) | (e.Italic ? 2 : 0) | (e.Underline ? 4 : 0))) {
      StoreControls(Current());
      RepaintPreview();
    }
    uint16_t defaults = Defaults->GetData();
    if (defaults != uint16_t((e.WindowText ? 1 : 0) | (e.WindowBack ? 2 : 0))) {
      StoreControls(Current());
      // Tells the chooser the new marks: the low byte of the parameter is for the text colour, the
      // next byte for the background, so both defaults give 0x0101. The record is already stored
      // when this is sent.
      if (Chooser && Chooser->Window)
        SendMessageA(Chooser->Window, 9858, ((defaults & 1) ? 0x0001 : 0) | ((defaults & 2) ? 0x0100 : 0), 0);
      RepaintPreview();
    }
  }
  bool Dispatch(TUiMessage& m) override {
    if (!m.Route && m.Msg == 9857) {
      RepaintPreview();
      return true;
    }
    if (!m.Route && m.Msg == 9858 && Segment()) {
      // The chooser changed a colour: its defaults lead the group.
      StoreControls(Current());
      // StoreControls has just saved the new colours, but with the marks the group showed before.
      // They are replaced here by the chooser's marks, and FillControls then brings the group into
      // line, so that the next refresh sees no difference.
      if (Chooser && gHighlightControls.GetColors) {
        THighlightEntry e;
        GetEntry(Element(Current()), e);
        bool defaultFore = false, defaultBack = false;
        gHighlightControls.GetColors(Chooser, e.Fore, e.Back, defaultFore, defaultBack);
        e.WindowText = defaultFore;
        e.WindowBack = defaultBack;
        PutEntry(Element(Current()), e);
      }
      FillControls(Current());
      RepaintPreview();
      return true;
    }
    return TSettingsPage::Dispatch(m);
  }
};

}  // namespace

// The page asks the seam for its controls when it is built and for the exchange functions at each
// use. Replacing the set while a page is open would hand an existing chooser to functions that did
// not make it.
void SetHighlightControls(const THighlightControls& controls) { gHighlightControls = controls; }

void TransferHighlightPage(uint8_t* s, bool load) {
  // Works on a copy, so the scheme in use stays untouched until ReplaceSyntaxScheme. When there is
  // none yet, a default one supplies the values.
  TSyntaxScheme scheme = SyntaxScheme ? *SyntaxScheme : TSyntaxScheme();
  if (load) {
    SetSettingsWord(s, 0, scheme.UseHighlight ? 1 : 0);
    // The page opens with the first element selected.
    SetSettingsWord(s, 2, 0);
    for (int i = 0; i < kElements; ++i) PutEntry(s + kSchemeOffset + i * kElementSize, scheme.Entries[i + 1]);
    s[kUseFlagOffset] = scheme.UseHighlight;
    return;
  }
  // Each comparison must come before the matching value in the copy is overwritten, otherwise it
  // would always find them equal.
  bool same = scheme.UseHighlight == (SettingsWord(s, 0) ? 1 : 0);
  for (int i = 0; i < kElements; ++i) {
    uint8_t now[kElementSize];
    // Packing the entry first limits the comparison to the 13 bytes the page edits. The copying
    // below goes on for all elements even after a difference was found.
    PutEntry(now, scheme.Entries[i + 1]);
    same = same && memcmp(now, s + kSchemeOffset + i * kElementSize, kElementSize) == 0;
    GetEntry(s + kSchemeOffset + i * kElementSize, scheme.Entries[i + 1]);
  }
  scheme.UseHighlight = SettingsWord(s, 0) ? 1 : 0;
  // The editors repaint and the file is written only for a scheme that changed.
  if (!same || !SyntaxScheme) ReplaceSyntaxScheme(scheme);
}

TUiDialog* NewHighlightPage(TUiDialog* owner) { return NewUiDialog<THighlightPage>(owner); }

//--- "Хозяйственные операции"

namespace {

// The controls are added in the order of the words TransferJournalPage uses, from the check group
// at 0 to the extra column list at 16. The group boxes have no word. A control added in between
// needs its word moved in the same way.
class TJournalPage : public TSettingsPage {
 public:
  TUiCheckGroup* Show = nullptr;
  TUiNumberInput* JournalRows = nullptr;
  TUiComboBox* Kind = nullptr;
  TUiDateInput* Dates[2] = {};
  TUiGridCheckBox* Lock = nullptr;
  TUiDateInput* LockDate = nullptr;
  explicit TJournalPage(TUiDialog* owner) : TSettingsPage(owner, 14268, 813) {}

  bool BuildControls() override {
    Show = TUiChoiceGroup::Construct<TUiCheckGroup>(
        this, 2, 2, ResTexts({14262, 14263, 14264, 14265, 14969, 14970, 15139, 15416}), UiText(14266).c_str(), false);
    if (!Show || !AddControl(Show, nullptr)) return false;
    auto* rowsBox = TUiGroupBox::ConstructGrid(this, UiText(14267).c_str(), 46, 1, 30, 3);
    if (!rowsBox || !AddControl(rowsBox, nullptr)) return false;
    JournalRows = TUiWordInput::ConstructRange(this, 62, 2, 2, 0, 30, false);
    if (!JournalRows || !AddControlEx(JournalRows, UiText(15305).c_str(), true, 0, false)) return false;
    auto* dialogRows = TUiWordInput::ConstructRange(this, 62, 3, 2, 0, 30, false);
    if (!dialogRows || !AddControlEx(dialogRows, UiText(15306).c_str(), true, 0, false)) return false;
    auto* periodBox = TUiGroupBox::ConstructGrid(this, UiText(14269).c_str(), 46, 6, 30, 4);
    if (!periodBox || !AddControl(periodBox, nullptr)) return false;
    // The row number is the period kind: it is stored as it is in the journal settings and passed
    // to GetPeriodByKind, so the order of these texts is fixed.
    Kind = TUiComboBox::ConstructDropList(this, 48, 7, ResTexts({14272, 14273, 14274, 14275, 14276}));
    if (!Kind || !AddControl(Kind, nullptr)) return false;
    static constexpr uint16_t kDateTexts[2][2] = {{14270, 14487}, {14271, 14207}};
    for (int i = 0; i < 2; ++i) {
      Dates[i] = TUiDateInput::Construct(this, 49 + 15 * i, 8, UiText(kDateTexts[i][0]).c_str());
      if (!Dates[i] || !AddControlEx(Dates[i], UiText(kDateTexts[i][1]).c_str(), true, 0, false)) return false;
    }
    Lock = TUiGridCheckBox::Construct(this, UiText(15181).c_str(), 46, 11);
    if (!Lock || !AddControl(Lock, nullptr)) return false;
    LockDate = TUiDateInput::Construct(this, 50, 12, UiText(15181).c_str());
    if (!LockDate || !AddControl(LockDate, nullptr)) return false;
    auto* extra = TUiComboBox::ConstructDropList(this, 22, 13, ResTexts({14921, 14922, 14923}));
    return extra && AddControlEx(extra, UiText(14920).c_str(), true, 0, false);
  }
  void RefreshControls() override {
    if (!Show || !Show->Window) return;
    // Despite its name, fixed keeps the state as read, and bits becomes the corrected one. Switch
    // 0x20 needs 0x10, and 0x40 is ruled out by 0x08, so a state of 0x68 is reduced to 0x08 and
    // written back.
    uint16_t bits = Show->GetData(), fixed = bits;
    if (!(bits & 0x10)) bits &= uint16_t(~0x20);
    if (bits & 0x08) bits &= uint16_t(~0x40);
    if (bits != fixed) Show->SetData(bits);
    Show->EnableItems(0x20, bits & 0x10);
    Show->EnableItems(0x40, !(bits & 0x08));
    EnableControl(JournalRows, bits & 0x01);
    int kind = Kind->GetData();
    // A named kind puts its own dates over those in the inputs. If the period cannot be
    // determined, the inputs keep what they show. Returning to the arbitrary kind leaves the last
    // dates as a starting point for editing.
    if (kind != kWorkPeriodArbitrary) {
      DayNum from = 0, to = 0;
      if (GetPeriodByKind(kind, from, to)) {
        Dates[0]->SetData(&from);
        Dates[1]->SetData(&to);
      }
    }
    for (TUiDateInput* d : Dates) EnableControl(d, kind == kWorkPeriodArbitrary);
    EnableControl(LockDate, Lock->GetCheck() != 0);
  }
};

}  // namespace

TUiDialog* NewJournalPage(TUiDialog* owner) { return NewUiDialog<TJournalPage>(owner); }

void TransferJournalPage(uint8_t* s, bool load) {
  uint8_t* j = JournalSettingsBlock;
  if (load) {
    SetSettingsWord(s, 0, JournalDisplayFlags());
    SetSettingsWord(s, 2, j[kEntryRowsByte]);
    // A stored 0 is shown as 5, and an apply then stores the 5.
    SetSettingsWord(s, 4, j[kDialogEntryRowsByte] ? j[kDialogEntryRowsByte] : 5);
    SetSettingsWord(s, 6, j[kWorkPeriodKindByte]);
    DayNum from = SettingsWord(j, kWorkPeriodStartByte), to = SettingsWord(j, kWorkPeriodEndByte);
    // A date of 0 counts as not set and is shown as the matching end of the report period. An
    // apply stores the dates shown, so they no longer follow the report period.
    SetSettingsWord(s, 8, from ? from : ReportPeriodStart());
    SetSettingsWord(s, 10, to ? to : ReportPeriodEnd());
    // The lock switch is a bit of the general flags in OptionsBlock, unlike the other values here,
    // and the date is a variable of its own. On apply both go together through SetLockDate.
    SetSettingsWord(s, 12, (SettingsWord(OptionsBlock, kGeneralFlagsByte) & kLockSwitchFlag) ? 1 : 0);
    SetSettingsWord(s, 14, LockDateSetting);
    SetSettingsWord(s, 16, uint16_t(ExtraColumnMode()));
    return;
  }
  SetSettingsWord(j, kJournalFlagsByte, SettingsWord(s, 0));
  // The counts are kept as single bytes; the inputs' range of 0 to 30 fits.
  j[kEntryRowsByte] = uint8_t(SettingsWord(s, 2));
  j[kDialogEntryRowsByte] = uint8_t(SettingsWord(s, 4));
  j[kWorkPeriodKindByte] = uint8_t(SettingsWord(s, 6));
  SetSettingsWord(j, kWorkPeriodStartByte, SettingsWord(s, 8));
  SetSettingsWord(j, kWorkPeriodEndByte, SettingsWord(s, 10));
  // The remainder keeps the mode within 0 to 2, the three rows of the list.
  int mode = SettingsWord(s, 16) % 3;
  if (mode != ExtraColumnMode()) {
    j[kExtraColumnModeByte] = uint8_t(mode);
    // The automatic mode shows the column by what the operations hold now.
    if (mode == 0 && HozOpDb) ScanSwitchedOffOps(HozOpDb);
  }
  SetLockDate(SettingsWord(s, 12) != 0, SettingsWord(s, 14));
  // Posted on each apply, whether or not a value changed.
  PostAppNotify(50054);
}

//--- "Вид"

namespace {

// Has no logic of its own: the controls exchange their words directly, in the order they are
// added, from the edit lock group at 0 to the look group at 12. What a change brings about is done
// by TransferViewPage.
class TViewPage : public TSettingsPage {
 public:
  explicit TViewPage(TUiDialog* owner) : TSettingsPage(owner, 15012, 4005) {}
  bool BuildControls() override {
    auto* lock = TUiChoiceGroup::Construct<TUiCheckGroup>(
        this, 2, 2, ResTexts({14980, 14981, 14982, 14983, 14984, 14985, 14986}), UiText(14987).c_str(), false);
    auto* behaviour = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, 10, ResTexts({14988, 15207, 15303, 15291, 15292}),
                                                               UiText(14989).c_str(), false);
    if (!lock || !AddControl(lock, nullptr) || !behaviour || !AddControl(behaviour, nullptr)) return false;
    auto* box = TUiGroupBox::ConstructGrid(this, UiText(15072).c_str(), 3, 16, 75, 2);
    if (!box || !AddControl(box, nullptr)) return false;
    auto* tipOps = TUiWordInput::ConstructRange(this, 34, 17, 2, 0, 10, false);
    if (!tipOps || !AddControlEx(tipOps, UiText(15073).c_str(), true, 0, false)) return false;
    auto* blanks = TUiWordInput::ConstructRange(this, 70, 17, 2, 0, 10, false);
    if (!blanks || !AddControlEx(blanks, UiText(15074).c_str(), true, 0, false)) return false;
    auto* toolbar = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 48, 2, ResTexts({14781, 14782}),
                                                             UiText(14783).c_str(), false);
    auto* tips = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 48, 6, ResTexts({15084}), UiText(15083).c_str(), false);
    auto* look = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 48, 9, ResTexts({15215}), UiText(15214).c_str(), false);
    return toolbar && AddControl(toolbar, nullptr) && tips && AddControl(tips, nullptr) && look &&
           AddControl(look, nullptr);
  }
};

// Segment bit i of the behaviour group and the interface byte's bit.
constexpr uint8_t kBehaviourBits[5] = {0x01, 0x02, 0x10, 0x04, 0x08};

}  // namespace

TUiDialog* NewViewPage(TUiDialog* owner) { return NewUiDialog<TViewPage>(owner); }

void TransferViewPage(uint8_t* s, bool load) {
  // The frame's own style is preferred, because it may already differ from the stored settings.
  // These are read only when there is no frame.
  TMainFrame* frame = MainFrame();
  uint16_t toolbar = frame ? frame->ToolbarStyle
                           : uint16_t((ReadFlatToolBar() ? kFrameFlatToolbar : 0) | (ReadTextInToolBar() ? kFrameToolbarTexts : 0));
  uint16_t further = SettingsWord(OptionsBlock, kGeneralFurtherFlagsByte);
  if (load) {
    // Only the low seven bits belong to the page's seven switches; an apply must keep the rest of
    // the word.
    SetSettingsWord(s, 0, SettingsWord(OptionsBlock, kEditLockByte) & 0x7F);
    uint16_t w = 0;
    // The group's bits follow the order on screen, which differs from the byte's from the third
    // on. An interface byte of 0x14 gives bits 2 and 3, so the group gets 0x0C.
    for (int i = 0; i < 5; ++i)
      if (OptionsBlock[kInterfaceByte] & kBehaviourBits[i]) w |= uint16_t(1 << i);
    SetSettingsWord(s, 2, w);
    SetSettingsWord(s, 4, uint16_t(RecentTypicalOpsMax()));
    SetSettingsWord(s, 6, uint16_t(RecentBlanksMax()));
    SetSettingsWord(s, 8, uint16_t(((toolbar & kFrameFlatToolbar) ? 1 : 0) | ((toolbar & kFrameToolbarTexts) ? 2 : 0)));
    SetSettingsWord(s, 10, OptionsBlock[kNoTableTipsByte] ? 1 : 0);
    SetSettingsWord(s, 12, (further & kClassicLook) ? 1 : 0);
    return;
  }
  // With a stored word of 0x0185 and switches of 0x03 the result is 0x0183: bit 7 and the high
  // byte stay.
  SetSettingsWord(OptionsBlock, kEditLockByte, uint16_t((SettingsWord(OptionsBlock, kEditLockByte) & ~0x7F) | (SettingsWord(s, 0) & 0x7F)));
  // The old value is kept to see below whether the bits for blank sections changed.
  uint8_t interface = OptionsBlock[kInterfaceByte], before = interface;
  // Sets or clears only the five mapped bits, so the upper three bits of the byte pass through
  // unchanged.
  for (int i = 0; i < 5; ++i) interface = (SettingsWord(s, 2) & (1 << i)) ? uint8_t(interface | kBehaviourBits[i]) : uint8_t(interface & ~kBehaviourBits[i]);
  OptionsBlock[kInterfaceByte] = interface;
  // A separate copy of bit 0, which has to be set along with the byte to stay in step with it.
  EnterMovesFocusOption = interface & 0x01;
  // The language reads the kinds of blank sections from its own byte.
  if ((interface ^ before) & 0x0C)
    SectionSettingsByte() = uint8_t((SectionSettingsByte() & ~0x0C) | (interface & 0x0C));
  OptionsBlock[kNoTableTipsByte] = uint8_t(SettingsWord(s, 10) & 1);
  uint16_t newToolbar = uint16_t(((SettingsWord(s, 8) & 1) ? kFrameFlatToolbar : 0) | ((SettingsWord(s, 8) & 2) ? kFrameToolbarTexts : 0));
  // Only the two bits the page edits are compared, since the frame's style holds others as well.
  // Those are also kept when the style is written.
  if (newToolbar != (toolbar & (kFrameFlatToolbar | kFrameToolbarTexts))) {
    if (frame) frame->ToolbarStyle = uint16_t((frame->ToolbarStyle & ~(kFrameFlatToolbar | kFrameToolbarTexts)) | newToolbar);
    // The frame writes its style when it closes; the toolbar follows at the next start.
    ShowInfoBox(nullptr, UiText(14784));
  }
  SetRecentTypicalOpsMax(SettingsWord(s, 4));
  SetRecentBlanksMax(SettingsWord(s, 6));
  bool classic = SettingsWord(s, 12) & 1;
  // The theme is switched at once, but only for a real change. Windows already on screen keep
  // their old drawing until they are repainted, hence the redraw of the main window with its frame
  // and children.
  if (classic != ((further & kClassicLook) != 0)) {
    SetSettingsWord(OptionsBlock, kGeneralFurtherFlagsByte, PutBits(further, kClassicLook, classic));
    SetThemeAppPropertiesSafe(classic ? 0 : STAP_ALLOW_NONCLIENT | STAP_ALLOW_CONTROLS | STAP_ALLOW_WEBCONTENT);
    if (HWND main = MainWindowHandle())
      RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
}

//--- "Шрифты"

namespace {

// One row of the fonts page. Slot is the index in AppFonts and in the segment, and differs from
// the row's own number. Full selects both the long description and the effects in the font dialog;
// PrinterToo offers printer fonts as well.
struct TFontRow {
  int Slot;
  uint16_t Box, Label;  // the frame's text; the label's (short rows)
  bool Full, PrinterToo;
};
// BuildControls relies on this grouping: rows 0 to 4 have a frame each, rows 5 to 7 share one, and
// so do rows 8 and 9. The row number also makes the button command, so row 2 has command 3002 but
// edits slot 0.
constexpr TFontRow kFontRows[10] = {
    {3, 14995, 0, true, true},      {4, 14996, 0, true, true},      {0, 14997, 0, true, false},
    {1, 14998, 0, true, false},     {2, 14999, 0, true, false},     {5, 15000, 15001, false, true},
    {6, 15000, 15002, false, true}, {7, 15000, 15003, false, true}, {8, 15193, 15194, false, true},
    {9, 15193, 15195, false, true},
};

// The short form is the face name and the size in points, such as "Arial, 10".
std::string FontText(const LOGFONTA& f, bool full) {
  return full ? FontDescription(f) : std::string(f.lfFaceName) + ", " + std::to_string(FontPointsRounded(f.lfHeight));
}

class TFontsPage : public TSettingsPage {
 public:
  TUiValueBox* Texts[10] = {};
  explicit TFontsPage(TUiDialog* owner) : TSettingsPage(owner, 15013, 4006) {}
  // The segment is a plain array of LOGFONTA, the same layout TransferFontsPage copies. Transfer
  // is not tested here; BuildControls refuses to build the page without it.
  LOGFONTA* Fonts() { return reinterpret_cast<LOGFONTA*>(Transfer->Segment(spFonts)); }
  bool BuildControls() override {
    if (!Transfer) return false;
    for (int i = 0; i < 5; ++i) {
      int line = 1 + 2 * i;
      auto* box = TUiGroupBox::ConstructGrid(this, UiText(kFontRows[i].Box).c_str(), 2, line, 75, 2);
      if (!box || !AddControl(box, nullptr)) return false;
      Texts[i] = TUiValueBox::Construct(this, "", 5, line + 1, 53);
      if (!Texts[i] || !AddControl(Texts[i], nullptr)) return false;
      if (!AddGridButton(60, line + 1, 15, 1, UiText(15004).c_str(), uint16_t(3000 + i))) return false;
    }
    for (int g = 0; g < 2; ++g) {
      int column = g == 0 ? 2 : 39, width = g == 0 ? 36 : 38;
      auto* box = TUiGroupBox::ConstructGrid(this, UiText(kFontRows[5 + 3 * g].Box).c_str(), column, 12, width, 5);
      if (!box || !AddControl(box, nullptr)) return false;
      int rows = g == 0 ? 3 : 2;
      for (int r = 0; r < rows; ++r) {
        // The second frame begins at row 8: with g = 1 and r = 1 this gives row 9.
        int i = 5 + 3 * g + r;
        int textColumn = g == 0 ? 15 : 53, buttonColumn = g == 0 ? 34 : 73;
        Texts[i] = TUiValueBox::Construct(this, "", textColumn, 13 + r, g == 0 ? 18 : 19);
        if (!Texts[i] || !AddControlEx(Texts[i], UiText(kFontRows[i].Label).c_str(), true, 0, false)) return false;
        if (!AddGridButton(buttonColumn, 13 + r, 3, 1, "...", uint16_t(3000 + i))) return false;
      }
    }
    // The boxes show text made from the fonts, while the segment holds the font records
    // themselves, so they must take no part in the exchange. Each pointer is set by now, as a
    // failed construction has already returned.
    for (TUiValueBox* t : Texts) t->ExcludeFromExchange();
    return true;
  }
  void AfterLoad() override { FillTexts(); }
  void FillTexts() {
    for (int i = 0; i < 10; ++i) Texts[i]->UpdateText(PStr(FontText(Fonts()[kFontRows[i].Slot], kFontRows[i].Full)).b);
  }
  void HandleButton(int command) override {
    // Commands 3000 to 3009 stand for rows 0 to 9; others are ignored.
    int i = command - 3000;
    if (i < 0 || i >= 10) return;
    const TFontRow& r = kFontRows[i];
    DWORD flags = r.PrinterToo ? CF_BOTH : CF_SCREENFONTS;
    // The fixed-pitch switch in force, not the one edited on "Документы".
    if (r.Slot == kFontDocs && (SettingsWord(OptionsBlock, kGeneralFlagsByte) & 0x0001)) flags |= CF_FIXEDPITCHONLY;
    if (r.Full) flags |= CF_EFFECTS;
    // The dialog works on a copy, so a cancelled choice leaves the segment as it was. A confirmed
    // one changes only the segment, and AppFonts follows when the page is applied.
    LOGFONTA font = Fonts()[r.Slot];
    if (ChooseFontDlg(Window, flags, font)) {
      Fonts()[r.Slot] = font;
      FillTexts();
    }
  }
};

}  // namespace

TUiDialog* NewFontsPage(TUiDialog* owner) { return NewUiDialog<TFontsPage>(owner); }

void TransferFontsPage(uint8_t* s, bool load) {
  // The segment is copied as one block both ways, so its size must follow any change in the number
  // of fonts.
  static_assert(sizeof AppFonts == 600, "ten fonts of 60 bytes");
  if (load) {
    memcpy(s, AppFonts, sizeof AppFonts);
    return;
  }
  // Windows take new fonts only when there are some: an apply for other pages
  // makes no window lay itself out again.
  if (memcmp(AppFonts, s, sizeof AppFonts) == 0) return;
  // The order matters: the fonts are created from the new records, and only then are the notices
  // posted, so that windows reacting to them find the new fonts.
  memcpy(AppFonts, s, sizeof AppFonts);
  CreateMainFonts();
  for (uint16_t notice : {45005, 45004, 45007, 45009, 45011}) PostAppNotify(notice);
  SaveAppFonts();
}

//--- "Сеть"

namespace {

// The period is added before the check box although it stands below it on screen, because the
// order of adding follows the segment: period, automatic refresh, lock retry, options.
class TNetworkPage : public TSettingsPage {
 public:
  TUiNumberInput* Period = nullptr;
  TUiGridCheckBox* Auto = nullptr;
  explicit TNetworkPage(TUiDialog* owner) : TSettingsPage(owner, 16018, 2015) {}
  bool BuildControls() override {
    auto* refresh = TUiGroupBox::ConstructGrid(this, UiText(16019).c_str(), 2, 2, 35, 4);
    auto* retry = TUiGroupBox::ConstructGrid(this, UiText(16020).c_str(), 41, 2, 35, 4);
    if (!refresh || !AddControl(refresh, nullptr) || !retry || !AddControl(retry, nullptr)) return false;
    Period = TUiWordInput::ConstructRange(this, 5, 4, 3, 1, 999, false);
    if (!Period || !AddControl(Period, nullptr)) return false;
    Auto = TUiGridCheckBox::Construct(this, UiText(14894).c_str(), 5, 3);
    if (!Auto || !AddControl(Auto, nullptr)) return false;
    auto* lockRetry = TUiWordInput::ConstructRange(this, 45, 4, 2, 0, 99, false);
    if (!lockRetry || !AddControl(lockRetry, nullptr)) return false;
    auto* options = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, 8, ResTexts({16021, 16023}),
                                                             UiText(14561).c_str(), false);
    return options && AddControl(options, nullptr);
  }
  // The period can be edited only with automatic refresh on; its value is stored either way.
  void RefreshControls() override { EnableControl(Period, Auto->GetCheck() != 0); }
};

}  // namespace

TUiDialog* NewNetworkPage(TUiDialog* owner) { return NewUiDialog<TNetworkPage>(owner); }

void TransferNetworkPage(uint8_t* s, bool load) {
  TNetSettings& n = NetSettings;
  if (load) {
    // The setting is in milliseconds and the page shows whole seconds. A remainder is dropped, so
    // 1500 is shown as 1 and becomes 1000 on apply.
    SetSettingsWord(s, 0, uint16_t(n.RefreshTime / 1000));
    SetSettingsWord(s, 2, n.AutoRefresh ? 1 : 0);
    SetSettingsWord(s, 4, uint16_t(n.LockRetryTime));
    SetSettingsWord(s, 6, uint16_t((n.SoundOnChanged ? 1 : 0) | (n.Force866CP ? 2 : 0)));
    return;
  }
  // Widened before the multiplication, as the largest period of 999 seconds gives 999000, which
  // does not fit a 16-bit word.
  n.RefreshTime = int32_t(SettingsWord(s, 0)) * 1000;
  n.AutoRefresh = SettingsWord(s, 2) != 0;
  // The new retry time is passed on only when it differs, while the settings as a whole are
  // written on each apply.
  if (SettingsWord(s, 4) != n.LockRetryTime) {
    n.LockRetryTime = SettingsWord(s, 4);
    ApplyLockRetryTime(n.LockRetryTime);
  }
  n.SoundOnChanged = SettingsWord(s, 6) & 1;
  n.Force866CP = (SettingsWord(s, 6) & 2) != 0;
  WriteNetSettings();
}

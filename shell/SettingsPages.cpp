// Settings pages "Разное", "Форматы", "Документы", "Отчеты" and "Папки".
#include "shell/SettingsPages.h"

#include <windows.h>

#include <cstring>
#include <initializer_list>

#include "accounting/ConfigFile.h"
#include "accwindows/ReportSettings.h"
#include "blankwin/listchoice/FolderInputs.h"
#include "core/FileUtils.h"
#include "core/Holidays.h"
#include "core/IniFile.h"
#include "core/Numbers.h"
#include "core/ProgramFolders.h"
#include "core/SmallHelpers.h"
#include "core/SmallText.h"
#include "core/TItemList.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "editors/EditorControl.h"
#include "winframe/OutputPanes.h"
#include "database/ProgramSettings.h"
#include "formula/compiler/CompilerOptions.h"
#include "shell/SettingsNotebook.h"
#include "shell/calc/Calculator.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiGridCheckBox.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiNumberInput.h"

using trw::UiText;

namespace {

// Moves a flag from its place in a stored word to its place in a page's word. One set bit of the
// mask is enough: Bit(0x02, 0x03, 1) gives 1.
uint16_t Bit(uint16_t word, uint16_t mask, uint16_t bit) { return (word & mask) ? bit : 0; }

constexpr int kGeneralFlagsByte = kOptionsWordByte;  // word 4
constexpr int kCommonFolderFlagsByte = 14;
constexpr int kEditorMenuByte = kEditorMenuOptionsByte;
// The two option words hold flags of several pages. Callers read the word, change their own bits
// and write it back, so that the other pages' bits survive.
uint16_t GeneralFlags() { return SettingsWord(OptionsBlock, kGeneralFlagsByte); }
void SetGeneralFlags(uint16_t w) { SetSettingsWord(OptionsBlock, kGeneralFlagsByte, w); }
uint16_t FurtherFlags() { return SettingsWord(OptionsBlock, kGeneralFurtherFlagsByte); }
void SetFurtherFlags(uint16_t w) { SetSettingsWord(OptionsBlock, kGeneralFurtherFlagsByte, w); }
void SetReportFlags(uint16_t w) { SetSettingsWord(ReportingBlock, kReportFlagsByte, w); }

// Libraries of the outside editor control and output panes: their features are
// offered only while the program has them loaded.
bool EditorControlLoaded() { return GetEditorControl() != nullptr; }
bool OutputPanesLoaded() { return OutputPanesAvailable(); }
// "Тарвель 10" (1) only while the editor control is there to be it.
uint16_t EditorKindShown(uint16_t general) { return !(general & 0x0400) && EditorControlLoaded() ? 1 : 0; }

}  // namespace

TStrNode* ResTexts(std::initializer_list<uint16_t> ids) {
  TStrNode* chain = nullptr;
  // Each node is put in front of the chain, so the ids are walked backwards to keep the list in
  // the order written.
  for (auto i = ids.end(); i != ids.begin();) chain = NewStrNodeRes(*--i, chain);
  return chain;
}

//--- TSettingsPage

TSettingsPage::TSettingsPage(TUiDialog* owner, uint16_t titleText, uint16_t helpContext)
    : TUiDialog(owner, UiText(titleText).c_str(), 0), Transfer(nullptr) {
  // Under any other owner the record stays nil.
  if (auto* notebook = dynamic_cast<TSettingsNotebook*>(owner)) Transfer = notebook->Transfer;
  HelpContext = helpContext;
}

namespace {

template <class P, class... A>
TUiDialog* MakePage(A&&... args) {
  return NewUiDialog<P>(std::forward<A>(args)...);
}

//--- "Разное"

class TGeneralPage : public TSettingsPage {
 public:
  TUiWordInput* WorkPlace = nullptr;
  explicit TGeneralPage(TUiDialog* owner) : TSettingsPage(owner, 14592, 710) {}
  // The controls are added in the order of the segment's words: buffer mode at 0, workplace at 2,
  // calculator at 4, then the three boxes at 6, 8 and 10. TransferGeneralPage counts on this
  // order, so a control added between them shifts the offsets.
  bool BuildControls() override {
    auto* buffer = TUiChoiceGroup::Construct<TUiRadioGroup>(this, 2, 2, ResTexts({14594, 14595, 14596}),
                                                            UiText(14593).c_str(), false);
    if (!buffer || !AddControl(buffer, nullptr)) return false;
    WorkPlace = TUiWordInput::ConstructRange(this, 28, 3, 3, 1, 255, false);
    if (!WorkPlace || !AddControlEx(WorkPlace, UiText(14232).c_str(), false, 0, false)) return false;
    // The program name is the second entry, so choosing it gives 1, the value that switches
    // ExtrCalc on in TransferGeneralPage.
    TStrNode* calc = NewStrNodeRes(14598, NewStrNode(PStr("TRCALC32.EXE").b, nullptr));
    auto* list = TUiComboBox::ConstructDropList(this, 28, 5, calc);
    if (!list || !AddControlEx(list, UiText(14604).c_str(), false, 0, false)) return false;
    for (auto [text, line] : {std::pair{15302, 8}, {15293, 9}, {15125, 10}}) {
      auto* box = TUiGridCheckBox::Construct(this, UiText(uint16_t(text)).c_str(), 2, line);
      if (!box || !AddControl(box, nullptr)) return false;
    }
    return true;
  }
  // The workplace number is shown but cannot be edited here.
  void RefreshControls() override { EnableControl(WorkPlace, false); }
};

//--- "Форматы"

// A number field that shows the formats: it takes no data and never refuses.
class TFormatSampleInput : public TUiNumberInput {
 public:
  bool Jump = false;
  using TUiNumberInput::TUiNumberInput;
  bool JumpsToPoint() override { return Jump; }
  bool QueryClose() override { return true; }
  bool IsValid() override { return true; }
  // Does nothing when neither format changed, so a refresh for another reason does not redraw the
  // sample. Before the window exists the new formats are just remembered.
  void Follow(bool grouped, bool jump) {
    if (grouped == Grouped && jump == Jump) return;
    Grouped = grouped;
    Jump = jump;
    if (Window) Reformat();
  }
};

class TFormatsPage : public TSettingsPage {
 public:
  TUiCheckGroup* Switches = nullptr;
  TUiNumberInput* Digits[3] = {};
  TFormatSampleInput* Samples[2] = {};
  explicit TFormatsPage(TUiDialog* owner) : TSettingsPage(owner, 14549, 709) {}
  // The segment has four words: the switches and the three digit counts. The samples and their
  // frame also stand on the page but are kept out of the exchange, or the offsets in
  // TransferFormatsPage would no longer fit.
  bool BuildControls() override {
    Switches = TUiChoiceGroup::Construct<TUiCheckGroup>(
        this, 2, 2, ResTexts({14555, 14556, 14557, 14558, 14559, 14990, 14728}), UiText(14554).c_str(), false);
    if (!Switches || !AddControl(Switches, nullptr)) return false;
    // Label, line and permitted range of the sum digits, quantity digits and price decimals, in
    // the order TransferFormatsPage reads them.
    static constexpr struct {
      uint16_t label;
      int line, low, high;
    } kDigits[3] = {{14551, 7, 8, 18}, {14552, 9, 8, 14}, {14553, 11, 0, 6}};
    for (int i = 0; i < 3; ++i) {
      Digits[i] = TUiWordInput::ConstructRange(this, 68, kDigits[i].line, 2, kDigits[i].low, kDigits[i].high, false);
      if (!Digits[i] || !AddControlEx(Digits[i], UiText(kDigits[i].label).c_str(), true, 0, false)) return false;
    }
    auto* box = TUiGroupBox::ConstructGrid(this, UiText(14991).c_str(), 45, 1, 30, 6);
    if (!box || !AddControl(box, nullptr)) return false;
    box->ExcludeFromExchange();
    static constexpr uint16_t kSampleLabels[2] = {14992, 14993};
    for (int i = 0; i < 2; ++i) {
      auto* sample = new TFormatSampleInput(this);
      if (!sample->Setup(47, 3 + 2 * i, 23, i == 0 ? 2 : TUiNumberInput::kFreeDecimals, -9999999999.9L,
                         9999999999.9L, false, false)) {
        // The sample has not been added to the page yet, so it must be freed here.
        TUiObject::Free(sample);
        return false;
      }
      sample->ExcludeFromExchange();
      Samples[i] = sample;
      if (!AddControlEx(sample, UiText(kSampleLabels[i]).c_str(), false, 0, false)) return false;
    }
    return true;
  }
  void AfterLoad() override {
    // The record has no value for the samples, so they get their number once the page is loaded.
    for (TFormatSampleInput* s : Samples) s->SetValue(1234.56L);
  }
  void RefreshControls() override {
    // The switches are numbered by position: the first is 0x01 (grouping), the fifth 0x10 (locks
    // the digit fields), the sixth 0x20 (the jump to the point). Reordering the texts in
    // BuildControls changes what these masks test.
    uint16_t bits = Switches->GetData();
    for (TUiNumberInput* d : Digits) EnableControl(d, !(bits & 0x10));
    for (TFormatSampleInput* s : Samples) s->Follow(bits & 0x01, bits & 0x20);
  }
};

//--- "Документы"

class TDocumentsPage : public TSettingsPage {
 public:
  TUiCheckGroup* Running = nullptr;
  TUiComboBox* Editor = nullptr;
  explicit TDocumentsPage(TUiDialog* owner) : TSettingsPage(owner, 14579, 759) {}
  // Data order is editor switches, running switches, compiler switches, editor kind, at offsets 0,
  // 2, 4 and 6 of the segment.
  bool BuildControls() override {
    auto* editor = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, 2, ResTexts({14580, 14581, 14582, 14584, 15378}),
                                                            UiText(15020).c_str(), false);
    Running = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 46, 2, ResTexts({15173, 15192, 15260, 15261}),
                                                       UiText(15172).c_str(), false);
    if (!editor || !AddControl(editor, nullptr) || !Running || !AddControl(Running, nullptr)) return false;
    TStrNode* items = nullptr;
    // Listed backwards because each node goes in front: 22177 ends up first and gets bit 1, 22231
    // last with bit 8.
    for (uint16_t id : {22231, 22179, 22178, 22177}) {
      // Padded so that the frame keeps one width whatever the texts.
      std::string text = UiText(id);
      if (text.size() < 42) text.append(42 - text.size(), ' ');
      items = NewStrNode(PStr(text).b, items);
    }
    auto* compiler = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, 8, items, UiText(15022).c_str(), false);
    if (!compiler || !AddControl(compiler, nullptr)) return false;
    Editor = TUiComboBox::ConstructDropList(this, 2, 15, ResTexts({15144, 15145}));
    if (!Editor || !AddControlEx(Editor, UiText(15143).c_str(), false, 0, false)) return false;
    auto* settings = AddGridButton(25, 15, 15, 1, UiText(15146).c_str(), 3543);
    auto* menu = AddGridButton(43, 15, 15, 1, (UiText(14871) + "...").c_str(), 3549);
    return settings && menu;
  }
  void RefreshControls() override {
    bool control = EditorControlLoaded();
    // Kind 1 needs the outside editor control. Without it the choice falls back to 0 and is
    // locked, which also disables button 3543.
    if (!control && Editor->GetData() == 1) Editor->SetData(0);
    EnableControl(Editor, control);
    EnableButton(3543, Editor->GetData() == 1);
    if (!OutputPanesLoaded()) {
      // The first running option depends on the output panes; when they are not loaded it is
      // cleared and greyed out.
      Running->SetData(uint16_t(Running->GetData() & ~1));
      Running->EnableItems(1, false);
    }
  }
  void HandleButton(int command) override {
    if (command == 3549) EditEditorMenuOptions(this);
  }
};

//--- "Отчеты"

class TReportsPage : public TSettingsPage {
 public:
  TUiCheckGroup* Options = nullptr;
  explicit TReportsPage(TUiDialog* owner) : TSettingsPage(owner, 14560, 708) {}
  // Seven words in the order added: options, name style, checks, lines, the order number, then the
  // two lists at offsets 10 and 12.
  bool BuildControls() override {
    Options = TUiChoiceGroup::Construct<TUiCheckGroup>(
        this, 2, 2, ResTexts({14562, 14563, 14564, 14565, 14566, 14567, 15122, 15311}), UiText(14561).c_str(), false);
    auto* names = TUiChoiceGroup::Construct<TUiRadioGroup>(this, 2, 12, ResTexts({14569, 14570, 14571}),
                                                           UiText(14568).c_str(), false);
    auto* checks = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 43, 2, ResTexts({14574, 14575}),
                                                            UiText(14573).c_str(), false);
    auto* lines = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 43, 6, ResTexts({14577, 14578}),
                                                           UiText(14576).c_str(), false);
    if (!Options || !AddControl(Options, nullptr) || !names || !AddControl(names, nullptr) || !checks ||
        !AddControl(checks, nullptr) || !lines || !AddControl(lines, nullptr))
      return false;
    auto* order = TUiWordInput::ConstructRange(this, 72, 10, 2, 1, 10, false);
    if (!order || !AddControlEx(order, UiText(14572).c_str(), true, 0, false)) return false;
    auto* box = TUiGroupBox::ConstructGrid(this, UiText(15315).c_str(), 40, 12, 37, 4);
    if (!box || !AddControl(box, nullptr)) return false;
    box->ExcludeFromExchange();
    // Both lists offer three choices, 0 to 2, the range TransferReportsPage holds GridModes to.
    for (auto [label, line] : {std::pair{15316, 13}, {15116, 14}}) {
      auto* list = TUiComboBox::ConstructDropList(this, 55, line, ResTexts({14000, 15317, 15318}));
      if (!list || !AddControlEx(list, UiText(uint16_t(label)).c_str(), true, 0, false)) return false;
    }
    return true;
  }
  void RefreshControls() override {
    // "Автопересчет отчетов" and "Автофильтр" exclude each other.
    uint16_t bits = Options->GetData();
    // If both are set, 0x40 wins: 0x60 becomes 0x40, the 0x20 box is greyed and the 0x40 box stays
    // usable. Clearing the one that is set frees the other again.
    if (bits & 0x40) bits &= uint16_t(~0x20);
    Options->EnableItems(0x20, !(bits & 0x40));
    if (bits & 0x20) bits &= uint16_t(~0x40);
    Options->EnableItems(0x40, !(bits & 0x20));
    if (bits != Options->GetData()) Options->SetData(bits);
  }
};

//--- "Папки"

constexpr int kFolderRows = 8;
// A row is one length byte and up to 255 characters, 256 bytes in all, followed by the word of the
// base folder at 256. Eight rows take 2064 bytes, and the word at 2064 belongs to the holiday
// base.
constexpr int kFolderText = 256, kFolderRow = 258;
constexpr uint16_t kFolderLabels[kFolderRows] = {14585, 14587, 14588, 14751, 14763, 22180, 22181, 15148};

// The rows of the two folder lists, their "..." buttons and the editors' titles.
constexpr int kBlankRow = 1, kArchiveRow = 2;
constexpr uint16_t kEditBlankList = 3051, kEditArchiveList = 3052;

// Each row pairs a folder text with the base its relative names start from. The bases can be
// chosen only where the text leaves something relative, and each field is told its base folder
// again on every refresh.
class TFoldersPage : public TSettingsPage {
 public:
  TFolderInput* Texts[kFolderRows] = {};
  // One more than the texts: the last is the base of the holiday data, which has no folder name of
  // its own.
  TUiComboBox* Bases[kFolderRows + 1] = {};
  explicit TFoldersPage(TUiDialog* owner) : TSettingsPage(owner, 15009, 4003) {}
  static TStrNode* BaseItems() {
    // The third base is offered only while a common folder is set. FolderBaseKind answers 2 under
    // the same condition, so a loaded value has an entry in the list.
    bool common = !FolderSettings().commonFolder.empty();
    return ResTexts(common ? std::initializer_list<uint16_t>{14589, 14590, 15368}
                           : std::initializer_list<uint16_t>{14589, 14590});
  }
  // Text and base are added in turn, matching the row layout of the segment; the base without a
  // text comes last, at 2064.
  bool BuildControls() override {
    for (auto [text, column] : {std::pair{15147, 19}, {14591, 58}}) {
      RECT r = CellRect(column, 2, 20, 1, false);
      std::string t = UiText(uint16_t(text));
      if (!AddControl(new TUiStatic(this, -1, t.c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top, 0), nullptr))
        return false;
    }
    for (int i = 0; i < kFolderRows; ++i) {
      std::string label = UiText(kFolderLabels[i]);
      Texts[i] = TFolderInput::Construct(this, 3 + i, 19, label.c_str());
      if (!Texts[i] || !AddControlEx(Texts[i], label.c_str(), true, 0, false)) return false;
      // Only the rows for blanks and archives hold lists of folders, so only they get a button for
      // the list editor.
      if ((i == kBlankRow || i == kArchiveRow) &&
          !AddGridButton(54, 3 + i, 3, 1, "...", i == kBlankRow ? kEditBlankList : kEditArchiveList))
        return false;
      Bases[i] = TUiComboBox::ConstructDropList(this, 58, 3 + i, BaseItems());
      if (!Bases[i] || !AddControl(Bases[i], nullptr)) return false;
    }
    Bases[kFolderRows] = TUiComboBox::ConstructDropList(this, 58, 11, BaseItems());
    return Bases[kFolderRows] && AddControlEx(Bases[kFolderRows], UiText(15407).c_str(), true, 0, false);
  }
  // A colon anywhere or a leading backslash counts as absolute: "C:\BLANKS" and "\\SRV\X" do,
  // "BLANKS" and an empty text do not.
  static bool Absolute(const std::string& t) { return t.find(':') != std::string::npos || (!t.empty() && t[0] == '\\'); }
  void RefreshControls() override {
    // Row 0 is left out, so its base can be chosen whatever its text.
    for (int i = 1; i < kFolderRows; ++i) {
      char text[256] = "";
      // Taken from the window, so that text just typed counts before it is stored.
      GetWindowTextA(Texts[i]->Window, text, sizeof text);
      std::string t = text;
      // A list such as "C:\A;B" may mix absolute and relative names, so in rows 1 and 2 a
      // semicolon keeps the base selectable.
      bool fixed = (i == 1 || i == 2) ? t.find(';') == std::string::npos && Absolute(t) : Absolute(t);
      EnableControl(Bases[i], !fixed);
    }
    // Comes after the loop above because the bases of all rows, row 0 included, are passed on.
    for (int i = 0; i < kFolderRows; ++i) Texts[i]->SetBaseFolder(BaseFolder(Bases[i]->GetData()));
  }
  // The folder a relative name is taken from under each base.
  static std::string BaseFolder(int base) {
    if (base == 1) return AddBackslashDrive(GetDataCatalogDir());
    if (base == 2) return FolderSettings().commonFolder;
    return trw::CurrentFolder();
  }
  void HandleButton(int command) override {
    if (command != kEditBlankList && command != kEditArchiveList) return;
    // The button decides the row, and the same row supplies the title of the list editor below.
    TFolderInput* field = Texts[command == kEditBlankList ? kBlankRow : kArchiveRow];
    char text[256] = "";
    GetWindowTextA(field->Window, text, sizeof text);
    std::string list = text;
    if (EditFolderList(this, UiText(kFolderLabels[command == kEditBlankList ? kBlankRow : kArchiveRow]), list)) {
      // A list the field cannot hold whole is not cut short into a wrong folder.
      if (int(list.size()) > field->MaxLength()) BeepSimple();
      else {
        field->SetText(PStr(list));
        // Reports the new text as a change, since it was set by the program and not typed.
        field->NotifyChanged();
      }
    }
    // Whether the list was accepted, refused or cancelled, the user returns to the field.
    SetFocus(field->Window);
  }
};

}  // namespace

//--- factories

TUiDialog* NewGeneralPage(TUiDialog* owner) { return MakePage<TGeneralPage>(owner); }
TUiDialog* NewFormatsPage(TUiDialog* owner) { return MakePage<TFormatsPage>(owner); }
TUiDialog* NewDocumentsPage(TUiDialog* owner) { return MakePage<TDocumentsPage>(owner); }
TUiDialog* NewReportsPage(TUiDialog* owner) { return MakePage<TReportsPage>(owner); }
TUiDialog* NewFoldersPage(TUiDialog* owner) { return MakePage<TFoldersPage>(owner); }

//--- transfer routines

void TransferGeneralPage(uint8_t* s, bool load) {
  uint16_t general = GeneralFlags(), further = FurtherFlags();
  if (load) {
    // The buffer mode is in the low two bits; applying keeps the other six. A byte of 0x86 with
    // choice 1 becomes 0x85.
    SetSettingsWord(s, 0, ProgramSettingsBlock[kBufferModeByte] & 3);
    SetSettingsWord(s, 2, OptionsBlock[kCurrentWorkPlaceByte]);
    SetSettingsWord(s, 4, ExtrCalcEnabled() ? 1 : 0);
    SetSettingsWord(s, 6, Bit(further, 0x40, 1));
    // Stored inverted: the box is ticked while 0x20 is clear. Applying turns it round again, so a
    // 0 here sets the bit.
    SetSettingsWord(s, 8, (further & 0x20) ? 0 : 1);
    SetSettingsWord(s, 10, Bit(general, 0x0200, 1));
    return;
  }
  ProgramSettingsBlock[kBufferModeByte] = uint8_t((ProgramSettingsBlock[kBufferModeByte] & ~3) | (SettingsWord(s, 0) & 3));
  OptionsBlock[kCurrentWorkPlaceByte] = uint8_t(SettingsWord(s, 2));
  // This one goes to the settings file, not to the options block like its neighbours.
  SysIniWriteBool("Options", "ExtrCalc", SettingsWord(s, 4) == 1);
  further = PutBits(further, 0x40, SettingsWord(s, 6) != 0);
  further = PutBits(further, 0x20, SettingsWord(s, 8) == 0);
  SetFurtherFlags(further);
  SetGeneralFlags(PutBits(general, 0x0200, SettingsWord(s, 10) != 0));
}

void TransferFormatsPage(uint8_t* s, bool load) {
  TNumberFormatSettings& n = NumberFormatSettings;
  if (load) {
    // Six switches come from the number formats and the seventh, 0x40, from the date setting.
    // Switches 0x21 with Windows dates on give 0x61; applying splits the word again.
    SetSettingsWord(s, 0, uint16_t((n.switches & 0x3F) | (DatesFollowWindows() ? 0x40 : 0)));
    SetSettingsWord(s, 2, n.sumDigits);
    SetSettingsWord(s, 4, n.qtyDigits);
    SetSettingsWord(s, 6, n.priceDecimals);
    return;
  }
  n.switches = uint16_t((n.switches & ~0x3F) | (SettingsWord(s, 0) & 0x3F));
  n.sumDigits = SettingsWord(s, 2);
  n.qtyDigits = SettingsWord(s, 4);
  n.priceDecimals = SettingsWord(s, 6);
  bool windowsDates = (SettingsWord(s, 0) & 0x40) != 0;
  // The setter is called only for a real change.
  if (windowsDates != DatesFollowWindows()) SetDatesFollowWindows(windowsDates);
}

void TransferDocumentsPage(uint8_t* s, TCompilerSettings* compiler, bool load) {
  uint16_t report = ReportFlags(), general = GeneralFlags(), further = FurtherFlags();
  // Without a compiler record its switches show as off, and applying leaves that part out.
  uint16_t options = compiler ? compiler->Options : 0;
  if (load) {
    // Gathers flags from two stored words into one. With report 0x0840 and general 0x0004 the word
    // is 1 + 2 + 8 = 11.
    SetSettingsWord(s, 0, uint16_t(Bit(report, 0x0800, 1) | Bit(report, 0x0040, 2) | Bit(general, 0x0001, 4) |
                           Bit(general, 0x0004, 8) | Bit(general, 0x8000, 16)));
    SetSettingsWord(s, 2, uint16_t(Bit(general, 0x1000, 1) | Bit(general, 0x4000, 2) | Bit(further, 0x08, 4) |
                           Bit(further, 0x10, 8)));
    // The first compiler box covers two bits: either one shows it ticked, while applying passes
    // the whole mask 0x03, so both are set or cleared together.
    SetSettingsWord(s, 4, uint16_t(Bit(options, 0x03, 1) | Bit(options, 0x04, 2) | Bit(options, 0x08, 4) |
                           Bit(options, 0x10, 8)));
    SetSettingsWord(s, 6, EditorKindShown(general));
    return;
  }
  uint16_t w = SettingsWord(s, 0);
  report = PutBits(PutBits(report, 0x0800, w & 1), 0x0040, w & 2);
  general = PutBits(PutBits(PutBits(general, 0x0001, w & 4), 0x0004, w & 8), 0x8000, w & 16);
  w = SettingsWord(s, 2);
  general = PutBits(PutBits(general, 0x1000, w & 1), 0x4000, w & 2);
  further = PutBits(PutBits(further, 0x08, w & 4), 0x10, w & 8);
  // The kind is stored only when the user chose another one than shown.
  if (SettingsWord(s, 6) != EditorKindShown(GeneralFlags())) general = PutBits(general, 0x0400, SettingsWord(s, 6) == 0);
  // The words are written after all groups of the page have been worked in; the general word alone
  // gathers flags from three of them.
  SetReportFlags(report);
  SetGeneralFlags(general);
  SetFurtherFlags(further);
  if (compiler) {
    w = SettingsWord(s, 4);
    options = PutBits(options, 0x03, w & 1);
    options = PutBits(PutBits(PutBits(options, 0x04, w & 2), 0x08, w & 4), 0x10, w & 8);
    compiler->Options = options;
  }
}

void TransferReportsPage(uint8_t* s, bool load) {
  // Entry i is the stored bit of option i on the page. The eighth option is missing because it is
  // kept as 0x80 in the further flags.
  static constexpr uint16_t kOptionBits[7] = {0x0008, 0x0004, 0x0010, 0x0020, 0x0200, 0x4000, 0x8000};
  uint16_t report = ReportFlags(), further = FurtherFlags();
  if (load) {
    uint16_t w = 0;
    // With report 0x0014, entries 1 and 2 match and the word becomes 2 + 4 = 6.
    for (int i = 0; i < 7; ++i) w |= Bit(report, kOptionBits[i], uint16_t(1 << i));
    w |= Bit(further, 0x80, 0x80);
    SetSettingsWord(s, 0, w);
    SetSettingsWord(s, 2, report & 3);
    SetSettingsWord(s, 4, uint16_t(Bit(report, 0x0080, 1) | Bit(report, 0x0100, 2)));
    SetSettingsWord(s, 6, uint16_t(Bit(report, 0x0400, 1) | Bit(report, 0x2000, 2)));
    SetSettingsWord(s, 8, ReportingBlock[kMaxCorrOrderByte]);
    SetSettingsWord(s, 10, ConfigSettings.GridModes[0]);
    SetSettingsWord(s, 12, ConfigSettings.GridModes[1]);
    return;
  }
  uint16_t w = SettingsWord(s, 0);
  for (int i = 0; i < 7; ++i) report = PutBits(report, kOptionBits[i], w & (1 << i));
  further = PutBits(further, 0x80, w & 0x80);
  report = uint16_t((report & ~3) | (SettingsWord(s, 2) & 3));
  w = SettingsWord(s, 4);
  report = PutBits(PutBits(report, 0x0080, w & 1), 0x0100, w & 2);
  w = SettingsWord(s, 6);
  report = PutBits(PutBits(report, 0x0400, w & 1), 0x2000, w & 2);
  SetReportFlags(report);
  SetFurtherFlags(further);
  ReportingBlock[kMaxCorrOrderByte] = uint8_t(SettingsWord(s, 8));
  // A value above 2 is cut to 2, the last of the three choices in the list.
  for (int i = 0; i < 2; ++i) ConfigSettings.GridModes[i] = std::min<uint16_t>(SettingsWord(s, 10 + 2 * i), 2);
}

//--- folders

int FolderBaseKind(bool databaseBit, bool commonBit) {
  // The database bit wins if both are set. A common bit without a common folder counts as 0, the
  // current folder.
  if (databaseBit) return 1;
  if (commonBit && !FolderSettings().commonFolder.empty()) return 2;
  return 0;
}

void SetFolderBaseKind(int kind, uint16_t& databaseFlags, uint16_t databaseBit, uint16_t& commonFlags,
                       uint16_t commonBit) {
  // Both references may name the same word, as they do for the code and source folders, so each
  // step changes just its own bit. For the code folder, kind 2 turns codeFlags 0x01 into 0x00 and
  // then 0x04.
  databaseFlags = PutBits(databaseFlags, databaseBit, kind == 1);
  commonFlags = PutBits(commonFlags, commonBit, kind == 2);
}

namespace {

// Ties a row to its members of the settings by member pointers, so one loop serves the eight
// folders. The word for CommonBit is not named here: the loops choose it by row number.
struct TFolderRow {
  std::string TFolderSettings::*Text;
  uint16_t TFolderSettings::*DbFlags;
  uint16_t DbBit;
  uint16_t CommonBit;
};
// Rows in page order; the code and source folders keep both bits in codeFlags.
const TFolderRow kFolderRowsDef[kFolderRows] = {
    {&TFolderSettings::dataDir, &TFolderSettings::dbFlags, 0x0010, 0x01},
    {&TFolderSettings::blankDirs, &TFolderSettings::dbFlags, 0x0020, 0x02},
    {&TFolderSettings::archDirs, &TFolderSettings::dbFlags, 0x0040, 0x04},
    {&TFolderSettings::projectDir, &TFolderSettings::dbFlags, 0x0080, 0x08},
    {&TFolderSettings::filtersDir, &TFolderSettings::dbFlags, 0x0100, 0x10},
    {&TFolderSettings::codeDir, &TFolderSettings::codeFlags, 0x01, 0x04},
    {&TFolderSettings::sourceDir, &TFolderSettings::codeFlags, 0x02, 0x08},
    {&TFolderSettings::topDir, &TFolderSettings::dbFlags, 0x0800, 0x20},
};

void PutShortString(uint8_t* at, const std::string& text) {
  // Longer text is cut at 255, the most a length byte can state. There is no closing zero, and
  // bytes behind the text are left as they were.
  size_t n = std::min<size_t>(text.size(), 255);
  at[0] = uint8_t(n);
  memcpy(at + 1, text.data(), n);
}
std::string ShortString(const uint8_t* at) { return std::string(reinterpret_cast<const char*>(at + 1), at[0]); }

}  // namespace

void TransferFoldersPage(uint8_t* s, bool load) {
  TFolderSettings& f = FolderSettings();
  if (load) {
    for (int i = 0; i < kFolderRows; ++i) {
      const TFolderRow& r = kFolderRowsDef[i];
      // Rows 5 and 6, code and source, keep the common bit in codeFlags too. The apply loop must
      // choose the same way.
      uint16_t commonFlags = (i == 5 || i == 6) ? f.codeFlags : f.commonFlags;
      PutShortString(s + i * kFolderRow, f.*r.Text);
      // Row 2 starts at 2 * 258 = 516, so its base word is at 772.
      SetSettingsWord(s, i * kFolderRow + kFolderText, uint16_t(FolderBaseKind(f.*r.DbFlags & r.DbBit, commonFlags & r.CommonBit)));
    }
    SetSettingsWord(s, 2064, uint16_t(FolderBaseKind(f.commonFlags & 0x80, f.commonFlags & 0x100)));
    return;
  }
  bool changed[kFolderRows] = {};
  for (int i = 0; i < kFolderRows; ++i) {
    const TFolderRow& r = kFolderRowsDef[i];
    std::string text = ShortString(s + i * kFolderRow);
    int base = SettingsWord(s, i * kFolderRow + kFolderText);
    uint16_t& commonFlags = (i == 5 || i == 6) ? f.codeFlags : f.commonFlags;
    // A change of case is a change: the names are compared byte for byte.
    changed[i] = text != f.*r.Text || base != FolderBaseKind(f.*r.DbFlags & r.DbBit, commonFlags & r.CommonBit);
    // The old name is overwritten from here on, so changed[i] has to be settled before this step.
    f.*r.Text = text;
    SetFolderBaseKind(base, f.*r.DbFlags, r.DbBit, commonFlags, r.CommonBit);
  }
  // The configuration file keeps the database bits in the options word as well.
  SetGeneralFlags(uint16_t((GeneralFlags() & ~0x0FF0) | (f.dbFlags & 0x0FF0)));
  // Must follow the loop, which may have altered the common flags of several rows.
  SetSettingsWord(OptionsBlock, kCommonFolderFlagsByte, f.commonFlags);
  // The folder lists are rebuilt from the new names and bases, before the notice about them is
  // posted below.
  if (changed[1] || changed[2]) RebuildDirLists();
  int holidayBase = SettingsWord(s, 2064);
  if (holidayBase != FolderBaseKind(f.commonFlags & 0x80, f.commonFlags & 0x100)) {
    SetFolderBaseKind(holidayBase, f.commonFlags, 0x80, f.commonFlags, 0x100);
    // Written a second time because the holiday bits changed after the first write.
    SetSettingsWord(OptionsBlock, kCommonFolderFlagsByte, f.commonFlags);
    FreeHolidays();  // read again from the new place on the next question
  }
  // Notices go out last, when the settings are complete. One is posted even if both rows of a pair
  // changed; rows 4 and 5 post none.
  if (changed[1] || changed[2]) PostAppNotify(50057);
  if (changed[0]) PostAppNotify(50058);
  if (changed[7]) PostAppNotify(50060);
  if (changed[3] || changed[6]) PostAppNotify(50061);
}

//--- the text editor's menu options

namespace {

class TEditorMenuDialog : public TUiDialog {
 public:
  TUiCheckGroup* Tools = nullptr;
  TUiGridCheckBox* Recent = nullptr;
  explicit TEditorMenuDialog(TUiObject* owner) : TUiDialog(owner, UiText(15387).c_str(), 1) { HelpContext = 759; }
  bool BuildControls() override {
    // Puts "..." in place of the first "%s" of a menu text, which has no name to show here; a text
    // without it is unchanged.
    auto dotted = [](uint16_t id) {
      std::string t = UiText(id);
      size_t at = t.find("%s");
      if (at != std::string::npos) t.replace(at, 2, "...");
      return t;
    };
    // Built from the bottom up: 22109 comes first and takes the lowest bit, 15263 last.
    TStrNode* items = NewStrNode(PStr(dotted(15263)).b, nullptr);
    items = NewStrNode(PStr(dotted(15174)).b, items);
    items = NewStrNodeRes(10365, items);
    items = NewStrNodeRes(22109, items);
    Tools = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, 2, items, UiText(15388).c_str(), false);
    if (!Tools || !AddControl(Tools, nullptr)) return false;
    Recent = TUiGridCheckBox::Construct(this, UiText(15389).c_str(), 2, 7);
    return Recent && AddControl(Recent, nullptr) && AddStdButtons(0x0040 | 0x0100);
  }
};

}  // namespace

void EditEditorMenuOptions(TUiObject* owner) {
  uint16_t options = SettingsWord(OptionsBlock, kEditorMenuByte);
  // The two words follow the order of the controls: four tool switches from bits 1 to 4, then the
  // single box, which is bit 0 inverted. Options 0x0B give 5 and 0.
  uint16_t data[2] = {uint16_t((options >> 1) & 0x0F), uint16_t((options & 1) ? 0 : 1)};
  auto* dialog = NewUiDialog<TEditorMenuDialog>(owner);
  // A cancelled dialog leaves the stored options untouched.
  if (!dialog || !RunDialogAndFree(dialog, data)) return;
  // Bits above the low five are kept. With 5 and 1 coming back, the low bits become 0x0A.
  options = uint16_t((options & ~0x1F) | ((data[0] & 0x0F) << 1) | (data[1] ? 0 : 1));
  // Goes straight into the options block and not through the transfer record, so the notebook's
  // comparison does not see it and cancelling the notebook does not take it back.
  SetSettingsWord(OptionsBlock, kEditorMenuByte, options);
}

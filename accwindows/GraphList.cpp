/*
 * Lets the user list, edit, choose and open graphs, in an MDI list window and in modal dialogs
 * over the shared GraphDefs. EditGraph runs TGraphDialog on a private copy, Work, whose elements
 * appear in an embedded grid; the shared list changes only when StoreRecord puts the entries into
 * the definition and inserts it in name order. The element dialog writes into that private copy
 * and the export dialog into a copy of the options, so both are lost if the graph is not stored. A
 * graph picked in the selection dialog or found by name goes to ShowGraph.
 */
#include "accwindows/GraphList.h"

#include <algorithm>

#include "accwindows/ChartWindow.h"
#include "accwindows/GraphDefs.h"
#include "accwindows/ScetSelect.h"
#include "core/MessageBox.h"
#include "core/TListNode.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "tables/TRecordDialog.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiInputLine.h"

using trw::UiText;

namespace {

constexpr unsigned CmdDeleteRow = 24323;
constexpr uint16_t CmdExportSettings = 14581;
constexpr uint16_t kTypeTexts[] = {14682, 14683};
constexpr uint16_t kInclusionTexts[] = {14696, 14697, 14698};
// The row last chosen in the selection dialog, kept while the program runs so that the next dialog
// opens on it.
int32_t gChosenRow = 0;
// The built-ins the element dialog offers by their texts: balances and
// turnovers (an account is asked for the first twelve), then the arithmetic ones.
constexpr uint16_t kFunctionTexts[] = {17002, 17004, 17000, 17008, 17010, 17006, 17003, 17005, 17001,
                                       17009, 17011, 17007, 17018, 17041, 17039, 17040, 17038, 17037};
// Button commands are 5000 plus the index in the table above, so moving an entry across index 12
// changes whether its button asks for an account.
constexpr int kAccountFunctions = 12;
// The button of entry i sends command 5100 + i and puts this very text into the formula.
const char* const kOperators[] = {"+", "-", "*", "/", "%", ",", "(", ")"};

// One more cell at the end of the chain, its text cut to the 255 characters a PStr holds. Header
// cells carry their column layout in the tag, data cells pass 0.
void Add(TTaggedStrNode*& chain, const std::string& text, uint32_t tag) {
  ListAppend(chain, NewTaggedStrNode(PStr(text.substr(0, 255)), int32_t(tag), nullptr));
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// The graph list and the element list enable editing and deleting a row when
// there is one and adding always; false leaves the command to the base.
bool ListCommandEnabled(unsigned command, int32_t rows, bool& enabled) {
  switch (command) {
    case CmdEditRow:
    case CmdDeleteRow: enabled = rows > 0; return true;
    case CmdAddRow: enabled = true; return true;
    default: return false;
  }
}

// The form in which names are compared: "  Sales " becomes "SALES". Only spaces are stripped, not
// tabs.
std::string Trimmed(std::string s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  // A string of nothing but spaces has no first character to find, and substr from npos would
  // throw, so it becomes empty here.
  s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  if (!s.empty()) CharUpperBuffA(s.data(), DWORD(s.size()));
  return s;
}

// "ГИСТОГРАММА" shows as "Гистограмма".
std::string Capitalized(std::string s) {
  if (s.size() > 1) CharLowerBuffA(s.data() + 1, DWORD(s.size() - 1));
  return s;
}

std::string TextOf(TUiInputLine* line) {
  PStr t;
  line->GetText(t);
  return std::string(t.View());
}

// Built from the last text to the first, because each new node is put before the chain it is
// given; the result keeps the order of the vector.
TStrNode* TextList(const std::vector<std::string>& texts) {
  TStrNode* items = nullptr;
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) items = NewStrNode(PStr(*it).b, items);
  return items;
}

TStrNode* ResList(std::initializer_list<uint16_t> ids) {
  std::vector<std::string> texts;
  for (uint16_t id : ids) texts.push_back(UiText(id));
  return TextList(texts);
}

// The grid's row on the entry, after it showed the list anew.
template <class Grid, class Entry>
void ShowRowOf(Grid* grid, Entry* entry, Entry* (*rowEntry)(Grid*, int32_t)) {
  // The entry is looked for by address, not by row number, since storing may have moved it to
  // another place in the order. Without a grid there is nothing to show, and an entry that is not
  // found leaves the current row alone.
  if (!grid) return;
  grid->Refresh();
  for (int32_t row = 0; row < grid->RowCount(); ++row)
    if (rowEntry(grid, row) == entry) grid->MoveTo(grid->CurrentColumn, row);
}

template <class D, class... A>
bool RunModal(A&&... args) {
  auto* dialog = NewUiDialog<D>(std::forward<A>(args)...);
  if (!dialog) return false;
  // The dialog may be destroyed while it runs its own message loop. The hold tells whether the
  // pointer may still be used, so both the result and the freeing depend on it.
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  if (hold.Alive()) TUiObject::Free(dialog);
  return ok;
}

//--- The element dialog: the elements of the graph being edited, one by one

TGraphElemDef* ElemOfRow(TGraphElemGrid* grid, int32_t row) {
  // The pointer stays good while the vector grows, because the elements are held by unique_ptr; it
  // ends when the element is erased.
  return row >= 0 && row < grid->RowCount() ? grid->Def->Elements[size_t(row)].get() : nullptr;
}

// Works directly on Grid->Def, the graph dialog's private copy: what StoreRecord puts there
// appears in the element list at once, but reaches the program-wide list only when the graph
// itself is stored.
class TGraphElemDialog : public TTableRecordDialog {
 public:
  TGraphElemGrid* Grid;
  TGraphElemDef* Elem;  // nil: a new one
  TUiInputLine *Name = nullptr, *Formula = nullptr;
  TUiComboBox* Inclusion = nullptr;

  TGraphElemDialog(TUiObject* owner, TGraphElemGrid* grid, TGraphElemDef* elem)
      : TTableRecordDialog(owner, UiText(elem ? 14702 : 14701).c_str(), 1, elem == nullptr, grid), Grid(grid),
        Elem(elem) {
    HelpContext = 2008;
  }

  void GetCaption(bool newRecord, std::string& text) override { text = UiText(newRecord ? 14701 : 14702); }

  bool BuildRecordControls() override {
    Name = TUiInputLine::Construct(this, 1, 2, 30, 1, kGraphElemNameMax);
    Inclusion = TUiComboBox::ConstructDropList(this, 40, 2, ResList({14696, 14697, 14698}));
    Formula = TUiInputLine::ConstructMultiLine(this, 1, 5, 60, 4, kGraphFormulaMax);
    if (!AddControlEx(Name, UiText(14400).insert(0, "&").c_str(), false, 0, false) ||
        !AddControlEx(Inclusion, UiText(14699).c_str(), false, 0, false) ||
        !AddControlEx(Formula, UiText(14700).c_str(), false, 0, false))
      return false;
    if (!AddControl(TUiGroupBox::ConstructGrid(this, UiText(10157).c_str(), 1, 9, 62, 7), nullptr)) return false;
    for (int i = 0; i < 18; ++i) {
      std::string name = UiText(kFunctionTexts[i]);
      name.resize(std::max<size_t>(name.size(), 6), ' ');
      // Six buttons to a row, two grid lines apart. For i = 7 the place is column 2 + 1 * 10 = 12,
      // row 10 + 1 * 2 = 12, and the command 5007, which HandleButton turns back into index 7.
      if (!AddGridButton(2 + (i % 6) * 10, 10 + (i / 6) * 2, 9, 1, name.c_str(), uint16_t(5000 + i))) return false;
    }
    if (!AddControl(TUiGroupBox::ConstructGrid(this, UiText(14592).c_str(), 1, 17, 42, 3), nullptr)) return false;
    for (int i = 0; i < 8; ++i)
      if (!AddGridButton(2 + i * 5, 18, 4, 1, kOperators[i], uint16_t(5100 + i))) return false;
    if (!AddGridButton(45, 18, 18, 1, (UiText(14372) + "...").c_str(), 5200)) return false;
    return AddStdButtons(0x40 | 0x100);
  }

  // Makes e the element the next StoreRecord writes to, hence the const_cast; nil empties the
  // fields and makes that store add a new element.
  void Show(const TGraphElemDef* e) {
    Elem = const_cast<TGraphElemDef*>(e);
    Name->SetText(PStr(e ? e->Name : std::string()));
    Formula->SetText(PStr(e ? e->Formula : std::string()));
    Inclusion->SetData(e ? e->Inclusion : kElemAuto);
  }

  void AfterShow() override {
    if (!Grid) Show(Elem);
    TTableRecordDialog::AfterShow();
  }

  // False when the grid has no current row, and then the fields and Elem stay as they were.
  bool LoadRecord() override {
    TGraphElemDef* e = ElemOfRow(Grid, Grid->CurrentRow);
    if (e) Show(e);
    return e != nullptr;
  }

  bool PrepareNewRecord() override {
    Show(nullptr);
    return true;
  }

  bool StoreRecord() override {
    std::string name = TextOf(Name), formula = TextOf(Formula);
    uint8_t inclusion = uint8_t(Inclusion->GetData());
    // An element left as it was is not stored, so just looking through the elements does not mark
    // the graph changed. A new element has no such shortcut and is added even when its fields are
    // empty.
    if (Elem && Elem->Name == name && Elem->Formula == formula && Elem->Inclusion == inclusion) return true;
    // New elements go to the end. Elem then points at the added one, so storing again updates it
    // instead of adding a second.
    if (!Elem) {
      Grid->Def->Elements.push_back(std::make_unique<TGraphElemDef>());
      Elem = Grid->Def->Elements.back().get();
    }
    Elem->Name = name;
    Elem->Formula = formula;
    Elem->Inclusion = inclusion;
    // TGraphDialog::StoreRecord relies on this flag: it compares names, formulas of the interval
    // and options, but not the elements.
    Grid->Changed = true;
    ShowRowOf(Grid, Elem, ElemOfRow);
    return true;
  }

  // Adds at the end of the formula wherever the caret stands. A text that would not fit is left
  // out whole, as half a function name would be useless: after 125 characters "(" is still taken,
  // a name of four is not.
  void Append(const std::string& text) {
    std::string f = TextOf(Formula) + text;
    if (f.size() > size_t(kGraphFormulaMax)) return;
    Formula->SetText(PStr(f));
    // The click on the button took the focus; it goes back to the formula with the caret at the
    // end, so that typing can go on.
    SetFocus(Formula->Window);
    Formula->SetCaret(int(f.size()));
  }

  // The account code comes back in quotes, ready for the formula. When the user cancels, the
  // result is false, code keeps its value and the callers add nothing.
  bool AskAccount(std::string& code) {
    PStr c;
    if (!SelectScetDialog(this, PStr(UiText(14422)), c, 0)) return false;
    code = Quoted(std::string(c.View()));
    return true;
  }

  void HandleButton(int command) override {
    std::string code;
    // With the account 50 chosen, these buttons add the name followed by ("50") as a complete
    // call. The arithmetic ones in the next branch add the name and an open parenthesis, and the
    // user writes the rest.
    if (command >= 5000 && command < 5000 + kAccountFunctions) {
      if (AskAccount(code)) Append(UiText(kFunctionTexts[command - 5000]) + "(" + code + ")");
    } else if (command >= 5000 + kAccountFunctions && command < 5018) {
      Append(UiText(kFunctionTexts[command - 5000]) + "(");
    } else if (command >= 5100 && command < 5108) {
      Append(kOperators[command - 5100]);
    } else if (command == 5200) {
      if (AskAccount(code)) Append(code);
    } else {
      TTableRecordDialog::HandleButton(command);
    }
  }
};

//--- The export settings of a graph

// The variants in the order shown, their texts and export chart types, and
// the boxes each enables: parameters, data labels, axis X, axis Y.
struct TExportVariant {
  uint16_t Text;
  uint8_t Type;
  uint16_t Params, Labels, AxisX, AxisY;
};
// Bit i of a mask enables box i of its group. 0x13 is binary 10011, which allows parameter boxes
// 0, 1 and 4 and blocks 2 and 3.
constexpr TExportVariant kVariants[] = {{17393, 5, 0x1F, 7, 3, 3}, {17388, 0, 0x13, 7, 0, 3},
                                        {17389, 1, 0x11, 7, 0, 0}, {17392, 4, 0x11, 7, 0, 0},
                                        {17391, 3, 0x1F, 7, 3, 3}, {17394, 6, 0x1E, 7, 0, 3}};
// Parameter boxes in their order: Объемная, С накоплением, Линии, Точки, Легенда.
constexpr uint8_t kParamFlags[] = {0x01, 0x02, 0x04, 0x80, 0x08};
// Together with kParamFlags these use each of the eight bits of ExportFlags exactly once, so flags
// turned into boxes and back come out the same.
constexpr uint8_t kLabelFlags[] = {0x10, 0x20, 0x40};

}  // namespace

// The index is also the position in the variant box, which is filled in table order: type 1 gives
// 2.
int ExportVariantOfType(uint8_t type) {
  for (int i = 0; i < int(std::size(kVariants)); ++i)
    if (kVariants[i].Type == type) return i;
  return 0;  // a line graph shows as ЛИНИИ
}

// Flags 0x89 hold 0x80, 0x08 and 0x01, which are parameter boxes 3, 4 and 0: params becomes 0x19
// and labels 0.
void ExportBoxesFromOptions(const TGraphSettings& g, uint16_t& params, uint16_t& labels) {
  params = labels = 0;
  for (int i = 0; i < 5; ++i)
    if (g.ExportFlags & kParamFlags[i]) params |= uint16_t(1 << i);
  for (int i = 0; i < 3; ++i)
    if (g.ExportFlags & kLabelFlags[i]) labels |= uint16_t(1 << i);
}

// The reverse of ExportBoxesFromOptions: params 0x19 gives flags 0x89 again. The variant is
// clamped into the table, so -1 from a box without a choice counts as the first one.
void ExportOptionsFromBoxes(int variant, uint16_t params, uint16_t labels, TGraphSettings& g) {
  g.ExportType = kVariants[std::clamp(variant, 0, int(std::size(kVariants)) - 1)].Type;
  // Starts from nothing, so that a box no longer ticked loses its flag.
  g.ExportFlags = 0;
  for (int i = 0; i < 5; ++i)
    if (params & (1 << i)) g.ExportFlags |= kParamFlags[i];
  for (int i = 0; i < 3; ++i)
    if (labels & (1 << i)) g.ExportFlags |= kLabelFlags[i];
}

namespace {

class TGraphExportDialog : public TUiDialog {
 public:
  // A reference to the caller's settings, which have to outlive the dialog. They are written in Ok
  // alone, so cancelling leaves them as they were.
  TGraphSettings& Options;  // the export type, flags and axis bits are edited
  TUiComboBox* Variant = nullptr;
  TUiCheckGroup *Params = nullptr, *Labels = nullptr, *AxisX = nullptr, *AxisY = nullptr;

  TGraphExportDialog(TUiObject* owner, TGraphSettings& options)
      : TUiDialog(owner, UiText(15244).c_str(), 1), Options(options) {
    HelpContext = 2008;
  }

  TUiCheckGroup* Boxes(int column, int row, uint16_t title, std::initializer_list<uint16_t> items) {
    return TUiChoiceGroup::Construct<TUiCheckGroup>(this, column, row, ResList(items), UiText(title).c_str(), false);
  }

  bool BuildControls() override {
    std::vector<std::string> names;
    for (const TExportVariant& v : kVariants) names.push_back(Capitalized(UiText(v.Text)));
    Variant = TUiComboBox::ConstructDropList(this, 1, 2, TextList(names));
    Params = Boxes(1, 4, 15246, {15250, 15251, 15252, 15253, 15254});
    Labels = Boxes(26, 4, 15247, {15255, 15256, 15257});
    AxisX = Boxes(1, 10, 15248, {15258, 15259});
    AxisY = Boxes(26, 10, 15249, {15258, 15259});
    return Variant && Params && Labels && AxisX && AxisY &&
           AddControlEx(Variant, UiText(15245).c_str(), false, 0, false) && AddControl(Params, nullptr) &&
           AddControl(Labels, nullptr) && AddControl(AxisX, nullptr) && AddControl(AxisY, nullptr) &&
           AddStdButtons(0x40 | 0x100);
  }

  void AfterShow() override {
    TUiDialog::AfterShow();
    uint16_t params = 0, labels = 0;
    ExportBoxesFromOptions(Options, params, labels);
    Variant->SetData(uint16_t(ExportVariantOfType(Options.ExportType)));
    Params->SetData(params);
    Labels->SetData(labels);
    AxisX->SetData(Options.AxisX);
    AxisY->SetData(Options.AxisY);
    // The groups were just filled; now the boxes the shown variant does not use are switched off.
    RefreshControls();
  }

  void RefreshControls() override {
    TUiDialog::RefreshControls();
    // AxisY is the last control made, so this catches a refresh that comes before the controls
    // exist.
    if (!Variant || !AxisY) return;
    const TExportVariant& v = kVariants[std::min<size_t>(Variant->GetData(), std::size(kVariants) - 1)];
    TUiCheckGroup* groups[] = {Params, Labels, AxisX, AxisY};
    uint16_t enabled[] = {v.Params, v.Labels, v.AxisX, v.AxisY};
    for (int i = 0; i < 4; ++i) {
      // Two calls for each group, because one only switches the boxes named in its mask. After a
      // change of variant, boxes the former one had blocked must come back as well.
      groups[i]->EnableItems(enabled[i], true);
      groups[i]->EnableItems(uint16_t(~enabled[i]), false);
    }
  }

  void Ok(TUiMessage& m) override {
    // Done before the base handles OK, so the settings are complete by the time the caller gets
    // control back.
    ExportOptionsFromBoxes(Variant->GetData(), Params->GetData(), Labels->GetData(), Options);
    Options.AxisX = uint8_t(AxisX->GetData());
    Options.AxisY = uint8_t(AxisY->GetData());
    TUiDialog::Ok(m);
  }
};

//--- The graph dialog: the graphs of the list, one by one

class TElemFrame : public TTableFrame {
 public:
  explicit TElemFrame(TUiDialog* dialog) : TTableFrame(dialog) {}
  // The pointer is the one BuildRecordControls gives to Construct, so it must be a TGraphDef
  // there, as no type check survives the void pointer.
  TTableGrid* CreateGrid(void* def) override { return new TGraphElemGrid(this, static_cast<TGraphDef*>(def)); }
};

// RowDef as a plain function, the form ShowRowOf takes.
TGraphDef* DefOfRow(TGraphListGrid* grid, int32_t row) { return grid->RowDef(row); }

// Keeps three states apart: Target is the definition in the program-wide list, Work is its private
// copy with the edited elements, and the controls hold entries not yet applied to either.
// StoreRecord brings all three together.
class TGraphDialog : public TTableRecordDialog {
 public:
  TGraphListGrid* List;               // nil: the one graph, no steps
  TGraphDef* Target;                  // the graph shown; nil: a new one
  std::unique_ptr<TGraphDef> Work;    // what the dialog edits; the element list shows its elements
  TGraphSettings ExportOptions;       // of the export settings dialog, when it was used
  bool ExportSet = false;
  TUiInputLine *Name = nullptr, *From = nullptr, *To = nullptr;
  TUiComboBox *Type = nullptr, *GraphType = nullptr, *Detail = nullptr, *Target_ = nullptr;
  TGraphElemGrid* Elements = nullptr;
  // Counts the stores made in this dialog; EditGraph reports success when there was at least one,
  // even if the dialog was then cancelled.
  int Stored = 0;

  TGraphDialog(TUiObject* owner, TGraphListGrid* list, TGraphDef* def)
      : TTableRecordDialog(owner, UiText(def ? 14678 : 14680).c_str(), 1, def == nullptr, list), List(list),
        Target(def), Work(std::make_unique<TGraphDef>(std::string(), false, false)) {
    HelpContext = 2008;
  }

  void GetCaption(bool newRecord, std::string& text) override { text = UiText(newRecord ? 14680 : 14678); }

  bool BuildRecordControls() override {
    Name = TUiInputLine::Construct(this, 1, 2, 40, 1, 78);
    Type = TUiComboBox::ConstructDropList(this, 46, 2, ResList({14682, 14683}));
    GraphType = TUiComboBox::ConstructDropList(this, 1, 5, ResList({14689, 14690}));
    Detail = TUiComboBox::ConstructPeriodKinds(this, 46, 5);
    From = TUiInputLine::Construct(this, 1, 8, 28, 1, 63);
    To = TUiInputLine::Construct(this, 32, 8, 28, 1, 63);
    // The order has to match the export target numbers 0 to 5, since the box's position is stored
    // as the target unchanged.
    Target_ = TUiComboBox::ConstructDropList(
        this, 1, 11, TextList({UiText(15242), UiText(15243), "MS Excel", "MS Word", "OpenOffice.org Calc",
                               "OpenOffice.org Writer"}));
    if (!AddControlEx(Name, UiText(14677).c_str(), false, 0, false) ||
        !AddControlEx(Type, UiText(14685).c_str(), false, 0, false) ||
        !AddControlEx(GraphType, UiText(14688).c_str(), false, 0, false) ||
        !AddControlEx(Detail, UiText(14693).c_str(), false, 0, false) ||
        !AddControlEx(From, UiText(14691).c_str(), false, 0, false) ||
        !AddControlEx(To, UiText(14692).c_str(), false, 0, false) ||
        !AddControlEx(Target_, UiText(15241).c_str(), false, 0, false) ||
        !AddGridButton(46, 11, 16, 1, UiText(14819).c_str(), CmdExportSettings))
      return false;
    // The element grid keeps the address of Work, which is why Work exists from the constructor on
    // and is only refilled later, not replaced.
    auto frame = TTableFrame::Construct(new TElemFrame(this), Work.get());
    if (!frame) return false;
    Elements = static_cast<TGraphElemGrid*>(frame->Grid);
    RECT cell = CellRect(1, 14, 1, 1, false);
    frame->X = cell.left;
    frame->Y = cell.top;
    frame->W = 62 * CharWidth;
    frame->H = frame->GetEmbeddedSize(10).cy;
    if (!AddControlEx(frame, UiText(14681).c_str(), false, 0, true)) return false;
    return AddStdButtons(0x40 | 0x100);
  }

  // The record of a graph (nil: a new one) into the controls.
  void Show(const TGraphDef* def) {
    Target = const_cast<TGraphDef*>(def);
    if (def) Work->Assign(*def);
    else Work->Assign(TGraphDef(std::string(), false, false));
    // Options set for the graph shown before must not pass to this one.
    ExportSet = false;
    // Cleared together with the new contents, so that the flag speaks only of edits to the graph
    // now shown.
    Elements->Changed = false;
    Elements->Refresh();
    Name->SetText(PStr(Work->Name));
    Type->SetData(Work->Diagram ? 1 : 0);
    GraphType->SetData(Work->ByFormulas ? 1 : 0);
    Detail->SetData(Work->Detail);
    From->SetText(PStr(Work->From));
    To->SetText(PStr(Work->To));
    Target_->SetData(Work->Settings.ExportTarget);
    RefreshControls();
  }

  void AfterShow() override {
    // Without a list there is no row to load from, so the one graph is shown here.
    if (!List) Show(Target);
    TTableRecordDialog::AfterShow();
  }

  bool LoadRecord() override {
    TGraphDef* def = List->RowDef(List->CurrentRow);
    if (def) Show(def);
    return def != nullptr;
  }

  bool PrepareNewRecord() override {
    Show(nullptr);
    return true;
  }

  void RefreshControls() override {
    TTableRecordDialog::RefreshControls();
    // A refresh may come before the boxes are made.
    if (!Type || !GraphType || !Target_) return;
    // A diagram uses none of the four period fields, a graph by formulas uses From and To, a graph
    // over the reporting period uses Detail. Disabled fields keep their contents, and ApplyEntries
    // still stores their texts.
    bool graph = Type->GetData() == 0, byFormulas = GraphType->GetData() == 1;
    EnableControl(GraphType, graph);
    EnableControl(Detail, graph && !byFormulas);
    EnableControl(From, graph && byFormulas);
    EnableControl(To, graph && byFormulas);
    EnableButton(CmdExportSettings, Target_->GetData() != 0);
  }

  // The controls' entries into a definition; a new graph of the other kind
  // starts from that kind's chart style.
  void ApplyEntries(TGraphDef& d) {
    uint8_t diagram = Type->GetData() == 1;
    d.Name = TextOf(Name);
    d.From = TextOf(From);
    d.To = TextOf(To);
    if (diagram != d.Diagram) {
      d.Diagram = diagram;
      // Resets all the settings, so it has to stand before the export target is set below. A graph
      // that already exists keeps its chart style when its kind changes.
      if (!Target) d.SetDefaults();
    }
    // A diagram is stored as not by formulas, whatever the disabled box shows.
    d.ByFormulas = !diagram && GraphType->GetData() == 1;
    d.Detail = uint8_t(Detail->GetData());
    // When this leaves the own window, the export options are derived from the style settled
    // above. A new diagram sent to an office program thus gets type 0 and flags 0x89.
    d.SetExportTarget(uint8_t(Target_->GetData()));
    // Last, because options the user set by hand outrank those just derived.
    if (ExportSet) {
      d.Settings.ExportType = ExportOptions.ExportType;
      d.Settings.ExportFlags = ExportOptions.ExportFlags;
      d.Settings.AxisX = ExportOptions.AxisX;
      d.Settings.AxisY = ExportOptions.AxisY;
    }
  }

  void EditExportOptions() {
    if (!ExportSet) {
      // The first time the options come from the chart style, as the entries would make them.
      auto copy = Work->Copy();
      // A graph that already has an office target keeps its stored options. One shown in the own
      // window so far has none of its own, so the entries are applied to the scratch copy, which
      // derives them; Work is not touched.
      if (copy->Settings.ExportTarget == 0) ApplyEntries(*copy);
      ExportOptions = copy->Settings;
    }
    // The dialog edits a second copy, so a cancel changes neither ExportOptions nor ExportSet.
    TGraphSettings options = ExportOptions;
    if (RunModal<TGraphExportDialog>(this, options)) {
      ExportOptions = options;
      ExportSet = true;
    }
  }

  void HandleButton(int command) override {
    if (command == CmdExportSettings) EditExportOptions();
    else TTableRecordDialog::HandleButton(command);
  }

  bool StoreRecord() override {
    // The entries go into a copy of Work first. That allows a comparison with what was shown, and
    // an unchanged record leaves the list and its Changed flag alone.
    TGraphDef entered;
    entered.Assign(*Work);
    ApplyEntries(entered);
    const TGraphDef& w = *Work;
    const TGraphSettings &a = entered.Settings, &b = w.Settings;
    // A new graph counts as changed even with no entries. The type box is compared directly
    // because ApplyEntries turns its value into 0 for a diagram. Of the settings only the target
    // is compared, as edits in the export dialog show up through ExportSet.
    bool changed = !Target || Elements->Changed || ExportSet || entered.Name != w.Name || entered.From != w.From ||
                   entered.To != w.To || entered.Diagram != w.Diagram || entered.ByFormulas != w.ByFormulas ||
                   GraphType->GetData() != w.ByFormulas || entered.Detail != w.Detail ||
                   a.ExportTarget != b.ExportTarget;
    if (!changed) return true;
    TGraphDefList* list = EnsureGraphDefs();
    TGraphDef* def = Target;
    if (def) {
      // The definition keeps its identity, open windows still show it; a
      // renamed one takes its place in the order of the names.
      list->Delete(static_cast<TBaseObj*>(def));
      // Assigned only while the definition is out of the list: a new name given inside it would
      // break the sort order.
      def->Assign(entered);
    } else {
      // Released because the list owns its definitions from the insertion on.
      def = entered.Copy().release();
    }
    list->Insert(static_cast<TBaseObj*>(def));
    list->Changed = true;
    // What was stored becomes the new basis for comparison, so storing again without edits does
    // nothing.
    Work->Assign(entered);
    // A graph just added is from now on an existing one; without this, the next store would insert
    // it a second time.
    Target = def;
    Elements->Changed = false;
    ExportSet = false;
    ++Stored;
    // The name may have moved the graph to another row, so the list follows it there.
    ShowRowOf(List, def, DefOfRow);
    return true;
  }

  void Ok(TUiMessage& m) override {
    // With no list to step through, the entries are stored on OK here; a refusal would keep the
    // dialog open.
    if (!List && !StoreRecord()) return;
    TTableRecordDialog::Ok(m);
  }
};

//--- The selection dialog

class TGraphSelectFrame : public TTableFrame {
 public:
  explicit TGraphSelectFrame(TUiDialog* dialog) : TTableFrame(dialog) {}
  TTableGrid* CreateGrid(void*) override { return new TGraphListGrid(this, true); }
};

class TGraphSelectDialog : public TSelectDialog {
 public:
  explicit TGraphSelectDialog(TUiObject* owner) : TSelectDialog(owner, UiText(14676).c_str()) { HelpContext = 2009; }
  TTableFrame* MakeTable(void*) override { return TTableFrame::Construct(new TGraphSelectFrame(this), nullptr); }
};

class TGraphListFrame : public TTableFrame {
 public:
  TGraphListFrame() : TTableFrame(nullptr, UiText(14679).c_str(), 0) {
    // The mark by which EditGraphs finds a list window that is already open.
    WindowKind = kGraphListKind;
    HelpContext = 2004;
  }
  TTableGrid* CreateGrid(void*) override { return new TGraphListGrid(this, false); }
};

}  // namespace

//--- The list of graphs

TGraphListGrid::TGraphListGrid(TUiObject* parent, bool embedded)
    : TCollectionGrid(parent, embedded ? 0x70 : 0x170) {
  HelpContext = embedded ? 2009 : 2004;
  // Creates an empty list when no graph file was loaded, so that the first graph can be added from
  // here.
  Collection = EnsureGraphDefs();
}

bool TGraphListGrid::GetSettingsSection(PStr& section) {
  section = PStr("ChartTable");
  return true;
}

int32_t TGraphListGrid::RowCount() { return GraphDefs ? GraphDefs->Count : 0; }

TGraphDef* TGraphListGrid::RowDef(int32_t row) {
  return GraphDefs && row >= 0 && row < GraphDefs->Count ? GraphDefs->Def(row) : nullptr;
}

TTaggedStrNode* TGraphListGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  if (row == kHeaderRow) {
    // The name column takes the longest name, at least 50 and at most 255 characters: a longest
    // name of 60 gives the tag 0x5003C.
    size_t widest = 0x32;
    for (int32_t i = 0; GraphDefs && i < GraphDefs->Count; ++i) widest = std::max(widest, GraphDefs->Def(i)->Name.size());
    Add(chain, UiText(14400), uint32_t(0x50000 | std::min<size_t>(widest, 0xFF)));
    Add(chain, UiText(14684), 0x1000C);
    return chain;
  }
  TGraphDef* d = RowDef(row);
  if (!d) return nullptr;
  Add(chain, d->Name, 0);
  Add(chain, UiText(kTypeTexts[d->Diagram ? 1 : 0]), 0);
  return chain;
}

void TGraphListGrid::GetTitle(PStr& text) { text = PStr(UiText(14679)); }

void TGraphListGrid::DoCommand(uint16_t& command) {
  // The base goes first and may use the command up by setting it to 0, in which case nothing is
  // left to do here.
  TCollectionGrid::DoCommand(command);
  TUiObject* owner = GetOwnerWindow();
  switch (command) {
    case 0: return;
    case CmdOpenRow:
      if (IsEmbedded()) return;  // the dialog takes the row as its choice
      [[fallthrough]];
    case CmdEditRow:
      if (TGraphDef* d = RowDef(CurrentRow)) EditGraph(owner, d, this);
      break;
    case CmdAddRow:
    case CmdInsertRow: EditGraph(owner, nullptr, this); break;
    case CmdDeleteRow:
      if (TGraphDef* d = RowDef(CurrentRow); d && AskYesNo(owner, UiText(14686) + "\r" + Quoted(d->Name), 0)) {
        // Takes the graph out of the list without freeing it, so a chart window that shows it can
        // stay open.
        GraphDefs->Remove(d);
        // Remove does not set this flag, and without it the deletion would not be written to the
        // file.
        GraphDefs->Changed = true;
      }
      break;
    // Other commands keep their number and cause no refresh, so the caller can see that they were
    // not handled.
    default: return;
  }
  Refresh();
  command = 0;
}

bool TGraphListGrid::IsCommandEnabled(unsigned command) {
  bool enabled = false;
  return ListCommandEnabled(command, RowCount(), enabled) ? enabled : TCollectionGrid::IsCommandEnabled(command);
}

//--- The elements of the graph being edited

TGraphElemGrid::TGraphElemGrid(TUiObject* parent, TGraphDef* def) : TCollectionGrid(parent, 0x170), Def(def) {}

int32_t TGraphElemGrid::RowCount() { return Def ? int32_t(Def->Elements.size()) : 0; }

TTaggedStrNode* TGraphElemGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  if (row == kHeaderRow) {
    Add(chain, UiText(14400), 0x10014);
    Add(chain, UiText(14694), 0x10005);
    Add(chain, UiText(14695), 0x50032);
    return chain;
  }
  if (row < 0 || row >= RowCount()) return nullptr;
  const TGraphElemDef& e = *Def->Elements[size_t(row)];
  Add(chain, e.Name, 0);
  // The inclusion byte comes from the file as it stands; values above 2 show the text of the last
  // kind instead of reading past the table.
  Add(chain, UiText(kInclusionTexts[std::min<int>(e.Inclusion, 2)]), 0);
  Add(chain, e.Formula, 0);
  return chain;
}

void TGraphElemGrid::DoCommand(uint16_t& command) {
  TCollectionGrid::DoCommand(command);
  TUiObject* owner = GetOwnerWindow();
  int32_t row = CurrentRow;
  // Nil when the list is empty or the row lies outside it; editing and deleting then do nothing.
  TGraphElemDef* e = row >= 0 && row < RowCount() ? Def->Elements[size_t(row)].get() : nullptr;
  switch (command) {
    case 0: return;
    case CmdOpenRow:
    case CmdEditRow:
      if (e) RunModal<TGraphElemDialog>(owner, this, e);
      break;
    case CmdAddRow:
    // Insert behaves like add: the dialog puts a new element at the end, not at the current row.
    case CmdInsertRow: RunModal<TGraphElemDialog>(owner, this, nullptr); break;
    case CmdDeleteRow:
      if (e && AskYesNo(owner, UiText(14687) + "\r" + Quoted(e->Name), 0)) {
        // This frees the element, so e must not be used after it; the question above has already
        // taken its name.
        Def->Elements.erase(Def->Elements.begin() + row);
        // Marks the private copy as edited. The graph in the program-wide list keeps the element
        // until the graph dialog stores.
        Changed = true;
      }
      break;
    default: return;
  }
  Refresh();
  command = 0;
}

bool TGraphElemGrid::IsCommandEnabled(unsigned command) {
  bool enabled = false;
  return ListCommandEnabled(command, RowCount(), enabled) ? enabled : TCollectionGrid::IsCommandEnabled(command);
}

//--- Entry points

bool EditGraph(TUiObject* owner, TGraphDef* def, TGraphListGrid* list) {
  auto* dialog = NewUiDialog<TGraphDialog>(owner, list, def);
  if (!dialog) return false;
  TUiHold hold(dialog);
  RunDialog(dialog, nullptr);
  bool stored = false;
  // A dialog destroyed while it ran cannot be asked what it stored, so the result is false then.
  if (hold.Alive()) {
    stored = dialog->Stored;
    TUiObject::Free(dialog);
  }
  return stored;
}

TTableFrame* EditGraphs() {
  if (!UiApplication) return nullptr;
  EnsureGraphDefs();
  // One list window is enough: an open one is brought forward by its MDI client, the parent of the
  // frame's window, and a new one is made only when none is found.
  if (auto frame = FindOpenFrame<TGraphListFrame>(kGraphListKind)) {
    SendMessageA(GetParent(frame->Window), WM_MDIACTIVATE, WPARAM(frame->Window), 0);
    return frame;
  }
  return TTableFrame::Open(new TGraphListFrame());
}

void ChooseAndShowGraph() {
  // No list means that no graph was loaded or added, so there is nothing to choose from.
  if (!UiApplication || !GraphDefs) return;
  TUiObject* owner = UiApplication->MainWindow;
  auto* dialog = TSelectDialog::Construct(new TGraphSelectDialog(owner), nullptr, true);
  if (!dialog) return;
  TUiHold hold(dialog);
  // Graphs may have been deleted since the last choice; a remembered row past the end is ignored.
  if (auto* grid = dynamic_cast<TGraphListGrid*>(dialog->Table()); grid && gChosenRow < grid->RowCount())
    grid->MoveTo(grid->CurrentColumn, gChosenRow);
  bool chosen = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  TGraphDef* def = nullptr;
  if (hold.Alive()) {
    auto* grid = dynamic_cast<TGraphListGrid*>(dialog->Table());
    if (chosen && grid) {
      gChosenRow = grid->CurrentRow;
      // The definition belongs to the program-wide list, not to the dialog, so the pointer
      // outlives the freeing below.
      def = grid->RowDef(grid->CurrentRow);
    }
    TUiObject::Free(dialog);
  }
  // Only after the dialog is gone, so that the chart does not open while a modal dialog is still
  // up.
  if (def) ShowGraph(def);
}

bool ShowGraphByName(const std::string& name) {
  // Case and outer spaces do not count on either side, so " sales" finds "Sales". Of several
  // graphs that match, the first in list order is shown.
  std::string wanted = Trimmed(name);
  for (int32_t i = 0; GraphDefs && i < GraphDefs->Count; ++i)
    if (Trimmed(GraphDefs->Def(i)->Name) == wanted) {
      ShowGraph(GraphDefs->Def(i));
      return true;
    }
  return false;
}

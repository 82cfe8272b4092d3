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
#include "winframe/TUiApp.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiInputLine.h"

using trw::UiText;

namespace {

constexpr unsigned CmdDeleteRow = 24323;
constexpr uint16_t kTypeTexts[] = {14682, 14683};
constexpr uint16_t kInclusionTexts[] = {14694, 14697, 14698};
int32_t gChosenRow = 0;
// The built-ins the element dialog offers: balances and turnovers (an account
// is asked for the first twelve), then the arithmetic ones.
const char* const kFunctions[] = {"ОБД"_ru, "ОСД"_ru, "ОСДН"_ru, "ОБД_К"_ru, "ОСД_К"_ru, "ОСДН_К"_ru,
                                  "ОБК"_ru, "ОСК"_ru, "ОСКН"_ru, "ОБК_К"_ru, "ОСК_К"_ru, "ОСКН_К"_ru,
                                  "РУБ"_ru, "АБС"_ru, "ЛОГ"_ru, "ЭКСП"_ru, "МИН"_ru, "МАКС"_ru};

void Add(TTaggedStrNode*& chain, const std::string& text, uint32_t tag) {
  ListAppend(chain, NewTaggedStrNode(PStr(text.substr(0, 255)), int32_t(tag), nullptr));
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::string Trimmed(std::string s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  if (!s.empty()) CharUpperBuffA(s.data(), DWORD(s.size()));
  return s;
}

std::string TextOf(TUiInputLine* line) {
  PStr t;
  line->GetText(t);
  return std::string(t.View());
}

TStrNode* ResList(std::initializer_list<uint16_t> ids) {
  TStrNode* items = nullptr;
  std::vector<uint16_t> v(ids);
  for (auto it = v.rbegin(); it != v.rend(); ++it) items = NewStrNodeRes(*it, items);
  return items;
}

TStrNode* TextList(std::initializer_list<std::string> texts) {
  TStrNode* items = nullptr;
  std::vector<std::string> v(texts);
  for (auto it = v.rbegin(); it != v.rend(); ++it) items = NewStrNode(PStr(*it).b, items);
  return items;
}

//--- The element dialog

class TGraphElemDialog : public TUiDialog {
 public:
  TGraphElemGrid* Grid;
  TGraphElemDef* Elem;  // nil: a new one
  TUiInputLine *Name = nullptr, *Formula = nullptr;
  TUiComboBox* Inclusion = nullptr;

  TGraphElemDialog(TUiObject* owner, TGraphElemGrid* grid, TGraphElemDef* elem)
      : TUiDialog(owner, UiText(elem ? 14702 : 14701).c_str(), 1), Grid(grid), Elem(elem) {
    HelpContext = 2008;
  }

  bool BuildControls() override {
    Name = TUiInputLine::Construct(this, 1, 2, 30, 1, kGraphElemNameMax);
    Inclusion = TUiComboBox::ConstructDropList(this, 40, 2, ResList({14694, 14697, 14698}));
    Formula = TUiInputLine::ConstructMultiLine(this, 1, 5, 60, 4, kGraphFormulaMax);
    if (!AddControlEx(Name, UiText(14400).insert(0, "&").c_str(), false, 0, false) ||
        !AddControlEx(Inclusion, UiText(14699).c_str(), false, 0, false) ||
        !AddControlEx(Formula, UiText(14700).c_str(), false, 0, false))
      return false;
    for (int i = 0; i < 18; ++i) {
      std::string name = kFunctions[i];
      name.resize(std::max<size_t>(name.size(), 6), ' ');
      if (!AddGridButton(1 + (i % 6) * 10, 10 + (i / 6) * 2, 9, 1, name.c_str(), uint16_t(5000 + i))) return false;
    }
    static const char* kOps[] = {"+", "-", "*", "/", "%", ",", "(", ")"};
    for (int i = 0; i < 8; ++i)
      if (!AddGridButton(1 + i * 5, 17, 4, 1, kOps[i], uint16_t(5100 + i))) return false;
    if (!AddGridButton(42, 17, 19, 1, (UiText(14493) + "...").c_str(), 5200)) return false;
    return AddStdButtons(0x40 | 0x100);
  }

  void AfterShow() override {
    TUiDialog::AfterShow();
    if (Elem) {
      Name->SetText(PStr(Elem->Name));
      Formula->SetText(PStr(Elem->Formula));
      Inclusion->SetData(Elem->Inclusion);
    } else {
      Inclusion->SetData(kElemAuto);
    }
  }

  void Append(const std::string& text) {
    std::string f = TextOf(Formula) + text;
    if (f.size() > size_t(kGraphFormulaMax)) return;
    Formula->SetText(PStr(f));
    SetFocus(Formula->Window);
    Formula->SetCaret(int(f.size()));
  }

  bool AskAccount(std::string& code) {
    PStr c;
    if (!SelectScetDialog(this, PStr(UiText(14422)), c, 0)) return false;
    code = "\"" + std::string(c.View()) + "\"";
    return true;
  }

  void HandleButton(int command) override {
    static const char* kOps[] = {"+", "-", "*", "/", "%", ",", "(", ")"};
    std::string code;
    if (command >= 5000 && command < 5012) {
      if (AskAccount(code)) Append(std::string(kFunctions[command - 5000]) + "(" + code + ")");
    } else if (command >= 5012 && command < 5018) {
      Append(std::string(kFunctions[command - 5000]) + "(");
    } else if (command >= 5100 && command < 5108) {
      Append(kOps[command - 5100]);
    } else if (command == 5200) {
      if (AskAccount(code)) Append(code);
    } else {
      TUiDialog::HandleButton(command);
    }
  }

  void Ok(TUiMessage& m) override {
    std::string name = TextOf(Name), formula = TextOf(Formula);
    uint8_t inclusion = uint8_t(Inclusion->GetData());
    if (!Elem) {
      auto e = std::make_unique<TGraphElemDef>();
      e->Name = name;
      e->Formula = formula;
      e->Inclusion = inclusion;
      Grid->Def->Elements.push_back(std::move(e));
      Grid->Changed = true;
    } else if (Elem->Name != name || Elem->Formula != formula || Elem->Inclusion != inclusion) {
      Elem->Name = name;
      Elem->Formula = formula;
      Elem->Inclusion = inclusion;
      Grid->Changed = true;
    }
    TUiDialog::Ok(m);
  }
};

template <class D, class... A>
bool RunModal(A&&... args) {
  auto* dialog = NewUiDialog<D>(std::forward<A>(args)...);
  if (!dialog) return false;
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  if (hold.Alive()) TUiObject::Free(dialog);
  return ok;
}

//--- The graph dialog

class TElemFrame : public TTableFrame {
 public:
  explicit TElemFrame(TUiDialog* dialog) : TTableFrame(dialog) {}
  TTableGrid* CreateGrid(void* def) override { return new TGraphElemGrid(this, static_cast<TGraphDef*>(def)); }
};

class TGraphDialog : public TUiDialog {
 public:
  TGraphDef* Target;                  // nil: a new graph
  std::unique_ptr<TGraphDef> Work;    // what the dialog edits
  TUiInputLine *Name = nullptr, *From = nullptr, *To = nullptr;
  TUiComboBox *Type = nullptr, *GraphType = nullptr, *Detail = nullptr, *Target_ = nullptr;
  TGraphElemGrid* Elements = nullptr;
  bool Stored = false;

  TGraphDialog(TUiObject* owner, TGraphDef* def)
      : TUiDialog(owner, UiText(def ? 14678 : 14680).c_str(), 1), Target(def),
        Work(def ? def->Copy() : std::make_unique<TGraphDef>(std::string(), false, false)) {
    HelpContext = 2008;
  }

  bool BuildControls() override {
    Name = TUiInputLine::Construct(this, 1, 2, 40, 1, 78);
    Type = TUiComboBox::ConstructDropList(this, 46, 2, ResList({14682, 14683}));
    GraphType = TUiComboBox::ConstructDropList(this, 1, 5, ResList({14689, 14690}));
    Detail = TUiComboBox::ConstructPeriodKinds(this, 46, 5);
    From = TUiInputLine::Construct(this, 1, 8, 28, 1, 63);
    To = TUiInputLine::Construct(this, 32, 8, 28, 1, 63);
    Target_ = TUiComboBox::ConstructDropList(
        this, 1, 11, TextList({UiText(15242), UiText(15243), "MS Excel", "MS Word", "OpenOffice.org Calc",
                               "OpenOffice.org Writer"}));
    if (!AddControlEx(Name, UiText(14677).c_str(), false, 0, false) ||
        !AddControlEx(Type, UiText(14685).c_str(), false, 0, false) ||
        !AddControlEx(GraphType, UiText(14688).c_str(), false, 0, false) ||
        !AddControlEx(Detail, UiText(14693).c_str(), false, 0, false) ||
        !AddControlEx(From, UiText(14691).c_str(), false, 0, false) ||
        !AddControlEx(To, UiText(14692).c_str(), false, 0, false) ||
        !AddControlEx(Target_, UiText(15241).c_str(), false, 0, false))
      return false;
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

  void AfterShow() override {
    TUiDialog::AfterShow();
    Name->SetText(PStr(Work->Name));
    Type->SetData(Work->Diagram ? 1 : 0);
    GraphType->SetData(Work->ByFormulas ? 1 : 0);
    Detail->SetData(Work->Detail);
    From->SetText(PStr(Work->From));
    To->SetText(PStr(Work->To));
    Target_->SetData(Work->Settings.ExportTarget);
    RefreshControls();
  }

  void RefreshControls() override {
    TUiDialog::RefreshControls();
    if (!Type || !GraphType) return;
    bool graph = Type->GetData() == 0, byFormulas = GraphType->GetData() == 1;
    EnableControl(GraphType, graph);
    EnableControl(Detail, graph && !byFormulas);
    EnableControl(From, graph && byFormulas);
    EnableControl(To, graph && byFormulas);
  }

  void Ok(TUiMessage& m) override {
    TGraphDef& w = *Work;
    std::string name = TextOf(Name), from = TextOf(From), to = TextOf(To);
    uint8_t diagram = Type->GetData() == 1, byFormulas = !diagram && GraphType->GetData() == 1;
    uint8_t detail = uint8_t(Detail->GetData()), target = uint8_t(Target_->GetData());
    bool changed = !Target || Elements->Changed || name != w.Name || from != w.From || to != w.To ||
                   diagram != w.Diagram || GraphType->GetData() != w.ByFormulas || detail != w.Detail ||
                   target != w.Settings.ExportTarget;
    if (changed) {
      w.Name = name;
      w.From = from;
      w.To = to;
      if (diagram != w.Diagram) {
        // A new kind starts from that kind's chart style.
        w.Diagram = diagram;
        if (!Target) w.SetDefaults();
      }
      w.ByFormulas = byFormulas;
      w.Detail = detail;
      w.SetExportTarget(target);
      TGraphDefList* list = EnsureGraphDefs();
      if (Target) {
        // The definition keeps its identity: open windows still show it.
        list->Delete(static_cast<TBaseObj*>(Target));
        Target->Name = w.Name;
        Target->From = w.From;
        Target->To = w.To;
        Target->Diagram = w.Diagram;
        Target->ByFormulas = w.ByFormulas;
        Target->Detail = w.Detail;
        Target->Settings = w.Settings;
        Target->Elements = std::move(w.Elements);
        list->Insert(static_cast<TBaseObj*>(Target));
      } else {
        list->Insert(static_cast<TBaseObj*>(Work.release()));
      }
      list->Changed = true;
      Stored = true;
    }
    TUiDialog::Ok(m);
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
  TCollectionGrid::DoCommand(command);
  TUiObject* owner = GetOwnerWindow();
  switch (command) {
    case 0: return;
    case CmdOpenRow:
      if (IsEmbedded()) return;  // the dialog takes the row as its choice
      [[fallthrough]];
    case CmdEditRow:
      if (TGraphDef* d = RowDef(CurrentRow)) EditGraph(owner, d);
      break;
    case CmdAddRow:
    case CmdInsertRow: EditGraph(owner, nullptr); break;
    case CmdDeleteRow:
      if (TGraphDef* d = RowDef(CurrentRow); d && AskYesNo(owner, UiText(14686) + "\r" + Quoted(d->Name), 0)) {
        GraphDefs->Remove(d);
        GraphDefs->Changed = true;
      }
      break;
    default: return;
  }
  Refresh();
  command = 0;
}

bool TGraphListGrid::IsCommandEnabled(unsigned command) {
  switch (command) {
    case CmdEditRow:
    case CmdDeleteRow: return RowCount() > 0;
    case CmdAddRow: return true;
    default: return TCollectionGrid::IsCommandEnabled(command);
  }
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
  Add(chain, UiText(kInclusionTexts[std::min<int>(e.Inclusion, 2)]), 0);
  Add(chain, e.Formula, 0);
  return chain;
}

void TGraphElemGrid::DoCommand(uint16_t& command) {
  TCollectionGrid::DoCommand(command);
  TUiObject* owner = GetOwnerWindow();
  int32_t row = CurrentRow;
  TGraphElemDef* e = row >= 0 && row < RowCount() ? Def->Elements[size_t(row)].get() : nullptr;
  switch (command) {
    case 0: return;
    case CmdOpenRow:
    case CmdEditRow:
      if (e) RunModal<TGraphElemDialog>(owner, this, e);
      break;
    case CmdAddRow:
    case CmdInsertRow: RunModal<TGraphElemDialog>(owner, this, nullptr); break;
    case CmdDeleteRow:
      if (e && AskYesNo(owner, UiText(14687) + "\r" + Quoted(e->Name), 0)) {
        Def->Elements.erase(Def->Elements.begin() + row);
        Changed = true;
      }
      break;
    default: return;
  }
  Refresh();
  command = 0;
}

bool TGraphElemGrid::IsCommandEnabled(unsigned command) {
  switch (command) {
    case CmdEditRow:
    case CmdDeleteRow: return RowCount() > 0;
    case CmdAddRow: return true;
    default: return TCollectionGrid::IsCommandEnabled(command);
  }
}

//--- Entry points

bool EditGraph(TUiObject* owner, TGraphDef* def) {
  auto* dialog = NewUiDialog<TGraphDialog>(owner, def);
  if (!dialog) return false;
  TUiHold hold(dialog);
  RunDialog(dialog, nullptr);
  bool stored = false;
  if (hold.Alive()) {
    stored = dialog->Stored;
    TUiObject::Free(dialog);
  }
  return stored;
}

TTableFrame* EditGraphs() {
  if (!UiApplication) return nullptr;
  EnsureGraphDefs();
  if (auto frame = FindOpenFrame<TGraphListFrame>(kGraphListKind)) {
    SendMessageA(GetParent(frame->Window), WM_MDIACTIVATE, WPARAM(frame->Window), 0);
    return frame;
  }
  return TTableFrame::Open(new TGraphListFrame());
}

void ChooseAndShowGraph() {
  if (!UiApplication || !GraphDefs) return;
  TUiObject* owner = UiApplication->MainWindow;
  auto* dialog = TSelectDialog::Construct(new TGraphSelectDialog(owner), nullptr, true);
  if (!dialog) return;
  TUiHold hold(dialog);
  if (auto* grid = dynamic_cast<TGraphListGrid*>(dialog->Table()); grid && gChosenRow < grid->RowCount())
    grid->MoveTo(grid->CurrentColumn, gChosenRow);
  bool chosen = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  TGraphDef* def = nullptr;
  if (hold.Alive()) {
    auto* grid = dynamic_cast<TGraphListGrid*>(dialog->Table());
    if (chosen && grid) {
      gChosenRow = grid->CurrentRow;
      def = grid->RowDef(grid->CurrentRow);
    }
    TUiObject::Free(dialog);
  }
  if (def) ShowGraph(def);
}

bool ShowGraphByName(const std::string& name) {
  std::string wanted = Trimmed(name);
  for (int32_t i = 0; GraphDefs && i < GraphDefs->Count; ++i)
    if (Trimmed(GraphDefs->Def(i)->Name) == wanted) {
      ShowGraph(GraphDefs->Def(i));
      return true;
    }
  return false;
}

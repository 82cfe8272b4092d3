/*
 * Presents the global ZofFormList as a two-level table, kinds first and then the forms of one
 * kind, and carries out the commands on it. OpenData turns the list into two vectors, and the row
 * count, the cells and RowForm answer from them, while OpenLevel picks the kind whose forms the
 * next load collects. A deletion marks the list changed, reloads the grid and posts a notice on
 * which a grid reloads itself. The same grid also serves a selection dialog, whose chosen form
 * becomes a report definition and then a report window.
 */
#include "accwindows/ZofWindow.h"

#include <algorithm>
#include <string>

#include "accounting/ZofForm.h"
#include "accounting/ZofList.h"
#include "accwindows/ReportOpeners.h"
#include "accwindows/ScetReportWindow.h"
#include "tables/LawSupportGrid.h"
#include "tables/TRecordDialog.h"
#include "accwindows/ZofDialogs.h"
#include "core/MessageBox.h"
#include "core/TItemList.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "winframe/TUiApp.h"

using trw::UiText;

namespace {

constexpr uint16_t kHelp = 707;
constexpr unsigned CmdDeleteForm = 24323;
constexpr uint16_t kDetailTexts[] = {14523, 14524, 14525, 14526, 14527, 14528, 14529, 14530};

// Only the first 255 bytes of the text are kept.
void Add(TTaggedStrNode*& chain, const std::string& text, uint32_t tag) {
  ListAppend(chain, NewTaggedStrNode(PStr(text.substr(0, 255)), int32_t(tag), nullptr));
}

// Gives null for a missing list, an index out of range or an item that is not a TZofForm, so
// callers test the result instead of the index.
TZofForm* FormAt(int32_t index) {
  return ZofFormList && index >= 0 && index < ZofFormList->Count ? dynamic_cast<TZofForm*>(
                                                                       static_cast<TBaseObj*>(ZofFormList->At(index)))
                                                                 : nullptr;
}

}  // namespace

TZofGrid::TZofGrid(TUiObject* parent) : TDdeTableGrid(parent, uint16_t(kGridLevels | kGridRowMode)) { HelpContext = kHelp; }

bool TZofGrid::GetSettingsSection(PStr& section) {
  section = PStr("ZOFormTable");
  return true;
}

// Both levels are read from the list at every refresh.
bool TZofGrid::OpenData() {
  Groups.clear();
  Forms.clear();
  for (int32_t i = 0; ZofFormList && i < ZofFormList->Count; ++i) {
    TZofForm* form = FormAt(i);
    if (!form) continue;
    // A kind enters once, at its first form, and the sort below puts the kinds in order: forms of
    // kinds 2, 0, 2 give {2, 0}, then {0, 2}.
    if (std::find(Groups.begin(), Groups.end(), form->Kind) == Groups.end()) Groups.push_back(form->Kind);
    // Holds positions in the list, not pointers: with kinds 0, 2, 0 and group 0 open, Forms is {0,
    // 2}, so row 1 is list item 2.
    if (LevelDepth > 0 && form->Kind == CurrentGroup) Forms.push_back(i);  // the list is in name order
  }
  std::sort(Groups.begin(), Groups.end());
  return TDdeTableGrid::OpenData();
}

int32_t TZofGrid::RowCount() { return int32_t(LevelDepth == 0 ? Groups.size() : Forms.size()); }

// The null at the group level makes the edit command do nothing there.
TZofForm* TZofGrid::RowForm(int32_t row) const {
  return LevelDepth > 0 && row >= 0 && row < int32_t(Forms.size()) ? FormAt(Forms[size_t(row)]) : nullptr;
}

TTaggedStrNode* TZofGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  if (LevelDepth == 0) {
    if (row == kHeaderRow) Add(chain, UiText(14496), 0x50050);
    else if (row >= 0 && row < int32_t(Groups.size())) Add(chain, UiText(ZofGroupNameText(Groups[size_t(row)])), 0);
    return chain;
  }
  if (IsEmbedded()) {
    // In the selection dialog: the form's name with its accounts.
    PStr caption;
    // A row without a form leaves the caption empty, and then no cell is added.
    if (TZofForm* form = RowForm(row)) ZofFormCaption(form->Name, form->Accounts, caption);
    if (row == kHeaderRow) Add(chain, UiText(14400), 0x50050);
    else if (caption.Len()) Add(chain, std::string(caption.View()), 0);
    return chain;
  }
  if (row == kHeaderRow) {
    Add(chain, UiText(14400), 0x5003C);
    Add(chain, UiText(14521), 0x1000D);
    Add(chain, UiText(14493), 0x10014);
    return chain;
  }
  TZofForm* form = RowForm(row);
  if (!form) return nullptr;
  Add(chain, std::string(form->Name.View()), 0);
  // A detail beyond the eight texts gives an empty cell, which keeps the accounts in the third
  // column.
  Add(chain, form->Detail < 8 ? UiText(kDetailTexts[form->Detail]) : std::string(), 0);
  Add(chain, std::string(form->Accounts.View()), 0);
  return chain;
}

void TZofGrid::GetTitle(PStr& text) {
  std::string title = UiText(14490);
  if (LevelDepth > 0) title += " / " + UiText(ZofGroupNameText(CurrentGroup));
  text = PStr(title);
}

bool TZofGrid::OpenLevel(int32_t row) {
  if (row < 0 || row >= int32_t(Groups.size())) return false;
  CurrentGroup = Groups[size_t(row)];
  // The old row number counted groups and means nothing among the forms.
  CurrentRow = 0;
  return true;
}

// The base class goes first, and a command it has set to 0 counts as done. Here, too, a handled
// command ends as 0, while an early return leaves it set for the caller.
void TZofGrid::DoCommand(uint16_t& command) {
  TDdeTableGrid::DoCommand(command);
  TUiObject* owner = GetOwnerWindow();
  bool changed = false;
  switch (command) {
    case 0: return;
    case CmdOpenRow:
      if (IsEmbedded()) return;  // the dialog takes the row as its choice
      [[fallthrough]];
    case CmdEditRow:
      if (TZofForm* form = RowForm(CurrentRow)) EditZofForm(owner, this, form, false, form->Kind);
      break;
    case CmdAddRow:
    // A new form takes the kind of the open group, or kind 0 from the group level.
    case CmdInsertRow: EditZofForm(owner, this, nullptr, true, LevelDepth > 0 ? CurrentGroup : 0); break;
    case CmdDeleteForm:
      if (LevelDepth == 0) {
        ShowErrorBox(owner, UiText(14495));
      } else if (TZofForm* form = RowForm(CurrentRow); form && AskYesNo(owner, UiText(14494), 0)) {
        ZofFormList->Free(form);
        changed = true;
      }
      break;
    // Leaves changed false, so receiving the notice does not post another one.
    case CmdZofListChanged: Refresh(); break;
    case CmdLawSupportContext: LawSupportGridCall(this); break;
    default: return;
  }
  if (changed) {
    // Every forms window reads the list again.
    ZofFormList->Changed = true;
    // Forms holds list positions, which a deletion can shift, so they are rebuilt before a row is
    // looked up again.
    Refresh();
    PostAppNotify(uint16_t(CmdZofListChanged));
  }
  command = 0;
}

bool TZofGrid::IsCommandEnabled(unsigned command) {
  switch (command) {
    // Stays on for an empty group too; DoCommand then finds no form and opens nothing.
    case CmdEditRow: return LevelDepth > 0;
    case CmdDeleteForm: return LevelDepth > 0 && RowCount() > 0;
    case CmdAddRow:
    case CmdInsertRow:  // Insert adds a form as the menu's command does
    case CmdZofListChanged: return true;
    case CmdLawSupportContext: return LawSupportGridAvailable();
    default: return IsReportCommandOn(command) || TDdeTableGrid::IsCommandEnabled(command);
  }
}

bool TZofGrid::CaptionChanged(const PStr& text) { return LawSupportPresentRef(text); }

TZofFrame::TZofFrame() : TTableFrame(nullptr, UiText(14490).c_str(), 0) {
  WindowKind = kZofWindowKind;
  HelpContext = kHelp;
}

TTableGrid* TZofFrame::CreateGrid(void*) { return new TZofGrid(this); }

TZofFrame* OpenZofList() {
  if (!UiApplication || !ZofFormList) return nullptr;
  if (auto frame = FindOpenFrame<TZofFrame>(kZofWindowKind)) {
    // The frame's parent is the MDI client window, which takes this message with the child's
    // handle in wParam.
    SendMessageA(GetParent(frame->Window), WM_MDIACTIVATE, WPARAM(frame->Window), 0);
    return frame;
  }
  return TTableFrame::Open(new TZofFrame());
}

namespace {

class TZofSelectFrame : public TTableFrame {
 public:
  explicit TZofSelectFrame(TUiDialog* dialog) : TTableFrame(dialog) {}
  TTableGrid* CreateGrid(void*) override {
    auto* grid = new TZofGrid(this);
    grid->HelpContext = 617;
    return grid;
  }
};

class TZofSelectDialog : public TSelectDialog {
 public:
  explicit TZofSelectDialog(TUiObject* owner) : TSelectDialog(owner, UiText(14490).c_str()) { HelpContext = 617; }
  TTableFrame* MakeTable(void*) override { return TTableFrame::Construct(new TZofSelectFrame(this), nullptr); }
};

}  // namespace

TTableFrame* RunZofForm() {
  if (!UiApplication || !ZofFormList) return nullptr;
  TUiObject* owner = UiApplication->MainWindow;
  auto* dialog = TSelectDialog::Construct(new TZofSelectDialog(owner), nullptr, true);
  if (!dialog) return nullptr;
  TUiHold hold(dialog);
  // The dialog may be destroyed while it runs, so hold is asked after RunDialog returns and before
  // the dialog is touched.
  bool chosen = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  TScetReportDef def;
  bool made = false;
  if (hold.Alive()) {
    auto* grid = dynamic_cast<TZofGrid*>(dialog->Table());
    // Cancelling, or confirming on a row without a form, leaves this null and no report opens.
    TZofForm* form = chosen && grid ? grid->RowForm(grid->CurrentRow) : nullptr;
    if (form) {
      // The definition is filled while the grid still exists to name the row; the dialog is freed
      // before the report window is created.
      MakeScetReportDef(form, def);
      made = true;
    }
    TUiObject::Free(dialog);
  }
  return made ? CreateScetReportWindow(def) : nullptr;
}

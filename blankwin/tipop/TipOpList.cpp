// The list dialog "Типовые Операции": definitions as a tree of groups taken
// from the parts of their names between ":".
#include <algorithm>
#include <memory>

#include "blankwin/tipop/TipOpFiles.h"
#include "blankwin/tipop/TipOpRun.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "tables/TRecordDialog.h"
#include "tables/TTableFrame.h"
#include "winframe/TUiControl.h"

namespace {

constexpr uint16_t kHelpList = 402, kTextTitle = 14016, kTextColumn = 14400, kTextManual = 22206;
constexpr int kColumnWidth = 60, kMinRows = 15, kManual = 7;

// "A: B :C" gives "A", "B" and "C". An empty name gives one empty part, so the result always has a
// first element.
std::vector<std::string> NameParts(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t colon = name.find(':', start);
    parts.push_back(trw::Trim(std::string_view(name).substr(start, colon == std::string::npos ? std::string::npos : colon - start)));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

// Rebuilding the text with " : " makes names typed as "A:B" and "A : B" fall into the same group.
std::string Joined(const std::vector<std::string>& parts, size_t n) {
  std::string s;
  for (size_t i = 0; i < n && i < parts.size(); ++i) s += (i ? " : " : "") + parts[i];
  return s;
}

struct TRow {
  std::string Text;
  // Index in the source list of the first definition that produced the row; the list must not
  // change while rows are in use.
  int32_t Position = 0;
  bool Group = false;
};

struct TListSource {
  // Not owned, and may be null, which gives no rows. An empty FileFilter lets the definitions of
  // every file through.
  TTipOpList* List;
  uint32_t Kinds;
  std::string FileFilter;
};

bool Passes(const TListSource& s, TTipOpDef* d) {
  if (!s.FileFilter.empty() && !SameFileName(d->FileText(), s.FileFilter)) return false;
  return (s.Kinds & (d->Kind == 0 ? kTipOpTakeOperations : kTipOpTakeDialogs)) != 0;
}

// The rows of a level: depth from 1, path the entered group's text.
std::vector<TRow> LevelRows(const TListSource& s, size_t depth, const std::string& path) {
  // With the names "A:B", "A:C" and "D", depth 1 gives the group "A" and the plain row "D"; depth
  // 2 with path "A" gives "A : B" and "A : C".
  std::vector<TRow> rows;
  for (int32_t i = 0; s.List && i < s.List->Count; ++i) {
    TTipOpDef* d = s.List->Def(i);
    if (!Passes(s, d)) continue;
    std::vector<std::string> parts = NameParts(d->NameText());
    std::string text = Joined(parts, depth);
    // The separator belongs to the prefix, so the group "Cash" does not take in "Cashier : X". A
    // name that ends at the group itself is left out too.
    if (depth >= 2 && text.rfind(path + " : ", 0) != 0) continue;
    // Rows are kept in this same order by inserting at the place found, which the binary search
    // depends on.
    auto at = std::lower_bound(rows.begin(), rows.end(), text, [](const TRow& r, const std::string& t) {
      return PStrCompare(PStr(r.Text).b, PStr(t).b) < 0;
    });
    if (at != rows.end() && at->Text == text) continue;
    rows.insert(at, TRow{text, i, parts.size() > depth});
  }
  return rows;
}

class TTipOpGrid;

// Remembers the path of a level while a deeper one is open; SaveLevelState creates it.
class TPathLevel : public TGridLevelPosition {
 public:
  std::string Path;
  TPathLevel(TTableGrid* grid, std::string path) : TGridLevelPosition(grid), Path(std::move(path)) {}
  void Restore(TTableGrid* grid) override;
};

class TTipOpGrid : public TTableGrid {
 public:
  TListSource Source;
  std::vector<TRow> Rows;
  std::string Path;

  TTipOpGrid(TUiObject* parent, const TListSource& source)
      : TTableGrid(parent, kGridVLines | kGridHLines | kGridRowMode | kGridLevels), Source(source) {
    Fill();
  }
  // The level depth counts the groups entered, so the top level, 0, shows depth 1.
  void Fill() { Rows = LevelRows(Source, size_t(GetLevelDepth()) + 1, Path); }
  int32_t RowCount() override { return int32_t(Rows.size()); }
  bool GetSettingsSection(PStr&) override { return false; }
  bool IsLevelRow(int32_t row) override { return row >= 0 && row < RowCount() && Rows[size_t(row)].Group; }
  TGridLevelPosition* SaveLevelState() override { return new TPathLevel(this, Path); }
  bool OpenLevel(int32_t row) override {
    if (!IsLevelRow(row)) return false;
    // The text is copied out before Fill replaces the rows. Fill asks for the level depth, so the
    // new level must already be counted when this is called.
    Path = Rows[size_t(row)].Text;
    Fill();
    Caption();
    return true;
  }
  void Caption() {
    std::string title = trw::UiText(kTextTitle) + (GetLevelDepth() >= 1 ? " / " + Path : "");
    if (auto* d = dynamic_cast<TUiDialog*>(GetOwnerWindow())) d->SetTitle(title.c_str());
  }
  TTaggedStrNode* GetRowCells(int32_t row) override {
    if (row == kHeaderRow)
      return NewTaggedStrNode(PStr(trw::UiText(kTextColumn)).b, int32_t(kColumnWidth | kCellStretch), nullptr);
    if (row < 0 || row >= RowCount()) return nullptr;
    const TRow& r = Rows[size_t(row)];
    return NewTaggedStrNode(PStr(r.Text).b, 0, nullptr);
  }
  void DoCommand(uint16_t& command) override {
    if (command == CmdOpenRow && HasCurrentRow()) {
      // The command is cleared and kept from the base class: a group row opens its level, any
      // other row confirms the dialog.
      command = 0;
      if (IsLevelRow(CurrentRow)) EnterLevel(CurrentRow);
      else ConfirmInDialog();
      return;
    }
    TTableGrid::DoCommand(command);
  }
  // Opens the groups of a path as far as they exist.
  void GoTo(const std::string& path) {
    std::vector<std::string> parts = NameParts(path);
    for (size_t depth = 1; depth <= parts.size(); ++depth) {
      // For "A : B : C" the rows are searched for "A", then "A : B", then the whole. Each
      // EnterLevel must have refilled the rows before the next turn; the first missing prefix
      // leaves the cursor on the last row found.
      std::string prefix = Joined(parts, depth);
      auto at = std::find_if(Rows.begin(), Rows.end(), [&](const TRow& r) { return r.Text == prefix; });
      if (at == Rows.end()) return;
      // EnterLevel replaces the rows and invalidates the iterator, so the row number and the group
      // flag are used before it.
      int32_t row = int32_t(at - Rows.begin());
      MoveTo(0, row);
      if (!at->Group) return;
      EnterLevel(row);
    }
  }
};

void TPathLevel::Restore(TTableGrid* grid) {
  auto* g = static_cast<TTipOpGrid*>(grid);
  g->Path = Path;
  // The level is left: one less deep than now.
  TListSource& s = g->Source;
  // Fill would use the depth that is not yet lowered. Leaving level 2 for level 1 needs the rows
  // of depth 2 under the saved path.
  g->Rows = LevelRows(s, size_t(std::max(g->GetLevelDepth() - 1, 0)) + 1, Path);
  // The rows of the level returned to are in place before the base class works on the grid.
  TGridLevelPosition::Restore(grid);
  std::string title = trw::UiText(kTextTitle) + (g->GetLevelDepth() - 1 >= 1 ? " / " + Path : "");
  if (auto* d = dynamic_cast<TUiDialog*>(g->GetOwnerWindow())) d->SetTitle(title.c_str());
}

class TTipOpFrame : public TTableFrame {
 public:
  TListSource Source;
  TTipOpFrame(TUiDialog* dialog, const TListSource& s) : TTableFrame(dialog), Source(s) {}
  TTableGrid* CreateGrid(void*) override { return new TTipOpGrid(this, Source); }
};

class TTipOpListDialog : public TSelectDialog {
 public:
  TListSource Source;
  std::string StartPath;
  int32_t Groups = 0;
  TTipOpListDialog(TUiObject* owner, const TListSource& s)
      : TSelectDialog(owner, trw::UiText(kTextTitle).c_str()), Source(s) {
    HelpContext = kHelpList;
    std::string previous;
    bool first = true;
    for (int32_t i = 0; s.List && i < s.List->Count; ++i) {
      TTipOpDef* d = s.List->Def(i);
      if (!Passes(s, d)) continue;
      std::string part = NameParts(d->NameText())[0];
      // Counts changes between neighbours in the sorted list, not distinct parts; the number only
      // sets the least height of the table.
      if (first || part != previous) ++Groups;
      previous = part;
      first = false;
    }
  }
  int32_t MinTableRows() override { return std::max(Groups, int32_t(kMinRows)); }
  TTableFrame* MakeTable(void*) override { return TTableFrame::Construct(new TTipOpFrame(this, Source), nullptr); }
  TTipOpGrid* Grid() { return static_cast<TTipOpGrid*>(Table()); }
  void AfterShow() override {
    TSelectDialog::AfterShow();
    // The path can be followed only now, when the grid exists and is shown.
    if (Grid() && !StartPath.empty()) Grid()->GoTo(StartPath);
  }
};

}  // namespace

int RunTipOpListDialog(TUiObject* owner, TTipOpList* list, uint32_t kinds, const std::string& fileFilter,
                       bool withManual, const std::string& path, std::string& rowText, int32_t& position) {
  // The answer is 1 with rowText and position set, the manual button's code, or 2 for Cancel and
  // failure. Position stays -1 unless a row was chosen.
  position = -1;
  auto* dialog = TSelectDialog::Construct(new TTipOpListDialog(owner, TListSource{list, kinds, fileFilter}), nullptr,
                                          false);
  if (!dialog) return 2;
  dialog->StartPath = path;
  dialog->AddStdButtons(0x80);
  dialog->AddButton("&Найти"_ru, CmdFind, 0);
  if (withManual) dialog->AddButton(trw::UiText(kTextManual).c_str(), kManual, TUiButton::kEndsDialog);
  dialog->AddStdButtons(0x100);
  TUiHold hold(dialog);
  int code = RunDialog(dialog, nullptr);
  // The dialog can be destroyed while it runs; then neither it nor its grid may be touched.
  if (!hold.Alive()) return 2;
  int result = code == IDOK ? 1 : code == kManual ? kManual : 2;
  TTipOpGrid* grid = dialog->Grid();
  if (result == 1 && grid && grid->HasCurrentRow() && grid->CurrentRow < grid->RowCount()) {
    // Text and position are copied before the dialog is freed, since the rows live in its grid.
    const TRow& r = grid->Rows[size_t(grid->CurrentRow)];
    rowText = r.Text;
    position = r.Position;
  } else if (result == 1) {
    // OK without a current row counts as Cancel.
    result = 2;
  }
  TUiObject::Free(dialog);
  return result;
}

// The definition answered still belongs to the list, so the caller must not free it; null means
// that nothing was chosen.
TTipOpDef* ChooseTipOpDef(TUiObject* owner, const std::string& fileFilter, TTipOpList* list) {
  if (!list) list = TipOpDefs;
  std::string row;
  int32_t position = -1;
  if (RunTipOpListDialog(owner, list, kTipOpBothKinds, fileFilter, false, "", row, position) != 1) return nullptr;
  return list && position >= 0 && position < list->Count ? list->Def(position) : nullptr;
}

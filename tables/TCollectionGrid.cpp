/*
 * Shows the items of a list supplied by the window as grid rows, finds the current record again by
 * its id, and runs the commands of list windows. Positions travel through ExchangeData to the
 * virtual SetPosition and GetPosition, so a descendant can exchange a record of another shape. A
 * level grid notes the current record's id after a refresh and looks its row up again before a
 * redraw. In the column list grid one word of flag bits decides which commands are enabled, what a
 * restored position starts and where a command goes.
 */
#include "tables/TCollectionGrid.h"

#include <cstring>

#include "database/TDbTable.h"
#include "winframe/TMenuExtension.h"
#include "winframe/TUiDialog.h"

//--- rows of an item list

TCollectionGrid::TCollectionGrid(TUiObject* parent, uint16_t options) : TDdeTableGrid(parent, options) {
  EnableExchange();
}

int32_t TCollectionGrid::RowCount() { return Collection ? Collection->Count : 0; }

// The pointer is the collection's own item, whatever the column and mode; the range check also
// covers the extra row for adding, which has no item behind it.
void* TCollectionGrid::GetItem(int32_t column, int32_t row, int32_t mode) {
  if (!Collection || row < 0 || row >= Collection->Count) return nullptr;
  return Collection->At(row);
}

// The collection is only referenced, so the window must keep it alive while the grid shows it. The
// refresh comes before the move so that the row is chosen among the new rows.
void TCollectionGrid::SetCollection(TItemList* collection, int32_t row) {
  Collection = collection;
  Refresh();
  MoveTo(0, row);
}

// Any direction but 1 and 2 moves nothing and only asks for the size. Position and size are both
// virtual and must be overridden together, or the caller's buffer will not fit.
uint16_t TCollectionGrid::ExchangeData(void* buffer, uint16_t direction) {
  if (direction == 1) GetPosition(buffer);
  if (direction == 2) SetPosition(buffer);
  return PositionSize();
}

void TCollectionGrid::SetPosition(const void* record) {
  TPosition p;
  memcpy(&p, record, sizeof p);
  SetCollection(p.Collection, p.Row);
}

void TCollectionGrid::GetPosition(void* record) {
  TPosition p{Collection, CurrentRow};
  memcpy(record, &p, sizeof p);
}

//--- levels that come back to their record

TRecordLevelPosition::TRecordLevelPosition(TLevelCollectionGrid* grid)
    : TGridLevelPosition(grid), RecordId(grid->RememberedId) {}

// The saved id is put back after the inherited restore, so it replaces whatever id that step may
// have left.
void TRecordLevelPosition::Restore(TTableGrid* grid) {
  TGridLevelPosition::Restore(grid);
  if (auto level = dynamic_cast<TLevelCollectionGrid*>(grid)) level->RememberedId = RecordId;
}

// Reads CurrentRow and not the row argument, because the inherited step may have moved the current
// row.
void TLevelCollectionGrid::AfterRefresh(int32_t column, int32_t row) {
  TCollectionGrid::AfterRefresh(column, row);
  RememberedId = GetRowRecordId(CurrentRow);
}

// Looks the record up by id, since rows inserted or deleted before it shift its row number: a
// record once at row 5 is found at row 6 after one insertion above it. The column stays as it was.
void TLevelCollectionGrid::BeforeRedraw() {
  if (RememberedId == -1) return;
  const int32_t row = FindRowOfRecordId(RememberedId);
  if (row < 0) {
    RememberedId = -1;  // deleted elsewhere: the row stays where the refresh clamped it
    return;
  }
  SetCurrentCell(CurrentColumn, row, true);
}

TGridLevelPosition* TLevelCollectionGrid::SaveLevelState() { return new TRecordLevelPosition(this); }

// The id belongs to the level being left, so it is forgotten even when the opening failed;
// otherwise the next redraw would search for it among other rows.
bool TLevelCollectionGrid::OpenLevel(int32_t row) {
  bool opened = TCollectionGrid::OpenLevel(row);
  RememberedId = -1;
  return opened;
}

// The record is deleted here after its id is read, so GetItem in mode 2 has to hand over a record
// that the caller owns.
int32_t TLevelCollectionGrid::GetRowRecordId(int32_t row) {
  if (DataUnavailable) return -1;
  auto record = static_cast<TDbRecord*>(GetItem(0, row, 2));
  if (!record) return -1;
  const int32_t id = GetRecordId(record);
  delete record;
  return id;
}

int32_t TLevelCollectionGrid::FindRowOfRecordId(int32_t id) {
  TDbTable* source = GetRecordSource();
  return source ? source->FindPosition(id) : -1;
}

//--- list columns and commands

TListColumn::TListColumn(const unsigned char* heading, int32_t id, int32_t reference)
    : Heading(NewHeapPStr(heading)), Id(id), Reference(reference) {}

TListColumn::~TListColumn() {
  DisposeHeapPStr(Heading);
  DisposeHeapPStr(Text1);
  DisposeHeapPStr(Text2);
  // The block is shared, so the column gives up its reference and does not delete it.
  ReleaseShared(Extra);
}

void TListColumn::SetTexts(const unsigned char* text1, const unsigned char* text2) {
  SetHeapPStr(Text1, text1);
  SetHeapPStr(Text2, text2);
}

TListCommand::TListCommand(uint16_t id, const unsigned char* caption, const unsigned char* action)
    : Id(id) {
  PStrFromHeap(caption, Caption);
  PStrFromHeap(action, Action);
}

TListCommandList::TListCommandList(uint16_t firstId, uint16_t limit)
    : FirstId(firstId), Limit(limit), Commands(new TItemList(5, 5)) {}

TListCommandList::~TListCommandList() { delete Commands; }

bool TListCommandList::Add(const unsigned char* caption, const unsigned char* action) {
  if (!Commands) return false;
  // The sum is made in unsigned, so it cannot wrap at 16 bits before the limit test. With first id
  // 47610 and limit 47615 six commands fit; the seventh would get 47616 and is refused.
  const unsigned id = unsigned(FirstId) + unsigned(Commands->Count);
  if (id > Limit) return false;
  auto command = new TListCommand(uint16_t(id), caption, action);
  if (Commands->Insert(command)) return true;
  // The list did not take the command, so it is still owned here.
  delete command;
  return false;
}

// When no command has the id, text keeps its former content.
bool TListCommandList::GetActionText(uint16_t id, std::string& text) {
  if (!Commands) return false;
  for (int32_t i = 0; i < Commands->Count; ++i) {
    auto c = static_cast<TListCommand*>(Commands->At(i));
    if (c->Id == id) {
      text = std::string(c->Action.View());
      return true;
    }
  }
  return false;
}

bool TListCommandList::AddButtons(TUiDialog* dialog) {
  if (!Commands || !dialog) return false;
  bool all = true;
  for (int32_t i = 0; i < Commands->Count; ++i) {
    auto c = static_cast<TListCommand*>(Commands->At(i));
    std::string caption(c->Caption.View());
    // AddButton stands before all in the condition, so the remaining buttons are still tried after
    // one has failed.
    all = dialog->AddButton(caption.c_str(), c->Id, 0) && all;
  }
  return all;
}

//--- the language's list grids

namespace {
// One value for the whole program, overwritten by each closing list that has the switch.
bool gKeptChooseMode = false;
void (*gLastEditColumnSink)(const std::string&) = nullptr;

uint16_t ListGridOptions(uint32_t flags) {
  uint16_t options = kGridVLines | kGridHLines;
  if (!(flags & kListCellMode)) options |= kGridRowMode;
  if (flags & kListAdd) options |= kGridNewRow;
  return options;
}
}  // namespace

bool KeptListChooseMode() { return gKeptChooseMode; }
void SetLastEditColumnSink(void (*sink)(const std::string& text)) { gLastEditColumnSink = sink; }

TColumnListGrid::TColumnListGrid(TUiObject* parent, uint32_t flags, TItemList* columns, TExtActionList* actionMenu,
                                 TListCommandList* commands)
    : TCollectionGrid(parent, ListGridOptions(flags)),
      Flags(flags),
      ListColumns(columns),
      ActionMenu(actionMenu),
      ListCommands(commands) {}

// A list without the switch leaves the kept mode alone, so it cannot overwrite the user's last
// choice.
void TColumnListGrid::Destruct() {
  if (Flags & kListChooseSwitch) gKeptChooseMode = (Flags & kListChooseMode) != 0;
  TCollectionGrid::Destruct();
}

TListColumn* TColumnListGrid::FindColumn(int32_t id) {
  if (!ListColumns) return nullptr;
  for (int32_t i = 0; i < ListColumns->Count; ++i) {
    auto c = static_cast<TListColumn*>(ListColumns->At(i));
    if (c && c->Id == id) return c;
  }
  return nullptr;
}

// The action menu sees the key first; a key it posts as a hotkey is finished with result 0 and
// never reaches the grid.
void TColumnListGrid::HandleKeyDown(TUiMessage& m) {
  if (ActionMenu && ActionMenu->PostHotkey(Window, m.WParam)) {
    m.Result = 0;
    return;
  }
  TCollectionGrid::HandleKeyDown(m);
}

void TColumnListGrid::HandleSysKeyDown(TUiMessage& m) {
  if (ActionMenu && ActionMenu->PostHotkey(Window, m.WParam)) {
    m.Result = 0;
    return;
  }
  TCollectionGrid::HandleSysKeyDown(m);
}

void TColumnListGrid::GetSearchStart(TGridSearchState& state) {
  TCollectionGrid::GetSearchStart(state);
  state.Column = SearchColumn;
}

void TColumnListGrid::SetPosition(const void* record) {
  int32_t row = 0;
  memcpy(&row, record, 4);
  // In cell mode the current column is kept; in row mode the move goes to column 0.
  MoveTo((Flags & kListCellMode) ? CurrentColumn : 0, row);
  if (!(Flags & kListKeepOwner)) {
    TUiObject* owner = GetOwnerWindow();
    const int32_t shown = OwnerListRows();
    // Scrolls one line on when the row is the last visible one or beyond: with TopRow 0 and 10
    // rows shown, row 9 gives 10 >= 10 and posts the scroll, row 8 does not.
    if (owner && owner->IsValid() && Window && shown > 0 && CurrentRow + 1 >= TopRow + shown)
      PostMessageA(Window, WM_VSCROLL, SB_LINEDOWN, 0);
  }
  if (!Window) return;
  // Posted, not sent, so the command runs only after this exchange has returned. A start flag
  // works only together with the flag of the ability itself.
  if ((Flags & kListStartAdd) && (Flags & kListAdd)) PostMessageA(Window, WM_COMMAND, CmdAddRow, 0);
  if ((Flags & kListStartChange) && (Flags & kListChange)) PostMessageA(Window, WM_COMMAND, CmdEditRow, 0);
  if ((Flags & kListStartDelete) && (Flags & kListDelete)) PostMessageA(Window, WM_COMMAND, CmdDeleteSelection, 0);
}

void TColumnListGrid::GetPosition(void* record) {
  // An empty list gives row -1.
  const int32_t row = Rows > 0 ? CurrentRow : -1;
  memcpy(record, &row, 4);
  if (Flags & kListCellMode) {
    std::string text;
    GetColumnValueText(CurrentColumn, text);
    if (gLastEditColumnSink) gLastEditColumnSink(text);
  }
}

bool TColumnListGrid::IsCommandEnabled(unsigned command) {
  if ((command >= kFirstUserActionCommand && command <= kLastUserActionCommand) ||
      (command >= kFirstListCommand && command <= kLastListCommand))
    return true;
  // The flag tests yield a masked bit, which the bool result turns into true for any nonzero
  // value.
  switch (command) {
    case CmdEditRow: return HasRealRow() && (Flags & kListChange);
    case CmdDeleteSelection: return HasRealRow() && (Flags & kListDelete);
    case CmdAddRow: return Flags & kListAdd;
    case CmdSelectAll:
    case CmdListMark: return Flags & kListMark;
    case CmdList175: return Flags & kListCommand175;
    case CmdList176: return Flags & kListCommand176;
    case CmdList177: return Flags & kListCommand177;
    case CmdListChooseMode:
      // The query also refreshes the menu's check mark, so the mark follows the flag without
      // separate code at the place that toggles it.
      if (TMenuExtension* menu = MenuExtension()) menu->CheckItem(CmdListChooseMode, Flags & kListChooseMode);
      return Flags & kListChooseSwitch;
    case CmdCut: return HasRealRow() && (Flags & kListDelete) && CanCut();
    case CmdPaste: return (Flags & kListAdd) && CanPaste();
    case 65310:
    case 65312:
    case 65313: return true;
  }
  return TCollectionGrid::IsCommandEnabled(command);
}

// The action may destroy the grid. The hold tells whether it still exists, and it must be asked
// before Window is read; the menu is attached again only to a living grid with a window.
template <class Action>
void TColumnListGrid::Detached(Action&& action) {
  TMenuExtension* menu = MenuExtension();
  if (menu) menu->Detach();
  TUiHold self(this);
  action();
  if (menu && self.Alive() && Window) menu->Attach();
}

// A command set to 0 counts as handled. Select all is taken before the inherited handler can see
// it.
void TColumnListGrid::DoCommand(uint16_t& command) {
  if (command == CmdSelectAll) {
    if (Flags & kListMark) Detached([&] { MarkRows(true); });
    command = 0;
    return;
  }
  // Kept apart because the inherited call may zero the command, as TDdeTableGrid does with
  // CmdCopy.
  const unsigned id = command;
  TCollectionGrid::DoCommand(command);
  if (command == 0) return;
  std::string action;
  switch (id) {
    case CmdEditRow: Detached([&] { EditRow(false); }); break;
    case CmdAddRow: Detached([&] { EditRow(true); }); break;
    case CmdOpenRow:
      // Outside choose mode opening a row confirms the dialog. In choose mode it chooses the row
      // if a column with id 8 exists, else edits it.
      if (!(Flags & kListChooseMode))
        ConfirmInDialog();
      else if (FindColumn(8))
        Detached([&] { ChooseRow(); });
      else
        Detached([&] { EditRow(false); });
      break;
    case CmdListMark:
      if (Flags & kListMark) Detached([&] { MarkRows(false); });
      break;
    case CmdListChooseMode:
      if (Flags & kListChooseSwitch) Flags ^= kListChooseMode;
      break;
    case CmdList175:
      if (Flags & kListCommand175) Detached([&] { RunCommand175(); });
      break;
    case CmdList176:
      if (Flags & kListCommand176) Detached([&] { RunCommand176(); });
      break;
    case CmdList177:
      if (Flags & kListCommand177) Detached([&] { RunCommand177(); });
      break;
    case CmdPaste: Detached([&] { PasteRows(); }); break;
    case CmdDeleteSelection: Detached([&] { DeleteRow(); }); break;
    default:
      // An id inside either range is finished even when no action text is found for it; only ids
      // outside both stay nonzero for the descendant.
      if (id >= kFirstUserActionCommand && id <= kLastUserActionCommand) {
        if (ActionMenu && ActionMenu->CommandOf(id, action)) Detached([&] { RunListCommand(action); });
      } else if (id >= kFirstListCommand && id <= kLastListCommand) {
        if (ListCommands && ListCommands->GetActionText(uint16_t(id), action)) Detached([&] { RunListCommand(action); });
      } else {
        return;  // the descendant's
      }
  }
  command = 0;
}

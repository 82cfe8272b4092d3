// Record dialogs: loading and saving the shown record around every move,
// the navigation buttons and keys, the selection dialog and the editor's dialog.
#include "tables/TRecordDialog.h"

#include <algorithm>

#include "core/Text1251.h"
#include "tables/TRecordEditor.h"
#include "tables/TTableFrame.h"
#include "tables/TTableGrid.h"

//--- TRecordNavDialog

TRecordNavDialog::TRecordNavDialog(TUiObject* parent, const char* title, uint8_t side, bool newRecord)
    : TUiDialog(parent, title, side), NewRecord(newRecord ? 1 : 0) {}

// The index fixes both caption and command: 0 gives "|<" with command 120, 3 gives ">|" with 123,
// the same order that Navigate takes as its direction. The button is three characters wide, so x =
// 10 with a CharWidth of 8 spans 10 to 34. A null dialog or an index outside 0 to 3 answers null,
// which BuildNavButtons treats as failure.
TUiButton* TRecordNavDialog::MakeNavButton(TUiDialog* dialog, int x, int y, int index) {
  static const char* const kCaptions[4] = {"|<", "<", ">", ">|"};
  if (!dialog || index < 0 || index > 3) return nullptr;
  RECT r{x, y, x + 3 * dialog->CharWidth, y + dialog->ButtonHeight()};
  return new TUiButton(dialog, r, kCaptions[index], -1, 0, uint16_t(CmdRecordFirst + index), 0);
}

bool TRecordNavDialog::BuildNavButtons() {
  if (NewRecord) return AddButton("С&ледующий"_ru, CmdRecordNextNew, 0) != nullptr;
  int x = 0, y = 0;
  for (int i = 0; i < 4; ++i) {
    TUiButton* b = MakeNavButton(this, x, y, i);
    if (!b || !PlaceInButtonRow(b)) return false;
    // The next position is read back from the button after PlaceInButtonRow, not computed from the
    // proposed one: a button placed at X 40 with W 24 puts the next at 64.
    x = b->X + b->W;
    // In a column of buttons the four still stand in one line.
    if (ButtonRowSide == 2) y = b->Y;
  }
  return true;
}

// A record that cannot be loaded turns the dialog into one for a new record, provided
// PrepareNewRecord succeeds; if both fail, NewRecord stays 0 and the answer is false. ReadOnly is
// cleared before each hook, so a flag set by a failed LoadRecord does not carry over to the new
// record.
bool TRecordNavDialog::LoadCurrent() {
  if (!HasTable()) return false;
  BusyChanged(true);
  BeginRefreshLock();
  bool loaded;
  if (NewRecord) {
    ReadOnly = 0;
    loaded = PrepareNewRecord();
  } else {
    ReadOnly = 0;
    loaded = LoadRecord();
    if (!loaded) {
      ReadOnly = 0;
      if (PrepareNewRecord()) {
        NewRecord = 1;
        loaded = true;
      }
    }
  }
  // Failed loads pass here too, so the refresh lock and the busy notice are undone whatever the
  // hooks answered.
  EndRefreshLock();
  BusyChanged(false);
  return loaded;
}

void TRecordNavDialog::UpdateCaption() {
  std::string text;
  GetCaption(NewRecord != 0, text);
  if (!text.empty()) SetTitle(text.c_str());
}

// The buttons are disabled while StoreRecord runs, so none of them can start another save or close
// the dialog meanwhile. They are enabled again after a failed store as well, which lets the user
// correct the record and retry.
bool TRecordNavDialog::SaveCurrent() {
  SetBusy(true);
  BeginRefreshLock();
  bool stored = StoreRecord();
  EndRefreshLock();
  SetBusy(false);
  return stored;
}

// A record that does not exist yet has no neighbours to move to, so both directions are closed
// whatever CanMove says.
bool TRecordNavDialog::CanNavigate(bool forward) { return !NewRecord && CanMove(forward); }

// Directions 0 and 1 count as backward, 2 and 3 as forward. Validation and saving must precede
// Move, because Move changes the current record; when either fails, neither Move nor LoadCurrent
// runs.
void TRecordNavDialog::Navigate(int direction) {
  if (!HasTable() || !CanNavigate(direction >= 2) || !ValidateInput()) return;
  // The hooks called while saving and loading may free this dialog, so hold must be asked before
  // members are touched again.
  TUiHold hold(this);
  if (SaveCurrent() && hold.Alive()) {
    Move(direction);
    // LoadCurrent chooses its branch by this flag, so it has to be 0 for LoadRecord to be tried;
    // it comes back as 1 if only PrepareNewRecord succeeds.
    NewRecord = 0;
    LoadCurrent();
  }
  if (!hold.Alive()) return;
  Refresh();
  UpdateCaption();
}

void TRecordNavDialog::AfterShow() {
  TUiDialog::AfterShow();
  LoadCurrent();
  // The caption comes after the load, since LoadCurrent may have changed NewRecord, which
  // GetCaption receives.
  UpdateCaption();
}

void TRecordNavDialog::SetBusy(bool busy) {
  // Ending the busy state enables all six commands regardless of their earlier state;
  // RefreshControls is what works out the states that fit the current record.
  for (int command : {IDOK, IDCANCEL, 120, 121, 122, 123}) EnableButton(command, !busy);
}

// On the first of several rows the forward pair is enabled and the backward pair disabled. For a
// new record CanNavigate answers false both ways, so all four are disabled.
void TRecordNavDialog::RefreshControls() {
  TUiDialog::RefreshControls();
  if (HasTable()) {
    bool forward = CanNavigate(true), backward = CanNavigate(false);
    EnableButton(CmdRecordNext, forward);
    EnableButton(CmdRecordLast, forward);
    EnableButton(CmdRecordPrevious, backward);
    EnableButton(CmdRecordFirst, backward);
  }
  EnableButton(IDOK, !ReadOnly);
}

// OK and the next-new button both save the shown record, so the second follows every change of the
// first, including those from SetBusy and RefreshControls.
void TRecordNavDialog::EnableButton(int command, bool enable) {
  TUiDialog::EnableButton(command, enable);
  if (command == IDOK) TUiDialog::EnableButton(CmdRecordNextNew, enable);
}

void TRecordNavDialog::HandleButton(int command) {
  TUiDialog::HandleButton(command);
  // Subtracting the first command turns 120 to 123 into directions 0 to 3: 122 calls Navigate(2).
  // The four constants must therefore stay consecutive and in this order.
  if (command >= CmdRecordFirst && command <= CmdRecordLast) {
    Navigate(command - CmdRecordFirst);
  } else if (command == CmdRecordNextNew) {
    TUiHold hold(this);
    // After a successful save the dialog stays open and PrepareNewRecord sets up another record,
    // with NewRecord left as it is. A failed validation or save skips the block, so the entered
    // data is kept.
    if (ValidateInput() && SaveCurrent() && hold.Alive()) {
      FocusFirst();
      BeginRefreshLock();
      ReadOnly = 0;
      PrepareNewRecord();
      EndRefreshLock();
      Refresh();
    }
  }
}

// The matching button is shown pressed while Navigate runs and released only if the dialog still
// exists. The key is consumed even when Navigate refuses to move; without a table it goes to the
// base class.
void TRecordNavDialog::HandleKeyDown(TUiMessage& m) {
  if (HasTable() && (m.WParam == VK_PRIOR || m.WParam == VK_NEXT)) {
    bool back = m.WParam == VK_PRIOR;
    int button = back ? CmdRecordPrevious : CmdRecordNext;
    TUiHold hold(this);
    SetButtonPressed(button, true);
    Navigate(back ? 1 : 2);
    if (hold.Alive()) SetButtonPressed(button, false);
    m.Result = 0;
    return;
  }
  TUiDialog::HandleKeyDown(m);
}

// Any code but IDCANCEL has to save first, and a failed validation or save returns without ending
// the dialog. Cancelling, or having no table, goes straight to the base class.
void TRecordNavDialog::EndModal(int code) {
  if (code != IDCANCEL && HasTable()) {
    TUiHold hold(this);
    if (!ValidateInput() || !SaveCurrent() || !hold.Alive()) return;
  }
  TUiDialog::EndModal(code);
}

//--- TTableRecordDialog

TTableRecordDialog::TTableRecordDialog(TUiObject* parent, const char* title, uint8_t side, bool newRecord,
                                       TTableGrid* table)
    : TRecordNavDialog(parent, title, side, newRecord), Table(table) {}

TTableRecordDialog::TTableRecordDialog(TUiObject* parent, const char* title, uint8_t side, bool newRecord,
                                       TTableGrid* table, int32_t minRows)
    : TRecordNavDialog(parent, title, side, newRecord), Table(table), MinEmbeddedRows(minRows) {}

bool TTableRecordDialog::BuildControls() { return BuildRecordControls() && (!Table || BuildNavButtons()); }

bool TTableRecordDialog::CanMove(bool forward) {
  if (!Table) return false;
  // Rows count from 0: with five rows, row 3 can move forward (4 < 5) and row 4 cannot. An empty
  // table at row 0 gives 1 < 0 and 0 > 0, so both directions are closed.
  return forward ? Table->CurrentRow + 1 < Table->RowCount() : Table->CurrentRow > 0;
}

void TTableRecordDialog::Move(int direction) {
  if (!Table) return;
  switch (direction) {
    case 0: Table->MoveTo(Table->CurrentColumn, 0); break;
    case 1: Table->MoveCellBy(0, -1); break;
    case 2: Table->MoveCellBy(0, 1); break;
    // An empty table would give row -1 here; the max turns it into 0.
    case 3: Table->MoveTo(Table->CurrentColumn, std::max(0, Table->RowCount() - 1)); break;
  }
}

void TTableRecordDialog::PlaceEmbedded(TTableFrame* control, int column, int32_t minRows, const char* label,
                                       int row) {
  if (control) {
    // The larger minimum wins: 5 requested with MinEmbeddedRows 8 asks for a size of 8 rows.
    int32_t rows = std::max(minRows, MinEmbeddedRows);
    SIZE size = control->GetEmbeddedSize(rows);
    RECT cell = CellRect(column, row, 1, 1, false);
    control->X = cell.left;
    control->Y = cell.top;
    // The table is cut so that the dialog around it still fits the screen. With a screen width of
    // 1920, X 100, CharWidth 8 and a frame of 3, the limit is 1920 - 100 - 16 - 6 = 1798.
    int32_t maxW = GetSystemMetrics(SM_CXFULLSCREEN) - control->X - 2 * CharWidth - 2 * GetSystemMetrics(SM_CXDLGFRAME);
    int32_t maxH = GetSystemMetrics(SM_CYFULLSCREEN) - control->Y - CharHeight - GetSystemMetrics(SM_CYCAPTION) -
                   2 * GetSystemMetrics(SM_CYDLGFRAME);
    control->W = std::max<int32_t>(0, std::min<int32_t>(size.cx, maxW));
    control->H = std::max<int32_t>(0, std::min<int32_t>(size.cy, maxH));
    Embedded = control;
    AddControlEx(control, label, false, 0, true);
  }
  DisableEnterAdvance();
}

void TTableRecordDialog::RefreshTable() {
  if (Table && Table->IsValid() && Table->IsEmbedded()) Table->Refresh();
}

//--- TSelectDialog

TSelectDialog::TSelectDialog(TUiObject* parent, const char* title)
    : TUiDialog(parent, "TRSELDIALOG", 30, 5, title, 1) {}

// A false answer makes Construct free the dialog, so the failing paths clean up nothing
// themselves.
bool TSelectDialog::Build(void* makerArgument, bool withFind) {
  TableFrame = MakeTable(makerArgument);
  if (!TableFrame) return false;
  int32_t rows = std::max<int32_t>(MinTableRows(), 5);
  SIZE size = TableFrame->GetEmbeddedSize(rows);
  RECT cell = CellRect(1, 1, 1, 1, false);
  TableFrame->X = cell.left;
  TableFrame->Y = cell.top;
  TableFrame->W = size.cx;
  TableFrame->H = size.cy;
  // The clamp works on the position and size just set, and must come before ExtendToFit so that
  // the dialog grows to the clamped size.
  ClampToWorkArea(TableFrame);
  AssignControlId(TableFrame);
  ExtendToFit(TableFrame, true);
  DisableEnterAdvance();
  if (!withFind) return true;
  return AddStdButtons(0x0080 | 0x0100) && AddButton("&Найти"_ru, CmdFind, 0);
}

TTableGrid* TSelectDialog::Table() const { return TableFrame ? TableFrame->Grid : nullptr; }

bool TSelectDialog::QueryClose() {
  if (!TUiDialog::QueryClose()) return false;
  TTableGrid* table = Table();
  // The row is activated only once the base class agrees to close, and a row the table refuses
  // keeps the dialog open.
  return table && table->ActivateRow();
}

void TSelectDialog::HandleButton(int command) {
  TUiDialog::HandleButton(command);
  // Commands that end the dialog are not passed on. SendMessageA returns only after the table's
  // window has handled the command.
  if (command != 0 && !IsDialogEndCommand(command) && TableFrame && TableFrame->Window)
    SendMessageA(TableFrame->Window, WM_COMMAND, WPARAM(command), 0);
}

//--- TRecordDialog

TRecordDialog::TRecordDialog(TUiObject* parent, const char* title, uint8_t side, bool newRecord, TTableGrid* table,
                             TRecordEditor* editor)
    : TTableRecordDialog(parent, title, side, newRecord, table), Editor(editor) {
  // Linking back during construction lets the editor's BuildControls, which InitFields runs next,
  // find its dialog already.
  if (Editor) Editor->Dialog = this;
}

// Freeing the dialog frees its editor, and the other way round; each tells
// the other first, so neither is freed twice.
void TRecordDialog::Destruct() {
  if (TRecordEditor* editor = Editor) {
    Editor = nullptr;
    // The editor's destructor frees a dialog it still points to, which would re-enter this method,
    // so the link is cut before the delete.
    editor->Dialog = nullptr;
    editor->DestructFields();
    delete editor;
  }
  TTableRecordDialog::Destruct();
}

// The editor's default calls BaseQueryClose, which names the TTableRecordDialog version
// explicitly. Calling the virtual method from there instead would come back here and recurse
// without end; the same holds for the forwarding methods below.
bool TRecordDialog::QueryClose() { return Editor ? Editor->QueryClose() : BaseQueryClose(); }

void TRecordDialog::EndModal(int code) {
  if (Editor) Editor->EndModal(code); else BaseEndModal(code);
}

bool TRecordDialog::BuildRecordControls() { return Editor ? Editor->BuildControls() : BaseBuildControls(); }

void TRecordDialog::AfterShow() {
  if (Editor) Editor->AfterShow(); else BaseAfterShow();
}

void TRecordDialog::RefreshControls() {
  if (Editor) Editor->RefreshControls(); else BaseRefreshControls();
}

void TRecordDialog::HandleButton(int command) {
  if (Editor) Editor->HandleButton(unsigned(command)); else BaseHandleButton(command);
}

void TRecordDialog::LoadFromBuffer(void* buffer) {
  if (Editor) Editor->LoadFromBuffer(buffer); else BaseLoadFromBuffer(buffer);
}

void TRecordDialog::StoreToBuffer(void* buffer) {
  if (Editor) Editor->StoreToBuffer(buffer); else BaseStoreToBuffer(buffer);
}

bool TRecordDialog::PrepareNewRecord() { return Editor ? Editor->PrepareNewRecord() : BasePrepareNewRecord(); }
bool TRecordDialog::LoadRecord() { return Editor ? Editor->LoadRecord() : BaseLoadRecord(); }
bool TRecordDialog::StoreRecord() { return Editor ? Editor->StoreRecord() : BaseStoreRecord(); }
bool TRecordDialog::CanMove(bool forward) { return Editor ? Editor->CanMove(forward) : BaseCanMove(forward); }

void TRecordDialog::Move(int direction) {
  if (Editor) Editor->Move(direction); else BaseMove(direction);
}

void TRecordDialog::GetCaption(bool newRecord, std::string& text) {
  if (Editor) Editor->GetCaption(newRecord, text); else BaseGetCaption(newRecord, text);
}

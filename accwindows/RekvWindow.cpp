/*
 * Shows a table of named values in an MDI window and lets the user add, change, delete, read in
 * and write out its rows. One flag, handed from the opening function to the frame, the grid and
 * the dialog, picks OprDb or RekvDb together with the matching texts, hooks and window kind. An
 * edit command goes through EditRow, which turns to a hook if there is one, else to typing in the
 * row, else to the dialog. Typing in the row and the dialog both end in CommitRekvRow, which
 * checks and saves. A record got from GetItem belongs to the caller, who must free it or pass it
 * on.
 */
#include "accwindows/RekvWindow.h"

#include <algorithm>
#include <memory>

#include "accounting/Rekv.h"
#include "accounting/RekvFiles.h"
#include "blankwin/AppHooks.h"
#include "core/MessageBox.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "accounting/opening/OpenDatabase.h"
#include "accwindows/HozOpInRow.h"
#include "tables/TCellValue.h"
#include "tables/TRecordEditor.h"
#include "winframe/TUiMdiClient.h"
#include "winframe/FileDialog.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiValueBox.h"

using trw::UiText;

namespace {

// The grid answers kCmdRecount by posting kCmdRefreshShared to the main window.
constexpr unsigned kCmdRefreshShared = 193, kCmdRecount = 50011;

// Before a file is read or written every document window is minimised.
void MinimizeChildren() {
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  // The cast of a null pointer gives null, so without a main window or an MDI client nothing
  // happens.
  if (auto client = dynamic_cast<TUiMdiClient*>(main ? main->ClientWindow() : nullptr)) client->MinimizeAll();
}

// A HeapPStr holds its length in byte 0 and the characters after it: the bytes 3, A, B, C give
// "ABC". Null reads as an empty string, which lets CommitRekvRow store empty texts as null.
std::string Text(HeapPStr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string(); }
std::string Quoted(HeapPStr name) { return "\"" + Text(name) + "\""; }

// The tag carries a column's width and flags in the header row; data cells and status texts pass
// 0. The chain may start as null, since it is taken by reference.
void Add(TTaggedStrNode*& chain, const std::string& text, uint32_t tag) {
  ListAppend(chain, NewTaggedStrNode(PStr(text), int32_t(tag), nullptr));
}

// The result is null when no hook is set for the id, so callers test it before use.
const TAppHook* Hook(bool definitions, int rekv, int macro) { return GetAppHook(definitions ? macro : rekv); }

// The open window of a kind, brought forward; nil when none.
TRekvFrame* FindRekvWindow(uint16_t kind) {
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  TUiObject* client = main ? main->ClientWindow() : nullptr;
  if (!client || !client->Window) return nullptr;
  // Each child is asked for its kind by message first, and the cast then confirms that the object
  // behind the handle is a TRekvFrame. A child of another kind is passed over.
  for (HWND child = GetWindow(client->Window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (SendMessageA(child, WmUiGetWindowKind, 0, 0) == kind)
      if (auto frame = dynamic_cast<TRekvFrame*>(ObjectFromHandle(child))) return frame;
  return nullptr;
}

// Keeps one window per table: an open one is activated, and a new frame is made when the search
// finds none. Null comes back when the table is not open.
TRekvFrame* OpenKind(bool definitions) {
  if (!UiApplication || !(definitions ? static_cast<TRekvTable*>(OprDb) : RekvDb)) return nullptr;
  if (TRekvFrame* open = FindRekvWindow(definitions ? kOprWindowKind : kRekvWindowKind)) {
    if (IsIconic(open->Window)) ShowWindow(open->Window, SW_RESTORE);
    // WM_MDIACTIVATE must go to the MDI client, which is the parent of the child window, with the
    // child's handle in wParam.
    SendMessageA(GetParent(open->Window), WM_MDIACTIVATE, WPARAM(open->Window), 0);
    return open;
  }
  return TTableFrame::Open(new TRekvFrame(definitions));
}

TFilterNode* Filters(bool definitions) {
  return AddFileFilter(UiText(definitions ? 16029 : 16030), definitions ? "OPR" : "REK", nullptr);
}

}  // namespace

//--- TRekvGrid

TRekvGrid::TRekvGrid(TUiObject* parent, bool definitions)
    : TLevelCollectionGrid(parent, kGridVLines | kGridHLines | kGridRowMode | kGridBlocks), Definitions(definitions) {
  HelpContext = definitions ? 705 : 706;
}

// The global is read afresh at each call and may be null, so callers check the result. The cast
// gives both branches one type.
TRekvTable* TRekvGrid::Table() const { return Definitions ? static_cast<TRekvTable*>(OprDb) : RekvDb; }

bool TRekvGrid::GetSettingsSection(PStr& section) {
  section = PStr(Definitions ? "OprTable" : "RekvTable");
  return true;
}

// A new row being typed counts before it is stored.
int32_t TRekvGrid::RowCount() {
  // With 12 stored rows and a new one being typed the count is 13, so the grid has a place for the
  // row before the table does.
  int32_t stored = Table() && GetMainCursor(Table()) ? int32_t(GetRecordCount(Table())) : 0;
  return stored + (Controller && Controller->IsInsertingRow() ? 1 : 0);
}

TDbTable* TRekvGrid::GetRecordSource() { return Table(); }

// The row is checked against the stored count, not RowCount, so with 12 stored rows index 12 gives
// null and its cells come out empty. Column and mode play no part. The record returned is the
// caller's to delete.
void* TRekvGrid::GetItem(int32_t, int32_t row, int32_t) {
  if (!Table() || row < 0 || row >= int32_t(GetRecordCount(Table()))) return nullptr;
  return GetRecordAt(Table(), row, 0);
}

// The name and value columns as wide as their widest text (the value at most 40).
bool TRekvGrid::OpenData() {
  if (!Table()) return false;
  RereadCursors(Table());
  // Starting from the heading lengths keeps the headings readable when the table is empty or its
  // texts are short.
  NameWidth = int32_t(UiText(14401).size());
  ValueWidth = int32_t(UiText(14539).size());
  ForEachRecord(Table(), [&](TDbRecord* r) {
    auto* rec = static_cast<TRekvRec*>(r);
    NameWidth = std::max(NameWidth, int32_t(Text(rec->Name).size()));
    ValueWidth = std::max(ValueWidth, int32_t(Text(rec->Value).size()));
    return false;
  });
  // One is added after the cap: a longest name of 9 characters gives 10, and a longest value of
  // 120 gives 41. Both widths must be set before the base class opens the data, because the header
  // cells made in GetRowCells use them.
  NameWidth = std::min(NameWidth, 15) + 1;
  ValueWidth = std::min(ValueWidth, 40) + 1;
  return TLevelCollectionGrid::OpenData();
}

// The caller gets a chain of three cells, with widths and alignment in the header row alone. A row
// without a record still gets three empty cells, so the columns stay in step.
TTaggedStrNode* TRekvGrid::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  if (row == kHeaderRow) {
    Add(chain, UiText(14401), uint32_t(NameWidth) | kCellCentre);
    Add(chain, UiText(14539), uint32_t(ValueWidth) | kCellCentre);
    Add(chain, UiText(14540), 40 | kCellCentre | kCellStretch);
    return chain;
  }
  // The record is needed just while its texts are copied into the chain, and is freed on return.
  std::unique_ptr<TDbRecord> record(static_cast<TDbRecord*>(GetItem(0, row, 0)));
  auto rec = dynamic_cast<TRekvRec*>(record.get());
  Add(chain, rec ? Text(rec->Name) : std::string(), 0);
  Add(chain, rec ? Text(rec->Value) : std::string(), 0);
  Add(chain, rec ? Text(rec->Comment) : std::string(), 0);
  return chain;
}

void TRekvGrid::AddStatusTexts(TTaggedStrNode*& chain) {
  std::unique_ptr<TDbRecord> record(static_cast<TDbRecord*>(GetItem(0, CurrentRow, 0)));
  auto rec = dynamic_cast<TRekvRec*>(record.get());
  // The current row's comment goes ahead of the base class's texts. Without a current record an
  // empty text takes its place, so the later ones keep their positions.
  Add(chain, rec ? Text(rec->Comment) : std::string(), 0);
  TLevelCollectionGrid::AddStatusTexts(chain);
}

bool TRekvGrid::IsCommandEnabled(unsigned command) {
  switch (command) {
    // The edit commands stay on in an empty table too, since EditRow turns them into adding a row
    // when there is no current one.
    case CmdEditRow:
    case CmdAddRow:
    case CmdInsertRow:
    case CmdOpenRow:
    case CmdReadTableFile:
    case CmdWriteTableFile: return true;
    case CmdDeleteSelection: return CanCopy() && HasCurrentRow();
    case kCmdRecount: return AnyTableChanged();
  }
  return TLevelCollectionGrid::IsCommandEnabled(command);
}

// Setting command to 0 marks it as handled. The default branch returns before that, so the base
// class's answer is left as it is.
void TRekvGrid::DoCommand(uint16_t& command) {
  switch (command) {
    case CmdEditRow:
    case CmdAddRow:
    case CmdInsertRow:
    case CmdOpenRow: EditRow(command); break;
    case CmdDeleteSelection: DeleteRow(); break;
    case CmdReadTableFile:
      MinimizeChildren();
      ImportRekvFile(this, Definitions);
      break;
    case CmdWriteTableFile:
      MinimizeChildren();
      ExportRekvFile(this, Definitions);
      break;
    case CmdRekvChanged: Refresh(); break;
    case kCmdRecount:
      if (UiApplication && UiApplication->MainWindow)
        PostMessageA(UiApplication->MainWindow->Window, WM_COMMAND, kCmdRefreshShared, 0);
      break;
    default: TLevelCollectionGrid::DoCommand(command); return;
  }
  command = 0;
}

bool TRekvGrid::InPlaceAllowed() const {
  return RowEditAllowed(Definitions ? kNoRowEditDefinitions : kNoRowEditRequisites);
}

// A hook that answers true has done the work; one that answers false opens
// the program's dialog at once. Without a hook the row is typed in place
// when the settings allow it (a new row at the end for F7, at the current
// row for Insert).
void TRekvGrid::EditRow(unsigned command) {
  if (!Table()) return;
  // Without a current row every edit command adds one. CmdOpenRow on a stored row therefore leads
  // to the value dialog, and in an empty table to the full one.
  const bool add = command == CmdAddRow || command == CmdInsertRow || !HasCurrentRow();
  const bool valueOnly = command == CmdOpenRow && !add;
  const TAppHook* hook = add ? Hook(Definitions, ahAddRekvDlg, ahAddMacroDlg)
                             : Hook(Definitions, ahEditRekvDlg, ahEditMacroDlg);
  // Once a hook is set, typing in the row is not tried: either the hook did the work or the dialog
  // opens.
  if (hook) {
    bool done;
    if (add) {
      done = AskAppHook(this, hook);
    } else {
      std::unique_ptr<TDbRecord> r(static_cast<TDbRecord*>(GetItem(0, CurrentRow, 0)));
      auto rec = dynamic_cast<TRekvRec*>(r.get());
      // A record that can't be read counts as not done. RunEditDialog then finds no record either
      // and goes over to adding.
      done = rec && AskAppHookArg(this, hook, Quoted(rec->Name));
    }
    if (!done) RunEditDialog(add, valueOnly);
    return;
  }
  if (InPlaceAllowed()) {
    // The controller is made at the first edit and kept for later ones. If it can't begin the
    // edit, control falls through to the dialog below.
    if (!Controller) Controller = std::make_unique<TRekvEditController>(this);
    // A new row starts at its name; a stored one at its value.
    if (Controller->BeginEdit(add ? 0 : -1, -1, add, add && command != CmdInsertRow)) return;
  }
  RunEditDialog(add, valueOnly);
}

void TRekvGrid::RunEditDialog(bool add, bool valueOnly) {
  if (!Table()) return;
  std::unique_ptr<TRekvRec> record;
  if (!add) {
    std::unique_ptr<TDbRecord> r(static_cast<TDbRecord*>(GetItem(0, CurrentRow, 0)));
    if (auto rec = dynamic_cast<TRekvRec*>(r.get())) {
      // The cast pointer takes over the same object, so the first owner must let go or the record
      // would be deleted twice.
      r.release();
      record.reset(rec);
    } else {
      add = true;
    }
  }
  if (add) {
    // A new row needs a name, and the value dialog has no field for one.
    valueOnly = false;
    record.reset(NewRekvRec(PStr().b, Definitions ? kTypeDefinition : kTypeRequisite));
  }
  if (!record) return;
  // A stored row that can't be locked is still shown, but its fields can't be changed and Ok
  // stores nothing. A new row has no lock to take.
  bool readOnly = !add && !LockRecordOrReport(record.get(), this, 0);
  // From here the dialog owns the record and deletes it in Destruct.
  auto* dialog = NewUiDialog<TRekvEditDialog>(this, record.release(), Definitions, add, valueOnly);
  if (!dialog) return;
  // This must be set before the dialog runs, because AfterShow reads it when it fills the fields.
  dialog->ReadOnly = readOnly;
  RunDialog(dialog, nullptr);
  TUiObject::Free(dialog);
  if (Window) SetFocus(Window);
}

// Deleting passes several gates in order: the dialog hook, the user's answer and the edit lock.
// The row goes from the table once all of them have let it through.
void TRekvGrid::DeleteRow() {
  std::unique_ptr<TDbRecord> r(HasCurrentRow() ? static_cast<TDbRecord*>(GetItem(0, CurrentRow, 0)) : nullptr);
  auto rec = dynamic_cast<TRekvRec*>(r.get());
  if (!rec) return;
  // This hook can stop the deletion by answering false. The one called after the confirmation is
  // told the name, and its answer is not looked at.
  if (const TAppHook* h = Hook(Definitions, ahDelRekvDlg, ahDelMacroDlg); h && !AskAppHookArg(this, h, Quoted(rec->Name)))
    return;
  if (!AskYesNo(this, UiText(Definitions ? 14542 : 14541) + " " + Text(rec->Name), kMbConfirm)) return;
  if (const TAppHook* h = Hook(Definitions, ahDelRekv, ahDelMacro)) CallAppHookArg(this, h, Quoted(rec->Name));
  if (!LockRecordOrReport(rec, this, 1)) return;
  Table()->Delete(rec, true);
}

//--- TRekvEditDialog

TRekvEditDialog::TRekvEditDialog(TUiObject* parent, TRekvRec* record, bool definitions, bool adding, bool valueOnly)
    : TUiDialog(parent,
                UiText(definitions ? (adding ? 14546 : 14545) : (adding ? 14544 : 14543)).c_str(), 1),
      Record(record), Definitions(definitions), Adding(adding), ValueOnly(valueOnly) {
  HelpContext = definitions ? 2005 : 2006;
}

void TRekvEditDialog::Destruct() {
  delete Record;
  Record = nullptr;
  TUiDialog::Destruct();
}

bool TRekvEditDialog::BuildControls() {
  // The value form shows name and comment as fixed text and leaves NameInput and CommentInput
  // null. AfterShow and Commit take null to mean that the field can't be edited here.
  if (ValueOnly) {
    auto* name = TUiValueBox::Construct(this, Text(Record->Name).c_str(), 2, 1, 15);
    auto* comment = TUiValueBox::Construct(this, Text(Record->Comment).c_str(), 2, 2, 40);
    ValueInput = TUiInputLine::Construct(this, 2, 3, 50, 1, 250);
    return AddControl(name, UiText(14406).c_str()) && AddControl(comment, UiText(14548).c_str()) &&
           AddControl(ValueInput, UiText(14547).c_str()) && AddStdButtons(0x40 | 0x100);
  }
  NameInput = TUiInputLine::Construct(this, 2, 1, 15, 1, 15);
  CommentInput = TUiInputLine::Construct(this, 2, 2, 40, 1, 40);
  // The last arguments, 15 for the name, 40 for the comment and 250 for the value, are the same as
  // those of the cells in TRekvRowEditor. Change them together.
  ValueInput = TUiInputLine::Construct(this, 2, 3, 50, 1, 250);
  return AddControl(NameInput, UiText(14406).c_str()) && AddControl(CommentInput, UiText(14548).c_str()) &&
         AddControl(ValueInput, UiText(14547).c_str()) && AddStdButtons(0x40 | 0x100);
}

void TRekvEditDialog::AfterShow() {
  if (NameInput) NameInput->SetText(PStr(Text(Record->Name)));
  if (CommentInput) CommentInput->SetText(PStr(Text(Record->Comment)));
  ValueInput->SetText(PStr(Text(Record->Value)));
  if (ReadOnly) {
    for (TUiInputLine* f : {NameInput, CommentInput, ValueInput})
      if (f && f->Window) SendMessageA(f->Window, EM_SETREADONLY, TRUE, 0);
  }
}

void TRekvEditDialog::Ok(TUiMessage& m) {
  // A read-only dialog closes without a commit, as its record is not locked.
  if (!ReadOnly && !Commit()) return;
  TUiDialog::Ok(m);
}

// False keeps the dialog open.
bool TRekvEditDialog::Commit() {
  // Fields the form doesn't offer are taken from the record, so the comparison in CommitRekvRow
  // sees no difference in them.
  PStr name, comment, value;
  if (NameInput) NameInput->GetText(name);
  else name = PStr(Text(Record->Name));
  if (CommentInput) CommentInput->GetText(comment);
  else comment = PStr(Text(Record->Comment));
  ValueInput->GetText(value);
  // Unchanged and Declined close the dialog just as Stored does; Refused alone holds it open.
  return CommitRekvRow(this, Definitions, Record, Adding, std::string(name.View()), std::string(value.View()),
                       std::string(comment.View())) != TRekvCommit::Refused;
}

TRekvCommit CommitRekvRow(TUiObject* owner, bool definitions, TRekvRec* record, bool adding, std::string name,
                          const std::string& value, const std::string& comment) {
  TRekvTable* table = definitions ? static_cast<TRekvTable*>(OprDb) : RekvDb;
  if (!table || !record) return TRekvCommit::Unchanged;
  // "  AB " becomes "AB". For a name of blanks the search gives npos, so the first erase empties
  // it, and the second starts at npos + 1, which is 0, and is harmless. Value and comment keep
  // their blanks.
  name.erase(0, name.find_first_not_of(' '));
  name.erase(name.find_last_not_of(' ') + 1);
  if (name.empty()) {
    ShowErrorBox(owner, UiText(15075));
    return TRekvCommit::Refused;
  }
  // The comparison uses the trimmed name, so blanks typed around a stored name don't count as a
  // change.
  bool changed = name != Text(record->Name) || value != Text(record->Value) || comment != Text(record->Comment);
  if (adding) {
    // The lookup hands back a value that the caller must delete; all that matters here is whether
    // the name was found.
    TTypedValue* existing = nullptr;
    bool exists = FindRekvOrOpr(PStr(name).b, existing);
    delete existing;
    if (exists) {
      std::string text = UiText(definitions ? 15112 : 15111) + " " + name + " " + UiText(15113);
      // The question comes before anything is touched, so declining leaves the old row in place.
      if (!AskYesNo(owner, text, kMbConfirm)) return TRekvCommit::Declined;
      DeleteRekvOpr(PStr(name).b, definitions ? 1 : 0);
    }
  }
  if (!changed) return TRekvCommit::Unchanged;
  SetHeapPStr(record->Name, PStr(name).b);
  // An empty value or comment is stored as null. Text turns null back into an empty string, so the
  // next comparison finds them equal.
  SetHeapPStr(record->Value, value.empty() ? nullptr : PStr(value).b);
  SetHeapPStr(record->Comment, comment.empty() ? nullptr : PStr(comment).b);
  if (!SaveRecord(table, record)) return TRekvCommit::Refused;
  // The hook runs after the save has succeeded and gets the name as stored. Which one depends on
  // the table and on whether the row is new.
  int hook = adding ? (definitions ? ahAddMacro : ahAddRekv) : (definitions ? ahModMacro : ahModRekv);
  if (const TAppHook* h = GetAppHook(hook)) CallAppHookArg(owner, h, Quoted(record->Name));
  return TRekvCommit::Stored;
}

//--- TRekvEditController

namespace {

// These follow the order in which GetRowCells adds its cells; moving a column there means changing
// them here.
constexpr int32_t kNameColumn = 0, kValueColumn = 1, kCommentColumn = 2;
enum : int32_t { fName = 0, fValue = 1, fComment = 2 };

// The row's record, read with its edit lock (held elsewhere: shown only); a
// new row starts empty. The lock goes with the record.
class TRekvRowEditor : public TRowRecordEditor {
 public:
  explicit TRekvRowEditor(TRekvEditController* owner) : TRowRecordEditor(owner, false, nullptr), grid_(owner->Grid) {}

  bool BuildInPlace() override {
    Fields[fName] = new TCodeCellValue(kNameColumn, -1, 15);
    Fields[fValue] = new TTextCellValue(kValueColumn, -1, 250);
    Fields[fComment] = new TTextCellValue(kCommentColumn, -1, 40);
    return true;
  }

  bool LoadRecord() override {
    // The controller tells a new row from a stored one, which is why PrepareNewRecord can share
    // this method.
    adding_ = Owner->IsInsertingRow();
    if (adding_) {
      record_.reset(NewRekvRec(PStr().b, grid_->Definitions ? kTypeDefinition : kTypeRequisite));
    } else {
      std::unique_ptr<TDbRecord> r(static_cast<TDbRecord*>(grid_->GetItem(0, Owner->Row(), 0)));
      auto rec = dynamic_cast<TRekvRec*>(r.get());
      if (!rec) return false;
      r.release();
      record_.reset(rec);
      // Without the lock the row is shown with its value field off, and StoreRecord does nothing.
      readOnly_ = !LockRecordOrReport(record_.get(), grid_, 0);
    }
    if (!record_) return false;
    Fields[fName]->SetValue(PStr(Text(record_->Name)).b);
    Fields[fValue]->SetValue(PStr(Text(record_->Value)).b);
    Fields[fComment]->SetValue(PStr(Text(record_->Comment)).b);
    Fields[fValue]->Enabled = !readOnly_;
    // Name and comment can be typed in a new row alone; a stored row offers its value.
    Fields[fName]->Enabled = Fields[fComment]->Enabled = adding_;
    return true;
  }

  bool PrepareNewRecord() override { return LoadRecord(); }

  bool StoreRecord() override {
    // Having nothing to store counts as success, so a read-only row can be left.
    if (!record_ || readOnly_) return true;
    PStr name, value, comment;
    Fields[fName]->GetValue(name.b);
    Fields[fValue]->GetValue(value.b);
    Fields[fComment]->GetValue(comment.b);
    TRekvCommit done = CommitRekvRow(grid_, grid_->Definitions, record_.get(), adding_, std::string(name.View()),
                                     std::string(value.View()), std::string(comment.View()));
    // An empty name or a failed save keeps the row in editing. The other outcomes end it, Declined
    // included.
    if (done == TRekvCommit::Refused) return false;
    // The row's edit lock goes with its record; the next edit reads it afresh.
    record_.reset();
    // The editor has just given up its record and could store nothing more, so it has to be built
    // again before the next edit.
    Owner->RebuildNeeded = 1;
    return true;
  }

 private:
  TRekvGrid* grid_;
  std::unique_ptr<TRekvRec> record_;
  bool adding_ = false, readOnly_ = false;
};

}  // namespace

TRekvEditController::TRekvEditController(TRekvGrid* grid) : TEditController(grid), Grid(grid) {
  // kCallAfterPost is added because this controller does its notices and the grid's refresh in
  // AfterPost.
  Options = ((kInitialOptions & ~kContinueNextRow) | kCallAfterPost) | kReopenOnArrows;
}

// Only the value of a stored row is typed.
int32_t TRekvEditController::DefaultColumn() { return kValueColumn; }

void TRekvEditController::BuildRecordEditor() {
  // The old editor goes first and the pointer is cleared, so a new one that fails to open leaves
  // null and not a dangling pointer.
  delete RecordEditor;
  RecordEditor = nullptr;
  auto editor = NewObj<TRekvRowEditor>(this);
  if (editor && editor->OpenInPlace()) RecordEditor = editor;
  else delete editor;
}

// The notice reaches the other windows before the next edit.
void TRekvEditController::AfterPost() {
  DispatchPendingAppNotify();
  Grid->Refresh();
}

//--- TRekvFrame

TRekvFrame::TRekvFrame(bool definitions)
    : TTableFrame(nullptr, UiText(definitions ? 14538 : 14537).c_str(), 0), definitions_(definitions) {
  // OpenKind looks for these same kinds, so the window can be found again and brought forward.
  WindowKind = definitions ? kOprWindowKind : kRekvWindowKind;
  HelpContext = definitions ? 705 : 706;
}

TTableGrid* TRekvFrame::CreateGrid(void*) { return new TRekvGrid(this, definitions_); }

TRekvFrame* OpenRekvWindow() { return OpenKind(false); }
TRekvFrame* OpenOprWindow() { return OpenKind(true); }

bool ImportRekvFile(TUiObject* owner, bool definitions) {
  // The name goes in as a pattern and comes back as the chosen file. False means either that the
  // user cancelled or that the reading failed.
  PStr name(definitions ? "*.OPR" : "*.REK");
  int index = 1;
  if (!ChooseFile(owner, UiText(14359), Filters(definitions), index, 1, name)) return false;
  return definitions ? ReadOprFile(std::string(name.View()), false) : ReadRekvFile(std::string(name.View()), false);
}

bool ExportRekvFile(TUiObject* owner, bool definitions) {
  PStr name(definitions ? "TR.OPR" : "TR.REK");
  int index = 1;
  if (!ChooseFile(owner, UiText(14348), Filters(definitions), index, 2, name)) return false;
  return definitions ? WriteOprFile(std::string(name.View())) : WriteRekvFile(std::string(name.View()));
}

/*
 * Runs the editing of one business operation, from finding or making its record to storing it. The
 * constructor settles which record is shown and whether it may be changed; AfterShow fills the
 * controls through ShowOp, which also keeps the shown values in loaded_. Entries are edited
 * directly in Op, while the header fields stay in the controls until Save compares them with
 * loaded_ and copies them over. OK and the next-operation button reach Save through QueryClose
 * with storing_ set, a row walk through StoreRecord. RunHozOpDialog and NewHozOpDialog run the
 * dialog for their callers and differ in who owns the record afterwards.
 */
#include "accwindows/HozOpDialog.h"

#include <algorithm>
#include <memory>

#include "accounting/HozOp.h"
#include "accounting/LockDate.h"
#include "accwindows/HozOpChecks.h"
#include "accwindows/JournalSettings.h"
#include "accwindows/JournalWindow.h"
#include "accwindows/ProvGrid.h"
#include "core/Guid.h"
#include "core/MessageBox.h"
#include "core/ModalSeam.h"
#include "core/TClipboardStream.h"
#include "core/UiText.h"
#include "database/Users.h"
#include "tables/TTableFrame.h"
#include "winframe/TUiDateInput.h"
#include "winframe/TUiGridCheckBox.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiNumberInput.h"
#include "winframe/TUiValueBox.h"

using trw::UiText;

namespace {

constexpr uint16_t kHelpContext = 403;
// The table of the operation's entries inside the dialog.
class TProvFrame : public TTableFrame {
 public:
  explicit TProvFrame(TUiDialog* dialog) : TTableFrame(dialog) {}
  // The void pointer is cast back unchecked, so the frame has to be constructed with a THozOpRec,
  // as BuildRecordControls does.
  TTableGrid* CreateGrid(void* op) override { return new TProvGrid(this, nullptr, static_cast<THozOpRec*>(op)); }
};

// The operation's number; its context menu shows the unique identifier and copies it.
class TNumberBox : public TUiValueBox {
 public:
  THozOpDialog* Owner = nullptr;
  using TUiValueBox::TUiValueBox;
  bool HasContextMenu() override { return true; }
  // Without an identifier the first item shows a substitute text and both items are greyed.
  // Choosing the identifier line itself does nothing: only CmdCopy is acted on.
  void ShowContextMenu(HWND window, int x, int y) override {
    if (!Owner || !Owner->Op) return;
    PStr id;
    if (Owner->Op->Uuid) GetHozOpUuidText(Owner->Op, id);
    bool has = Owner->Op->Uuid && id.Len() > 0;
    std::string first = "UUID: " + (has ? std::string(id.View()) : UiText(15414));
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING | (has ? 0 : MF_GRAYED), 1, first.c_str());
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | (has ? 0 : MF_GRAYED), CmdCopy, UiText(15415).c_str());
    TModalRequest request;
    request.kind = TModalKind::PopupMenu;
    request.owner = window;
    request.dialog = menu;
    request.at = POINT{x, y};
    int command = RunModal(request, [&] {
      // TPM_RETURNCMD makes the call return the chosen item's id, or 0 when the menu is dismissed,
      // so the command can be handled after the menu is destroyed.
      return int(TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, x, y, 0, window, nullptr));
    });
    DestroyMenu(menu);
    if (command == int(CmdCopy) && has) ClipboardPutText(Owner, std::string(id.View()).c_str());
  }
};

DayNum ProgramDate() { return WorkDate ? DayNum(WorkDate) : TodayDayNum(); }

}  // namespace

THozOpDialog::THozOpDialog(TUiObject* parent, THozOpGrid* journal, bool add, bool nextButton, THozOpRec* op)
    : TTableRecordDialog(parent, UiText(add ? 14250 : 14251).c_str(), 1, add, nullptr),
      Journal(journal),
      Op(op),
      NewOp(add),
      NextButton(nextButton) {
  HelpContext = kHelpContext;
  if (!Op && !add && journal) {
    // This copy mainly supplies the identifier: when the lock is granted, the fresh record takes
    // its place and the copy is deleted. When it is refused, release hands the copy itself to Op.
    std::unique_ptr<THozOpRec> current(journal->ReadCurrent());
    if (current) {
      // A refused lock reads the operation for viewing only.
      Op = ReReadHozOpLocked(journal, current->Id);
      if (!Op) {
        Op = current.release();
        ReadOnlyOp = true;
      }
    }
    // With no current row in the journal, a change turns into adding a new operation.
    if (!Op) NewOp = true;
  }
  if (!Op) {
    Op = NewHozOpRec(ProgramDate());
    NewOp = true;
  }
  if (!NewOp) {
    // Holding the edit lock is not enough: a work place closed to the user or a date before the
    // lock date still leaves the operation for viewing.
    if (!CanAccessWorkPlace(Op->WorkPlace, 1) || IsBeforeLockDate(Op->Date)) ReadOnlyOp = true;
    int lines = 0;
    // An entry with a quantity counts as two lines. Five entries, two of them with quantities,
    // give 7 lines and so 8 rows with the spare one; the result is never under 5.
    for (int32_t i = 0; i < Op->Entries->Count; ++i) lines += Op->Entries->Entry(i)->Qty != 0 ? 2 : 1;
    entryRows_ = std::max(lines + 1, 5);
  }
  entryRows_ = std::max(entryRows_, DialogEntryRows());
  // The base constructor chose its title by add, but NewOp may have become true since.
  SetTitle(UiText(NewOp ? 14250 : 14251).c_str());
}

// Table and RowOperation together make HasTable true, which opens the walk. Both are used for as
// long as the dialog runs, so the walked grid must outlive it.
THozOpDialog::THozOpDialog(TUiObject* parent, THozOpRec* op, TTableGrid* walked,
                           std::function<int32_t(int32_t row)> rowOperation)
    : THozOpDialog(parent, nullptr, false, false, op) {
  Table = walked;
  RowOperation = std::move(rowOperation);
}

void THozOpDialog::Destruct() {
  // The grid works on the same record, so its pointers are cut before the record is deleted. A
  // caller that keeps its record sets Op to nil first.
  if (Entries) {
    Entries->Op = nullptr;
    Entries->Collection = nullptr;
  }
  delete Op;
  Op = nullptr;
  TTableRecordDialog::Destruct();
}

bool THozOpDialog::BuildRecordControls() {
  if (!Op) return false;
  int docLength = HozOpDb ? GetDocNumLen(HozOpDb) : kDocHeadMax;
  int contentLength = std::min<int>(255, HozOpDb ? GetHozNameLen(HozOpDb) : 255);
  if (docLength <= 0) docLength = kDocHeadMax;
  if (contentLength <= 0) contentLength = 255;
  bool wide = docLength > kDocHeadMax;
  // A content limit above 101 characters widens the field by one column for every two characters,
  // up to 14: a limit of 121 gives 50 + 10 = 60 columns, a limit of 255 gives 64.
  int contentWidth = 50 + (contentLength > 101 ? std::min(14, (contentLength - 101) / 2) : 0);
  auto number = TUiValueBox::Make<TNumberBox>(this, "", 2, 2, 7);
  if (number) number->Owner = this;
  NumberBox = number;
  DateInput = TUiDateInput::Construct(this, wide ? 12 : 15, 2, UiText(14242).c_str());
  DocInput = TUiInputLine::Construct(this, wide ? 29 : 35, 2, wide ? std::min(docLength, 27) : 15, 1,
                                     uint16_t(std::min(docLength, 255)));
  WorkPlaceInput = TUiByteInput::Construct(this, wide ? 59 : 56, 2);
  ContentInput = TUiInputLine::ConstructMultiLine(this, 2, 4, contentWidth, 3, uint16_t(contentLength));
  OffBox = TUiGridCheckBox::Construct(this, UiText(14697).c_str(), 71, 6);
  auto frame = TTableFrame::Construct(new TProvFrame(this), Op);
  if (!frame) return false;
  Entries = static_cast<TProvGrid*>(frame->Grid);
  // Edits in the grid do not pass through the dialog's own controls; this callback lets the
  // switched-off box and the OK button follow them.
  Entries->OnEntriesChanged = [this] { EntriesChanged(); };
  bool ok = AddControlEx(NumberBox, UiText(14230).c_str(), false, 0, false) &&
            AddControlEx(DateInput, UiText(14231).c_str(), false, 0, false) &&
            AddControlEx(DocInput, UiText(14233).c_str(), false, 0, false) &&
            AddControlEx(WorkPlaceInput, UiText(14232).c_str(), false, 0, false) &&
            AddControlEx(ContentInput, UiText(14234).c_str(), false, 0, false) && AddControl(OffBox, nullptr);
  if (!ok) return false;
  // The entries take the dialog's whole width, under the content.
  RECT cell = CellRect(1, 8, 1, 1, false);
  frame->X = cell.left;
  frame->Y = cell.top;
  frame->W = (contentWidth + 28) * CharWidth;
  frame->H = frame->GetEmbeddedSize(entryRows_).cy;
  Embedded = frame;
  if (!AddControlEx(frame, UiText(14235).c_str(), false, 0, true)) return false;
  DisableEnterAdvance();
  if (!AddStdButtons(0x40 | 0x100)) return false;
  if (!Journal && NextButton && !AddButton(UiText(12146).c_str(), CmdNextOperation, 0)) return false;
  return true;
}

void THozOpDialog::AfterShow() {
  TTableRecordDialog::AfterShow();
  ShowOp();
}

void THozOpDialog::ShowOp() {
  // A new operation has no row yet, so it shows the record count plus one. The store places it by
  // its date, so the final number may differ.
  int32_t number = NewOp ? (HozOpDb ? int32_t(GetRecordCount(HozOpDb)) + 1 : 1) : HozOpPosition(Op);
  NumberBox->SetText(PStr(std::to_string(number).substr(0, 7)).b);
  loaded_.date = Op->Date;
  GetDocumentText(Op, loaded_.document);
  loaded_.workPlace = Op->WorkPlace;
  PStrFromHeap(Op->Content, loaded_.content);
  // An operation without entries is shown as switched on.
  loaded_.off = Op->Entries->Count > 0 && AllProvSwitchedOff(Op);
  // StoredOff and the box must agree before Refresh runs, because RefreshControls takes a
  // difference between them for a click by the user.
  StoredOff = loaded_.off ? 1 : 0;
  DateInput->SetData(&loaded_.date);
  DocInput->SetText(loaded_.document);
  WorkPlaceInput->SetData(&loaded_.workPlace);
  ContentInput->SetText(loaded_.content);
  OffBox->SetCheck(StoredOff);
  Entries->SetOperation(Op);
  Entries->SetReadOnly(ReadOnlyOp);
  Refresh();
}

THozOpDialog::TData THozOpDialog::Read() {
  TData d;
  DateInput->GetData(&d.date);
  DocInput->GetText(d.document);
  WorkPlaceInput->GetData(&d.workPlace);
  ContentInput->GetText(d.content);
  d.off = OffBox->GetCheck() != 0;
  return d;
}

// Date and work place count as untouched while they equal the preset values, but document and
// content must be blank outright. A prepared operation that arrives with a document, a content or
// entries is therefore not empty.
bool THozOpDialog::IsEmpty() {
  TData d = Read();
  return d.date == loaded_.date && d.workPlace == loaded_.workPlace && d.document.Len() == 0 &&
         d.content.Len() == 0 && Op->Entries->Count == 0;
}

void THozOpDialog::EntriesChanged() {
  // Here the box follows the entries. StoredOff moves with it, so that the Refresh below does not
  // write the state back to the entries.
  StoredOff = Op->Entries->Count > 0 && AllProvSwitchedOff(Op) ? 1 : 0;
  OffBox->SetCheck(StoredOff);
  if (NewOp) Modified = true;
  Refresh();
}

void THozOpDialog::RefreshControls() {
  TTableRecordDialog::RefreshControls();
  if (!Placed || !DateInput || !Op) return;
  bool editable = !ReadOnlyOp;
  EnableControl(DateInput, editable);
  EnableControl(DocInput, editable);
  EnableControl(ContentInput, editable);
  EnableControl(OffBox, editable);
  EnableControl(WorkPlaceInput, editable && MayChangeWorkPlace());
  if (Entries) Entries->SetReadOnly(ReadOnlyOp);
  uint16_t box = uint16_t(OffBox->GetCheck() != 0);
  // A click on the box is noticed here, by its difference from StoredOff. When ComputeFrozenState
  // gives 1 the user is asked first, and a refusal puts the box back. Setting Changed makes Save
  // see the new state even if the header fields are as loaded.
  if (box != StoredOff && editable && Op->Entries->Count > 0) {
    bool apply = true;
    if (ComputeFrozenState(Op) == 1) apply = AskYesNo(this, UiText(box ? 14929 : 14928), kMbWarning);
    if (apply) {
      SetProvSwitchedOff(Op, box != 0);
      Op->Entries->Changed = true;
      StoredOff = box;
      if (Entries) Entries->Refresh();
    } else {
      OffBox->SetCheck(StoredOff);
    }
  }
  // An editable stored operation can be confirmed unchanged, which only repositions the journal. A
  // new one needs some input; Modified still counts when entries were added and removed again.
  bool ok = editable && (!NewOp || Modified || !IsEmpty());
  EnableButton(IDOK, ok);
}

void THozOpDialog::HandleButton(int command) {
  TTableRecordDialog::HandleButton(command);
  if (command == CmdNextOperation) {
    // storing_ tells QueryClose that this closing is meant to store. It is cleared again at once,
    // so that a later cancel after a refused store does not write.
    storing_ = true;
    bool stored = QueryClose();
    storing_ = false;
    if (stored) TUiDialog::EndModal(CmdNextOperation);
  }
}

void THozOpDialog::Ok(TUiMessage& m) {
  storing_ = true;
  TTableRecordDialog::Ok(m);
  storing_ = false;
}

bool THozOpDialog::QueryClose() {
  if (!TTableRecordDialog::QueryClose()) return false;
  // Any closing other than OK or the next button ends here without a write; edits made to the
  // entries go with the record.
  if (!storing_) return true;
  return Save();
}

void THozOpDialog::EndModal(int code) { TUiDialog::EndModal(code); }

bool THozOpDialog::Save() {
  if (!ValidateInput()) return false;
  TData d = Read();
  bool changed = d.date != loaded_.date || !(d.document == loaded_.document) || d.workPlace != loaded_.workPlace ||
                 !(d.content == loaded_.content) || uint16_t(d.off) != uint16_t(loaded_.off) ||
                 Op->Entries->Changed;
  // A prepared operation may equal loaded_ in every field and still has to be written, which is
  // why a new one is judged by IsEmpty as well. On this exit Saved is not set, but SavedId lets
  // the journal find the operation.
  if (!(NewOp && !IsEmpty()) && !changed) {
    SavedId = Op->Id;
    return true;  // nothing to store: OK only repositions
  }
  // Tested after the comparison, so that an unchanged operation open for viewing does not stop the
  // walk from moving on.
  if (ReadOnlyOp) return false;
  // The header values reach Op only after validation. If the store is refused they remain in Op,
  // while loaded_ keeps the old ones, so the next OK still finds a change.
  Op->Date = d.date;
  SetDocumentText(Op, d.document.b);
  Op->WorkPlace = d.workPlace;
  SetHeapPStr(Op->Content, d.content.Len() ? d.content.b : nullptr);
  // Op->Date already holds the new date, so the stored date has to come from loaded_.
  if (!StoreHozOp(this, Op, NewOp ? kNoDate : loaded_.date, NewOp)) return false;
  Saved = true;
  SavedId = Op->Id;
  return true;
}

//--- walking the rows of another window

int32_t THozOpDialog::TargetRow(int direction) {
  if (!HasTable() || !Op) return -1;
  const int32_t count = Table->RowCount(), current = Table->CurrentRow;
  // Neighbouring rows may belong to one operation or to none. With rows holding 7, 7, -1, 9 and
  // the first one current, next and last both give row 3, while first gives -1.
  auto other = [&](int32_t row) {
    int32_t id = RowOperation(row);
    return id >= 0 && id != Op->Id;
  };
  switch (direction) {
    case 0:
      for (int32_t row = 0; row < count; ++row)
        if (RowOperation(row) >= 0) return row == current || !other(row) ? -1 : row;
      return -1;
    case 3:
      for (int32_t row = count - 1; row >= 0; --row)
        if (RowOperation(row) >= 0) return row == current || !other(row) ? -1 : row;
      return -1;
    case 1:
      for (int32_t row = current - 1; row >= 0; --row)
        if (other(row)) return row;
      return -1;
    case 2:
      for (int32_t row = current + 1; row < count; ++row)
        if (other(row)) return row;
      return -1;
  }
  return -1;
}

bool THozOpDialog::CanMove(bool forward) { return !NewOp && TargetRow(forward ? 2 : 1) >= 0; }

void THozOpDialog::Move(int direction) {
  // Only the table's cursor moves here; LoadRecord then reads the operation of the row it stands
  // on.
  int32_t row = TargetRow(direction);
  if (row >= 0) Table->MoveTo(Table->CurrentColumn, row);
}

// The operation of the row the walk reached, read afresh under its edit lock
// (held elsewhere: for viewing), in place of the one shown.
bool THozOpDialog::LoadRecord() {
  if (!HasTable() || !Op || !HozOpDb) return true;
  int32_t id = RowOperation(Table->CurrentRow);
  if (id < 0 || id == Op->Id) return true;
  THozOpRec* next = ReReadHozOpLocked(this, id);
  bool readOnly = next == nullptr;
  // Nil means either locked or gone, and a plain read tells which: a record still there is shown
  // for viewing, a missing one leaves the present operation in the dialog.
  if (!next) {
    std::unique_ptr<TDbRecord> record(HozOpDb->FindByKey(id, 0));
    next = dynamic_cast<THozOpRec*>(record.get());
    if (!next) return true;
    record.release();
  }
  // The grid lets go of the old record before it is deleted, and ShowOp gives it the new one. The
  // old record's edit lock goes with it, only after its successor has been read.
  if (Entries) Entries->SetOperation(nullptr);
  delete Op;
  Op = next;
  ReadOnlyOp = readOnly || !CanAccessWorkPlace(Op->WorkPlace, 1) || IsBeforeLockDate(Op->Date);
  if (Placed) ShowOp();
  return true;
}

// Before the walk moves on: the operation shown is stored as OK stores it,
// and what was stored becomes what was loaded, so that OK does not store it twice.
bool THozOpDialog::StoreRecord() {
  if (!HasTable() || !Op) return true;
  if (!Save()) return false;
  loaded_ = Read();
  // Save tests this flag besides loaded_, so both have to be reset.
  Op->Entries->Changed = false;
  return true;
}

bool RunHozOpDialog(THozOpGrid* journal, bool add) {
  TUiObject* owner = journal ? journal->GetOwnerWindow() : nullptr;
  auto dialog = NewUiDialog<THozOpDialog>(owner ? owner : journal, journal, add, false, nullptr);
  if (!dialog) return false;
  // The hold tells whether the dialog outlived its modal loop. Its fields are read only while it
  // is alive, and copied before Free.
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK;
  bool saved = hold.Alive() && ok && dialog->Saved;
  int32_t id = hold.Alive() ? dialog->SavedId : -1;
  if (hold.Alive()) TUiObject::Free(dialog);
  // An OK without changes also comes here: the journal moves to the operation although the
  // function returns false.
  if (journal && ok) {
    journal->Refresh();
    if (id >= 0) journal->GoToOperation(id);
  }
  return saved;
}

bool NewHozOpDialog(TUiObject* owner, THozOpRec* op, bool reposition, bool& nextButton, bool& saveFailed) {
  saveFailed = false;
  if (!op) return false;
  THozOpGrid* journal = nullptr;
  // The journal is looked up only to be repositioned. The dialog itself gets nil, without which
  // the next button would not be added.
  if (TJournalFrame* frame = FindJournalWindow()) journal = frame->Journal();
  auto dialog = NewUiDialog<THozOpDialog>(owner, nullptr, true, nextButton, op);
  if (!dialog) return false;
  TUiHold hold(dialog);
  int code = RunDialog(dialog, nullptr);
  bool saved = hold.Alive() && dialog->Saved;
  int32_t id = hold.Alive() ? dialog->SavedId : -1;
  if (hold.Alive()) {
    dialog->Op = nullptr;  // the caller's record
    TUiObject::Free(dialog);
  }
  nextButton = code == CmdNextOperation;
  // Cancelling is not a failure: the dialog must have ended by OK or the next button without a
  // store.
  if ((code == IDOK || nextButton) && !saved) saveFailed = true;
  if (saved && reposition && journal) {
    journal->Refresh();
    journal->GoToOperation(id);
  }
  return saved;
}

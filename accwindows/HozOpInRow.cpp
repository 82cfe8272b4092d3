#include "accwindows/HozOpInRow.h"

#include <algorithm>
#include <memory>
#include <string>

#include "accounting/HozOp.h"
#include "accounting/LockDate.h"
#include "accwindows/HozOpChecks.h"
#include "accwindows/HozOpDialog.h"
#include "accwindows/JournalSettings.h"
#include "accwindows/JournalWindow.h"
#include "blankwin/AppHooks.h"
#include "core/MessageBox.h"
#include "core/UiText.h"
#include "database/Users.h"
#include "tables/TRecordEditor.h"
#include "tables/TTableGrid.h"

using trw::UiText;

namespace {

enum : int32_t { fDate = 0, fDocument = 1, fContent = 2, fRowCheck = kRecordFieldCount - 1 };
// Options of the journal's controller: the base's, without going on to the next row.
constexpr uint32_t kJournalEditOptions =
    (TEditController::kInitialOptions & ~TEditController::kContinueNextRow) | TEditController::kCallAfterPost;

std::string TextOf(TCellValue* value) {
  auto text = dynamic_cast<TTextCellValue*>(value);
  return text ? std::string(text->Text.View()) : std::string();
}

// A multi-line cell's editor leaves the line break of its last Enter behind.
std::string WithoutTrailingBreaks(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

// The row's operation: read afresh under its edit lock when the row opens, so
// that the user types over what is stored now; the lock is held until the row
// is stored or left and goes with the record.
class THozOpRowEditor : public TRowRecordEditor {
 public:
  THozOpRowEditor(THozOpEditController* owner, TTableGrid* grid)
      : TRowRecordEditor(owner, false, nullptr), grid_(grid), controller_(owner), form_(owner->Form) {}

  bool BuildInPlace() override {
    int docLength = HozOpDb ? GetDocNumLen(HozOpDb) : kDocHeadMax;
    int contentLength = std::min<int>(255, HozOpDb ? GetHozNameLen(HozOpDb) : 255);
    if (docLength <= 0) docLength = kDocHeadMax;
    if (contentLength <= 0) contentLength = 255;
    Fields[fDate] = new TDateCellValue(form_.DateColumn, 0);
    if (JournalDisplayFlags() & jfDocument)
      Fields[fDocument] = new TTextCellValue(form_.DateColumn, 1, uint32_t(std::min(docLength, 255)));
    if (form_.ContentColumn >= 0) {
      Fields[fContent] = new TTextCellValue(form_.ContentColumn, -1, uint32_t(contentLength));
      Fields[fContent]->Lines = 3;
    }
    auto check = new TRowCheckValue(grid_->Window);
    check->Check = [this](TRowCheckValue& value, bool show) { return CheckRow(value, show); };
    Fields[fRowCheck] = check;
    return true;
  }

  // A row that edits no operation (in list mode a later entry row of an
  // operation) cannot be edited: Enter opens the dialog there.
  bool LoadRecord() override {
    int32_t id = form_.OperationAt ? form_.OperationAt(Owner->Row()) : -1;
    if (id < 0 || !HozOpDb) return false;
    op_.reset(ReReadHozOpLocked(grid_, id));
    if (!op_) {
      // Locked elsewhere (reported) or gone: a locked one is shown, not edited.
      std::unique_ptr<TDbRecord> record(HozOpDb->FindByKey(id, 0));
      op_.reset(dynamic_cast<THozOpRec*>(record.get()));
      if (!op_) return false;
      record.release();
      readOnly_ = true;
    }
    if (!CanAccessWorkPlace(op_->WorkPlace, 1) || IsBeforeLockDate(op_->Date)) readOnly_ = true;
    DayNum date = op_->Date;
    Fields[fDate]->SetValue(&date);
    PStr document, content;
    GetDocumentText(op_.get(), document);
    PStrFromHeap(op_->Content, content);
    if (Fields[fDocument]) Fields[fDocument]->SetValue(document.b);
    if (Fields[fContent]) Fields[fContent]->SetValue(content.b);
    for (TCellValue* f : Fields)
      if (f && f != Fields[fRowCheck]) f->Enabled = !readOnly_;
    return true;
  }

  // Only a stored operation is edited in the row; a new one goes through the dialog.
  bool PrepareNewRecord() override { return false; }

  bool StoreRecord() override {
    if (!op_ || readOnly_ || !Changed()) return true;
    const DayNum storedDate = op_->Date;
    Apply(op_.get());
    if (!StoreHozOp(grid_, op_.get(), storedDate, false, true)) return false;
    controller_->StoredId = op_->Id;
    controller_->SetStoreResult(1);  // the journal goes to the operation, not to the next row
    return true;
  }

 private:
  TTableGrid* grid_;
  THozOpEditController* controller_;
  THozOpRowForm form_;
  std::unique_ptr<THozOpRec> op_;
  bool readOnly_ = false;

  DayNum TypedDate() {
    DayNum date = op_ ? op_->Date : kNoDate;
    Fields[fDate]->GetValue(&date);
    return date;
  }

  bool Changed() {
    PStr document, content;
    GetDocumentText(op_.get(), document);
    PStrFromHeap(op_->Content, content);
    return TypedDate() != op_->Date ||
           (Fields[fDocument] && TextOf(Fields[fDocument]) != std::string(document.View())) ||
           (Fields[fContent] && WithoutTrailingBreaks(TextOf(Fields[fContent])) != std::string(content.View()));
  }

  void Apply(THozOpRec* op) {
    op->Date = TypedDate();
    if (Fields[fDocument]) SetDocumentText(op, PStr(TextOf(Fields[fDocument])).b);
    if (!Fields[fContent]) return;
    std::string content = WithoutTrailingBreaks(TextOf(Fields[fContent]));
    SetHeapPStr(op->Content, content.empty() ? nullptr : PStr(content).b);
  }

  // The dialog's checks of a store, before it: a refused date keeps the row
  // with what was typed; a change stored elsewhere meanwhile drops it, and the
  // journal shows the stored operation.
  int32_t CheckRow(TRowCheckValue& value, bool show) {
    if (!op_ || readOnly_ || !Changed()) return kValueValid;
    if (!show) return kValueRefused;  // the controller asks again, with messages
    value.Column = form_.DateColumn;
    value.Line = 0;
    DayNum date = TypedDate();
    if (!CheckHozOpDate(grid_, date) || !CheckHozOpOldDate(grid_, op_->Date, date)) return kValueRefusedShown;
    return StillAsStored(grid_, op_.get(), grid_) ? kValueValid : kValueRefused;
  }
};

}  // namespace

THozOpEditController::THozOpEditController(TTableGrid* grid, THozOpRowForm form)
    : TEditController(grid), Form(std::move(form)) {
  Options = kJournalEditOptions;
}

// In list mode only an operation's first entry row edits it.
THozOpEditController::THozOpEditController(THozOpGrid* journal)
    : THozOpEditController(journal, THozOpRowForm{[journal](int32_t row) {
                                                    return journal->IsOperationRow(row) ? journal->OperationIdAt(row)
                                                                                        : -1;
                                                  },
                                                  1, 2,
                                                  [journal](int32_t id) {
                                                    journal->Refresh();
                                                    journal->GoToOperation(id);
                                                  }}) {}

// Enter edits the content (the date where no content is shown); a click on
// the date cell edits the date.
int32_t THozOpEditController::DefaultColumn() { return Form.ContentColumn >= 0 ? Form.ContentColumn : Form.DateColumn; }

void THozOpEditController::BuildRecordEditor() {
  delete RecordEditor;
  RecordEditor = nullptr;
  auto editor = NewObj<THozOpRowEditor>(this, grid_);
  if (editor && editor->OpenInPlace()) RecordEditor = editor;
  else delete editor;
}

void THozOpEditController::AfterPost() {
  int32_t id = StoredId;
  StoredId = -1;
  if (id >= 0 && Form.AfterStore) Form.AfterStore(id);
}

bool EditHozOpInRow(THozOpGrid* journal) {
  if (!journal || !RowEditAllowed(kNoRowEditJournal)) return false;
  std::unique_ptr<THozOpRec> current(journal->ReadCurrent());
  if (!current) return false;
  if (AskOperHook(journal, ahEditOperDlg, current.get())) return true;
  // Before the lock date nothing in the row may change: Enter does nothing.
  if (IsBeforeLockDate(current->Date)) return true;
  if (!journal->Controller) journal->Controller = std::make_unique<THozOpEditController>(journal);
  if (!journal->Controller->BeginEdit(-1, -1, false, false)) RunHozOpDialog(journal, false);
  return true;
}

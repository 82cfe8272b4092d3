/*
 * Lets an entry be typed in its grid row and writes it into the operation's list. EditProvInRow
 * puts a controller on the grid, and the controller builds a row editor that loads the entry,
 * links its amounts while they are typed, checks the row and stores it. The check has to pass
 * before the store, because it supplies the account codes that are written. In the journal the
 * editor works on its own locked copy of the operation, elsewhere on the grid's Op. Afterwards the
 * controller refreshes the grid and returns to the stored row, or decides whether a half-typed row
 * survives a refresh that came from elsewhere.
 */
#include "accwindows/ProvInRow.h"

#include <cmath>
#include <memory>
#include <string>

#include "accounting/HozOp.h"
#include "accwindows/HozOpChecks.h"
#include "accwindows/HozOpInRow.h"
#include "accwindows/JournalWindow.h"
#include "accwindows/ProvDialog.h"
#include "accwindows/ProvGrid.h"
#include "blankwin/AppHooks.h"
#include "core/MessageBox.h"
#include "core/UiText.h"
#include "database/Users.h"
#include "tables/TCellValue.h"
#include "tables/TRecordEditor.h"
#include "tables/TTableGrid.h"

using trw::UiText;

namespace {

constexpr int32_t kDebitColumn = 0, kCreditColumn = 1, kQtyColumn = 2, kSumColumn = 3, kExtraColumn = 4;
// These are indexes into Fields, not columns. The row check is pinned to the last slot, so a field
// added before it does not move it.
enum : int32_t {
  fDebit = 0, fCredit, fUnit, fPrice, fQty, fSum, fOff, fDebitName, fCreditName, fRowCheck = kRecordFieldCount - 1
};
constexpr double kMoneyLimit = 1e15, kQtyLimit = 99999999999999.0;
// Without going on to the next row; after each store the pane follows the store.
constexpr uint32_t kEntriesEditOptions =
    (TEditController::kInitialOptions & ~TEditController::kContinueNextRow) | TEditController::kCallAfterPost;

std::string Formatted(double x, int minDecimals, int maxDecimals) {
  PStr t;
  FormatNumber(255, minDecimals, maxDecimals, t, false, 0, x);
  return std::string(t.View());
}

class TProvRowEditor : public TRowRecordEditor {
 public:
  TProvRowEditor(TProvEditController* owner, TProvGrid* grid)
      : TRowRecordEditor(owner, false, nullptr), grid_(grid), controller_(owner) {}

  bool BuildInPlace() override {
    Fields[fDebit] = new TAccountCellValue(kDebitColumn, -1);
    Fields[fCredit] = new TAccountCellValue(kCreditColumn, -1);
    Fields[fUnit] = new TTextCellValue(-1, -1, 3);
    Fields[fPrice] = new TNumberCellValue(kQtyColumn, 1, 21, 255, -kMoneyLimit, kMoneyLimit, 0, 0);
    Fields[fQty] = new TNumberCellValue(kQtyColumn, 0, 21, 255, -kQtyLimit, kQtyLimit, 0, 0);
    Fields[fSum] = new TMoneyCellValue(kSumColumn, -1, 18, 2, -kMoneyLimit, kMoneyLimit, 0, 1);
    // The choice's number is the state: 0 for an active entry, 1 for a switched-off one.
    auto off = new TChoiceCellValue(kExtraColumn, -1, 2, true);
    off->AddChoice(PStr().b, PStr(UiText(15027)).b);
    off->AddChoice(PStr(UiText(15028)).b, PStr(UiText(15029)).b);
    Fields[fOff] = off;
    Fields[fDebitName] = new TTextCellValue(-1, -1, 87);
    Fields[fCreditName] = new TTextCellValue(-1, -1, 87);
    auto check = new TRowCheckValue(grid_->Window);
    check->Check = [this](TRowCheckValue& value, bool show) { return CheckRow(value, show); };
    Fields[fRowCheck] = check;
    return true;
  }

  // In the journal the operation read afresh under its edit lock; the pane
  // must still show what is stored, else it is shown anew first and nothing
  // is edited. In the operation dialog, the dialog's own record.
  bool LoadRecord() override {
    if (!grid_->Op) return false;
    if (grid_->InJournal()) {
      if (ReReadShownHozOp(grid_, grid_->Op, grid_, op_) != TShownHozOp::Same) {
        op_.reset();
        return false;
      }
      readOnly_ = !CanAccessWorkPlace(op_->WorkPlace, 1);
    } else {
      readOnly_ = grid_->ReadOnly;
    }
    THozOpRec* op = Target();
    index_ = Owner->Row();
    // A row at or past the end is a new entry, and its index is brought back to the count: with 4
    // entries it becomes index 4.
    isNew_ = index_ >= op->Entries->Count;
    if (isNew_) index_ = op->Entries->Count;
    if (TProvRec* e = isNew_ ? nullptr : op->Entries->Entry(index_)) {
      Fields[fDebit]->SetValue(e->Debit.b);
      Fields[fCredit]->SetValue(e->Credit.b);
      // The price is worked out from quantity and sum, and WriteProvEntry is given none, so it has
      // to be derived again at each load.
      double price = PriceFromSum(e->Qty, e->Sum), qty = e->Qty;
      Kopecks sum = e->Sum;
      Fields[fPrice]->SetValue(&price);
      Fields[fQty]->SetValue(&qty);
      Fields[fSum]->SetValue(&sum);
      uint16_t off = IsProvSwitchedOff(e) ? 1 : 0;
      Fields[fOff]->SetValue(&off);
      // A loaded entry starts with its sum leading, so the price gives way to it. A new one starts
      // without a leading amount.
      sumSet_ = true;
    }
    // Read back from the fields rather than the record, so later comparisons are between values
    // that took the same way.
    loaded_ = Typed();
    seen_ = loaded_;
    return true;
  }

  bool PrepareNewRecord() override { return false; }

  // In the journal: the operation as the row loaded it.
  THozOpRec* Loaded() const { return op_.get(); }

  // After every cell: the accounts' units and fixed prices, the linking of
  // sum, quantity and price, and which cells may be typed.
  bool RefreshControls() override {
    if (!Target()) return true;
    TEntry d = Typed();
    CheckProvScetCodes(grid_, d.debit, d.credit, false, state_);
    Fields[fUnit]->SetValue(state_.Unit.b);
    Fields[fDebitName]->SetValue(state_.DebitName.b);
    Fields[fCreditName]->SetValue(state_.CreditName.b);
    // Written on every pass, so a fixed price replaces whatever the price cell held.
    if (state_.FixedKnown) PutNumber(fPrice, state_.FixedPrice);
    bool sumEmpty = Owner->GetCellLine(kSumColumn, 0).empty();
    if (sumEmpty) sumSet_ = false;
    // Read again because the fixed price may just have changed the price field.
    d = Typed();
    bool qtyEmpty = Owner->GetCellLine(kQtyColumn, 0).empty(), priceEmpty = Owner->GetCellLine(kQtyColumn, 1).empty();
    // Linking waits while there is a price but no quantity, so a price typed first is left alone.
    if (state_.UnitKnown && (!qtyEmpty || priceEmpty)) {
      TProvTyping typing = TProvTyping::None;
      // If several amounts differ, the sum wins, then the quantity. A new fixed price brought by
      // another account counts as a typed price here, as it differs from the one last seen.
      if (d.sum != seen_.sum) typing = TProvTyping::Sum;
      else if (d.qty != seen_.qty) typing = TProvTyping::Quantity;
      else if (d.price != seen_.price) typing = TProvTyping::Price;
      TProvAmounts a{d.sum, d.qty, d.price};
      LinkProvAmounts(typing, state_.FixedKnown, sumEmpty, sumSet_, a);
      if (a.setSum) PutMoney(a.sum);
      if (a.setQty) PutNumber(fQty, a.qty);
      if (a.setPrice) PutNumber(fPrice, a.price);
    }
    // Taken after the computed amounts are written; otherwise the next pass would mistake them for
    // the user's typing.
    seen_ = Typed();
    const bool editable = !readOnly_;
    for (int32_t i : {fDebit, fCredit, fSum, fOff}) Fields[i]->Enabled = editable;
    Fields[fPrice]->Enabled = state_.UnitKnown && editable && !state_.FixedKnown;
    Fields[fQty]->Enabled = state_.UnitKnown && editable;
    return true;
  }

  // The journal stores the whole operation; the dialog's list only changes,
  // the dialog stores it on its OK.
  bool StoreRecord() override {
    THozOpRec* op = Target();
    // An unchanged row succeeds without setting StoredRow, so AfterPost has nothing to follow.
    if (!op || readOnly_ || !Changed()) return true;
    TEntry d = Typed();
    WriteProvEntry(op, index_, isNew_, storedDebit_, storedCredit_, state_, d.qty, d.sum, d.off);
    // op_ is set only in the journal. A failed store leaves before StoredRow is set, so the grid
    // does not move to the row.
    if (op_ && !StoreHozOp(grid_, op, op->Date, false, true)) return false;
    controller_->StoredRow = index_;
    if (!isNew_) controller_->SetStoreResult(1);  // a changed entry keeps its row
    return true;
  }

 private:
  using TEntry = TProvEntryData;

  // Null in the journal until LoadRecord has read the operation, and again if that was refused, so
  // callers test it.
  THozOpRec* Target() const { return grid_->InJournal() ? op_.get() : grid_->Op; }

  TProvGrid* grid_;
  TProvEditController* controller_;
  std::unique_ptr<THozOpRec> op_;  // the journal's: holds the operation's edit lock
  int32_t index_ = 0;
  bool isNew_ = false, readOnly_ = false, sumSet_ = false;
  // loaded_ tells whether the entry changed at all, seen_ which amount changed since the last
  // RefreshControls.
  TEntry loaded_, seen_;
  TProvScetState state_;
  // Filled by CheckRow and written by StoreRecord.
  PStr storedDebit_, storedCredit_;

  TEntry Typed() {
    TEntry d;
    Fields[fDebit]->GetValue(d.debit.b);
    Fields[fCredit]->GetValue(d.credit.b);
    Fields[fPrice]->GetValue(&d.price);
    Fields[fQty]->GetValue(&d.qty);
    Fields[fSum]->GetValue(&d.sum);
    uint16_t off = 0;
    Fields[fOff]->GetValue(&off);
    d.off = off != 0;
    return d;
  }

  // A new row counts as changed even when nothing was typed, so it cannot skip the checks.
  bool Changed() { return isNew_ || ProvEntryChanged(Typed(), loaded_); }

  // Finds the cell by walking the row's chain and replaces one line of it, so writing the price
  // keeps the quantity above it. The cell text has its length in the first byte. A column the row
  // lacks is ignored.
  void PutCell(int32_t column, int32_t line, const std::string& text) {
    TTaggedStrNode* node = Owner->RowTexts;
    for (int32_t i = 0; node && i < column; ++i) node = static_cast<TTaggedStrNode*>(node->Next);
    if (!node) return;
    std::string cell = node->Text ? std::string(reinterpret_cast<const char*>(node->Text + 1), node->Text[0]) : "";
    node->SetText(PStr(trw::ReplaceCellLine(cell, text, line, false, false, line < 0)));
    Owner->SetTextsChanged(true);
  }
  // Field and cell text must change together: RefreshControls takes the amounts from the field but
  // judges emptiness by the text. A price of 3 gets two decimals, a quantity of 3 none.
  void PutNumber(int32_t field, double x) {
    Fields[field]->SetValue(&x);
    PutCell(Fields[field]->Column, Fields[field]->Line, Formatted(x, field == fPrice ? 2 : 0, 6));
  }
  void PutMoney(Kopecks k) {
    Fields[fSum]->SetValue(&k);
    PStr t;
    FormatKopecks(t, k);
    PutCell(kSumColumn, -1, std::string(t.View()));
  }

  // The entry dialog's OK checks, then the date check of every store; a
  // change stored elsewhere meanwhile drops the row, and the pane shows it.
  int32_t CheckRow(TRowCheckValue& value, bool show) {
    // A read-only or unchanged row passes silently, so the user can leave it without questions.
    if (!Target() || readOnly_ || !Changed()) return kValueValid;
    if (!show) return kValueRefused;  // the controller asks again, with messages
    value.Column = kDebitColumn;
    value.Line = -1;
    TEntry d = Typed();
    if (!CheckProvEntry(grid_, d.debit, d.credit, state_, storedDebit_, storedCredit_)) return kValueRefusedShown;
    if (!op_) return kValueValid;
    if (!CheckHozOpDate(grid_, op_->Date)) return kValueRefusedShown;
    // Compared last, because the checks above can wait for the user's answer while the stored
    // operation changes.
    return StillAsStored(grid_, op_.get(), grid_->OwnerGrid) ? kValueValid : kValueRefused;
  }
};

}  // namespace

TProvEditController::TProvEditController(TProvGrid* grid) : TEditController(grid), grid_(grid) {
  Options = kEntriesEditOptions;
}

void TProvEditController::BuildRecordEditor() {
  // The old editor goes first, and in the journal its edit lock with it. The pointer is cleared so
  // that a failed build leaves null, which KeepRowOverRefresh tests.
  delete RecordEditor;
  RecordEditor = nullptr;
  auto editor = NewObj<TProvRowEditor>(this, grid_);
  if (editor && editor->OpenInPlace()) RecordEditor = editor;
  else delete editor;
}

// The journal shows the stored operation and its pane the stored entry; the
// operation dialog hears that its entries changed.
void TProvEditController::AfterPost() {
  // Taken and reset at once, so one store is followed only once.
  int32_t row = StoredRow;
  StoredRow = -1;
  if (row < 0) return;
  TUiHold hold(grid_);
  // Marks the refresh below as the result of this store, so KeepRowOverRefresh neither repositions
  // nor cancels the row.
  following_ = true;
  if (grid_->OwnerGrid) grid_->OwnerGrid->Refresh();
  else grid_->EntriesChanged();
  // The grid owns this controller; if the refresh destroyed the grid, no member may be touched any
  // more.
  if (!hold.Alive()) return;
  following_ = false;
  grid_->MoveTo(0, row);
}

void TProvEditController::KeepRowOverRefresh() {
  if (following_ || Closing || !RecordEditor) return;
  auto editor = dynamic_cast<TProvRowEditor*>(RecordEditor);
  THozOpRec* loaded = editor ? editor->Loaded() : nullptr;
  // By now OpenData has read Op afresh. The journal keeps the typed row only if that still equals
  // the operation the row loaded; the dialog keeps it in any case.
  if (!grid_->InJournal() || (loaded && grid_->Op && SameHozOpContent(grid_->Op, loaded))) {
    RepositionEditor();
    return;
  }
  Cancel();
  ShowInfoBox(grid_, UiText(11027));
}

bool ProvRowEditAllowed(const TProvGrid* grid) { return grid && RowEditAllowed(kNoRowEditEntries); }

bool EditProvInRow(TProvGrid* grid, bool add) {
  // False sends the caller to the entry dialog instead.
  if (!ProvRowEditAllowed(grid) || !grid->Op || grid->ReadOnly) return false;
  // Made on first use and kept for later edits of the same grid.
  if (!grid->Controller) grid->Controller = std::make_unique<TProvEditController>(grid);
  grid->Controller->BeginEdit(-1, -1, add, add);
  return true;
}

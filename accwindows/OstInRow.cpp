/*
 * Lets the user type an account's opening balance directly in its row of the chart grid.
 * EditOstInRow checks that the grid may be edited and gives it a controller, which builds a row
 * editor with seven values, some of them without a column. The editor loads the current account
 * and its balance into a buffer, reconciles sum, price and quantity after every cell, and commits
 * only when something differs from that buffer. After a post the controller refreshes the grid.
 */
#include "accwindows/OstInRow.h"

#include <memory>

#include "accounting/OstEditBuffer.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "datawin/accounting/OstEditor.h"
#include "accwindows/HozOpInRow.h"
#include "accwindows/PlScetWindow.h"
#include "accwindows/ScetInRow.h"
#include "core/Numbers.h"
#include "core/UiText.h"
#include "tables/TCellValue.h"
#include "tables/TRecordEditor.h"

using trw::UiText;

namespace {

// The grid column of the sum: the debit column for a debit balance, else the credit one.
int32_t SumColumn(TPlScetGrid* grid, TScetRec* account, const TOstRec* balance) {
  uint16_t parent = grid->ParentSide;
  bool debitShown = parent == 0 || (parent & 1), creditShown = parent == 0 || (parent & 2);
  bool choosable = ScetSideUnfixed(account);
  uint16_t side = GetScetSide(account);
  // Column 1 precedes the sums, so the first side shown is column 2 and the second is 3. With both
  // shown, a fixed debit account gives 2 and a fixed credit one 3. An account that may take either
  // side leaves the loop of tests with n = 3, and the line on onCredit brings it back to 2 unless
  // its balance is negative. The quantity column, when shown, stands before them and shifts the
  // result by one: a credit sum is then in column 4.
  int32_t n = 2, i = 1;
  if (debitShown) {
    ++i;
    if (choosable || side == 1) n = i;
  }
  if (creditShown) {
    ++i;
    if (choosable || side == 2) n = i;
  }
  bool onCredit = choosable ? GetOstRecSum(balance) < 0 : side == 2;
  if (debitShown && creditShown && !onCredit && n == 3) n = 2;
  return n + (grid->ShowQty ? 1 : 0);
}

// Hands the shared balance loading code the grid's current account and the open chart table;
// LoadRecord makes one on the stack for a single call.
class TGridHost : public TOstEditHost {
 public:
  explicit TGridHost(TPlScetGrid* grid) : grid_(grid) {}
  TScetRec* GetCurrentScet() override { return grid_->GetCurrentScet(); }
  TPlScetTable* ScetTable() override { return PlScetDb; }

 private:
  TPlScetGrid* grid_;
};

// The seven values of the balance editor; the sum sits in its debit or credit
// column, the quantity and the price in the two lines of "Кол-во/Цена"; the
// side, the unit and the price type have no column here and keep the
// account's (the dialog, F4, changes them).
enum : int32_t { fAccount = 0, fSum, fSide, fUnit, fPrice, fQty, fPriceType };
constexpr double kMoneyLimit = 1e15, kQtyLimit = 99999999999999.0;

// Three copies of the values matter here: buffer_ is what was loaded or last stored, seen_ is what
// the previous refresh left, and Typed() is what the fields hold now. StoreRecord compares with
// the first, RefreshControls with the second.
class TOstRowEditor : public TRowRecordEditor {
 public:
  TOstRowEditor(TOstEditController* owner) : TRowRecordEditor(owner, false, nullptr), controller_(owner) {}

  bool BuildInPlace() override {
    column_ = controller_->DefaultColumn();
    // Column 2 is the quantity column only when the grid shows it; -1 leaves both values without a
    // cell, as for the account, side, unit and price type.
    int32_t qtyColumn = controller_->Grid->ShowQty ? 2 : -1;
    uint8_t decimals = uint8_t(AmountDecimals());
    Fields[fAccount] = new TTextCellValue(-1, -1, 251);
    Fields[fSum] = new TMoneyCellValue(column_, 0, 23, decimals, -kMoneyLimit, kMoneyLimit, 0, 1);
    auto side = new TChoiceCellValue(-1, -1, 2);
    side->AddChoice(PStr(UiText(14376)).b, PStr(UiText(14376)).b);
    side->AddChoice(PStr(UiText(14377)).b, PStr(UiText(14377)).b);
    Fields[fSide] = side;
    Fields[fUnit] = new TTextCellValue(-1, -1, 3);
    Fields[fPrice] = new TNumberCellValue(qtyColumn, 1, 23, decimals, -kMoneyLimit, kMoneyLimit, 0, 0);
    Fields[fQty] = new TNumberCellValue(qtyColumn, 0, 23, 255, -kQtyLimit, kQtyLimit, 0, 0);
    auto priceType = new TChoiceCellValue(-1, -1, 2);
    priceType->AddChoice(PStr(UiText(14388)).b, PStr(UiText(14388)).b);
    priceType->AddChoice(PStr(UiText(14389)).b, PStr(UiText(14389)).b);
    Fields[fPriceType] = priceType;
    return true;
  }

  bool LoadRecord() override {
    TGridHost host(controller_->Grid);
    // An account with subaccounts is refused, so a balance can be typed only on a leaf of the
    // chart.
    if (!LoadOstEdit(controller_->Grid, &host, edit_) || edit_.Account->HasChildren()) return false;
    FillOstEditBuffer(edit_.Account.get(), edit_.Balance.get(), buffer_);
    // Under a passive parent "Кредит" is the only column: there an empty
    // balance of an account that may take either side is typed as a credit.
    if (controller_->Grid->ParentSide == 2 && ScetSideUnfixed(edit_.Account.get()) && buffer_.Sum == 0 &&
        buffer_.Qty == 0)
      buffer_.Side = 1;
    quantities_ = (edit_.Account->Flags & sfQuantity) != 0 && controller_->Grid->ShowQty;
    Fields[fAccount]->SetValue(buffer_.AccountText.b);
    Fields[fSum]->SetValue(&buffer_.Sum);
    Fields[fSide]->SetValue(&buffer_.Side);
    Fields[fUnit]->SetValue(buffer_.Unit.b);
    Fields[fPrice]->SetValue(&buffer_.Price);
    Fields[fQty]->SetValue(&buffer_.Qty);
    Fields[fPriceType]->SetValue(&buffer_.PriceType);
    // The loaded values are the starting point for finding changes, so a first refresh with
    // nothing typed recalculates nothing.
    seen_ = buffer_;
    sumTyped_ = true;
    Enable();
    return true;
  }

  bool PrepareNewRecord() override { return false; }

  // After every cell: the sum, quantity and price kept consistent, the last
  // changed of them deciding, as in the dialog.
  bool RefreshControls() override {
    // Must come before the cell reads below: they take column 2 as quantity and price, which holds
    // only when quantities_ is true.
    if (!edit_.Account || !quantities_) return true;
    TOstEditBuffer typed = Typed();
    bool sumEmpty = Owner->GetCellLine(column_, 0).empty();
    // Once the sum has been seen empty, this stays false until the next LoadRecord, even after a
    // computed sum fills the cell.
    if (sumEmpty) sumTyped_ = false;
    bool qtyEmpty = Owner->GetCellLine(2, 0).empty(), priceEmpty = Owner->GetCellLine(2, 1).empty();
    // A price without a quantity is not enough to compute from. It is still recorded as seen, so
    // when the user types price 50 and then quantity 3, the second pass takes the quantity as the
    // changed field.
    if (qtyEmpty && !priceEmpty) {
      seen_ = typed;
      return true;
    }
    TOstField changed = TOstField::None;
    // One field is named per pass; if several differ, the sum wins over the price and the price
    // over the quantity.
    if (typed.Sum != seen_.Sum) changed = TOstField::Sum;
    else if (typed.Price != seen_.Price) changed = TOstField::Price;
    else if (typed.Qty != seen_.Qty) changed = TOstField::Qty;
    TOstEditBuffer computed = typed;
    RecalcOstEditBuffer(computed, changed, sumEmpty, sumTyped_);
    // Only values that the recalculation altered are written back, so the text of the other cells
    // stays as the user typed it.
    if (computed.Sum != typed.Sum) PutSum(computed.Sum);
    if (computed.Price != typed.Price) PutNumber(fPrice, computed.Price, 2);
    if (computed.Qty != typed.Qty) PutNumber(fQty, computed.Qty, 0);
    // Read again after the writes, so that computed values do not look like the user's changes on
    // the next pass.
    seen_ = Typed();
    return true;
  }

  bool StoreRecord() override {
    if (!edit_.Account || edit_.ReadOnly) return true;
    TOstEditBuffer typed = Typed();
    // An untouched row counts as stored, without a commit and without setting a store result.
    if (SameValues(typed, buffer_)) return true;
    if (TakeOstEditBuffer(typed, edit_.Account.get(), edit_.Balance.get())) edit_.Changed = true;
    // On failure buffer_ keeps the old values, so another attempt still finds the difference and
    // commits again.
    if (!CommitOstEdit(controller_->Grid, edit_)) return false;
    buffer_ = typed;
    controller_->SetStoreResult(1);
    return true;
  }

 private:
  TOstEditBuffer Typed() {
    // Starts from the buffer because the account text is not read from its field; SameValues
    // leaves it out too.
    TOstEditBuffer b = buffer_;
    Fields[fSum]->GetValue(&b.Sum);
    Fields[fSide]->GetValue(&b.Side);
    Fields[fUnit]->GetValue(b.Unit.b);
    Fields[fPrice]->GetValue(&b.Price);
    Fields[fQty]->GetValue(&b.Qty);
    Fields[fPriceType]->GetValue(&b.PriceType);
    return b;
  }

  static bool SameValues(const TOstEditBuffer& a, const TOstEditBuffer& b) {
    return a.Sum == b.Sum && a.Side == b.Side && a.Unit == b.Unit && a.Price == b.Price && a.Qty == b.Qty &&
           a.PriceType == b.PriceType;
  }

  // Changes the grid's text only; the callers set the field's value first, so that the cell and
  // Typed() agree.
  void PutText(TCellValue* value, const PStr& text) {
    Owner->SetCellLine(std::string(text.View()), value->Column, value->Line, false, false);
    Owner->SetTextsChanged(true);
  }
  void PutSum(Kopecks k) {
    Fields[fSum]->SetValue(&k);
    PStr text;
    FormatKopecks(text, k);
    PutText(Fields[fSum], text);
  }
  void PutNumber(int32_t field, double x, int minDecimals) {
    Fields[field]->SetValue(&x);
    PStr text;
    FormatNumber(255, minDecimals, 6, text, false, 0, x);
    PutText(Fields[field], text);
  }

  // What the user may type: the sum unless read only; the quantity and the
  // price only for an account that keeps quantities.
  void Enable() {
    bool editable = !edit_.ReadOnly;
    Fields[fAccount]->Enabled = false;
    Fields[fSum]->Enabled = editable;
    Fields[fSide]->Enabled = editable && ScetSideUnfixed(edit_.Account.get());
    for (int32_t i : {fUnit, fPrice, fQty, fPriceType}) Fields[i]->Enabled = editable && quantities_;
    // A fixed price is the account's: typed in the dialog, not in the row.
    if (buffer_.PriceType == 1) Fields[fPrice]->Enabled = false;
  }

  TOstEditController* controller_;
  TOstEdit edit_;
  TOstEditBuffer buffer_, seen_;
  int32_t column_ = 2;
  bool quantities_ = false, sumTyped_ = true;
};

}  // namespace

TOstEditController::TOstEditController(TPlScetGrid* grid) : TEditController(grid), Grid(grid) {
  // AfterPost, which refreshes the grid, depends on kCallAfterPost being set here.
  Options = (kInitialOptions & ~kContinueNextRow) | kCallAfterPost;
}

int32_t TOstEditController::DefaultColumn() {
  // Both records are owned here and freed on return; without a current account the answer is
  // column 2.
  std::unique_ptr<TScetRec> account(Grid->GetCurrentScet());
  if (!account) return 2;
  std::unique_ptr<TOstRec> balance(GetOstRec(account.get()));
  return SumColumn(Grid, account.get(), balance.get());
}

void TOstEditController::BuildRecordEditor() {
  delete RecordEditor;
  // Cleared before the build, so an editor that fails to open leaves null and not a pointer to the
  // deleted one.
  RecordEditor = nullptr;
  auto editor = NewObj<TOstRowEditor>(this);
  if (editor && editor->OpenInPlace()) RecordEditor = editor;
  else delete editor;
}

void TOstEditController::AfterPost() { Grid->Refresh(); }

bool EditOstInRow(TPlScetGrid* grid) {
  if (!grid || grid->Mode != kScetModeInitOst || !RowEditAllowed(kNoRowEditInitOst)) return false;
  // A balance controller already on the grid is reused; one of another kind is replaced only when
  // idle, since replacing it destroys it along with any edit in progress.
  if (!dynamic_cast<TOstEditController*>(grid->Controller.get())) {
    if (grid->Controller && !grid->Controller->IsIdle()) return false;
    grid->Controller = std::make_unique<TOstEditController>(grid);
  }
  return grid->Controller->BeginEdit(-1, -1, false, false);
}

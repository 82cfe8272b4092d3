#include "accwindows/OstInRow.h"

#include <memory>

#include "accounting/OstEditBuffer.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "datawin/accounting/OstEditor.h"
#include "accwindows/PlScetWindow.h"
#include "core/Numbers.h"
#include "tables/TCellValue.h"
#include "tables/TRecordEditor.h"

namespace {

// The grid column of the sum: the debit column for a debit balance, else the credit one.
int32_t SumColumn(TPlScetGrid* grid, TScetRec* account, const TOstRec* balance) {
  uint16_t parent = grid->ParentSide;
  bool debitShown = parent == 0 || (parent & 1), creditShown = parent == 0 || (parent & 2);
  bool choosable = ScetSideUnfixed(account);
  uint16_t side = GetScetSide(account);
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

class TGridHost : public TOstEditHost {
 public:
  explicit TGridHost(TPlScetGrid* grid) : grid_(grid) {}
  TScetRec* GetCurrentScet() override { return grid_->GetCurrentScet(); }
  TPlScetTable* ScetTable() override { return PlScetDb; }

 private:
  TPlScetGrid* grid_;
};

class TOstRowEditor : public TRowRecordEditor {
 public:
  TOstRowEditor(TOstEditController* owner) : TRowRecordEditor(owner, false, nullptr), controller_(owner) {}

  bool BuildInPlace() override {
    column_ = controller_->DefaultColumn();
    Fields[0] = new TMoneyCellValue(column_, 0, 23, uint8_t(AmountDecimals()), -1e15, 1e15, 0, 1);
    return true;
  }

  bool LoadRecord() override {
    TGridHost host(controller_->Grid);
    if (!LoadOstEdit(controller_->Grid, &host, edit_) || edit_.Account->HasChildren()) return false;
    FillOstEditBuffer(edit_.Account.get(), edit_.Balance.get(), buffer_);
    Kopecks value = buffer_.Sum;
    Fields[0]->SetValue(&value);
    Fields[0]->Enabled = !edit_.ReadOnly;
    return true;
  }

  bool PrepareNewRecord() override { return false; }

  bool StoreRecord() override {
    if (!edit_.Account || edit_.ReadOnly) return true;
    Kopecks typed = buffer_.Sum;
    Fields[0]->GetValue(&typed);
    if (typed == buffer_.Sum) return true;
    TOstEditBuffer changed = buffer_;
    changed.Sum = typed;
    // The column decides the side of an account that may have either.
    if (ScetSideUnfixed(edit_.Account.get())) changed.Side = column_ == 3 + (controller_->Grid->ShowQty ? 1 : 0) ? 1 : 0;
    if (TakeOstEditBuffer(changed, edit_.Account.get(), edit_.Balance.get())) edit_.Changed = true;
    if (!CommitOstEdit(controller_->Grid, edit_)) return false;
    buffer_ = changed;
    controller_->SetStoreResult(1);
    return true;
  }

 private:
  TOstEditController* controller_;
  TOstEdit edit_;
  TOstEditBuffer buffer_;
  int32_t column_ = 2;
};

}  // namespace

TOstEditController::TOstEditController(TPlScetGrid* grid) : TEditController(grid), Grid(grid) {
  Options = (kInitialOptions & ~kContinueNextRow) | kCallAfterPost;
}

int32_t TOstEditController::DefaultColumn() {
  std::unique_ptr<TScetRec> account(Grid->GetCurrentScet());
  if (!account) return 2;
  std::unique_ptr<TOstRec> balance(GetOstRec(account.get()));
  return SumColumn(Grid, account.get(), balance.get());
}

void TOstEditController::BuildRecordEditor() {
  delete RecordEditor;
  RecordEditor = nullptr;
  auto editor = NewObj<TOstRowEditor>(this);
  if (editor && editor->OpenInPlace()) RecordEditor = editor;
  else delete editor;
}

void TOstEditController::AfterPost() { Grid->Refresh(); }

bool EditOstInRow(TPlScetGrid* grid) {
  if (!grid || grid->Mode != kScetModeInitOst) return false;
  if (!grid->Controller) grid->Controller = std::make_unique<TOstEditController>(grid);
  return grid->Controller->BeginEdit(-1, -1, false, false);
}

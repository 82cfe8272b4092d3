#include "accwindows/ScetInRow.h"

#include <algorithm>
#include <memory>
#include <string>

#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/ScetUnits.h"
#include "accwindows/HozOpInRow.h"
#include "accwindows/PlScetWindow.h"
#include "accwindows/ScetDialog.h"
#include "core/AcctCode.h"
#include "core/UiText.h"
#include "database/TCodeTable.h"
#include "database/Users.h"
#include "core/TItemList.h"
#include "tables/CellEditors.h"
#include "tables/TCellValue.h"
#include "tables/TRecordEditor.h"

using trw::UiText;

namespace {

constexpr int32_t kCodeColumn = 0, kNameColumn = 1, kSideColumn = 2;
enum : int32_t { fCode = 0, fName, fSide, fKind, fPriceKind, fUnit, fRowCheck = kRecordFieldCount - 1 };

std::string TextOf(TCellValue* value) {
  auto text = dynamic_cast<TTextCellValue*>(value);
  return text ? std::string(text->Text.View()) : std::string();
}

class TScetRowEditor : public TRowRecordEditor {
 public:
  explicit TScetRowEditor(TScetEditController* owner) : TRowRecordEditor(owner, false, nullptr), controller_(owner) {}

  bool BuildInPlace() override {
    TPlScetGrid* grid = controller_->Grid;
    if (!grid->TopLevel && grid->ParentCode.Len()) {
      std::unique_ptr<TScetRec> parent(FindScet(grid->ParentCode));
      if (parent) allowedSides_ = GetScetSide(parent.get());
      prefix_ = PStr((std::string(grid->ParentCode.View()) + "/").substr(0, kAcctCodeMax));
    }
    auto code = new TTextCellValue(kCodeColumn, -1, kAcctCodeMax);
    // The prefix stands fixed before the edit (the position counts from 1).
    code->CheckPosition = prefix_.Len() ? prefix_.Len() + 1u : 0u;
    // An empty part after the prefix is refused by the row's check, with the same text.
    code->EmptyMessage = 14414;
    Fields[fCode] = code;
    Fields[fName] = new TTextCellValue(kNameColumn, -1, 200);
    auto side = new TChoiceCellValue(kSideColumn, -1, 4, true);
    const uint16_t shortTexts[] = {14006, 14007, 14008, 14009}, longTexts[] = {15030, 15031, 15032, 15033};
    for (int i = 0; i < 4; ++i) side->AddChoice(PStr(UiText(shortTexts[i])).b, PStr(UiText(longTexts[i])).b);
    // A sub-account takes only the sides of its parent.
    for (uint16_t v = 0; v < 4; ++v) side->EnableEntries(uint16_t(1u << v), (v & ~allowedSides_) == 0);
    Fields[fSide] = side;
    auto kind = new TChoiceCellValue(-1, -1, 2);
    kind->AddChoice(PStr(UiText(14010)).b, PStr(UiText(14010)).b);
    kind->AddChoice(PStr(UiText(14410)).b, PStr(UiText(14410)).b);
    Fields[fKind] = kind;
    auto priceKind = new TChoiceCellValue(-1, -1, 2);
    priceKind->AddChoice(PStr(UiText(14388)).b, PStr(UiText(14388)).b);
    priceKind->AddChoice(PStr(UiText(14389)).b, PStr(UiText(14389)).b);
    Fields[fPriceKind] = priceKind;
    Fields[fUnit] = new TTextCellValue(-1, -1, 3);
    auto check = new TRowCheckValue(grid->Window);
    check->Check = [this](TRowCheckValue& value, bool show) { return CheckRow(value, show); };
    Fields[fRowCheck] = check;
    return true;
  }

  // The account read afresh under its edit lock; locked elsewhere (the holder
  // is named) or not the user's, it is shown and not edited.
  bool LoadRecord() override {
    adding_ = controller_->IsInsertingRow();
    if (adding_) {
      // A new account under the level's parent, with its sides, as the dialog makes one.
      account_.reset(NewScetRec(prefix_.b, allowedSides_, PStr().b));
      if (!account_) return false;
      if (LastScetUnit.Len()) account_->Unit = LastScetUnit;
      readOnly_ = !CanAccessScet(prefix_, 1);
      hadSubScets_ = false;
      balance_.reset();
    } else {
      account_.reset(controller_->Grid->GetCurrentScet());
      if (!account_) return false;
      readOnly_ = !LockRecordOrReport(account_.get(), controller_->Grid, 0) || !CanAccessScet(account_->Code, 1);
      hadSubScets_ = account_->HasChildren();
      // Under its stored code: a changed code takes the balance along.
      balance_.reset(GetOstRec(account_.get()));
    }
    fixedAtLoad_ = HasFixedPrice(account_.get());
    priceAtLoad_ = GetFixedPrice(account_.get());
    ScetToDialogData(account_.get(), loaded_);
    Fields[fCode]->SetValue(loaded_.Code.b);
    Fields[fName]->SetValue(loaded_.Name.b);
    uint16_t side = loaded_.Side & 3, kind = loaded_.KindFlags & 1, priceKind = loaded_.PriceKind == 1 ? 1 : 0;
    Fields[fSide]->SetValue(&side);
    Fields[fKind]->SetValue(&kind);
    Fields[fPriceKind]->SetValue(&priceKind);
    Fields[fUnit]->SetValue(loaded_.Unit.b);
    for (int32_t i : {fCode, fName, fSide}) Fields[i]->Enabled = !readOnly_;
    return true;
  }

  bool PrepareNewRecord() override { return false; }

  bool StoreRecord() override {
    if (!account_ || readOnly_) return true;
    TScetDialogData typed = Typed();
    if (typed == loaded_) return true;
    DialogDataToScet(typed, account_.get());
    TScetSave save = ScetSaveOf(account_.get(), balance_.get(), loaded_, adding_, hadSubScets_, fixedAtLoad_,
                                priceAtLoad_, prefix_);
    if (!SaveScetAsked(controller_->Grid, save)) {
      // The row keeps what was typed; the account keeps what is stored.
      ScetToDialogDataKeep();
      return false;
    }
    controller_->StoredCode = account_->Code;
    if (adding_) LastScetUnit = account_->Unit;
    loaded_ = typed;
    controller_->SetStoreResult(1);  // the grid goes to the account, not to the next row
    return true;
  }

 private:
  // The cells give the code, name, side, price kind and unit; the kind,
  // analytics and fixed price stay as loaded.
  TScetDialogData Typed() {
    TScetDialogData d = loaded_;
    std::string code = TextOf(Fields[fCode]);
    // Editing begins after the prefix, which the code keeps.
    if (prefix_.Len() && code.compare(0, prefix_.Len(), std::string(prefix_.View())) != 0)
      code = std::string(prefix_.View()) + code;
    d.Code = PStr(code.substr(0, kAcctCodeMax));
    d.Name = PStr(TextOf(Fields[fName]));
    uint16_t side = d.Side, priceKind = d.PriceKind;
    Fields[fSide]->GetValue(&side);
    Fields[fPriceKind]->GetValue(&priceKind);
    d.Side = side & 3;
    // A kind the list does not offer stays as stored while "Средняя" is kept.
    d.PriceKind = priceKind == 0 && loaded_.PriceKind > 1 ? loaded_.PriceKind : uint8_t(priceKind);
    Fields[fUnit]->GetValue(d.Unit.b);
    return d;
  }

  void ScetToDialogDataKeep() {
    if (account_) DialogDataToScet(loaded_, account_.get());
  }

  // A code refused keeps the row at the code cell with the reason shown.
  int32_t CheckRow(TRowCheckValue& value, bool show) {
    if (!account_ || readOnly_ || Typed() == loaded_) return kValueValid;
    if (!show) return kValueRefused;
    value.Column = kCodeColumn;
    value.Line = -1;
    TScetDialogData d = Typed();
    std::string part = std::string(d.Code.View()).substr(std::min<size_t>(prefix_.Len(), d.Code.Len()));
    if (prefix_.Len() && !CheckScetCode(controller_->Grid, PStr(part), false)) return kValueRefusedShown;
    if (!CheckScetCode(controller_->Grid, d.Code, true)) return kValueRefusedShown;
    return kValueValid;
  }

  TScetEditController* controller_;
  std::unique_ptr<TScetRec> account_;  // holds the row's edit lock
  std::unique_ptr<TOstRec> balance_;
  TScetDialogData loaded_;
  PStr prefix_;
  uint16_t allowedSides_ = 3;
  bool adding_ = false, readOnly_ = false, hadSubScets_ = false, fixedAtLoad_ = false;
  double priceAtLoad_ = 0;
};

}  // namespace

TScetEditController::TScetEditController(TPlScetGrid* grid) : TEditController(grid), Grid(grid) {
  Options = (kInitialOptions & ~kContinueNextRow) | kCallAfterPost;
}

void TScetEditController::BuildRecordEditor() {
  delete RecordEditor;
  RecordEditor = nullptr;
  auto editor = NewObj<TScetRowEditor>(this);
  if (editor && editor->OpenInPlace()) RecordEditor = editor;
  else delete editor;
}

// The row's editors look apart from the grid's cells, the code's refuses what
// the dialog's refuses, and notices waiting for the main window are handled
// before the user types on.
void TScetEditController::EditorCreated() {
  if (auto editor = dynamic_cast<TCellEditorWindow*>(Editor)) editor->SetBackColor(GetSysColor(COLOR_BTNFACE));
  if (auto text = dynamic_cast<TTextCellEditor*>(Editor); text && text->Edit && ColumnField == 0)
    text->Edit->AllowChars(MakeCharSet(kScetCodeRefusedChars), false);
  DispatchPendingAppNotify();
}

// The grid shows what is stored and stays on the account, under its new code too.
void TScetEditController::AfterPost() {
  PStr code = StoredCode;
  StoredCode = PStr();
  if (!code.Len()) return;
  TUiHold hold(Grid);
  Grid->Refresh();
  if (hold.Alive()) Grid->MoveToCode(code);
}

bool EditScetInRow(TPlScetGrid* grid, bool add) {
  if (!grid || grid->Mode != kScetModeChart || !RowEditAllowed(kNoRowEditChart)) return false;
  if (!add && !grid->HasCurrentRow()) return false;
  if (!dynamic_cast<TScetEditController*>(grid->Controller.get())) {
    if (grid->Controller && !grid->Controller->IsIdle()) return false;
    grid->Controller = std::make_unique<TScetEditController>(grid);
  }
  // A new account is typed in a row opened at the current one, from its code;
  // stored, it takes its place in the level's order.
  return add ? grid->Controller->BeginEdit(kCodeColumn, -1, true, false) : grid->Controller->BeginEdit(-1, -1, false, false);
}

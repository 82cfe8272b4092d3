/*
 * Lets the user add or edit one debit/credit entry of an operation, keeping sum, quantity and
 * price consistent while they are typed. The constructor picks the operation and the entry's
 * index, AfterShow loads the fields, and RefreshControls then links the amounts and enables what
 * may be edited. Confirming goes through Ok and QueryClose to Save, which checks the accounts
 * before writing the entry. In the journal the dialog works on its own freshly read copy and
 * stores it; elsewhere it changes the grid's operation in memory and notifies the grid. The
 * account checks, the amount linking and the writing are free functions that get all they need as
 * parameters.
 */
#include "accwindows/ProvDialog.h"

#include <cmath>
#include <memory>

#include "accounting/AcctTexts.h"
#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "accounting/Turnovers.h"
#include "accwindows/HozOpChecks.h"
#include "accwindows/JournalWindow.h"
#include "accwindows/ProvGrid.h"
#include "core/MessageBox.h"
#include "core/UiText.h"
#include "database/Users.h"
#include "tables/TCellValue.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiGridCheckBox.h"
#include "winframe/TUiNumberInput.h"
#include "winframe/TUiValueBox.h"

using trw::UiText;

namespace {

constexpr uint16_t kHelpContext = 404;

// Quantities count to six decimals: 0.0000004 is zero here, 0.000001 is not. Testing this before a
// division avoids absurd prices from rounding remnants.
bool IsZeroQty(double q) { return std::round(q * 1e6) == 0; }
// Sums are in kopecks and prices in whole units, hence the 0.01: 15000 kopecks for 3 pieces give
// 50. A zero quantity gives price 0 instead of a division by zero.
double PriceFrom(Kopecks s, double q) { return IsZeroQty(q) ? 0 : double(s) / q * 0.01; }
// The inverse of PriceFrom: 15000 kopecks at a price of 50 give 3, and a zero price gives 0.
double QtyFrom(Kopecks s, double p) { return p == 0 ? 0 : double(s) * 0.01 / p; }

std::string Grouped(double value) {
  PStr t;
  FormatNumber(255, 2, 6, t, true, 0, value);
  return std::string(t.View());
}

std::string Fill2(uint16_t id, const std::string& a, const std::string& b) {
  PStr pattern, text;
  PStrFromResId(id, pattern);
  FormatPStr2(pattern.b, PStr(a).b, PStr(b).b, text);
  return std::string(text.View());
}

}  // namespace

TProvDialog::TProvDialog(TUiObject* parent, TProvGrid* grid, bool add)
    : TUiDialog(parent, UiText(add ? 14252 : 14253).c_str(), 1), Grid(grid), NewEntry(add) {
  HelpContext = kHelpContext;
  if (grid->InJournal()) {
    // The operation the pane shows, afresh under its lock; changed elsewhere,
    // the pane shows it anew and the dialog does not open.
    std::unique_ptr<THozOpRec> fresh;
    ReadOnly = ReReadShownHozOp(grid, grid->Op, grid, fresh) == TShownHozOp::Locked;
    // The dialog owns this copy from here on and Destruct frees it. If the re-read gave nothing,
    // Op is null and BuildControls refuses to build.
    Op = fresh.release();
    OwnsOp = true;
  } else {
    Op = grid->Op;
  }
  // A new entry gets the index one past the last, which FillPrice also uses as its stopping point.
  // Without an operation the index is 0.
  Index = add || !Op ? (Op ? Op->Entries->Count : 0) : grid->CurrentRow;
  if (Op && Index > Op->Entries->Count) Index = Op->Entries->Count;
  // Editing the row below the last entry means adding: with 2 entries, row 2 has nothing to load,
  // so the dialog turns to a new entry.
  if (!add && Op && Index >= Op->Entries->Count) NewEntry = true;
}

void TProvDialog::Destruct() {
  // Outside the journal Op belongs to the grid and must survive the dialog.
  if (OwnsOp) delete Op;  // the lock goes with it
  Op = nullptr;
  TUiDialog::Destruct();
}

bool TProvDialog::BuildControls() {
  if (!Op) return false;
  DebitInput = TUiAccountInput::Construct(this, 1, 2, true, UiText(14423).c_str(), 30);
  CreditInput = TUiAccountInput::Construct(this, 37, 2, true, UiText(14424).c_str(), 30);
  SumInput = TUiMoneyInput::Construct(this, 73, 2);
  if (SumInput) {
    SumInput->Style |= ES_RIGHT;  // sums stand right-aligned, as in the tables
    // A sum the stored field cannot keep digit for digit is refused here, as in the cell.
    SumInput->Maximum = TMoneyCellValue::StoredKopecksLimit() / 100.0L;
    SumInput->Minimum = -SumInput->Maximum;
  }
  UnitBox = TUiValueBox::Construct(this, "", 2, 4, 3);
  PriceInput = TUiPriceInput::Construct(this, 9, 4);
  QtyInput = TUiQuantityInput::Construct(this, 40, 4);
  OffBox = TUiGridCheckBox::Construct(this, UiText(14927).c_str(), 73, 4);
  DebitName = TUiValueBox::Construct(this, "", 9, 6, 87);
  CreditName = TUiValueBox::Construct(this, "", 9, 7, 87);
  bool ok = AddControlEx(DebitInput, UiText(14237).c_str(), false, 0, false) &&
            AddControlEx(CreditInput, UiText(14238).c_str(), false, 0, false) &&
            AddControlEx(SumInput, UiText(14374).c_str(), false, 0, false) &&
            AddControlEx(UnitBox, UiText(14378).c_str(), false, 0, false) &&
            AddControlEx(PriceInput, UiText(14379).c_str(), false, 0, false) &&
            AddControlEx(QtyInput, UiText(14239).c_str(), false, 0, false) && AddControl(OffBox, nullptr) &&
            AddControlEx(DebitName, UiText(14002).c_str(), true, 0, true) &&
            AddControlEx(CreditName, UiText(14003).c_str(), true, 0, true) && AddStdButtons(0x40 | 0x100);
  return ok && AddButton(UiText(14240).c_str(), CmdFillPrice, 0) != nullptr;
}

void TProvDialog::AfterShow() {
  TUiDialog::AfterShow();
  UnitKnown = FixedKnown = false;
  FixedPrice = 0;
  if (!NewEntry) {
    // An existing entry's sum counts as given by the user, so changing the quantity recalculates
    // the price and leaves the sum alone, unless the price is fixed.
    SumSet = true;
    if (Grid->InJournal() && !CanAccessWorkPlace(Op->WorkPlace, 1)) ReadOnly = true;
    TProvRec* e = Op->Entries->Entry(Index);
    if (e) {
      loaded_.debit = e->Debit;
      loaded_.credit = e->Credit;
      loaded_.qty = e->Qty;
      loaded_.sum = e->Sum;
      // The price is derived from quantity and sum when loading; WriteProvEntry writes only those
      // two.
      loaded_.price = PriceFromSum(e->Qty, e->Sum);
      loaded_.off = IsProvSwitchedOff(e);
    }
  } else {
    SumSet = false;
    loaded_ = TData{};
  }
  DebitInput->SetText(loaded_.debit);
  CreditInput->SetText(loaded_.credit);
  // For a new entry the number fields stay empty rather than showing 0, because RefreshControls
  // and FillPrice treat an empty field differently from a zero.
  if (!NewEntry) {
    SumInput->SetData(&loaded_.sum);
    PriceInput->SetData(&loaded_.price);
    QtyInput->SetData(&loaded_.qty);
  }
  OffBox->SetCheck(loaded_.off ? 1 : 0);
  // Records the loaded texts as already seen; otherwise the first Refresh could take them for
  // typing and recalculate an amount.
  TakeTyping();
  Refresh();
}

TProvDialog::TData TProvDialog::Read() {
  TData d;
  DebitInput->GetText(d.debit);
  CreditInput->GetText(d.credit);
  if (!SumInput->IsEmpty()) SumInput->GetData(&d.sum);
  if (!PriceInput->IsEmpty()) PriceInput->GetData(&d.price);
  if (!QtyInput->IsEmpty()) QtyInput->GetData(&d.qty);
  d.off = OffBox->GetCheck() != 0;
  return d;
}

bool CheckProvScetCodes(TUiObject* owner, const PStr& debit, const PStr& credit, bool messages,
                        TProvScetState& state) {
  state = TProvScetState{};
  state.Unit = PStr("-  ");
  bool passed = true;
  std::unique_ptr<TScetRec> accounts[2] = {std::unique_ptr<TScetRec>(FindScetIfAny(debit.b)),
                                           std::unique_ptr<TScetRec>(FindScetIfAny(credit.b))};
  for (auto& a : accounts) {
    if (!a || !(a->Flags & sfQuantity)) continue;
    if (!state.UnitKnown) {
      // The debit account comes first, so its unit is kept when both accounts have quantities in
      // different units.
      state.Unit = a->Unit;
    } else if (!(state.Unit == a->Unit) && messages) {
      // Differing units are only a question: OK lets the entry through, Cancel fails the check.
      if (!AskOkCancel(owner, Fill2(14258, std::string(state.Unit.View()), std::string(a->Unit.View()))))
        passed = false;
    }
    state.UnitKnown = true;
    if (HasFixedPrice(a.get())) {
      double price = GetFixedPrice(a.get());
      // With fixed prices 10 on the debit and 12 on the credit the check fails and state keeps 10,
      // the first one found.
      if (state.FixedKnown && price != state.FixedPrice) {
        if (messages) ShowErrorBox(owner, Fill2(14257, Grouped(state.FixedPrice), Grouped(price)));
        passed = false;
      } else {
        state.FixedPrice = price;
        state.FixedKnown = true;
      }
    }
  }
  state.DebitName = accounts[0] ? accounts[0]->Name : PStr("???");
  state.CreditName = accounts[1] ? accounts[1]->Name : PStr("???");
  return passed;
}

bool TProvDialog::CheckScets(bool messages) {
  TData d = Read();
  TProvScetState state;
  bool passed = CheckProvScetCodes(this, d.debit, d.credit, messages, state);
  Unit = state.Unit;
  UnitKnown = state.UnitKnown;
  FixedKnown = state.FixedKnown;
  FixedPrice = state.FixedPrice;
  if (DebitName) DebitName->SetText(state.DebitName.b);
  if (CreditName) CreditName->SetText(state.CreditName.b);
  return passed;
}

static bool CheckProvScetPair(TUiObject* owner, const PStr& debitCode, const PStr& creditCode) {
  std::unique_ptr<TScetRec> debit(FindScetIfAny(debitCode.b)), credit(FindScetIfAny(creditCode.b));
  // Passes when an account is missing, since there is no pair to judge yet. A refusal that comes
  // without a text passes too.
  if (!debit || !credit) return true;
  PStr text;
  if (CheckProvScets(debit.get(), credit.get(), text, 255) || text.Len() == 0) return true;
  ShowErrorBox(owner, text.View());
  return false;
}

bool TProvDialog::CheckScetPair() {
  TData d = Read();
  return CheckProvScetPair(this, d.debit, d.credit);
}

// Recalculates one amount from the other two, depending on which was typed, and flags what it
// changed. The typed amount itself is never flagged, so the caller does not overwrite the field
// under the cursor. A fixed price is never changed.
void LinkProvAmounts(TProvTyping typing, bool fixedKnown, bool sumEmpty, bool& sumSet, TProvAmounts& a) {
  Kopecks& s = a.sum;
  double &q = a.qty, &p = a.price;
  switch (typing) {
    case TProvTyping::Sum:
      sumSet = true;
      if (!fixedKnown) {
        // With quantity 3, typing the sum 150.00 makes the price 50.
        if (!IsZeroQty(q) && !sumEmpty) p = PriceFrom(s, q), a.setPrice = true;
      } else if (p != 0) {
        q = QtyFrom(s, p), a.setQty = true;
      }
      break;
    case TProvTyping::Quantity:
      // If the user gave the sum, it stays and the price follows: at 150.00, changing the quantity
      // from 3 to 5 makes the price 30. Otherwise the price stays and the sum follows. A
      // calculated sum does not set sumSet, so at price 50 typing 1 and then 12 gives first 50.00,
      // then 600.00.
      if (!fixedKnown && (p == 0 || sumSet)) p = PriceFrom(s, q), a.setPrice = true;
      else if (p != 0) s = SumFromQtyPrice(q, p), a.setSum = true;
      break;
    case TProvTyping::Price:
      if (p != 0) {
        // A typed price changes the sum when there is a quantity; only without one is the quantity
        // derived from the sum.
        if (!IsZeroQty(q)) s = SumFromQtyPrice(q, p), a.setSum = true;
        else if (s != 0) q = QtyFrom(s, p), a.setQty = true;
      }
      break;
    case TProvTyping::None:
      // Nothing was typed, but a newly chosen account may have brought a fixed price, so the
      // quantity is fitted to the existing sum.
      if (!fixedKnown) break;
      if (p != 0 && s != 0) q = QtyFrom(s, p), a.setQty = true;
      else if (p == 0) s = SumFromQtyPrice(q, p), a.setSum = true;
      break;
  }
}

void TProvDialog::RefreshControls() {
  if (!Placed || !SumInput || !Op) return;
  // Runs silently, since this happens during typing; it must come first because the lines below
  // use the unit and fixed price it sets.
  CheckScets(false);
  UnitBox->SetText(Unit.b);
  if (FixedKnown) PriceInput->SetData(&FixedPrice);
  // Clearing the sum withdraws it as the user's figure, so quantity and price may determine it
  // again.
  if (SumInput->IsEmpty()) SumSet = false;
  // An empty quantity beside a filled price is left alone, and so are all amounts when neither
  // account keeps quantities.
  if (UnitKnown && (!QtyInput->IsEmpty() || PriceInput->IsEmpty())) {
    TData d = Read();
    TProvAmounts a{d.sum, d.qty, d.price};
    LinkProvAmounts(TakeTyping(), FixedKnown, SumInput->IsEmpty(), SumSet, a);
    if (a.setSum) SumInput->SetData(&a.sum);
    if (a.setQty) QtyInput->SetData(&a.qty);
    if (a.setPrice) PriceInput->SetData(&a.price);
  }
  TakeTyping();  // what the link wrote is not typed
  bool editable = !ReadOnly;
  EnableControl(DebitInput, editable);
  EnableControl(CreditInput, editable);
  EnableControl(SumInput, editable);
  EnableControl(OffBox, editable);
  EnableControl(PriceInput, UnitKnown && editable && !FixedKnown);
  EnableControl(QtyInput, UnitKnown && editable);
  EnableButton(CmdFillPrice, UnitKnown && editable);
  EnableButton(IDOK, editable);
}

// The focused one of sum, quantity and price when its text changed since the
// last look. The number fields put their formatted text back at every key,
// which clears the edit's own change mark: the texts are compared instead.
TProvTyping TProvDialog::TakeTyping() {
  TProvTyping typing = TProvTyping::None;
  // The order must stay fixed, as seen_ is indexed by position in this array.
  const std::pair<TUiInputLine*, TProvTyping> fields[] = {
      {SumInput, TProvTyping::Sum}, {QtyInput, TProvTyping::Quantity}, {PriceInput, TProvTyping::Price}};
  for (int i = 0; i < 3; ++i) {
    PStr text;
    fields[i].first->GetText(text);
    std::string now(text.View());
    if (now != seen_[i] && fields[i].first->HasFocus() && typing == TProvTyping::None) typing = fields[i].second;
    // Every field is recorded, not just the typed one, so each change is reported once and a
    // second call returns None.
    seen_[i] = now;
  }
  return typing;
}

void TProvDialog::HandleButton(int command) {
  TUiDialog::HandleButton(command);
  if (command == CmdFillPrice) FillPrice();
}

// The price the stock gives: a fixed price, else the balance of the account that
// gives the goods (the credit account when it keeps quantities) just before
// this entry, its sum over its quantity.
void TProvDialog::FillPrice() {
  if (!CheckScets(true)) return;
  TData d = Read();
  double p = d.price;
  if (FixedKnown) {
    p = FixedPrice;
  } else {
    std::unique_ptr<TScetRec> credit(FindScetIfAny(d.credit.b)), debit(FindScetIfAny(d.debit.b));
    TScetRec* stock = credit && (credit->Flags & sfQuantity) ? credit.get()
                      : debit && (debit->Flags & sfQuantity) ? debit.get()
                                                              : nullptr;
    if (!stock) return;
    // The calculation stops at this entry, so the entry being edited does not affect its own
    // price. For a new entry the index lies past the last one.
    TStopPosition stop;
    stop.Operation = Op->Id;
    stop.EntryIndex = Index;
    stop.Date = Op->Date;
    TTurnoverRec t;
    bool computed = CalcTurnovers(Op->Date, AddToDayNum(Op->Date, 1, 0, 0), kCalcCompute, nullptr, &stop, nullptr) &&
                    GetTurnoverRecord(stock->Code.b, t, 0);
    // The cache now holds a walk cut at this entry: nobody may take it for the day's turnovers.
    InvalidateTurnoverCaches();
    if (!computed) return;
    // Opening balance plus debits minus credits: 10 pieces for 1000.00, plus 5 for 800.00, minus 3
    // for 300.00 leave 12 for 1500.00, a price of 125.
    p = PriceFromSum(t.OpenQty + t.DebitQty - t.CreditQty, t.OpenSum + t.DebitSum - t.CreditSum);
  }
  PriceInput->SetData(&p);
  if (p == 0) return;
  // A missing quantity is derived from the sum; if there is a quantity, the sum is recalculated
  // and replaces what was entered.
  if (QtyInput->IsEmpty() && d.sum != 0) {
    double q = QtyFrom(d.sum, p);
    QtyInput->SetData(&q);
  } else if (!IsZeroQty(d.qty)) {
    Kopecks s = SumFromQtyPrice(d.qty, p);
    SumInput->SetData(&s);
  }
}

void TProvDialog::Ok(TUiMessage& m) {
  // An empty price or quantity reads as 0, not as a wrong number.
  double zero = 0;
  for (TUiInputLine* f : {static_cast<TUiInputLine*>(PriceInput), static_cast<TUiInputLine*>(QtyInput)})
    if (f && f->Window && IsWindowEnabled(f->Window) && f->IsEmpty()) f->SetData(&zero);
  // Tells QueryClose that the closing comes from OK; closing in any other way must not save.
  storing_ = true;
  TUiDialog::Ok(m);
  storing_ = false;
}

bool TProvDialog::QueryClose() {
  if (!TUiDialog::QueryClose()) return false;
  if (!storing_) return true;
  return Save();
}

bool TProvDialog::Save() {
  TData d = Read();
  // An unchanged entry closes successfully without being written. Saved stays false, so
  // RunProvDialog reports no change and refreshes nothing.
  if (!NewEntry && !ProvEntryChanged(d, loaded_)) return true;
  if (ReadOnly) return false;
  TProvScetState state;
  PStr debit, credit;
  if (!CheckProvEntry(this, d.debit, d.credit, state, debit, credit)) return false;
  WriteProvEntry(Op, Index, NewEntry, debit, credit, state, d.qty, d.sum, d.off);
  if (Grid->InJournal()) {
    if (!StoreHozOp(this, Op, Op->Date, false)) {
      // Takes the new entry out again after a failed store; the dialog stays open, and another OK
      // would otherwise add it twice.
      if (NewEntry) Op->Entries->AtFree(Op->Entries->Count - 1);
      return false;
    }
    Saved = true;
    return true;
  }
  Saved = true;
  // Here the operation has changed only in memory, and the grid is told so by message.
  if (Grid->Window) SendMessageA(Grid->Window, WM_COMMAND, CmdEntriesChanged, 0);
  return true;
}

bool CheckProvEntry(TUiObject* owner, const PStr& debit, const PStr& credit, TProvScetState& state,
                    PStr& storedDebit, PStr& storedCredit) {
  if (!CheckProvScetCodes(owner, debit, credit, true, state) || !CheckProvScetPair(owner, debit, credit)) return false;
  for (auto [code, stored] : {std::pair{&debit, &storedDebit}, std::pair{&credit, &storedCredit}}) {
    // The stored form of the code is what gets written to the entry, not the text as typed. An
    // unknown account, which the checks above let pass, is stopped here.
    if (!GetStoredScetCode(code->b, *stored)) {
      ShowScetNotFound(owner, code->b);
      return false;
    }
    if (IsGroupScet(stored->b)) {  // the sums of a group account are those of its sub-accounts
      PStr pattern, text;
      PStrFromResId(14254, pattern);
      FormatPStr1(pattern.b, code->b, text);
      ShowErrorBox(owner, text.View());
      return false;
    }
  }
  return true;
}

void WriteProvEntry(THozOpRec* op, int32_t index, bool isNew, const PStr& debit, const PStr& credit,
                    const TProvScetState& state, double qty, Kopecks sum, bool off) {
  std::unique_ptr<TProvRec> made;
  TProvRec* e = isNew ? nullptr : op->Entries->Entry(index);
  // An entry is also created when the index holds none. The smart pointer owns it until Insert
  // takes it over.
  if (!e) made.reset(e = NewProvRec());
  e->Debit = debit;
  e->Credit = credit;
  // A quantity left in the field is dropped when neither account keeps quantities.
  e->Qty = state.UnitKnown ? qty : 0;
  e->Sum = sum;
  // Only the switched-off bit is replaced; the entry's other flags survive an edit.
  e->Flags = uint8_t((e->Flags & ~kProvSwitchedOff) | (off ? kProvSwitchedOff : 0));
  if (made) op->Entries->Insert(made.release());
  op->Entries->Changed = true;
}

bool RunProvDialog(TProvGrid* grid, bool add) {
  if (!grid) return false;
  TUiObject* owner = grid->GetOwnerWindow();
  auto dialog = NewUiDialog<TProvDialog>(owner ? owner : grid, grid, add);
  if (!dialog) return false;
  // The dialog may be destroyed while it runs, so Saved is read only if it is still alive, and
  // before it is freed.
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK;
  bool saved = hold.Alive() && ok && dialog->Saved;
  if (hold.Alive()) TUiObject::Free(dialog);
  if (saved && grid->InJournal() && grid->OwnerGrid) grid->OwnerGrid->Refresh();
  return saved;
}

// The integrity check's dialogs. The checks and repairs themselves are the
// accounting layer's (accounting/Integrity.h); these dialogs only show the
// lists and ask which repair to run.
#include "accwindows/IntegrityDialogs.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "accounting/AppNotices.h"
#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "core/MessageBox.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/DbTrace.h"
#include "database/TDbTable.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiListBox.h"
#include "winframe/TUiValueBox.h"

using trw::UiText;

namespace {

constexpr char kBad[] = "\"'*\\|";

std::string DateText(DayNum day) {
  PStr text;
  DayNumToText(day, text);
  return std::string(text.View());
}

std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text + " ";
}

}  // namespace

//--- The check's dialog

TIntegrityDialog::TIntegrityDialog(TUiObject* parent) : TUiDialog(parent, UiText(18051).c_str(), 1) {}

bool TIntegrityDialog::BuildControls() {
  // The names are known: each box is made on its own text, and the states
  // stand right of the widest, however wide the font draws it.
  int right = 0;
  for (int i = 0; i < 6; ++i) {
    Names[i] = TUiValueBox::Construct(this, IntegrityCheckName(i + 1).c_str(), 2, 2 + 2 * i, 35);
    if (!AddControl(Names[i], i == 0 ? UiText(18052).c_str() : nullptr)) return false;
    right = std::max(right, Names[i]->X + Names[i]->W);
  }
  int statesColumn = std::max(40, (right + CharWidth - 1) / CharWidth + 1);
  for (int i = 0; i < 6; ++i) {
    States[i] = TUiValueBox::Construct(this, "", statesColumn, 2 + 2 * i, 25);
    if (!AddControl(States[i], i == 0 ? UiText(18019).c_str() : nullptr)) return false;
  }
  BackupBox = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, 14, NewStrNodeRes(18113, nullptr),
                                                       UiText(18114).c_str(), false);
  return AddControl(BackupBox, nullptr) && AddButton(UiText(18053).c_str(), CmdRunCheck, TUiButton::kDefault) &&
         AddStdButtons(0x100);
}

void TIntegrityDialog::AfterShow() {
  for (int i = 0; i < 6; ++i) Names[i]->SetText(PStr(IntegrityCheckName(i + 1)));
  BackupBox->SetData(Backup ? 1 : 0);
}

void TIntegrityDialog::HandleButton(int command) {
  if (command == CmdRunCheck && Idle) RunChecks();
}

void TIntegrityDialog::RunChecks() {
  Idle = false;
  Stop = false;
  if (TUiButton* b = ButtonOfCommand(CmdRunCheck)) EnableControl(b, false);
  EnableControl(BackupBox, false);
  Backup = BackupBox->GetData() & 1;
  TUiHold hold(this);
  RunIntegrityChecks(*this, Backup, &LastReport);
  if (!hold.Alive()) return;
  Idle = true;
  Stop = false;
  if (TUiButton* b = ButtonOfCommand(CmdRunCheck)) EnableControl(b, true);
  EnableControl(BackupBox, true);
}

bool TIntegrityDialog::QueryCancel() {
  Stop = true;
  return Idle;
}

void TIntegrityDialog::SetState(int check, const std::string& text) {
  if (check < 1 || check > 6 || !States[check - 1]) return;
  States[check - 1]->SetText(PStr(text));
  if (Window) UpdateWindow(Window);
}

bool TIntegrityDialog::Stopped() {
  // A Cancel pressed meanwhile is seen here.
  MSG msg;
  while (Window && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessageA(Window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return Stop;
}

namespace {

// Runs a repair dialog over the lists; the number of errors it leaves (all
// of them when the dialog cannot be made).
template <class D, class Lists>
uint16_t RunRepairs(TUiObject* owner, Lists& lists, uint16_t count) {
  auto* d = NewUiDialog<D>(owner, lists);
  if (!d) return count;
  d->Left = count;
  TUiHold hold(d);
  RunDialog(d, nullptr);
  uint16_t left = d->Interrupted ? kCountInterrupted : d->Left;
  if (hold.Alive()) TUiObject::Free(d);
  return left;
}

}  // namespace

uint16_t TIntegrityDialog::RepairScet(TScetErrorLists& lists) {
  return RunRepairs<TScetErrorsDialog>(this, lists, static_cast<uint16_t>(lists.Shown.size()));
}

uint16_t TIntegrityDialog::RepairProv(TProvErrorLists& lists) {
  return RunRepairs<TProvErrorsDialog>(this, lists, ProvRowCount(lists));
}

//--- The repair dialogs

TErrorsDialog::TErrorsDialog(TUiObject* parent, const char* title) : TUiDialog(parent, title, 1) {}

bool TErrorsDialog::BuildControls() {
  List = TUiListBox::Construct(this, 1, 1, 11, nullptr);
  if (!List) return false;
  List->Style |= WS_VSCROLL | LBS_EXTENDEDSEL;
  List->Style &= ~LBS_SORT;
  ExtendGrid(72, 12, false);
  RECT r = CellRect(1, 1, 70, 11, false);
  List->X = r.left;
  List->Y = r.top;
  List->W = r.right - r.left;
  List->H = r.bottom - r.top;
  return AddControl(List, nullptr) && AddButton(UiText(18067).c_str(), CmdFixSelected, TUiButton::kDefault) &&
         AddStdButtons(0x100) && AddButton(UiText(18068).c_str(), CmdFixAll, 0);
}

void TErrorsDialog::AfterShow() { Fill(); }

void TErrorsDialog::Fill() {
  if (!List || !List->Window) return;
  SendMessageA(List->Window, LB_RESETCONTENT, 0, 0);
  for (int row = 0; row < RowCount(); ++row) List->AddString(RowText(row).c_str());
  if (RowCount() > 0) SendMessageA(List->Window, LB_SETSEL, TRUE, 0);
}

void TErrorsDialog::HandleButton(int command) {
  if (Busy) return;
  if (command == CmdFixSelected) RepairRows(false);
  if (command == CmdFixAll) RepairRows(true);
}

void TErrorsDialog::RepairRows(bool all) {
  int count = RowCount();
  if (count == 0) return;
  std::vector<int> rows;
  for (int row = 0; row < count; ++row)
    if (all || (List && List->Window && SendMessageA(List->Window, LB_GETSEL, row, 0) > 0)) rows.push_back(row);
  if (rows.empty()) return;
  Busy = true;
  EnableControl(List, false);
  TUiHold hold(this);
  bool done = Repair(rows);
  if (!hold.Alive()) return;
  Busy = false;
  EnableControl(List, true);
  if (!done) return;
  Left = Interrupted ? kCountInterrupted : static_cast<uint16_t>(RowCount());
  Fill();
  if (RowCount() == 0 && !Interrupted) EndModal(IDCANCEL);
}

bool TErrorsDialog::QueryCancel() {
  if (Busy) return false;
  Left = Interrupted ? kCountInterrupted : static_cast<uint16_t>(RowCount());
  return true;
}

TScetErrorsDialog::TScetErrorsDialog(TUiObject* parent, TScetErrorLists& lists)
    : TErrorsDialog(parent, UiText(lists.Kind == 1 ? 18002 : 18003).c_str()), Lists(lists) {}

std::string TScetErrorsDialog::RowText(int row) {
  if (row < 0 || row >= RowCount()) return "-";
  const TCodeErrorItem& item = Lists.Shown[row];
  std::string text = Padded(std::string(item.Code.View()), 16);
  if (Lists.Kind == 1) text += Padded(BadCharsOf(item.Code), 9);
  std::unique_ptr<TDbRecord> account(PlScetDb ? PlScetDb->FindByKey(item.ScetId, 0) : nullptr);
  auto* a = dynamic_cast<TScetRec*>(account.get());
  // An account that another workstation removed meanwhile shows no name.
  text += a ? std::string(a->Name.View()) : std::string("-");
  return text;
}

bool TScetErrorsDialog::Repair(const std::vector<int>& rows) {
  TFixAction action = TFixAction::Repair;
  PStr other;
  char replacement = 'Z';
  bool asked = RunDialogTaking(NewUiDialog<TScetFixDialog>(this, Lists.Kind, static_cast<int>(rows.size()), Lists.Shown[rows[0]].Code),
                   [&](TScetFixDialog* ask) {
                     if (ask->Method == 2) action = TFixAction::Delete;
                     if (ask->Method == 1 && !(ask->Code == Lists.Shown[rows[0]].Code)) other = ask->Code;
                     if (ask->Replacement.Len()) replacement = static_cast<char>(ask->Replacement.b[1]);
                   });
  if (!asked) return false;
  uint16_t left = RepairScetRows(PlScetDb, PlOstDb, HozOpDb, Lists, rows, action, replacement, other);
  Interrupted = left == kCountInterrupted;
  return true;
}

TProvErrorsDialog::TProvErrorsDialog(TUiObject* parent, TProvErrorLists& lists)
    : TErrorsDialog(parent, UiText(lists.Kind == 0 ? 18014 : lists.Kind == 1 ? 18015 : 18016).c_str()),
      Lists(lists) {}

namespace {

std::string StateOf(const TProvErrorItem& item, int kind) {
  bool d = item.Flags & kItemDebit, c = item.Flags & kItemCredit;
  // A group account on one side is "an error in the debit" or "in the credit":
  // the account exists, so "no account" would mislead.
  if (kind == 1) return UiText(d && c ? 18025 : d ? 18023 : 18024);
  return UiText(d && c ? 18022 : d ? 18020 : 18021);
}

std::string GroupComment(const TProvErrorGroup& g) {
  if (g.OperNumb == -1) return UiText(18033);
  return UiText(g.OpDate == g.Date ? 18032 : 18031);
}

}  // namespace

std::string TProvErrorsDialog::RowText(int row) {
  if (Lists.Kind == 3) {
    if (row < 0 || row >= static_cast<int>(Lists.Groups.size())) return "";
    const TProvErrorGroup& g = Lists.Groups[row];
    bool op = g.OperNumb != -1;
    return Padded(op ? std::to_string(g.OpPosition + 1) : "-", 10) + Padded(op ? DateText(g.OpDate) : "-", 10) +
           Padded(DateText(g.Date), 10) + Padded(std::to_string(g.Count), 11) + GroupComment(g);
  }
  if (row < 0 || row >= static_cast<int>(Lists.Entries.size())) return "-";
  const TProvErrorItem& e = Lists.Entries[row];
  return Padded(std::string(e.Debit.View()), 16) + Padded(std::string(e.Credit.View()), 16) + StateOf(e, Lists.Kind);
}

bool TProvErrorsDialog::Repair(const std::vector<int>& rows) {
  if (Lists.Kind == 3) {
    const TProvErrorGroup& first = Lists.Groups[rows[0]];
    std::string title = UiText(18035);
    if (rows.size() == 1) title += " - " + GroupComment(first).substr(0, 30);
    int groupAction = 0;
    if (!RunDialogTaking(NewUiDialog<TProvGroupFixDialog>(this, title, first.OperNumb != -1),
             [&](TProvGroupFixDialog* ask) { groupAction = ask->GroupAction(); }))
      return false;
    uint16_t left = RepairProvRows(PlScetDb, HozOpDb, Lists, rows, groupAction, TFixAction::Replace, nullptr, nullptr);
    Interrupted = left == kCountInterrupted;
    return true;
  }
  TFixAction action = TFixAction::Delete;
  PStr from[2], to[2];
  bool asked = RunDialogTaking(NewUiDialog<TProvFixDialog>(this, Lists.Kind, static_cast<int>(rows.size()), Lists.Entries[rows[0]]),
                   [&](TProvFixDialog* ask) {
                     if (Lists.Kind == 0)
                       action = ask->Action == 0   ? TFixAction::Create
                                : ask->Action == 1 ? TFixAction::Replace
                                                   : TFixAction::Delete;
                     else
                       action = ask->Action == 0 ? TFixAction::Replace : TFixAction::Delete;
                     for (int i = 0; i < 2; ++i) {
                       from[i] = ask->From[i];
                       to[i] = ask->To[i];
                     }
                   });
  if (!asked) return false;
  uint16_t left = 0;
  const TProvErrorItem first = Lists.Entries[rows[0]];
  if (action != TFixAction::Replace) {
    left = RepairProvRows(PlScetDb, HozOpDb, Lists, rows, 0, action, nullptr, nullptr);
  } else if (rows.size() == 1) {
    // One entry: each side that changed.
    std::vector<int> one{rows[0]};
    bool any = false;
    int32_t id = first.ProvId;
    for (int side = 0; side < 2; ++side) {
      if (from[side] == to[side] || to[side].Len() == 0) continue;
      // The list was collected again: the entry is found by its key.
      one.clear();
      for (size_t i = 0; i < Lists.Entries.size(); ++i)
        if (Lists.Entries[i].ProvId == id) one.push_back(static_cast<int>(i));
      if (one.empty()) break;
      left = RepairProvRows(PlScetDb, HozOpDb, Lists, one, 0, action, from[side], to[side]);
      any = true;
    }
    if (!any) left = ProvRowCount(Lists);
  } else {
    left = RepairProvRows(PlScetDb, HozOpDb, Lists, rows, 0, action, from[0], to[0]);
  }
  Interrupted = left == kCountInterrupted;
  return true;
}

//--- The questions of a repair

TScetFixDialog::TScetFixDialog(TUiObject* parent, int kind, int rows, const unsigned char* code)
    : TUiDialog(parent, UiText(18005).c_str(), 1), Kind(kind), Rows(rows), Replacement("Z") {
  CopyScetCode(code, Code);
}

bool TScetFixDialog::BuildControls() {
  Account = TUiAccountInput::Construct(this, 14, 1, false, nullptr, 50);
  TStrNode* items = Kind == 1 ? NewStrNodeRes(18007, NewStrNodeRes(18008, NewStrNodeRes(18010, nullptr)))
                              : NewStrNodeRes(18011, NewStrNodeRes(18008, NewStrNodeRes(18010, nullptr)));
  Methods = TUiChoiceGroup::Construct<TUiRadioGroup>(this, 2, 3, items, UiText(18009).c_str(), false);
  Text = TUiInputLine::ConstructText(this, 36, 8, 1);
  bool ok = AddControlEx(Account, UiText(18006).c_str(), true, 0, false) && AddControl(Methods, nullptr) &&
            AddControlEx(Text, UiText(18012).c_str(), true, 0, false);
  return ok && AddStdButtons(0x40 | 0x100);
}

void TScetFixDialog::AfterShow() {
  Account->SetText(Code);
  Methods->SetData(0);
  Text->SetText(Replacement);
  if (Kind == 0) ShowWindow(Text->Window, SW_HIDE);
  if (Rows > 1) Methods->EnableItems(2, false);
  RefreshControls();
}

void TScetFixDialog::RefreshControls() {
  if (!Placed || !Methods) return;
  uint16_t method = Methods->GetData();
  EnableControl(Account, method == 1);
  EnableControl(Text, method == 0 && Kind == 1);
}

bool TScetFixDialog::ValidateInput() {
  if (Kind != 1 || Methods->GetData() != 0) return true;
  PStr text;
  Text->GetText(text);
  char first = text.Len() ? static_cast<char>(text.b[1]) : ' ';
  if (first == ' ' || std::string_view(kBad).find(first) != std::string_view::npos) {
    ShowInfoBox(this, UiText(18076));
    return false;
  }
  return true;
}

void TScetFixDialog::Ok(TUiMessage& m) {
  if (!ValidateInput()) return;
  Method = Methods->GetData();
  Account->GetText(Code);
  Text->GetText(Replacement);
  TUiDialog::Ok(m);
}

TProvFixDialog::TProvFixDialog(TUiObject* parent, int kind, int rows, const TProvErrorItem& first)
    : TUiDialog(parent, UiText(18075).c_str(), 1), Kind(kind), Rows(rows), Fault(first.Flags) {
  if (rows == 1) {
    From[0] = To[0] = first.Debit;
    From[1] = To[1] = first.Credit;
  } else {
    From[0] = To[0] = (first.Flags & kItemDebit) ? first.Debit : first.Credit;
  }
}

bool TProvFixDialog::BuildControls() {
  TStrNode* items = Kind == 0 ? NewStrNodeRes(18036, NewStrNodeRes(18008, NewStrNodeRes(18037, nullptr)))
                              : NewStrNodeRes(18008, NewStrNodeRes(18037, nullptr));
  Actions = TUiChoiceGroup::Construct<TUiRadioGroup>(this, 2, 1, items, UiText(18013).c_str(), false);
  bool ok = AddControl(Actions, nullptr);
  int row = 7;
  for (int i = 0; i < 2 && ok; ++i) {
    Fields[i] = TUiAccountInput::Construct(this, 22, row + 2 * i, true, nullptr, 30);
    uint16_t label = Rows == 1 ? 18039 : i == 0 ? 18043 : 18044;
    ok = AddControlEx(Fields[i], UiText(label).c_str(), true, 0, false);
  }
  auto* count = TUiValueBox::Construct(this, std::to_string(Rows).c_str(), 22, row + 4, 8);
  ok = ok && AddControl(count, UiText(18040).c_str());
  if (ok && Rows == 1) {
    auto* debit = TUiValueBox::Construct(this, std::string(From[0].View()).c_str(), 22, row + 6, 30);
    auto* credit = TUiValueBox::Construct(this, std::string(From[1].View()).c_str(), 22, row + 7, 30);
    ok = AddControl(debit, UiText(18041).c_str()) && AddControl(credit, UiText(18042).c_str());
  }
  return ok && AddStdButtons(0x40 | 0x100);
}

void TProvFixDialog::AfterShow() {
  Actions->SetData(0);
  Fields[0]->SetText(From[0]);
  Fields[1]->SetText(Rows == 1 ? From[1] : From[0]);
  RefreshControls();
}

void TProvFixDialog::RefreshControls() {
  if (!Placed || !Actions) return;
  Action = Actions->GetData();
  bool replacing = Replacing();
  if (Rows == 1) {
    EnableControl(Fields[0], replacing && (Fault & kItemDebit));
    EnableControl(Fields[1], replacing && (Fault & kItemCredit));
  } else {
    EnableControl(Fields[0], replacing);
    EnableControl(Fields[1], replacing);
  }
}

void TProvFixDialog::Ok(TUiMessage& m) {
  Action = Actions->GetData();
  if (Rows == 1) {
    Fields[0]->GetText(To[0]);
    Fields[1]->GetText(To[1]);
  } else {
    Fields[0]->GetText(From[0]);
    Fields[1]->GetText(To[0]);
  }
  TUiDialog::Ok(m);
}

TProvGroupFixDialog::TProvGroupFixDialog(TUiObject* parent, const std::string& title, bool canAlign)
    : TUiDialog(parent, title.c_str(), 1), CanAlign(canAlign) {}

bool TProvGroupFixDialog::BuildControls() {
  TStrNode* items = NewStrNodeRes(18038, NewStrNodeRes(18046, CanAlign ? NewStrNodeRes(18045, nullptr) : nullptr));
  Actions = TUiChoiceGroup::Construct<TUiRadioGroup>(this, 2, 1, items, UiText(18013).c_str(), false);
  return AddControl(Actions, nullptr) && AddStdButtons(0x40 | 0x100);
}

void TProvGroupFixDialog::Ok(TUiMessage& m) {
  Choice = Actions->GetData();
  TUiDialog::Ok(m);
}

TReplaceCharDialog::TReplaceCharDialog(TUiObject* parent, const unsigned char* code, const unsigned char* existing,
                                       char current)
    : TUiDialog(parent, UiText(18047).c_str(), 1), Text(std::string(1, current)) {
  CopyScetCode(code, Code);
  CopyScetCode(existing, Existing);
}

bool TReplaceCharDialog::BuildControls() {
  auto* code = TUiValueBox::Construct(this, std::string(Code.View()).c_str(), 24, 1, 30);
  auto* existing = TUiValueBox::Construct(this, std::string(Existing.View()).c_str(), 24, 2, 30);
  Field = TUiInputLine::ConstructText(this, 24, 4, 1);
  return AddControl(code, UiText(18048).c_str()) && AddControl(existing, UiText(18049).c_str()) &&
         AddControlEx(Field, UiText(18050).c_str(), true, 0, false) && AddStdButtons(0x40 | 0x100);
}

void TReplaceCharDialog::AfterShow() { Field->SetText(Text); }

void TReplaceCharDialog::Ok(TUiMessage& m) {
  Field->GetText(Text);
  TUiDialog::Ok(m);
}

namespace {

bool AskReplaceChar(const unsigned char* code, const unsigned char* existing, char& replacement) {
  bool given = false;
  RunDialogTaking(NewUiDialog<TReplaceCharDialog>(nullptr, code, existing, replacement), [&](TReplaceCharDialog* d) {
    given = d->Text.Len() > 0;
    if (given) replacement = static_cast<char>(d->Text.b[1]);
  });
  return given;
}

}  // namespace

void InstallIntegrityQuestions() { SetAskReplaceChar(AskReplaceChar); }

//--- The command

void CheckIntegrity() {
  if (!PlScetDb || !PlOstDb || !HozOpDb) return;
  TraceNetBase("MAINTENANCE: check integrity");
  InstallIntegrityQuestions();
  std::vector<TDbTable*> taken;
  for (TDbTable* t : {static_cast<TDbTable*>(PlScetDb), static_cast<TDbTable*>(PlOstDb),
                      static_cast<TDbTable*>(HozOpDb)}) {
    if (!CloseForExclusiveUse(t)) {
      for (TDbTable* e : taken) ReleaseExclusive(e);
      ShowInfoBox(nullptr, UiText(18072));
      return;
    }
    t->Open(false);
    taken.push_back(t);
  }
  auto* dialog = NewUiDialog<TIntegrityDialog>(nullptr);
  if (dialog) {
    TUiHold hold(dialog);
    RunDialog(dialog, nullptr);
    if (hold.Alive()) TUiObject::Free(dialog);
  }
  for (TDbTable* t : {static_cast<TDbTable*>(HozOpDb), static_cast<TDbTable*>(PlScetDb),
                      static_cast<TDbTable*>(PlOstDb)})
    t->UnlockTable();
  for (TDbTable* t : {static_cast<TDbTable*>(PlOstDb), static_cast<TDbTable*>(PlScetDb),
                      static_cast<TDbTable*>(HozOpDb)}) {
    t->Close();
    ReopenShared(t);
  }
  NotifyPlScetChanged();
}

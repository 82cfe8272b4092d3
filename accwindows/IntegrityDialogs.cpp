// The integrity check's dialogs. The checks and repairs themselves are the
// accounting layer's (accounting/Integrity.h); these dialogs only show the
// lists and ask which repair to run.
#include "accwindows/IntegrityDialogs.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "accounting/AppNotices.h"
#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "core/MessageBox.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/DbTrace.h"
#include "database/TDbTable.h"
#include "tables/TTableFrame.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiValueBox.h"

using trw::UiText;


//--- The check's dialog

TIntegrityDialog::TIntegrityDialog(TUiObject* parent) : TUiDialog(parent, UiText(18051).c_str(), 1) {}

// Checks are numbered from 1 while the arrays count from 0, so check i + 1 sits in Names[i] and
// States[i]. Rows are two apart: the six checks take rows 2 to 12, and the backup box follows at
// row 14. A change in the number of checks has to move that box, both loops here, AfterShow and
// the range test of SetState together.
bool TIntegrityDialog::BuildControls() {
  // The names are known: each box is made on its own text, and the states
  // stand right of the widest, however wide the font draws it.
  int right = 0;
  for (int i = 0; i < 6; ++i) {
    Names[i] = TUiValueBox::Construct(this, IntegrityCheckName(i + 1).c_str(), 2, 2 + 2 * i, 35);
    if (!AddControl(Names[i], i == 0 ? UiText(18052).c_str() : nullptr)) return false;
    right = std::max(right, Names[i]->X + Names[i]->W);
  }
  // Right edges are in pixels and columns in characters, so the edge is rounded up and one column
  // of gap added, with 40 as the least. With CharWidth 8, a right edge of 330 gives (330 + 7) / 8
  // = 42, plus 1 = column 43; an edge of 300 gives 39, so 40 is used.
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

// Idle keeps a second run from starting inside the first: Stopped dispatches messages during a
// run, so a button command can arrive here while RunChecks is still on the stack.
void TIntegrityDialog::HandleButton(int command) {
  if (command == CmdRunCheck && Idle) RunChecks();
}

// Runs the checks on the dialog's own thread. The dialog passes itself to RunIntegrityChecks, so
// progress comes back through members such as SetState, Stopped and the repair calls. Stop is
// cleared at the start so that an earlier Cancel does not end this run at once, and Backup is read
// before the run because the box stays disabled until the end.
void TIntegrityDialog::RunChecks() {
  Idle = false;
  Stop = false;
  if (TUiButton* b = ButtonOfCommand(CmdRunCheck)) EnableControl(b, false);
  EnableControl(BackupBox, false);
  Backup = BackupBox->GetData() & 1;
  TUiHold hold(this);
  RunIntegrityChecks(*this, Backup, &LastReport);
  // Messages dispatched during the run can destroy the dialog. In that case no member may be
  // touched any more, not even to set Idle back.
  if (!hold.Alive()) return;
  Idle = true;
  Stop = false;
  if (TUiButton* b = ButtonOfCommand(CmdRunCheck)) EnableControl(b, true);
  EnableControl(BackupBox, true);
}

// During a run Cancel does not close the dialog: it sets Stop, which the run learns from Stopped,
// and returns false. Once the run has ended and Idle is true again, the next Cancel closes it. A
// Stop left over from an idle Cancel does no harm, since RunChecks clears it.
bool TIntegrityDialog::QueryCancel() {
  Stop = true;
  return Idle;
}

// Check numbers run from 1 to 6, so check 6 writes States[5]. A number outside that range or a box
// that is null is ignored.
void TIntegrityDialog::SetState(int check, const std::string& text) {
  if (check < 1 || check > 6 || !States[check - 1]) return;
  States[check - 1]->SetText(PStr(text));
  if (Window) UpdateWindow(Window);
}

bool TIntegrityDialog::Stopped() {
  // A Cancel pressed meanwhile is seen here.
  MSG msg;
  // Empties the thread's whole queue, not only this dialog's messages, so other windows go on
  // working during the run. Window is tested on each pass because a dispatched message may have
  // destroyed it.
  while (Window && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // IsDialogMessageA takes the dialog's keyboard handling, such as Tab and Esc; a message it has
    // handled must not be dispatched a second time.
    if (!IsDialogMessageA(Window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return Stop;
}

namespace {

// Runs a repair dialog; the number of errors it leaves (all of them when the
// dialog cannot be made).
template <class D>
uint16_t RunRepairs(D* dialog, uint16_t& left) {
  // The caller has already set left to the full count, so a dialog that could not be made counts
  // as having repaired nothing.
  if (!dialog) return left;
  TUiHold hold(dialog);
  RunDialog(dialog, nullptr);
  // The dialog may have been freed while it ran; freeing it again would be a double free, hence
  // the test of hold.
  if (hold.Alive()) TUiObject::Free(dialog);
  // left refers to the caller's variable, the same one whose address went to the dialog. It has to
  // stay a reference: a copy taken at the call would still hold the starting count here.
  return left;
}

}  // namespace

uint16_t TIntegrityDialog::RepairScet(TScetErrorLists& lists) {
  // Starts from every shown row as unrepaired: with 12 rows the answer is 12 unless something
  // writes a new count through the pointer. The variable must live until RunRepairs returns,
  // because the dialog keeps its address.
  uint16_t left = static_cast<uint16_t>(lists.Shown.size());
  return RunRepairs(MakeScetErrorsDialog(this, lists, PlScetDb, PlOstDb, HozOpDb, &left), left);
}

uint16_t TIntegrityDialog::RepairProv(TProvErrorLists& lists) {
  uint16_t left = ProvRowCount(lists);
  return RunRepairs(MakeProvErrorsDialog(this, lists, PlScetDb, HozOpDb, &left), left);
}

//--- The repair dialogs

namespace {

// A table frame in a dialog whose grid the maker gives.
class TMadeGridFrame : public TTableFrame {
 public:
  std::function<TTableGrid*(TTableFrame*)> Make;
  TMadeGridFrame(TUiDialog* dialog, std::function<TTableGrid*(TTableFrame*)> make)
      : TTableFrame(dialog), Make(std::move(make)) {}
  // The grid comes from the callback, so one frame class serves every dialog here. The callbacks
  // capture their dialog's this and read its members, so the dialog must still exist whenever this
  // is called.
  TTableGrid* CreateGrid(void*) override { return Make(this); }
};

template <class D>
D* WithButtons(D* dialog) {
  // The caller gets either a dialog with all its buttons or null, never a half-built one. A null
  // from the construction before passes straight through, and RunRepairs accepts null.
  if (dialog && !dialog->AddRepairButtons()) {
    TUiObject::Free(dialog);
    return nullptr;
  }
  return dialog;
}

}  // namespace

TErrorsDialog::TErrorsDialog(TUiObject* parent, const char* title) : TSelectDialog(parent, title) {}

// Null when there is no table or its grid is of another kind, so each user of Grid tests the
// result first.
TRepairGrid* TErrorsDialog::Grid() const { return dynamic_cast<TRepairGrid*>(Table()); }

bool TErrorsDialog::AddRepairButtons() {
  return AddButton(UiText(18067).c_str(), IDOK, TUiButton::kDefault) && AddStdButtons(0x100) &&
         AddButton(UiText(12138).c_str(), CmdFind, 0) && AddButton(UiText(18068).c_str(), CmdFixAll, 0);
}

// The base's Ok is deliberately not called: OK here means repairing rows, and the dialog stays
// open for the next ones.
void TErrorsDialog::Ok(TUiMessage&) {
  if (TRepairGrid* grid = Grid()) grid->RepairRows(false);
}

void TErrorsDialog::HandleButton(int command) {
  TRepairGrid* grid = Grid();
  // Both repair buttons are taken here and do not reach the base; the flag is true for CmdFixAll
  // and false for OK, matching Ok above. Other commands, CmdFind among them, go on to
  // TSelectDialog.
  if (command == IDOK || command == CmdFixAll) {
    if (grid) grid->RepairRows(command == CmdFixAll);
    return;
  }
  TSelectDialog::HandleButton(command);
}

// A busy grid refuses the close, since its repair is still using the dialog. Otherwise HandLeft is
// called before the close is allowed, while the grid still exists.
bool TErrorsDialog::QueryCancel() {
  TRepairGrid* grid = Grid();
  if (!grid) return true;
  if (grid->Busy) return false;
  grid->HandLeft();
  return true;
}

TScetErrorsDialog::TScetErrorsDialog(TUiObject* parent, TScetErrorLists& lists, TPlScetTable* chart,
                                     TPlOstTable* balances, THozOpTable* ops, uint16_t* leftPlace)
    : TErrorsDialog(parent, UiText(lists.Kind == 1 ? 18002 : 18003).c_str()),
      Lists(lists),
      Chart(chart),
      Balances(balances),
      Ops(ops),
      LeftPlace(leftPlace) {}

TTableFrame* TScetErrorsDialog::MakeTable(void*) {
  // The grid is made from the members at the time of the callback, not from copies, so they must
  // be set before the frame asks for it. LeftPlace goes on to the grid as the place for the count
  // of errors left.
  return TTableFrame::Construct(new TMadeGridFrame(this, [this](TTableFrame* frame) {
    return new TScetErrorGrid(frame, Lists, Chart, Balances, Ops, LeftPlace);
  }), nullptr);
}

TProvErrorsDialog::TProvErrorsDialog(TUiObject* parent, TProvErrorLists& lists, TPlScetTable* chart,
                                     THozOpTable* ops, uint16_t* leftPlace)
    : TErrorsDialog(parent, UiText(lists.Kind == 0 ? 18014 : lists.Kind == 1 ? 18015 : 18016).c_str()),
      Lists(lists),
      Chart(chart),
      Ops(ops),
      LeftPlace(leftPlace) {}

TTableFrame* TProvErrorsDialog::MakeTable(void*) {
  return TTableFrame::Construct(new TMadeGridFrame(this, [this](TTableFrame* frame) {
    return new TProvErrorGrid(frame, Lists, Chart, Ops, LeftPlace);
  }), nullptr);
}

TScetErrorsDialog* MakeScetErrorsDialog(TUiObject* parent, TScetErrorLists& lists, TPlScetTable* chart,
                                        TPlOstTable* balances, THozOpTable* ops, uint16_t* leftPlace) {
  // The object is fully constructed before Construct receives it, so virtual calls made from there
  // reach the overrides of this class, MakeTable included; calls from a base constructor would
  // not.
  return WithButtons(TSelectDialog::Construct(new TScetErrorsDialog(parent, lists, chart, balances, ops, leftPlace),
                                              nullptr, false));
}

TProvErrorsDialog* MakeProvErrorsDialog(TUiObject* parent, TProvErrorLists& lists, TPlScetTable* chart,
                                        THozOpTable* ops, uint16_t* leftPlace) {
  return WithButtons(
      TSelectDialog::Construct(new TProvErrorsDialog(parent, lists, chart, ops, leftPlace), nullptr, false));
}

//--- The questions of a repair

TScetFixDialog::TScetFixDialog(TUiObject* parent, int kind, int rows, const unsigned char* code)
    : TUiDialog(parent, UiText(18005).c_str(), 1), Kind(kind), Rows(rows), Replacement("Z") {
  CopyScetCode(code, Code);
}

bool TScetFixDialog::BuildControls() {
  Account = TUiAccountInput::Construct(this, 14, 1, false, nullptr, 50);
  // The position in the list is the method number that RefreshControls, ValidateInput and Ok work
  // with, so the order matters. Only the first choice depends on Kind; methods 1 and 2 are the
  // same for both.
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
  // Comes last because it reads the method that SetData has just put in the group.
  RefreshControls();
}

void TScetFixDialog::RefreshControls() {
  // A call can come before the controls are placed or made; there is nothing to enable then.
  if (!Placed || !Methods) return;
  uint16_t method = Methods->GetData();
  // The account counts only for method 1, and the replacement text only for method 0 of Kind 1;
  // the field that does not apply is disabled.
  EnableControl(Account, method == 1);
  EnableControl(Text, method == 0 && Kind == 1);
}

bool TScetFixDialog::ValidateInput() {
  if (Kind != 1 || Methods->GetData() != 0) return true;
  PStr text;
  Text->GetText(text);
  // PStr characters start at b[1]. An empty text is treated as a space, so "" and " " are refused
  // by the same test, and any other character still has to pass HasNoBadChars.
  char first = text.Len() ? static_cast<char>(text.b[1]) : ' ';
  if (first == ' ' || !HasNoBadChars(PStr(std::string(1, first)).b)) {
    ShowInfoBox(this, UiText(18076));
    return false;
  }
  return true;
}

void TScetFixDialog::Ok(TUiMessage& m) {
  // A refused input returns before any result member is written, and the dialog stays open with
  // what was typed.
  if (!ValidateInput()) return;
  Method = Methods->GetData();
  Account->GetText(Code);
  Text->GetText(Replacement);
  TUiDialog::Ok(m);
}

TProvFixDialog::TProvFixDialog(TUiObject* parent, int kind, int rows, const TProvErrorItem& first)
    : TUiDialog(parent, UiText(18075).c_str(), 1), Kind(kind), Rows(rows), Fault(first.Flags) {
  // From and To are used in two ways. For one row, index 0 is the debit and index 1 the credit,
  // and To starts equal to From. For several rows only index 0 is used: From[0] is the code to
  // look for and To[0] its replacement, both starting from the first row's faulty side, the debit
  // if both sides are flagged.
  if (rows == 1) {
    From[0] = To[0] = first.Debit;
    From[1] = To[1] = first.Credit;
  } else {
    From[0] = To[0] = (first.Flags & kItemDebit) ? first.Debit : first.Credit;
  }
}

bool TProvFixDialog::BuildControls() {
  // Action numbers depend on Kind: the choice 18008 is number 1 when Kind is 0, but number 0
  // otherwise. Code that reads Action has to look at Kind as well.
  TStrNode* items = Kind == 0 ? NewStrNodeRes(18036, NewStrNodeRes(18008, NewStrNodeRes(18037, nullptr)))
                              : NewStrNodeRes(18008, NewStrNodeRes(18037, nullptr));
  Actions = TUiChoiceGroup::Construct<TUiRadioGroup>(this, 2, 1, items, UiText(18013).c_str(), false);
  bool ok = AddControl(Actions, nullptr);
  // From row 7 the account fields stand at 7 and 9 and the count at 11; a single row also shows
  // its present codes at 13 and 14.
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
  // For several rows both fields start with the same code, the second being the replacement the
  // user then changes.
  Fields[1]->SetText(Rows == 1 ? From[1] : From[0]);
  RefreshControls();
}

void TProvFixDialog::RefreshControls() {
  if (!Placed || !Actions) return;
  // Action takes the marked choice before Replacing is asked; keep this order.
  Action = Actions->GetData();
  bool replacing = Replacing();
  if (Rows == 1) {
    // In a single row only a side flagged as faulty may be retyped: with kItemDebit alone in
    // Fault, the debit field opens and the credit field stays disabled.
    EnableControl(Fields[0], replacing && (Fault & kItemDebit));
    EnableControl(Fields[1], replacing && (Fault & kItemCredit));
  } else {
    EnableControl(Fields[0], replacing);
    EnableControl(Fields[1], replacing);
  }
}

void TProvFixDialog::Ok(TUiMessage& m) {
  Action = Actions->GetData();
  // Mirrors the two uses of From and To. For one row From keeps the stored codes and both fields
  // go to To; for several rows the first field is the code searched for, so it overwrites From[0],
  // and the second becomes To[0].
  if (Rows == 1) {
    Fields[0]->GetText(To[0]);
    Fields[1]->GetText(To[1]);
  } else {
    Fields[0]->GetText(From[0]);
    Fields[1]->GetText(To[0]);
  }
  TUiDialog::Ok(m);
}

TProvGroupFixDialog::TProvGroupFixDialog(TUiObject* parent, const TProvErrorLists& lists, int group, bool canAlign,
                                         THozOpTable* ops)
    : TUiDialog(parent, UiText(18035).c_str(), 1), CanAlign(canAlign), Lists(lists), Group(group), Ops(ops) {
  // A group outside the list keeps the plain title. The comment is cut to its first 30 characters,
  // and a shorter one is taken whole.
  if (group >= 0 && group < static_cast<int>(lists.Groups.size()))
    SetTitle((UiText(18035) + " - " + ProvGroupComment(lists.Groups[group]).substr(0, 30)).c_str());
}

bool TProvGroupFixDialog::BuildControls() {
  // The optional choice is last, so Choice 0 and 1 mean the same with or without it, and 2 can
  // occur only when CanAlign is true.
  TStrNode* items = NewStrNodeRes(18038, NewStrNodeRes(18046, CanAlign ? NewStrNodeRes(18045, nullptr) : nullptr));
  Actions = TUiChoiceGroup::Construct<TUiRadioGroup>(this, 2, 1, items, UiText(18013).c_str(), false);
  if (!AddControl(Actions, nullptr)) return false;
  // A negative group means there is no single group to show, and the dialog then has the choices
  // alone.
  if (Group >= 0) {
    auto* frame = TTableFrame::Construct(new TMadeGridFrame(this, [this](TTableFrame* f) {
      return new TProvGroupGrid(f, Lists, Group, Ops);
    }), nullptr);
    if (!frame) return false;
    // Under the choices, whose box holds two or three of them.
    SIZE size = frame->GetEmbeddedSize(6);
    RECT cell = CellRect(2, CanAlign ? 6 : 5, 1, 1, false);
    // The frame is sized in pixels by its own grid, so its place is set by hand, and before
    // AddControlEx takes it.
    frame->X = cell.left;
    frame->Y = cell.top;
    frame->W = size.cx;
    frame->H = size.cy;
    if (!AddControlEx(frame, UiText(18077).c_str(), false, 0, true)) return false;
  }
  return AddStdButtons(0x40 | 0x100);
}

void TProvGroupFixDialog::AfterShow() { Actions->SetData(0); }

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

// An empty field is accepted here, unlike in TScetFixDialog; AskReplaceChar treats it as no
// answer.
void TReplaceCharDialog::Ok(TUiMessage& m) {
  Field->GetText(Text);
  TUiDialog::Ok(m);
}

namespace {

// replacement goes in as the suggested character and comes out as the chosen one. It changes only
// when the dialog hands back a non-empty text; otherwise the result is false and the caller's
// character stays as it was.
bool AskReplaceChar(const unsigned char* code, const unsigned char* existing, char& replacement) {
  bool given = false;
  RunDialogTaking(NewUiDialog<TReplaceCharDialog>(nullptr, code, existing, replacement), [&](TReplaceCharDialog* d) {
    given = d->Text.Len() > 0;
    if (given) replacement = static_cast<char>(d->Text.b[1]);
  });
  return given;
}

}  // namespace

// Hands the question to the accounting layer as a callback, so that the checks can ask the user
// without depending on these dialogs.
void InstallIntegrityQuestions() { SetAskReplaceChar(AskReplaceChar); }

//--- The command

void CheckIntegrity() {
  // All three tables are needed, so without any one of them the command does nothing.
  if (!PlScetDb || !PlOstDb || !HozOpDb) return;
  TraceNetBase("MAINTENANCE: check integrity");
  InstallIntegrityQuestions();
  std::vector<TDbTable*> taken;
  for (TDbTable* t : {static_cast<TDbTable*>(PlScetDb), static_cast<TDbTable*>(PlOstDb),
                      static_cast<TDbTable*>(HozOpDb)}) {
    // All or nothing: if the third table cannot be taken, the first two are released, the user is
    // told and no check runs. The failed table is not in taken, since it is added only after it
    // has been reopened.
    if (!CloseForExclusiveUse(t)) {
      for (TDbTable* e : taken) ReleaseExclusive(e);
      ShowInfoBox(nullptr, UiText(18072));
      return;
    }
    t->Open(false);
    taken.push_back(t);
  }
  auto* dialog = NewUiDialog<TIntegrityDialog>(nullptr);
  // A dialog that cannot be made does not end the command here, because the tables are held
  // exclusively and still have to be given back below.
  if (dialog) {
    TUiHold hold(dialog);
    RunDialog(dialog, nullptr);
    if (hold.Alive()) TUiObject::Free(dialog);
  }
  for (TDbTable* t : {static_cast<TDbTable*>(HozOpDb), static_cast<TDbTable*>(PlScetDb),
                      static_cast<TDbTable*>(PlOstDb)})
    t->UnlockTable();
  // Runs after all three tables are unlocked; each is closed and opened again for shared use,
  // undoing the exclusive opening above.
  for (TDbTable* t : {static_cast<TDbTable*>(PlOstDb), static_cast<TDbTable*>(PlScetDb),
                      static_cast<TDbTable*>(HozOpDb)}) {
    t->Close();
    ReopenShared(t);
  }
  // Sent only after the tables are shared again, so that whoever reacts by reading them finds them
  // open. It is sent whether or not a repair was made.
  NotifyPlScetChanged();
}

// A program stores an operation exactly as the operation dialog's OK does:
// the same date, lock-date, work-place and right checks, the stored
// operation held under its edit lock, the one-transaction write and the
// notice. What the dialog would refuse, a program cannot store.
#include "blankwin/programops/ProgramHozOps.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "accounting/HozOp.h"
#include "accounting/THozOpFilter.h"
#include "accwindows/HozOpChecks.h"
#include "accwindows/HozOpDialog.h"
#include "accwindows/HozOpFilter.h"
#include "accwindows/JournalFilterDialog.h"
#include "accwindows/ProvDialog.h"
#include "accwindows/ProvGrid.h"
#include "blankwin/AppHooks.h"
#include "core/MessageBox.h"
#include "database/ProgramSettings.h"
#include "database/Users.h"
#include "formula/builtins/HozOpBuiltins.h"
#include "formula/builtins/HozOpObjects.h"
#include "winframe/FieldServices.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiApp.h"

namespace {

bool RefuseWorkPlace(TUiObject* owner, uint8_t place) {
  ShowWarningBox(owner, WorkPlaceRefusalText(place));
  return false;
}

bool Store(TUiObject* owner, THozOpRec* op, bool isNew) {
  if (!HozOpDb || !op) return false;
  if (isNew) {
    if (!MayChangeWorkPlace() && op->WorkPlace != OptionsBlock[kCurrentWorkPlaceByte])
      return RefuseWorkPlace(owner, op->WorkPlace);
    return StoreHozOp(owner, op, kNoDate, true, false, true);
  }
  // The stored operation under its edit lock, as the dialog holds it while it is open.
  std::unique_ptr<THozOpRec> stored(ReReadHozOpLocked(owner, op->Id));
  if (!stored) return false;
  if (!CanAccessWorkPlace(stored->WorkPlace, 1)) return RefuseWorkPlace(owner, stored->WorkPlace);
  if (!MayChangeWorkPlace() && op->WorkPlace != stored->WorkPlace) return RefuseWorkPlace(owner, op->WorkPlace);
  return StoreHozOp(owner, op, stored->Date, false);
}

bool NewOpDialog(TUiObject* owner, THozOpRec* op, bool typical, bool& saveFailed, bool& repeat) {
  repeat = typical;  // in: offer the next command
  return NewHozOpDialog(owner, op, true, repeat, saveFailed);
}

// The operation dialog on a program's operation: a new one is stored by its
// OK as a new operation; a stored one is edited under its edit lock.
bool EditOp(TUiObject* owner, THozOpRec* op, bool& ok) {
  ok = false;
  if (op->Id == kNoRecordId) {
    bool next = false, failed = false;
    ok = NewHozOpDialog(owner, op, true, next, failed);
    return true;
  }
  if (!LockRecordOrReport(op, owner, 0)) return false;
  auto dialog = NewUiDialog<THozOpDialog>(owner, op, nullptr, std::function<int32_t(int32_t)>());
  if (!dialog) {
    op->Unlock();
    return false;
  }
  TUiHold hold(dialog);
  int code = RunDialog(dialog, nullptr);
  if (hold.Alive()) {
    ok = code == IDOK && dialog->Saved;
    dialog->Op = nullptr;  // the program's record
    TUiObject::Free(dialog);
  }
  op->Unlock();
  return true;
}

// The entry dialog on a program's entry. The dialog edits an entry of an
// operation's list, as in the operation dialog: here a list of this entry
// alone, held by a grid that is never shown. Nothing is stored.
bool EditProv(TUiObject* owner, TProvRec* entry, bool& ok) {
  ok = false;
  std::unique_ptr<THozOpRec> holder(NewHozOpRec(TodayDayNum()));
  TProvRec* copy = holder ? CloneProvRec(entry) : nullptr;
  if (!copy) return false;
  holder->Entries->Insert(copy);
  auto* grid = new TProvGrid(nullptr, nullptr, holder.get());
  grid->CurrentRow = 0;
  auto* dialog = NewUiDialog<TProvDialog>(owner, grid, false);
  if (!dialog) {
    TUiObject::Free(grid);
    return false;
  }
  TUiHold hold(dialog);
  int code = RunDialog(dialog, nullptr);
  if (hold.Alive()) {
    ok = code == IDOK && dialog->Saved;
    TUiObject::Free(dialog);
  }
  TUiObject::Free(grid);
  if (ok) {
    const TProvRec* edited = holder->Entries->Entry(0);
    entry->Debit = edited->Debit;
    entry->Credit = edited->Credit;
    entry->Sum = edited->Sum;
    entry->Qty = edited->Qty;
    entry->Flags = edited->Flags;
  }
  return true;
}

bool Delete(TUiObject* owner, THozOpRec* shown) {
  if (!HozOpDb || !shown) return false;
  RereadCursors(HozOpDb);
  RereadCursors(HozOpDb->Provs);
  std::unique_ptr<TDbRecord> record(HozOpDb->FindByKey(shown->Id, 0));
  auto* op = dynamic_cast<THozOpRec*>(record.get());
  if (!op || CheckHozOpDelete(owner, op) != TDeleteCheck::Pass) return false;
  if (AskOperHook(owner, ahDelOperDlg, op, false)) return false;  // the hook deletes it its own way
  AskOperHook(owner, ahDelOper, op, true);
  return DeleteHozOpsTogether({op});  // the write posts the notice
}

}  // namespace

void InstallProgramHozOps() {
  TProgramHozOpHooks hooks;
  hooks.Store = Store;
  hooks.NewOpDialog = NewOpDialog;
  hooks.EditOp = EditOp;
  hooks.EditProv = EditProv;
  hooks.Delete = Delete;
  hooks.EditFilter = [](TUiObject* owner, THozOpFilter& f) { return EditHozOpFilter(owner, f, false); };
  hooks.ResetFilter = [](THozOpFilter& f) { ResetHozOpFilter(f); };
  hooks.FilterChanged = ApplyHozOpFilterChange;
  hooks.Pump = PumpMessagesBusy;
  SetProgramHozOpHooks(hooks);
}

/*
 * Decides whether an operation may be edited, stored or deleted, and carries out the storing and
 * deleting. Dates are tested against the lock date and the work period, access against the work
 * place, and an edit begins with a copy reread under a record lock and compared with the one
 * shown. A successful store refreshes the view and then tells the application hook. Deleting is
 * split: the check functions take the locks, and DeleteHozOpsTogether relies on its caller having
 * run them.
 */
#include "accwindows/HozOpChecks.h"

#include "accounting/HozOp.h"
#include "accounting/LockDate.h"
#include "accounting/THozOpFilter.h"
#include "accounting/WorkPeriod.h"
#include "blankwin/AppHooks.h"
#include "core/MessageBox.h"
#include "core/TItemList.h"
#include "core/UiText.h"
#include "tables/TTableGrid.h"
#include "winframe/TWaitProgress.h"
#include <memory>
#include "database/ProgramSettings.h"
#include "database/Users.h"

using trw::UiText;


namespace {

std::string DateText(DayNum date) {
  PStr t;
  DayNumToText(date, t);
  return std::string(t.View());
}

// "%s" replaced in order.
std::string Fill(std::string pattern, std::initializer_list<std::string> values) {
  size_t at = 0;
  for (const std::string& v : values) {
    at = pattern.find("%s", at);
    if (at == std::string::npos) break;
    pattern.replace(at, 2, v);
    // Goes past the inserted text, so a "%s" inside a value is not filled by the next one.
    at += v.size();
  }
  return pattern;
}

// The lock-date refusal: the first text filled with the dates, then the verdict.
bool LockRefuses(TUiObject* owner, DayNum date, uint16_t textId, uint16_t verdictId) {
  DayNum lock;
  // The lock date itself is still open: with a lock on 1 March, 28 February is refused and 1 March
  // passes.
  if (!GetLockDate(lock) || date >= lock) return false;
  ShowWarningBox(owner, Fill(UiText(textId), {DateText(date), DateText(lock)}) + "\r" + UiText(verdictId));
  return true;
}

}  // namespace

bool CheckHozOpDate(TUiObject* owner, DayNum date) {
  if (LockRefuses(owner, date, 15177, 15179)) return false;
  DayNum from, to;
  if (GetWorkPeriod(from, to)) {
    // The arbitrary period keeps its last day; the others the day after it.
    if (JournalSettingsBlock[kWorkPeriodKindByte] == kWorkPeriodArbitrary) to = AddToDayNum(to, 1, 0, 0);
    // Here the end is excluded for both kinds: an arbitrary period up to the 15th has become the
    // 16th, so the 15th passes and the 16th asks. Unlike the lock date, this is a question the
    // user can accept.
    if (date < from || date >= to) {
      PStr period;
      FormatWorkPeriod(period);
      return AskYesNo(owner, Fill(UiText(14256), {DateText(date), std::string(period.View())}), 0x200);
    }
  }
  return true;
}

// Tests the date already stored, so that an operation in the locked time cannot be moved out of it
// by a later new date.
bool CheckHozOpOldDate(TUiObject* owner, DayNum oldDate, DayNum) {
  return !LockRefuses(owner, oldDate, 15178, 15179);
}

bool CheckHozOpDeleteDate(TUiObject* owner, DayNum date) { return !LockRefuses(owner, date, 15177, 15180); }


namespace {

bool WorkPlaceAllowsDelete(TUiObject* owner, THozOpRec* op) {
  if (CanAccessWorkPlace(op->WorkPlace, 1)) return true;
  ShowInfoBox(owner, UiText(15077));
  return false;
}

}  // namespace

// With heldBy, a lock held elsewhere comes back as Held for the caller to tell; without it, the
// user is told here and the answer is Refused. The date is checked last, with the lock already
// taken.
TDeleteCheck CheckHozOpDelete(TUiObject* owner, THozOpRec* op, PStr* heldBy) {
  if (!op || !WorkPlaceAllowsDelete(owner, op)) return TDeleteCheck::Refused;
  if (heldBy) {
    if (!op->Lock(*heldBy, 63)) return TDeleteCheck::Held;
  } else if (!LockRecordOrReport(op, owner, 1)) {
    return TDeleteCheck::Refused;
  }
  return CheckHozOpDeleteDate(owner, op->Date) ? TDeleteCheck::Pass : TDeleteCheck::Refused;
}

// A held operation does not stop the check, a refused one ends it. With the second of three held,
// the return is Pass and results reads Pass, Held, Pass, so callers must look at both. After
// Refused, results is incomplete.
TDeleteCheck CheckHozOpsDelete(TUiObject* owner, const std::vector<THozOpRec*>& ops,
                               std::vector<TDeleteCheck>& results, std::vector<PStr>& heldBy) {
  results.assign(ops.size(), TDeleteCheck::Pass);
  std::vector<bool> taken;
  if (HozOpDb) TryRecordLocks(HozOpDb, std::vector<TDbRecord*>(ops.begin(), ops.end()), taken, heldBy, 63);
  // In the order of the operations, as one by one: the first refusal is the one told.
  for (size_t i = 0; i < ops.size(); ++i) {
    if (!HozOpDb || !ops[i] || !WorkPlaceAllowsDelete(owner, ops[i])) return TDeleteCheck::Refused;
    if (!taken[i]) results[i] = TDeleteCheck::Held;
    else if (!CheckHozOpDeleteDate(owner, ops[i]->Date)) return TDeleteCheck::Refused;
  }
  return TDeleteCheck::Pass;
}

bool DeleteHozOpsTogether(const std::vector<THozOpRec*>& ops) {
  if (!HozOpDb || ops.empty()) return false;
  bool ok = DeleteHozOps(HozOpDb, ops, false);
  InvalidateView(HozOpDb);
  return ok;
}

// Counts from 1 in the filtered view or the whole table, whichever is in use; 0 means not found.
int32_t HozOpPosition(THozOpRec* op) {
  if (!op || !HozOpDb || op->Id < 0) return 0;
  int32_t count, found;
  if (IsFilterActive(HozOpDb) && HozOpFilter && HozOpFilter->IsOn()) {
    count = GetViewCount(HozOpDb);
    found = IndexOfViewRecord(HozOpDb, op);
  } else {
    count = int32_t(GetRecordCount(HozOpDb));
    // The qualified name calls TDbTable's own version, bypassing an override.
    found = HozOpDb->TDbTable::FindPosition(op->Id);
  }
  return found >= 0 && found < count ? found + 1 : 0;
}

std::string HozOpPositionText(THozOpRec* op) { return std::to_string(HozOpPosition(op)); }

THozOpRec* ReReadHozOpLocked(TUiObject* owner, int32_t id) {
  if (!HozOpDb || id < 0) return nullptr;
  RereadCursors(HozOpDb);
  std::unique_ptr<TDbRecord> record(HozOpDb->FindByKey(id, 0));
  auto op = dynamic_cast<THozOpRec*>(record.get());
  if (!op || !LockRecordOrReport(op, owner, 0)) return nullptr;
  // Read once more under the lock: what another workstation stored before it counts.
  RereadCursors(HozOpDb);
  RereadCursors(HozOpDb->Provs);
  std::unique_ptr<TDbRecord> again(HozOpDb->FindByKey(id, 0));
  auto fresh = dynamic_cast<THozOpRec*>(again.get());
  if (!fresh) return nullptr;  // deleted meanwhile; the first copy's lock goes with it
  // The lock passes from the first copy to the second: with its flag cleared, op no longer
  // releases it when record is destroyed on return.
  fresh->EditLock = true;
  op->EditLock = false;
  again.release();
  return fresh;
}

namespace {

THozOpRec* ReadStoredHozOp(int32_t id) {
  RereadCursors(HozOpDb);
  RereadCursors(HozOpDb->Provs);
  std::unique_ptr<TDbRecord> record(HozOpDb->FindByKey(id, 0));
  auto op = dynamic_cast<THozOpRec*>(record.get());
  if (op) record.release();
  return op;
}

bool SameAsShown(THozOpRec* stored, const THozOpRec* shown) {
  return stored && SameHozOpContent(stored, const_cast<THozOpRec*>(shown));
}

void ShowStoredInstead(TTableGrid* view) {
  // Posted, not sent: the refresh runs later from the message loop, after the caller has finished.
  if (view && view->Window) PostMessageA(view->Window, WM_COMMAND, CmdGridRefresh, 0);
}

}  // namespace

// Same gives a locked copy in fresh, Locked an unlocked one for viewing only, and Changed leaves
// fresh empty. A deleted record ends as Changed, since the second read finds nothing to compare.
TShownHozOp ReReadShownHozOp(TUiObject* owner, const THozOpRec* shown, TTableGrid* view,
                             std::unique_ptr<THozOpRec>& fresh) {
  fresh.reset();
  if (!HozOpDb || !shown || shown->Id < 0) return TShownHozOp::Changed;
  TShownHozOp result = TShownHozOp::Same;
  fresh.reset(ReReadHozOpLocked(owner, shown->Id));
  if (!fresh) {
    // Gone, or locked elsewhere (the refusal has been shown): read to be viewed.
    fresh.reset(ReadStoredHozOp(shown->Id));
    result = TShownHozOp::Locked;
  }
  if (SameAsShown(fresh.get(), shown)) return result;
  fresh.reset();  // its lock goes with it
  ShowStoredInstead(view);
  return TShownHozOp::Changed;
}

bool StillAsStored(TUiObject* owner, const THozOpRec* loaded, TTableGrid* view) {
  std::unique_ptr<THozOpRec> stored(HozOpDb && loaded ? ReadStoredHozOp(loaded->Id) : nullptr);
  if (SameAsShown(stored.get(), loaded)) return true;
  ShowInfoBox(owner, UiText(11027));
  ShowStoredInstead(view);
  return false;
}

bool StoreHozOp(TUiObject* owner, THozOpRec* op, DayNum storedDate, bool isNew, bool datesChecked, bool keepUuid) {
  if (!HozOpDb || !op) return false;
  if (!datesChecked && !CheckHozOpDate(owner, op->Date)) return false;
  // The write refuses a work place the user may not use without a word: say it here.
  if (!CanAccessWorkPlace(op->WorkPlace, 1)) {
    ShowWarningBox(owner, WorkPlaceRefusalText(op->WorkPlace));
    return false;
  }
  if (!datesChecked && !isNew && storedDate != kNoDate && !CheckHozOpOldDate(owner, storedDate, op->Date))
    return false;
  std::unique_ptr<TWaitProgress> wait(WaitProgressOpen(0, 15079, 0));
  bool ok;
  if (isNew) {
    // A new operation keeps its Uuid only when asked to and when it has one.
    if (!keepUuid || !op->Uuid) AssignHozOpUuid(op);
    ok = AppendHozOp(HozOpDb, op) == 0;
  } else {
    ok = SaveRecord(HozOpDb, op);
  }
  wait.reset();
  if (!ok) return false;
  // Before the hook, because the hook is given the operation's position, which may be looked up in
  // this view.
  InvalidateView(HozOpDb);
  AskOperHook(owner, isNew ? ahAddOper : ahModOper, op, true);
  return true;
}

// With tell, the handler is only notified and true means that one exists. Otherwise the result is
// its answer, and false can also mean that there is no handler.
bool AskOperHook(TUiObject* owner, int hook, THozOpRec* op, bool tell) {
  const TAppHook* handler = GetAppHook(hook);
  if (!handler) return false;
  if (tell) {
    if (op) CallAppHookArg(owner, handler, HozOpPositionText(op));
    else CallAppHook(owner, handler);
    return true;
  }
  return op ? AskAppHookArg(owner, handler, HozOpPositionText(op)) : AskAppHook(owner, handler);
}

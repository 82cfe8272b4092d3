#pragma once
// The rules every store, change and deletion of a business operation passes,
// whichever window does it, and what each change ends with.
#include <cstdint>
#include <string>

#include "accounting/AppNotices.h"
#include "core/Dates.h"

#include <memory>
#include <vector>

#include "core/PStr.h"

class TUiObject;
class THozOpRec;
class TTableGrid;

// The notice that operations changed (NotifyHozOpsChanged posts it).
constexpr uint16_t NoticeHozOpsChanged = kCmHozOpsChanged;

// True when an operation may be stored with this date: refused (with the
// system's warning) before the lock date; outside the working period asked.
bool CheckHozOpDate(TUiObject* owner, DayNum date);
// True when an operation stored with oldDate may be changed at all.
bool CheckHozOpOldDate(TUiObject* owner, DayNum oldDate, DayNum newDate);
// True when an operation of this date may be deleted.
bool CheckHozOpDeleteDate(TUiObject* owner, DayNum date);

// Every deletion of an operation passes here, whichever window asks: the
// user's right to its work place, its edit lock for deleting and the lock
// date. With heldBy, a lock held by another workstation is not reported: the
// answer is Held and heldBy names the holder, so that a deletion of many can
// leave it and go on.
enum class TDeleteCheck { Pass, Refused, Held };
TDeleteCheck CheckHozOpDelete(TUiObject* owner, THozOpRec* op, PStr* heldBy = nullptr);
// The same for a set of operations (at most kHozOpSet), their edit locks tried
// together and released with the set, never held all at once: Refused at the
// first refusal (told, nil counts as one); otherwise results[i] is ops[i]'s
// answer, Held with heldBy[i] naming the holder.
TDeleteCheck CheckHozOpsDelete(TUiObject* owner, const std::vector<THozOpRec*>& ops,
                               std::vector<TDeleteCheck>& results, std::vector<PStr>& heldBy);
// Deletes the operations in one transaction: all of them or, when one fails,
// none. The DelOper hook has been told by the caller.
bool DeleteHozOpsTogether(const std::vector<THozOpRec*>& ops);

// The operation's 1-based row in the journal (in the filtered view while the
// filter is on for reports and the view is open); 0 when it is not found.
int32_t HozOpPosition(THozOpRec* op);
std::string HozOpPositionText(THozOpRec* op);

// The operation as stored now, read afresh with its entries under its edit
// lock (a refusal is reported); nil when it is gone or locked elsewhere. The
// lock goes with the record.
THozOpRec* ReReadHozOpLocked(TUiObject* owner, int32_t id);

// What a window that shows an operation finds when it is about to change it.
enum class TShownHozOp {
  Same,     // fresh: stored as shown, read afresh under its edit lock
  Locked,   // fresh: stored as shown, but locked elsewhere (reported): for viewing
  Changed,  // stored otherwise or gone: the view is shown anew, fresh stays empty
};
// Every change of an operation that a window shows starts here: the operation
// is matched by its identifier, never by a row number, and read afresh under
// its edit lock; it must still be what `shown` holds, else `view` (may be nil)
// is posted a refresh so that the user sees the stored state first.
TShownHozOp ReReadShownHozOp(TUiObject* owner, const THozOpRec* shown, TTableGrid* view,
                             std::unique_ptr<THozOpRec>& fresh);
// At the store of a row: the operation as stored now is still what was loaded
// for it; when it is not, the user is told and `view` posted a refresh.
bool StillAsStored(TUiObject* owner, const THozOpRec* loaded, TTableGrid* view);
// Every store of an operation passes here: the date checks (the new date; for
// a stored operation also its stored date), then the write under the wait
// window (appended at the end of its date when new), the AddOper or ModOper
// hook, then the notice. False leaves the caller's window open; the reason has
// been shown.
// datesChecked: the caller has run both date checks just before (no question twice).
// keepUuid: a new operation that has an identifier keeps it (a program gave it).
bool StoreHozOp(TUiObject* owner, THozOpRec* op, DayNum storedDate, bool isNew, bool datesChecked = false,
                bool keepUuid = false);

// The operation hooks (blankwin/AppHooks.h): false when the hook has no
// handler. With an operation its journal position is the argument. tell runs
// the handler and answers true; otherwise the handler is asked, and a dialog
// hook's true means it did the work in place of the program's own dialog.
bool AskOperHook(TUiObject* owner, int hook, THozOpRec* op, bool tell = false);

/*
 * Opens the database folder through the engine, logs the user in and keeps the program-wide tables
 * tied to one handle, EngineDb. OpenDatabase repeats folder, login and table making until a pass
 * succeeds or the user gives up. SwitchDatabase moves the existing table objects to another
 * folder, on the same handle while the read-only state stays and on a new one when it changes, and
 * goes back if a step fails. A format that CheckDbVersion rejects is opened again read-only. The
 * description file has to be set before the folder or the login is read, since both follow from
 * it.
 */
#include "accounting/opening/OpenDatabase.h"

#include <windows.h>

#include <vector>

#include "accounting/AccountingGlobals.h"
#include "accounting/AppNotices.h"
#include "accounting/HozOp.h"
#include "accounting/OstCache.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/ScetUnits.h"
#include "accounting/Rekv.h"
#include "accounting/TotalsCache.h"
#include "accounting/Turnovers.h"
#include "core/ExitCleanup.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/ProgramFolders.h"
#include "core/SmallHelpers.h"
#include "core/TItemList.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "database/DatabaseInternal.h"
#include "database/DatabaseQuestions.h"
#include "database/DbCatalogue.h"
#include "database/DbEngineCalls.h"
#include "database/DbTrace.h"
#include "database/LockServer.h"
#include "database/NetSettings.h"
#include "database/TEventNetTable.h"
#include "database/Users.h"

using trw::UiText;

DbeDatabase* EngineDb = nullptr;
bool DbReadOnly = false;

namespace {

// A mark outside normal use, because 0 is a valid error mode and could not tell "nothing saved"
// from "saved as 0".
constexpr UINT kNoErrorModeSaved = 0xFFFF;
constexpr uint16_t kNotifyDatabaseSwitched = 45010;

UINT gSavedErrorMode = kNoErrorModeSaved;
TDatabaseShellHooks gShell;
// Covers tables made from now on; tables that already exist are told separately by
// SetTablesQuietCreate.
bool gQuietCreate = false;

// The table is made on whatever EngineDb holds at the time of the call, so the handle must be open
// first. Callers get nil on failure and test for that.
template <class T>
T* MakeTable(uint16_t flags) {
  if (gQuietCreate) flags |= tfQuietCreate;
  T* table = trw::ConstructObj<T>([](T&) { return true; }, EngineDb, flags);
  // A table that could not be opened counts as not made.
  if (table && !GetMainCursor(table)) FreeObjNil(table);
  return table;
}

uint16_t ReadOnlyFlag(bool readOnly) { return readOnly ? tfReadOnly : 0; }

uint16_t OwnTableFlags(bool readOnly) {
  return uint16_t(tfCursorMode | (NetSettings.Force866CP ? tfOem866 : 0) | ReadOnlyFlag(readOnly));
}

// The six tables besides the users, in the order they are opened (the
// operations table opens its entries table with it).
std::vector<TDbTable*> AccountingTables() {
  // The order matters to SwitchNewHandle: EventNetDb comes last, so the tables that CheckDbVersion
  // examines are already open on the new handle when it is reached. Tables not made are left out,
  // so callers need no nil check.
  std::vector<TDbTable*> tables;
  for (TDbTable* t : {static_cast<TDbTable*>(PlScetDb), static_cast<TDbTable*>(HozOpDb),
                      static_cast<TDbTable*>(PlOstDb), static_cast<TDbTable*>(RekvDb),
                      static_cast<TDbTable*>(OprDb), static_cast<TDbTable*>(EventNetDb)})
    if (t) tables.push_back(t);
  return tables;
}

// Every table the opening makes exists.
bool AllTablesMade() { return PlScetDb && HozOpDb && PlOstDb && RekvDb && OprDb && EventNetDb; }

void CloseAll() {
  if (UserDb) UserDb->Close();
  for (TDbTable* t : AccountingTables()) t->Close();
}

void FreeTables() {
  FreeAccountingTables();
  FreeObjNil(EventNetDb);
  FreeObjNil(UserDb);
}

// The engine handle on the database folder, set up as the tables expect it.
bool OpenHandle(DbeDatabase*& handle, bool readOnly) {
  // The wait window is a local object and so lasts until this function returns, on failure too.
  trw::TDbWaitWindow wait(1, 16037, 0x2000);
  if (!OpenDbHandle(handle, PStr(DatabaseFolder()), readOnly)) return false;
  ApplyLockRetryTime(NetSettings.LockRetryTime);
  // A handle that cannot take the Paradox driver is closed here, so after false the caller has
  // nothing to close.
  if (!SetDbDefaultDriver(handle, "PARADOX")) {
    CloseDbHandle(handle);
    return false;
  }
  return true;
}

// The name shown comes from the current description file, so a switch has to call
// SetDatabaseDescFile before asking for the login.
bool LoginTo(bool automatic) {
  return AskLogin(automatic, ReadDatabaseName(DatabaseDescFile()), DatabaseFolder());
}

// Creates the six tables after the login; the journal's start marker once
// all of them are there.
void MakeAccountingTables(bool readOnly) {
  bool server = NetSettings.UseServer;
  // PlScetDb is nil after a refused login. The operations table is then not tried, and
  // AllTablesMade turns the whole pass down.
  if (PlScetDb) {
    SetServerMode(PlScetDb, server);
    HozOpDb = MakeTable<THozOpTable>(uint16_t((NetSettings.Force866CP ? tfOem866 : 0) | ReadOnlyFlag(readOnly)));
    if (HozOpDb) {
      SetServerMode(HozOpDb, server);
      SetServerMode(HozOpDb->Provs, server);
    }
  }
  uint16_t flags = uint16_t((NetSettings.Force866CP ? tfOem866 : 0) | ReadOnlyFlag(readOnly));
  PlOstDb = MakeTable<TPlOstTable>(flags);
  RekvDb = MakeTable<TRekvTable>(flags);
  OprDb = MakeTable<TOprTable>(flags);
  for (TDbTable* t : {static_cast<TDbTable*>(PlOstDb), static_cast<TDbTable*>(RekvDb), static_cast<TDbTable*>(OprDb)})
    if (t) SetServerMode(t, server);
  EventNetDb = MakeTable<TEventNetTable>(OwnTableFlags(readOnly));
  // The marker and the identifier list wait for the full set, since HozOpDb->Provs is reached
  // through HozOpDb without a check.
  if (AllTablesMade()) {
    // Every table whose rows take the database-wide identifiers.
    SetSequenceTables({PlScetDb, HozOpDb, HozOpDb->Provs, PlOstDb, RekvDb, OprDb});
    WriteEventMarker(EventNetDb);
  }
}

// Takes a copy of the name, because FreeTables destroys the users table before RestoreUser needs
// it.
void RememberUser(std::string& name) {
  name.clear();
  if (UserDb && UserDb->CurrentUser) name = std::string(UserDb->CurrentUser->Name.View());
}

// The users table is kept closed between uses, so it is opened just for the search. If the name is
// not found, the current user is left as it was.
void RestoreUser(const std::string& name) {
  if (!UserDb) return;
  SetQuietOpen(UserDb, true);
  if (UserDb->Open(true)) {
    if (TUserRec* user = FindUser(UserDb, PStr(name))) UserDb->SetCurrentUser(user);
    UserDb->Close();
  }
}

void PostDatabaseChanged() {
  PostAppNotify(kCmPlScetChanged);
  PostAppNotify(kCmRekvChanged);
}

void Hook(void (*hook)()) {
  if (hook) hook();
}

// Stops at the first table that fails and leaves the earlier ones open; a caller that gives up
// closes them with CloseAll.
bool OpenTables(const std::vector<TDbTable*>& tables, bool quiet) {
  for (TDbTable* t : tables)
    if (!t->Open(quiet)) return false;
  return true;
}

// The user keeps the read-only switch he chose; one forced by an older format
// holds for this run only.
void StoreNetReadOnly(bool chosen) {
  NetSettings.ReadOnly = chosen;
  WriteNetSettings();
}

// Declared ahead because the two switches below call it again for an older format. That second
// round passes readOnly as true, which skips the version check, so there is at most one repeat. It
// also passes login as false, as the user has already been asked.
bool SwitchSteps(const std::string& descFile, bool readOnly, bool chosenReadOnly, bool createNew, bool login,
                 bool& early);

// Same read-only state: the handle stays and is pointed at the new folder.
bool SwitchSameHandle(const std::string& descFile, bool readOnly, bool chosenReadOnly, bool createNew, bool login,
                      bool& early) {
  // The tables are closed before the handle is pointed elsewhere, so none stays open on the old
  // folder.
  CloseAll();
  std::string oldDesc = DatabaseDescFile();
  SetDatabaseDescFile(descFile);
  // Has to precede OpenTables to have an effect on it; SwitchDatabase turns it off again whatever
  // the result.
  if (createNew) SetTablesQuietCreate(true);
  // The steps stop at the first failure: no login is asked for a folder the engine refused, and no
  // table is opened after a refused login.
  bool ok = SetDbFolder(EngineDb, PStr(DatabaseFolder())) && (!login || LoginTo(false)) &&
            OpenTables(AccountingTables(), createNew);
  if (ok) {
    if (readOnly || CheckDbVersion()) {
      StoreNetReadOnly(chosenReadOnly);
      PostAppNotify(kNotifyDatabaseSwitched);
      return true;
    }
    // Reached only with DbReadOnly false, so asking for read-only now differs from the current
    // state and leads to SwitchNewHandle.
    return SwitchSteps(descFile, true, chosenReadOnly, createNew, false, early);
  }
  // Back to the old folder: the description file first, as DatabaseFolder is read from the
  // restored setting. The tables reopen quietly, since the user has already met the failure.
  CloseAll();
  SetDatabaseDescFile(oldDesc);
  SetDbFolder(EngineDb, PStr(DatabaseFolder()));
  OpenTables(AccountingTables(), true);
  return false;
}

// Another read-only state: a new handle; the tables move over to it.
bool SwitchNewHandle(const std::string& descFile, bool readOnly, bool chosenReadOnly, bool createNew, bool login,
                     bool& early) {
  std::string oldDesc = DatabaseDescFile();
  SetDatabaseDescFile(descFile);
  // The new handle stays in a local variable until the last table is open on it. EngineDb and
  // DbReadOnly keep describing the old one, which the way back relies on.
  DbeDatabase* handle = nullptr;
  if (!OpenHandle(handle, readOnly)) {
    SetDatabaseDescFile(oldDesc);
    // Nothing has been closed or moved yet, so SwitchDatabase can leave the main title alone.
    early = true;
    return false;
  }
  // UserDb must exist here; SwitchDatabase checks it before starting. The users table moves first
  // because the login reads it from the new folder.
  UserDb->Close();
  UserDb->SetOwner(handle, readOnly);
  bool ok = !login || LoginTo(false);
  for (TDbTable* t : AccountingTables()) {
    if (!ok) break;
    t->Close();
    t->SetOwner(handle, readOnly);
    // The check runs just before the last table opens, when the tables it compares are already on
    // the new handle. A read-only opening accepts an older format and skips it.
    if (t == EventNetDb && !readOnly && !CheckDbVersion()) {
      // An older format: back to the old handle, then read-only.
      CloseAll();
      // The tables go back to the old handle before the new one is closed. DbReadOnly is true in
      // this case, as false was asked for and differed, so the repeat with true takes
      // SwitchSameHandle on the old handle.
      UserDb->SetOwner(EngineDb, DbReadOnly);
      for (TDbTable* back : AccountingTables()) back->SetOwner(EngineDb, DbReadOnly);
      CloseDbHandle(handle);
      SetDatabaseDescFile(oldDesc);
      return SwitchSteps(descFile, true, chosenReadOnly, createNew, false, early);
    }
    ok = t->Open(true);
  }
  if (ok) {
    // The old handle is closed only now, when the users table and the other tables have moved to
    // the new one. Closing it sooner would leave nothing to return to.
    CloseDbHandle(EngineDb);
    EngineDb = handle;
    DbReadOnly = readOnly;
    StoreNetReadOnly(chosenReadOnly);
    PostAppNotify(kNotifyDatabaseSwitched);
    return true;
  }
  // The way back keeps an order: close the tables, restore the description file, give the tables
  // their old owner, close the new handle, then reopen. The new handle must not be closed while a
  // table still belongs to it.
  CloseAll();
  SetDatabaseDescFile(oldDesc);
  UserDb->SetOwner(EngineDb, DbReadOnly);
  for (TDbTable* t : AccountingTables()) t->SetOwner(EngineDb, DbReadOnly);
  CloseDbHandle(handle);
  OpenTables(AccountingTables(), true);
  return false;
}

// Compares the wanted state with the one in force: a handle is opened either read-only or
// writable, so a change of state needs another handle.
bool SwitchSteps(const std::string& descFile, bool readOnly, bool chosenReadOnly, bool createNew, bool login,
                 bool& early) {
  if (readOnly == DbReadOnly) return SwitchSameHandle(descFile, readOnly, chosenReadOnly, createNew, login, early);
  return SwitchNewHandle(descFile, readOnly, chosenReadOnly, createNew, login, early);
}

bool IsInside(HWND window, HWND focus) { return window && focus && (window == focus || IsChild(window, focus)); }

// The notice of changed operations is handled at once, and the focus stays
// where the user had it.
void DispatchNoticeNow(HWND focusBefore) {
  HWND main = trw::UiMainWindow();
  MSG msg;
  // The filter names one message number at both ends, so other waiting messages stay in the queue
  // and in order. At most one notice is taken.
  if (main && PeekMessageA(&msg, main, kAppNotifyMessage, kAppNotifyMessage, PM_REMOVE)) DispatchMessageA(&msg);
  // The window may have been destroyed by the notice, hence IsWindow. Focus on one of its child
  // windows counts as unmoved and is left there.
  if (focusBefore && IsWindow(focusBefore) && !IsInside(focusBefore, GetFocus())) SetFocus(focusBefore);
}

void RefreshTable(TDbTable* table) {
  if (!table) return;
  RereadCursors(table);
  table->Refresh();
}

}  // namespace

void SetDatabaseShellHooks(const TDatabaseShellHooks& hooks) { gShell = hooks; }
const TDatabaseShellHooks& GetDatabaseShellHooks() { return gShell; }

bool OpenDatabase() {
  ReadNetSettings();
  LoadServerLibrary();
  SetTableServices(NetTableServices());
  // Saved only once; a second saving would store the program's own mode as the one to restore.
  // With this mode Windows returns critical disk errors to the caller instead of showing its own
  // box.
  if (gSavedErrorMode == kNoErrorModeSaved) gSavedErrorMode = SetErrorMode(SEM_FAILCRITICALERRORS);
  if (!StartDbEngine()) return false;
  DbReadOnly = NetSettings.ReadOnly;
  // These carry over from one pass to the next: login tells whether the pass must ask,
  // folderChanged whether the user picked a folder in any pass, and keepUser whether a remembered
  // name is to be restored.
  bool readOnly = DbReadOnly, login = true, folderChanged = false, keepUser = false;
  std::string keptUser;
  for (;;) {
    {
      // The inner braces end the wait window before the version check, which may show a message.
      trw::TDbWaitWindow wait(1, 16039, 0x2000);
      // Asks again until a folder opens or the user cancels. The question can also change
      // readOnly, which the next try then uses.
      while (!OpenHandle(EngineDb, readOnly)) {
        PStr text;
        FormatPStr1(PStr(UiText(16038)), PStr(DatabaseFolder()), text);
        ShowErrorBox(nullptr, text.View());
        std::string desc = DatabaseDescFile();
        if (!AskDatabaseFolder(desc, false, readOnly)) return false;
        SetDatabaseDescFile(desc);
        folderChanged = true;
      }
      UserDb = MakeTable<TUserTable>(OwnTableFlags(readOnly));
      if (UserDb) {
        SetServerMode(UserDb, false);
        UserDb->Close();
      }
      // The users table and the login come first; when either fails, PlScetDb stays nil and the
      // pass counts as failed. After an older format login is false, and the user is not asked
      // twice.
      if (UserDb && (!login || LoginTo(true))) PlScetDb = MakeTable<TPlScetTable>(ReadOnlyFlag(readOnly));
      if (keepUser) {
        keepUser = false;
        RestoreUser(keptUser);
      }
      MakeAccountingTables(readOnly);
    }
    if (AllTablesMade()) {
      if (readOnly || CheckDbVersion()) {
        DbReadOnly = readOnly;
        // The requisites an older configuration file held.
        StorePendingRequisites();
        // The directory notices are posted only if a folder was picked in this run of the loop,
        // and are handled before the caller goes on.
        if (folderChanged) {
          PostDirNotifies();
          trw::UiPumpMessages();
        }
        return true;
      }
      // An older format: read-only for this run, the same user kept.
      login = false;
      readOnly = DbReadOnly = true;
      keepUser = true;
      // Must come before FreeTables below, which frees the record the name is read from.
      RememberUser(keptUser);
    } else {
      login = true;
    }
    // Tables go before the handle they were made on. With login false the next pass opens the same
    // folder read-only; with login true this pass failed, so the user is asked for another folder.
    FreeTables();
    CloseDbHandle(EngineDb);
    if (login) {
      std::string desc = DatabaseDescFile();
      if (!AskDatabaseFolder(desc, false, readOnly)) return false;
      SetDatabaseDescFile(desc);
      folderChanged = true;
    }
  }
}

void FreeDatabaseTables() { FreeTables(); }

void CloseDatabase() {
  DropAccountingCaches();
  // Temporary tables and files still open close before the engine stops.
  ExitCleanupRun();
  FreeServerLibrary();
  CloseDbHandle(EngineDb);
  CloseDbEngine();
  // The mark is set again so that a later OpenDatabase saves the mode afresh.
  if (gSavedErrorMode != kNoErrorModeSaved) {
    SetErrorMode(gSavedErrorMode);
    gSavedErrorMode = kNoErrorModeSaved;
  }
}

bool AskDatabaseFolder(std::string& descFile, bool createNew, bool& readOnly) {
  char saved[MAX_PATH + 1] = {};
  DWORD n = GetCurrentDirectoryA(MAX_PATH, saved);
  bool chosen = AskDatabaseFolderChoice(createNew, descFile, readOnly);
  // GetCurrentDirectoryA answers 0 on failure and a larger number than the buffer when the path
  // does not fit; in both cases there is no usable path to go back to.
  if (n && n <= MAX_PATH) SetCurrentDirectoryA(saved);
  return chosen;
}

bool SwitchDatabase(const std::string& descFile, bool readOnly, bool createNew) {
  DropAccountingCaches();
  bool early = false;
  // readOnly goes in twice: as the state to open, which an older format may turn to true, and as
  // the user's choice, which is stored unchanged.
  bool ok = UserDb && SwitchSteps(descFile, readOnly, readOnly, createNew, true, early);
  if (createNew) {
    SetTablesQuietCreate(false);
    if (ok) EnsureDataFolders(DatabaseFolder());
  }
  if (!early) Hook(gShell.UpdateMainTitle);
  return ok;
}

// A failed switch goes round and asks again, starting from the description file then in force; the
// answer is false only when the user cancels the folder choice.
bool ChangeDatabase(bool createNew) {
  for (;;) {
    std::string desc = DatabaseDescFile();
    bool readOnly = DbReadOnly;
    if (!AskDatabaseFolder(desc, createNew, readOnly)) return false;
    Hook(gShell.RunDoneFunc);
    Hook(gShell.ClearIndicators);
    if (gShell.BackupOnExit) gShell.BackupOnExit(1);
    if (!SwitchDatabase(desc, readOnly, createNew)) continue;
    PostDatabaseChanged();
    PostDirNotifies();
    trw::UiPumpMessages();
    if (gShell.BackupOnStart) gShell.BackupOnStart(1);
    Hook(gShell.RunInitFunc);
    return true;
  }
}

// Switches to the same folder and state, which takes SwitchSameHandle and asks for the login.
// After a refusal that function reopens the tables, so the notices and RunInitFunc follow in
// either case.
void Relogin() {
  std::string desc = DatabaseDescFile();
  bool readOnly = DbReadOnly;
  Hook(gShell.RunDoneFunc);
  Hook(gShell.ClearIndicators);
  if (!SwitchDatabase(desc, readOnly, false)) ShowInfoBox(nullptr, UiText(16061));
  PostDatabaseChanged();
  trw::UiPumpMessages();
  Hook(gShell.RunInitFunc);
}

// Compares the structure of the accounts, operations, entries and balance tables. A missing table
// counts as a wrong structure and gives the same message; callers answer false by opening
// read-only.
bool CheckDbVersion() {
  bool ok = PlScetDb && HozOpDb && HozOpDb->Provs && PlOstDb && IsStructureOk(PlScetDb) && IsStructureOk(HozOpDb) &&
            IsStructureOk(HozOpDb->Provs) && IsStructureOk(PlOstDb);
  if (!ok) ShowErrorBox(nullptr, UiText(11046) + "\r" + UiText(11047) + "\r" + UiText(11048));
  return ok;
}

void OptimizeDatabase() {
  TraceNetBase("MAINTENANCE: optimize");
  trw::TDbWaitWindow wait(1, 16040, 0x2000);
  TDbTable* entries = HozOpDb ? HozOpDb->Provs : nullptr;
  for (TDbTable* t : {static_cast<TDbTable*>(entries), static_cast<TDbTable*>(HozOpDb),
                      static_cast<TDbTable*>(PlScetDb), static_cast<TDbTable*>(RekvDb),
                      static_cast<TDbTable*>(OprDb), static_cast<TDbTable*>(EventNetDb),
                      static_cast<TDbTable*>(PlOstDb)})
    if (t && !PackTableObject(t)) break;
}

void RemoveAllLocks() {
  PStr table;
  if (ServerLock(table, -1, -1))
    ShowInfoBox(nullptr, UiText(16054));
  else
    ShowErrorBox(nullptr, UiText(16055));
}

// Balance and user changes are not counted here, so on their own they cause no sound in
// CheckForChanges.
bool AnyTableChanged() {
  return PlScetChangeFlag || HozOpChangeFlag || RekvChangeFlag || OprChangeFlag;
}

void CheckForChanges(bool refresh) {
  // Taken before the poll so that the sound marks the step from no change to some change. While
  // flags stay raised, later polls are silent.
  bool before = AnyTableChanged();
  if (!CheckDbRefresh()) return;
  if (NetSettings.SoundOnChanged && !before && AnyTableChanged()) BeepOk();
  // Without refresh the flags stay raised and the next call with refresh handles them.
  if (!refresh) return;
  if (PlScetChangeFlag) {
    // Lowered before the reading, so a change flagged during the refresh is kept for the next
    // call.
    PlScetChangeFlag = false;
    RefreshTable(PlScetDb);
    NotifyPlScetChanged();
  }
  if (HozOpChangeFlag) {
    HozOpChangeFlag = false;
    // The focus is noted before the refresh and the notice can move it; DispatchNoticeNow puts it
    // back.
    HWND focus = NetSettings.SmartUpdate ? GetFocus() : nullptr;
    if (HozOpDb) RefreshTable(HozOpDb->Provs);
    RefreshTable(HozOpDb);
    NotifyHozOpsChanged();
    if (NetSettings.SmartUpdate) DispatchNoticeNow(focus);
  }
  if (RekvChangeFlag) {
    RekvChangeFlag = false;
    RefreshTable(RekvDb);
    NotifyRekvChanged();
  }
  if (OprChangeFlag) {
    OprChangeFlag = false;
    RefreshTable(OprDb);
    NotifyOprChanged();
  }
  if (PlOstChangeFlag) {
    PlOstChangeFlag = false;
    RefreshTable(PlOstDb);
    // The cached side totals and the windows showing them would keep the
    // old balances.
    InvalidateOstCache();
    NotifyOstChanged();
  }
  if (UsersChanged) {
    UsersChanged = false;
    RefreshTable(UserDb);
  }
}

void DropAccountingCaches() {
  FreeTotalsCaches();
  InvalidateTurnoverCaches();
  FreeOstCache();
  // The units offered belong to the chart of the database being left.
  FreeScetUnitList();
}

// Both parts are needed: the flag reaches tables made later, the calls reach those that exist.
void SetTablesQuietCreate(bool on) {
  gQuietCreate = on;
  if (UserDb) SetQuietOpen(UserDb, on);
  for (TDbTable* t : AccountingTables()) SetQuietOpen(t, on);
}

#pragma once
// The business operation and the entry as objects of the blank language
// (ТИП_ОПЕРАЦИЯ, ТИП_ПРОВОДКА), the conversions between them and the journal's
// records, and what the windows do for programs that store operations.
//
// A program never stores an operation on its own: every store, change and
// deletion goes through the routines the window layer installs here, which
// are the operation dialog's (its date, lock-date, work-place and right
// checks, the edit lock, the one-transaction write, the notice). Without them
// nothing is stored and the program gets its run-time error.
#include <cstdint>

#include "core/PStr.h"
#include "formula/runtime/FormulaObject.h"

class TModuleBase;
class TUiObject;
class THozOpRec;
class TProvRec;
class THozOpFilter;
class TItemList;

struct TProgramHozOpHooks {
  // Stores op as the operation dialog's OK does (isNew: appended at the end of
  // its date); a refusal has been shown in the dialog's words.
  bool (*Store)(TUiObject* owner, THozOpRec* op, bool isNew) = nullptr;
  // The operation dialog on a new operation a program prepared; true when it
  // stored. saveFailed: OK was pressed and the store failed; repeat: it was
  // stored by the dialog's "next" command, which a typical operation offers.
  bool (*NewOpDialog)(TUiObject* owner, THozOpRec* op, bool typical, bool& saveFailed, bool& repeat) = nullptr;
  // The operation dialog (ok true) or the entry dialog on a record; the record
  // takes what the user entered; nothing is stored.
  bool (*EditOp)(TUiObject* owner, THozOpRec* op, bool& ok) = nullptr;
  bool (*EditProv)(TUiObject* owner, TProvRec* entry, bool& ok) = nullptr;
  // Deletes a stored operation as the journal's deletion does; true when deleted.
  bool (*Delete)(TUiObject* owner, THozOpRec* op) = nullptr;
  // The journal filter dialog on a filter (not applied); true on OK.
  bool (*EditFilter)(TUiObject* owner, THozOpFilter& filter) = nullptr;
  // A filter as the journal makes a fresh one (its dates around the reporting period).
  void (*ResetFilter)(THozOpFilter& filter) = nullptr;
  // After a change of HozOpFilter: the journal and the windows follow.
  void (*FilterChanged)() = nullptr;
  // Handles the waiting messages (the open windows follow a change).
  void (*Pump)() = nullptr;
  // Runs a typical operation by its name (or a file and a name joined by
  // ":"); true when it ran. Installed with the typical operations.
  bool (*RunTipOp)(TUiObject* owner, const unsigned char* name, int mode) = nullptr;
};
void SetProgramHozOpHooks(const TProgramHozOpHooks& hooks);
const TProgramHozOpHooks& ProgramHozOpHooks();

// The entry's account as entries take it: the code expanded (the module's
// account part for "*"), and a code the chart lacks or that has sub-accounts
// chosen by the user under the caption. out: the code as the chart stores it;
// code: what was resolved. False when cancelled or no account (reported by
// the caller).
bool ResolveEntryScet(TModuleBase* module, PStr& code, const char* caption1251, PStr& out);

class TProvObject : public TFormulaObject {
 public:
  using TFormulaObject::TFormulaObject;
  bool DefineFields() override;
  int MethodIndex(int32_t methodNumber) override;
  bool CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) override;
  bool Method1() override { return true; }
  bool Method2() override { return true; }

  // Entry to record (may ask for accounts); nil after the reported error.
  TProvRec* ToRecord(TModuleBase* module);
  bool FromRecord(const TProvRec* entry);
};

class THozOpObject : public TFormulaObject {
 public:
  TItemList* Entries = nullptr;  // TProvObject, owned
  THozOpRec* Record = nullptr;   // the bound operation, owned; nil when unbound

  using TFormulaObject::TFormulaObject;
  ~THozOpObject() override;
  bool InitFields() override;
  bool DefineFields() override;
  bool ClearFields() override;
  int MethodIndex(int32_t methodNumber) override;
  bool CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) override;
  bool CopyFrom(TFormulaObject* other) override;
  bool TakeFrom(TFormulaObject* temporary) override;
  bool Method1() override { return true; }
  bool Method2() override { return true; }
  bool Equals(const TFormulaObject* other) const override;

  // Operation object to record: Record is made when unbound.
  bool ToRecord(TModuleBase* module);
  bool FromRecord(const THozOpRec* op);
  int32_t EntryCount() const;
  TProvObject* Entry(int32_t i) const;
  void FreeRecord();

 private:
  bool CopyOrTake(TFormulaObject* other, bool take);
};

// Registers both types and their argument groups (47, 49).
bool RegisterHozOpObjects();
// The operation at 1-based position n of the journal's current view (the
// filtered one while the journal filter is on); nil when none. Peek keeps it
// until the next call or a change of the journal.
THozOpRec* ReadJournalOp(int32_t n);
// Positions count in the filtered view (the journal filter is on and applied).
bool JournalViewCounts();
const THozOpRec* PeekJournalOp(int32_t n);
void DropJournalCache();
// Record n of the journal into an operation object (its "СЧИТАТЬ").
bool ReadHozOpObject(TModuleBase* module, THozOpObject* object, int32_t n);

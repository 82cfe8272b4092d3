#pragma once
// What the account built-ins, the account object and the chart filter share:
// the reading of an account argument, and the windows they open, which the
// program installs (the language itself opens none).
#include <cstdint>

#include "core/PStr.h"

class TModuleBase;
class TOstRec;
class TScetRec;
class TUiObject;
struct TPlScetFilter;

// The windows of the account built-ins; a missing one answers "cancelled".
struct TAccountDialogHooks {
  // The account choice; true with the chosen code on OK.
  bool (*SelectScet)(TUiObject* owner, const PStr& caption, PStr& code, int options) = nullptr;
  // The account dialog on the caller's records; true on OK (nothing stored).
  bool (*EditScet)(TUiObject* owner, TScetRec* account, TOstRec* balance) = nullptr;
  // What to do with the entries of an account being deleted: 0 cancel,
  // 1 move them to another account, 2 delete them.
  int (*AskDeleteChoice)(TUiObject* owner, const unsigned char* code) = nullptr;
  // Asks for the target and moves the account's entries there; true when done.
  bool (*MoveProv)(TUiObject* owner, PStr& source, PStr& target) = nullptr;
  // Offers to hand the account's initial balance to target (asked, may be
  // changed) or to delete it; true when done.
  bool (*MoveOst)(TUiObject* owner, TScetRec* account, PStr& target) = nullptr;
  // The chart filter dialog; true on OK, the filter then holds its values.
  bool (*EditPlScetFilter)(TUiObject* owner, TPlScetFilter& filter) = nullptr;
};
void SetAccountDialogHooks(const TAccountDialogHooks& hooks);
const TAccountDialogHooks& AccountDialogHooks();

// An account code as programs give it: cut to 50 characters, trailing blanks
// removed, the first "*" replaced by the module's account part, cut again.
void ExpandScetCode(TModuleBase* module, const unsigned char* code, PStr& out);
// The account of the expanded code (the caller's); strict: a missing one is
// the run-time error "В плане счетов не найден счет" and nil.
TScetRec* ResolveScetArg(TModuleBase* module, const unsigned char* code, bool strict);
// Reports the not-found text of a code as a run-time error of the module.
void ReportScetNotFound(TModuleBase* module, const unsigned char* code);

// Stores an account and its initial balance as programs do (parents made,
// with ask the user asked before an existing account is overwritten); on
// success the chart's change is announced. False when either store failed.
bool StoreScetFromProgram(TModuleBase* module, TScetRec* account, TOstRec* balance, bool ask);

namespace builtins {
bool RegisterAccountGroups();
// The object types of accounts and of the chart filter.
void RegisterAccountObjects();
}  // namespace builtins

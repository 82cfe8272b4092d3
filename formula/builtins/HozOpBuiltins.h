#pragma once
// The built-ins of the journal of business operations and the store of the
// operation a program builds with its entry statements.
#include <cstdint>

#include "core/Guid.h"
#include "core/PStr.h"

class TModuleBase;

// Finishes the run's current operation: the document reference and the
// comment it lacks, then stored directly (the dialog's checks and write) or
// through the operation dialog; the record is freed in every case. False when
// the store failed (reported); a cancelled dialog is no failure.
bool StoreProgramHozOp(TModuleBase* module, bool direct, uint8_t& dialogResult, bool typical);
void ForgetStoredHozOpId();
bool RememberStoredHozOpId(const MUUID* id);
// The last stored operation's identifier, 32 lower-case hexadecimal digits or empty.
void LastStoredHozOpIdText(PStr& text);
// After HozOpFilter changed: cached turnovers go, the journal and windows follow.
void NoteHozOpFilterChange();

bool RegisterHozOpBuiltins();

namespace builtins {
#define TRW_RUN(name) bool name(TModuleBase* context, void* args, void* result, uint8_t* type)
TRW_RUN(RunOpFrom);
TRW_RUN(RunOpTotal);
TRW_RUN(RunOpEntries);
TRW_RUN(RunOpDate);
TRW_RUN(RunOpPlace);
TRW_RUN(RunOpDoc);
TRW_RUN(RunOpContent);
TRW_RUN(RunProvDebit);
TRW_RUN(RunProvCredit);
TRW_RUN(RunProvSum);
TRW_RUN(RunProvQty);
TRW_RUN(RunOpDelete);
TRW_RUN(RunOpIdent);
TRW_RUN(RunOpFindIdent);
TRW_RUN(RunFilterOn);
TRW_RUN(RunFilterEnabled);
TRW_RUN(RunWorkPlace);
TRW_RUN(RunFilterSwitchOn);
TRW_RUN(RunFilterSwitchOff);
TRW_RUN(RunWriteOp);
TRW_RUN(RunEntry);
TRW_RUN(RunEntryGroup);
TRW_RUN(RunTipOpStatement);
#undef TRW_RUN
}  // namespace builtins

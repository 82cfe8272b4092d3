// Accounting, exchange and report built-ins of the blank language.
#include "blankwin/acctbuiltins/AcctBuiltins.h"

#include "accounting/ChartMaint.h"
#include "accounting/HozOp.h"
#include "accounting/Rekv.h"
#include "accounting/RekvFiles.h"
#include "accounting/WorkPeriod.h"
#include "accwindows/ReportOpeners.h"
#include "bridges/BuiltinArgs.h"
#include <cstring>

#include "core/FileUtils.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/TTypedValue.h"
#include "core/UiText.h"
#include "datawin/exchange/commands/ExchangeCommands.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"
#include "winframe/TUiApp.h"

using bridges::TArgRecord;

namespace {


constexpr uint16_t kTextBadPeriod = 15023;
const char* const kShpFlagSince[] = {"1.008"};

// A plain cast with no check: use it only in functions that are handed an argument record.
const TArgRecord& Args(void* args) { return *static_cast<const TArgRecord*>(args); }
PStr Str(const TArgRecord& a, int i) { return a.Str(i); }

// УДАЛИТЬ_ОПРЕДЕЛЕНИЕ and УДАЛИТЬ_РЕКВИЗИТ: a deleted row is forgotten by the
// running program and announced; an unknown name changes nothing.
bool DeleteNamed(TModuleBase* context, void* args, int kind) {
  // Here args points straight at the one string, not at an argument record, so Args must not be
  // used.
  const PStr& name = *static_cast<const PStr*>(args);
  if (!DeleteRekvOpr(name.b, kind)) return true;
  // The cached value goes before the announcement, so a listener that asks for the name again does
  // not meet the old value.
  if (context) context->DropCachedValue(name.b, kind == 1 ? kTypeDefinition : kTypeRequisite);
  kind == 1 ? NotifyOprChanged() : NotifyRekvChanged();
  return true;
}
// Kind 1 stands for definitions and 0 for requisites; it selects the rows deleted, the cached type
// and the announcement alike.
bool RunDeleteDefinition(TModuleBase* c, void* args, void*, uint8_t*) { return DeleteNamed(c, args, 1); }
bool RunDeleteRequisite(TModuleBase* c, void* args, void*, uint8_t*) { return DeleteNamed(c, args, 0); }

// ПЕРЕНОС_ПРОВ: every entry of the old account (and its sub-accounts) moves
// to the new one through the journal's one rewrite: all of them or none.
bool RunMoveEntries(TModuleBase*, void* args, void* result, uint8_t*) {
  const TArgRecord& a = Args(args);
  // A refused move is told to the calling code only through the logical result; the function still
  // returns true, so it raises no run-time error.
  bridges::SetLogicalResult(result, RenameScetInProv(HozOpDb, Str(a, 0).b, Str(a, 1).b, true));
  return true;
}

bool RunNewShp(TModuleBase*, void*, void*, uint8_t*) {
  NewExchangeFile();
  return true;
}

bool RunCurrentShp(TModuleBase*, void*, void* result, uint8_t*) {
  bridges::SetStringResult(result, "");
  return true;
}

// The optional flag must be a logical value.
bool ShpArgs(TModuleBase* context, const TArgRecord& a, TShpRequest& request) {
  bool given = a.Given(1);
  if (given && a.types[1] != kTypeLogical) {
    // The expected types are passed as a set of bits, one for each type code.
    builtins::ExpectedTypesError(context, 1u << kTypeLogical);
    return false;
  }
  // The value slot is read only when the flag was given; otherwise its content means nothing.
  request = ShpRequest(a.Text(0), given, given && a.values[1][0] != 0);
  return true;
}

bool RunLoadShp(TModuleBase* context, void* args, void*, uint8_t*) {
  TShpRequest r;
  if (!ShpArgs(context, Args(args), r)) return false;
  // Kinds 2 and 3 arise only without the flag. With a flag ShpRequest gives kind 1, so even a name
  // ending in REK goes to the exchange file branch. That branch passes the name on as written,
  // while the other two expand the path first.
  switch (r.Kind) {
    case 2: ReadRekvFile(ExpandPath(r.File), true); break;
    case 3: ReadOprFile(ExpandPath(r.File), true); break;
    default: LoadExchangeFileAs(uint8_t(r.Mode), false, r.File, true); break;
  }
  return true;
}

bool RunSaveShp(TModuleBase* context, void* args, void*, uint8_t*) {
  TShpRequest r;
  if (!ShpArgs(context, Args(args), r)) return false;
  // The choice mirrors RunLoadShp, so a name saved here is read back by the matching reader.
  switch (r.Kind) {
    case 2: WriteRekvFile(ExpandPath(r.File)); break;
    case 3: WriteOprFile(ExpandPath(r.File)); break;
    default: SaveExchangeFileAs(uint8_t(r.Mode), false, false, r.File); break;
  }
  return true;
}

// УСТ_ОТЧ_ПЕРИОД: a new period is announced and the windows hear of it before
// the program goes on; the same period again changes nothing.
bool RunSetReportPeriod(TModuleBase* context, void* args, void*, uint8_t*) {
  const TArgRecord& a = Args(args);
  DayNum first = 0, last = 0;
  // The days are copied byte by byte because the slots are raw storage, which must not be read
  // through a DayNum pointer.
  std::memcpy(&first, a.values[0], sizeof first);
  std::memcpy(&last, a.values[1], sizeof last);
  TPeriodChange change = SetReportPeriod(first, last);
  // A refused period is reported as a run-time error and ends the call with false; an unchanged
  // one falls through to true without pumping messages.
  if (change == TPeriodChange::Refused) {
    ReportRunErrorText(context, trw::UiText(kTextBadPeriod).c_str());
    return false;
  }
  if (change == TPeriodChange::Changed) PumpMessagesBusy();
  return true;
}

bool RunShowReport(TModuleBase*, void* args, void* result, uint8_t*) {
  const TArgRecord& a = Args(args);
  bridges::SetLogicalResult(result, OpenScetReportByKind(nullptr, Str(a, 0).b, Str(a, 1).b) != nullptr);
  return true;
}

bool RunExportReport(TModuleBase* context, void* args, void* result, uint8_t*) {
  const TArgRecord& a = Args(args);
  int answer = ExportScetReport(GetOwnerWindow(context), Str(a, 0).b, Str(a, 1).b, Str(a, 2).b, Str(a, 3).b);
  // Only 0 counts as success; any other answer becomes a logical false, not a run-time error.
  bridges::SetLogicalResult(result, answer == 0);
  return true;
}

bool RegisterGroups() {
  // The chain stops at the first group that fails, leaving the later ones unregistered and the
  // whole answer false.
  return bridges::RegisterSignatureGroup(97, "ss") && bridges::RegisterSignatureGroup(106, "ss") &&
         bridges::RegisterSignatureGroup(163, "ssss") &&
         bridges::RegisterSignatureGroup(108, "dd") && bridges::RegisterSignatureGroup(123, "s[a", kShpFlagSince);
}

}  // namespace

TShpRequest ShpRequest(const std::string& file, bool flagGiven, bool flag) {
  TShpRequest r;
  r.File = file;
  if (flagGiven) {
    r.File = ReplaceExt(file, "DBF");
    r.Kind = 1;
    r.Mode = flag ? 0 : 1;
    return r;
  }
  // Upper case makes rek and REK the same.
  std::string ext = trw::Upper(FileExtPart(file));
  r.Kind = ext == "REK" ? 2 : ext == "OPR" ? 3 : 0;
  return r;
}

void InstallAcctBuiltins() {
  // Functions in rows starting with 0 write a result; those in rows starting with 1 leave the
  // result pointer alone. Keep a new function in line with its row. The table is static, so it
  // outlasts this call.
  static const bridges::TRunRow rows[] = {
      {0, 170, RunMoveEntries},     {0, 171, RunCurrentShp},   {0, 183, RunShowReport},
      {0, 234, RunExportReport},    {1, 49, RunDeleteDefinition},
      {1, 50, RunDeleteRequisite},  {1, 55, RunNewShp},        {1, 57, RunLoadShp},
      {1, 58, RunSaveShp},          {1, 65, RunSetReportPeriod},
  };
  // RegisterGroups is handed over as a function, not called here, so the signature groups are
  // registered when the receiver calls it.
  bridges::AddLateRows(rows, RegisterGroups);
}

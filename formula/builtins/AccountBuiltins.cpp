// The account and balance built-ins: reading the chart of accounts and the
// initial balances, the balances and turnovers of a period (always from the
// accounting layer's turnover computation, rolled up as the sheets roll up),
// the account choice, adding and deleting accounts.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "accounting/ChartMaint.h"
#include "accounting/HozOp.h"
#include "accounting/PairTurnovers.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/TotalsCache.h"
#include "accounting/Turnovers.h"
#include "core/Dates.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "database/Users.h"
#include "formula/builtins/AccountLang.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/FilterFiles.h"
#include "formula/builtins/ObjectMembers.h"
#include "formula/builtins/PlScetFilter.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"

using namespace builtins;

namespace {
// The dialogs are plugged in from outside. Callers test a hook before using it, and a missing one
// counts as a cancelled dialog.
TAccountDialogHooks gHooks;
}  // namespace

void SetAccountDialogHooks(const TAccountDialogHooks& hooks) { gHooks = hooks; }
const TAccountDialogHooks& AccountDialogHooks() { return gHooks; }

namespace {

// The longest account code, in characters, that the built-ins pass on.
constexpr size_t kCodeMax = 50;

std::string Cut(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// Strings here carry their length in the first byte and the characters after it, so p must point
// at the length byte.
std::string TextOf(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

}  // namespace

void ExpandScetCode(TModuleBase* module, const unsigned char* code, PStr& out) {
  std::string s = Cut(TextOf(code), kCodeMax);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t star = s.find('*');
  if (star != std::string::npos) {
    PStr part;
    if (module) GetAccountPart(module, part);
    // Cut a second time, because the inserted part may make the code longer than the limit again.
    s = Cut(s.replace(star, 1, std::string(part.View())), kCodeMax);
  }
  out = PStr(s);
}

void ReportScetNotFound(TModuleBase* module, const unsigned char* code) {
  PStr text;
  FormatScetNotFound(code, text);
  ReportRunError(module, text);
}

// The record returned belongs to the caller, who must free it. With strict set an unknown code is
// reported as a run error; without it null comes back silently, which the balance functions turn
// into 0.
TScetRec* ResolveScetArg(TModuleBase* module, const unsigned char* code, bool strict) {
  PStr expanded;
  ExpandScetCode(module, code, expanded);
  TScetRec* account = FindScetIfAny(expanded);
  // The message shows the expanded code, so that the user sees what a star turned into.
  if (!account && strict) ReportScetNotFound(module, expanded);
  return account;
}

bool StoreScetFromProgram(TModuleBase* module, TScetRec* account, TOstRec* balance, bool ask) {
  TUiObject* owner = module ? GetLiveDialogParent(module) : nullptr;
  // The chart goes first: if writing the account fails or is refused, its balance is not touched
  // and no one is notified.
  if (!WriteScetOverExisting(PlScetDb, owner, account, ask)) return false;
  if (balance) {
    // The balance follows the code the chart stored (normalized).
    balance->Code = account->Code;
    if (!StoreOstRec(balance, false)) return false;
  }
  NotifyChartChangedAndPump();
  return true;
}

namespace {

using M = TFormulaModule;
using C = TFormulaCompiler;
using B = TCompileBuffer;

// One bit per value type, for the sets of allowed types in error messages.
constexpr uint32_t Bit(uint8_t t) { return 1u << t; }

// Read from the settings at each call, so a compiled program follows a period changed after its
// compilation.
DayNum PeriodStart() { return SettingsWord(ReportingBlock, kReportPeriodStartByte); }
DayNum PeriodEnd() { return SettingsWord(ReportingBlock, kReportPeriodEndByte); }

// The Emit helpers write a constant in place of an argument left out, so the compiled form has the
// same layout with and without it. The loaders then need no separate case.
bool EmitString(C* c, B* b, const char* text) {
  unsigned char v[256] = {};
  PStr s(text);
  memcpy(v, s.b, size_t(s.b[0]) + 1);
  return EmitConstant(c, b, v, kTypeString);
}
bool EmitDate(C* c, B* b, uint16_t d) {
  unsigned char v[16] = {};
  memcpy(v, &d, 2);
  return EmitConstant(c, b, v, kTypeDate);
}
bool EmitLogical(C* c, B* b, bool on) {
  unsigned char v[16] = {uint8_t(on ? 1 : 0)};
  return EmitConstant(c, b, v, kTypeLogical);
}

// The loaders must be called in the very order in which the compile step wrote the values, as the
// code carries no names for them.
bool LoadString(TModuleBase* m, unsigned char* v256) { return LoadValue(m, v256, 256, kTypeString); }
bool LoadDate(TModuleBase* m, uint16_t& d) { return LoadValue(m, &d, 2, kTypeDate); }
bool LoadLogical(TModuleBase* m, uint8_t& b) { return LoadValue(m, &b, 1, kTypeLogical); }
// Takes a raw byte written with AppendByte, such as a presence flag, not a compiled expression.
bool TakeByte(TModuleBase* m, uint8_t& b) {
  const uint8_t* p = TakeCode(m, 1);
  if (!p) return false;
  b = *p;
  return true;
}
// The code's version is not below the given one ("1.005").
bool CodeAtLeast(TModuleBase* m, const char* version) {
  PStr v;
  GetCodeVersion(m, v);
  // Compared as text over five characters, which orders correctly while the versions have the same
  // width: "1.018" is above "1.007". A shorter version counts as older.
  return v.b[0] >= 5 && memcmp(v.b + 1, version, 5) >= 0;
}

bool EvalString(M* m, unsigned char* v256) { return EvalArgOfType(m, v256, kTypeString); }
// The return value tells whether the evaluation worked; the logical itself goes to b, which a
// failure leaves alone.
bool EvalLogical(M* m, uint8_t& b) {
  bool on = false;
  if (!EvalCondition(m, on)) return false;
  b = on;
  return true;
}

// A compiled optional argument kept aside until its place is known.
struct TPending {
  TCompileBuffer* code = nullptr;
  uint8_t type = 0;
  ~TPending() { delete code; }
};
// The type is known only after the expression is compiled, and the type decides which place the
// argument takes.
bool CompileAside(C* c, TPending& p) {
  if (!NewCompileBuffer(256, p.code)) return false;
  p.type = 0;
  return CompileExpr(c, p.code, p.type);
}

void ExpectedTypesAtCompile(C* c, uint32_t set) {
  PStr text;
  ExpectedTypesText(set, text);
  ReportSyntaxError(c, text);
}

//--- An account: (code)

struct ScetArgs {
  TScetRec* account;
};

// Argument groups come as three functions: this one evaluates the arguments from the program text,
// Compile writes them as code, and Load reads that code back. Interpret and Load fill the same
// record, so the run functions need not know which way was used.
bool InterpretScet(TModuleBase* context, void* args) {
  auto* r = static_cast<ScetArgs*>(args);
  M* m = TextModule(context);
  unsigned char code[256] = {};
  if (!m || !ExpectChar(m, '(') || !EvalString(m, code) || !ExpectChar(m, ')')) return false;
  // Looked up after the closing bracket, so a syntax error does not leave a record that nobody
  // frees.
  r->account = ResolveScetArg(context, code, true);
  return r->account != nullptr;
}

bool CompileScet(C* c, B* b) {
  return ExpectChar(c, '(') && CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ')');
}

bool LoadScet(TModuleBase* context, void* args) {
  auto* r = static_cast<ScetArgs*>(args);
  unsigned char code[256] = {};
  if (!LoadString(context, code)) return false;
  r->account = ResolveScetArg(context, code, true);
  return r->account != nullptr;
}

//--- ПОДСЧ (code, n)

struct SubCodeArgs {
  unsigned char code[256];
  unsigned char n[10];
};

bool InterpretSubCode(TModuleBase* context, void* args) {
  auto* r = static_cast<SubCodeArgs*>(args);
  M* m = TextModule(context);
  return m && ExpectChar(m, '(') && EvalString(m, r->code) && ExpectChar(m, ',') && EvalNumberArg(m, r->n) &&
         ExpectChar(m, ')');
}

bool CompileSubCode(C* c, B* b) {
  return ExpectChar(c, '(') && CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ',') &&
         CompileExprOfType(c, b, kTypeNumber) && ExpectChar(c, ')');
}

bool LoadSubCode(TModuleBase* context, void* args) {
  auto* r = static_cast<SubCodeArgs*>(args);
  return LoadString(context, r->code) && LoadValue(context, r->n, 10, kTypeNumber);
}

//--- ЦЕНА (account [, date])

struct PriceArgs {
  TScetRec* account;
  uint16_t date;
};

bool InterpretPrice(TModuleBase* context, void* args) {
  auto* r = static_cast<PriceArgs*>(args);
  M* m = TextModule(context);
  unsigned char code[256] = {};
  // The default is set before parsing, and a date in the text overwrites it.
  r->date = PeriodEnd();
  if (!m || !ExpectChar(m, '(') || !EvalString(m, code)) return false;
  if (TryChar(m, ',') && !EvalDateArg(m, r->date)) return false;
  if (!ExpectChar(m, ')')) return false;
  r->account = ResolveScetArg(context, code, true);
  return r->account != nullptr;
}

bool CompilePrice(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString)) return false;
  // The end of the period is not fixed at compile time: kNoDate goes into the code, and LoadPrice
  // replaces it with the period end in force when the program runs.
  bool ok = TryChar(c, ',') ? CompileExprOfType(c, b, kTypeDate) : EmitDate(c, b, kNoDate);
  return ok && ExpectChar(c, ')');
}

bool LoadPrice(TModuleBase* context, void* args) {
  auto* r = static_cast<PriceArgs*>(args);
  unsigned char code[256] = {};
  if (!LoadString(context, code) || !LoadDate(context, r->date)) return false;
  if (r->date == kNoDate) r->date = PeriodEnd();
  r->account = ResolveScetArg(context, code, true);
  return r->account != nullptr;
}

//--- The balance family: (account), (account [, date]),
// (account [, second account] [, date [, date]]).
// Compiled form of all three: account, second account ("" when not given),
// start and end dates (-1 when not given).

enum : uint8_t { kFormOpening = 0, kFormTurnover = 1, kFormClosing = 2 };

// A null first account means an empty or unknown code. The flag secondGiven tells a second account
// that was not found from one that was never asked for: the former makes the result 0, the latter
// gives the plain turnover.
struct BalanceArgs {
  TScetRec* first;
  TScetRec* second;
  uint16_t start, end;
  uint8_t secondGiven;
};

// The common end of both ways of reading the arguments: missing dates become those of the
// reporting period, and codes become records. An unknown account is no error here.
void FinishBalanceArgs(TModuleBase* context, BalanceArgs* r, const unsigned char* code,
                       const unsigned char* code2) {
  if (r->start == kNoDate) r->start = PeriodStart();
  if (r->end == kNoDate) r->end = PeriodEnd();
  r->first = code[0] ? ResolveScetArg(context, code, false) : nullptr;
  r->second = r->secondGiven ? ResolveScetArg(context, code2, false) : nullptr;
}

// The form decides what may follow the account: nothing for the opening balance, one date for the
// closing balance, and a second account with up to two dates for turnovers. Empty brackets are
// accepted by all three and leave no account.
template <uint8_t Form>
bool InterpretBalance(TModuleBase* context, void* args) {
  auto* r = static_cast<BalanceArgs*>(args);
  M* m = TextModule(context);
  unsigned char code[256] = {}, code2[256] = {};
  r->start = r->end = kNoDate;
  if (!m || !ExpectChar(m, '(')) return false;
  if (!TryChar(m, ')')) {
    if (!EvalString(m, code)) return false;
    if (Form == kFormClosing && TryChar(m, ',') && !EvalDateArg(m, r->end)) return false;
    if (Form == kFormTurnover) {
      uint16_t dates[2];
      int count = 0;
      while (TryChar(m, ',')) {
        unsigned char v[256] = {};
        uint8_t t = 0;
        if (!EvalArg(m, v, t)) return false;
        // A string counts as the second account only before the first date and only once. The flag
        // is read here before this function has set it, so the record must arrive zeroed.
        if (IsStringKind(t) && count == 0 && !r->secondGiven) {
          memcpy(code2, v, size_t(v[0]) + 1);
          r->secondGiven = 1;
        } else if (t == kTypeDate && count < 2) {
          memcpy(&dates[count++], v, 2);
        } else {
          ExpectedTypesError(context, Bit(kTypeString) | Bit(kTypeDate));
          return false;
        }
      }
      // A single date is the end of the interval, whose start stays at the period start; two dates
      // are the start and the end.
      if (count == 1) r->end = dates[0];
      if (count == 2) r->start = dates[0], r->end = dates[1];
    }
    if (!ExpectChar(m, ')')) return false;
  }
  FinishBalanceArgs(context, r, code, code2);
  return true;
}

// The compiled form has a fixed order, while the text may leave out the second account or the
// start date. Arguments are therefore compiled aside and joined once the closing bracket shows how
// many there are.
template <uint8_t Form>
bool CompileBalance(C* c, B* b) {
  if (!ExpectChar(c, '(')) return false;
  if (TryChar(c, ')')) return EmitString(c, b, "") && EmitString(c, b, "") && EmitDate(c, b, kNoDate) &&
                               EmitDate(c, b, kNoDate);
  if (!CompileExprOfType(c, b, kTypeString)) return false;
  TPending second, dates[2];
  bool hasSecond = false;
  int count = 0;
  if (Form == kFormClosing && TryChar(c, ',')) {
    // The one date of a closing balance takes the first slot, so the ending below treats it like a
    // single turnover date.
    if (!NewCompileBuffer(256, dates[0].code) || !CompileExprOfType(c, dates[0].code, kTypeDate)) return false;
    count = 1;
  }
  if (Form == kFormTurnover) {
    while (TryChar(c, ',')) {
      TPending p;
      if (!CompileAside(c, p)) return false;
      TPending* slot = nullptr;
      if (IsStringKind(p.type) && count == 0 && !hasSecond) {
        slot = &second;
        hasSecond = true;
      } else if (p.type == kTypeDate && count < 2) {
        slot = &dates[count++];
      } else {
        ExpectedTypesAtCompile(c, Bit(kTypeString) | Bit(kTypeDate));
        return false;
      }
      // After the swap p holds the slot's empty pointer, so its destructor does not free the
      // buffer that was kept.
      std::swap(slot->code, p.code);
      slot->type = p.type;
    }
  }
  if (!ExpectChar(c, ')')) return false;
  bool ok = hasSecond ? second.code->AppendTo(b) : EmitString(c, b, "");
  if (count == 2) return ok && dates[0].code->AppendTo(b) && dates[1].code->AppendTo(b);
  // With one date the start is written as not given and the date goes to the end: ("50", d)
  // becomes "50", "", kNoDate, d.
  ok = ok && EmitDate(c, b, kNoDate);
  return ok && (count == 1 ? dates[0].code->AppendTo(b) : EmitDate(c, b, kNoDate));
}

// One loader serves the three forms, because their compiled layouts are the same four values.
bool LoadBalance(TModuleBase* context, void* args) {
  auto* r = static_cast<BalanceArgs*>(args);
  unsigned char code[256] = {}, code2[256] = {};
  if (!LoadString(context, code) || !LoadString(context, code2) || !LoadDate(context, r->start) ||
      !LoadDate(context, r->end))
    return false;
  // In compiled code an empty second account is no second account.
  r->secondGiven = code2[0] != 0;
  FinishBalanceArgs(context, r, code, code2);
  return true;
}

//--- СЧЕТ_АНАЛИТ (account [, level]); compiled: account, a presence byte, the level.

struct AnalyticArgs {
  TScetRec* account;
  uint8_t noLevel;
  uint8_t level;
};

bool InterpretAnalytic(TModuleBase* context, void* args) {
  auto* r = static_cast<AnalyticArgs*>(args);
  M* m = TextModule(context);
  unsigned char code[256] = {};
  // Assumed absent until a level is read, since level 0 is a value that a program can pass.
  r->noLevel = 1;
  if (!m || !ExpectChar(m, '(') || !EvalString(m, code)) return false;
  if (TryChar(m, ',')) {
    if (!EvalByte(m, r->level)) return false;
    r->noLevel = 0;
  }
  if (!ExpectChar(m, ')')) return false;
  r->account = ResolveScetArg(context, code, true);
  return r->account != nullptr;
}

bool CompileAnalytic(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString)) return false;
  bool level = TryChar(c, ',');
  // The comma already tells whether a level follows, so the flag can be written ahead of the value
  // without setting anything aside.
  if (!b->AppendByte(level ? 1 : 0)) return false;
  if (level && !CompileExprOfType(c, b, kTypeNumber)) return false;
  return ExpectChar(c, ')');
}

bool LoadAnalytic(TModuleBase* context, void* args) {
  auto* r = static_cast<AnalyticArgs*>(args);
  unsigned char code[256] = {};
  uint8_t present = 0;
  if (!LoadString(context, code) || !TakeByte(context, present)) return false;
  r->noLevel = present ? 0 : 1;
  if (present && !LoadByte(context, r->level)) return false;
  r->account = ResolveScetArg(context, code, true);
  return r->account != nullptr;
}

//--- ВЫБОР_СЧЕТА [(code [, option [, caption]])]
// Compiled: code, option, a presence byte and the caption.

struct ChooseArgs {
  unsigned char code[256];
  uint8_t option;
  uint8_t captionGiven;
  unsigned char caption[256];
};

bool InterpretChoose(TModuleBase* context, void* args) {
  auto* r = static_cast<ChooseArgs*>(args);
  M* m = TextModule(context);
  if (!m) return false;
  // The brackets may be missing altogether. The record then stays as it came, zeroed: an empty
  // mask, the option off and no caption.
  if (!TryChar(m, '(')) return true;
  if (!EvalString(m, r->code)) return false;
  if (TryChar(m, ',')) {
    if (!EvalLogical(m, r->option)) return false;
    if (TryChar(m, ',')) {
      if (!EvalString(m, r->caption)) return false;
      r->captionGiven = 1;
    }
  }
  return ExpectChar(m, ')');
}

bool CompileChoose(C* c, B* b) {
  // The full layout is written even without brackets, since LoadChoose reads the presence byte in
  // either case.
  if (!TryChar(c, '(')) return EmitString(c, b, "") && EmitLogical(c, b, false) && b->AppendByte(0);
  if (!CompileExprOfType(c, b, kTypeString)) return false;
  bool option = TryChar(c, ',');
  if (option ? !CompileExprOfType(c, b, kTypeLogical) : !EmitLogical(c, b, false)) return false;
  // A caption can follow only an option, because the arguments are told apart by position.
  bool caption = option && TryChar(c, ',');
  if (!b->AppendByte(caption ? 1 : 0)) return false;
  if (caption && !CompileExprOfType(c, b, kTypeString)) return false;
  return ExpectChar(c, ')');
}

bool LoadChoose(TModuleBase* context, void* args) {
  auto* r = static_cast<ChooseArgs*>(args);
  if (!LoadString(context, r->code) || !LoadLogical(context, r->option)) return false;
  // Code compiled before this version ends after the option. Reading a presence byte from it would
  // swallow the first byte of whatever comes next.
  if (!CodeAtLeast(context, "1.005")) return true;
  if (!TakeByte(context, r->captionGiven)) return false;
  return !r->captionGiven || LoadString(context, r->caption);
}

//--- УДАЛ_СЧЕТ [!](account [, ask [, target]])
// Compiled: the quiet byte, account, ask, a presence byte and the target.

struct DeleteArgs {
  TScetRec* account;
  uint8_t ask;
  uint8_t quiet;
  unsigned char target[256];
};

bool InterpretDelete(TModuleBase* context, void* args) {
  auto* r = static_cast<DeleteArgs*>(args);
  M* m = TextModule(context);
  unsigned char code[256] = {};
  // The question is asked unless the program turns it off, and CompileDelete writes the same
  // default.
  r->ask = 1;
  if (!m) return false;
  r->quiet = TryChar(m, '!');
  if (!ExpectChar(m, '(') || !EvalString(m, code)) return false;
  if (TryChar(m, ',')) {
    if (!EvalLogical(m, r->ask)) return false;
    if (TryChar(m, ',') && !EvalString(m, r->target)) return false;
  }
  if (!ExpectChar(m, ')')) return false;
  r->account = ResolveScetArg(context, code, true);
  return r->account != nullptr;
}

bool CompileDelete(C* c, B* b) {
  // The mark stands before the bracket in the text, and its byte comes first in the code.
  if (!b->AppendByte(TryChar(c, '!') ? 1 : 0)) return false;
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString)) return false;
  bool ask = TryChar(c, ',');
  if (ask ? !CompileExprOfType(c, b, kTypeLogical) : !EmitLogical(c, b, true)) return false;
  bool target = ask && TryChar(c, ',');
  if (!b->AppendByte(target ? 1 : 0)) return false;
  if (target && !CompileExprOfType(c, b, kTypeString)) return false;
  return ExpectChar(c, ')');
}

bool LoadDelete(TModuleBase* context, void* args) {
  auto* r = static_cast<DeleteArgs*>(args);
  unsigned char code[256] = {};
  // The layout grew twice: the quiet byte exists from 1.007 and the target from 1.018. For older
  // code these fields keep the zeroes of the record, meaning not quiet and no target.
  if (CodeAtLeast(context, "1.007") && !TakeByte(context, r->quiet)) return false;
  if (!LoadString(context, code) || !LoadLogical(context, r->ask)) return false;
  if (CodeAtLeast(context, "1.018")) {
    uint8_t present = 0;
    if (!TakeByte(context, present)) return false;
    if (present && !LoadString(context, r->target)) return false;
  }
  r->account = ResolveScetArg(context, code, true);
  return r->account != nullptr;
}

//--- ДОБАВИТЬ_СЧЕТ [!](code [, name] [, side] [, sum] [, units] [, quantity [, price]])
// Compiled: the quiet byte, the code, then for each of name, side, sum, units,
// quantity and price a presence byte and the value when present.

enum : int { kSlotName, kSlotSide, kSlotSum, kSlotUnits, kSlotQty, kSlotPrice, kSlots };
// Indexed by slot. LoadAdd passes these types to the loader, so the table has to agree with what
// NextAddSlot accepts.
constexpr uint8_t kSlotTypes[kSlots] = {kTypeString, kTypeString, kTypeNumber, kTypeString, kTypeNumber, kTypeNumber};

// The values are kept raw, with room for a full string in each slot; given tells which of them
// hold something.
struct AddArgs {
  unsigned char code[256];
  unsigned char values[kSlots][256];
  uint8_t given[kSlots];
  uint8_t quiet;
};

// The place of the next argument by its type: strings go to the name, the
// side and the units, numbers to the sum, the quantity and the price, in
// that order; after a number only the units may still come as a string.
// -1: no place for that type.
int NextAddSlot(const uint8_t* given, uint8_t type) {
  bool numbers = given[kSlotSum] || given[kSlotQty] || given[kSlotPrice];
  if (IsStringKind(type)) {
    if (!numbers && !given[kSlotName]) return kSlotName;
    if (!numbers && !given[kSlotSide]) return kSlotSide;
    // Units are refused once a quantity has been given, as they are written before it.
    if (!given[kSlotUnits] && !given[kSlotQty]) return kSlotUnits;
    return -1;
  }
  if (type == kTypeNumber) {
    for (int s : {kSlotSum, kSlotQty, kSlotPrice})
      if (!given[s]) {
        // The quantity and the price come after a sum, the price after the quantity.
        for (int later = s + 1; later < kSlots; ++later)
          if (given[later] && kSlotTypes[later] == kTypeNumber) return -1;
        return s;
      }
  }
  return -1;
}

bool InterpretAdd(TModuleBase* context, void* args) {
  auto* r = static_cast<AddArgs*>(args);
  M* m = TextModule(context);
  if (!m) return false;
  r->quiet = TryChar(m, '!');
  if (!ExpectChar(m, '(') || !EvalString(m, r->code)) return false;
  while (TryChar(m, ',')) {
    unsigned char v[256] = {};
    uint8_t t = 0;
    if (!EvalArg(m, v, t)) return false;
    // The choice depends on what is already given, so the flags must start at zero and be set
    // after each argument.
    int slot = NextAddSlot(r->given, t);
    if (slot < 0) {
      ReportPossibleType(context, Bit(kTypeNumber) | Bit(kTypeString));
      return false;
    }
    // The whole buffer is copied, whichever type the value has.
    memcpy(r->values[slot], v, 256);
    r->given[slot] = 1;
  }
  return ExpectChar(m, ')');
}

// Arguments are compiled in the order of the text but written in the order of the slots. Units
// given before a sum, for instance, come after it in the code and are evaluated after it.
bool CompileAdd(C* c, B* b) {
  if (!b->AppendByte(TryChar(c, '!') ? 1 : 0)) return false;
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString)) return false;
  TPending slots[kSlots];
  uint8_t given[kSlots] = {};
  while (TryChar(c, ',')) {
    TPending p;
    if (!CompileAside(c, p)) return false;
    int slot = NextAddSlot(given, p.type);
    if (slot < 0) {
      ReportPossibleType(c, Bit(kTypeNumber) | Bit(kTypeString));
      return false;
    }
    std::swap(slots[slot].code, p.code);
    given[slot] = 1;
  }
  if (!ExpectChar(c, ')')) return false;
  for (int s = 0; s < kSlots; ++s) {
    // A presence byte is written for all six slots, so LoadAdd can walk them without knowing the
    // number of arguments.
    if (!b->AppendByte(given[s])) return false;
    if (given[s] && !slots[s].code->AppendTo(b)) return false;
  }
  return true;
}

bool LoadAdd(TModuleBase* context, void* args) {
  auto* r = static_cast<AddArgs*>(args);
  if (!TakeByte(context, r->quiet) || !LoadString(context, r->code)) return false;
  for (int s = 0; s < kSlots; ++s) {
    if (!TakeByte(context, r->given[s])) return false;
    if (r->given[s] && !LoadValue(context, r->values[s], 256, kSlotTypes[s])) return false;
  }
  return true;
}

//--- The account object's ЗАПИСАТЬ: nothing, or "(" ask ")"; compiled: the
// condition, or false when absent.

bool InterpretAsk(TModuleBase* context, void* args) {
  M* m = TextModule(context);
  if (!m) return false;
  if (!TryChar(m, '(')) return true;
  return EvalLogical(m, *static_cast<uint8_t*>(args)) && ExpectChar(m, ')');
}

bool CompileAsk(C* c, B* b) {
  if (!TryChar(c, '(')) return EmitLogical(c, b, false);
  return CompileExprOfType(c, b, kTypeLogical) && ExpectChar(c, ')');
}

bool LoadAsk(TModuleBase* context, void* args) { return LoadLogical(context, *static_cast<uint8_t*>(args)); }

}  // namespace

// Ties each group number to its three functions and to the size of its record. The functions cast
// a bare pointer to that record, so the size must be that of the same struct. The chain stops at
// the first registration that fails.
bool builtins::RegisterAccountGroups() {
  return RegisterFilterNameGroup() && RegisterArgGroup(48, InterpretAsk, CompileAsk, LoadAsk, 1) &&
         RegisterArgGroup(7, InterpretScet, CompileScet, LoadScet, sizeof(ScetArgs)) &&
         RegisterArgGroup(8, InterpretSubCode, CompileSubCode, LoadSubCode, sizeof(SubCodeArgs)) &&
         RegisterArgGroup(11, InterpretPrice, CompilePrice, LoadPrice, sizeof(PriceArgs)) &&
         RegisterArgGroup(14, InterpretBalance<kFormOpening>, CompileBalance<kFormOpening>, LoadBalance,
                          sizeof(BalanceArgs)) &&
         RegisterArgGroup(15, InterpretBalance<kFormTurnover>, CompileBalance<kFormTurnover>, LoadBalance,
                          sizeof(BalanceArgs)) &&
         RegisterArgGroup(16, InterpretBalance<kFormClosing>, CompileBalance<kFormClosing>, LoadBalance,
                          sizeof(BalanceArgs)) &&
         RegisterArgGroup(27, InterpretChoose, CompileChoose, LoadChoose, sizeof(ChooseArgs)) &&
         RegisterArgGroup(37, InterpretAdd, CompileAdd, LoadAdd, sizeof(AddArgs)) &&
         RegisterArgGroup(51, InterpretDelete, CompileDelete, LoadDelete, sizeof(DeleteArgs)) &&
         RegisterArgGroup(72, InterpretAnalytic, CompileAnalytic, LoadAnalytic, sizeof(AnalyticArgs));
}

void builtins::RegisterAccountObjects() {
  RegisterScetObject();
  RegisterPlScetFilterObject();
}

namespace {

// The account of the record, freed when the reader is done.
std::unique_ptr<TScetRec> Take(void* args) {
  auto* r = static_cast<ScetArgs*>(args);
  std::unique_ptr<TScetRec> a(r->account);
  r->account = nullptr;
  return a;
}

// Without an account the result is still set, to false, but the call itself counts as failed.
bool FlagAnswer(void* args, void* result, uint16_t flag) {
  auto a = Take(args);
  SetLogical(result, a && (a->Flags & flag));
  return a != nullptr;
}

//--- Balances and turnovers

// Kinds 0 to 5: opening debit, opening credit, debit turnover, credit
// turnover, closing debit, closing credit.
const char* const kBalanceNames[2][6] = {
    {"ОСДН"_ru, "ОСКН"_ru, "ОБД"_ru, "ОБК"_ru, "ОСД"_ru, "ОСК"_ru},
    {"ОСДН_К"_ru, "ОСКН_К"_ru, "ОБД_К"_ru, "ОБК_К"_ru, "ОСД_К"_ru, "ОСК_К"_ru}};

// Writes the call as a program would show it, with the dates filled in. The first account must not
// be null, which BalanceValue checks beforehand.
void TraceBalance(TModuleBase* context, const BalanceArgs* r, int kind, bool qty) {
  if (!IsAccountTraceOn()) return;
  PStr start, end;
  DayNumToText(r->start, start);
  DayNumToText(r->end, end);
  std::string line = std::string(kBalanceNames[qty][kind]) + "(\"" + std::string(r->first->Code.View()) + "\", ";
  if (r->second) line += "\"" + std::string(r->second->Code.View()) + "\", ";
  line += std::string(start.View()) + ", " + std::string(end.View()) + ")";
  TraceIndented(context, line);
}

// The order of the fields is the numbering of the kinds; QtyOf must keep the same one.
Kopecks SumOf(const TBalanceRec& b, int kind) {
  const Kopecks sums[6] = {b.OpenDebit, b.OpenCredit, b.Debit, b.Credit, b.CloseDebit, b.CloseCredit};
  return sums[kind];
}
double QtyOf(const TBalanceRec& b, int kind) {
  const double qtys[6] = {b.OpenDebitQty, b.OpenCreditQty, b.DebitQty, b.CreditQty, b.CloseDebitQty, b.CloseCreditQty};
  return qtys[kind];
}

// An account that is missing or unknown gives 0, and so does a failed computation, without a
// message. A turnover between two accounts comes from the pair result; the rest comes from the
// totals of the first account.
long double BalanceValue(TModuleBase* context, BalanceArgs* r, int kind, bool qty) {
  if (!r->first || (r->secondGiven && !r->second)) return 0;
  TraceBalance(context, r, kind, qty);
  if (r->second && (kind == 2 || kind == 3)) {
    // A debit turnover of 50 with 51 asks for debit 50 and credit 51. The credit turnover of the
    // same two swaps them, since the first account is then on the credit side.
    const unsigned char* debit = kind == 2 ? r->first->Code.b : r->second->Code.b;
    const unsigned char* credit = kind == 2 ? r->second->Code.b : r->first->Code.b;
    TPairTurnover pair;
    if (!GetScetResult(debit, credit, r->start, r->end, pair)) return 0;
    return qty ? static_cast<long double>(pair.Qty) : KopecksToAmount(pair.Sum);
  }
  TBalanceRec totals;
  if (!GetScetTotals(r->first->Code, r->start, r->end, &totals)) return 0;
  // Quantities are taken straight from the account's own totals, groups included, before the cache
  // is considered.
  if (qty) return QtyOf(totals, kind);
  // Turnovers of a group stay as GetScetTotals gave them; only its opening and closing sums are
  // replaced from the cache.
  if (kind != 2 && kind != 3 && r->first->HasChildren()) {
    // Groups read the language's totals cache, rolled up once per period.
    if (!EnsureTotalsCache2(PlScetDb)) return 0;
    LookupTotals2(r->first, totals);
  }
  return KopecksToAmount(SumOf(totals, kind));
}

// Frees both accounts before returning. It reports success in all cases, so a balance that can't
// be worked out shows as 0 and does not stop the program.
template <int Kind, bool Qty>
bool RunBalance(TModuleBase* context, void* args, void* result, uint8_t*) {
  auto* r = static_cast<BalanceArgs*>(args);
  long double x = BalanceValue(context, r, Kind, Qty);
  delete r->first;
  delete r->second;
  r->first = r->second = nullptr;
  SetNum(result, x);
  return true;
}

//--- Deleting an account

void CodeNameOf(TScetRec* account, PStr& out) {
  out = account->Code;
  AppendChars(out, " \"");
  PStrAppendMax(out, 255, account->Name);
  AppendChars(out, "\"");
}

bool ConfirmDelete(TUiObject* owner, TScetRec* account) {
  PStr shown;
  CodeNameOf(account, shown);
  return AskYesNo(owner, std::string("Удалить счет\n"_ru) + std::string(shown.View()), kMbConfirm);
}

bool RemoveScet(TScetRec* account) {
  // Listeners are told after the deletion has succeeded, so they do not redraw for a refusal.
  if (!PlScetDb->Delete(account, false)) return false;
  NotifyChartChangedAndPump();
  return true;
}

// What the entries of the account become before it goes; false: keep it.
bool DisposeEntries(TUiObject* owner, TScetRec* account, bool quiet) {
  if (!HozOpDb || !FindProvByScet(PlScetDb, HozOpDb, account->Code, false)) return true;
  // Entries never stay on an account that is gone: without the question the
  // account stays.
  if (quiet) return false;
  int choice = gHooks.AskDeleteChoice ? gHooks.AskDeleteChoice(owner, account->Code) : 0;
  if (choice == 1) {
    PStr source = account->Code, target;
    return gHooks.MoveProv && gHooks.MoveProv(owner, source, target);
  }
  if (choice != 2) return false;
  PStr shown;
  CodeNameOf(account, shown);
  if (!AskYesNo(owner, std::string("Будут удалены все проводки со счетом\n"_ru) + std::string(shown.View()) + ".\n" +
                           std::string("Продолжить"_ru),
                kMbConfirm))
    return false;
  int32_t removed = 0;
  if (!DeleteProvOfScet(HozOpDb, account->Code, removed)) return false;
  // The notice goes out when entries were really removed.
  if (removed > 0) NotifyOpsChangedAndPump();
  return true;
}

// The order matters: rights and children are checked first, then the user is asked, then the
// record is locked, and data is changed only after that. A failed step returns false with the
// account kept, and RunDeleteScet releases the lock.
bool DeleteScetAlone(TUiObject* owner, TScetRec* account, bool ask, bool quiet) {
  if (!CheckScetAccess(owner, account->Code, 1) || account->HasChildren()) return false;
  if (ask && !ConfirmDelete(owner, account)) return false;
  if (!LockRecordOrReport(account, owner, 1)) return false;
  if (!DisposeEntries(owner, account, quiet)) return false;
  // The initial balance of a subaccount is offered to its parent, whose code is passed with a
  // closing slash. An account at level 0 has no parent and skips this step.
  if (ScetCodeLevels(account->Code) > 0 && HasOst(account)) {
    PStr parent;
    ScetCodeAtLevel(account->Code, ScetCodeLevels(account->Code) - 1, parent);
    AppendChars(parent, "/");
    if (!gHooks.MoveOst || !gHooks.MoveOst(owner, account, parent)) return false;
  }
  return RemoveScet(account);
}

// Deletes an account after moving its entries and initial balance to the target. The target must
// exist, and neither account may have children, since a group does not hold entries of its own.
bool DeleteScetTo(TUiObject* owner, TScetRec* account, bool ask, bool quiet, const unsigned char* targetCode) {
  std::unique_ptr<TScetRec> target(FindScetIfAny(targetCode));
  if (!target) return false;
  if (!CheckScetAccess(owner, account->Code, 1) || !CanAccessScet(target->Code, 1)) return false;
  if (account->HasChildren() || target->HasChildren()) return false;
  if (ask && !ConfirmDelete(owner, account)) return false;
  if (!LockRecordOrReport(account, owner, 1)) return false;
  // The entries follow the account to its target, asked or not.
  (void)quiet;
  // The entries move first, then the balance, and the account goes last, so a step that fails
  // leaves the account in the chart.
  if (HozOpDb && FindProvByScet(PlScetDb, HozOpDb, account->Code, false) &&
      !RenameScetInProv(HozOpDb, account->Code, target->Code, false))
    return false;
  if (ScetCodeLevels(account->Code) > 0 && HasOst(account) && !TransferOst(account, target.get(), PlOstDb, 1))
    return false;
  return RemoveScet(account);
}

//--- Adding an account

// The side word of ДОБАВИТЬ_СЧЕТ into flags; false for an unknown word.
bool ParseSide(const unsigned char* text, uint16_t& flags) {
  PStr upper;
  PStrUpperCopy(text, upper);
  CharSet separators = MakeCharSet(",;");
  PStr word;
  int position = 0;
  PStrWordAt(1, upper, separators, word, position);
  std::string first = trw::Trim(word.View());
  // Bit 1 is active and bit 2 passive, as RunScetActive and RunScetPassive read them; 3 is both
  // and 0 is neither.
  if (first == "А"_ru || first == "АКТ"_ru) flags = 1;
  else if (first == "П"_ru || first == "ПАС"_ru) flags = 2;
  else if (first == "А/П"_ru) flags = 3;
  else if (first == "З/Б"_ru || first == "ЗАБ"_ru) flags = 0;
  else return false;
  if (PStrWordCount(upper, separators) >= 2) {
    PStrWordAt(2, upper, separators, word, position);
    std::string second = trw::Trim(word.View());
    if (second == "АН"_ru) flags |= sfAnalytic;
    else if (!second.empty()) return false;
  }
  return true;
}

}  // namespace

namespace builtins {

bool RunScetName(TModuleBase*, void* args, void* result, uint8_t*) {
  auto a = Take(args);
  if (!a) return false;
  SetText(result, PStr(Cut(std::string(a->Name.View()), 255)));
  return true;
}

bool RunScetUnit(TModuleBase*, void* args, void* result, uint8_t*) {
  auto a = Take(args);
  if (!a) return false;
  SetText(result, a->Unit);
  return true;
}

// Takes the code as a plain string, because a missing account is an answer here and not an error.
// A star is not expanded, and an empty code gives false.
bool RunScetExists(TModuleBase*, void* args, void* result, uint8_t*) {
  std::string s = trw::Trim(TextOf(static_cast<const unsigned char*>(args)));
  SetLogical(result, !s.empty() && ScetExists(PStr(Cut(s, kCodeMax))));
  return true;
}

// These four differ in the flag they test; FlagAnswer frees the account.
bool RunScetHasSub(TModuleBase*, void* args, void* result, uint8_t*) { return FlagAnswer(args, result, sfGroup); }
bool RunScetActive(TModuleBase*, void* args, void* result, uint8_t*) { return FlagAnswer(args, result, 1); }
bool RunScetPassive(TModuleBase*, void* args, void* result, uint8_t*) { return FlagAnswer(args, result, 2); }
bool RunScetQty(TModuleBase*, void* args, void* result, uint8_t*) { return FlagAnswer(args, result, sfQuantity); }

bool RunScetLevel(TModuleBase*, void* args, void* result, uint8_t*) {
  // Levels count from 1 for the program, while ScetCodeLevels gives 0 for a code without
  // subaccounts. The code is not looked up in the chart.
  SetNum(result, ScetCodeLevels(static_cast<const unsigned char*>(args)) + 1);
  return true;
}

bool RunScetFixedPrice(TModuleBase*, void* args, void* result, uint8_t*) {
  auto a = Take(args);
  if (!a) return false;
  SetLogical(result, HasFixedPrice(a.get()));
  return true;
}

// Returns the part of a code with the given number, counting from 1 and splitting at slashes: part
// 2 of "10/2/5" is "2". A number below 1 gives an empty string.
bool RunSubCode(TModuleBase*, void* args, void* result, uint8_t*) {
  auto* r = static_cast<SubCodeArgs*>(args);
  PStr word;
  int position = 0;
  int32_t n = WholeNumber32(Num(r->n));
  if (n >= 1) PStrWordAt(n, r->code, MakeCharSet("/"), word, position);
  SetText(result, word);
  return true;
}

// An account without quantities has price 1, so that multiplying by it changes nothing. A fixed
// price comes next, and otherwise the price is worked out from the closing balance on the date.
bool RunPrice(TModuleBase* context, void* args, void* result, uint8_t*) {
  auto* r = static_cast<PriceArgs*>(args);
  std::unique_ptr<TScetRec> a(r->account);
  r->account = nullptr;
  if (!a) return false;
  if (!(a->Flags & sfQuantity)) {
    SetNum(result, 1);
    return true;
  }
  if (HasFixedPrice(a.get())) {
    SetNum(result, GetFixedPrice(a.get()));
    return true;
  }
  TBalanceRec totals;
  if (!GetScetTotals(a->Code, PeriodStart(), r->date, &totals)) {
    RunError(context, (std::string("Ошибка вычисления остатков по счету \""_ru) + std::string(a->Code.View()) + "\"")
                          .c_str());
    return false;
  }
  // Debit less credit on both sides, so a closing quantity of 12 in debit and 2 in credit is
  // priced as 10.
  SetNum(result, PriceFromSum(totals.CloseDebitQty - totals.CloseCreditQty, totals.CloseDebit - totals.CloseCredit));
  return true;
}

// The balance family: sums, then the same in quantities.
bool RunOpenDebit(TModuleBase* c, void* a, void* r, uint8_t* t) { return RunBalance<0, false>(c, a, r, t); }
bool RunOpenCredit(TModuleBase* c, void* a, void* r, uint8_t* t) { return RunBalance<1, false>(c, a, r, t); }
bool RunDebitTurnover(TModuleBase* c, void* a, void* r, uint8_t* t) { return RunBalance<2, false>(c, a, r, t); }
bool RunCreditTurnover(TModuleBase* c, void* a, void* r, uint8_t* t) { return RunBalance<3, false>(c, a, r, t); }
bool RunCloseDebit(TModuleBase* c, void* a, void* r, uint8_t* t) { return RunBalance<4, false>(c, a, r, t); }
bool RunCloseCredit(TModuleBase* c, void* a, void* r, uint8_t* t) { return RunBalance<5, false>(c, a, r, t); }
bool RunOpenDebitQty(TModuleBase* c, void* a, void* r, uint8_t* t) { return RunBalance<0, true>(c, a, r, t); }
bool RunOpenCreditQty(TModuleBase* c, void* a, void* r, uint8_t* t) { return RunBalance<1, true>(c, a, r, t); }
bool RunDebitTurnoverQty(TModuleBase* c, void* a, void* r, uint8_t* t) { return RunBalance<2, true>(c, a, r, t); }
bool RunCreditTurnoverQty(TModuleBase* c, void* a, void* r, uint8_t* t) { return RunBalance<3, true>(c, a, r, t); }
bool RunCloseDebitQty(TModuleBase* c, void* a, void* r, uint8_t* t) { return RunBalance<4, true>(c, a, r, t); }
bool RunCloseCreditQty(TModuleBase* c, void* a, void* r, uint8_t* t) { return RunBalance<5, true>(c, a, r, t); }

bool RunInitialSum(TModuleBase*, void* args, void* result, uint8_t*) {
  auto a = Take(args);
  if (!a) return false;
  // Sums are held in whole kopecks and turned into an amount on their way to the program.
  SetNum(result, KopecksToAmount(GetOstSum(a.get())));
  return true;
}

bool RunInitialQty(TModuleBase*, void* args, void* result, uint8_t*) {
  auto a = Take(args);
  if (!a) return false;
  SetNum(result, GetOstQty(a.get()));
  return true;
}

bool RunInitialPrice(TModuleBase*, void* args, void* result, uint8_t*) {
  auto a = Take(args);
  if (!a) return false;
  // The same order as in RunPrice, but the last source is the initial balance: fixed price, then
  // the balance price for a quantity account, then 1.
  double price = 1;
  if (HasFixedPrice(a.get())) price = GetFixedPrice(a.get());
  else if (IsQtyScet(a.get())) price = GetOstPrice(a.get());
  SetNum(result, price);
  return true;
}

bool RunChooseScet(TModuleBase* context, void* args, void* result, uint8_t*) {
  auto* r = static_cast<ChooseArgs*>(args);
  // A longer mask is refused with a message; cutting it silently would search for something else.
  if (r->code[0] > kCodeMax) {
    RunError(context, "Слишком длинная маска счета"_ru);
    return false;
  }
  PStr caption = r->captionGiven ? PStr(TextOf(r->caption)) : PStr("Выберите счет"_ru);
  // The code goes into the dialog as the mask and comes back as the choice. A cancelled or missing
  // dialog gives an empty string, and the program goes on.
  PStr code(TextOf(r->code));
  bool chosen = gHooks.SelectScet &&
                gHooks.SelectScet(context ? GetLiveDialogParent(context) : nullptr, caption, code, r->option ? 1 : 0);
  SetText(result, chosen ? code : PStr());
  return true;
}

// A refusal by the user, missing rights or a failed step are all answered with false and do not
// stop the program, so it has to look at the result.
bool RunDeleteScet(TModuleBase* context, void* args, void* result, uint8_t*) {
  auto* r = static_cast<DeleteArgs*>(args);
  std::unique_ptr<TScetRec> a(r->account);
  r->account = nullptr;
  TUiObject* owner = context ? GetLiveDialogParent(context) : nullptr;
  bool deleted = false;
  if (a && PlScetDb) {
    // An empty target counts as none, so the entries and the balance go through the dialogs
    // instead.
    deleted = r->target[0] ? DeleteScetTo(owner, a.get(), r->ask, r->quiet, PStr(TextOf(r->target)))
                           : DeleteScetAlone(owner, a.get(), r->ask, r->quiet);
    // The delete functions may have locked the record before they gave up. The lock is released
    // here, while the account still exists.
    if (!deleted) a->Unlock();
  }
  SetLogical(result, deleted);
  return true;
}

bool RunScetAnalytic(TModuleBase*, void* args, void* result, uint8_t*) {
  auto* r = static_cast<AnalyticArgs*>(args);
  std::unique_ptr<TScetRec> a(r->account);
  r->account = nullptr;
  if (!a) return false;
  if (r->noLevel) {
    SetLogical(result, (a->Flags & sfAnalytic) != 0);
    return true;
  }
  // Level 0 is read as 1, the top account.
  int level = r->level == 0 ? 1 : r->level;
  PStr ancestor;
  // Asks about an ancestor and not the account itself: program levels count from 1 and
  // ScetCodeAtLevel from 0, hence the minus one. An ancestor that is not in the chart gives false.
  ScetCodeAtLevel(a->Code, level - 1, ancestor);
  std::unique_ptr<TScetRec> up(FindScetIfAny(ancestor));
  SetLogical(result, up && (up->Flags & sfAnalytic));
  return true;
}

bool RunAddScet(TModuleBase* context, void* args, void*, uint8_t*) {
  auto* r = static_cast<AddArgs*>(args);
  // Text of a slot, cut to its length limit, or an empty string when the argument was not given.
  auto text = [&](int slot, size_t max) { return r->given[slot] ? Cut(TextOf(r->values[slot]), max) : std::string(); };
  // Without a side word the account is both active and passive.
  uint16_t flags = 3;
  if (r->given[kSlotSide] && !ParseSide(r->values[kSlotSide], flags)) {
    RunError(context, "Возможные значения: \"Акт\",\"Пас\",\"А/П\",\"З/Б\""_ru);
    return false;
  }
  // Units or a quantity make it a quantity account. A price needs no test, because NextAddSlot
  // places it after a quantity.
  bool qtyScet = r->given[kSlotUnits] || r->given[kSlotQty];
  if (qtyScet) flags |= sfQuantity;
  Kopecks sum = r->given[kSlotSum] ? MoneyToKopecks(Num(r->values[kSlotSum])) : 0;
  double qty = r->given[kSlotQty] ? RoundQty(double(Num(r->values[kSlotQty]))) : 0;
  double price = r->given[kSlotPrice] ? double(Num(r->values[kSlotPrice])) : 0;
  std::unique_ptr<TScetRec> account(
      NewScetRec(PStr(Cut(TextOf(r->code), kCodeMax)), flags, PStr(text(kSlotName, 200))));
  if (!account) {
    RunError(context, "Ошибка создания нового счета"_ru);
    return false;
  }
  if (qtyScet) {
    if (r->given[kSlotPrice]) {
      // Of quantity, sum and price one is made to fit the other two. A zero price is worked out
      // from them, and a quantity with a price replaces the sum given. With no quantity, a sum of
      // 50000 kopecks at a price of 20 gives 50000 * 0.01 / 20 = 25 units.
      if (qty != 0 || sum != 0) {
        if (price == 0) price = PriceFromSum(qty, sum);
        else if (qty != 0) sum = SumFromQtyPrice(qty, price);
        else qty = RoundQty(sum * 0.01 / price);
      }
      // Marked even when the program passed a price of 0, since the argument itself asks for it.
      account->PriceKind = 1;
    }
    account->FixedPrice = price;
    account->Unit = PStr(text(kSlotUnits, 3));
  }
  std::unique_ptr<TOstRec> balance(GetOstRec(account.get()));
  if (!balance) {
    RunError(context, "Ошибка создания нового счета"_ru);
    return false;
  }
  balance->Sum = sum;
  balance->Qty = qty;
  if (qty != 0) balance->Kind = kOstQty;
  // With no code or no name the user completes the account in the dialog, which may change both
  // records before they are stored.
  if (!account->Code.Len() || !account->Name.Len()) {
    TUiObject* owner = context ? GetLiveDialogParent(context) : nullptr;
    if (!gHooks.EditScet || !gHooks.EditScet(owner, account.get(), balance.get())) {
      // Cancelling the dialog ends the program through its stop flag. The call still returns true,
      // because this is the user's choice and not a run error.
      if (TRunState* state = GetRunState(context)) state->stop = 1;
      return true;
    }
  }
  // The mark "!" turns off the question about writing over an existing account.
  StoreScetFromProgram(context, account.get(), balance.get(), !r->quiet);
  return true;
}

// The chart window asks the switch as it draws; nothing else to tell.
bool RunPlScetFilterSwitchOn(TModuleBase*, void*, void*, uint8_t*) {
  SetPlScetFilterOn(true);
  return true;
}
bool RunPlScetFilterSwitchOff(TModuleBase*, void*, void*, uint8_t*) {
  SetPlScetFilterOn(false);
  return true;
}
// Reads the same switch that the two functions above set.
bool RunPlScetFilterIsOn(TModuleBase*, void*, void* result, uint8_t*) {
  SetLogical(result, IsPlScetFilterOn());
  return true;
}

}  // namespace builtins

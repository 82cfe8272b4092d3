// The built-ins of the journal: reading operations and entries by position,
// building the run's current operation entry by entry (ПРОВОДКА), storing it
// (ЗАП_ОПЕР and the end of a run), deleting, and the journal filter switches.
#include "formula/builtins/HozOpBuiltins.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "accounting/AcctTexts.h"
#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "accounting/THozOpFilter.h"
#include "accounting/Turnovers.h"
#include "core/Dates.h"
#include "core/Guid.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "database/ProgramSettings.h"
#include "database/TCodeTable.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/HozOpObjects.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

using namespace builtins;

namespace {

using M = TFormulaModule;
using C = TFormulaCompiler;
using B = TCompileBuffer;

// Lets programs read the journal and build operations in it. Each argument group has a reader of
// program text, a compiler and a loader of compiled code, which must agree on one argument block
// for the Run functions. RunEntry gathers entries in the run state's currentOp; StoreProgramHozOp
// takes that record away, completes and stores it, early if the date or work place changes.
// Journal positions count in the filtered view or in the whole table, so a filter change has to go
// through NoteHozOpFilterChange.
const char* const kWriteError = "Ошибка записи хоз. операции"_ru;
// Owned copy of the last stored operation's identifier, null when there is none. It is global, so
// it outlives the operation record it came from.
MUUID* gLastStored = nullptr;

constexpr TTypeSet Bit(uint8_t t) { return TTypeSet(1) << t; }

void Pump() {
  if (ProgramHozOpHooks().Pump) ProgramHozOpHooks().Pump();
}

uint8_t CurrentWorkPlace() { return OptionsBlock[kCurrentWorkPlaceByte]; }
// A work date of zero counts as unset and gives way to today.
DayNum ProgramWorkDate() { return WorkDate ? DayNum(WorkDate) : TodayDayNum(); }

// "Приходный кассовый ордер" gives "пко": the first letters of words longer
// than two, until the reference is longer than two characters.
void AbbreviateTitle(const PStr& title, std::string& doc) {
  std::string_view t = title.View();
  size_t i = 0;
  // Each long word adds one letter, so from an empty doc the third one ends the loop. In "Счет на
  // оплату" the word "на" is too short and the text runs out at "со".
  while (i < t.size() && doc.size() <= 2) {
    while (i < t.size() && std::strchr(" ,.:", t[i])) ++i;
    size_t start = i;
    while (i < t.size() && !std::strchr(" ,.:", t[i])) ++i;
    if (i - start > 2 && doc.size() < kDocHeadMax) {
      unsigned char c = static_cast<unsigned char>(t[start]);
      // In Windows-1251 the capitals А to Я lie 32 below their small letters, as in ASCII. Ё lies
      // outside that run and is mapped by itself on the next line.
      if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) c = static_cast<unsigned char>(c + 32);
      if (c == 0xA8) c = 0xB8;
      doc += char(c);
    }
  }
}

}  // namespace

//--- The remembered identifier

void ForgetStoredHozOpId() {
  delete gLastStored;
  gLastStored = nullptr;
}

bool RememberStoredHozOpId(const MUUID* id) {
  ForgetStoredHozOpId();
  if (!id) return false;
  // A copy is needed because StoreProgramHozOp frees the operation that holds the identifier when
  // it returns.
  gLastStored = new (std::nothrow) MUUID(*id);
  return gLastStored != nullptr;
}

void LastStoredHozOpIdText(PStr& text) {
  // Emptied first, so the caller gets an empty text when nothing is remembered.
  text = PStr();
  if (!gLastStored) return;
  GuidToText(*gLastStored, text);
  std::string lower(text.View());
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  text = PStr(std::string_view(lower));
}

//--- Storing the run's operation

bool StoreProgramHozOp(TModuleBase* module, bool direct, uint8_t& dialogResult, bool typical) {
  if (!module) return true;
  // Cleared before the exits below, so that after a cancel, a failure or an empty operation the
  // identifier is not that of an earlier one.
  ForgetStoredHozOpId();
  TRunState* state = GetRunState(module);
  if (!state || !state->currentOp) return true;
  // Ownership leaves the run state at once: the record is freed on every path, stored or not, and
  // the next ПРОВОДКА starts a new operation instead of adding to this one.
  std::unique_ptr<THozOpRec> op(state->currentOp);
  state->currentOp = nullptr;
  if (!op->Entries || op->Entries->Count == 0) return true;  // nothing to store
  PStr title;
  GetModuleTitle(module, title);
  std::string text(title.View());
  PStr docText;
  GetDocumentText(op.get(), docText);
  std::string doc(docText.View());
  bool abbreviate = module->GetKind() == 0 && doc.empty();
  if (abbreviate) AbbreviateTitle(title, doc);
  PStr number;
  // With the title "Приходный кассовый ордер", number 15 and neither document nor content given,
  // the document becomes "пко 15" and the content "Приходный кассовый ордер N 15". Without a
  // number they stay "пко" and the bare title.
  if ((abbreviate || !op->Content) && module->GetDocNumber(number)) {
    if (abbreviate) doc = (doc + " " + std::string(number.View())).substr(0, kDocHeadMax);
    text = (text + " N " + std::string(number.View())).substr(0, 255);
  }
  if (abbreviate) SetDocumentText(op.get(), PStr(std::string_view(doc)));
  if (!op->Content) SetHeapPStr(op->Content, PStr(std::string_view(text)));
  // Set before the attempt, so it remains even when the user cancels or the write fails; opWritten
  // is set only after success.
  state->opPrepared = 1;
  const TProgramHozOpHooks& hooks = ProgramHozOpHooks();
  TUiObject* owner = GetLiveDialogParent(module);
  if (direct) {
    // The order matters: the record is passed to the hook only once it has its identifier. The
    // dialog path assigns none here and remembers what the record holds afterwards.
    if (!AssignHozOpUuid(op.get()) || !hooks.Store || !hooks.Store(owner, op.get(), true)) {
      RunError(module, kWriteError);
      return false;
    }
    state->opWritten = 1;
    RememberStoredHozOpId(op->Uuid);
    Pump();
    return true;
  }
  // saveFailed tells apart the two ways the dialog can answer false: a failed save ends in a
  // run-time error, while a cancel drops the operation and still returns true. dialogResult is
  // written only on success, so the caller must preset it.
  bool saveFailed = false, repeat = false;
  if (hooks.NewOpDialog && hooks.NewOpDialog(owner, op.get(), typical, saveFailed, repeat)) {
    state->opWritten = 1;
    state->repeatRequest = repeat;
    state->opDialogResult = dialogResult = 1;
    RememberStoredHozOpId(op->Uuid);
    Pump();
    return true;
  }
  if (saveFailed || !hooks.NewOpDialog) {
    RunError(module, kWriteError);
    return false;
  }
  Pump();  // the user cancelled
  return true;
}

namespace {

bool StoreForInterpreter(TModuleBase* module, bool asking, bool typical, bool) {
  uint8_t result = 0;
  // The interpreter says whether to ask, StoreProgramHozOp wants to know whether to store
  // directly, hence the negation.
  StoreProgramHozOp(module, !asking, result, typical);
  return true;
}

//--- Journal access by position

struct EntryRef {
  // Numbers lie here as the language's own 10-byte values, which Num and SetNum convert; the
  // loaders pass the same 10 as the size.
  unsigned char n[10], k[10];
};
struct ContentArgs {
  unsigned char n[10], part[10];
};

enum JournalKind { jkFrom, jkTotal, jkEntries, jkDate, jkPlace, jkDoc, jkContent, jkDebit, jkCredit, jkSum, jkQty, jkDelete, jkIdent };

bool SwitchFilter(TModuleBase* m, bool on);

bool ViewCounts() { return JournalViewCounts(); }

bool JournalAccess(TModuleBase* m, JournalKind kind, const void* args, void* result) {
  // This kind and jkFrom are served before the operation number is read, because their arguments
  // hold none: the bytes of jkFrom are a date, and Num would misread them.
  if (kind == jkTotal) {
    SetNum(result, !HozOpDb ? 0 : ViewCounts() ? GetViewCount(HozOpDb) : int32_t(GetRecordCount(HozOpDb)));
    return true;
  }
  if (kind == jkFrom) {
    DayNum date = 0;
    memcpy(&date, args, sizeof date);
    int32_t pos = !HozOpDb ? 0 : ViewCounts() ? FindViewPosByDate(HozOpDb, date) : FindHozOpPosByDate(HozOpDb, date);
    // Found positions count from 0 and programs count from 1, so index 4 is given as 5. Without a
    // database the start is 1 and the total 0, so a loop from one to the other does not run.
    SetNum(result, pos + 1);
    return true;
  }
  int32_t n = WholeNumber32(Num(args));
  // Deleting works on a record of its own, freed at the end, because the hook takes a modifiable
  // one. The other kinds only look at a record that PeekJournalOp lends and must not free it.
  std::unique_ptr<THozOpRec> owned(kind == jkDelete ? ReadJournalOp(n) : nullptr);
  const THozOpRec* op = kind == jkDelete ? owned.get() : PeekJournalOp(n);
  switch (kind) {
    case jkEntries: SetNum(result, op && op->Entries ? op->Entries->Count : 0); return true;
    case jkDate: {
      // A position without an operation gives the work date here and the current work place for
      // jkPlace; the texts come back empty and the number of entries is 0.
      DayNum d = op ? op->Date : ProgramWorkDate();
      memcpy(result, &d, sizeof d);
      return true;
    }
    case jkPlace: SetNum(result, op ? op->WorkPlace : CurrentWorkPlace()); return true;
    case jkDoc: {
      PStr doc;
      if (op) GetDocumentText(op, doc);
      SetText(result, doc);
      return true;
    }
    case jkContent: {
      int32_t part = WholeNumber32(Num(static_cast<const ContentArgs*>(args)->part));
      PStr lines[3];
      for (int i = 0; op && i < 3; ++i) HozOpCommentLine(op, i, lines[i]);  // 0, 1, 2: first to third
      // 1 and 2 choose the first and second line, other numbers from 0 up the third. A negative
      // part, which is how an omitted one arrives, joins all three.
      if (part >= 0) {
        SetText(result, lines[part == 1 ? 0 : part == 2 ? 1 : 2]);
        return true;
      }
      auto trim = [](const PStr& p) {
        std::string s(p.View());
        size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
      };
      // The first line is kept as it is and the others are trimmed: "Оплата", " счет 5 " and an
      // empty third line give "Оплата счет 5 ", with the last separator left at the end.
      std::string joined = std::string(lines[0].View()) + " " + trim(lines[1]) + " " + trim(lines[2]);
      SetText(result, PStr(std::string_view(joined).substr(0, 255)));
      return true;
    }
    case jkDebit: case jkCredit: case jkSum: case jkQty: {
      int32_t k = WholeNumber32(Num(static_cast<const EntryRef*>(args)->k));
      bool text = kind == jkDebit || kind == jkCredit;
      // The result is set before the checks, so an entry number out of range, such as 3 in an
      // operation of two entries, gives an empty text or 0 without an error.
      if (text) SetText(result, PStr());
      else SetNum(result, 0);
      if (!op) {
        RunError(m, "Попытка считывания несуществующей проводки"_ru);
        return true;
      }
      if (k < 1 || k > op->Entries->Count) return true;
      TProvRec* e = op->Entries->Entry(k - 1);
      if (kind == jkDebit) SetText(result, e->Debit);
      if (kind == jkCredit) SetText(result, e->Credit);
      if (kind == jkSum) SetNum(result, KopecksToAmount(e->Sum));
      if (kind == jkQty) SetNum(result, e->Qty);
      return true;
    }
    case jkDelete: {
      bool deleted = owned && ProgramHozOpHooks().Delete &&
                     ProgramHozOpHooks().Delete(GetLiveDialogParent(m), owned.get());
      if (deleted) Pump();
      SetLogical(result, deleted);
      return true;
    }
    case jkIdent: {
      PStr id;
      if (op && op->Uuid) GetHozOpUuidText(op, id);
      // RunOpFindIdent accepts only texts of 32 characters, so the identifier is held to that
      // length to be usable there.
      if (id.Len() > 32) id.b[0] = 32;
      SetText(result, id);
      return true;
    }
    default:
      RunError(m, "Неизвестная функция доступа к журналу хоз. операций"_ru);
      return false;
  }
}

}  // namespace

namespace builtins {

// The wrappers differ only in the kind they pass; the fourth parameter is there for the common
// signature.
#define JOURNAL_RUN(name, kind) \
  bool name(TModuleBase* m, void* a, void* r, uint8_t*) { return JournalAccess(m, kind, a, r); }
JOURNAL_RUN(RunOpFrom, jkFrom)
JOURNAL_RUN(RunOpTotal, jkTotal)
JOURNAL_RUN(RunOpEntries, jkEntries)
JOURNAL_RUN(RunOpDate, jkDate)
JOURNAL_RUN(RunOpPlace, jkPlace)
JOURNAL_RUN(RunOpDoc, jkDoc)
JOURNAL_RUN(RunOpContent, jkContent)
JOURNAL_RUN(RunProvDebit, jkDebit)
JOURNAL_RUN(RunProvCredit, jkCredit)
JOURNAL_RUN(RunProvSum, jkSum)
JOURNAL_RUN(RunProvQty, jkQty)
JOURNAL_RUN(RunOpDelete, jkDelete)
JOURNAL_RUN(RunOpIdent, jkIdent)
#undef JOURNAL_RUN

bool RunOpFindIdent(TModuleBase*, void* args, void* result, uint8_t*) {
  // 0 stands for "not found" and is set first, so that each early return gives it.
  SetNum(result, 0);
  MUUID id;
  const auto* text = static_cast<const unsigned char*>(args);
  if (!HozOpDb || text[0] != 32 || !GuidFromText(text, id)) return true;
  int32_t key = FindHozOpByUuid(HozOpDb, id);
  if (key < 0) return true;
  std::unique_ptr<TDbRecord> op(HozOpDb->FindByKey(key, kReadNoEntries));
  if (!op) return true;
  // The index and the count must come from the same source, the view or the whole table, or the
  // range check below would compare unrelated numbers.
  int32_t pos = ViewCounts() ? IndexOfViewRecord(HozOpDb, op.get()) : IndexOfRecord(HozOpDb, op.get());
  int32_t count = ViewCounts() ? GetViewCount(HozOpDb) : int32_t(GetRecordCount(HozOpDb));
  // An operation can exist and still have no place in the filtered view; an index outside the
  // count leaves the result at 0.
  if (pos >= 0 && pos < count) SetNum(result, pos + 1);
  return true;
}

bool RunFilterOn(TModuleBase*, void*, void* result, uint8_t*) {
  SetLogical(result, HozOpFilter && HozOpFilter->IsOn());
  return true;
}
bool RunFilterEnabled(TModuleBase*, void*, void* result, uint8_t*) {
  SetLogical(result, HozOpFilter && HozOpFilter->IsEnabled());
  return true;
}
bool RunWorkPlace(TModuleBase*, void*, void* result, uint8_t*) {
  SetNum(result, CurrentWorkPlace());
  return true;
}

}  // namespace builtins
namespace {
bool SwitchFilter(TModuleBase* m, bool on) {
  if (!HozOpFilter) {
    RunError(m, "Недоступен фильтр операций"_ru);
    return false;
  }
  // Repeating the present state stops here, which spares the rebuilding of the view and the loss
  // of the caches.
  if (HozOpFilter->IsEnabled() == on) return true;
  // Only the enabled bit changes; the filter's other flags are kept for the next time it is
  // switched on.
  HozOpFilter->Flags = on ? uint8_t(HozOpFilter->Flags | hfEnabled) : uint8_t(HozOpFilter->Flags & ~hfEnabled);
  NoteHozOpFilterChange();
  return true;
}
}  // namespace
namespace builtins {
bool RunFilterSwitchOn(TModuleBase* m, void*, void*, uint8_t*) { return SwitchFilter(m, true); }
bool RunFilterSwitchOff(TModuleBase* m, void*, void*, uint8_t*) { return SwitchFilter(m, false); }

}  // namespace builtins

namespace {

//--- Groups 12 (n [, part]) and 13 (n, k)

bool InterpretContent(TModuleBase* context, void* args) {
  auto* r = static_cast<ContentArgs*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalNumberArg(m, r->n)) return false;
  // Preset to -1, which JournalAccess takes as "no part given".
  SetNum(r->part, -1);
  if (TryChar(m, ',') && !EvalNumberArg(m, r->part)) return false;
  return ExpectChar(m, ')');
}
bool CompileContent(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeNumber)) return false;
  // An omitted part is compiled as the constant -1, so LoadContent can take two numbers without a
  // presence flag.
  bool ok = TryChar(c, ',') ? CompileExprOfType(c, b, kTypeNumber) : EmitNumber(c, b, -1);
  return ok && ExpectChar(c, ')');
}
bool LoadContent(TModuleBase* context, void* args) {
  auto* r = static_cast<ContentArgs*>(args);
  return LoadValue(context, r->n, 10, kTypeNumber) && LoadValue(context, r->part, 10, kTypeNumber);
}

bool InterpretEntryRef(TModuleBase* context, void* args) {
  auto* r = static_cast<EntryRef*>(args);
  M* m = TextModule(context);
  return m && ExpectChar(m, '(') && EvalNumberArg(m, r->n) && ExpectChar(m, ',') && EvalNumberArg(m, r->k) &&
         ExpectChar(m, ')');
}
bool CompileEntryRef(C* c, B* b) {
  return ExpectChar(c, '(') && CompileExprOfType(c, b, kTypeNumber) && ExpectChar(c, ',') &&
         CompileExprOfType(c, b, kTypeNumber) && ExpectChar(c, ')');
}
bool LoadEntryRef(TModuleBase* context, void* args) {
  auto* r = static_cast<EntryRef*>(args);
  return LoadValue(context, r->n, 10, kTypeNumber) && LoadValue(context, r->k, 10, kTypeNumber);
}

//--- ЗАП_ОПЕР [!]

bool InterpretWriteOp(TModuleBase* context, void* args) {
  M* m = TextModule(context);
  if (!m) return false;
  *static_cast<uint8_t*>(args) = TryChar(m, '!') ? 1 : 0;
  return true;
}
// The code holds one byte, 1 for "!" and 0 without it, and LoadWriteOp takes exactly that byte.
bool CompileWriteOp(C* c, B* b) { return b->AppendByte(TryChar(c, '!') ? 1 : 0); }
bool LoadWriteOp(TModuleBase* context, void* args) {
  const uint8_t* quiet = TakeCode(context, 1);
  if (!quiet) return false;
  *static_cast<uint8_t*>(args) = *quiet;
  return true;
}
}  // namespace
namespace builtins {
bool RunWriteOp(TModuleBase* m, void* args, void*, uint8_t*) {
  uint8_t result = 0;
  // The "!" becomes the direct flag: the operation is stored without the dialog.
  return StoreProgramHozOp(m, *static_cast<uint8_t*>(args) != 0, result, false);
}

}  // namespace builtins
namespace {

//--- ПРОВОДКА (debit, credit, sum [, quantity] [, document] [, date] [, work place] [, content [, comment]])

struct EntryArgs {
  // These flags tell a given value from a default, and only PutSlot sets them. The readers preset
  // nothing but the date, so the block has to arrive zeroed.
  uint8_t dateGiven, placeGiven, docGiven;
  DayNum date;
  uint8_t place;
  unsigned char doc[256], content[256], comment[256];
  unsigned char sum[10], qty[10];
  unsigned char debit[256], credit[256];
};

// The optional arguments by their types, in the order of the compiled code.
enum Slot { sQty, sDoc, sDate, sPlace, sContent, sComment, sCount };
// Indexed by Slot. LoadEntry loads each value by this type, so the table must follow the order of
// the enumeration.
constexpr uint8_t kSlotType[sCount] = {kTypeNumber, kTypeString, kTypeDate, kTypeNumber, kTypeString, kTypeString};

// The slot a value of type t takes after slot `after` (-1: after the sum); -1
// when none, with the types that would fit.
int NextSlot(int after, uint8_t t, TTypeSet& fits) {
  // After the sum, the arguments 5, "12", 3, "Оплата" go to quantity, document, work place and
  // content. The first number is the quantity unless a document or date precedes it. Each step
  // leads to a later slot, so none is filled twice and compiled code can keep the slot order.
  const TTypeSet nsd = Bit(kTypeNumber) | Bit(kTypeString) | Bit(kTypeDate);
  bool num = t == kTypeNumber, str = IsStringKind(t), date = t == kTypeDate;
  switch (after) {
    case -1: fits = nsd; return num ? sQty : str ? sDoc : date ? sDate : -1;
    case sQty: fits = nsd; return num ? sPlace : str ? sDoc : date ? sDate : -1;
    case sDoc: fits = nsd; return num ? sPlace : str ? sContent : date ? sDate : -1;
    case sDate: fits = Bit(kTypeNumber) | Bit(kTypeString); return num ? sPlace : str ? sContent : -1;
    case sPlace: fits = Bit(kTypeString); return str ? sContent : -1;
    case sContent: fits = Bit(kTypeString); return str ? sComment : -1;
    default: fits = 0; return -1;
  }
}

bool PlaceFrom(TModuleBase* m, long double x, uint8_t& place) {
  if (!CheckByteValue(m, place, x)) return false;
  // 0 fits a byte but is no valid work place, so the answer is false whatever CheckWorkplaceRange
  // returns.
  if (place == 0) {
    CheckWorkplaceRange(m);
    return false;
  }
  return true;
}

bool PutSlot(TModuleBase* m, EntryArgs* r, int slot, const unsigned char* v) {
  switch (slot) {
    case sQty: SetNum(r->qty, RoundQty(double(Num(v)))); return true;
    case sDoc: SetText(r->doc, v); r->docGiven = 1; return true;
    case sDate: memcpy(&r->date, v, sizeof r->date); r->dateGiven = 1; return true;
    case sPlace: r->placeGiven = 1; return PlaceFrom(m, Num(v), r->place);
    case sContent: SetText(r->content, v); return true;
    case sComment: SetText(r->comment, v); return true;
  }
  return false;
}

bool InterpretEntry(TModuleBase* context, void* args) {
  auto* r = static_cast<EntryArgs*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, r->debit, kTypeString) || !ExpectChar(m, ',') ||
      !EvalArgOfType(m, r->credit, kTypeString) || !ExpectChar(m, ',') || !EvalNumberArg(m, r->sum))
    return false;
  // Only a default: dateGiven stays 0, so an entry without a date joins the current operation
  // whatever that operation's date is.
  r->date = ProgramWorkDate();
  int at = -1;
  while (TryChar(m, ',')) {
    unsigned char v[256] = {};
    uint8_t t = 0;
    if (!EvalArg(m, v, t)) return false;
    TTypeSet fits = 0;
    int slot = NextSlot(at, t, fits);
    if (slot < 0) {
      ReportPossibleType(m, fits);
      return false;
    }
    if (!PutSlot(m, r, slot, v)) return false;
    at = slot;
  }
  return ExpectChar(m, ')');
}

bool CompileEntry(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',') ||
      !CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',') || !CompileExprOfType(c, b, kTypeNumber))
    return false;
  // An argument's type, and with it its slot, is known only after it has been compiled, but its
  // presence byte must come before its code. Each one is therefore compiled into a buffer of its
  // own.
  std::unique_ptr<B> slots[sCount];
  int at = -1;
  while (TryChar(c, ',')) {
    TCompileBuffer* part = nullptr;
    if (!NewCompileBuffer(64, part)) return false;
    std::unique_ptr<B> own(part);
    uint8_t t = 0;
    if (!CompileExpr(c, part, t)) return false;
    TTypeSet fits = 0;
    int slot = NextSlot(at, t, fits);
    if (slot < 0) {
      ReportPossibleType(c, fits);
      return false;
    }
    slots[slot] = std::move(own);
    at = slot;
  }
  if (!ExpectChar(c, ')')) return false;
  // Every slot gets a presence byte. With only a quantity and a document the code is 1, quantity,
  // 1, document, 0, 0, 0, 0.
  for (int s = 0; s < sCount; ++s)
    if (!b->AppendByte(slots[s] ? 1 : 0) || (slots[s] && !slots[s]->AppendTo(b))) return false;
  return true;
}

bool LoadEntry(TModuleBase* context, void* args) {
  auto* r = static_cast<EntryArgs*>(args);
  if (!LoadValue(context, r->debit, 256, kTypeString) || !LoadValue(context, r->credit, 256, kTypeString) ||
      !LoadValue(context, r->sum, 10, kTypeNumber))
    return false;
  r->date = TodayDayNum();
  for (int s = 0; s < sCount; ++s) {
    const uint8_t* present = TakeCode(context, 1);
    if (!present) return false;
    // An absent argument has nothing but its zero byte in the code; loading a value for it would
    // consume the next slot's bytes.
    if (!*present) continue;
    unsigned char v[256] = {};
    if (!LoadValue(context, v, 256, kSlotType[s]) || !PutSlot(context, r, s, v)) return false;
  }
  return true;
}

// The content of a new operation: the text and the comment on two lines, or
// the text wrapped at 50 characters on a word boundary.
std::string ContentOf(const unsigned char* content, const unsigned char* comment) {
  std::string text(reinterpret_cast<const char*>(content + 1), content[0]);
  if (comment[0]) return (text + "\r" + std::string(reinterpret_cast<const char*>(comment + 1), comment[0])).substr(0, 255);
  if (text.size() <= 50 || text.find('\r') != std::string::npos) return text;
  // The space may stand at index 50 at the latest, so the first line has at most 50 characters. In
  // a text of 60 with its last such space at 47, the lines get 47 and 12 characters and the space
  // is dropped.
  size_t cut = text.rfind(' ', 50);
  if (cut == std::string::npos || cut == 0) cut = 50;
  std::string rest = text.substr(cut + (text[cut] == ' ' ? 1 : 0));
  // The rest is empty when a text of 51 characters ends in a space; then no line break is added.
  // The cut at 255 keeps the result within a PStr.
  return (text.substr(0, cut) + (rest.empty() ? "" : "\r\n" + rest)).substr(0, 255);
}

std::string PriceText(double price) {
  PStr t;
  unsigned char v[16] = {};
  // Goes through the language's own conversion, so the price reads as a program would print it.
  SetNum(v, price);
  TypedValueToText(v, kTypeNumber, t);
  return std::string(t.View());
}

//--- ПРОВОДКАГР: the arguments of ПРОВОДКА and where they are read from, so
// that they are read again for every account.

struct EntryGroupArgs {
  EntryArgs entry;
  int32_t line, column;
};

bool InterpretEntryGroup(TModuleBase* context, void* args) {
  auto* r = static_cast<EntryGroupArgs*>(args);
  // Must be taken before the first argument is read, because RunEntryGroup returns here to read
  // them all again.
  context->GetTextPos(r->line, r->column);
  return InterpretEntry(context, &r->entry);
}
bool LoadEntryGroup(TModuleBase* context, void* args) {
  auto* r = static_cast<EntryGroupArgs*>(args);
  context->GetTextPos(r->line, r->column);
  return LoadEntry(context, &r->entry);
}

}  // namespace
namespace builtins {
bool RunEntry(TModuleBase* m, void* args, void*, uint8_t*) {
  auto* r = static_cast<EntryArgs*>(args);
  TRunState* state = GetRunState(m);
  if (!state) return false;
  long double sum = Num(r->sum);
  // Done before the test for zero below: at two decimals a sum of 0.004 counts as 0.
  if (m->Rounding) sum = RoundDecimals(m->RoundDecimals, sum);
  // An operation has one date and one work place. After entries for the 1st, an entry given the
  // 2nd sends the collected operation to the dialog; that empties currentOp, and a new one is made
  // below.
  if (state->currentOp && ((r->dateGiven && r->date != state->currentOp->Date) ||
                           (r->placeGiven && r->place != state->currentOp->WorkPlace))) {
    uint8_t result = 0;
    StoreProgramHozOp(m, false, result, false);
  }
  bool made = false;
  if (!state->currentOp) {
    state->currentOp = NewHozOpRec(r->date);
    if (!state->currentOp) {
      RunError(m, "Ошибка создания новой хоз. операции"_ru);
      return false;
    }
    if (r->placeGiven) state->currentOp->WorkPlace = r->place;
    made = true;
  }
  THozOpRec* op = state->currentOp;
  // Only the entry that opens the operation sets its document; the content comes from the first
  // entry that has any.
  if (made && r->docGiven) SetDocumentText(op, r->doc);
  if (!op->Content) {
    std::string content = ContentOf(r->content, r->comment);
    if (!content.empty()) SetHeapPStr(op->Content, PStr(std::string_view(content)));
  }
  double qty = double(Num(r->qty));
  // No entry is made, but the operation may just have been created with its date, document and
  // content. If no other entry follows, StoreProgramHozOp drops it as empty.
  if (sum == 0 && qty == 0) return true;
  std::unique_ptr<TProvRec> entry(NewProvRec());
  if (!entry) {
    RunError(m, "Ошибка создания новой проводки"_ru);
    return false;
  }
  PStr debitCode, creditCode;
  PStrFromHeap(r->debit, debitCode);
  PStrFromHeap(r->credit, creditCode);
  if (debitCode.Len() > kProvCodeMax) debitCode.b[0] = kProvCodeMax;
  if (creditCode.Len() > kProvCodeMax) creditCode.b[0] = kProvCodeMax;
  if (!ResolveEntryScet(m, debitCode, "Выберите счет дебета"_ru, entry->Debit) ||
      !ResolveEntryScet(m, creditCode, "Выберите счет кредита"_ru, entry->Credit))
    return true;  // the user dropped the entry
  // The lookups return records owned here. Both must exist before CheckProvScets may look at the
  // pair.
  std::unique_ptr<TScetRec> debit(FindScetIfAny(entry->Debit)), credit(FindScetIfAny(entry->Credit));
  PStr why;
  if (!debit || !credit || !CheckProvScets(debit.get(), credit.get(), why, 255)) {
    if (why.Len()) ReportRunError(m, why.b);
    return false;
  }
  // Without rounding of its own, the module's sum is rounded to the general number of decimals
  // before it becomes kopecks.
  if (!m->Rounding) sum = RoundDecimals(AmountDecimals(), sum);
  entry->Sum = MoneyToKopecks(sum);
  // The quantity is kept only if at least one of the accounts carries quantities; a fixed price
  // below can still replace it.
  if (IsQtyScet(debit.get()) || IsQtyScet(credit.get())) entry->Qty = qty;
  bool debitFixed = HasFixedPrice(debit.get()), creditFixed = HasFixedPrice(credit.get());
  if (debitFixed || creditFixed) {
    // The credit account's price goes first when both have one.
    double price = creditFixed ? GetFixedPrice(credit.get()) : GetFixedPrice(debit.get());
    if (debitFixed && creditFixed && GetFixedPrice(debit.get()) != GetFixedPrice(credit.get())) {
      std::string text = "Счета имеют различную фиксированную цену: "_ru + PriceText(GetFixedPrice(debit.get())) +
                         " и "_ru + PriceText(GetFixedPrice(credit.get()));
      RunError(m, text.c_str());
    }
    // The fixed price decides the quantity, not the argument: a sum of 1500 at a price of 500
    // gives 3. A price of 0 is left out because of the division.
    if (price != 0) entry->Qty = RoundQty(double(KopecksToAmount(entry->Sum)) / price);
  }
  // From here the operation's list owns the entry.
  op->Entries->Insert(entry.release());
  return true;
}

// One entry for every account without sub-accounts that the "*" code (the
// debit's, else the credit's) matches; the "*" of the codes stands for the
// account's part from that place on.
bool RunEntryGroup(TModuleBase* m, void* args, void*, uint8_t*) {
  auto* r = static_cast<EntryGroupArgs*>(args);
  PStr debit, credit;
  PStrFromHeap(r->entry.debit, debit);
  PStrFromHeap(r->entry.credit, credit);
  PStr mask = debit.View().find('*') != std::string_view::npos ? debit : credit;
  size_t star = mask.View().find('*');
  // The codes are collected first, so no entry is made, and no dialog opened, while the chart of
  // accounts is being walked.
  std::vector<std::string> codes;
  if (PlScetDb)
    SelectCodeItems(
        PlScetDb, PStr().b,
        [&](TCodeItem* item) {
          auto* account = static_cast<TScetRec*>(item);
          if (!(account->Flags & sfGroup) && TextMatchesMasks(account->Code.b, mask.b, false))
            codes.emplace_back(account->Code.View());
          return false;
        },
        false);
  // Where the statement ends, whatever a reading again leaves.
  int32_t endLine = 0, endColumn = 0;
  bool placed = m->GetTextPos(endLine, endColumn);
  bool ok = true;
  const PStr before = m->AccountPart;
  for (const std::string& code : codes) {
    // A mask list ("41/1;42*") can put the "*" past a shorter code.
    m->AccountPart = PStr(star < code.size() ? code.substr(star, 50) : std::string());
    // Group 59 is read again from the saved position with the new AccountPart, so sums and texts
    // are evaluated anew for each account. A failure ends the loop, but entries already made stay
    // in the operation.
    if (!m->SetTextPos(r->line, r->column) || !m->ReadArgGroup(59, r) ||
        !RunEntry(m, &r->entry, nullptr, nullptr)) {
      ok = false;
      break;
    }
  }
  // Both are put back after a failure too: the outer AccountPart for later statements and the
  // position behind this one, as each reading moves it.
  m->AccountPart = before;
  if (placed) m->SetTextPos(endLine, endColumn);
  return ok;
}

// ТИП_ОПЕР (name): the typical operation reads formula text of its own.
bool RunTipOpStatement(TModuleBase* m, void* args, void*, uint8_t*) {
  auto* name = static_cast<const unsigned char*>(args);
  const TProgramHozOpHooks& hooks = ProgramHozOpHooks();
  TLexerState reader;
  // The lexer state is shared, so without saving it the caller would go on reading in the typical
  // operation's text. It is restored before any error is reported.
  SaveLexerState(reader);
  bool ran = hooks.RunTipOp && hooks.RunTipOp(GetLiveDialogParent(m), name, 0);
  RestoreLexerState(reader);
  if (ran) return true;
  std::string text = "Невозможно выполнить типовую операцию \""_ru +
                     std::string(reinterpret_cast<const char*>(name + 1), name[0]) + "\"";
  RunError(m, text.c_str());
  return false;
}

}  // namespace builtins

void NoteHozOpFilterChange() {
  // What was cached under the old filter goes first, then the view is rebuilt, and only then does
  // Pump let other work see the journal.
  DropJournalCache();
  // The journal's view is built anew by its own query of the filter (values
  // quoted, patterns escaped): the positions a program reads next count in it.
  // In the program the journal's own change of its filter does it.
  if (ProgramHozOpHooks().FilterChanged) ProgramHozOpHooks().FilterChanged();
  else if (HozOpDb) PrepareFilter(HozOpDb);
  InvalidateTurnoverCaches();
  Pump();
}

bool RegisterHozOpBuiltins() {
  SetProgramOpStore(StoreForInterpreter);
  // The sizes must be those of the blocks the readers cast to. Group 59 shares CompileEntry with
  // 35, because its position is taken at loading and is not part of the code.
  return RegisterArgGroup(12, InterpretContent, CompileContent, LoadContent, sizeof(ContentArgs)) &&
         RegisterArgGroup(13, InterpretEntryRef, CompileEntryRef, LoadEntryRef, sizeof(EntryRef)) &&
         RegisterArgGroup(35, InterpretEntry, CompileEntry, LoadEntry, sizeof(EntryArgs)) &&
         RegisterArgGroup(59, InterpretEntryGroup, CompileEntry, LoadEntryGroup, sizeof(EntryGroupArgs)) &&
         RegisterArgGroup(36, InterpretWriteOp, CompileWriteOp, LoadWriteOp, 1);
}

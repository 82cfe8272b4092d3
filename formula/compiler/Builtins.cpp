/*
 * Holds functions and statements in two sorted name tables, each with an index by number, and runs
 * an entry through its argument group. Groups must be registered first, because an entry takes its
 * group's pointer when it is registered. Name lookups are binary searches and number lookups are
 * plain indexing; a lookup in the formula text also moves the reader past the word it accepts. A
 * call zero-fills an argument record, lets the group fill it and hands it to the run routine. The
 * tables own entries and groups, so pointers given out die when their table is freed or rebuilt.
 */
#include "formula/compiler/Builtins.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/RunItems.h"

TBuiltinEntry::~TBuiltinEntry() { DisposeHeapPStr(Name); }

namespace {

// A name table (owns its entries, ordered by name bytes) with its index by number.
struct TBuiltinTable {
  std::vector<TBuiltinEntry*> byName;
  std::vector<TBuiltinEntry*> byNumber;
  explicit TBuiltinTable(int slots) : byNumber(size_t(slots), nullptr) {}
  // Deletes through the name list alone: the number index points at the same entries, and an entry
  // refused a number is in the name list only.
  ~TBuiltinTable() {
    for (TBuiltinEntry* e : byName) delete e;
  }
};

std::unique_ptr<TBuiltinTable> gFuncs, gStmts;
std::unique_ptr<TArgGroup*[]> gGroups;
std::vector<std::vector<const TArgGroup*>> gMembers;  // by type code - 8; empty: no table
// True for a type created with a positive count. A count of 0 still leaves a one-slot list in
// gMembers, so SetTypeMember checks this flag first.
std::vector<bool> gMemberTables;

// Compares the common length as unsigned bytes and lets the shorter name come first on a tie:
// "ABC" against "ABCD" ties over 3 bytes and gives 3 - 4 = -1. The name lists are sorted by this
// order, so changing it breaks the binary search.
int CompareNames(const unsigned char* a, const unsigned char* b) {
  int n = std::min(a[0], b[0]);
  int c = memcmp(a + 1, b + 1, size_t(n));
  return c ? c : int(a[0]) - int(b[0]);
}

// Gives the slot of the name, or the slot where it would have to be inserted when found is false.
// That slot may be one past the last entry, so look at it only when found is true.
TBuiltinEntry** FindSlot(std::vector<TBuiltinEntry*>& v, const unsigned char* name, bool& found) {
  auto it = std::lower_bound(v.begin(), v.end(), name, [](TBuiltinEntry* e, const unsigned char* n) {
    return CompareNames(e->Name, n) < 0;
  });
  found = it != v.end() && CompareNames((*it)->Name, name) == 0;
  return v.data() + (it - v.begin());
}

const TBuiltinEntry* Find(TBuiltinTable* t, const unsigned char* name) {
  if (!t || !name) return nullptr;
  bool found;
  TBuiltinEntry** at = FindSlot(t->byName, name, found);
  return found ? *at : nullptr;
}

// Answers true only when the entry is reachable by name and by number. An empty name, a missing
// table or a duplicate name adds nothing; number 0 or an unusable number answers false although
// the name can now be found.
bool Register(TBuiltinTable* t, const unsigned char* name, TBuiltinRun run, int group,
              uint8_t resultType, uint16_t number, uint16_t flags) {
  if (!t || !name || !name[0]) return false;
  bool found;
  TBuiltinEntry** at = FindSlot(t->byName, name, found);
  if (found) return false;
  auto* e = new TBuiltinEntry;
  e->Name = NewHeapPStr(name);
  e->Run = run;
  // Null when the group is 0 or not yet registered; CallBuiltin then passes no argument record at
  // all.
  e->Group = GetArgGroup(group);
  e->ResultType = resultType;
  e->Number = number;
  e->Flags = flags;
  // The slot becomes an offset before the insertion, which may move the storage and leave the slot
  // pointer dangling.
  t->byName.insert(t->byName.begin() + (at - t->byName.data()), e);
  // The entry stays in the name table when its number is taken or too large.
  if (number == 0 || number >= t->byNumber.size() || t->byNumber[number]) return false;
  t->byNumber[number] = e;
  return true;
}

}  // namespace

bool CreateArgGroupTable() {
  FreeArgGroupTable();
  // One slot more than the highest number, so a group number indexes directly and slot 0 stays
  // empty. The trailing parentheses null the slots, which lets the release loop delete unused ones
  // harmlessly.
  gGroups.reset(new TArgGroup*[kArgGroupSlots + 1]());
  return true;
}

void FreeArgGroupTable() {
  if (!gGroups) return;
  for (int i = 0; i <= kArgGroupSlots; ++i) delete gGroups[i];
  gGroups.reset();
}

// Registering a number again frees the earlier group, while entries and type members keep the
// pointer they took. Replace a group only before something refers to it.
bool RegisterArgGroup(int number, bool (*interpret)(TModuleBase*, void*),
                      bool (*compile)(TFormulaCompiler*, TCompileBuffer*),
                      bool (*load)(TModuleBase*, void*), uint16_t recordSize) {
  if (!gGroups || number < 1 || number > kArgGroupSlots) return false;
  auto* g = new TArgGroup{interpret, compile, load, recordSize};
  delete gGroups[number];
  gGroups[number] = g;
  return true;
}

const TArgGroup* GetArgGroup(int number) {
  if (!gGroups || number < 1 || number > kArgGroupSlots) return nullptr;
  return gGroups[number];
}

namespace {
// Raised by every creation, release and registration attempt of either table, including attempts
// that fail, so a change in it means "look again" and not that a word was added.
uint32_t gFuncGeneration = 0;
}  // namespace

void CreateBuiltinTables() {
  gFuncs = std::make_unique<TBuiltinTable>(kBuiltinFuncSlots);
  gStmts = std::make_unique<TBuiltinTable>(kBuiltinStmtSlots);
  ++gFuncGeneration;
}
void FreeBuiltinFuncTables() {
  gFuncs.reset();
  ++gFuncGeneration;
}
uint32_t BuiltinFuncGeneration() { return gFuncGeneration; }
void FreeBuiltinStmtTables() {
  gStmts.reset();
  ++gFuncGeneration;
}
bool BuiltinTablesExist() { return gFuncs && gStmts; }

bool RegisterBuiltin(const unsigned char* name, TBuiltinRun run, int group, uint8_t resultType,
                     uint16_t number, uint16_t flags) {
  ++gFuncGeneration;
  return Register(gFuncs.get(), name, run, group, resultType, number, flags);
}
bool RegisterBuiltinFunc(const unsigned char* name, TBuiltinRun run, int group,
                         uint8_t resultType, uint16_t number) {
  return RegisterBuiltin(name, run, group, resultType, number, 0);
}
bool RegisterConstBuiltin(const unsigned char* name, TBuiltinRun run, int group,
                          uint8_t resultType, uint16_t number) {
  return RegisterBuiltin(name, run, group, resultType, number, kBuiltinConst);
}
bool RegisterBuiltinStmt(const unsigned char* name, TBuiltinRun run, int group, uint16_t number) {
  ++gFuncGeneration;
  return Register(gStmts.get(), name, run, group, 0, number, 0);
}

// Member lists are indexed by type - kFirstObjectType, so type 8 uses list 0 and type 20 list 12.
// Calling this again for a type drops the members set before.
bool CreateTypeMembers(uint8_t type, int count) {
  if (type < kFirstObjectType || type > kLastObjectType || count < 0) return false;
  if (gMembers.empty()) {
    gMembers.resize(kLastObjectType - kFirstObjectType + 1);
    gMemberTables.assign(gMembers.size(), false);
  }
  // The extra slot lets members count from 1: a count of 5 gives 6 slots, with slot 0 unused.
  // TypeMemberCount takes that slot off again.
  gMembers[type - kFirstObjectType].assign(size_t(count) + 1, nullptr);
  gMemberTables[type - kFirstObjectType] = count > 0;
  return true;
}

bool SetTypeMember(uint8_t type, int member, int group) {
  if (type < kFirstObjectType || type > kLastObjectType || gMembers.empty()) return false;
  auto& m = gMembers[type - kFirstObjectType];
  if (!gMemberTables[type - kFirstObjectType] || member < 1 || size_t(member) >= m.size())
    return false;
  // An unregistered group stores null and still answers true, so a reader cannot tell such a
  // member from one never set.
  m[member] = GetArgGroup(group);
  return true;
}

const TArgGroup* GetTypeMember(uint8_t type, int member) {
  if (type < kFirstObjectType || type > kLastObjectType || gMembers.empty()) return nullptr;
  auto& m = gMembers[type - kFirstObjectType];
  return member >= 1 && size_t(member) < m.size() ? m[member] : nullptr;
}

int TypeMemberCount(uint8_t type) {
  if (type < kFirstObjectType || type > kLastObjectType || gMembers.empty()) return 0;
  auto& m = gMembers[type - kFirstObjectType];
  return m.empty() ? 0 : int(m.size()) - 1;
}

void FreeTypeMembers() {
  gMembers.clear();
  gMemberTables.clear();
}

const TBuiltinEntry* FindBuiltinFunc(const unsigned char* name) { return Find(gFuncs.get(), name); }
const TBuiltinEntry* FindBuiltinStmt(const unsigned char* name) { return Find(gStmts.get(), name); }

const TBuiltinEntry* BuiltinFuncByNumber(int number) {
  return gFuncs && number > 0 && number < kBuiltinFuncSlots ? gFuncs->byNumber[number] : nullptr;
}
const TBuiltinEntry* BuiltinStmtByNumber(int number) {
  return gStmts && number > 0 && number < kBuiltinStmtSlots ? gStmts->byNumber[number] : nullptr;
}

int BuiltinCount(bool statements) {
  TBuiltinTable* t = statements ? gStmts.get() : gFuncs.get();
  return t ? int(t->byName.size()) : 0;
}
const TBuiltinEntry* BuiltinAt(bool statements, int i) {
  TBuiltinTable* t = statements ? gStmts.get() : gFuncs.get();
  return t && i >= 0 && size_t(i) < t->byName.size() ? t->byName[size_t(i)] : nullptr;
}

void ReportBuiltinFailure(TModuleBase* context, const TBuiltinEntry* entry) {
  PStr name;
  PStrFromHeap(entry->Name, name);
  ReportBuiltinFailure(context, name.b);
}

void ReportBuiltinFailure(TModuleBase* context, const unsigned char* name) {
  PStr pattern, text;
  PStrFromResId(22310, pattern);
  FormatPStr1(pattern, name, text);
  ReportRunError(context, text);
}

// Argument failures return false without a message from here; only a failed run routine adds the
// one naming the built-in. With no group, args stays null.
bool CallBuiltin(TModuleBase* context, const TBuiltinEntry* entry, bool interpret, void* result,
                 uint8_t* type) {
  if (!entry || !entry->Run) return false;
  // The usual argument record fits on the stack: a call in a filter runs for
  // every record, and the heap costs more than the call. The records of the
  // bridges' general built-ins hold up to eight 256-byte values.
  alignas(16) unsigned char local[2304];
  std::unique_ptr<unsigned char[]> large;
  unsigned char* args = nullptr;
  if (const TArgGroup* g = entry->Group) {
    // A group with record size 0 still gets one byte, so its routines receive a real address.
    size_t size = g->RecordSize ? g->RecordSize : 1;
    if (size <= sizeof local) {
      args = local;
      memset(args, 0, size);
    } else {
      large.reset(new (std::nothrow) unsigned char[size]());
      if (!large) return false;
      args = large.get();
    }
    // Interpret reads the arguments from the formula text, Load serves compiled code. A group
    // without the chosen routine runs on the zeroed record.
    auto fill = interpret ? g->Interpret : g->Load;
    if (fill && !fill(context, args)) return false;
  }
  if (entry->Run(context, args, result, type)) return true;
  ReportBuiltinFailure(context, entry);
  return false;
}

namespace {

// Capitals in code page 1251: A to Z and the range 0xC0 to 0xDF. NameChar also takes small
// letters, and that difference is how FindBuiltinAtText notices that a word goes on.
bool WordStart(uint8_t c) { return c == '?' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF); }
bool NameChar(uint8_t c) {
  return c == '?' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0;
}

}  // namespace

bool BuiltinHiddenIn(TFormulaModule* module, const unsigned char* word) {
  int32_t i;
  return module && ((module->Locals && module->Locals->FindByName(word, i)) ||
                    (module->RedefinedNames && module->RedefinedNames->Search(word, i)));
}

// Scans the line by 1-based positions, with the line length in byte 0. Blanks may be skipped
// before the word, so the starting position is kept and put back on every failure.
const TBuiltinEntry* FindBuiltinAtText(bool statements, TFormulaModule* module) {
  uint16_t start = ReaderPos();
  bool atEnd = false;
  const TBuiltinEntry* found = nullptr;
  if (SkipBlanksOrEnd(module, atEnd) && !atEnd) {
    const unsigned char* line = ReaderLine();
    // These are 16-bit because end may reach 256 on a full 255-character line, which a byte could
    // not hold.
    uint16_t pos = ReaderPos(), end = pos;
    while (end <= line[0] && (WordStart(line[end]) || (end > pos && line[end] >= '0' && line[end] <= '9'))) ++end;
    // Reading "SIN(" stops at the bracket and accepts "SIN", but "SINx" stops at the small x, a
    // name character, and is refused instead of matching its first three letters.
    bool ends = end > line[0] || !NameChar(line[end]);
    if (end > pos && ends) {
      PStr word;
      word.b[0] = uint8_t(end - pos);
      memcpy(word.b + 1, line + pos, word.b[0]);
      // The module's own names are asked first, so a program's variable wins over a built-in of
      // the same name.
      if (!BuiltinHiddenIn(module, word.b)) found = statements ? FindBuiltinStmt(word) : FindBuiltinFunc(word);
      if (found) SetReaderPos(end);
    }
  }
  if (!found) SetReaderPos(start);
  return found;
}

void GetBuiltinName(const TBuiltinEntry* entry, PStr& out) {
  if (entry) PStrFromHeap(entry->Name, out);
  else out = PStr("???");
}

void ConstantCallText(const TBuiltinEntry* entry, PStr& text) {
  PStr pattern, name;
  PStrFromResId(22309, pattern);
  GetBuiltinName(entry, name);
  FormatPStr1(pattern, name, text);
}

bool CallBuiltinDirect(TModuleBase* module, const TBuiltinEntry* entry, void* result, uint8_t* type) {
  return CallBuiltin(module, entry, true, result, type);
}

// Statements yield no value, so result and type are null and a statement's run routine must not
// write through them.
bool CallBuiltinStatementDirect(TModuleBase* module, const TBuiltinEntry* entry) {
  return CallBuiltin(module, entry, true, nullptr, nullptr);
}

namespace {

// Always answers false, so the name checks can report the character and return in one expression.
bool BadNameChar(TModuleBase* module, uint16_t text, unsigned char c) {
  PStr pattern, ch, out;
  PStrFromResId(text, pattern);
  ch.b[0] = 1;
  ch.b[1] = c;
  FormatPStr1(pattern, ch, out);
  ReportRunError(module, out);
  return false;
}

}  // namespace

// A null or empty name has a message of its own. Digits are refused here but allowed by
// CheckVarName from the second character on, so "A1" passes and "1A" does not.
bool CheckVarNameStart(TModuleBase* module, const unsigned char* name) {
  if (!name || !name[0]) {
    PStr t;
    PStrFromResId(22189, t);
    ReportRunError(module, t);
    return false;
  }
  return NameChar(name[1]) || BadNameChar(module, 22190, name[1]);
}

bool CheckVarName(TModuleBase* module, const unsigned char* name) {
  if (!CheckVarNameStart(module, name)) return false;
  for (int i = 2; i <= name[0]; ++i)
    if (!NameChar(name[i]) && !(name[i] >= '0' && name[i] <= '9')) return BadNameChar(module, 22191, name[i]);
  return true;
}

// Modules: creation for an owner, names, runs, the stop flag, the call depth
// limit, the run boundary and the cycles of create, run and free.
#include <windows.h>

#include <string>
#include <vector>

#include "RuntimeFixture.h"
#include "core/Text1251.h"
#include "formula/runtime/Module.h"

namespace {
// The interpreter's shape: statements one after another, the stop flag and
// the exit flag tested after each, calls going through EnterCall.
int gSteps = 0;
// Step numbers start at 0, so -1 matches none of them and the runner never raises the stop flag.
int gStopAt = -1;
// 0 leaves nested calls out; any other value is the number of levels the runner enters at step 1.
int gRecurse = 0;
// The recorder, the runner and the window hook of the abort test all append here, so the order of
// the entries is the order of the events.
std::vector<std::string> gEvents;

// Enters depth levels, one inside the other: Call(m, 3) makes three EnterCall calls. A refused
// EnterCall returns without LeaveCall, while each accepted level is left even when a deeper one
// failed, so the counter comes back to where it began.
bool Call(TFormulaModule* m, int depth) {
  if (!EnterCall(m)) return false;
  bool ok = depth <= 1 ? true : Call(m, depth - 1);
  LeaveCall(m);
  return ok;
}

// The stop flag is raised and tested within the same step, so gStopAt = 7 leaves gSteps at 7,
// while an undisturbed run leaves it at 1000. A stop returns true because it is no error; only a
// refused nested call makes the run fail.
bool StubRunner(TFormulaModule* m) {
  for (gSteps = 0; gSteps < 1000; ++gSteps) {
    if (gSteps == gStopAt) m->RunState->stop = 1;
    if (gRecurse && gSteps == 1 && !Call(m, gRecurse)) return false;
    if (IsExitOrStop(m)) return true;
  }
  return true;
}

// Put in as a program table, it shows when the run boundary closes the table by adding "close" to
// gEvents.
class Recorder : public TNamedItem {
 public:
  bool Close() override {
    gEvents.push_back("close");
    return true;
  }
};

class ModuleTest : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    SetDirectRunner(StubRunner);
    // The controls are globals and outlive a test, so each test must start from these neutral
    // values or it would inherit the stop step or call depth of an earlier one.
    gStopAt = -1;
    gRecurse = 0;
    gEvents.clear();
  }
  void TearDown() override {
    SetDirectRunner(nullptr);
    RuntimeFixture::TearDown();
  }
};
}  // namespace

TEST_F(ModuleTest, CreatedForOwnerNamedRunAndFreed) {
  // The test only compares this made-up address with what GetOwnerWindow returns; no window stands
  // behind it.
  auto* owner = reinterpret_cast<TUiObject*>(0x1234);
  TFormulaModule* m = TFormulaModule::Create(owner, PStr("PROGRAM"), 0, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetOwnerWindow(m), owner);
  SetSourceName(m, PStr("C:\\F\\A.BLW"));
  SetDocName(m, PStr("Blank"));
  PStr name, source, doc, title;
  GetModuleName(m, name);
  GetSourceName(m, source);
  GetDocName(m, doc);
  GetModuleTitle(m, title);
  EXPECT_EQ(name.View(), "PROGRAM");
  EXPECT_EQ(source.View(), "C:\\F\\A.BLW");
  EXPECT_EQ(doc.View(), "Blank");
  EXPECT_EQ(title.View(), "PROGRAM");
  SetDocName(m, PStr(""));
  EXPECT_EQ(m->DocName, nullptr);  // an empty text is kept as nil
  EXPECT_TRUE(RunModule(m));
  EXPECT_EQ(gSteps, 1000);
  EXPECT_EQ(m->NeedsPreparation, 1);
  delete m;

  // Without a module the title falls back to a fixed text and the account part comes back empty,
  // replacing the "PROGRAM" left in the variable.
  GetModuleTitle(nullptr, title);
  EXPECT_EQ(title.View(), "Тарвель"_ru);
  GetAccountPart(nullptr, title);
  EXPECT_EQ(title.Len(), 0);
}

TEST_F(ModuleTest, StopFlagEndsRunWithoutError) {
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("P"), 0, nullptr);
  gStopAt = 7;
  EXPECT_TRUE(RunModule(m));
  // The flag is raised at step 7 and the loop returns before counting on, so the step number
  // itself is the proof of where the run ended.
  EXPECT_EQ(gSteps, 7);
  EXPECT_EQ(list->Count(), 0);
  // The next run starts with a cleared run state.
  gStopAt = -1;
  EXPECT_TRUE(RunModule(m));
  EXPECT_EQ(gSteps, 1000);
  delete m;
}

TEST_F(ModuleTest, CallDepthLimitIsReportedAndFailsTheRun) {
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("P"), 0, nullptr);
  // A hundred levels take callDepth from 0 to 100 and are accepted. With 101 the last EnterCall is
  // refused, and its false travels up through Call and StubRunner to RunModule.
  gRecurse = 100;
  EXPECT_TRUE(RunModule(m));
  EXPECT_EQ(list->Count(), 0);
  gRecurse = 101;
  EXPECT_FALSE(RunModule(m));
  // Exactly one message: the refused EnterCall reports, and the hundred levels unwinding above it
  // add nothing.
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(TextAt(0), "Превышен предел вложенности вызова функций."_ru);
  EXPECT_EQ(list->At(0)->Level, kMsgRunError);
  EXPECT_EQ(m->RunState->callDepth, 0);  // the boundary leaves no depth behind
  delete m;
}

TEST_F(ModuleTest, EnterCallAtTheEdge) {
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("P"), 0, nullptr);
  // Setting the counter directly tests the limit without recursion: 99 becomes 100 and is
  // accepted, then the next call is refused.
  m->RunState->callDepth = 99;
  EXPECT_TRUE(EnterCall(m));
  EXPECT_EQ(m->RunState->callDepth, 100);
  EXPECT_TRUE(IsCallLimitReached(m->RunState));
  EXPECT_FALSE(EnterCall(m));
  // A refused call must not count, since its caller does not call LeaveCall for it.
  EXPECT_EQ(m->RunState->callDepth, 100);
  delete m;
}

TEST_F(ModuleTest, ChildSharesAndNeverFreesWhatItShares) {
  TFormulaModule* top = TFormulaModule::Create(nullptr, PStr("P"), 0, nullptr);
  TFormulaModule* child = TFormulaModule::Create(nullptr, PStr("F"), 2, top);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->RunState, top->RunState);
  EXPECT_EQ(child->Resources, top->Resources);
  EXPECT_EQ(child->Commons, top->Commons);
  // Run state, resources and commons are the parent's own objects, but the local variables are
  // separate, so a child's names do not mix with its parent's.
  EXPECT_NE(child->Locals, top->Locals);
  EXPECT_EQ(ModuleDepth(child), 0);  // an interpreter module counts one less
  // The run state is shared, so a stop raised in the child is seen by the parent too.
  child->RunState->stop = 1;
  EXPECT_TRUE(IsExitOrStop(top));
  delete child;
  top->RunState->stop = 0;  // still alive after the child went
  EXPECT_FALSE(IsExitOrStop(top));
  delete top;
}

TEST_F(ModuleTest, AbortUnwindsToTheBoundaryWhichClosesBeforeShowing) {
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("P"), 0, nullptr);
  auto* table = NewObj<Recorder>();
  m->Resources->SetProgramTable(table);
  TFormulaObject* temp = TFormulaObject::Create(PStr("t"), kTypeFilter);
  PushTempObject(m, temp);
  // The runner has no return after AbortRun because control does not come back from it; the run
  // ends at the boundary, and RunModule gives false.
  SetDirectRunner([](TFormulaModule* mod) -> bool {
    ReportError(mod, "deep", kMsgRunError);
    gEvents.push_back("error");
    AbortRun();
  });
  TErrorWindowHooks hooks;
  hooks.Find = [](bool create, bool activate) {
    // Only a request to activate without creating counts as showing the window; other lookups just
    // get the list and leave no event.
    if (activate && !create) gEvents.push_back("show");
    return list;
  };
  SetErrorWindowHooks(hooks);
  EXPECT_FALSE(RunModule(m));
  EXPECT_EQ(gEvents, (std::vector<std::string>{"error", "close", "show"}));
  EXPECT_EQ(TopTempObject(m), nullptr);  // freed at the boundary
  delete m;
}

TEST_F(ModuleTest, DefinedNamesReplaceAndKeepValuesOwnedElsewhere) {
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("P"), 0, nullptr);
  EXPECT_FALSE(DefineName(m, PStr("A"), 1, nullptr));
  int owned = 5;
  // Flag 4 marks a value owned elsewhere. Here it is a local variable, so freeing it on
  // replacement would corrupt the heap. The result tells whether the name was already defined:
  // false the first time, true from then on.
  EXPECT_TRUE(DefineName(m, PStr("A"), 4, &owned));
  EXPECT_TRUE(DefineName(m, PStr("A"), 1, std::malloc(8)));  // replaces, &owned not freed
  ASSERT_EQ(m->DefinedNames->Count, 1);
  // The flags must change along with the value, or the new heap block would still be treated as
  // owned elsewhere.
  EXPECT_EQ(static_cast<TPropItem*>(m->DefinedNames->At(0))->Flags, 1);
  EXPECT_TRUE(RunModule(m));  // a run drops them
  EXPECT_EQ(m->DefinedNames->Count, 0);
  delete m;
}

namespace {
// Bytes in use in every heap of the process: malloc, new and the heap texts.
long long BusyHeapBytes() {
  HANDLE heaps[64];
  DWORD n = GetProcessHeaps(64, heaps);
  long long busy = 0;
  for (DWORD i = 0; i < n && i < 64; ++i) {
    // The lock keeps other threads from changing the heap during the walk; a heap that cannot be
    // locked is left out of the sum.
    if (!HeapLock(heaps[i])) continue;
    // HeapWalk starts at the beginning of the heap only when the entry's data pointer is null, so
    // the entry is zeroed for each heap.
    PROCESS_HEAP_ENTRY e{};
    while (HeapWalk(heaps[i], &e))
      if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += e.cbData;
    HeapUnlock(heaps[i]);
  }
  return busy;
}
// Adds kernel handles, GDI objects and USER objects into one number, so a steady gain in one kind
// shows in a single comparison.
DWORD Handles() {
  DWORD n = 0;
  GetProcessHandleCount(GetCurrentProcess(), &n);
  return n + GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS) +
         GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
}

// One full life of a module with a child, a method table, a temporary object and a defined name.
// The run is made to fail, so the error path is measured as well. The temporary object and the
// malloc block are not freed here: the module has to do it.
void Cycle() {
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("PROGRAM"), 0, nullptr);
  SetSourceName(m, PStr("A.BLW"));
  TFormulaModule* child = TFormulaModule::Create(nullptr, PStr("F"), 2, m);
  BuildObjectMethodTable(m->ObjectMethods);
  AddObjectMethodsOfMask(m, ObjectTypeMask(kTypeDb));
  PushTempObject(m, TFormulaObject::Create(PStr("t"), kTypeFont));
  DefineName(m, PStr("X"), 1, std::malloc(16));
  gRecurse = 101;  // a failed run: the depth error reaches the list
  RunModule(m);
  // The child goes first because it uses the parent's run state, resources and commons.
  delete child;
  delete m;
}
}  // namespace

TEST_F(ModuleTest, NothingLeaksOverTenThousandCycles) {
  for (int i = 0; i < 50; ++i) Cycle();  // heaps and lists settle first
  long long bytes = BusyHeapBytes();
  DWORD handles = Handles();
  for (int i = 0; i < 10000; ++i) Cycle();
  EXPECT_EQ(Handles(), handles);
  // One small block lost a cycle would come to 100 000 bytes or more.
  EXPECT_LT(BusyHeapBytes() - bytes, 16 * 1024);
  EXPECT_EQ(list->Count(), 1);  // each run cleared the earlier run's messages
}

TEST_F(ModuleTest, LibraryEntriesAndMethodsJoinTheFunctionList) {
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("P"), 0, nullptr);
  ASSERT_TRUE(BuildObjectMethodTable(m->ObjectMethods));
  TMethodEntry* lib = TMethodEntry::Create(PStr("SUMMA"), 1, 0, 0);
  TMethodEntry* shared = TMethodEntry::Create(PStr("RATE"), 1, 0, 1);
  // The list holds numbers stored as pointer values. RATE carries 2 here, so AddLibraryEntries(m,
  // 2) takes it, while SUMMA has no such list and stays out.
  shared->MoreNumbers = new TItemList(2, 2);
  shared->MoreNumbers->Insert(reinterpret_cast<void*>(intptr_t(2)));
  m->ObjectMethods->Insert(lib);
  m->ObjectMethods->Insert(shared);
  EXPECT_TRUE(AddLibraryEntries(m, 2));
  int32_t i;
  EXPECT_TRUE(m->Functions->FindByName(PStr("RATE"), i));
  EXPECT_FALSE(m->Functions->FindByName(PStr("SUMMA"), i));
  EXPECT_TRUE(AddObjectMethodsOfMask(m, ObjectTypeMask(kTypeList)));
  TMethodEntry* e;
  EXPECT_TRUE(FindFunctionEntry(m->Functions, PStr("ОЧИСТИТЬ"_ru), 512, e, i));
  TMethodEntry* absent;
  // A separate variable receives the failed lookup, because e is still needed for the binding
  // below.
  EXPECT_FALSE(FindFunctionEntry(m->Functions, PStr("ПРОВ"_ru), 1, absent, i));

  // A method entry is bound to the running method's object only inside a function.
  TFormulaObject* object = TFormulaObject::Create(PStr("o"), kTypeFilter);
  // CurrentObject alone is not enough: Bound stays null until CurrentFunction is set as well.
  m->CurrentObject = object;
  BindMethodObject(m, e);
  EXPECT_EQ(e->Bound, nullptr);
  m->CurrentFunction = lib;
  BindMethodObject(m, e);
  EXPECT_EQ(e->Bound, object);
  // The module and its entry still point to the object, so the module is deleted first.
  delete m;
  delete object;
}

TEST_F(ModuleTest, StatusWindowIsOneAndRunsOpenNoWaitWindowBesideIt) {
  // The hooks are lambdas without captures, so they can reach only static variables; these keep
  // their values between runs of the test and are reset below.
  static int opened, closed;
  static std::string text;
  opened = closed = 0;
  TStatusWindowHooks hooks;
  hooks.Open = [](int32_t, const unsigned char* t, uint16_t flags) -> void* {
    ++opened;
    // The text is length-prefixed: byte 0 is the length and the characters start at byte 1.
    text = std::string(reinterpret_cast<const char*>(t + 1), t[0]);
    return reinterpret_cast<void*>(intptr_t(opened));
  };
  hooks.SetText = [](void*, const unsigned char* t) { text = std::string(reinterpret_cast<const char*>(t + 1), t[0]); };
  hooks.Close = [](void*) { ++closed; };
  SetStatusWindowHooks(hooks);
  SetStatusText(nullptr, PStr("one"));
  SetStatusText(nullptr, PStr("two"));
  // The second text goes through SetText to the window already open, so Open is called only once.
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(text, "two");
  // While the status window is open, a run gets no progress window, and the null result says so.
  EXPECT_EQ(OpenRunProgress(nullptr, 10, PStr("run"), 0x8001), nullptr);
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("P"), 0, nullptr);  // a new top module closes it
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(StatusTextOpen());
  EXPECT_NE(OpenRunProgress(m, 10, PStr("run"), 0x8001), nullptr);
  delete m;
  SetStatusWindowHooks({});
}

// A field's compiled handler on the field's current value: read from the
// input-field host's control or from the blank by name, handed to the handler,
// and written back to the blank only when the handler answers true.
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "CodeAsm.h"
#include "CompilerFixture.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeHost.h"
#include "formula/compiler/CodeRun.h"

using namespace casm;

namespace {

constexpr uint8_t N = kTypeNumber;

long double NumberIn(const uint8_t* v) {
  long double x = 0;
  memcpy(&x, v, 10);
  return x;
}
void PutNumber(uint8_t* v, long double x) { memcpy(v, &x, 10); }

// The blank a module shows: number fields by name, and whether it takes writes.
struct FakeBlank {
  std::map<std::string, long double> fields;
  bool takesWrites = true;
  int writes = 0;
};
FakeBlank* gBlankShown = nullptr;

bool GetField(TModuleBase*, const unsigned char* name, void* value, uint8_t& type) {
  if (!gBlankShown) return false;
  auto it = gBlankShown->fields.find(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
  type = it == gBlankShown->fields.end() ? 0 : N;
  if (type) PutNumber(static_cast<uint8_t*>(value), it->second);
  return true;
}
bool SetField(TModuleBase*, const unsigned char* name, const void* value, uint8_t type) {
  if (!gBlankShown || !gBlankShown->takesWrites || type != N) return false;
  ++gBlankShown->writes;
  gBlankShown->fields[std::string(reinterpret_cast<const char*>(name + 1), name[0])] =
      NumberIn(static_cast<const uint8_t*>(value));
  return true;
}

// The input-field host of a dialog: one number field whose control shows a value.
class FakeHost : public TGraphHost {
 public:
  long double shown = 0;
  bool hasControl = true;
  FakeHost() {
    Fields = new TFieldDescList;
    Fields->Insert(TFieldDesc::Create(PStr("SUM").b, 2, N, 1, 1, 10, 255));
  }
  bool ReadFieldControl(TFieldDesc* field, void* value) override {
    if (!hasControl || field != Fields->ItemAt(0)) return false;
    PutNumber(static_cast<uint8_t*>(value), shown);
    return true;
  }
};

class CodeHostTest : public CompilerFixture {
 protected:
  TFormulaProgram* run = nullptr;
  TByteBlock* handler = nullptr;
  FakeBlank blank;

  void SetUp() override {
    CompilerFixture::SetUp();
    // OK(B by reference): B = B + 1, answers B < 10.
    Function ok{"OK", kTypeLogical, {N}, {true}};
    ok.body = Assign(Bin(kOpPlus, N, Var(0, N), Num(1)), Ref(0, 0)) +
              SetResult(Bin(kOpLt, kTypeLogical, Var(0, N), Num(10)));
    run = TFormulaProgram::Create(nullptr, Container(End(), {N}, {ok}));
    ASSERT_NE(run, nullptr) << Messages();
    // The handler: the field's own variable, then the function's index.
    Code code = Ref(0, 0);
    code.U16(0);
    handler = TByteBlock::Create(code.b.data(), uint16_t(code.Size()));
    TBlankServices services;
    services.GetFieldValue = GetField;
    services.SetFieldValue = SetField;
    SetBlankServices(services);
    gBlankShown = &blank;
  }
  void TearDown() override {
    gBlankShown = nullptr;
    SetBlankServices({});
    ReleaseShared(handler);
    delete run;
    CompilerFixture::TearDown();
  }
};

TEST_F(CodeHostTest, TheBlankFieldTakesBackWhatTheHandlerLeftOnlyWhenItAnswersTrue) {
  struct Case {
    const char* what;
    long double field;
    bool takesWrites;
    bool ran, answer;
    long double value, stored;  // what the caller gets, what the blank holds after
    int writes;
  } cases[] = {
      {"true: written back", 3, true, true, true, 4, 4, 1},
      {"false: the field as it was", 9, true, true, false, 9, 9, 0},
      {"a refused write-back fails the call", 3, false, false, false, 4, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list->Clear();
    blank = FakeBlank{{{"SUM", c.field}}, c.takesWrites};
    uint8_t v[256] = {};
    uint8_t type = kTypeString;  // the field decides the type
    bool answer = !c.answer;
    EXPECT_EQ(CallFieldHandler(run, PStr("SUM").b, handler, answer, false, type, v), c.ran) << Messages();
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(type, N);
    EXPECT_EQ(NumberIn(v), c.value);
    EXPECT_EQ(blank.fields["SUM"], c.stored);
    EXPECT_EQ(blank.writes, c.writes);
    EXPECT_EQ(Messages().find("SUM : ошибка записи значения в графу ввода.") != std::string::npos, !c.ran)
        << Messages();
  }
}

TEST_F(CodeHostTest, ByHostTheControlGivesTheValueAndNothingIsWrittenBack) {
  auto* host = new FakeHost;
  SetModuleHost(run, host);
  host->shown = 5;
  blank = FakeBlank{{{"SUM", 100}}};  // a blank field of the same name is not read
  uint8_t v[256] = {};
  uint8_t type = kTypeString;
  bool answer = false;
  ASSERT_TRUE(CallFieldHandler(run, PStr("SUM").b, handler, answer, true, type, v)) << Messages();
  EXPECT_TRUE(answer);
  EXPECT_EQ(type, N);  // the field description's type
  EXPECT_EQ(NumberIn(v), 6);
  EXPECT_EQ(blank.writes, 0);
  EXPECT_EQ(blank.fields["SUM"], 100);

  // A field without a control to read fails before the handler runs.
  host->hasControl = false;
  PutNumber(v, 42);
  EXPECT_FALSE(CallFieldHandler(run, PStr("SUM").b, handler, answer, true, type, v));
  EXPECT_FALSE(answer);
  EXPECT_EQ(NumberIn(v), 42);
  EXPECT_NE(Messages().find("SUM : ошибка получения значения из графы ввода."), std::string::npos) << Messages();
}

// A handler called from a module the program made (a temporary module, a call
// of its functions) works on the program's form, as the input built-ins do.
TEST_F(CodeHostTest, ANestedModuleFindsTheHostOfTheProgramThatMadeIt) {
  auto* host = new FakeHost;
  SetModuleHost(run, host);
  host->shown = 7;
  std::unique_ptr<TCodeModule> inner(CreateTempCodeModule(run, handler->Data(), handler->Length()));
  ASSERT_NE(inner, nullptr);
  std::unique_ptr<TCodeModule> innermost(CreateTempCodeModule(inner.get(), handler->Data(), handler->Length()));
  ASSERT_NE(innermost, nullptr);
  for (TCodeModule* m : {inner.get(), innermost.get()}) {
    list->Clear();
    uint8_t v[256] = {};
    uint8_t type = kTypeString;
    bool answer = false;
    ASSERT_TRUE(CallFieldHandler(m, PStr("SUM").b, handler, answer, true, type, v)) << Messages();
    EXPECT_TRUE(answer);
    EXPECT_EQ(type, N);
    EXPECT_EQ(NumberIn(v), 8);
    EXPECT_FALSE(CallFieldHandler(m, PStr("OTHER").b, handler, answer, true, type, v));
    EXPECT_NE(Messages().find("Неизвестная графа OTHER"), std::string::npos) << Messages();
  }
  // The nearest host wins: a nested module's own form hides the program's.
  auto* own = new FakeHost;
  own->shown = 1;
  SetModuleHost(inner.get(), own);
  uint8_t v[256] = {};
  uint8_t type = kTypeString;
  bool answer = false;
  ASSERT_TRUE(CallFieldHandler(innermost.get(), PStr("SUM").b, handler, answer, true, type, v)) << Messages();
  EXPECT_EQ(NumberIn(v), 2);
}

// Unknown names and a blank that is not there fail the call with a run-time
// error; the caller's value and the blank stay as they were.
TEST_F(CodeHostTest, AFieldThatCannotBeReadFailsTheCallAndChangesNothing) {
  SetModuleHost(run, new FakeHost);
  struct Case {
    const char* what;
    const char* name;
    bool byHost, blankShown;
    const char* message;
  } cases[] = {
      {"no such blank field", "NONE", false, true, "Неизвестная графа NONE"},
      {"no such host field", "NONE", true, true, "Неизвестная графа NONE"},
      {"host fields are named exactly", "sum", true, true, "Неизвестная графа sum"},
      {"no blank behind the module", "SUM", false, false, "SUM : ошибка получения значения из графы ввода."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list->Clear();
    blank = FakeBlank{{{"SUM", 3}}};
    gBlankShown = c.blankShown ? &blank : nullptr;
    uint8_t v[256] = {};
    PutNumber(v, 42);
    uint8_t type = N;
    bool answer = true;
    EXPECT_FALSE(CallFieldHandler(run, PStr(c.name).b, handler, answer, c.byHost, type, v));
    EXPECT_FALSE(answer);
    EXPECT_EQ(NumberIn(v), 42);
    EXPECT_EQ(blank.writes, 0);
    ASSERT_EQ(list->Count(), 1) << Messages();
    EXPECT_EQ(trw::AnsiToUtf8(list->At(0)->Text), c.message);
    EXPECT_EQ(list->At(0)->Level, kMsgRunError);
  }
  // Nothing installed by the blank view: the same clean failure.
  SetBlankServices({});
  gBlankShown = &blank;
  list->Clear();
  uint8_t v[256] = {};
  uint8_t type = N;
  bool answer = true;
  EXPECT_FALSE(CallFieldHandler(run, PStr("SUM").b, handler, answer, false, type, v));
  EXPECT_NE(Messages().find("SUM : ошибка получения значения из графы ввода."), std::string::npos) << Messages();
  EXPECT_EQ(blank.writes, 0);
}

}  // namespace

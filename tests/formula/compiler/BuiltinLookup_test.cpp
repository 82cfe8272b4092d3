// Built-ins found by the word in the text and called directly from it, and the
// checks of variable names a program makes at run time.
#include "CompileFixture.h"
#include "formula/compiler/Evaluate.h"
#include "formula/runtime/RunItems.h"

namespace {

// Copies ten bytes rather than sizeof(long double), because the padding after the extended value
// is not part of a number result.
bool RunTwo(TModuleBase*, void*, void* result, uint8_t*) {
  long double two = 2;
  memcpy(result, &two, 10);
  return true;
}
// Fails without adding a message, so the error text expected in DirectCallsFromTheText has to come
// from the calling side.
bool RunFail(TModuleBase*, void*, void*, uint8_t*) { return false; }

}  // namespace

class BuiltinLookupTest : public CompileFixture {
 protected:
  // ДВА carries kBuiltinConst and ПЛОХО has no flags, which is why constant mode accepts the first
  // and refuses the second.
  void SetUp() override {
    CompileFixture::SetUp();
    RegisterBuiltin(PStr(trw::Utf8ToAnsi("ДВА")), RunTwo, 0, kTypeNumber, 200, kBuiltinConst);
    RegisterBuiltin(PStr(trw::Utf8ToAnsi("ПЛОХО")), RunFail, 0, kTypeNumber, 201, 0);
  }
  // Returns the value as text, or "!" and the first message when evaluation fails. The list is
  // emptied first, so a message of an earlier call cannot be taken for this one's.
  std::string Eval(const char* text, bool constant = false) {
    list->Clear();
    SetText({trw::Utf8ToAnsi(text)}, false);
    module->ConstantMode = constant;
    unsigned char v[256] = {};
    uint8_t type = 0;
    if (!EvalArg(module, v, type)) return "!" + (list->Count() ? trw::AnsiToUtf8(list->At(0)->Text) : "");
    PStr out;
    TypedValueToText(v, type, out);
    return std::string(reinterpret_cast<const char*>(out.b + 1), out.b[0]);
  }
};

TEST_F(BuiltinLookupTest, WordAtTheReadingPosition) {
  struct Case {
    const char* text;
    const char* found;  // "" none
    // Positions count from 1: in "  ДА И" the word takes 3 and 4, so reading goes on at 5. A miss
    // leaves the position at 1.
    int after;          // the reading position after the lookup
  } cases[] = {
      {"ДЛИНА(x)", "ДЛИНА", 6}, {"  ДА И", "ДА", 5}, {"ДЛИНАx", "", 1}, {"ДЛИНАя", "", 1},
      {"ДАЛ", "", 1},  // a longer word is not the built-in
      {"ОСДН1", "", 1},  // digits go on the word
      {"да", "", 1},   {"", "", 1},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.text);
    SetText({trw::Utf8ToAnsi(t.text)}, false);
    const TBuiltinEntry* e = FindBuiltinAtText(false, module);
    PStr name;
    if (e) GetBuiltinName(e, name);
    EXPECT_EQ(trw::AnsiToUtf8(std::string(reinterpret_cast<const char*>(name.b + 1), name.b[0])), t.found);
    EXPECT_EQ(ReaderPos(), t.after);
  }
  // A variable of the module hides the built-in of its name.
  module->Locals->Insert(TTypedValue::Create(PStr(trw::Utf8ToAnsi("ДА")), kTypeNumber));
  SetText({trw::Utf8ToAnsi("ДА")}, false);
  EXPECT_EQ(FindBuiltinAtText(false, module), nullptr);
  PStr unknown;
  GetBuiltinName(nullptr, unknown);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(unknown.b + 1), unknown.b[0]), "???");
}

TEST_F(BuiltinLookupTest, DirectCallsFromTheText) {
  EXPECT_EQ(Eval("ДВА * 3 + 1"), "7");
  EXPECT_EQ(Eval("ДВА + 1", true), "3");
  EXPECT_EQ(Eval("ПЛОХО + 1"), "!Ошибка при выполнении встроенной функции ПЛОХО");
  EXPECT_EQ(Eval("ПЛОХО", true), "!Вызов функции ПЛОХО запрещен в константном выражении.");
}

TEST_F(BuiltinLookupTest, VariableNamesMadeAtRunTime) {
  struct Case {
    const char* name;
    const char* error;  // "" valid
  } cases[] = {
      {"_1", ""}, {"ИмяVar", ""}, {"?", ""}, {"", "Пустая строка не может быть именем переменной"},
      {"1a", "Недопустимый первый символ \"1\" в имени переменной"},
      {"a-b", "Недопустимый символ \"-\" в имени переменной"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    list->Clear();
    bool ok = CheckVarName(module, PStr(trw::Utf8ToAnsi(t.name)));
    // A name is valid exactly when no message is expected, so the result and the message list must
    // agree.
    EXPECT_EQ(ok, !*t.error);
    EXPECT_EQ(list->Count() ? trw::AnsiToUtf8(list->At(0)->Text) : "", t.error);
  }
  list->Clear();
  // Checks the start alone: the "-" that makes CheckVarName refuse the same name is let through
  // here.
  EXPECT_TRUE(CheckVarNameStart(module, PStr(trw::Utf8ToAnsi("a-b"))));
}

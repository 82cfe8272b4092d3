// ФОКУС, СЧИТАТЬ_ГРАФУ and ЗАП_ГРАФУ turn to the blank view when one runs the
// program, otherwise to the typical-operation dialog: number −1 means the
// control's enabled state there. Both engines give the same calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LangRunFixture.h"
#include "formula/builtins/FieldAccess.h"

namespace {

// The hooks capture nothing, so they log into this global and take their answer about the view
// from gView.
std::vector<std::string> gCalls;
bool gView = false;

// The name is a length-prefixed string: the first byte is the length and the text starts after it.
// It is turned into UTF-8 to compare with the literals here.
std::string Name(const unsigned char* n) { return trw::AnsiToUtf8(std::string(reinterpret_cast<const char*>(n + 1), n[0])); }
// A text arrives as a plain text (type 2), whatever kind the engine made of it.
std::string Value(const void* v, uint8_t type) {
  PStr text;
  // A string is taken as it stands; other types go through the language's own text form, so 1 = 2
  // is logged as НЕТ and 12.5 as 12.5.
  if (type == kTypeString) PStrFromHeap(static_cast<const unsigned char*>(v), text);
  else TypedValueToText(v, type, text);
  return trw::AnsiToUtf8(std::string(text.View()));
}

// One set of hooks is filled for both sides and handed to both setters. The "view" at the head of
// a logged call shows which side the built-in turned to.
class FieldAccess : public LangRunFixture {
 protected:
  void SetUp() override {
    LangRunFixture::SetUp();
    gCalls.clear();
    TFieldAccessHooks h;
    h.HasView = [](TModuleBase*) { return gView; };
    // push_back returns nothing, so the comma operator supplies the true that reports success.
    h.FocusView = [](TModuleBase*, const unsigned char* n) { return gCalls.push_back("view focus " + Name(n)), true; };
    h.ReadView = [](TModuleBase*, const unsigned char* n, int32_t i, PStr& t) {
      gCalls.push_back("view read " + Name(n) + " " + std::to_string(i));
      // A fixed answer that can be followed: the program adds "!" to it and the write is logged
      // with "v!".
      t = PStr("v");
      return true;
    };
    h.WriteView = [](TModuleBase*, const unsigned char* n, int32_t i, const void* v, uint8_t type) {
      return gCalls.push_back("view write " + Name(n) + " " + std::to_string(i) + " " + Value(v, type)), true;
    };
    h.FocusDialog = [](TModuleBase*, const unsigned char* n) { return gCalls.push_back("focus " + Name(n)), true; };
    h.DialogText = [](TModuleBase*, const unsigned char* n, PStr& t) {
      gCalls.push_back("text " + Name(n));
      t = PStr("t");
      return true;
    };
    h.DialogEnabled = [](TModuleBase*, const unsigned char* n, PStr& t) {
      gCalls.push_back("enabled " + Name(n));
      t = PStr("e");
      return true;
    };
    h.SetDialogText = [](TModuleBase*, const unsigned char* n, const void* v, uint8_t type) {
      return gCalls.push_back("set text " + Name(n) + " " + Value(v, type)), true;
    };
    h.SetDialogEnabled = [](TModuleBase*, const unsigned char* n, const void* v, uint8_t type) {
      return gCalls.push_back("set enabled " + Name(n) + " " + Value(v, type)), true;
    };
    SetViewFieldHooks(h);
    SetDialogFieldHooks(h);
  }
  void TearDown() override {
    // Empty hooks replace these, so later tests do not write into this log.
    SetViewFieldHooks({});
    SetDialogFieldHooks({});
    gView = false;
    LangRunFixture::TearDown();
  }
};

// The view gets the program's number less one: 2 arrives as 1, and a call without a number arrives
// as −1. The dialog gets no number at all: −1 picks the enabled state, while 3 or none picks the
// text.
TEST_F(FieldAccess, ViewOrDialogByNumber) {
  struct Case {
    bool view;
    const char* program;
    std::vector<std::string> calls;
  } cases[] = {
      {false, "ФОКУС(\"Сум\")", {"focus Сум"}},
      {true, "ФОКУС(\"Сум\")", {"view focus Сум"}},
      {false, "Х = СЧИТАТЬ_ГРАФУ(\"Сум\")\nЗАП_ГРАФУ(Х, \"Итог\")", {"text Сум", "set text Итог t"}},
      {false, "Х = СЧИТАТЬ_ГРАФУ(\"Сум\", -1)\nЗАП_ГРАФУ(1 = 2, \"Сум\", -1)", {"enabled Сум", "set enabled Сум НЕТ"}},
      {false, "ЗАП_ГРАФУ(12.5, \"Сум\", 3)", {"set text Сум 12.5"}},
      {true, "Х = СЧИТАТЬ_ГРАФУ(\"Сум\")\nЗАП_ГРАФУ(Х + \"!\", \"Сум\", 2)", {"view read Сум -1", "view write Сум 1 v!"}},
  };
  for (const Case& c : cases) {
    for (bool compile : {false, true}) {
      SCOPED_TRACE(std::string(c.program) + (compile ? " compiled" : " interpreted"));
      gView = c.view;
      // Cleared before each run, since the whole log is compared and calls of the other engine
      // would spoil it.
      gCalls.clear();
      EXPECT_TRUE(Run(c.program, compile)) << Messages();
      EXPECT_EQ(gCalls, c.calls);
    }
  }
}

// With no dialog hook set and no view running, reading still gives a text of length 0, and the
// focus statement comes back with an empty result.
TEST_F(FieldAccess, MissingFieldReadsEmpty) {
  TFieldAccessHooks none;
  SetDialogFieldHooks(none);
  EXPECT_EQ(Eval("ДЛИНА(СЧИТАТЬ_ГРАФУ(\"Нет\"))"), "0");
  EXPECT_EQ(Statement("ФОКУС", "(\"Нет\")"), "");
}

}  // namespace

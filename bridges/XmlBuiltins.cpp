// The XML built-ins of the blank language: each is one operation of the
// module run's XML session, with cursors as string values, 1-based positions
// turned 0-based, and the session's statuses turned into run-time errors.
#include "bridges/GeneralBuiltins.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "bridges/BuiltinArgs.h"
#include "core/FileUtils.h"
#include "core/Numbers.h"
#include "core/UiText.h"
#include "core/XmlSession.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ListObject.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

namespace bridges {

namespace {

using TArgs = TArgRecord;

// Handed to GetXmlSession as the function that makes a session. Its null result ends as the error
// that Session reports.
TBaseObj* MakeSession() { return TXmlSession::Create(); }

// The session of the run; nil after reporting that XML is not supported.
TXmlSession* Session(TModuleBase* m) {
  // A null module, missing resources and a session that could not be made all end in the same
  // message and a null return, so callers test only the pointer.
  TModuleResources* r = m ? GetModuleResources(m) : nullptr;
  auto* s = r ? static_cast<TXmlSession*>(r->GetXmlSession(MakeSession)) : nullptr;
  if (!s) ReportRunError(m, PStr(trw::UiText(15229)).b);
  return s;
}

// Replaces each "%s" in turn by a, b and c: "Node %s: %s" with "c1" and "x" gives "Node c1: x". A
// fourth "%s" and any other '%' are copied as they stand. Inserted text is not searched again, so
// a "%s" inside a cursor or name does no harm.
std::string Fill(uint16_t id, const PStr& a, const PStr& b = PStr(), const PStr& c = PStr()) {
  std::string pattern = trw::UiText(id), out;
  const PStr* args[] = {&a, &b, &c};
  int next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && next < 3) {
      out += args[next++]->View();
      // Skips the 's' as well, or it would be copied after the argument.
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// The message of the session's last error; known: the code is one of the table's.
std::string LastErrorText(TXmlSession& s, bool& known) {
  // One call fetches the code and its three texts; each case passes only those that its message
  // uses.
  PStr cursor, first, second;
  int32_t code = s.GetLastError(cursor, first, second);
  known = true;
  switch (code) {
    case 1: return Fill(15230, cursor, first);
    case 2: return Fill(15231, cursor, first);
    case 3: return Fill(15232, cursor, first);
    case 4: return Fill(15233, cursor);
    case 5: return Fill(15234, cursor, first);
    case 6: return Fill(15235, cursor);
    case 7: return Fill(15236, cursor, first);
    case 8: return Fill(15237, cursor, first, second);
    case 9: return Fill(15238, cursor, first, second);
    case 10: return Fill(15239, cursor, first, second);
    case 11: return Fill(15240, cursor);
    case 20: return Fill(15383, cursor, first);
  }
  // A code without a message of its own still gives a readable text with all three values, and
  // known = false lets Check add the status number.
  known = false;
  return "XML error (cursor: " + std::string(cursor.View()) + ", extra1: " + std::string(first.View()) +
         ", extra2: " + std::string(second.View()) + ")";
}

// Status 0 passes; any other is reported as a run-time error and fails.
bool Check(TModuleBase* m, TXmlSession& s, int32_t status) {
  if (status == 0) return true;
  // This status gives the same message as a missing session, without asking the session for its
  // last error.
  if (status == -1) {
    ReportRunError(m, PStr(trw::UiText(15229)).b);
    return false;
  }
  bool known = false;
  if (m && GetModuleResources(m)) {
    std::string text = LastErrorText(s, known);
    ReportRunError(m, PStr(text).b);
  }
  // Reached with known = false in two cases: the module has no resources, so nothing was reported
  // yet, or the code has no message of its own. Status 42 then adds "XML error #42".
  if (!known) ReportRunError(m, PStr("XML error #" + std::to_string(status)).b);
  return false;
}

// An empty answer without an error status: recorded, never raised.
void NoteLastError(TModuleBase* m, TXmlSession& s) {
  // The flag is required by LastErrorText but not used here: the text is recorded either way.
  bool known = false;
  NoteQuietError(m, LastErrorText(s, known));
}

// An empty name stays empty rather than being expanded to a path.
PStr Absolute(const PStr& name) { return name.Len() ? PStr(ExpandPath(name.View())) : PStr(); }

// A value written by XML_ЗАП_ТЕКСТ and XML_ЗАП_АТРИБУТ as its text.
bool ValueToXmlText(TModuleBase* m, const TArgs& a, int i, std::string& text) {
  // Text types and lists fill the text and return directly; numbers, dates, times and logicals go
  // through the short string s, which is copied at the end. Any other type raises an error and the
  // text must not be used.
  uint8_t t = a.types[i];
  const void* v = a.values[i];
  PStr s;
  switch (t) {
    case kTypeString:
    case kTypeDefinition:
    case kTypeRequisite: text = a.Text(i); return true;
    case kTypeNumber: FormatAmount(255, 255, 0, s, builtins::Num(v)); break;
    case kTypeDate:
    case kTypeLogical:
    case kTypeTime: TypedValueToText(v, t, s); break;
    case kTypeList: text = a.TextOrList(i, ""); return true;
    default:
      // The set names the types that the message offers, one bit per type code. Definitions and
      // requisites are accepted above but not listed.
      builtins::PossibleTypeRunError(m, (1u << kTypeNumber) | (1u << kTypeString) | (1u << kTypeDate) |
                                            (1u << kTypeLogical) | (1u << kTypeTime) | (1u << kTypeList));
      return false;
  }
  text = std::string(s.View());
  return true;
}

// For built-ins whose only argument is a string, passed bare; those with several use Rec. Mixing
// the two would misread the memory.
const PStr& Arg(void* args) { return *static_cast<const PStr*>(args); }  // group 2
const TArgs& Rec(void* args) { return *static_cast<const TArgs*>(args); }

// One session operation: the session of the run, the call, its status checked.
// Outputs stay empty unless the status is 0.
template <class F>
bool Do(TModuleBase* m, F&& operation) {
  TXmlSession* s = Session(m);
  // The operation is not run without a session. Check follows it at once, while the session's last
  // error still belongs to this call.
  return s && Check(m, *s, operation(*s));
}

// The common signature of the run functions. The bodies rely on the parameter names m, args and
// result, so these must not be renamed alone.
#define XML_RUN(name) bool name(TModuleBase* m, void* args, void* result, uint8_t*)

// A text result (a cursor, a name, a value): empty after a failure.
template <class F>
bool TextRun(TModuleBase* m, void* result, F&& operation) {
  PStr text;
  // The lambda binds the output variable, so that Do sees an operation that takes only the
  // session. The result is written even after a failure, so it never keeps an old value.
  bool ok = Do(m, [&](TXmlSession& s) { return operation(s, text); });
  SetStringResult(result, text.View());
  return ok;
}
// The same pattern for counts.
template <class F>
bool CountRun(TModuleBase* m, void* result, F&& operation) {
  int32_t n = 0;
  bool ok = Do(m, [&](TXmlSession& s) { return operation(s, n); });
  SetNumberResult(result, n);
  return ok;
}
// The same pattern for yes or no answers. A false with status 0 is an ordinary answer and is not
// recorded as an error, unlike in RunSaveFile.
template <class F>
bool FlagRun(TModuleBase* m, void* result, F&& operation) {
  bool flag = false;
  bool ok = Do(m, [&](TXmlSession& s) { return operation(s, flag); });
  SetLogicalResult(result, flag);
  return ok;
}

// A document opened or read: an empty cursor without an error status is
// recorded for last_error, never raised.
template <class F>
bool OpenRun(TModuleBase* m, void* result, F&& operation) {
  PStr cursor;
  // Kept from inside the lambda for NoteLastError. It is used only when ok is true, which means
  // that the lambda ran and set it.
  TXmlSession* session = nullptr;
  bool ok = Do(m, [&](TXmlSession& s) {
    session = &s;
    return operation(s, cursor);
  });
  if (ok && !cursor.Len()) NoteLastError(m, *session);
  SetStringResult(result, cursor.View());
  return ok;
}

// Only the file name is made absolute; the other three strings go on unchanged.
XML_RUN(RunCreateFile) {
  const TArgs& a = Rec(args);
  return TextRun(m, result, [&](TXmlSession& s, PStr& c) {
    return s.CreateFile(Absolute(a.Str(0)), a.Str(1), a.Str(2), a.Str(3), c);
  });
}

XML_RUN(RunOpenFile) {
  const TArgs& a = Rec(args);
  return OpenRun(m, result, [&](TXmlSession& s, PStr& c) { return s.OpenFile(Absolute(a.Str(0)), a.Str(1), c); });
}

// The session takes the file name last, though it is the second argument here. A save that answers
// false with status 0 is recorded quietly: the program goes on and gets false.
XML_RUN(RunSaveFile) {
  const TArgs& a = Rec(args);
  bool saved = false;
  TXmlSession* session = nullptr;
  bool ok = Do(m, [&](TXmlSession& s) {
    session = &s;
    return s.SaveFile(a.Str(0), a.Str(2), Absolute(a.Str(1)), saved);
  });
  if (ok && !saved) NoteLastError(m, *session);
  SetLogicalResult(result, saved);
  return ok;
}

XML_RUN(RunOpenString) {
  // Set before the list is fetched, because a missing list returns at once and the result must not
  // stay undefined.
  SetStringResult(result, "");
  const TArgs& a = Rec(args);
  TListObject* list = a.List(0);
  if (!list) return false;
  // The joined text is a C string owned here and freed by CStrDispose on every way out. It may be
  // null, which is opened as an empty string.
  std::unique_ptr<char, decltype(&CStrDispose)> text(list->JoinTextOrEmpty(""), &CStrDispose);
  return OpenRun(m, result,
                 [&](TXmlSession& s, PStr& c) { return s.OpenString(text ? text.get() : "", a.Str(1), c); });
}

XML_RUN(RunSaveToString) {
  SetLogicalResult(result, false);
  const TArgs& a = Rec(args);
  TListObject* list = a.List(1);
  if (!list) return false;
  HGLOBAL memory = nullptr;
  TXmlSession* session = nullptr;
  bool ok = Do(m, [&](TXmlSession& s) {
    session = &s;
    return s.SaveToString(a.Str(0), a.Str(2), memory);
  });
  // Takes over the global memory before the status is looked at, so it is freed on failure too. A
  // null handle is not passed to GlobalFree.
  std::unique_ptr<void, decltype(&GlobalFree)> owned(memory, &GlobalFree);
  if (!ok) return false;
  // Status 0 without memory means that nothing was produced: the error is recorded, the answer
  // stays false and the list keeps its old content.
  if (!memory) {
    NoteLastError(m, *session);
    return true;
  }
  // The list is cleared only now that there is text to replace its content. The locked pointer is
  // valid until GlobalUnlock, so AssignText has to come before it.
  list->Clear();
  list->AssignText(static_cast<const char*>(GlobalLock(memory)));
  GlobalUnlock(memory);
  SetLogicalResult(result, true);
  return true;
}

XML_RUN(RunGetAttr) {
  const TArgs& a = Rec(args);
  return TextRun(m, result, [&](TXmlSession& s, PStr& v) { return s.GetAttr(a.Str(0), a.Str(1), v); });
}
XML_RUN(RunHasAttr) {
  const TArgs& a = Rec(args);
  return FlagRun(m, result, [&](TXmlSession& s, bool& f) { return s.HasAttr(a.Str(0), a.Str(1), f); });
}
XML_RUN(RunAttrCount) {
  return CountRun(m, result, [&](TXmlSession& s, int32_t& n) { return s.AttrCount(Arg(args), n); });
}
// The program's position 1 is sent as 0. The range is not tested here, so 0 goes on as -1 and the
// session decides.
XML_RUN(RunAttrName) {
  const TArgs& a = Rec(args);
  return TextRun(m, result, [&](TXmlSession& s, PStr& v) { return s.AttrName(a.Str(0), a.Int(1) - 1, v); });
}
XML_RUN(RunText) {
  return TextRun(m, result, [&](TXmlSession& s, PStr& v) { return s.GetText(Arg(args), v); });
}
XML_RUN(RunNodeCount) {
  return CountRun(m, result, [&](TXmlSession& s, int32_t& n) { return s.GetNodeCount(Arg(args), n); });
}
XML_RUN(RunNodeName) {
  const TArgs& a = Rec(args);
  return TextRun(m, result, [&](TXmlSession& s, PStr& v) { return s.GetNodeName(a.Str(0), a.Int(1) - 1, v); });
}
XML_RUN(RunNewCursor) {
  return TextRun(m, result, [&](TXmlSession& s, PStr& v) { return s.CloneCursor(Arg(args), v); });
}
XML_RUN(RunFromFile) {
  const TArgs& a = Rec(args);
  return FlagRun(m, result, [&](TXmlSession& s, bool& f) {
    return s.LoadFromFile(a.Str(0), a.Str(1), Absolute(a.Str(2)), a.Str(3), f);
  });
}
// The mirror of RunFromFile with the same argument order; the path is the third argument.
XML_RUN(RunToFile) {
  const TArgs& a = Rec(args);
  return FlagRun(m, result, [&](TXmlSession& s, bool& f) {
    return s.StoreToFile(a.Str(0), a.Str(1), Absolute(a.Str(2)), a.Str(3), f);
  });
}

//--- XML_ПЕРЕЙТИ: a keyword (code 1-8) or an expression (by name or position)

struct TMoveArgs {
  // InterpretMove and LoadMove fill this record and RunMove reads it. A code of 1 to 8 is a
  // keyword, and then type and value are unused; with code 0 they hold the expression.
  PStr cursor;
  uint8_t code = 0;
  uint8_t type = 0;
  // Room for the longest short string, a length byte and 255 characters. The alignment lets a
  // number be read in place.
  alignas(16) unsigned char value[256] = {};
};

// The eight words have consecutive ids, and the code is the distance plus 1: 17374 gives 1 and
// 17381 gives 8.
constexpr uint16_t kFirstMoveWord = 17374;  // КОРЕНЬ .. ТЕСТ

// Returns 0 when no keyword follows, which sends the caller on to an expression. Interpreter and
// compiler share it, so both give a word the same code.
uint8_t ReadMoveWord(TFormulaModule* m) {
  for (uint8_t k = 0; k < 8; ++k)
    if (TryKeyword(m, uint16_t(kFirstMoveWord + k))) return uint8_t(k + 1);
  return 0;
}

// Type 0 is let through as well. LoadMove tests the real type again at run time.
bool MoveTypeOk(uint8_t t) {
  return t == 0 || t == kTypeNumber || t == kTypeString || t == kTypeDefinition || t == kTypeRequisite;
}
// The types named in the error message; fewer than MoveTypeOk accepts.
constexpr TTypeSet kMoveTypes = (1u << kTypeNumber) | (1u << kTypeString);

// Reads the arguments straight from the program text, evaluating as it goes: a cursor, a comma,
// then a keyword or an expression. Each step stops at the first failure.
bool InterpretMove(TModuleBase* context, void* args) {
  auto& a = *static_cast<TMoveArgs*>(args);
  TFormulaModule* m = builtins::TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, a.cursor.b, kTypeString) || !ExpectChar(m, ','))
    return false;
  a.code = ReadMoveWord(m);
  if (!a.code) {
    if (!EvalArg(m, a.value, a.type)) return false;
    if (!MoveTypeOk(a.type)) {
      ReportPossibleType(m, kMoveTypes);
      return false;
    }
  }
  return ExpectChar(m, ')');
}
// Writes the cursor expression, one byte with the keyword code and, only when that byte is 0, a
// second expression. LoadMove reads exactly this order, so the two must change together.
bool CompileMove(TFormulaCompiler* c, TCompileBuffer* b) {
  if (!ExpectChar(c, '(') || !builtins::CompileTextExpr(c, b) || !ExpectChar(c, ',')) return false;
  uint8_t code = ReadMoveWord(c);
  if (!b->AppendByte(code)) return false;
  if (!code) {
    uint8_t t = 0;
    if (!CompileExpr(c, b, t)) return false;
    if (!MoveTypeOk(t)) {
      ReportPossibleType(c, kMoveTypes);
      return false;
    }
  }
  return ExpectChar(c, ')');
}
// Counterpart of CompileMove: the cursor, the code byte, then a value of any type when the byte is
// 0.
bool LoadMove(TModuleBase* context, void* args) {
  auto& a = *static_cast<TMoveArgs*>(args);
  if (!builtins::LoadValue(context, a.cursor.b, 256, kTypeString)) return false;
  const uint8_t* code = TakeCode(context, 1);
  if (!code) return false;
  a.code = *code;
  if (a.code) return true;
  if (!builtins::LoadAny(context, a.value, a.type)) return false;
  // Repeats the test made when compiling, since the type of a value may be known only now.
  if (MoveTypeOk(a.type)) return true;
  builtins::PossibleTypeRunError(context, kMoveTypes);
  return false;
}

XML_RUN(RunMove) {
  const auto& a = *static_cast<const TMoveArgs*>(args);
  int32_t code = a.code, position = -1;
  PStr name;
  // An expression becomes a move by position or by name, depending on its type. The number 3 gives
  // position 2; text is copied with its length byte. For a keyword the name stays empty and the
  // position -1.
  if (!code) {
    if (a.type == kTypeNumber) {
      code = TXmlSession::kMoveByPos;
      position = builtins::WholeNumber32(builtins::Num(a.value)) - 1;
    } else {
      code = TXmlSession::kMoveByName;
      memcpy(name.b, a.value, size_t(a.value[0]) + 1);
    }
  }
  return FlagRun(m, result, [&](TXmlSession& s, bool& f) { return s.Move(a.cursor, code, name, position, f); });
}

//--- Statements

XML_RUN(RunCloseFile) {
  return Do(m, [&](TXmlSession& s) { return s.CloseFile(Arg(args)); });
}
XML_RUN(RunRemoveNode) {
  return Do(m, [&](TXmlSession& s) { return s.RemoveNode(Arg(args)); });
}
XML_RUN(RunRemoveAttr) {
  const TArgs& a = Rec(args);
  return Do(m, [&](TXmlSession& s) { return s.RemoveAttr(a.Str(0), a.Str(1)); });
}
XML_RUN(RunPutAttr) {
  const TArgs& a = Rec(args);
  std::string text;
  // The value is turned into text first; if its type does not fit, the error is already reported
  // and the session is not touched.
  return ValueToXmlText(m, a, 2, text) &&
         Do(m, [&](TXmlSession& s) { return s.PutAttr(a.Str(0), a.Str(1), text.c_str()); });
}
XML_RUN(RunPutText) {
  const TArgs& a = Rec(args);
  std::string text;
  return ValueToXmlText(m, a, 1, text) && Do(m, [&](TXmlSession& s) { return s.PutText(a.Str(0), text.c_str()); });
}
// The position is again lowered by one, as in RunCopyNodes.
XML_RUN(RunInsertNode) {
  const TArgs& a = Rec(args);
  return Do(m, [&](TXmlSession& s) { return s.InsertNode(a.Str(0), a.Str(1), a.Int(2) - 1); });
}
XML_RUN(RunCopyNodes) {
  const TArgs& a = Rec(args);
  return Do(m, [&](TXmlSession& s) { return s.CopyNodes(a.Str(0), a.Str(1), a.Int(2) - 1); });
}

// One entry for each argument after the "[" in a signature; null marks an argument without a
// version, as for the first of the two in "s[ss".
const char* const kSince1011[] = {"1.011"};
const char* const kSince1012[] = {nullptr, "1.012"};

// Group 114 cannot be written as a signature, because its second argument may be a keyword. It
// brings its own interpret, compile and load functions and the size of the record they share.
bool RegisterXmlGroups() {
  return RegisterSignatureGroup(109, "sss[s", kSince1011) && RegisterSignatureGroup(139, "s[s", kSince1011) &&
         RegisterSignatureGroup(110, "s[ss", kSince1012) && RegisterSignatureGroup(153, "l[s") &&
         RegisterSignatureGroup(154, "sl[s") && RegisterSignatureGroup(111, "ss") &&
         RegisterSignatureGroup(135, "sn") && RegisterSignatureGroup(116, "s[n") &&
         RegisterSignatureGroup(129, "ssss") && RegisterSignatureGroup(112, "ssa") &&
         RegisterSignatureGroup(113, "sa") && RegisterSignatureGroup(115, "ss[n") &&
         RegisterSignatureGroup(136, "ss[n") &&
         RegisterArgGroup(114, InterpretMove, CompileMove, LoadMove, sizeof(TMoveArgs));
}

}  // namespace

// Rows that start with 0 set a result; those with 1 are statements, which only succeed or fail.
void InstallXmlBuiltins() {
  static const TRunRow rows[] = {
      {0, 184, RunCreateFile}, {0, 185, RunOpenFile},   {0, 186, RunSaveFile},   {0, 229, RunOpenString},
      {0, 230, RunSaveToString}, {0, 187, RunGetAttr},  {0, 189, RunHasAttr},    {0, 217, RunAttrCount},
      {0, 218, RunAttrName},   {0, 190, RunText},       {0, 191, RunMove},       {0, 192, RunNodeCount},
      {0, 193, RunNodeName},   {0, 194, RunNewCursor},  {0, 210, RunFromFile},   {0, 211, RunToFile},
      {1, 66, RunCloseFile},   {1, 67, RunPutAttr},     {1, 68, RunPutText},     {1, 69, RunInsertNode},
      {1, 70, RunRemoveNode},  {1, 75, RunRemoveAttr},  {1, 76, RunCopyNodes},
  };
  AddLateRows(rows, RegisterXmlGroups);
}

}  // namespace bridges

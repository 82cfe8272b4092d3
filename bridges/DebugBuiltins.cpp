// Debug and trace output of programs: ОТЛАДКА with its prefix marks that
// choose the destinations, ФАЙЛ_ОТЛАДКИ and ФАЙЛ_ТРАССИРОВКИ.
#include "bridges/GeneralBuiltins.h"

#include <cstring>
#include <memory>
#include <string>

#include "bridges/BuiltinArgs.h"
#include "core/FileUtils.h"
#include "core/UiText.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"

namespace bridges {

namespace {

enum : uint16_t {
  kToFile = 0x1, kToPane = 0x2, kFileGiven = 0x4, kStamped = 0x8, kDeep = 0x10, kTimeFirst = 0x20,
};

struct TDebugArgs {
  uint16_t flags = 0;
  PStr file;
  uint8_t index = 0;  // "&": the listing of an index variable
  uint8_t type = 0;
  alignas(16) unsigned char value[256] = {};
  char* listing = nullptr;  // of the index variable, taken as the code is read; the run frees it
};

// The marks in their order: "%", "<" ["<"] ["[" file "]"], ">", "^"; the file
// expression is read by the caller's engine.
template <class M, class F>
bool ReadMarks(M* m, uint16_t& flags, F&& readFile) {
  if (TryChar(m, '%')) flags |= kTimeFirst;
  if (TryChar(m, '<')) {
    flags |= kToFile;
    if (TryChar(m, '<')) flags |= kStamped;
    if (TryChar(m, '[')) {
      flags |= kFileGiven;
      if (!readFile() || !ExpectChar(m, ']')) return false;
    }
  }
  if (TryChar(m, '>')) flags |= kToPane;
  return true;
}

bool InterpretDebug(TModuleBase* context, void* args) {
  auto& a = *static_cast<TDebugArgs*>(args);
  TFormulaModule* m = builtins::TextModule(context);
  if (!m || !ExpectChar(m, '(')) return false;
  if (!ReadMarks(m, a.flags, [&] { return EvalArgOfType(m, a.file.b, kTypeString); })) return false;
  if (TryChar(m, '&')) {
    ReportRunError(m, PStr(trw::UiText(22302)).b);
    return false;
  }
  if (TryChar(m, '^')) a.flags |= kDeep;
  return EvalArg(m, a.value, a.type) && ExpectChar(m, ')');
}

bool CompileDebug(TFormulaCompiler* c, TCompileBuffer* b) {
  if (!ExpectChar(c, '(')) return false;
  uint16_t flags = 0;
  int32_t flagsAt = b->Size();
  if (!b->AppendU16(0)) return false;
  if (!ReadMarks(c, flags, [&] { return builtins::CompileTextExpr(c, b); })) return false;
  if (TryChar(c, '^')) flags |= kDeep;
  memcpy(b->Data() + flagsAt, &flags, 2);
  bool index = TryChar(c, '&');
  if (!b->AppendByte(index ? 1 : 0)) return false;
  uint8_t t = 0;
  if (index ? !CompileIndexVarPrefix(c, b) : !CompileExpr(c, b, t)) return false;
  return ExpectChar(c, ')');
}

bool LoadDebug(TModuleBase* context, void* args) {
  auto& a = *static_cast<TDebugArgs*>(args);
  PStr version;
  GetCodeVersion(context, version);
  if (version.View() >= std::string_view("1.017")) {
    const uint8_t* p = TakeCode(context, 2);
    if (!p) return false;
    memcpy(&a.flags, p, 2);
    if ((a.flags & kFileGiven) && !builtins::LoadValue(context, a.file.b, 256, kTypeString)) return false;
  }
  if (version.View() >= std::string_view("1.013")) {
    const uint8_t* p = TakeCode(context, 1);
    if (!p) return false;
    a.index = *p;
  }
  if (a.index) {
    a.listing = IndexVarDump(context);
    return true;
  }
  return builtins::LoadAny(context, a.value, a.type);
}

// A name of the debug or trace file: "log" when it has no extension, made absolute.
std::string LogFileName(std::string_view name) {
  std::string n(name);
  if (!HasExtension(n)) n += ".log";
  return ExpandPath(n);
}

std::string WithoutTrailingLineFeeds(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

bool RunDebug(TModuleBase* m, void* args, void*, uint8_t*) {
  auto& a = *static_cast<TDebugArgs*>(args);
  std::unique_ptr<char, decltype(&CStrDispose)> listing(a.listing, &CStrDispose);
  a.listing = nullptr;
  std::string file = (a.flags & kFileGiven) && a.file.Len() ? LogFileName(a.file.View()) : std::string();
  const char* target = file.empty() ? nullptr : file.c_str();
  uint16_t flags = a.flags & (kToFile | kToPane | kStamped | kTimeFirst);
  if (a.index) {
    if (listing) DebugPrintText(m, WithoutTrailingLineFeeds(listing.get()).c_str(), flags, target);
    return true;
  }
  PStr text;
  TFormulaObject* object = nullptr;
  if (a.type == kTypeString || a.type == kTypeDefinition || a.type == kTypeRequisite) {
    memcpy(text.b, a.value, size_t(a.value[0]) + 1);
  } else if (a.type >= kTypeFirstObject && a.type <= kTypeLastObject) {
    TypeNameOf(a.type, text);
    memcpy(&object, a.value, sizeof object);
  } else {
    TypedValueToText(a.value, a.type, text);
  }
  DebugPrintText(m, std::string(text.View()).c_str(), flags, target);
  if (object) {
    std::unique_ptr<char, decltype(&CStrDispose)> fields(object->DumpText(a.flags & kDeep), &CStrDispose);
    if (fields) DebugPrintText(m, WithoutTrailingLineFeeds(fields.get()).c_str(), flags & ~kTimeFirst, target);
  }
  return true;
}

bool RunDebugFile(TModuleBase*, void* args, void*, uint8_t*) {
  const PStr& name = *static_cast<const PStr*>(args);
  SetDebugLogFile(name.Len() ? LogFileName(name.View()) : std::string());
  return true;
}

bool RunTraceFile(TModuleBase*, void* args, void*, uint8_t*) {
  const PStr& name = *static_cast<const PStr*>(args);
  if (!name.Len()) CloseProgramTraceFile();
  else OpenProgramTraceFile(LogFileName(name.View()));
  return true;
}

bool RegisterDebugGroup() { return RegisterArgGroup(89, InterpretDebug, CompileDebug, LoadDebug, sizeof(TDebugArgs)); }

}  // namespace

void InstallDebugBuiltins() {
  static const TRunRow rows[] = {{1, 56, RunDebug}, {1, 62, RunDebugFile}, {1, 74, RunTraceFile}};
  AddLateRows(rows, RegisterDebugGroup);
}

}  // namespace bridges

// The single-value argument groups (one number, string, date or time in
// parentheses), the readers every group shares, and the registration of the
// groups whose routines are built.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Numbers.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/builtins/AccountLang.h"
#include "formula/builtins/AztecCode.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ChartData.h"
#include "formula/builtins/ColumnSets.h"
#include "formula/builtins/DbObject.h"
#include "formula/builtins/FileBuiltins.h"
#include "formula/builtins/FileObject.h"
#include "formula/builtins/IndicatorCommand.h"
#include "formula/builtins/ListObject.h"
#include "formula/builtins/ProgramDb.h"
#include "formula/builtins/SqlObject.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

namespace builtins {

// Supplies the readers, converters and error reports that argument groups share, and builds the
// groups that hold a single value. A group works as three routines: one evaluates arguments
// straight from formula text, one compiles them, and one evaluates the compiled arguments; the
// first and the last must fill the same record layout. The routines pass failure on as false, so a
// chain of calls stops at the first argument that fails. RegisterBuiltGroups then files these
// groups and those of the other families under their numbers.
bool WholeNumber(long double x, int64_t& n) { return RoundToInt64(x, n); }

// Goes through 64 bits first: 3000000000 fits there and is then clamped to 2147483647. An infinity
// or a value beyond 64 bits gets the limit on its own side.
int32_t WholeNumber32(long double x) {
  int64_t n = 0;
  // NaN compares false with 0, so without its own test it would come out as INT32_MAX.
  if (!WholeNumber(x, n)) return std::isnan(x) ? 0 : x < 0 ? INT32_MIN : INT32_MAX;
  return n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : int32_t(n);
}

void RunError(TModuleBase* module, const char* text1251) { ReportRunErrorText(module, text1251); }

void FloatError(TModuleBase* module) { RunError(module, "Ошибка арифметики с плавающей точкой"_ru); }

void ExpectedTypesText(uint32_t typeSet, PStr& text) {
  PStr types;
  PStrFromResId(22086, text);
  TypeSetText(typeSet, types);
  AppendChars(text, " ");
  PStrAppendMax(text, 255, types);
}

void ExpectedTypesError(TModuleBase* module, uint32_t typeSet) {
  PStr text;
  ExpectedTypesText(typeSet, text);
  ReportRunError(module, text);
}

void PossibleTypeRunError(TModuleBase* module, uint32_t typeSet) {
  PStr text, names;
  PStrFromResId(14621, text);
  AppendChars(text, " - ");
  TypeSetText(typeSet, names);
  PStrAppendMax(text, 255, names);
  ReportRunError(module, text);
}

// Definitions and requisites pass as well as strings, and so does type 0, where there is nothing
// to test yet. For another type the report names string alone as the possible type.
bool CompileTextExpr(TFormulaCompiler* c, TCompileBuffer* b) {
  uint8_t t = 0;
  if (!CompileExpr(c, b, t)) return false;
  if (t == 0 || t == kTypeString || t == kTypeDefinition || t == kTypeRequisite) return true;
  ReportPossibleType(c, TTypeSet(1) << kTypeString);
  return false;
}

// The cast gives nil for a nil context too, so interpret routines test the result once, before
// they read any text.
TFormulaModule* TextModule(TModuleBase* context) { return dynamic_cast<TFormulaModule*>(context); }

bool LoadAny(TModuleBase* module, void* field256, uint8_t& type) {
  return EvalCodeArg(module, field256, type);
}

// Evaluation goes to the local buffer, so on failure the field keeps what it had.
bool LoadValue(TModuleBase* module, void* field, int size, uint8_t type) {
  // Through a whole value buffer: the field may be smaller than what is read.
  // The field gets the value's bytes and zeros after them.
  alignas(16) unsigned char v[256];
  if (type == 0) {
    if (!EvalCodeArg(module, v, type)) return false;
  } else if (!EvalCodeArgOfType(module, v, type)) {
    return false;
  }
  // The smaller size wins: a 4-byte value in a 10-byte field is followed by 6 zeros, and a value
  // longer than the field is cut.
  size_t n = std::min<size_t>(ValueDataSize(type, v), size_t(size));
  memcpy(field, v, n);
  memset(static_cast<unsigned char*>(field) + n, 0, size_t(size) - n);
  return true;
}

bool LoadNumber(TModuleBase* module, long double& x) {
  unsigned char v[10] = {};
  if (!LoadValue(module, v, 10, kTypeNumber)) return false;
  x = Num(v);
  return true;
}

bool LoadByte(TModuleBase* module, uint8_t& byte) {
  long double x = 0;
  return LoadNumber(module, x) && CheckByteValue(module, byte, x);
}

// Ends in the same CheckByteValue as LoadByte, so interpreted and compiled code accept the same
// bytes.
bool EvalByte(TFormulaModule* module, uint8_t& byte) {
  unsigned char v[10] = {};
  return EvalNumberArg(module, v) && CheckByteValue(module, byte, Num(v));
}

bool EmitNumber(TFormulaCompiler* c, TCompileBuffer* b, long double x) {
  unsigned char v[10] = {};
  SetNum(v, x);
  return EmitConstant(c, b, v, kTypeNumber);
}

}  // namespace builtins

using namespace builtins;

namespace {

//--- One value in parentheses: the record is the value itself.

template <uint8_t T>
bool InterpretOne(TModuleBase* context, void* args) {
  TFormulaModule* m = TextModule(context);
  if (!m || !ExpectChar(m, '(')) return false;
  bool ok;
  // Numbers and dates have readers of their own; a date comes back as a 16-bit day and takes two
  // bytes of the record.
  if (T == kTypeNumber) {
    ok = EvalNumberArg(m, args);
  } else if (T == kTypeDate) {
    uint16_t d = 0;
    ok = EvalDateArg(m, d);
    memcpy(args, &d, 2);
  } else {
    // Other types are read into a full-size buffer, because the record may be smaller than 256
    // bytes.
    unsigned char v[256] = {};
    ok = EvalArgOfType(m, v, T);
    // Copies exactly the size RegisterOne declares; a longer copy would run past the record.
    memcpy(args, v, T == kTypeString ? 256 : size_t(TypedDataSize(T)));
  }
  return ok && ExpectChar(m, ')');
}

template <uint8_t T>
bool CompileOne(TFormulaCompiler* c, TCompileBuffer* b) {
  return ExpectChar(c, '(') && CompileExprOfType(c, b, T) && ExpectChar(c, ')');
}

// Reads back the one value CompileOne emitted. The size has to agree with RegisterOne and with the
// copy in InterpretOne.
template <uint8_t T>
bool LoadOne(TModuleBase* context, void* args) {
  return LoadValue(context, args, T == kTypeString ? 256 : TypedDataSize(T), T);
}

template <uint8_t T>
bool RegisterOne(int number) {
  return RegisterArgGroup(number, InterpretOne<T>, CompileOne<T>, LoadOne<T>,
                          uint16_t(T == kTypeString ? 256 : TypedDataSize(T)));
}

}  // namespace

// The chain stops at the first registration that fails, and the groups after it are then not
// registered.
bool builtins::RegisterBuiltGroups() {
  return RegisterChartData() &&
         RegisterOne<kTypeNumber>(1) && RegisterOne<kTypeString>(2) && RegisterOne<kTypeDate>(3) &&
         RegisterOne<kTypeTime>(67) && RegisterNumberTextGroups() && RegisterDateTimeGroups() &&
         RegisterAccountGroups() && RegisterInputGroups() && RegisterFieldAccessGroups() && RegisterPageOutputGroups() && RegisterListGroups() &&
         RegisterRunControlGroups() && RegisterFileGroups() && RegisterFileObject() &&
         RegisterSqlObject() && RegisterProgramDbGroups() && RegisterDbEditGroups() &&
         RegisterColumnSetGroups() && RegisterServerGroups() && RegisterDbObject() && RegisterIndicatorGroup() &&
         RegisterOfficeGroups() && RegisterAztecCodeGroup();
}

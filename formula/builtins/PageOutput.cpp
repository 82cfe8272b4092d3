/*
 * Implements the built-ins that place fields, frames, pictures, buttons and page breaks on a page,
 * insert, delete and copy lines, and measure text. Each argument group has one struct and three
 * handlers: one evaluates source text into it, one compiles the arguments, and one loads the
 * compiled arguments into it, so the compiling and loading orders must agree. The run routines
 * then convert and limit the numbers and call the page through a shared table of hooks, which
 * SetPageHooks has to fill beforehand. With a hook missing, some routines quietly succeed and
 * others fail.
 */
#include "formula/builtins/PageOutput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/FileUtils.h"
#include "core/Text1251.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/FieldAccess.h"
#include "formula/builtins/FontObject.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/Module.h"

using namespace builtins;

namespace {

using M = TFormulaModule;
using C = TFormulaCompiler;
using B = TCompileBuffer;

// One table serves all runs. The routines here test a hook before calling it, so single hooks may
// be left empty.
TPageHooks gHooks;

// Turns a type code into its bit in a set of types: code 3 gives 8. The sets name the types an
// error message offers.
constexpr TTypeSet Bit(uint8_t t) { return TTypeSet(1) << t; }

// Numbers stay in the language's 10-byte form until a run routine converts them. Several structs
// declare TNum members side by side and the handlers fill them through a pointer to the first, so
// such members must stay adjacent and in argument order.
struct TNum {
  unsigned char v[10];
};
int32_t Whole(const TNum& n) { return WholeNumber32(Num(n.v)); }

// An argument whose type decides its place, compiled aside until that is known.
struct TAside {
  // Owned by this struct. The compilers hand a buffer over by swapping the pointers, which leaves
  // each buffer with one owner to delete it.
  TCompileBuffer* code = nullptr;
  uint8_t type = 0;
  ~TAside() { delete code; }
};
bool CompileAside(C* c, TAside& a) {
  // Earlier code is freed first and the pointer cleared, so a failure to make the new buffer
  // leaves nothing to be deleted twice.
  delete a.code, a.code = nullptr;
  a.type = 0;
  return NewCompileBuffer(256, a.code) && CompileExpr(c, a.code, a.type);
}

// kTypeNone is let through too. For group 40 the decision then falls to TakeBoldOrFont, which sees
// the type of the loaded value and accepts just a logical or a font.
bool IsBoldOrFont(uint8_t type) { return type == kTypeLogical || type == kTypeFont || type == kTypeNone; }

// On failure flag keeps its old value.
bool TakeFlag(TModuleBase* m, uint8_t& flag) {
  const uint8_t* p = TakeCode(m, 1);
  if (!p) return false;
  flag = *p;
  return true;
}

// Code of version 1.010 on holds the presence bytes of the later arguments.
bool HasPresenceBytes(TModuleBase* m) {
  PStr version;
  GetCodeVersion(m, version);
  // The comparison goes by characters, not by numeric value: "1.009" sorts below "1.010" and
  // counts as old, while "1.9" would count as new.
  return !(version.View() < std::string_view("1.010"));
}

// With first set, the first number has no comma before it; otherwise each number must follow one.
// A count of 4 with first set reads "1,2,3,4", and a count of 3 without it reads ",1,2,3".
bool EvalNumbers(M* m, TNum* n, int count, bool first) {
  for (int i = 0; i < count; ++i)
    if (((i || !first) && !ExpectChar(m, ',')) || !EvalNumberArg(m, n[i].v)) return false;
  return true;
}
// Takes the commas by the same rule as EvalNumbers, so source that can be interpreted has the same
// shape as source that can be compiled.
bool CompileNumbers(C* c, B* b, int count, bool first) {
  for (int i = 0; i < count; ++i)
    if (((i || !first) && !ExpectChar(c, ',')) || !CompileExprOfType(c, b, kTypeNumber)) return false;
  return true;
}
// Has no first parameter, since the commas were dealt with when the code was compiled.
bool LoadNumbers(TModuleBase* m, TNum* n, int count) {
  for (int i = 0; i < count; ++i)
    if (!LoadValue(m, n[i].v, 10, kTypeNumber)) return false;
  return true;
}

//--- 39: "(" line [ "," count ] ")"; 41: four numbers [ "," line width ]: an
// absent last number is 1.

template <int N>
struct TNumbersArgs {
  // N includes the optional last number.
  TNum n[N];
};
template <int N>
bool InterpretNumbersOpt(TModuleBase* context, void* args) {
  auto& a = *static_cast<TNumbersArgs<N>*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalNumbers(m, a.n, N - 1, true)) return false;
  // The default goes in before the comma is tried; a given argument then overwrites it.
  SetNum(a.n[N - 1].v, 1);
  if (TryChar(m, ',') && !EvalNumberArg(m, a.n[N - 1].v)) return false;
  return ExpectChar(m, ')');
}
template <int N>
bool CompileNumbersOpt(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileNumbers(c, b, N - 1, true)) return false;
  // An absent number is compiled as the constant 1, so the loader can read N numbers whatever the
  // source held and needs no presence byte.
  bool ok = TryChar(c, ',') ? CompileExprOfType(c, b, kTypeNumber) : EmitNumber(c, b, 1);
  return ok && ExpectChar(c, ')');
}
template <int N>
bool LoadNumbersOpt(TModuleBase* context, void* args) {
  return LoadNumbers(context, static_cast<TNumbersArgs<N>*>(args)->n, N);
}

//--- 40: "(" column "," row "," value [ "," width [ "," decimals ] ] [ "," bold-or-font ] ")"

struct TOutputArgs {
  TNum column, row;
  unsigned char value[256];
  uint8_t type;
  // Loaded as a pair starting at width, so the two must stay together in this order.
  TNum width, decimals;
  unsigned char boldOrFont[256];
  uint8_t boldOrFontType;
};

bool InterpretOutput(TModuleBase* context, void* args) {
  auto& a = *static_cast<TOutputArgs*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalNumberArg(m, a.column.v) || !ExpectChar(m, ',') ||
      !EvalNumberArg(m, a.row.v) || !ExpectChar(m, ',') || !EvalArg(m, a.value, a.type))
    return false;
  // 255 marks a width or decimals the program left out; CompileOutput emits the same value.
  SetNum(a.width.v, 255);
  SetNum(a.decimals.v, 255);
  SetLogical(a.boldOrFont, false);
  a.boldOrFontType = kTypeLogical;
  int numbers = 0;
  bool last = false;
  // The optional arguments are told apart by type: at most two numbers, then a logical or a font
  // that ends the list. In (1, 2, x, 10, flag) with a logical flag, 10 becomes the width, decimals
  // stays 255 and flag goes to boldOrFont.
  while (!last && TryChar(m, ',')) {
    unsigned char v[256] = {};
    uint8_t t = 0;
    if (!EvalArg(m, v, t)) return false;
    if (t == kTypeNumber && numbers < 2) {
      // The increment picks the place: the first number sees 0 and goes to width, the second sees
      // 1 and goes to decimals.
      memcpy(numbers++ ? a.decimals.v : a.width.v, v, 10);
    } else if (t == kTypeLogical || t == kTypeFont) {
      memcpy(a.boldOrFont, v, 256);
      a.boldOrFontType = t;
      last = true;
    } else {
      // A number is offered in the message just as long as one of its two places is free.
      ReportPossibleType(context, (numbers < 2 ? Bit(kTypeNumber) : 0) | Bit(kTypeLogical) | Bit(kTypeFont));
      return false;
    }
  }
  return ExpectChar(m, ')');
}

bool CompileOutput(C* c, B* b) {
  uint8_t type = 0;
  if (!ExpectChar(c, '(') || !CompileNumbers(c, b, 2, true) || !ExpectChar(c, ',') || !CompileExpr(c, b, type))
    return false;
  // The place of an optional argument is known only after its type, so each is compiled aside and
  // appended once the whole list has been read. The code then has a fixed order of width, decimals
  // and bold-or-font, with constants for what is absent, and LoadOutput can read it without
  // presence bytes.
  TAside numbers[2], last;
  int count = 0;
  bool hasLast = false;
  while (!hasLast && TryChar(c, ',')) {
    TAside a;
    if (!CompileAside(c, a)) return false;
    if (a.type == kTypeNumber && count < 2) {
      // The swap takes over the new buffer and leaves a with the slot's null pointer, so the end
      // of the loop body frees nothing that is still needed.
      std::swap(numbers[count++].code, a.code);
    } else if (IsBoldOrFont(a.type)) {
      std::swap(last.code, a.code);
      hasLast = true;
    } else {
      ReportPossibleType(c, (count < 2 ? Bit(kTypeNumber) : 0) | Bit(kTypeLogical) | Bit(kTypeFont));
      return false;
    }
  }
  if (!ExpectChar(c, ')')) return false;
  // With one number given, the first pass appends its code and the second emits 255.
  for (int i = 0; i < 2; ++i)
    if (!(i < count ? numbers[i].code->AppendTo(b) : EmitNumber(c, b, 255))) return false;
  // A false logical stands for an absent last argument and leaves both bold and font unset.
  uint8_t no = 0;
  return hasLast ? last.code->AppendTo(b) : EmitConstant(c, b, &no, kTypeLogical);
}

bool LoadOutput(TModuleBase* context, void* args) {
  auto& a = *static_cast<TOutputArgs*>(args);
  return LoadNumbers(context, &a.column, 2) && LoadAny(context, a.value, a.type) &&
         LoadNumbers(context, &a.width, 2) && LoadAny(context, a.boldOrFont, a.boldOrFontType);
}

//--- 77: "(" column "," row "," width "," height "," value "," format width ","
// decimals "," angle [ "," options ] [ "," bold-or-font ] ")"

struct TFormattedArgs {
  TNum column, row, width, height;
  unsigned char value[256];
  uint8_t type;
  // These three are filled as one run from formatWidth, as the four from column are.
  TNum formatWidth, decimals, angle;
  uint8_t flags;  // 4 options, 2 bold, 1 font
  unsigned char options[256];
  // Its type is not stored beside it; bits 1 and 2 of flags tell a font from a logical.
  unsigned char boldOrFont[256];
};

// Any type but a font is recorded as bit 2. The constant true lets the loader chain the call after
// LoadAny.
bool PutLast(TFormattedArgs& a, const unsigned char* v, uint8_t t) {
  memcpy(a.boldOrFont, v, 256);
  a.flags |= t == kTypeFont ? 1 : 2;
  return true;
}

bool InterpretFormatted(TModuleBase* context, void* args) {
  auto& a = *static_cast<TFormattedArgs*>(args);
  M* m = TextModule(context);
  a.flags = 0;
  if (!m || !ExpectChar(m, '(') || !EvalNumbers(m, &a.column, 4, true) || !ExpectChar(m, ',') ||
      !EvalArg(m, a.value, a.type) || !EvalNumbers(m, &a.formatWidth, 3, false))
    return false;
  // A stored logical or font sets one of the low bits and ends the list. Options are accepted only
  // while flags is still 0, so they can be given once and must come before the bold-or-font
  // argument.
  while (!(a.flags & 3) && TryChar(m, ',')) {
    unsigned char v[256] = {};
    uint8_t t = 0;
    if (!EvalArg(m, v, t)) return false;
    if (IsStringKind(t) && !a.flags) {
      memcpy(a.options, v, 256);
      a.flags |= 4;
    } else if (t == kTypeLogical || t == kTypeFont) {
      PutLast(a, v, t);
    } else {
      ReportPossibleType(context, (a.flags ? 0 : Bit(kTypeString)) | Bit(kTypeLogical) | Bit(kTypeFont));
      return false;
    }
  }
  return ExpectChar(m, ')');
}

bool CompileFormatted(C* c, B* b) {
  uint8_t type = 0;
  if (!ExpectChar(c, '(') || !CompileNumbers(c, b, 4, true) || !ExpectChar(c, ',') || !CompileExpr(c, b, type) ||
      !CompileNumbers(c, b, 3, false))
    return false;
  TAside options, last;
  uint8_t flags = 0;
  // Sorts the optional arguments by the same rules as InterpretFormatted, but keeps their code
  // aside because the flags byte has to be written ahead of it.
  while (!(flags & 3) && TryChar(c, ',')) {
    TAside a;
    if (!CompileAside(c, a)) return false;
    if (IsStringKind(a.type) && !flags) {
      std::swap(options.code, a.code);
      flags |= 4;
    } else if (IsBoldOrFont(a.type)) {
      // An expression of type kTypeNone is marked 2, like a logical. That is provisional: on
      // loading, PutLast sets the bit from the type actually found.
      flags |= a.type == kTypeFont ? 1 : 2;
      std::swap(last.code, a.code);
    } else {
      ReportPossibleType(c, (flags ? 0 : Bit(kTypeString)) | Bit(kTypeLogical) | Bit(kTypeFont));
      return false;
    }
  }
  // The flags byte goes first so that the loader knows which expressions follow. Options together
  // with a font give 4 + 1 = 5, then the code of the options and that of the font.
  if (!ExpectChar(c, ')') || !b->AppendByte(flags)) return false;
  return (!(flags & 4) || options.code->AppendTo(b)) && (!(flags & 3) || last.code->AppendTo(b));
}

bool LoadFormatted(TModuleBase* context, void* args) {
  auto& a = *static_cast<TFormattedArgs*>(args);
  a.flags = 0;
  if (!LoadNumbers(context, &a.column, 4) || !LoadAny(context, a.value, a.type) ||
      !LoadNumbers(context, &a.formatWidth, 3))
    return false;
  unsigned char v[256] = {};
  uint8_t t = 0;
  // Older code has no flags byte here, so taking one would swallow the beginning of the
  // expression.
  if (!HasPresenceBytes(context)) {  // one bold-or-font expression
    return LoadAny(context, v, t) && PutLast(a, v, t);
  }
  uint8_t flags = 0;
  if (!TakeFlag(context, flags)) return false;
  if ((flags & 4) && !LoadValue(context, a.options, 256, kTypeString)) return false;
  // Just the options bit is taken over from the code; the bit for bold or font comes from the
  // loaded value through PutLast.
  a.flags = flags & 4;
  if (flags & 3) return LoadAny(context, v, t) && PutLast(a, v, t);
  return true;
}

//--- 78: "(" column "," row "," width "," height "," file "," centred ","
// stretched "," print only "," angle ")"

struct TPictureArgs {
  TNum column, row, width, height;
  unsigned char file[256];
  // Centred, stretched and print only, in argument order; RunPicture turns them into bits by
  // position.
  unsigned char switches[3];
  TNum angle;
};

bool InterpretPicture(TModuleBase* context, void* args) {
  auto& a = *static_cast<TPictureArgs*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalNumbers(m, &a.column, 4, true) || !ExpectChar(m, ',') ||
      !EvalArgOfType(m, a.file, kTypeString))
    return false;
  for (unsigned char& s : a.switches) {
    // The value is evaluated into a full-size buffer, and its first byte, which holds the logical,
    // is kept.
    unsigned char v[256] = {};
    if (!ExpectChar(m, ',') || !EvalArgOfType(m, v, kTypeLogical)) return false;
    s = v[0];
  }
  return EvalNumbers(m, &a.angle, 1, false) && ExpectChar(m, ')');
}
bool CompilePicture(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileNumbers(c, b, 4, true) || !ExpectChar(c, ',') ||
      !CompileExprOfType(c, b, kTypeString))
    return false;
  for (int i = 0; i < 3; ++i)
    if (!ExpectChar(c, ',') || !CompileExprOfType(c, b, kTypeLogical)) return false;
  return CompileNumbers(c, b, 1, false) && ExpectChar(c, ')');
}
bool LoadPicture(TModuleBase* context, void* args) {
  auto& a = *static_cast<TPictureArgs*>(args);
  if (!LoadNumbers(context, &a.column, 4) || !LoadValue(context, a.file, 256, kTypeString)) return false;
  for (unsigned char& s : a.switches) {
    unsigned char v[256] = {};
    // Size 1 is enough here, because a logical occupies one byte.
    if (!LoadValue(context, v, 1, kTypeLogical)) return false;
    s = v[0];
  }
  return LoadNumbers(context, &a.angle, 1);
}

//--- 125: "(" blank name "," first line "," line count "," copies "," target
// line [ "," first copy number ] ")"

struct TCopyArgs {
  unsigned char name[256];
  // The first four are filled as one run from first; number is optional and handled apart.
  TNum first, count, copies, target, number;
};

bool InterpretCopy(TModuleBase* context, void* args) {
  auto& a = *static_cast<TCopyArgs*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, a.name, kTypeString) || !EvalNumbers(m, &a.first, 4, false))
    return false;
  // Zero stands for an omitted copy number, and RunCopyBlank raises it to 1.
  SetNum(a.number.v, 0);
  if (TryChar(m, ',') && !EvalNumberArg(m, a.number.v)) return false;
  return ExpectChar(m, ')');
}
bool CompileCopy(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString) || !CompileNumbers(c, b, 4, false)) return false;
  // The presence byte is written in both cases, since the loader has no other way to tell whether
  // a fifth number follows.
  bool ok = TryChar(c, ',') ? b->AppendByte(1) && CompileExprOfType(c, b, kTypeNumber) : b->AppendByte(0);
  return ok && ExpectChar(c, ')');
}
bool LoadCopy(TModuleBase* context, void* args) {
  auto& a = *static_cast<TCopyArgs*>(args);
  // The default has to be set before the version is checked, because older code ends after the
  // four numbers and the function returns without touching number.
  SetNum(a.number.v, 0);
  if (!LoadValue(context, a.name, 256, kTypeString) || !LoadNumbers(context, &a.first, 4)) return false;
  uint8_t given = 0;
  if (!HasPresenceBytes(context)) return true;
  return TakeFlag(context, given) && (!given || LoadNumbers(context, &a.number, 1));
}

//--- 149: "(" column "," row "," width "," height "," name "," text ","
// comment "," event [ "," font ] ")"

struct TButtonArgs {
  TNum column, row, width, height;
  unsigned char texts[4][256];  // name, text, comment, event
  uint8_t hasFont;
  unsigned char font[256];
};

bool InterpretButton(TModuleBase* context, void* args) {
  auto& a = *static_cast<TButtonArgs*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalNumbers(m, &a.column, 4, true)) return false;
  for (auto& t : a.texts)
    if (!ExpectChar(m, ',') || !EvalArgOfType(m, t, kTypeString)) return false;
  // The comma alone decides that a font is given; after it, a value of any other type is an error.
  a.hasFont = TryChar(m, ',') ? 1 : 0;
  if (a.hasFont && !EvalArgOfType(m, a.font, kTypeFont)) return false;
  return ExpectChar(m, ')');
}
bool CompileButton(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileNumbers(c, b, 4, true)) return false;
  for (int i = 0; i < 4; ++i)
    if (!ExpectChar(c, ',') || !CompileExprOfType(c, b, kTypeString)) return false;
  bool ok = TryChar(c, ',') ? b->AppendByte(1) && CompileExprOfType(c, b, kTypeFont) : b->AppendByte(0);
  return ok && ExpectChar(c, ')');
}
bool LoadButton(TModuleBase* context, void* args) {
  auto& a = *static_cast<TButtonArgs*>(args);
  if (!LoadNumbers(context, &a.column, 4)) return false;
  for (auto& t : a.texts)
    if (!LoadValue(context, t, 256, kTypeString)) return false;
  // CompileButton writes the presence byte with or without a font, so it is taken unconditionally,
  // and font is filled only when the byte is not 0.
  return TakeFlag(context, a.hasFont) && (!a.hasFont || LoadValue(context, a.font, 256, kTypeFont));
}

//--- 156: "(" font "," text "," width variable [ "," height variable ] ")";
// the variables are made when new.

struct TMeasureArgs {
  unsigned char font[256];
  unsigned char text[256];
  TTypedValue* width;
  // Null when the program named no variable for the height, and RunMeasureText then skips that
  // result.
  TTypedValue* height;
};

bool InterpretMeasure(TModuleBase* context, void* args) {
  auto& a = *static_cast<TMeasureArgs*>(args);
  M* m = TextModule(context);
  // Cleared before anything is parsed, since a height left over in the struct would be taken for a
  // variable the program had given.
  a.height = nullptr;
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, a.font, kTypeFont) || !ExpectChar(m, ',') ||
      !EvalArgOfType(m, a.text, kTypeString) || !ExpectChar(m, ',') || !(a.width = ParseVariableRef(m, true)))
    return false;
  if (TryChar(m, ',') && !(a.height = ParseVariableRef(m, true))) return false;
  return ExpectChar(m, ')');
}
// Both variables are compiled as references to numbers rather than as values, because the run
// routine writes to them.
bool CompileMeasure(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeFont) || !ExpectChar(c, ',') ||
      !CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',') || !CompileVarRef(c, b, kTypeNumber, 1))
    return false;
  bool ok = TryChar(c, ',') ? b->AppendByte(1) && CompileVarRef(c, b, kTypeNumber, 1) : b->AppendByte(0);
  return ok && ExpectChar(c, ')');
}
bool LoadMeasure(TModuleBase* context, void* args) {
  auto& a = *static_cast<TMeasureArgs*>(args);
  a.height = nullptr;
  uint8_t given = 0;
  if (!LoadValue(context, a.font, 256, kTypeFont) || !LoadValue(context, a.text, 256, kTypeString) ||
      !(a.width = TakeVarRef(context, kTypeNumber)) || !TakeFlag(context, given))
    return false;
  // The assignment doubles as the check: a height that was announced but cannot be resolved fails
  // the load.
  return !given || (a.height = TakeVarRef(context, kTypeNumber)) != nullptr;
}

//--- What the run routines share

TTypedValue* ObjectIn(const unsigned char* v) {
  // An object value carries a pointer in its first bytes. It is copied out because a byte buffer
  // need not be aligned for a pointer.
  TTypedValue* o = nullptr;
  memcpy(&o, v, sizeof o);
  return o;
}

std::string Text(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

bool ToFont(TModuleBase* m, const unsigned char* value, LOGFONTA& font, uint8_t& size) {
  return FontObjectToLogFont(m, ObjectIn(value), font, size);
}

// The bold switch or the font of a field: a font sets bit 2, a true logical bit 1.
bool TakeBoldOrFont(TModuleBase* m, const unsigned char* value, uint8_t type, TPageField& f, uint8_t& size) {
  // The size stays 0 unless a font is read, and RunOutput takes its measurements from it.
  size = 0;
  if (type == kTypeFont) {
    if (!ToFont(m, value, f.Font, size)) return false;
    f.Request |= TPageField::kFont;
  } else if (type == kTypeLogical) {
    // A false logical is valid and leaves the request unchanged.
    if (value[0]) f.Request |= TPageField::kBold;
  } else {
    PossibleTypeRunError(m, Bit(kTypeLogical) | Bit(kTypeFont));
    return false;
  }
  return true;
}

// A text value shows its control characters as blanks.
void BlankControls(unsigned char* value, uint8_t type) {
  // The bytes of other types are not characters, and blanking some of them would change the value.
  if (!IsStringKind(type)) return;
  PStr clean;
  ControlsToBlanks(value, clean);
  SetText(value, clean);
}

// Exact quarter turns alone count: 90, 180 and 270 give 1, 2 and 3, while 45, 360 or -90 give 0,
// the same as no rotation.
int32_t Orientation(int32_t angle) { return angle == 90 ? 1 : angle == 180 ? 2 : angle == 270 ? 3 : 0; }

// "B:(r,g,b)", "T:(r,g,b)" and "H" of ВСТАВИТЬ_ГРАФУ's options text.
bool ReadFieldOptions(TModuleBase* m, const std::string& options, TPageField& f) {
  // Splits the text at semicolons and trims blanks from each word. "B:(255,0,0); H" sets the back
  // colour and then the not-printed bit. Empty words are skipped, words starting with another
  // letter are ignored, and a later colour replaces an earlier one of the same kind.
  size_t start = 0;
  while (start <= options.size()) {
    size_t end = options.find(';', start);
    if (end == std::string::npos) end = options.size();
    std::string word = options.substr(start, end - start);
    // Moved on before the word is judged; otherwise the continue for an empty word would meet the
    // same word again without end. After the last word start lies past the size, which ends the
    // loop.
    start = end + 1;
    size_t a = word.find_first_not_of(' '), z = word.find_last_not_of(' ');
    if (a == std::string::npos) continue;
    word = word.substr(a, z - a + 1);
    // The first letter alone selects the option, in either case. The cast matters because toupper
    // is undefined for negative char values, which Cyrillic letters can have.
    char letter = char(toupper(static_cast<unsigned char>(word[0])));
    if (letter == 'H') {
      f.Request |= TPageField::kNotPrinted;
    } else if (letter == 'B' || letter == 'T') {
      size_t colon = word.find(':');
      if (colon == std::string::npos) {
        ReportSyntaxError(m, PStr("Ожидалось \":\""_ru).b);
        return false;
      }
      std::string colour = word.substr(colon + 1);
      // The brackets are optional: "T:(0,0,255)" and "T:0,0,255" both hand "0,0,255" to the colour
      // parser.
      size_t open = colour.find('('), close = colour.rfind(')');
      if (open != std::string::npos && close != std::string::npos && close > open)
        colour = colour.substr(open + 1, close - open - 1);
      uint32_t rgb = 0;
      if (!ParseColorText(m, PStr(std::string_view(colour).substr(0, 255)).b, rgb)) return false;
      (letter == 'B' ? f.BackColor : f.TextColor) = rgb;
      (letter == 'B' ? f.HasBackColor : f.HasTextColor) = true;
    }
  }
  return true;
}

// Without a HasView hook the answer is that there is no view.
bool InView(TModuleBase* m) { return FieldAccessHooks().HasView && FieldAccessHooks().HasView(m); }

}  // namespace

// Replaces the table as a whole, so a hook left empty in the argument is cleared as well.
void SetPageHooks(const TPageHooks& hooks) { gHooks = hooks; }
const TPageHooks& PageHooks() { return gHooks; }

namespace builtins {

bool RegisterPageOutputGroups() {
  // The struct size of each group must be that of the type its handlers cast args to. A refused
  // group stops the registration of those after it.
  return RegisterArgGroup(39, InterpretNumbersOpt<2>, CompileNumbersOpt<2>, LoadNumbersOpt<2>,
                          sizeof(TNumbersArgs<2>)) &&
         RegisterArgGroup(40, InterpretOutput, CompileOutput, LoadOutput, sizeof(TOutputArgs)) &&
         RegisterArgGroup(41, InterpretNumbersOpt<5>, CompileNumbersOpt<5>, LoadNumbersOpt<5>,
                          sizeof(TNumbersArgs<5>)) &&
         RegisterArgGroup(77, InterpretFormatted, CompileFormatted, LoadFormatted, sizeof(TFormattedArgs)) &&
         RegisterArgGroup(78, InterpretPicture, CompilePicture, LoadPicture, sizeof(TPictureArgs)) &&
         RegisterArgGroup(125, InterpretCopy, CompileCopy, LoadCopy, sizeof(TCopyArgs)) &&
         RegisterArgGroup(149, InterpretButton, CompileButton, LoadButton, sizeof(TButtonArgs)) &&
         RegisterArgGroup(156, InterpretMeasure, CompileMeasure, LoadMeasure, sizeof(TMeasureArgs));
}

namespace {
// N steps at line L, each reporting the line it could not reach.
bool ChangeLines(TModuleBase* context, void* args, bool (*TPageHooks::*step)(TModuleBase*, int32_t)) {
  auto& a = *static_cast<TNumbersArgs<2>*>(args);
  // The line stays the same for each step, because inserting or deleting there brings the next
  // line to be handled to that position. A count of 0 or less does nothing and succeeds.
  int32_t line = Whole(a.n[0]), count = Whole(a.n[1]);
  for (int32_t i = 1; i <= count; ++i) {
    auto hook = gHooks.*step;
    if (!hook || !hook(context, line)) {
      RunError(context, (std::string("Ошибка доступа к строке номер"_ru) + " " + std::to_string(int64_t(line) + i - 1)).c_str());
      return false;
    }
  }
  return true;
}
}  // namespace

bool RunInsertLine(TModuleBase* context, void* args, void*, uint8_t*) {
  return ChangeLines(context, args, &TPageHooks::InsertLine);
}
bool RunDeleteLine(TModuleBase* context, void* args, void*, uint8_t*) {
  return ChangeLines(context, args, &TPageHooks::DeleteLine);
}

bool RunOutput(TModuleBase* context, void* args, void*, uint8_t*) {
  auto& a = *static_cast<TOutputArgs*>(args);
  // A width of 0 or less means no output and is not an error. An omitted width does not end up
  // here, since it arrives as 255.
  if (Whole(a.width) <= 0) return true;
  TPageField f;
  if (!CheckByteValue(context, f.FormatWidth, Num(a.width.v)) || !CheckByteValue(context, f.Decimals, Num(a.decimals.v)))
    return false;
  // Done before the text is measured below, so the length is that of the text as shown.
  BlankControls(a.value, a.type);
  uint8_t size = 0;
  if (!TakeBoldOrFont(context, a.boldOrFont, a.boldOrFontType, f, size)) return false;
  if (f.Request & TPageField::kFont) {
    PStr shown;
    if (IsStringKind(a.type)) SetText(shown.b, a.value);
    else FormatValue(a.value, a.type, f.FormatWidth, f.Decimals, shown);
    // With a font the field's extent is worked out from the text and the font size. Up to size 12
    // it takes one row and one column per character. Ten characters at size 18 take (18 + 11) / 12
    // = 2 rows and 18 * 10 * 1.1 / 12 = 16.5, cut to 16 and increased by 1, so 17 columns.
    int32_t n = shown.Len();
    f.Height = size > 12 ? (size + 11) / 12 : 1;
    f.Width = size > 12 ? int32_t(std::trunc(size * n * 1.1 / 12)) + 1 : n;
  }
  // Column and row go on as given, without the lower limit of 1 that RunFormatted applies.
  f.Column = Whole(a.column), f.Row = Whole(a.row);
  f.ValueType = a.type, f.Value = a.value;
  if (gHooks.AddOutputField) gHooks.AddOutputField(context, f);
  return true;
}

bool RunFormatted(TModuleBase* context, void* args, void*, uint8_t*) {
  auto& a = *static_cast<TFormattedArgs*>(args);
  TPageField f;
  // A format width of 0 or less and negative decimals are skipped, which leaves the field's
  // initial settings. Zero decimals is a real choice, hence the different comparisons.
  if (Num(a.formatWidth.v) > 0 && !CheckByteValue(context, f.FormatWidth, Num(a.formatWidth.v))) return false;
  if (Num(a.decimals.v) >= 0 && !CheckByteValue(context, f.Decimals, Num(a.decimals.v))) return false;
  f.Orientation = uint8_t(Orientation(Whole(a.angle)));
  BlankControls(a.value, a.type);
  uint8_t size = 0;
  // The type is rebuilt from the flags, as the struct has no field for it. Without either bit the
  // field gets neither bold nor a font.
  if ((a.flags & 3) && !TakeBoldOrFont(context, a.boldOrFont, (a.flags & 1) ? kTypeFont : kTypeLogical, f, size))
    return false;
  if ((a.flags & 4) && !ReadFieldOptions(context, Text(a.options), f)) return false;
  // Positions and sizes below 1 are raised to 1, so a width of 0 still gives a field one column
  // wide.
  f.Column = std::max(1, Whole(a.column)), f.Row = std::max(1, Whole(a.row));
  f.Width = std::max(1, Whole(a.width)), f.Height = std::max(1, Whole(a.height));
  f.ValueType = a.type, f.Value = a.value;
  if (gHooks.AddFormattedField) gHooks.AddFormattedField(context, f);
  return true;
}

bool RunFrame(TModuleBase* context, void* args, void*, uint8_t*) {
  auto& a = *static_cast<TNumbersArgs<5>*>(args);
  int32_t column = std::max(1, Whole(a.n[0])), row = std::max(1, Whole(a.n[1]));
  // The width goes on one larger than asked and the height as asked: 10 by 5 becomes 11 by 5.
  // Negative sizes count as 0 first, so a width of -3 becomes 1.
  int32_t width = std::max(0, Whole(a.n[2])) + 1, height = std::max(0, Whole(a.n[3]));
  int32_t line = std::max(1, Whole(a.n[4]));
  // The hook takes height before width, the reverse of the argument order. A missing hook is
  // reported like a refused frame.
  if (gHooks.AddFrame && gHooks.AddFrame(context, column, row, line, height, width)) return true;
  ReportSyntaxError(context, PStr("Ошибка размещения рамки"_ru).b);
  return false;
}

bool RunPageBreak(TModuleBase* context, void* args, void*, uint8_t*) {
  // The argument block here is a single number, read directly from args instead of through one of
  // the structs above.
  int32_t row = std::max(1, WholeNumber32(Num(args)));
  if (gHooks.AddPageBreak && gHooks.AddPageBreak(context, row)) return true;
  ReportSyntaxError(context, PStr("Ошибка размещения конца страницы"_ru).b);
  return false;
}

bool RunPicture(TModuleBase* context, void* args, void*, uint8_t*) {
  auto& a = *static_cast<TPictureArgs*>(args);
  TPagePicture p;
  p.Column = std::max(1, Whole(a.column)), p.Row = std::max(1, Whole(a.row));
  p.Width = std::max(1, Whole(a.width)), p.Height = std::max(1, Whole(a.height));
  // Negative angles become 0, which means no rotation; other angles that are not quarter turns end
  // there too.
  p.Orientation = uint8_t(Orientation(std::max(0, Whole(a.angle))));
  p.Switches = uint8_t((a.switches[0] ? TPagePicture::kCentred : 0) | (a.switches[1] ? TPagePicture::kStretched : 0) |
                       (a.switches[2] ? TPagePicture::kPrintOnly : 0));
  p.File = Text(a.file);
  // A missing hook is no error here, unlike for frames and page breaks: the picture is dropped and
  // the program goes on.
  if (gHooks.AddPicture) gHooks.AddPicture(context, p);
  return true;
}

bool RunButton(TModuleBase* context, void* args, void*, uint8_t*) {
  auto& a = *static_cast<TButtonArgs*>(args);
  TPageButton b;
  b.Column = std::max(1, Whole(a.column)), b.Row = std::max(1, Whole(a.row));
  b.Width = std::max(1, Whole(a.width)), b.Height = std::max(1, Whole(a.height));
  uint8_t size = 0;
  // A font that cannot be converted stops the call before any button is added.
  if (a.hasFont && !ToFont(context, a.font, b.Font, size)) return false;
  b.HasFont = a.hasFont != 0;
  b.Name = Text(a.texts[0]), b.Text = Text(a.texts[1]), b.Comment = Text(a.texts[2]), b.Event = Text(a.texts[3]);
  // "*file*caption" or "*^file*caption": a picture beside or above the caption.
  if (!b.Text.empty() && b.Text[0] == '*') {
    // "*^logo.bmp*Print" sets Vertical, starts the file name at position 2 and gives the picture
    // "logo.bmp" with the caption "Print". Without a second asterisk, the rest is the file name
    // and the caption becomes empty.
    size_t from = 1;
    if (b.Text.size() > 1 && b.Text[1] == '^') b.Vertical = true, from = 2;
    size_t end = b.Text.find('*', from);
    b.Picture = b.Text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    b.Text = end == std::string::npos ? std::string() : b.Text.substr(end + 1);
  }
  if (gHooks.AddButton) gHooks.AddButton(context, b);
  return true;
}

bool RunCopyBlank(TModuleBase* context, void* args, void*, uint8_t*) {
  auto& a = *static_cast<TCopyArgs*>(args);
  // Fails without a message of its own when the run has no view or the hook is missing.
  if (!InView(context) || !gHooks.CopyBlank) return false;
  std::string file, name = Text(a.name);
  // An empty name skips the search and goes to the hook as an empty file. A given name must be
  // found, and a missing FindBlank hook counts as not found.
  if (!name.empty()) {
    if (gHooks.FindBlank) file = gHooks.FindBlank(AddDefaultExt(name, "BLW"));
    if (file.empty()) {
      RunError(context, (std::string("Не найден бланк"_ru) + " \"" + name + "\"").c_str());
      return false;
    }
  }
  // The first line, the copy number and the target line are raised to at least 1, while the line
  // count and the number of copies go on as given. An omitted copy number is 0 and so becomes 1.
  return gHooks.CopyBlank(context, file, std::max(1, Whole(a.first)), Whole(a.count), std::max(1, Whole(a.number)),
                          Whole(a.copies), std::max(1, Whole(a.target)));
}

bool RunMeasureText(TModuleBase* context, void* args, void*, uint8_t*) {
  auto& a = *static_cast<TMeasureArgs*>(args);
  LOGFONTA font{};
  uint8_t size = 0;
  double width = 0, height = 0;
  // Font and measurement come before any assignment, so a failure in either leaves the program's
  // variables unchanged.
  if (!ToFont(context, a.font, font, size)) return false;
  if (!gHooks.MeasureText || !gHooks.MeasureText(context, font, Text(a.text), width, height)) return false;
  unsigned char v[16] = {};
  SetNum(v, width);
  // The width must be stored before v is reused for the height. If the second assignment fails,
  // the first variable already has its new value.
  if (!AssignVariable(TextModule(context), a.width, v, kTypeNumber)) return false;
  SetNum(v, height);
  return !a.height || AssignVariable(TextModule(context), a.height, v, kTypeNumber);
}

}  // namespace builtins

#pragma once
// What the built-ins' own sources share: reading and writing the language's
// values in argument records and result buffers, the run-time errors they
// report, and the argument readers that both engines use. Every routine
// answers false after the error it reported.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/PStr.h"
#include "core/TTypedValue.h"

class TModuleBase;
class TFormulaModule;
class TFormulaCompiler;
class TCompileBuffer;

namespace builtins {

//--- Values in records and result buffers
inline long double Num(const void* v) {
  long double x = 0;
  memcpy(&x, v, 10);
  return x;
}
inline void SetNum(void* v, long double x) {
  unsigned char bytes[16] = {};
  memcpy(bytes, &x, 10);
  memcpy(v, bytes, 10);
}
inline void SetText(void* v, const unsigned char* text) { memcpy(v, text, size_t(text[0]) + 1); }
inline void SetText(void* v, const PStr& text) { SetText(v, text.b); }
inline void SetLogical(void* v, bool b) { *static_cast<uint8_t*>(v) = b ? 1 : 0; }

// The whole number nearest x, halves to even (the language's rule for whole
// arguments); false when x is not finite or beyond 64 bits.
bool WholeNumber(long double x, int64_t& n);
// The same clamped into 32 bits (a value beyond stays beyond every range a
// caller tests).
int32_t WholeNumber32(long double x);

//--- Errors
void RunError(TModuleBase* module, const char* text1251);
void FloatError(TModuleBase* module);  // "Ошибка арифметики с плавающей точкой"
// "Ожидалось выражение одого из типов: a, b" at run time (types as a bit set).
void ExpectedTypesError(TModuleBase* module, uint32_t typeSet);
void ExpectedTypesText(uint32_t typeSet, PStr& text);
// "Возможный тип здесь - a, b" as a run-time error of loaded code.
void PossibleTypeRunError(TModuleBase* module, uint32_t typeSet);

//--- Reading arguments
// The module of the formula text an interpret routine reads (nil: refused).
TFormulaModule* TextModule(TModuleBase* context);
// One value of the running code into a field of size bytes (exact type; 0: any,
// the type comes back in type).
bool LoadValue(TModuleBase* module, void* field, int size, uint8_t type);
bool LoadAny(TModuleBase* module, void* field256, uint8_t& type);
bool LoadNumber(TModuleBase* module, long double& x);
// A compiled number argument of the record as a byte (0 to 255).
bool LoadByte(TModuleBase* module, uint8_t& byte);
bool EvalByte(TFormulaModule* module, uint8_t& byte);
// A number constant into compiled code.
bool EmitNumber(TFormulaCompiler* c, TCompileBuffer* b, long double x);
// An expression of a text kind (or of a type known only when it runs).
bool CompileTextExpr(TFormulaCompiler* c, TCompileBuffer* b);

//--- Program values the bridges' built-ins read (they reach no settings themselves)
// ОГР_ДАТА's day: 1 the lock date (0 when the lock is off), 2 the first and 3
// the last day of the working period (0 and 31.12.2078 without one).
uint16_t DateLimit(uint8_t mode);
// The full name of the binary configuration file.
std::string ProgramConfigPath();

// The groups of each family of built-ins.
bool RegisterNumberTextGroups();
bool RegisterDateTimeGroups();
bool RegisterInputGroups();
bool RegisterFieldAccessGroups();  // СЧИТАТЬ_ГРАФУ and ЗАП_ГРАФУ
bool RegisterPageOutputGroups();   // the page of the running blank view
bool RegisterChoiceGroups();  // ВЫБОР and БЛАНК
bool RegisterRunControlGroups();

}  // namespace builtins

#pragma once
// The byte code the compiler writes and the executor runs: opcodes, expression
// nodes, operands, variable references, call records and the headers of the
// control constructs. Multi-byte numbers are little-endian; nothing is aligned.
// Every byte the compiler writes goes through these writers.
#include <cstdint>

#include "formula/compiler/CompileBuffer.h"

// Statement opcodes.
enum : uint8_t {
  kOpEmpty = 0, kOpCall = 1, kOpAssign = 2, kOpIf = 3, kOpLoop = 4, kOpParam = 5,
  kOpSetResult = 6, kOpEnd = 7, kOpExitPoint = 8, kOpStop = 9, kOpStopAll = 10,
  kOpCreate = 11, kOpIncDec = 12, kOpExit = 13, kOpContinue = 14, kOpChoice = 15,
};
// Assignment targets.
enum : uint8_t {
  kTargetLocal = 0, kTargetCommon = 1, kTargetIndexElem = 2, kTargetObjectField = 3,
  kTargetOwnField = 4, kTargetRequisite = 5, kTargetDefinition = 6,
};
// Parameter transfer modes.
constexpr uint8_t kParamByRef = 1;
constexpr uint8_t kParamCopyBack = 3;
// Expression node classes and operand kinds.
enum : uint8_t { kNodeSingle = 1, kNodeBinary = 2 };
enum : uint8_t { kOperandConst = 1, kOperandVar = 2, kOperandCall = 3, kOperandNode = 4 };
// Operators of binary nodes.
enum : uint8_t {
  kOpPlus = 1, kOpMinus = 2, kOpMul = 3, kOpDiv = 4, kOpPow = 5, kOpOr = 6, kOpAnd = 7,
  kOpEq = 8, kOpNe = 9, kOpLt = 10, kOpLe = 11, kOpGt = 12, kOpGe = 13,
};
// Variable reference classes.
enum : uint8_t {
  kRefLocal = 0, kRefCommon = 1, kRefIndexElem = 2, kRefCommonIndexElem = 3,
  kRefObjectField = 4, kRefOwnField = 5, kRefOwnObject = 6, kRefDefinition = 7,
  kRefRequisite = 8,
};
// Call types and the unary operations of call type 0.
enum : uint8_t {
  kCallUnary = 0, kCallBuiltinFunc = 1, kCallFormulaFunc = 2, kCallBuiltinMethod = 3,
  kCallFormulaMethod = 4, kCallBuiltinStmt = 5,
};
enum : uint16_t { kUnaryNot = 0, kUnaryNegate = 1, kUnaryPercent = 2 };
// Arguments of formula functions.
enum : uint8_t { kArgByValue = 1, kArgByRef = 2 };
// Loop types.
enum : uint8_t {
  kLoopWhile = 0, kLoopFor = 1, kLoopAccounts = 2, kLoopIndex = 4, kLoopIndexUntyped = 0x14,
};

constexpr int kPositionSize = 5;
constexpr int kBranchHeaderSize = 13;
constexpr int kLoopHeaderSize = 5;
constexpr int kChoiceHeaderSize = 14;
constexpr int kCaseEntrySize = 10;
constexpr int16_t kSourceOwnText = -2;

// Where a statement begins in the text: -2 for the module's own text, else the
// index of its library among the code file's sources (-1 not among them).
struct TSourcePos {
  int16_t source = kSourceOwnText;
  int16_t line = 0;
  uint8_t column = 0;
};

// The opcode, then the position when positions are on.
bool WriteStatementHead(TCompileBuffer& b, uint8_t opcode, bool positions, const TSourcePos& pos);
// Operand kind 1: {0, type} and the value (types 2, 5, 6 a short string; 1 ten bytes,
// 3 two, 4 one, 7 and 8 to 20 four). value as TTypedValue data (strings as PStr bytes).
bool WriteConstant(TCompileBuffer& b, uint8_t type, const void* value);
bool WriteNodeHead(TCompileBuffer& b, uint8_t type, uint8_t kind);
bool WriteBinaryHead(TCompileBuffer& b, uint8_t type, uint8_t leftKind, uint8_t op,
                     uint8_t rightKind);
bool WriteVarRef(TCompileBuffer& b, uint8_t refClass, uint32_t number);
bool WriteCallRecord(TCompileBuffer& b, uint8_t callType, uint16_t number, uint8_t resultType,
                     uint16_t count);
bool WriteBranchHeader(TCompileBuffer& b, bool hasElse, uint32_t thenStart, uint32_t elseStart,
                       uint32_t end);
bool WriteLoopHeader(TCompileBuffer& b, uint8_t loopType, uint32_t length);
bool WriteChoiceHeader(TCompileBuffer& b, uint32_t tableLength, uint32_t defaultStart,
                       uint32_t end, uint16_t cases);
bool WriteCaseEntry(TCompileBuffer& b, uint32_t start, uint32_t end, uint16_t values);
// Fixed size of a constant's value by type; -1 for the string kinds (length byte).
int ConstantValueSize(uint8_t type);

/*
 * Encodes the compiler's output as byte code: statement heads, constants, expression nodes,
 * references, call records and the headers of control constructs. Each writer appends its fields
 * to the buffer in a fixed order and stops at the first append that fails, so a false answer can
 * leave part of a record behind. WriteConstant leans on ConstantValueSize to tell fixed-size
 * values from strings.
 */
#include "formula/compiler/CodeLayout.h"

#include "core/TTypedValue.h"

bool WriteStatementHead(TCompileBuffer& b, uint8_t opcode, bool positions, const TSourcePos& pos) {
  if (!b.AppendByte(opcode)) return false;
  // Without positions a head is 1 byte, with them 6. Source and line are signed, so -2 for the
  // module's own text is stored as FFFE.
  return !positions || (b.AppendU16(uint16_t(pos.source)) && b.AppendU16(uint16_t(pos.line)) &&
                        b.AppendByte(pos.column));
}

int ConstantValueSize(uint8_t type) {
  switch (type) {
    case kTypeString: case kTypeDefinition: case kTypeRequisite: return -1;
    case kTypeNumber: return 10;
    case kTypeDate: return 2;
    case kTypeLogical: return 1;
    default: return 4;
  }
}

bool WriteConstant(TCompileBuffer& b, uint8_t type, const void* value) {
  uint8_t head[2] = {0, type};
  if (!b.Append(head, 2)) return false;
  int size = ConstantValueSize(type);
  // A negative size means a string, whose length comes from its own first byte.
  if (size < 0) return b.AppendPStr(static_cast<const unsigned char*>(value));
  return b.Append(value, size);
}

bool WriteNodeHead(TCompileBuffer& b, uint8_t type, uint8_t kind) {
  uint8_t head[3] = {kNodeSingle, type, kind};
  return b.Append(head, 3);
}

bool WriteBinaryHead(TCompileBuffer& b, uint8_t type, uint8_t leftKind, uint8_t op,
                     uint8_t rightKind) {
  uint8_t head[5] = {kNodeBinary, type, leftKind, op, rightKind};
  return b.Append(head, 5);
}

bool WriteVarRef(TCompileBuffer& b, uint8_t refClass, uint32_t number) {
  return b.AppendByte(refClass) && b.AppendU32(number);
}

bool WriteCallRecord(TCompileBuffer& b, uint8_t callType, uint16_t number, uint8_t resultType,
                     uint16_t count) {
  return b.AppendByte(callType) && b.AppendU16(number) && b.AppendByte(resultType) &&
         b.AppendU16(count);
}

bool WriteBranchHeader(TCompileBuffer& b, bool hasElse, uint32_t thenStart, uint32_t elseStart,
                       uint32_t end) {
  // 1 + 3 * 4 bytes, the 13 of kBranchHeaderSize; both starts are written even without an else.
  return b.AppendByte(hasElse ? 1 : 0) && b.AppendU32(thenStart) && b.AppendU32(elseStart) &&
         b.AppendU32(end);
}

bool WriteLoopHeader(TCompileBuffer& b, uint8_t loopType, uint32_t length) {
  return b.AppendByte(loopType) && b.AppendU32(length);
}

bool WriteChoiceHeader(TCompileBuffer& b, uint32_t tableLength, uint32_t defaultStart,
                       uint32_t end, uint16_t cases) {
  return b.AppendU32(tableLength) && b.AppendU32(defaultStart) && b.AppendU32(end) &&
         b.AppendU16(cases);
}

bool WriteCaseEntry(TCompileBuffer& b, uint32_t start, uint32_t end, uint16_t values) {
  return b.AppendU32(start) && b.AppendU32(end) && b.AppendU16(values);
}

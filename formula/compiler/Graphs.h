#pragma once
// A blank's graphs in compiled code: input graphs carry field values into
// program variables (or name a handler procedure, or a library the blank
// uses), output graphs carry expressions' values back into fields. The blank
// walker hands each graph found to the compiler through these operations.
#include <cstdint>
#include <string>

#include "core/PStr.h"

class TFormulaCompiler;
class TCompileBuffer;

struct TGraphDecl {
  PStr Name;
  uint8_t Kind = 0;       // input: 1, 3 value, 4 procedure, 5 library; output: 2
  uint8_t Type = 0;       // value type
  uint8_t Handler = 0;    // 2: a check function is named
  uint8_t DeclMode = 0;   // 1 never declare, 2 a global variable, else option bit 4
  std::string Text;       // the variable of an input graph, the expression of an output graph
  PStr LibName, FuncName;
};

bool CompileInputGraph(TFormulaCompiler* c, const TGraphDecl& graph);
bool DeclareGraphVariable(TFormulaCompiler* c, const TGraphDecl& graph);
// index: the graph's place among the container's output graphs (-1 none).
bool CompileOutputGraph(TFormulaCompiler* c, const TGraphDecl& graph, int32_t& index);
// The code is exactly one index-variable element with a constant index.
bool IsConstantIndexElement(const uint8_t* code, int32_t size);
bool CompileCheckFunctionRef(TFormulaCompiler* c, TCompileBuffer* b, const unsigned char* libName,
                             uint8_t objectType, uint8_t valueType, const unsigned char* funcName);
bool CompileProcedureRef(TFormulaCompiler* c, TCompileBuffer* b, const unsigned char* libName,
                         const unsigned char* funcName);

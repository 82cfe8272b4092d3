#pragma once
// Running compiled code: a module over the main code of a code container. The
// code is checked as a whole before it may run: every statement, expression and
// reference must end inside its code, and every offset of a construct must fall
// on a statement of its own block. Code that fails the check is refused, so a
// damaged code file cannot send the executor outside its bytes.
//
// Calls of built-ins, formula functions and methods are not run by this build;
// code holding them is refused with its own message.
#include <cstdint>
#include <string_view>

#include "formula/runtime/Module.h"

class TCodeFile;
class TVarSegment;

// Statuses of a statement or block.
enum : uint8_t {
  kRunFailed = 0, kRunNext = 1, kRunEnd = 2, kRunBreak = 3, kRunStop = 4, kRunReturn = 5,
  kRunContinue = 6,
};
// Results of CheckCode.
enum : int { kCodeSound = 0, kCodeDamaged = 1, kCodeHasCalls = 2 };

class TCodeModule : public TFormulaModule {
 public:
  TCodeFile* Container = nullptr;  // owned
  const uint8_t* Base = nullptr;    // the main code, inside the container
  uint32_t Size = 0;
  uint32_t Pointer = 0;
  bool Positions = false;
  TVarSegment *LocalVars = nullptr, *LocalIndexVars = nullptr, *CommonVars = nullptr,
              *CommonIndexVars = nullptr;

  ~TCodeModule() override;
  uint8_t GetEngine() override { return 3; }
  bool HasCallStack() override { return true; }
  bool GetTextPos(int32_t& line, int32_t& column) override {
    line = int32_t(Pointer);
    column = 0;
    return true;
  }
  bool SetTextPos(int32_t line, int32_t) override {
    Pointer = uint32_t(line);
    return true;
  }

  // Takes the container (also on failure). Nil after a report when its code is
  // refused: damaged code as "Сбой кода", calls as not available.
  static TCodeModule* Create(TUiObject* owner, TCodeFile* container);
  // The main code from its start to its end statement: the final status.
  uint8_t RunProgram();
  // Bytes at the code pointer, which moves past them; nil past the end.
  const uint8_t* TakeCode(uint32_t n);
};

// Whether the code can be run: kCodeSound, kCodeDamaged or kCodeHasCalls.
int CheckCode(const uint8_t* code, uint32_t size, bool positions);
// A code file loaded and checked: a module ready to run, or nil with result
// the load result (kCodeBroken for damaged code) after a report.
TCodeModule* LoadCompiledProgram(TUiObject* owner, std::string_view fileName, uint32_t kind,
                                 int& result);

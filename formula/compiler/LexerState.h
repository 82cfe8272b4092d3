#pragma once
// The saved state of the program-wide formula reader and of the direct
// interpreter's loop flags, for whoever reads another text in the middle of a
// compile or run (compilation, library loading, batch steps, hooks).
#include <cstdint>

#include "core/PStr.h"

struct TLexerState {
  HeapPStr Line = nullptr;  // heap copy of the current line
  int32_t LineNo = 0;
  uint16_t Pos = 1;
  uint8_t DefaultStop = 0;
  uint8_t* StopFlag = nullptr;
  uint8_t DefaultNext = 0;
  uint8_t* NextFlag = nullptr;
};

// Restoring frees the saved line copy; a record is restored once.
void SaveLexerState(TLexerState& state);
void RestoreLexerState(TLexerState& state);

// The direct interpreter points these at the flags of the loop it runs and back at
// the default flags outside loops.
uint8_t*& LoopStopFlag();
uint8_t*& LoopNextFlag();
uint8_t* DefaultLoopStopFlag();
uint8_t* DefaultLoopNextFlag();
bool LoopBreakRequested();
bool LoopContinueRequested();

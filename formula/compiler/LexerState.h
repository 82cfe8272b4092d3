#pragma once
// The saved state of the program-wide formula reader and of the direct
// interpreter's loop flags, for whoever reads another text in the middle of a
// compile or run (compilation, library loading, batch steps, hooks).
#include <cstdint>

#include "core/PStr.h"

struct TLexerState {
  PStr Line;  // the current line (a text may be read for every record: no heap)
  int32_t LineNo = 0;
  uint16_t Pos = 1;
  uint8_t DefaultStop = 0;
  uint8_t* StopFlag = nullptr;
  uint8_t DefaultNext = 0;
  uint8_t* NextFlag = nullptr;
};

// A record may be restored more than once.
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

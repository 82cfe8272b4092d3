#pragma once
// The compile, synchronisation and closed-library commands of the menu, the
// service commands and the start-up action "C", run as batches; the menu's
// file options of libraries and source programs.
#include <cstdint>

struct TCompileRequest;

// A service command's or start-up action's request (flags start at 283).
void RunBatchRequest(const TCompileRequest& request);
// The menu's batch commands (interactive flags) and file options; false for another id.
bool RunCompileCommand(uint16_t command);
// The compile runner and the batch windows.
void InstallBatchCompile();

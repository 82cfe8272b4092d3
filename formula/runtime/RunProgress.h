#pragma once
// Steps of the wait window a run opened (OpenRunProgress): the window layer
// installs the stepper beside the status-window hooks.
#include <cstdint>

// Done of the window's total; the stepper answers false once the user asked to stop.
void SetRunProgressStep(bool (*step)(void* window, int32_t done));
bool StepRunProgress(void* window, int32_t done);  // true for nil or without a stepper

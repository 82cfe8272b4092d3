#pragma once
// Notices to the main window that accounting data changed: open windows
// recompute, and the turnover caches are dropped first.
#include <cstdint>

// Command 50001: the chart of accounts changed.
constexpr uint16_t kCmPlScetChanged = 50001;

// Posts command 50001 and notes that the chart changed.
void NotifyPlScetChanged();
// Whether a change of the chart was announced since the last call; clears it.
bool TakePlScetChangedNotice();

// Command 50004: business operations changed.
constexpr uint16_t kCmHozOpsChanged = 50004;
// Posts command 50004.
void NotifyHozOpsChanged();

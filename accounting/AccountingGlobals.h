#pragma once
// The program-wide accounting objects freed together: the five accounting
// tables (chart, operations with their entries, initial balances,
// requisites, definitions) and the settings objects of the accounting
// windows. Each is freed once and left nil, so a repeated call, or one after
// an opening that failed and freed its tables itself, does nothing more.

// The five tables only (also when an opening fails or the shell closes).
void FreeAccountingTables();
// The final clean-up: the five tables and the settings objects.
void FreeAccountingGlobals();

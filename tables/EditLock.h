#pragma once
// The program-wide in-place edit lock: while a row is being stored (or a cut or
// delete runs) no other editing may start from a nested message loop. The first
// ModalBegin disables the main window, or, when that is disabled already, the
// window that owns the active table grid; nested calls count.
#include <windows.h>
#include <cstdint>

void ModalBegin();
void ModalEnd();  // the count never goes below 0
// False while the lock is held: editors do not open and grids ignore keys.
bool IsEditingAllowed();
// Start-up: allowed, count 0.
void ResetEditLock();

// A lock state handed over to a grid made in a dialog during a store: the grid
// takes it (the lock becomes free for the dialog) and gives it back when it goes.
struct TSavedEditLock {
  bool saved = false;
  int32_t count = 0;
  HWND window = nullptr;
};
void SaveEditLock(TSavedEditLock& state);
void RestoreEditLock(TSavedEditLock& state);

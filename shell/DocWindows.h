#pragma once
// Document windows of most kinds exist once: opening one again brings the
// open one forward. A window's kind is its answer to message 1529; 0 never matches.
#include <cstdint>

class TUiObject;

// The first MDI child of the kind; with activate it is restored when iconic and activated.
TUiObject* FindMdiChildByKind(uint16_t kind, bool activate);
// Creates the window unless one of its kind is open (and no second copy is
// allowed): then the new object is freed and the open one answered. Nil when
// creation failed.
TUiObject* OpenMdiChildEx(TUiObject* window, bool allowSecond);
TUiObject* OpenMdiChild(TUiObject* window);

// Redraws the window and all its children at once; repaints one window with erasing.
void RedrawAll(TUiObject* window);
void RepaintWindow(TUiObject* window);

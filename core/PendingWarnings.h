#pragma once
// Warnings that long operations gather instead of stopping at each one; the
// warning dialog later shows them all together and discards them. The dialog
// is the window framework's, reached through the UI hooks (core/UiHooks.h).
#include <cstdint>

#include "core/PStr.h"

class TUiObject;

constexpr int kPendingWarningMax = 30;

// Appends a copy of the text with every character 3 removed; false (the text is
// dropped) when 30 texts are already held or memory runs out.
bool AddPendingWarning(const unsigned char* text);

int PendingWarningCount();
void PendingWarningText(int index, PStr& text);  // empty outside the list
void DiscardPendingWarnings();

// Shows the held texts in one dialog captioned "Внимание !", then discards them;
// nothing when none are held. Without a window framework to show them the
// texts are kept.
void ShowWarningDialog(TUiObject* owner);

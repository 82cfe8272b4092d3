#pragma once
// The options dialog of libraries and source programs: how a library may be
// used, its code page and the options file that keeps them.
#include "formula/compiler/FileOptions.h"

class TUiObject;

// True for OK; the edit then holds the options and the trimmed prefix.
bool RunFileOptionsDialog(TUiObject* owner, TFileOptionsEdit& edit);

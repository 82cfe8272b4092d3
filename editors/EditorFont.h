#pragma once
// The program-wide default font of the text editors, at 96 dots per inch: a
// fixed-pitch face that has the Cyrillic letters.
#include <windows.h>

LOGFONTA& EditorDefaultFont();

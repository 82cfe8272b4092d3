#pragma once
// The tips of the day the environment library has shown: per tip, the day it
// was shown last, how often, and whether the user asked never to see it again.
// The configuration file keeps the list (TipHistory); the library's tip window
// asks and tells it through the two callbacks.
#include <windows.h>

#include <string_view>

#include "accounting/ConfigFile.h"

// The record of the name (letter case counts); nil when there is none. Valid
// until the list changes.
TTipEntry* FindTipRecord(std::string_view name);
// The record, made in front of the list when missing.
TTipEntry* GetOrAddTipRecord(std::string_view name);

// 0 unknown, 1 known but not shown today, 2 shown today, 3 never again.
int __stdcall TipStateCallback(const char* name);
// 1 shown, 2 shown and never again, 3 forget; other actions do nothing.
void __stdcall TipUpdateCallback(const char* name, int action);

// Drops the tips the library no longer has, then opens its tip window over
// the main window (the Russian edition only).
void ShowTipsOfTheDay(HWND main);

#pragma once
// Services the start-up and the shutdown call whose subsystems are not in the
// program yet. Each does nothing and answers what its subsystem answers when
// the feature is absent (a missing library, an empty list, no hook); the
// subsystem's own function takes its place when it arrives.
#include <windows.h>

#include "accounting/ConfigFile.h"

class TUiObject;

// The settings objects the configuration file carries. The operations filter
// (a TBaseObj that is a THozOpFilter) has the journal's defaults and stream
// forms; its own filter file is not kept yet. The report forms, whose windows
// are not in the program yet, keep their stored record (name, accounts,
// 40-byte block). The older layout's requisites are not read.
TConfigObjectMakers PendingConfigObjectMakers();

void FreeRegisteredObjects();

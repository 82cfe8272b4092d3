#pragma once
// The application event hooks the shell runs: at start, at the end, when the
// program is idle and when an indicator is refreshed.
#include <string>

void RunInitFunc();
void RunDoneFunc();
void RunIdleFunc();
// The Indicator hook with the indicator's name as a text argument; false only
// when its handler ran and failed.
bool RunIndicatorFunc(const std::string& name);

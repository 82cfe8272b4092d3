#pragma once
// The picture window that stands in the middle of the screen while the
// program starts: at least two seconds, then gone at the first idle moment.
void ShowSplash();
bool IsSplashShown();
// Keeps it above the main window that appeared after it.
void RaiseSplash();
// Without force only once its two seconds have passed.
void CloseSplash(bool force);

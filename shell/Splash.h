#pragma once
// The picture window that stands in the middle of the screen while the
// program starts: at least two seconds, then gone at the first idle moment.
void ShowSplash();
bool IsSplashShown();
// Without force only once its two seconds have passed.
void CloseSplash(bool force);

/*
 * Runs one pass of idle work: each deadline is compared with the tick count, due steps are called
 * through the pointers in TIdleWork, and the next deadline is counted from the step's end.
 */
#include "shell/IdleWork.h"

TIdleWork::TIdleWork(TTickSource tick) : Tick(tick) {
  uint32_t now = Tick();
  NextRefresh = NextTick = NextIdleFunc = now;
}

void TIdleWork::Refresh(uint32_t refreshInterval) {
  if (RefreshGuard) return;
  RefreshGuard = true;
  if (TakeChanges) TakeChanges();
  NextRefresh = Tick() + refreshInterval;
  RefreshGuard = false;
}

void TIdleWork::SecondTick() {
  try {
    if (DbTick) DbTick();
  } catch (...) {
    // The database layer reports its own failures; the tick goes on.
  }
  NextTick = Tick() + kTickPeriod;
}

void TIdleWork::Run(bool active, bool autoRefresh, uint32_t refreshInterval) {
  uint32_t now = Tick();
  // A due refresh runs the database tick first, so the other branch is needed only between
  // refreshes.
  if (autoRefresh && DeadlinePassed(NextRefresh, now)) {
    SecondTick();
    Refresh(refreshInterval);
  } else if (DeadlinePassed(NextTick, now)) {
    SecondTick();
  }
  if (active && DeadlinePassed(NextIdleFunc, now))
    RunGuarded([this] {
      if (IdleFunc) IdleFunc();
      NextIdleFunc = Tick() + kIdleFuncPeriod;
    });
}

#include <windows.h>

uint32_t IdleTickCount() { return GetTickCount(); }

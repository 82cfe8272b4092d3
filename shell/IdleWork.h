#pragma once
// The application's idle work by deadlines: other users' changes every refresh
// interval, the database layer's one-second tick, and the IdleFunc hook every
// 10 seconds. Deadlines are tick counts compared so that the counter's wrap
// after 49.7 days does no harm; the tick source can be replaced for tests.
#include <cstdint>

using TTickSource = uint32_t (*)();

// The tick count has reached the deadline, also across the counter's wrap.
inline bool DeadlinePassed(uint32_t deadline, uint32_t now) { return int32_t(now - deadline) >= 0; }

struct TIdleWork {
  TTickSource Tick;
  uint32_t NextRefresh = 0, NextTick = 0, NextIdleFunc = 0;
  bool RefreshGuard = false, HookGuard = false;
  // What the work runs; nil steps are skipped.
  void (*DbTick)() = nullptr;
  void (*TakeChanges)() = nullptr;
  void (*IdleFunc)() = nullptr;
  static constexpr uint32_t kIdleFuncPeriod = 10000, kTickPeriod = 1000;

  explicit TIdleWork(TTickSource tick);
  // One pass when no message waits; active: the program runs (not starting, not closing).
  void Run(bool active, bool autoRefresh, uint32_t refreshInterval);
  // Takes in the changes now and moves the next automatic refresh one interval ahead.
  void Refresh(uint32_t refreshInterval);
  void SecondTick();
  // Runs a hook (IdleFunc, an indicator's) under the hook guard, so that one
  // cannot start inside another through a pumped message; false when the
  // guard held it off.
  template <class Hook>
  bool RunGuarded(Hook hook) {
    if (HookGuard) return false;
    HookGuard = true;
    hook();
    HookGuard = false;
    return true;
  }
};

// The system's tick count in milliseconds.
uint32_t IdleTickCount();

/*
 * Routes time queries, sleeps and waits through one replaceable clock per module. A clock given to
 * SetClock is borrowed, not owned, and must outlive its use.
 */
#include "common/clock.h"

#include <cstdlib>

namespace {

Clock* g_clock = nullptr;

// The environment is read once, on first use; later changes have no effect. A scale of 1 or less,
// or an unusable value, gives real time.
Clock& DefaultClock() {
  static SystemClock system;
  static Clock* chosen = [] () -> Clock* {
    char value[16];
    DWORD n = GetEnvironmentVariableA("K940_CLOCK_SCALE", value, sizeof value);
    if (n > 0 && n < sizeof value) {
      long scale = std::strtol(value, nullptr, 10);
      if (scale > 1) return new ScaledClock(static_cast<DWORD>(scale));
    }
    return &system;
  }();
  return *chosen;
}

}  // namespace

Clock& CurrentClock() { return g_clock ? *g_clock : DefaultClock(); }

void SetClock(Clock* clock) { g_clock = clock; }

// Polls with a zero time-out, so the limit follows the current clock. The unsigned difference
// stays right when the tick count wraps.
DWORD ClockWaitForInputIdle(HANDLE process, DWORD ms) {
  constexpr DWORD kPollMs = 20;  // of the clock's time
  const DWORD start = ClockNow();
  for (;;) {
    DWORD result = WaitForInputIdle(process, 0);
    if (result != WAIT_TIMEOUT || ClockNow() - start >= ms) return result;
    ClockSleep(kPollMs);
  }
}

DWORD SystemClock::NowMs() { return GetTickCount(); }
void SystemClock::SleepMs(DWORD ms) { Sleep(ms); }
DWORD SystemClock::WaitMs(HANDLE handle, DWORD ms) { return WaitForSingleObject(handle, ms); }

ScaledClock::ScaledClock(DWORD scale) : scale_(scale ? scale : 1), start_(GetTickCount()) {}

// With scale 10, 50 real milliseconds move the time on by 500.
DWORD ScaledClock::NowMs() { return start_ + (GetTickCount() - start_) * scale_; }

void ScaledClock::SleepMs(DWORD ms) {
  // A sleep of 0 still yields, as Sleep(0) does.
  Sleep(ms / scale_);
}

DWORD ScaledClock::WaitMs(HANDLE handle, DWORD ms) {
  return WaitForSingleObject(handle, ms == INFINITE ? INFINITE : ms / scale_);
}

// Advances the time only when the object is not signalled.
DWORD ManualClock::WaitMs(HANDLE handle, DWORD ms) {
  if (ms == INFINITE) return WaitForSingleObject(handle, INFINITE);
  DWORD result = WaitForSingleObject(handle, 0);
  if (result == WAIT_TIMEOUT) Advance(ms);
  return result;
}

// Time as the suite's waits and polls see it. Product code asks the current
// clock instead of calling GetTickCount, Sleep and WaitForSingleObject with a
// time-out directly, so tests can run time-outs of seconds in milliseconds.
//
// Each module (program or DLL) has its own current clock. A test that links
// the code in sets one with SetClock; a test that loads a shipped DLL sets
// the environment value K940_CLOCK_SCALE=N before the DLL first asks, and that
// module's time then runs N times faster than real time.
#pragma once

#include <windows.h>

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DWORD NowMs() = 0;  // a tick count in milliseconds
  virtual void SleepMs(DWORD ms) = 0;
  // As WaitForSingleObject; INFINITE waits without a limit.
  virtual DWORD WaitMs(HANDLE handle, DWORD ms) = 0;
};

Clock& CurrentClock();
// nullptr goes back to the default clock.
void SetClock(Clock* clock);

inline DWORD ClockNow() { return CurrentClock().NowMs(); }
inline void ClockSleep(DWORD ms) { CurrentClock().SleepMs(ms); }
inline DWORD ClockWait(HANDLE handle, DWORD ms) { return CurrentClock().WaitMs(handle, ms); }
// As WaitForInputIdle, with the time-out on the current clock.
DWORD ClockWaitForInputIdle(HANDLE process, DWORD ms);

class SystemClock final : public Clock {
 public:
  DWORD NowMs() override;
  void SleepMs(DWORD ms) override;
  DWORD WaitMs(HANDLE handle, DWORD ms) override;
};

// Real time, sped up: every wait and sleep lasts 1/scale of what it asks.
class ScaledClock final : public Clock {
 public:
  explicit ScaledClock(DWORD scale);
  DWORD NowMs() override;
  void SleepMs(DWORD ms) override;
  DWORD WaitMs(HANDLE handle, DWORD ms) override;

 private:
  DWORD scale_;
  DWORD start_;
};

// Time that moves only when code sleeps or a wait times out, or when the
// test advances it. A wait on an object that is not signalled at once times
// out at once. For single-threaded tests: threads waiting for each other
// want a ScaledClock.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(DWORD start = 1000) : now_(start) {}
  DWORD NowMs() override { return now_; }
  void SleepMs(DWORD ms) override { Advance(ms); }
  DWORD WaitMs(HANDLE handle, DWORD ms) override;
  void Advance(DWORD ms) { InterlockedExchangeAdd(reinterpret_cast<volatile LONG*>(&now_), ms); }

 private:
  volatile DWORD now_;
};

// How long tests wait for something another thread or program does. On the
// emulated test machine everything runs many times slower than on a PC, so a
// test's deadlines are stretched by the factor in K940_TEST_PATIENCE (1 when
// unset); what a test checks stays the same. A watch for something that must
// NOT happen is short and never stretched (StaysFalseFor).
#pragma once

#include <windows.h>

// The stretch factor, at least 1.
DWORD TestPatience();

// A deadline or a count of polls stretched by the factor.
DWORD Patient(DWORD amount);

// Polls every 20 ms until done() holds or the stretched deadline passed;
// whether it holds at the end.
template <class F>
bool WaitUntil(DWORD deadlineMs, F done) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < Patient(deadlineMs); Sleep(20)) {
    if (done()) return true;
  }
  return done();
}

// How many times faster a test runs a product's clock (common/clock.h) when
// the product waits on that clock for a program it started to take input or
// show its window. A faster clock cannot make the program start sooner: on
// the emulated test machine, where programs start many times slower, the
// product keeps its real time.
inline DWORD ClockScaleWithProgramStarts(DWORD onPc) { return TestPatience() > 1 ? 1 : onPc; }

// How long a test watches for something that must not happen: a fault shows
// within it on a PC, and a slower machine would only let it show later, so
// the watch is not stretched by the factor.
constexpr DWORD kNegativeWaitMs = 300;

// Polls every 20 ms for `ms` (not stretched) whether happened() holds; true
// when it never did: EXPECT_TRUE(StaysFalseFor(kNegativeWaitMs, [&] { ... })).
template <class F>
bool StaysFalseFor(DWORD ms, F happened) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(20)) {
    if (happened()) return false;
  }
  return !happened();
}

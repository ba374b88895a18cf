// How long tests wait for something another thread or program does. On the
// emulated test machine everything runs many times slower than on a PC, so a
// test's deadlines are stretched by the factor in K940_TEST_PATIENCE (1 when
// unset); what a test checks stays the same.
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

// How long a test watches for something that should NOT happen. Short and
// not stretched: such a watch always lasts to its end, and the slow machine
// must not pay for it many times over (the fast ones catch a late wrong event).
inline constexpr DWORD kShortWatchMs = 300;

// Polls every 20 ms for `ms` (not stretched); whether happened() stayed false.
template <class F>
bool StaysFalse(F happened, DWORD ms = kShortWatchMs) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(20)) {
    if (happened()) return false;
  }
  return !happened();
}

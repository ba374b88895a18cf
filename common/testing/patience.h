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

/*
 * Checks that a test clock can stand in for real time, either by moving only as code sleeps or
 * waits, or by running faster than the system tick count.
 */
#include "common/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, ManualClockMovesOnlyBySleepsAndTimedOutWaits) {
  ManualClock clock(5000);
  SetClock(&clock);
  HANDLE unsignalled = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE signalled = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(ClockNow(), 5000u);
  ClockSleep(200);
  EXPECT_EQ(ClockNow(), 5200u);
  EXPECT_EQ(ClockWait(unsignalled, 2500), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(ClockNow(), 7700u);
  EXPECT_EQ(ClockWait(signalled, 2500), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(ClockNow(), 7700u);
  // The clock is a local, so its address must be out of use before the test returns.
  SetClock(nullptr);
  CloseHandle(unsignalled);
  CloseHandle(signalled);
}

TEST(Clock, ScaledClockShortensRealWaits) {
  ScaledClock clock(100);
  HANDLE unsignalled = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD realStart = GetTickCount();
  DWORD start = clock.NowMs();
  EXPECT_EQ(clock.WaitMs(unsignalled, 5000), static_cast<DWORD>(WAIT_TIMEOUT));
  clock.SleepMs(5000);
  // Ten thousand clock milliseconds are asked for, yet under one thousand real ones may pass.
  EXPECT_LT(GetTickCount() - realStart, 1000u);
  EXPECT_GE(clock.NowMs() - start, 5000u);
  CloseHandle(unsignalled);
}

}  // namespace

/*
 * Exercises the structured-exception guard with real faults and raised exceptions: the normal
 * return, the reported code, nesting, and use from several threads at once. The guarded lambdas
 * hold only plain calls, since destructors are not run when a guarded call is cut short.
 */
#include "common/seh_guard.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The volatile store and the noinline attribute keep the compiler from dropping or reasoning away
// the write that has to fault.
__attribute__((noinline)) void WriteThrough(volatile int* p) { *p = 1; }

TEST(SehGuard, NormalCallReturnsTrue) {
  int ran = 0;
  EXPECT_TRUE(SehGuard([&] { ran = 1; }));
  EXPECT_EQ(ran, 1);
}

TEST(SehGuard, AccessViolationIsCaughtWithItsCode) {
  DWORD code = 0;
  EXPECT_FALSE(SehGuard([] { WriteThrough(reinterpret_cast<volatile int*>(16)); }, &code));
  EXPECT_EQ(code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
}

TEST(SehGuard, RaisedExceptionCodeComesBackAsRpcWouldRaiseIt) {
  DWORD code = 0;
  EXPECT_FALSE(SehGuard([] { RaiseException(RPC_S_SERVER_UNAVAILABLE, 0, 0, nullptr); }, &code));
  EXPECT_EQ(code, static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
}

// The inner guard absorbs its exception, so the outer call returns normally and reports true.
TEST(SehGuard, NestedGuardsCatchAtTheInnermostAndTheOuterGoesOn) {
  DWORD inner = 0, outer = 0;
  bool innerResult = true;
  EXPECT_TRUE(SehGuard([&] {
    innerResult = SehGuard([] { RaiseException(0xE0000001, 0, 0, nullptr); }, &inner);
  }, &outer));
  EXPECT_FALSE(innerResult);
  EXPECT_EQ(inner, 0xE0000001u);
  // The chain is whole again: a later fault is still caught.
  EXPECT_FALSE(SehGuard([] { RaiseException(0xE0000002, 0, 0, nullptr); }, &outer));
  EXPECT_EQ(outer, 0xE0000002u);
}

// The exception chain belongs to a thread, so guards on different threads must not disturb each
// other; 4 threads with 200 faults make 800.
TEST(SehGuard, RepeatedFaultsOnSeveralThreadsAreEachCaught) {
  std::atomic<int> caught{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (!SehGuard([] { WriteThrough(nullptr); })) ++caught;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(caught.load(), 800);
}

}  // namespace

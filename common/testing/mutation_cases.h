// GoogleTest side of the mutation runs: every case of a run handed to a
// check under a structured-exception guard, so a fault inside the reader
// fails the test with the seed, index and damage that replay it.
#pragma once

#include <gtest/gtest.h>

#include <ios>

#include "common/seh_guard.h"
#include "common/testing/mutation.h"

// Runs `count` cases of `run` (MutationRun::Indexes) through
// check(const MutationCase&); stops at the first case that faults.
template <class F>
void ForEachMutationCase(const MutationRun& run, size_t count, F&& check) {
  for (size_t i : run.Indexes(count)) {
    MutationCase c = run.Case(i);
    SCOPED_TRACE(::testing::Message() << "seed " << run.seed() << " case " << i << ": " << c.what);
    DWORD code = 0;
    bool survived = SehGuard([&] { check(c); }, &code);
    ASSERT_TRUE(survived) << "exception 0x" << std::hex << code;
  }
}

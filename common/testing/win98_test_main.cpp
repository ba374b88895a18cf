// The main of test programs of the Windows 9x print road: the program
// restarts itself once as Windows 98 (run_as_version.h) and fails at once
// when that version cannot be reached, rather than testing as another one.
#include <gtest/gtest.h>

#include <cstdio>

#include "common/testing/run_as_version.h"

int main(int argc, char** argv) {
  if (!RunAsWindowsVersion("win98")) {
    std::fprintf(stderr, "the program could not be run as Windows 98\n");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

/*
 * Runs probe programs and compares their exit codes with the expected ones, to show that a Windows
 * version set for one program is the version it sees.
 */
#include "common/testing/wine_version.h"

#include <gtest/gtest.h>

namespace {

TEST(WineVersion, ProgramSeesTheVersionSetForIt) {
  const std::string probe = ProgramFolder() + "version_probe.exe";
  struct Case {
    const char* version;
    DWORD expected;
  } cases[] = {{"win98", 10000 + 410}, {"nt40", 400}, {"win2k", 500}};
  for (const auto& c : cases) {
    ASSERT_TRUE(SetProgramWindowsVersion("version_probe.exe", c.version));
    DWORD code = 0;
    ASSERT_TRUE(RunProgram("\"" + probe + "\"", 30000, &code));
    EXPECT_EQ(code, c.expected) << c.version;
  }
  EXPECT_TRUE(SetProgramWindowsVersion("version_probe.exe", ""));
}

// A test program that must run as Windows 98 restarts itself once as it.
TEST(WineVersion, ProgramRestartsItselfAsWindows98) {
  // Starts away from the expected 0, so a code that was never stored cannot pass.
  DWORD code = 99;
  ASSERT_TRUE(RunProgram("\"" + ProgramFolder() + "run_as_probe.exe\"", 60000, &code));
  EXPECT_EQ(code, 0u);
}

}  // namespace

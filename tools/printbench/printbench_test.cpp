// The benchmark runs on a small page and prints its RESULT lines; what the
// figures are is not checked (speed is not a test's business).
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/testing/patience.h"
#include "common/testing/wine_version.h"

namespace {

// Runs printbench.exe with arguments; its output goes to a file, read back.
bool RunBench(const std::string& arguments, std::string* output, DWORD* exitCode) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  // A file of each run's own: Wine's helper processes, started meanwhile,
  // may inherit the handle and keep an earlier file from being replaced.
  static int runs = 0;
  const std::string file = std::string(temp) + "printbench_test_" + std::to_string(GetCurrentProcessId()) + "_" +
                           std::to_string(++runs) + ".txt";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  STARTUPINFOA start = {sizeof start};
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdOutput = start.hStdError = out;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::string command = "\"" + ProgramFolder() + "printbench.exe\" " + arguments;
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process);
  CloseHandle(out);
  if (!started) return false;
  const bool ended = WaitForSingleObject(process.hProcess, Patient(120000)) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process.hProcess, 1);
  GetExitCodeProcess(process.hProcess, exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  *output = text.str();
  DeleteFileA(file.c_str());
  return ended;
}

// Both printers side by side: the road's own and the driver's (its A4 draft
// device mode), each road stage once for each.
TEST(PrintBench, CountingDeviceRunPrintsEveryStageOnBothPrinters) {
  std::string output;
  DWORD exitCode = 1;
  ASSERT_TRUE(RunBench("--device=count --runs=1 --dpi=150 --printer=both", &output, &exitCode)) << output;
  EXPECT_EQ(exitCode, 0u) << output;
  for (const char* line :
       {"RESULT stage=driver_page ", "RESULT stage=driver_portrait ", "RESULT stage=driver_landscape ",
        "RESULT stage=driver_turn ", "RESULT stage=monitor_port ", "RESULT stage=monitor_port_piece ",
        "RESULT stage=job_fixed ", "RESULT stage=imaging ", "RESULT stage=imaging_output "})
    EXPECT_NE(output.find(line), std::string::npos) << line << " missing in:\n" << output;
  for (const char* printer : {"road", "driver"})
    for (const char* stage :
         {"document", "engine_driver", "road_count", "spooler_calls", "counts", "link", "backend_imaging"}) {
      const std::string line = std::string("RESULT stage=") + stage + " printer=" + printer + " ";
      EXPECT_NE(output.find(line), std::string::npos) << line << " missing in:\n" << output;
    }
}

TEST(PrintBench, RefusesUnknownOptions) {
  for (const char* option : {"--device=fast", "--printer=mine"}) {
    std::string output;
    DWORD exitCode = 0;
    ASSERT_TRUE(RunBench(option, &output, &exitCode)) << option;
    EXPECT_EQ(exitCode, 2u) << option;
    EXPECT_NE(output.find("usage:"), std::string::npos) << option << ": " << output;
  }
}

}  // namespace

// A run of the properties program CVTSYUI.exe from the build's program
// folder, for tests: started with the given command line, ended (forcibly
// at worst) when it goes out of scope.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/testing/patience.h"
#include "common/testing/wine_version.h"
#include "platform/classlib/testing/window_kit.h"

class PropertiesProgram {
 public:
  explicit PropertiesProgram(const std::string& arguments) {
    std::string line = "\"" + ProgramFolder() + "CVTSYUI.exe\" " + arguments;
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    m_started = CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               ProgramFolder().c_str(), &si, &m_pi) != FALSE;
  }
  ~PropertiesProgram() {
    if (!m_started) return;
    if (!WaitEnded(2000)) TerminateProcess(m_pi.hProcess, 1);
    CloseHandle(m_pi.hThread);
    CloseHandle(m_pi.hProcess);
  }
  PropertiesProgram(const PropertiesProgram&) = delete;
  PropertiesProgram& operator=(const PropertiesProgram&) = delete;

  bool started() const { return m_started; }
  DWORD pid() const { return m_started ? m_pi.dwProcessId : 0; }
  bool WaitEnded(DWORD deadlineMs = wkit::kDeadlineMs) const {
    return WaitForSingleObject(m_pi.hProcess, Patient(deadlineMs)) == WAIT_OBJECT_0;
  }
  // The sheet by its caption; when it does not come, what the program shows instead.
  HWND WaitForSheet(const char* caption) const {
    HWND sheet = wkit::WaitForWindow(pid(), caption, "#32770");
    if (!sheet) ADD_FAILURE() << "no sheet \"" << caption << "\"; the program's windows: " << wkit::ProcessWindows(pid());
    return sheet;
  }

 private:
  bool m_started = false;
  PROCESS_INFORMATION m_pi{};
};

/*
 * Gets the running program to see a chosen Windows version by starting it a second time.
 * RunAsWindowsVersion checks the reported version, stores the wanted one under the program's file
 * name, runs the same command line again and ends this process with the child's exit code. The
 * child inherits an environment variable that marks it as restarted, so a version that still does
 * not match returns false instead of starting an endless chain of processes.
 */
#include "common/testing/run_as_version.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "common/testing/wine_version.h"

namespace {

constexpr char kRestartedVariable[] = "K940_RESTARTED_AS";
constexpr DWORD kChildTimeoutMs = 600000;

std::string ProgramFileName() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string full(path, n);
  const size_t slash = full.find_last_of("\\/");
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

}  // namespace

bool RunningAsWindowsVersion(const std::string& version) {
  OSVERSIONINFOA info = {sizeof(info)};
  if (!GetVersionExA(&info)) return false;
  if (version == "win98")
    return info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && info.dwMajorVersion == 4 && info.dwMinorVersion == 10;
  if (version == "nt40")
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 4;
  if (version == "win2k")
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion == 5 && info.dwMinorVersion == 0;
  return false;
}

bool RunAsWindowsVersion(const std::string& version) {
  if (RunningAsWindowsVersion(version)) return true;
  char seen[16] = "";
  if (GetEnvironmentVariableA(kRestartedVariable, seen, sizeof(seen))) return false;  // restarted once already
  const std::string program = ProgramFileName();
  if (!SetProgramWindowsVersion(program, version)) return false;
  // Has to be set before CreateProcessA, because the child gets its copy of the environment at
  // that moment.
  SetEnvironmentVariableA(kRestartedVariable, version.c_str());
  // CreateProcessA takes a writable command line, so it gets a copy; the + 1 includes the
  // terminator.
  std::vector<char> line(GetCommandLineA(), GetCommandLineA() + strlen(GetCommandLineA()) + 1);
  STARTUPINFOA si = {sizeof(si)};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  // Stays 1, a failure, when the child runs into the timeout and is terminated.
  DWORD code = 1;
  if (WaitForSingleObject(pi.hProcess, kChildTimeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  else TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  // Removed only after the child has ended; ExitProcess does not return, so this has to come
  // before it.
  SetProgramWindowsVersion(program, "");
  ExitProcess(code);
}

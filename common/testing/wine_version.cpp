/*
 * Sets the Windows version Wine reports to a program, and starts, counts and locates programs for
 * tests. The version is kept in the current user's registry under the program's bare file name, so
 * it outlives the calling process until it is removed with an empty version. The functions share
 * no state in memory; RunProgram stretches its timeout by the patience factor.
 */
#include "common/testing/wine_version.h"
#include "common/testing/patience.h"

#include <tlhelp32.h>

#include <vector>

bool SetProgramWindowsVersion(const std::string& programFileName, const std::string& version) {
  std::string keyName = "Software\\Wine\\AppDefaults\\" + programFileName;
  if (version.empty()) {
    LONG r = RegDeleteKeyA(HKEY_CURRENT_USER, keyName.c_str());
    // A key that was not there counts as success, so removing a version twice does no harm.
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
  }
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, keyName.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The size of a REG_SZ value includes its terminator, hence the + 1.
  LONG r = RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                          static_cast<DWORD>(version.size() + 1));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

bool RunProgram(const std::string& commandLine, DWORD timeoutMs, DWORD* exitCode) {
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return false;
  }
  CloseHandle(pi.hThread);
  bool ended = WaitForSingleObject(pi.hProcess, Patient(timeoutMs)) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(pi.hProcess, 1);
  // After a timeout *exitCode keeps the caller's value; a null pointer means the code is not
  // wanted.
  if (ended && exitCode) GetExitCodeProcess(pi.hProcess, exitCode);
  CloseHandle(pi.hProcess);
  return ended;
}

int CountProcesses(const std::string& programFileName) {
  HANDLE list = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  // -1 tells a failed snapshot from a count of 0.
  if (list == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  // Process32First fails unless the structure's size, its first member, is filled in.
  PROCESSENTRY32 entry = {sizeof entry};
  for (BOOL more = Process32First(list, &entry); more; more = Process32Next(list, &entry)) {
    // Adds 1 for each match; the comparison ignores case, as Windows file names do.
    count += lstrcmpiA(entry.szExeFile, programFileName.c_str()) == 0;
  }
  CloseHandle(list);
  return count;
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  size_t slash = folder.find_last_of("\\/");
  // Keeps the slash, so that a file name can be appended directly; a path without one gives the
  // current folder.
  return slash == std::string::npos ? std::string(".\\") : folder.substr(0, slash + 1);
}

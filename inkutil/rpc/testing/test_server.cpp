/*
 * Starts a helper server process for a test, waits until it reports that it is up, and ends it on
 * request. The constructor passes the event name, the endpoint file, the sequences and the library
 * name on the command line, and reads the server's endpoints back from that file. The test's
 * process id is part of both names, so test programs running side by side do not mix them up.
 */
#include "inkutil/rpc/testing/test_server.h"

#include <cstdio>

namespace {

std::string ProgramPath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

}  // namespace

std::string ComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  GetComputerNameA(name, &size);
  return name;
}

std::string ProgramFileName() {
  std::string path = ProgramPath();
  return path.substr(path.find_last_of('\\') + 1);
}

TestServer::TestServer(const char* sequences, const std::string& libraryName) {
  std::string path = ProgramPath();
  std::string folder = path.substr(0, path.find_last_of('\\') + 1);
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  std::string id = std::to_string(GetCurrentProcessId());
  m_endpointFile = std::string(temp) + "ink_rpc_test_endpoints_" + id + ".txt";
  std::string eventName = "ink_rpc_test_ready_" + id;
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
  m_answered = CreateEventA(nullptr, TRUE, FALSE, (eventName + "-answered").c_str());
  std::string command = "\"" + folder + "ink_rpc_test_server.exe\" " + eventName + " \"" + m_endpointFile + "\" " +
                        sequences + " " + (libraryName.empty() ? "CVInkUtl.dll" : libraryName);
  STARTUPINFOA startup = {sizeof startup};
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_process)) {
    // Waiting on the process handle too ends the wait at once when the server dies early; just
    // index 0, the event, counts as running.
    HANDLE waits[2] = {ready, m_process.hProcess};
    m_running = WaitForMultipleObjects(2, waits, FALSE, 20000) == WAIT_OBJECT_0;
  }
  CloseHandle(ready);
  if (FILE* file = std::fopen(m_endpointFile.c_str(), "r")) {
    char sequence[64], endpoint[128];
    while (std::fscanf(file, "%63s %127s", sequence, endpoint) == 2) m_endpoints[sequence] = endpoint;
    std::fclose(file);
  }
}

TestServer::~TestServer() {
  Kill();
  DeleteFileA(m_endpointFile.c_str());
  if (m_answered) CloseHandle(m_answered);
}

void TestServer::Kill() {
  // A cleared handle means there is nothing to end, so the destructor's call after a test's own
  // Kill does nothing.
  if (!m_process.hProcess) return;
  TerminateProcess(m_process.hProcess, 1);
  WaitForSingleObject(m_process.hProcess, 10000);
  CloseHandle(m_process.hProcess);
  CloseHandle(m_process.hThread);
  m_process = {};
}

bool TestServer::Ended(DWORD ms) { return WaitForSingleObject(m_process.hProcess, ms) == WAIT_OBJECT_0; }

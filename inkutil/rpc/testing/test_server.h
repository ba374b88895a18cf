// The stand-in ink RPC server (ink_rpc_test_server.exe) as a process of its
// own, so a test can end it under the client's feet. Test programs that use
// it carry the CTest resource lock InkCartRpcEndpoints: they share the
// machine's endpoint mapper.
#pragma once

#include <windows.h>

#include <map>
#include <string>

std::string ComputerName();

class TestServer {
 public:
  // sequences: one protocol sequence or "all"; libraryName: the ink library
  // name the server accepts (empty: "CVInkUtl.dll").
  explicit TestServer(const char* sequences, const std::string& libraryName = "");
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  bool Running() const { return m_running; }
  const char* Endpoint(const char* sequence) { return m_endpoints[sequence].c_str(); }
  void Kill();
  // True when the process ended by itself within the time.
  bool Ended(DWORD ms);
  // Tells a server stopped by a call that the call's answer has arrived: it
  // ends only then, so its last answer is never cut off by its own end.
  void StopAnswered() { SetEvent(m_answered); }

 private:
  PROCESS_INFORMATION m_process = {};
  bool m_running = false;
  HANDLE m_answered = nullptr;
  std::string m_endpointFile;
  std::map<std::string, std::string> m_endpoints;
};

// The file name of the running program.
std::string ProgramFileName();

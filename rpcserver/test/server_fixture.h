// The ink RPC server as a process of its own for the tests, and the
// registry and file helpers they share. Every test program that starts the
// server carries the CTest lock CvtsysrvInstance (one server a machine).
#pragma once

#include <windows.h>
#include <rpc.h>

#include <string>
#include <vector>

#include "platform/spooler/testing/spooler_testing.h"

namespace simdevice {
class Device;
}

#include "common/seh_guard.h"
#include "common/testing/k940_devmode.h"  // K940DevMode
#include "common/testing/wine_version.h"  // ProgramFolder

// A text as the interface's string parameters take it.
inline unsigned char* Text(const std::string& text) {
  return reinterpret_cast<unsigned char*>(const_cast<char*>(text.c_str()));
}

// A call of the interface; false when the run time raised an exception.
template <class Call>
bool Called(Call call) {
  return SehGuard(call);
}

// bin\CVTSYSRV.exe beside the test program.
std::string ServerPath();

// HKLM Run "CVTSYSRV": its data, or false when there is no such value.
bool ReadRunValue(std::string* data);
void DeleteRunValue();

// A string value under root\path (the key made when missing), and its removal.
void SetStringValue(HKEY root, const std::string& path, const std::string& name, const std::string& data);
void DeleteValue(HKEY root, const std::string& path, const std::string& name);
bool KeyExists(HKEY root, const std::string& path);
// The key has a subkey or a value.
bool KeyHasContent(HKEY root, const std::string& path);
bool FileExists(const std::string& path);
std::string TempFile(const std::string& name);

class ServerProcess {
 public:
  ServerProcess();
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool Started() const { return m_process.hProcess != nullptr; }
  // Its window is up and a ping over the local transport answers.
  bool WaitReady(DWORD ms);
  HWND Window() const { return m_window; }
  bool Ended(DWORD ms);
  DWORD ExitCode();
  // WM_CLOSE and a wait; the process is ended when it does not go.
  void Close();

 private:
  PROCESS_INFORMATION m_process = {};
  HWND m_window = nullptr;
};

// A binding over the local transport that becomes the process's implicit
// handle for calls of the ink interface; released at its end.
class LocalBinding {
 public:
  LocalBinding();
  ~LocalBinding();
  LocalBinding(const LocalBinding&) = delete;
  LocalBinding& operator=(const LocalBinding&) = delete;
  bool Bound() const { return m_string != nullptr; }

 private:
  RPC_BINDING_HANDLE m_handle = nullptr;
  unsigned char* m_string = nullptr;
};

// What the ink interface's tests share: the simulated device in a folder of
// its own, a shared printer on its USB port behind the suite's language
// monitor, the server as a process and a local binding to it.
class SharedInkPrinter {
 public:
  // `name` makes the printer's, driver's and share's names.
  explicit SharedInkPrinter(const std::string& name);
  ~SharedInkPrinter();
  SharedInkPrinter(const SharedInkPrinter&) = delete;
  SharedInkPrinter& operator=(const SharedInkPrinter&) = delete;

  bool ready() const { return ready_; }
  const std::string& share() const { return share_; }
  const spooler_testing::TestPrinter& printer() const { return printer_; }
  simdevice::Device& device() { return *device_; }
  ServerProcess& server() { return *server_; }

 private:
  std::string share_, deviceFolder_;
  spooler_testing::TestPrinter printer_;
  simdevice::Device* device_ = nullptr;
  ServerProcess* server_ = nullptr;
  LocalBinding* binding_ = nullptr;
  bool ready_ = false;
};

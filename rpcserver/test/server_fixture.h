// The ink RPC server as a process of its own for the tests, and the
// registry and file helpers they share. Every test program that starts the
// server carries the CTest lock CvtsysrvInstance (one server a machine).
#pragma once

#include <windows.h>
#include <rpc.h>

#include <string>

#include "common/testing/wine_version.h"  // ProgramFolder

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

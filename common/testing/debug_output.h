// The debugger output of the programs a test starts, as a monitor of the
// system's debug-output buffer receives it: OutputDebugString of a process
// that no debugger watches hands its text there. One monitor a machine.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DebugOutputMonitor {
 public:
  // Listens from now until destroyed.
  DebugOutputMonitor();
  ~DebugOutputMonitor();
  DebugOutputMonitor(const DebugOutputMonitor&) = delete;
  DebugOutputMonitor& operator=(const DebugOutputMonitor&) = delete;

  // False when the buffer could not be made (another monitor holds it).
  bool listening() const { return listening_; }
  // The lines process `processId` wrote so far, without their line feeds.
  std::vector<std::string> Lines(DWORD processId) const;
  // How many of them contain `text`.
  int Count(DWORD processId, const std::string& text) const;

 private:
  void Listen();

  HANDLE buffer_ = nullptr, bufferReady_ = nullptr, dataReady_ = nullptr, stop_ = nullptr;
  const BYTE* view_ = nullptr;
  bool listening_ = false;
  mutable std::mutex mutex_;
  std::vector<std::pair<DWORD, std::string>> lines_;
  std::thread thread_;
};

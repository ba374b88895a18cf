// Files and a sampling thread of the print demonstrations: the program's own
// folder, the device's page pictures of earlier runs, and a sampler that
// asks something once a period while a job prints.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <functional>
#include <string>
#include <thread>

#include "common/clock.h"

namespace printroad {

// The folder of the running program, with its trailing backslash.
inline std::string ProgramFolder() {
  char self[MAX_PATH];
  std::string path(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
  return path.substr(0, path.find_last_of('\\') + 1);
}

// The printer driver folder's 3\ (made if missing), with its trailing
// backslash; empty when the spooler names no driver folder.
inline std::string DriverFolder() {
  char drivers[MAX_PATH];
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(drivers), MAX_PATH, &needed))
    return {};
  const std::string three = std::string(drivers) + "\\3\\";
  CreateDirectoryA(three.c_str(), nullptr);
  return three;
}

inline std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Takes away the pages of earlier runs, so the folder shows this run's.
inline void RemovePagePictures(const std::string& folder) {
  for (const char* pattern : {"job-*-page-*.bmp", "job-*-print.txt"}) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) continue;
    do DeleteFileA((folder + "\\" + found.cFileName).c_str());
    while (FindNextFileA(find, &found));
    FindClose(find);
  }
}

// Calls sample at once and then once a period on a thread of its own,
// until destroyed.
class PeriodicSampler {
 public:
  PeriodicSampler(DWORD periodMs, std::function<void()> sample)
      : sample_(std::move(sample)), stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    if (stop_) thread_ = std::thread([this, periodMs] {
        do sample_();
        while (ClockWait(stop_, periodMs) == WAIT_TIMEOUT);
      });
  }
  ~PeriodicSampler() {
    if (!stop_) return;
    SetEvent(stop_);
    if (thread_.joinable()) thread_.join();
    CloseHandle(stop_);
  }
  PeriodicSampler(const PeriodicSampler&) = delete;
  PeriodicSampler& operator=(const PeriodicSampler&) = delete;

 private:
  std::function<void()> sample_;
  HANDLE stop_;
  std::thread thread_;
};

}  // namespace printroad

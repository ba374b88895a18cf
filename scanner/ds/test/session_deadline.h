// A deadline for one session of the scanner window in an end-to-end test.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "common/testing/patience.h"

namespace scannertest {

// A case's session that runs past its deadline is closed as a person
// would (boxes cancelled, the window's close box) so the case fails with
// what it got; one that does not end even then stops the program with a
// line saying so, rather than leaving the test runner to kill it silently.
class SessionDeadline {
 public:
  explicit SessionDeadline(DWORD ms) : ms_(ms) {
    thread_ = std::thread([this] { Watch(); });
  }
  ~SessionDeadline() {
    SetEvent(over_);
    thread_.join();
    CloseHandle(over_);
  }
  bool passed() const { return passed_; }

 private:
  static BOOL CALLBACK Close(HWND window, LPARAM) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (strcmp(name, "#32770") == 0) PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    if (strcmp(name, "#32768") == 0) PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
    if (strcmp(name, "UI_MAIN_WND") == 0) PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
  }
  void Watch() {
    if (WaitForSingleObject(over_, Patient(ms_)) != WAIT_TIMEOUT) return;
    passed_ = true;
    for (DWORD start = GetTickCount(); GetTickCount() - start < Patient(kGraceMs);) {
      EnumWindows(Close, 0);
      if (WaitForSingleObject(over_, Patient(500)) != WAIT_TIMEOUT) return;
    }
    fprintf(stderr, "%s: the session did not end after its deadline and its close; stopping the program\n",
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fflush(stdout);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  }

  static constexpr DWORD kGraceMs = 20000;
  DWORD ms_;
  HANDLE over_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> passed_{false};
  std::thread thread_;
};

// A case's session: seconds on a PC (stretched on the test machine).
constexpr DWORD kSessionDeadlineMs = 40000;

}  // namespace scannertest

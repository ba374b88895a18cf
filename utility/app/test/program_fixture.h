// COR940SU.exe as its own process, for the tests that start it: the program
// and the stand-ins lie in the test program's folder (build/utility-app),
// the simulated device in a folder of the test's own, and the program's time
// runs 20 times faster (the poller polls every 50 ms). Windows timers are
// not scaled: the tests post or send WM_TIMER themselves.
#pragma once

#include <gtest/gtest.h>
#include <shlwapi.h>
#include <windows.h>

#include <string>

#include "common/testing/patience.h"
#include "common/testing/wine_version.h"
#include "device/core/sim_device.h"
#include "device/core/utility_side.h"
#include "device/testing/device_folder.h"
#include "platform/classlib/testing/window_kit.h"
#include "utility/services/registry_store.h"

namespace utility::program_test {

inline constexpr char kMainTitle[] = "Corvane K940 Settings";
inline constexpr char kDialogTitle[] = "Corvane K940 Settings Utility";
inline constexpr char kDialogClass[] = "#32770";
inline constexpr UINT kSetupMessage = 0x4C8;
inline constexpr UINT kShutdownMessage = 0x4C9;
inline constexpr WPARAM kFirmwareTimer = 101;

// "<temp>\k940-<name>-<process id>", named in the environment before the
// program starts; the program inherits it with the time scale.
inline std::string UseDeviceFolder(const char* name) {
  std::string folder = simdevice::UseDeviceFolder(("k940-" + std::string(name)).c_str());
  SetEnvironmentVariableA("K940_CLOCK_SCALE", std::to_string(ClockScaleWithProgramStarts(20)).c_str());
  return folder;
}

inline std::string ProgramPath() { return ProgramFolder() + "COR940SU.exe"; }

// One started COR940SU.exe. The destructor ends it as "/shutdown" would
// (and stops it by force only when that fails), so no test leaves it behind.
class Instance {
 public:
  Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ~Instance() { End(); }

  bool Start(const std::string& switches = "") {
    std::string line = "\"" + ProgramPath() + "\"" + (switches.empty() ? "" : " " + switches);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    id_ = pi.dwProcessId;
    return true;
  }
  // Starts the program and waits until its start-up is over (the hidden
  // main window answers once the message loop runs); "" or what failed.
  std::string StartAndSettle(const std::string& switches = "") {
    if (!Start(switches)) return "the program does not start";
    if (!WaitForMainWindow()) return "no main window; windows: " + wkit::ProcessWindows(id_);
    if (!Send(WM_NULL)) return "its start-up does not end";
    return "";
  }
  // The hidden main window once start-up has named it; nullptr at the deadline.
  HWND WaitForMainWindow() {
    if (!main_) main_ = wkit::WaitForWindow(id_, kMainTitle, nullptr, 30000, false);
    return main_;
  }
  HWND WaitForDialog(DWORD deadlineMs = 30000) const {
    return wkit::WaitForWindow(id_, kDialogTitle, kDialogClass, deadlineMs);
  }
  // The settings dialog if one is open now.
  HWND Dialog() const { return wkit::WaitForWindow(id_, kDialogTitle, kDialogClass, 0, false); }
  // Closes the open settings dialog and waits until it is gone.
  bool CloseDialog() const {
    HWND dialog = Dialog();
    if (!dialog) return false;
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    return wkit::WaitForWindowGone(dialog);
  }
  bool Running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }
  bool WaitForEnd(DWORD deadlineMs = 30000) const {
    return process_ && WaitForSingleObject(process_, Patient(deadlineMs)) == WAIT_OBJECT_0;
  }
  // Sends a message to the main window and waits until it was handled.
  bool Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, LRESULT* result = nullptr) const {
    DWORD_PTR answer = 0;
    bool done = main_ && SendMessageTimeoutA(main_, message, wParam, lParam, SMTO_NORMAL, Patient(20000), &answer);
    if (result) *result = static_cast<LRESULT>(answer);
    return done;
  }
  void End() {
    if (!process_) return;
    if (!main_) main_ = wkit::WaitForWindow(id_, kMainTitle, nullptr, 0, false);
    if (Running()) {
      for (int tries = 0; tries < 3 && Dialog(); ++tries) CloseDialog();
      if (main_) PostMessageA(main_, kShutdownMessage, 0, 0);
      if (!WaitForEnd()) TerminateProcess(process_, 1);
    }
    WaitForSingleObject(process_, Patient(5000));
    CloseHandle(process_);
    process_ = nullptr;
    main_ = nullptr;
  }
  DWORD id() const { return id_; }
  HWND main() const { return main_; }

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
  HWND main_ = nullptr;
};

// Each case on a device in its factory state and without the settings key
// (so the program's start is a first run).
class ProgramTest : public ::testing::Test {
 protected:
  explicit ProgramTest(const std::string& folder) : device_(folder), side_(device_) {}
  void SetUp() override {
    device_.Reset();
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, CSettingsKey::GetKeyPath().c_str());
    DeleteFileA((device_.folder() + "\\updater.log").c_str());
    ASSERT_EQ(FindWindowA(nullptr, kMainTitle), nullptr) << "another settings utility runs";
  }
  void TearDown() override { SHDeleteKeyA(HKEY_LOCAL_MACHINE, CSettingsKey::GetKeyPath().c_str()); }

  // Runs COR940SU.exe with the switches and waits for it to end.
  static bool RunToEnd(const std::string& switches, DWORD deadlineMs = 30000) {
    DWORD exitCode = 0;
    return RunProgram("\"" + ProgramPath() + "\" " + switches, deadlineMs, &exitCode);
  }

  simdevice::Device device_;
  simdevice::UtilitySide side_;
};

}  // namespace utility::program_test

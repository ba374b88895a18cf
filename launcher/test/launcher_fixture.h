// What the launcher's tests share: a printer of their own with page
// plug-ins registered for its driver, the log of the properties program's
// stand-in, and the stand-in's script.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "launcher/launcher.h"

namespace launcher_testing {

std::string Narrow(const std::wstring& text);
std::string ProgramFolder();  // bin/uitest, with the trailing backslash
// A text of the string library CVtsystr.dll (as the program finds it); "" when missing.
std::string StringLibraryText(UINT id);

// Copies this test program to `copy`, runs the tests of `filter` there with
// the printer name in the environment value `printerVariable`, deletes the
// copy again, and gives the copy's exit code (0xFFFFFFFF when it did not
// run or end within a minute).
DWORD RunCopyOfThisProgram(const std::string& copy, const std::string& filter, const char* printerVariable,
                           const std::string& printer);
// The printer a copy of this program was run for (RunCopyOfThisProgram),
// opened; NULL when this program is not such a copy.
HANDLE ChildPrinter(const char* printerVariable, std::string* name = nullptr);

// A printer on a capture port whose driver has plug-ins in the given groups:
// "<group letter><n>.dll" (D, P, C, S), n from 1.
class TestSetup {
 public:
  TestSetup(const std::wstring& prefix, const std::vector<std::pair<DWORD, int>>& plugins);
  ~TestSetup();
  const std::string& printer() const { return printer_; }
  const std::string& driver() const { return driver_; }
  HANDLE handle() const { return handle_; }
  void SetPrinterDword(const char* name, DWORD value);
  DWORD PrinterDword(const char* name, DWORD fallback);
  // Starts a job on the printer (it stays until EndJob); its id.
  DWORD StartJob();
  void EndJob();

 private:
  std::string printer_, driver_;
  std::wstring printerW_, driverW_, portW_;
  HANDLE handle_ = nullptr;
  HANDLE jobHandle_ = nullptr;
};

// The stand-in's log (K940_CVTSYUI_LOG) and script (K940_CVTSYUI_SCRIPT),
// set for the processes this one starts.
// Until the properties program's double started as `processId` shows its
// window: the launcher looks for it only as long as the program takes to
// be ready for input, which a slow machine may pass before the window is up.
bool WaitForDoubleWindow(DWORD processId, DWORD timeoutMs);

class DoubleLog {
 public:
  DoubleLog();
  ~DoubleLog();
  void SetScript(const std::string& script);
  std::vector<std::string> Lines() const;
  // The arguments of the first start logged ("arg ..." lines after "args").
  std::vector<std::string> Arguments() const;
  std::vector<BYTE> DevModeBytes() const;
  bool WaitForLine(const std::string& line, DWORD timeoutMs) const;
  // Until one of the lines is logged (a program that may end either way).
  bool WaitForAnyLine(const std::vector<std::string>& lines, DWORD timeoutMs) const;
  bool Empty() const { return Lines().empty(); }
  void Clear();

 private:
  std::string path_;
};

}  // namespace launcher_testing

// The OCR runner of the Scan To text file types: see ocr_runner.h.
#include "utility/services/ocr_runner.h"

#include "common/clock.h"
#include "utility/services/registry_store.h"
#include "utility/services/scan_to_menu.h"
#include "utility/services/trace.h"

namespace utility {

// A dot only counts after the last slash: "C:\a.b\page" comes back whole, while "C:\a.b\page.jpg"
// loses ".jpg".
std::string WithoutExtension(const std::string& path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

// Reads the default value of the App Paths key; when that fails, program_ stays empty and Convert
// answers kNoOcrProgram.
COcrDdeWnd::COcrDdeWnd() {
  std::string key = ResourceText(kIdsOcrAppPath, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Sprint.exe");
  char value[MAX_PATH] = {};
  LONG size = sizeof value;
  if (RegQueryValueA(HKEY_LOCAL_MACHINE, key.c_str(), value, &size) == ERROR_SUCCESS) program_ = value;
}

DWORD COcrDdeWnd::Convert(const std::string& input, std::string& output, int fileType) {
  if (program_.empty()) return kNoOcrProgram;
  if (output.empty()) output = WithoutExtension(input);
  // A path that WithoutExtension leaves unchanged has no extension yet. The name is completed
  // before the type check below, so the caller gets it even for types that run nothing.
  if (WithoutExtension(output) == output) output += fileType == kFileRtf ? ".rtf" : ".txt";
  if (fileType != kFileTxt && fileType != kFileRtf) return 0;
  // Closes the handles of the previous run, which the new ones would otherwise overwrite.
  End();
  std::string line = "\"" + program_ + "\" \"" + input + "\" /out \"" + output + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    // Not started: no text comes, so this is a failure, not success.
    DWORD error = GetLastError();
    Trace("OCR: %s did not start (%lu)", program_.c_str(), error);
    return error ? error : ERROR_FILE_NOT_FOUND;
  }
  process_ = info.hProcess;
  thread_ = info.hThread;
  // Blocks until the program exits; its handles stay open until the next Convert or the destructor
  // calls End.
  ClockWait(process_, INFINITE);
  return 0;
}

void COcrDdeWnd::End() {
  // A zero timeout only polls: WAIT_TIMEOUT means the program still runs, so a finished one is
  // just closed.
  if (process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 1);
  if (process_) CloseHandle(process_);
  if (thread_) CloseHandle(thread_);
  process_ = thread_ = nullptr;
}

}  // namespace utility

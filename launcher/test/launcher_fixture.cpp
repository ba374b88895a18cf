/*
 * Sets up a real printer, port and registry entries for a test, and passes data to and from child
 * processes through environment variables and a log file. TestSetup builds the printer and plug-in
 * keys in its constructor and removes them in its destructor, so its scope bounds the
 * installation. DoubleLog puts its file path and script into this process's environment, so it
 * must exist before the program under test is started. Its query methods reread the file on each
 * call and keep no parsed state. RunCopyOfThisProgram and ChildPrinter are the two ends of one
 * handover: the parent sets the variable, the copy reads it.
 */
#include "launcher/test/launcher_fixture.h"

#include "common/testing/patience.h"

#include <shlwapi.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>

#include "platform/spooler/testing/spooler_testing.h"

namespace launcher_testing {

using namespace spooler_testing;

namespace {

// The result is one level of the registry path built in TestSetup; a group not listed falls to
// "Status", as it falls to 'S' in GroupLetter.
const char* GroupKey(DWORD group) {
  switch (group) {
    case kPageGroupDocumentProperties: return "Document Properties";
    case kPageGroupPrinterProperties: return "PrinterProperties";
    case kPageGroupControl: return "Control";
    default: return "Status";
  }
}

char GroupLetter(DWORD group) {
  switch (group) {
    case kPageGroupDocumentProperties: return 'D';
    case kPageGroupPrinterProperties: return 'P';
    case kPageGroupControl: return 'C';
    default: return 'S';
  }
}

}  // namespace

std::string Narrow(const std::wstring& text) {
  char buffer[1024];
  // Length -1 converts the terminator too, so the buffer can be read as a C string. Text that does
  // not fit makes the call return 0 and gives "".
  int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
  return n > 0 ? std::string(buffer) : std::string();
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  *(std::strrchr(path, '\\') + 1) = 0;
  return path;
}

std::string StringLibraryText(UINT id) {
  // As a data file the library is mapped without running its code, which is enough for reading
  // strings.
  HMODULE library = LoadLibraryExA("CVtsystr.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  char text[1024] = {};
  if (library) {
    LoadStringA(library, id, text, sizeof text);
    FreeLibrary(library);
  }
  return text;
}

DWORD RunCopyOfThisProgram(const std::string& copy, const std::string& filter, const char* printerVariable,
                           const std::string& printer) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  if (!CopyFileA(self, copy.c_str(), FALSE)) return 0xFFFFFFFF;
  // The child gets a copy of this environment at its start, so the variable must be set before
  // CreateProcessA and can be cleared afterwards.
  SetEnvironmentVariableA(printerVariable, printer.c_str());
  std::string line = "\"" + copy + "\" --gtest_filter=" + filter;
  STARTUPINFOA startup = {sizeof startup};
  PROCESS_INFORMATION info = {};
  DWORD code = 0xFFFFFFFF;
  if (CreateProcessA(copy.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    // The wait comes first because a process still running has no final exit code to read.
    if (WaitForSingleObject(info.hProcess, Patient(60000)) != WAIT_OBJECT_0 || !GetExitCodeProcess(info.hProcess, &code))
      code = 0xFFFFFFFF;
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
  SetEnvironmentVariableA(printerVariable, nullptr);
  DeleteFileA(copy.c_str());
  return code;
}

HANDLE ChildPrinter(const char* printerVariable, std::string* name) {
  char printer[MAX_PATH];
  DWORD length = GetEnvironmentVariableA(printerVariable, printer, MAX_PATH);
  // 0 means unset or empty; a length of MAX_PATH or more is the size needed, with the name not
  // delivered.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  HANDLE handle = nullptr;
  if (!OpenPrinterA(printer, &handle, nullptr)) return nullptr;
  if (name) *name = printer;
  return handle;
}

TestSetup::TestSetup(const std::wstring& prefix, const std::vector<std::pair<DWORD, int>>& plugins) {
  printerW_ = UniqueName(prefix);
  driverW_ = UniqueName(prefix + L" driver");
  portW_ = UniqueName(L"LAUNCH") + L":";
  printer_ = Narrow(printerW_);
  driver_ = Narrow(driverW_);
  InstallCaptureMonitor();
  AddCapturePort(portW_);
  TestPrinter p;
  p.name = printerW_;
  p.driver = driverW_;
  p.port = portW_;
  CreatePrinter(p);
  for (const auto& [group, count] : plugins) {
    for (int n = 1; n <= count; ++n) {
      // With {kPageGroupDocumentProperties, 2} the keys end in "Document Properties\010\DllName"
      // and "\020\DllName", holding "D1.dll" and "D2.dll".
      char key[512];
      std::snprintf(key, sizeof key, "Software\\Corvane\\%s\\%s\\%03d\\DllName", driver_.c_str(), GroupKey(group),
                    n * 10);
      char dll[32];
      std::snprintf(dll, sizeof dll, "%c%d.dll", GroupLetter(group), n);
      // RegSetValueA writes a key's default value and creates missing keys, so DllName is a key
      // here, not a named value.
      RegSetValueA(HKEY_CLASSES_ROOT, key, REG_SZ, dll, static_cast<DWORD>(std::strlen(dll)));
    }
  }
  OpenPrinterA(const_cast<char*>(printer_.c_str()), &handle_, nullptr);
}

TestSetup::~TestSetup() {
  // The job and the handle go first, so this object no longer holds the printer open when it is
  // deleted.
  EndJob();
  if (handle_) ClosePrinter(handle_);
  std::string key = "Software\\Corvane\\" + driver_;
  SHDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
  ShutdownSpooler();
  DeletePrinter(printerW_);
  RemoveCapturePort(portW_);
}

void TestSetup::SetPrinterDword(const char* name, DWORD value) {
  SetPrinterDataA(handle_, const_cast<char*>(name), REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
}

DWORD TestSetup::PrinterDword(const char* name, DWORD fallback) {
  DWORD type = 0, value = 0, needed = 0;
  // A missing value and one larger than a DWORD both give the fallback; a caller can pass an
  // unlikely number such as 0xDEAD to tell them from stored data.
  if (GetPrinterDataA(handle_, const_cast<char*>(name), &type, reinterpret_cast<BYTE*>(&value), sizeof value,
                      &needed) != ERROR_SUCCESS)
    return fallback;
  return value;
}

DWORD TestSetup::StartJob() {
  // The job has its own handle, apart from handle_, so EndJob can close it while the printer stays
  // usable through handle().
  if (!OpenPrinterA(const_cast<char*>(printer_.c_str()), &jobHandle_, nullptr)) return 0;
  DOC_INFO_1A doc = {const_cast<char*>("launcher test"), nullptr, const_cast<char*>("RAW")};
  return StartDocPrinterA(jobHandle_, 1, reinterpret_cast<BYTE*>(&doc));
}

void TestSetup::EndJob() {
  if (!jobHandle_) return;
  EndDocPrinter(jobHandle_);
  ClosePrinter(jobHandle_);
  jobHandle_ = nullptr;
}

DoubleLog::DoubleLog() {
  char folder[MAX_PATH], file[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  // With 0 as the number, the call picks an unused name and creates the file.
  GetTempFileNameA(folder, "LOG", 0, file);
  path_ = file;
  Clear();
  SetEnvironmentVariableA("K940_CVTSYUI_LOG", path_.c_str());
  SetEnvironmentVariableA("K940_CVTSYUI_SCRIPT", "exit");
}

DoubleLog::~DoubleLog() {
  SetEnvironmentVariableA("K940_CVTSYUI_LOG", nullptr);
  SetEnvironmentVariableA("K940_CVTSYUI_SCRIPT", nullptr);
  DeleteFileA(path_.c_str());
}

void DoubleLog::SetScript(const std::string& script) {
  // Only processes started after this see the new script; running ones keep their copy of the
  // environment.
  SetEnvironmentVariableA("K940_CVTSYUI_SCRIPT", script.c_str());
}

void DoubleLog::Clear() {
  // CREATE_ALWAYS empties the existing file while its path stays the same, so the variable set in
  // the constructor remains valid.
  HANDLE file = CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            0, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

std::vector<std::string> DoubleLog::Lines() const {
  std::vector<std::string> lines;
  HANDLE file = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lines;
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
  CloseHandle(file);
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    // A last line without its newline may still be being written, so it is left out until a later
    // read finds it complete.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> DoubleLog::Arguments() const {
  std::vector<std::string> args;
  bool started = false;
  for (const std::string& line : Lines()) {
    if (line.rfind("args ", 0) == 0) {
      // A second "args " line marks another start, whose arguments must not mix with the first's.
      // "args " never passes for "arg ", as the fourth character differs.
      if (started) break;
      started = true;
    } else if (started && line.rfind("arg ", 0) == 0) {
      args.push_back(line.substr(4));
    }
  }
  return args;
}

std::vector<BYTE> DoubleLog::DevModeBytes() const {
  std::vector<BYTE> bytes;
  for (const std::string& line : Lines()) {
    if (line.rfind("devmode ", 0) != 0) continue;
    // Two hex digits make a byte, starting after the 8 characters of "devmode ": "devmode 0A1F"
    // gives 0x0A, 0x1F. A single digit left at the end is ignored.
    for (size_t i = 8; i + 1 < line.size(); i += 2) bytes.push_back(static_cast<BYTE>(std::stoul(line.substr(i, 2), nullptr, 16)));
    break;
  }
  return bytes;
}

bool DoubleLog::WaitForLine(const std::string& wanted, DWORD timeoutMs) const {
  return WaitForAnyLine({wanted}, timeoutMs);
}

bool DoubleLog::WaitForAnyLine(const std::vector<std::string>& wanted, DWORD timeoutMs) const {
  DWORD start = GetTickCount();
  for (;;) {
    for (const std::string& line : Lines())
      for (const std::string& one : wanted)
        if (line == one) return true;
    // The log is read before the time is checked, so a timeout of 0 still looks once. The unsigned
    // difference stays right when the tick count wraps.
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(50);
  }
}

bool WaitForDoubleWindow(DWORD processId, DWORD timeoutMs) {
  return WaitUntil(timeoutMs, [&] {
    // Several windows may share this class, so the search goes on past those of other processes
    // until the owner matches.
    for (HWND window = FindWindowA("K940PropertiesDouble", nullptr); window;
         window = FindWindowExA(nullptr, window, "K940PropertiesDouble", nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == processId) return true;
    }
    return false;
  });
}

}  // namespace launcher_testing

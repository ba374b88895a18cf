/*
 * Runs the server executable as a child process, finds its window and talks to it over local RPC,
 * with small registry and file helpers beside that. The constructor launches the process, and
 * waiting for readiness is what finds the window that a later polite close needs. The printer
 * fixture stacks device, monitor, printer, server and binding in that order and takes them down
 * from the binding back. Failures are not thrown: they stay readable through Started, Bound and
 * ready, so tests check those before going on.
 */
#include "rpcserver/test/server_fixture.h"

#include <winspool.h>

#include <cstring>

#include "common/clock.h"
#include "common/devmode.h"
#include "common/rpc/InkCartRpc.h"
#include "common/testing/patience.h"
#include "device/core/sim_device.h"
#include "inkutil/rpc/rpc_binding.h"
#include "inkutil/rpc/testing/test_server.h"
#include "rpcserver/run_key.h"
#include "rpcserver/server_window.h"

namespace {

constexpr DWORD kPollMs = 100;

struct WindowSearch {
  DWORD process;
  HWND found;
};

// Matches process and class together, since another server process can own a window of the same
// class. FALSE ends the enumeration at the first match; the result travels in search->found, which
// stays null without one.
BOOL CALLBACK FindServerWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  if (process == search->process && std::strcmp(name, kServerWindowClass) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

std::string ServerPath() { return ProgramFolder() + "CVTSYSRV.exe"; }

bool ReadRunValue(std::string* data) {
  char text[MAX_PATH * 2] = {};
  // One byte is held back, so 519 of the 520 bytes are offered and the text keeps a closing zero.
  // Longer data makes the call fail, and *data stays as it was.
  DWORD size = sizeof text - 1, type = 0;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, kRunKeyPath, kRunValueName, RRF_RT_REG_SZ, &type, text, &size) !=
      ERROR_SUCCESS)
    return false;
  *data = text;
  return true;
}

void DeleteRunValue() { DeleteValue(HKEY_LOCAL_MACHINE, kRunKeyPath, kRunValueName); }

void SetStringValue(HKEY root, const std::string& path, const std::string& name, const std::string& data) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>(data.size() + 1));
  RegCloseKey(key);
}

void DeleteValue(HKEY root, const std::string& path, const std::string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, name.c_str());
  RegCloseKey(key);
}

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool KeyHasContent(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0, values = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(key);
  return subkeys || values;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string TempFile(const std::string& name) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId());
}

ServerProcess::ServerProcess() {
  // Quoted so that a program folder with spaces in its name still reads as one argument.
  std::string command = "\"" + ServerPath() + "\"";
  STARTUPINFOA startup = {sizeof startup};
  if (!CreateProcessA(ServerPath().c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &m_process))
    m_process = {};
}

ServerProcess::~ServerProcess() { Close(); }

bool ServerProcess::WaitReady(DWORD ms) {
  if (!Started()) return false;
  const DWORD start = ClockNow();
  while (ClockNow() - start < ms) {
    // A server that has quit, as a second one does, ends the wait at once instead of using up ms.
    if (Ended(0)) return false;
    // The window is kept once found, so later rounds only retry the binding.
    if (!m_window) {
      WindowSearch search = {m_process.dwProcessId, nullptr};
      EnumWindows(FindServerWindow, reinterpret_cast<LPARAM>(&search));
      m_window = search.found;
    }
    if (m_window) {
      LocalBinding binding;
      if (binding.Bound()) return true;
    }
    ClockSleep(kPollMs);
  }
  return false;
}

bool ServerProcess::Ended(DWORD ms) {
  return m_process.hProcess && WaitForSingleObject(m_process.hProcess, ms) == WAIT_OBJECT_0;
}

DWORD ServerProcess::ExitCode() {
  DWORD code = STILL_ACTIVE;
  if (m_process.hProcess) GetExitCodeProcess(m_process.hProcess, &code);
  return code;
}

void ServerProcess::Close() {
  if (!m_process.hProcess) return;
  if (!Ended(0)) {
    // Without a window no WM_CLOSE is sent; unless the process quits by itself, the wait below
    // runs out and it is terminated.
    if (m_window) PostMessageA(m_window, WM_CLOSE, 0, 0);
    if (!Ended(Patient(20000))) {
      TerminateProcess(m_process.hProcess, 1);
      // TerminateProcess only starts the ending; this wait lets the process be gone before its
      // handles are closed.
      WaitForSingleObject(m_process.hProcess, Patient(10000));
    }
  }
  CloseHandle(m_process.hProcess);
  CloseHandle(m_process.hThread);
  m_process = {};
  m_window = nullptr;
}

LocalBinding::LocalBinding() {
  if (!BindRpcClient(&m_handle, "ncalrpc", ComputerName().c_str(), nullptr, &m_string)) m_string = nullptr;
}

LocalBinding::~LocalBinding() {
  if (m_string) FreeRpcBinding(&m_handle, &m_string);
}

SharedInkPrinter::SharedInkPrinter(const std::string& name) {
  constexpr wchar_t kMonitor[] = L"Corvane K940 Language Monitor";
  deviceFolder_ = TempFile(("k940-device-" + name).c_str());
  // Set before the server starts, because the child inherits this environment.
  SetEnvironmentVariableA(simdevice::kDeviceDirVariable, deviceFolder_.c_str());
  device_ = new simdevice::Device(deviceFolder_);
  device_->Reset();
  share_ = name + "-" + std::to_string(GetCurrentProcessId());
  const std::wstring wide(name.begin(), name.end());
  ready_ = spooler_testing::InstallMonitor(kMonitor, L"CVTSYMON.dll");
  printer_.name = spooler_testing::UniqueName(L"K940 RPC " + wide);
  printer_.driver = L"Corvane K940 RPC " + wide;
  printer_.port = L"USB-Corvane_K940";
  printer_.languageMonitor = kMonitor;
  printer_.languageMonitorDll = L"CVTSYMON.dll";
  printer_.attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_SHARED;
  printer_.shareName = std::wstring(share_.begin(), share_.end());
  printer_.devMode = K940DevMode();
  ready_ = ready_ && spooler_testing::CreatePrinter(printer_);
  // Made even when an earlier step failed, since server() dereferences the pointer; only the wait
  // is skipped then.
  server_ = new ServerProcess;
  ready_ = ready_ && server_->WaitReady(Patient(60000));
  binding_ = new LocalBinding;
  ready_ = ready_ && binding_->Bound();
}

SharedInkPrinter::~SharedInkPrinter() {
  // The binding goes while its server still runs, and the server before the printer and device.
  delete binding_;
  delete server_;
  spooler_testing::DeletePrinter(printer_.name);
  delete device_;
  DeleteRunValue();
}

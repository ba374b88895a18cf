/*
 * Builds and removes the printers, drivers, monitors and capture ports the tests run against.
 * CreatePrinter is the centre: it installs the language monitor if one is given, writes the
 * driver's registry entries, replaces a printer of the same name and then sets its printer data.
 * Capture ports are registry values that tie a port name to a file in the temp folder; the capture
 * monitor reads them, and tests read the files back. A port has to be added before a job is sent
 * to it.
 */
#include "platform/spooler/testing/spooler_testing.h"

#include <winspool.h>

#include <cstdio>
#include <utility>

namespace spooler_testing {

namespace {

// Ends with a backslash because InstallDriver appends the driver name directly.
constexpr wchar_t kDriversKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3\\";
// Must stay the same as the key the capture monitor reads, or ports added here are unknown to it.
constexpr wchar_t kCapturePortsKey[] = L"SOFTWARE\\Corvane K940 Tests\\Capture Ports";

}  // namespace

// Tells processes apart, not calls: in process 1234 the prefix "P" gives "P-1234" each time.
std::wstring UniqueName(const std::wstring& prefix) {
  return prefix + L"-" + std::to_wstring(GetCurrentProcessId());
}

PrinterValue PrinterValue::Dword(const std::wstring& name, DWORD value) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&value);
  return {name, REG_DWORD, std::vector<BYTE>(p, p + sizeof value)};
}

PrinterValue PrinterValue::String(const std::wstring& name, const std::wstring& value) {
  const BYTE* p = reinterpret_cast<const BYTE*>(value.c_str());
  // The terminating null is part of the stored data: "AB" becomes 6 bytes.
  return {name, REG_SZ, std::vector<BYTE>(p, p + (value.size() + 1) * sizeof(wchar_t))};
}

PrinterValue PrinterValue::Binary(const std::wstring& name, std::vector<BYTE> bytes) {
  return {name, REG_BINARY, std::move(bytes)};
}

ModelPrinter::ModelPrinter(const std::wstring& suffix, std::vector<PrinterValue> data) {
  constexpr wchar_t kUiFile[] = L"k940testui.dll";
  wchar_t path[MAX_PATH], temp[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  // Drops the program's file name with its backslash: "C:\t\a.exe" becomes "C:\t".
  folder = folder.substr(0, folder.rfind(L'\\'));
  GetTempPathW(MAX_PATH, temp);
  std::wstring root = temp + std::wstring(L"k940-model-") + std::to_wstring(GetCurrentProcessId());
  // Set for the whole process and before CreatePrinter, so the folder is already named when the
  // printer is made.
  SetEnvironmentVariableW(L"K940_PRINTER_DRIVER_DIR", root.c_str());
  // CreateDirectoryW makes one level at a time, so parents come first. Results are ignored because
  // a folder left from earlier is just as good.
  CreateDirectoryW(root.c_str(), nullptr);
  CreateDirectoryW((root + L"\\w32x86").c_str(), nullptr);
  CreateDirectoryW((root + L"\\w32x86\\3").c_str(), nullptr);
  CopyFileW((folder + L"\\" + kUiFile).c_str(), (root + L"\\w32x86\\3\\" + kUiFile).c_str(), FALSE);
  TestPrinter p;
  p.name = UniqueName(L"Model " + suffix);
  p.driver = UniqueName(L"K940 Model Driver");
  p.port = L"K940MODEL:";
  p.files.configFile = kUiFile;
  p.data = std::move(data);
  m_created = CreatePrinter(p);
  m_name = p.name;
  char narrow[MAX_PATH] = "";
  WideCharToMultiByte(CP_ACP, 0, m_name.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr);
  m_nameA = narrow;
}

ModelPrinter::~ModelPrinter() { DeletePrinter(m_name); }

bool InstallMonitor(const std::wstring& name, const std::wstring& dll) {
  MONITOR_INFO_2W info = {const_cast<LPWSTR>(name.c_str()), nullptr, const_cast<LPWSTR>(dll.c_str())};
  if (AddMonitorW(nullptr, 2, reinterpret_cast<BYTE*>(&info))) return true;
  // A monitor that is already there counts as success, so tests can install it repeatedly.
  return GetLastError() == ERROR_PRINT_MONITOR_ALREADY_INSTALLED;
}

// Writes the driver's registry key directly instead of calling the spooler, so no driver file is
// copied or checked here.
bool InstallDriver(const std::wstring& driver, const std::wstring& languageMonitor, const DriverFiles& files) {
  HKEY key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kDriversKey + driver).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  auto set = [&](const wchar_t* name, const std::wstring& value) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  };
  // Written even when empty, unlike the values below, which are skipped when empty. After the
  // first failure nothing more is written.
  LONG rc = set(L"Monitor", languageMonitor);
  const std::pair<const wchar_t*, const std::wstring*> values[] = {{L"Driver", &files.driverPath},
                                                                   {L"Configuration File", &files.configFile},
                                                                   {L"Data File", &files.dataFile},
                                                                   {L"Help File", &files.helpFile},
                                                                   {L"Datatype", &files.datatype}};
  for (const auto& [name, value] : values)
    if (rc == ERROR_SUCCESS && !value->empty()) rc = set(name, *value);
  if (rc == ERROR_SUCCESS && !files.dependentFiles.empty()) {
    // Each name ends with a null and one more null ends the list: "a.dll" and "b.dll" give 6 + 6 +
    // 1 = 13 characters, 26 bytes.
    std::wstring list;
    for (const auto& file : files.dependentFiles) list += file + L'\0';
    list += L'\0';
    rc = RegSetValueExW(key, L"Dependent Files", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.c_str()),
                        static_cast<DWORD>(list.size() * sizeof(wchar_t)));
  }
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool DeletePrinter(const std::wstring& name) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, nullptr)) return false;
  // The :: picks the system call that takes a handle; without it the name would find this
  // function, which takes a string.
  BOOL ok = ::DeletePrinter(h);
  ClosePrinter(h);
  return ok != FALSE;
}

bool CreatePrinter(const TestPrinter& p) {
  if (!p.languageMonitor.empty() && !p.languageMonitorDll.empty() && !InstallMonitor(p.languageMonitor, p.languageMonitorDll))
    return false;
  if (!InstallDriver(p.driver, p.languageMonitor, p.files)) return false;
  // Clears a printer left by an earlier run. The result is ignored, since normally there is none.
  DeletePrinter(p.name);
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(p.name.c_str());
  info.pPortName = const_cast<LPWSTR>(p.port.c_str());
  info.pDriverName = const_cast<LPWSTR>(p.driver.c_str());
  info.pDatatype = const_cast<LPWSTR>(p.datatype.empty() ? L"RAW" : p.datatype.c_str());
  // Optional names are set only when given; otherwise the pointer stays null from the initialiser.
  if (!p.printProcessor.empty()) info.pPrintProcessor = const_cast<LPWSTR>(p.printProcessor.c_str());
  if (!p.separatorFile.empty()) info.pSepFile = const_cast<LPWSTR>(p.separatorFile.c_str());
  if (!p.shareName.empty()) info.pShareName = const_cast<LPWSTR>(p.shareName.c_str());
  info.Attributes = p.attributes;
  if (!p.devMode.empty()) info.pDevMode = reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(p.devMode.data()));
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (!h) return false;
  bool ok = true;
  for (const auto& v : p.data)
    ok = ok && SetPrinterDataW(h, const_cast<LPWSTR>(v.name.c_str()), v.type, const_cast<BYTE*>(v.bytes.data()),
                               static_cast<DWORD>(v.bytes.size())) == ERROR_SUCCESS;
  ClosePrinter(h);
  return ok;
}

bool InstallCaptureMonitor() { return InstallMonitor(kCaptureMonitor, kCaptureMonitorDll); }

std::wstring AddCapturePort(const std::wstring& port) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring file = temp;
  file += L"k940-capture-";
  // Characters that may not suit a file name become '_': port "P-12:" gives
  // "k940-capture-P-12_.bin". Ports that differ only in such characters would share a file.
  for (wchar_t c : port) file += (iswalnum(c) || c == L'-') ? c : L'_';
  file += L".bin";
  // The monitor appends to both files, so leftovers would mix with the new capture.
  DeleteFileW(file.c_str());
  DeleteFileW((file + L".log").c_str());
  HKEY key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kCapturePortsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return {};
  RegSetValueExW(key, port.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                 static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return file;
}

void RemoveCapturePort(const std::wstring& port) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCapturePortsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  wchar_t file[MAX_PATH + 1] = L"";
  DWORD size = MAX_PATH * sizeof(wchar_t), type = 0;
  // The files go before the value, because the value is what tells where they are.
  if (RegQueryValueExW(key, port.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(file), &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    DeleteFileW(file);
    DeleteFileW((std::wstring(file) + L".log").c_str());
  }
  RegDeleteValueW(key, port.c_str());
  RegCloseKey(key);
}

bool PortListed(const std::wstring& name) {
  DWORD needed = 0, count = 0;
  EnumPortsW(nullptr, 1, nullptr, 0, &needed, &count);
  // The extra byte keeps the buffer pointer non-null when needed is 0. If the list grows between
  // the two calls, the second fails and the answer is false.
  std::vector<BYTE> buffer(needed + 1);
  if (!EnumPortsW(nullptr, 1, buffer.data(), needed, &needed, &count)) return false;
  auto* ports = reinterpret_cast<PORT_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    if (name == ports[i].pName) return true;
  return false;
}

// Binary mode keeps line ends and other bytes as they are. A file that cannot be opened gives the
// same empty string as an empty one.
std::string ReadFileBytes(const std::wstring& path) {
  std::string out;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

void ShutdownSpooler() {
  using Fn = void(WINAPI*)();
  // Does nothing where winspool.drv lacks this export, so it can be called with any spooler.
  if (auto fn = reinterpret_cast<Fn>(GetProcAddress(GetModuleHandleW(L"winspool.drv"), "SpoolerStandInShutdown"))) fn();
}

}  // namespace spooler_testing

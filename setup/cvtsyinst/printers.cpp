// The suite's printer, drivers, print processor and language monitor: the
// Windows 9x driver for clients of an NT server, the default printer, and
// their removal.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/clock.h"
#include "setup/cvtsyinst/install_common.h"

namespace {

// Adds and removes the suite's printer, driver, print processor and language monitor through
// spooler calls and registry keys, and makes the printer the default. Printers are reached through
// OpenSuitePrinter, whose handle the caller must close. TSY_SetDefaultPrinter waits for the
// printer, reads its record into PrinterInfo, changes the setting in the way the running Windows
// expects and tells other windows through AnnounceDefault. The print processor and monitor names
// come from INI or INF files, so those files should go only after the uninstall functions have
// run.
constexpr int kSectionBytes = 2000;
constexpr int kOpenAttempts = 30;
constexpr DWORD kOpenPauseMs = 300;
constexpr UINT kBroadcastMs = 1000;
constexpr DWORD kDefaultAttribute = PRINTER_ATTRIBUTE_DEFAULT;  // 4
constexpr char kModulesIni[] = "CVVJTSY.INI";
constexpr char kDriverInf[] = "CVVJTSY.INF";

HANDLE OpenSuitePrinter(const char* name) {
  HANDLE printer = nullptr;
  return OpenPrinterA(const_cast<char*>(name), &printer, nullptr) ? printer : nullptr;
}

// PRINTER_INFO_2A of an open printer in zero-filled global memory.
struct PrinterInfo {
  // The block holds the structure and also the strings it points to, so the driver and port names
  // are valid only while this object lives.
  HGLOBAL memory = nullptr;
  PRINTER_INFO_2A* info = nullptr;
  ~PrinterInfo() {
    if (memory) {
      GlobalUnlock(memory);
      GlobalFree(memory);
    }
  }
  bool Read(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    if (needed == 0) return false;
    memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, needed);
    info = memory ? static_cast<PRINTER_INFO_2A*>(GlobalLock(memory)) : nullptr;
    return info && GetPrinterA(printer, 2, reinterpret_cast<BYTE*>(info), needed, &needed);
  }
};

void AnnounceDefault(LPARAM what) {
  DWORD_PTR answer = 0;
  // The timeout counts for each window, so one that hangs delays the broadcast by about a second
  // and does not block it.
  SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, 0, what, SMTO_NORMAL, kBroadcastMs, &answer);
}

std::string ModulesEntry(const char* key, const char* fallback) {
  char value[kTextChars + 1] = {};
  GetPrivateProfileStringA("TSYModules", key, fallback, value, sizeof value, WindowsInfFile(kModulesIni).c_str());
  return value;
}

}  // namespace

TSY_EXPORT TSY_Add9xPrinterDriverOnNT(const char* infPath) {
  char files[kSectionBytes] = {};
  DWORD n = GetPrivateProfileSectionA("SourceDisksFiles", files, sizeof files, infPath);
  // A result of the size less two, here 1998, means the section was cut off, so no driver is added
  // from a partial list.
  if (n == sizeof files - 2) return 0;
  // The dependent files: each line's text before its first "=".
  std::vector<char> dependent;
  for (const char* line = files; *line; line += std::strlen(line) + 1) {
    std::string name = line;
    // Without an "=" find gives npos and the whole line is kept; "CVVJRES.DLL = 1,," becomes
    // "CVVJRES.DLL".
    name = Trimmed(name.substr(0, name.find('=')));
    dependent.insert(dependent.end(), name.begin(), name.end());
    dependent.push_back('\0');
  }
  // The extra null is an empty name, which marks the end of the list for the spooler.
  dependent.push_back('\0');
  DRIVER_INFO_3A driver = {};
  driver.cVersion = 0;
  driver.pName = const_cast<char*>(kModelName);
  driver.pEnvironment = const_cast<char*>(kEnvironment9x);
  driver.pDriverPath = const_cast<char*>(kDriverFile9x);
  driver.pDataFile = const_cast<char*>(kDriverFile9x);
  driver.pConfigFile = const_cast<char*>(kDriverFile9x);
  driver.pHelpFile = const_cast<char*>(kHelpFile);
  driver.pDependentFiles = dependent.data();
  driver.pMonitorName = nullptr;
  driver.pDefaultDataType = const_cast<char*>("GDISPL");
  // AddPrinterDriverA copies no files: they must already be in the spooler's driver folder for
  // this environment, or the call fails.
  if (!AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE*>(&driver))) {
    std::printf("Failed to add 9X printer driver?<%lX>\n", static_cast<unsigned long>(GetLastError()));
    return 0;
  }
  return 1;
}

TSY_EXPORT TSY_Delete9xPrinterDriverOnNT() {
  return DeletePrinterDriverA(nullptr, const_cast<char*>(kEnvironment9x), const_cast<char*>(kModelName));
}

TSY_EXPORT TSY_IsPrinterPresent(const char* name) {
  HANDLE printer = OpenSuitePrinter(name);
  if (!printer) return 0;
  ClosePrinter(printer);
  return 1;
}

TSY_EXPORT TSY_DeletePrinter(const char* name) {
  HANDLE printer = OpenSuitePrinter(name);
  if (!printer) return 0;
  BOOL deleted = DeletePrinter(printer);
  ClosePrinter(printer);
  return deleted;
}

TSY_EXPORT TSY_SetDefaultPrinter() {
  bool present = false;
  // Each failed try is followed by a pause, so an absent printer costs 30 times 300 ms, about 9
  // seconds, unless ClockSleep is sped up.
  for (int attempt = 0; attempt < kOpenAttempts && !present; ++attempt) {
    if (HANDLE printer = OpenSuitePrinter(kModelName)) {
      ClosePrinter(printer);
      present = true;
    } else {
      ClockSleep(kOpenPauseMs);
    }
  }
  if (!present) return 0;
  OSVERSIONINFOA version = {sizeof version};
  GetVersionExA(&version);
  if (version.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS && version.dwPlatformId != VER_PLATFORM_WIN32_NT) return 1;
  HANDLE printer = OpenSuitePrinter(kModelName);
  if (!printer) return 0;
  int result = 0;
  PrinterInfo record;
  if (record.Read(printer)) {
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
      // Windows 9x keeps the default as an attribute of the printer. The NT branch below writes
      // "printer,driver,port" to the device entry of the "windows" section, and so needs both
      // names to be non-empty.
      record.info->Attributes |= kDefaultAttribute;
      if (SetPrinterA(printer, 2, reinterpret_cast<BYTE*>(record.info), 0)) {
        AnnounceDefault(reinterpret_cast<LPARAM>("windows"));
        result = 1;
      }
    } else if (record.info->pDriverName && *record.info->pDriverName && record.info->pPortName &&
               *record.info->pPortName) {
      std::string device = std::string(kModelName) + "," + record.info->pDriverName + "," + record.info->pPortName;
      if (WriteProfileStringA("windows", "device", device.c_str())) {
        AnnounceDefault(0);
        result = 1;
      }
    }
  }
  ClosePrinter(printer);
  return result;
}

TSY_EXPORT TSY_UnInstallPrintProcessor(int windows9x) {
  std::string name = ModulesEntry("TSY_PRINTPROCESSOR_NAME", "TSYPriNT");
  char key[512];
  if (windows9x) {
    wsprintfA(key, "System\\CurrentControlSet\\Control\\Print\\Environments\\Windows 4.0\\Print Processors\\%s Print Processor",
              kModelName);
  } else {
    wsprintfA(key, "System\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Print Processors\\%sPriNT",
              "CV");
  }
  // The key's removal is not checked; the function's result is that of the spooler call alone.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
  return DeletePrintProcessorA(nullptr, const_cast<char*>(kEnvironmentNt), const_cast<char*>(name.c_str()));
}

TSY_EXPORT TSY_UnInstallPortMonitor(int fromInf) {
  std::string name;
  if (fromInf) {
    char value[kTextChars + 1] = {};
    GetPrivateProfileStringA("Strings", "LANGMON", "", value, sizeof value, WindowsInfFile(kDriverInf).c_str());
    name = value;
  } else {
    name = ModulesEntry("TSY_LANGMONITOR_NAME", "");
  }
  // With an empty name the path would end at the Monitors key, the parent of the monitors, so the
  // removal is skipped. The spooler is still asked, and its refusal becomes the result.
  if (!name.empty()) {
    std::string key = "System\\CurrentControlSet\\Control\\Print\\Monitors\\" + name;
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
  }
  return DeleteMonitorA(nullptr, const_cast<char*>(kEnvironmentNt), const_cast<char*>(name.c_str()));
}

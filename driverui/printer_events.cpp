// DrvPrinterEvent's work: a printer connection gets the page plug-in
// registry and the suite's files in the system folder; a new printer is set
// up for the suite (colour profile, band data, attributes, print processor,
// port, default printer, status setting), the ink RPC server is started and
// the shell extension registered.
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "driverui/library.h"
#include "driverui/printer_info.h"
#include "driverui/spooler_events.h"
#include "launcher/launcher.h"
#include "setup/common/uninstall_entry.h"

namespace driverui {

namespace {

constexpr char kPluginRoot[] = "Software\\Corvane\\Corvane K940";
// Each path below kPluginRoot ends in the DLL name entry as a key of its own; the file name is
// stored as that key's default value.
struct PluginKey {
  const char* path;
  const char* dll;
};
constexpr PluginKey kPluginKeys[] = {
    {"\\Status\\010\\DllName", "CVVJsts.dll"},
    {"\\Document Properties\\020\\DllName", "CVVJpapr.dll"},
    {"\\Document Properties\\030\\DllName", "CVVJqlty.dll"},
    {"\\Document Properties\\040\\DllName", "CVVJlay.dll"},
    {"\\Control\\050\\DLLName", "CVVJmnt.dll"},
};
constexpr const char* kSystemFolderFiles[] = {
    "CVTsyStr.DLL", "CVInkUtl.DLL", "CVVJLAY.DLL", "CVVJQLTY.DLL", "CVVJPAPR.DLL",
    "CVVJMNT.DLL",  "CVTSYUI.exe",  "CVLAYOUT.DLL", "CVGETST.DLL", "CVTSYUI.RDL",
    "CVLAY.RDL",    "CVLayout.dat", "CVQLTY.RDL",   "CVPAPR.RDL",  "CVMNT.RDL",
};
constexpr char kUsbPort[] = "USB-Corvane_K940";

// Gives an empty string when the call fails, which the callers test for. A null environment means
// that of the running system, while AddConnection names the x86 one outright.
std::string DriverFolder(const char* environment) {
  char folder[MAX_PATH] = "";
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, const_cast<char*>(environment), 1, reinterpret_cast<BYTE*>(folder),
                                  sizeof folder, &needed))
    return {};
  return folder;
}

// A length of MAX_PATH or more is the size the buffer would have needed, not that of a path, so it
// counts as failure just like 0.
std::string SystemFolder() {
  char folder[MAX_PATH] = "";
  UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  return length && length < MAX_PATH ? folder : std::string();
}

std::string WindowsFolder() {
  char folder[MAX_PATH] = "";
  UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
  return length && length < MAX_PATH ? folder : std::string();
}

std::string Narrow(const wchar_t* text) {
  if (!text) return {};
  // The size includes the NUL, so "ABC" gives 4; the second call writes all 4 bytes and the resize
  // drops the NUL, leaving a length of 3.
  int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), size, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(size) - 1);
  return narrow;
}

void WritePluginKeys() {
  for (const PluginKey& plugin : kPluginKeys) {
    std::string path = std::string(kPluginRoot) + plugin.path;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, const_cast<char*>(""), REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
      std::printf("Failed to create Maintance Key!\n");
      std::fflush(stdout);
      continue;
    }
    // With its terminating zero: a reader may rely on it.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(plugin.dll),
                   static_cast<DWORD>(std::strlen(plugin.dll) + 1));
    RegCloseKey(key);
  }
}

// Copies the files from the driver folder's 2\ and 3\ into the target
// folder; a file there already is kept.
void CopyNew(const std::string& driverFolder, const std::string& target, const char* const* files, size_t count) {
  if (driverFolder.empty() || target.empty()) return;
  for (const char* sub : {"\\2\\", "\\3\\"})
    for (size_t i = 0; i < count; ++i)
      CopyFileA((driverFolder + sub + files[i]).c_str(), (target + "\\" + files[i]).c_str(), TRUE);
}

BOOL AddConnection() {
  WritePluginKeys();
  std::string driverFolder = DriverFolder("Windows NT x86");
  CopyNew(driverFolder, SystemFolder(), kSystemFolderFiles, sizeof kSystemFolderFiles / sizeof *kSystemFolderFiles);
  const char* ini[] = {kIniFile};
  std::string windows = WindowsFolder();
  if (!windows.empty()) CopyNew(driverFolder, windows + "\\inf", ini, 1);
  return TRUE;
}

struct SystemVersion {
  bool nt = false;
  DWORD major = 0, minor = 0;
};

SystemVersion ReadVersion() {
  OSVERSIONINFOEXA extended = {};
  extended.dwOSVersionInfoSize = sizeof extended;
  SystemVersion version;
  // A system that refuses the extended structure is asked again with the basic one, whose fields
  // match the start of the extended. If both calls fail, nt stays false and Initialize takes
  // neither of its version branches.
  if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended))) {
    OSVERSIONINFOA basic = {};
    basic.dwOSVersionInfoSize = sizeof basic;
    if (!GetVersionExA(&basic)) return version;
    std::memcpy(&extended, &basic, sizeof basic);
  }
  version.nt = extended.dwPlatformId == VER_PLATFORM_WIN32_NT;
  version.major = extended.dwMajorVersion;
  version.minor = extended.dwMinorVersion;
  return version;
}

void AssociateColorProfile(const std::string& printerName) {
  std::string system = SystemFolder();
  if (system.empty()) return;
  // The full path picks the system folder's copy. The function is looked up at run time, so where
  // the library or the function is absent the profile is left alone and setup goes on.
  HMODULE mscms = LoadLibraryA((system + "\\mscms.dll").c_str());
  if (!mscms) return;
  using Associate = BOOL(WINAPI*)(const char* machine, const char* profile, const char* device);
  auto associate =
      reinterpret_cast<Associate>(reinterpret_cast<void*>(GetProcAddress(mscms, "AssociateColorProfileWithDeviceA")));
  if (associate) associate(nullptr, "sRGB Color Space Profile.ICM", printerName.c_str());
  FreeLibrary(mscms);
}

void SetPrinterText(HANDLE printer, const wchar_t* name, const std::string& value) {
  // A plain byte-by-byte widening, which is kept only if the code page conversion below reports no
  // size.
  std::wstring wide(value.begin(), value.end());
  int size = MultiByteToWideChar(CP_ACP, 0, value.c_str(), -1, nullptr, 0);
  if (size > 0) {
    wide.assign(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, value.c_str(), -1, wide.data(), size);
  }
  // The converted text holds a NUL within its own length, so the size is measured with wcslen and
  // one NUL is added: "TSYFmtr.dll" has 11 characters and is stored as (11 + 1) * 2 = 24 bytes.
  SetPrinterDataW(printer, const_cast<wchar_t*>(name), REG_SZ, reinterpret_cast<BYTE*>(wide.data()),
                  static_cast<DWORD>((std::wcslen(wide.c_str()) + 1) * sizeof(wchar_t)));
}

void SetPrinterDword(HANDLE printer, const char* name, DWORD value) {
  SetPrinterDataA(printer, const_cast<char*>(name), REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
}

bool InstalledBySetup() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, setup::kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void RegisterShellExtension() {
  std::string system = SystemFolder();
  if (system.empty()) return;
  HMODULE extension = LoadLibraryA((system + "\\CVVJShEx.dll").c_str());
  if (!extension) return;
  using Register = HRESULT(WINAPI*)();
  auto entry = reinterpret_cast<Register>(reinterpret_cast<void*>(GetProcAddress(extension, "DllRegisterServer")));
  if (entry) entry();
  FreeLibrary(extension);
}

// Only a printer that cannot be opened makes this return FALSE. The other steps are done as far as
// they succeed, and their failures do not reach the caller.
BOOL Initialize(LPWSTR printerNameW) {
  const std::string printerName = Narrow(printerNameW);
  const SystemVersion version = ReadVersion();
  const bool nt5 = version.nt && version.major >= 5;
  const bool nt4 = version.nt && version.major == 4;
  if (nt5) AssociateColorProfile(printerName);

  const std::string ini = WindowsFolder() + "\\Inf\\" + kIniFile;
  const std::string colorFile = ModuleSetting(ini, "TSY_CVXCOLOR_FILE", "TSYColorConvert.dll");
  const std::string formatterFile = ModuleSetting(ini, "TSY_FORMATTER_FILE", "TSYFmtr.dll");

  PrinterHandle printer;
  if (!printer.OpenA(printerName.c_str(), PRINTER_ALL_ACCESS)) return FALSE;
  SetPrinterText(printer.get(), L"BandDataProcessor", colorFile);
  SetPrinterText(printer.get(), L"BandDataFormatter", formatterFile);
  WriteBandSize(printerNameW);

  // Stays false when the printer information cannot be read, so the steps for local printers below
  // run in that case too.
  bool network = false;
  std::vector<BYTE> bytes = ReadPrinterInfo2A(printer.get());
  if (!bytes.empty()) {
    // Copies the structure only: its strings still point into bytes, which must therefore live
    // until SetPrinterA returns. The same holds for processorName and usbPort, whose buffers are
    // put into the structure below.
    PRINTER_INFO_2A info = *reinterpret_cast<const PRINTER_INFO_2A*>(bytes.data());
    const DWORD read = info.Attributes;
    info.Attributes |= PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DEFAULT | PRINTER_ATTRIBUTE_ENABLE_BIDI |
                       PRINTER_ATTRIBUTE_RAW_ONLY;
    // A port name that begins with two backslashes marks a network printer even without the
    // attribute. The queued bit, set just above for every printer, is then taken away again.
    if ((read & PRINTER_ATTRIBUTE_NETWORK) || (info.pPortName && std::strncmp(info.pPortName, "\\\\", 2) == 0)) {
      info.Attributes &= ~static_cast<DWORD>(PRINTER_ATTRIBUTE_QUEUED);
      network = true;
    }
    std::string processorName = ModuleSetting(ini, "TSY_PRINTPROCESSOR_NAME", "TSYPriNT");
    std::string processorFile = ModuleSetting(ini, "TSY_PRINTPROCESSOR", "TSYPriNT");
    // Only NT 4 has the processor registered here; its name goes into the printer's settings on
    // the other versions as well.
    if (nt4)
      AddPrintProcessorA(nullptr, nullptr, processorFile.data(), processorName.data());
    info.pPrintProcessor = processorName.data();
    std::string usbPort = kUsbPort;
    // A port such as USB001 becomes USB-Corvane_K940; a printer already on that port gets the same
    // name again.
    if (info.pPortName && std::strncmp(info.pPortName, "USB", 3) == 0) info.pPortName = usbPort.data();
    info.pSecurityDescriptor = nullptr;  // kept as it is
    SetPrinterA(printer.get(), 2, reinterpret_cast<BYTE*>(&info), 0);
  }

  // A network printer neither becomes the default nor brings up the message.
  if (!network) {
    if (nt5) SetDefaultPrinterA(printerName.c_str());
    if (!InstalledBySetup()) {
      CDPrintProcessorUI ui;
      char text[1024];
      if (ui.LoadText(kTextNotInstalledBySetup, text, sizeof text) > 0)
        ui.MessageBoxAsUser(nullptr, text, printerName.c_str(), MB_SYSTEMMODAL);
    }
  }
  SetPrinterDword(printer.get(), "StatusWhilePrinting", 0xFFFFFFFF);
  // Closed here and not at the end of the scope, so this handle is no longer open while the server
  // starts and the extension registers.
  printer.Close();
  StartRpcServer();
  RegisterShellExtension();
  return TRUE;
}

}  // namespace

bool StartRpcServer() {
  std::string folder = DriverFolder(nullptr);
  if (folder.empty()) return false;
  for (const char* sub : {"\\3\\", "\\2\\"}) {
    std::string program = folder + sub + "CVTSYSRV.EXE";
    // The full path is the program: no search of the current folder, and a
    // path with blanks cannot name another program.
    std::string commandLine = "\"" + program + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &info)) {
      // Closing the handles does not end the process; it only gives up this side's hold on it.
      CloseHandle(info.hThread);
      CloseHandle(info.hProcess);
      return true;
    }
  }
  return false;
}

// Events other than these two succeed without any work.
BOOL PrinterEvent(LPWSTR printerName, int event, DWORD, LPARAM) {
  switch (event) {
    case PRINTER_EVENT_ADD_CONNECTION:
      return AddConnection();
    case PRINTER_EVENT_INITIALIZE:
      return Initialize(printerName);
    default:
      return TRUE;
  }
}

}  // namespace driverui

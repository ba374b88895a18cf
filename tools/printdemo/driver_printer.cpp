#include "tools/printdemo/driver_printer.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

#include "backend/cvvjcc32/test/install_file.h"
#include "common/inkcart/inkcart_client.h"
#include "platform/spooler/testing/spooler_testing.h"
#include "setup/common/uninstall_entry.h"
#include "tools/printdemo/demo_files.h"

namespace printroad {

namespace {

// The port the printer is added on; the driver moves a USB printer to its
// language monitor's port.
constexpr wchar_t kAddedOnPort[] = L"USB001";
constexpr wchar_t kLanguageMonitor[] = L"Corvane K940 Language Monitor";

// The driver's settings file and the string library it names, in the driver
// folder's 3\ as the setup puts them (without them the library refuses to
// attach), and the settings file in the Windows folder's inf\ (where the
// driver reads the back end's name from) unless one is there.
bool InstallDriverSettings(std::string* error) {
  const std::string three = DriverFolder();
  if (three.empty()) return *error = "no printer driver folder", false;
  const std::string bin = ProgramFolder();
  for (const char* name : {"CVVJTSY.INI", "CVtsystr.dll"})
    if (!InstallFileIfDifferent(bin + name, three + name)) return *error = std::string("cannot install ") + name, false;
  char windows[MAX_PATH] = "";
  GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string inf = std::string(windows) + "\\inf\\CVVJTSY.INI";
  CreateDirectoryA((std::string(windows) + "\\inf").c_str(), nullptr);
  if (!CopyFileA((bin + "CVVJTSY.INI").c_str(), inf.c_str(), TRUE) &&
      GetFileAttributesA(inf.c_str()) == INVALID_FILE_ATTRIBUTES)
    return *error = "cannot install inf\\CVVJTSY.INI", false;
  return true;
}

// A name of this set-up's own: a printer added under the name of one that
// is there replaces it, so two set-ups of one process (the road's printer and
// the one the printing preferences open) must not share a printer or a
// driver record. Short, as the back end keeps at most 31 characters of the
// printer's name for the ink library.
std::wstring SetUpName(const std::wstring& prefix) {
  static LONG made = 0;
  return spooler_testing::UniqueName(prefix) + L"-" + std::to_wstring(InterlockedIncrement(&made));
}

// The suite's uninstall entry, as the setup leaves it: without it the
// driver greets a new printer with a box. One this program wrote goes again.
class UninstallEntry {
 public:
  UninstallEntry() {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, setup::kUninstallKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition) !=
        ERROR_SUCCESS)
      return;
    there_ = true;
    created_ = disposition == REG_CREATED_NEW_KEY;
    if (created_) {
      const char name[] = "Corvane K940";
      RegSetValueExA(key, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name);
    }
    RegCloseKey(key);
  }
  ~UninstallEntry() {
    if (created_) RegDeleteKeyA(HKEY_LOCAL_MACHINE, setup::kUninstallKey);
  }
  UninstallEntry(const UninstallEntry&) = delete;
  UninstallEntry& operator=(const UninstallEntry&) = delete;
  bool there() const { return there_; }

 private:
  bool there_ = false, created_ = false;
};

// A new printer of the driver becomes the default printer: the one before
// comes back.
class DefaultPrinterKept {
 public:
  DefaultPrinterKept() {
    wchar_t name[MAX_PATH];
    DWORD size = MAX_PATH;
    if (GetDefaultPrinterW(name, &size)) name_ = name;
  }
  // With none before, the deleted printer is no longer named as the default.
  ~DefaultPrinterKept() {
    if (!name_.empty()) {
      SetDefaultPrinterW(name_.c_str());
      return;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", 0, KEY_SET_VALUE,
                      &key) != ERROR_SUCCESS)
      return;
    RegDeleteValueA(key, "Device");
    RegCloseKey(key);
  }
  DefaultPrinterKept(const DefaultPrinterKept&) = delete;
  DefaultPrinterKept& operator=(const DefaultPrinterKept&) = delete;

 private:
  std::wstring name_;
};

std::string Resolutions(const std::wstring& printer, POINT preferred) {
  int count = DeviceCapabilitiesW(printer.c_str(), nullptr, DC_ENUMRESOLUTIONS, nullptr, nullptr);
  if (count <= 0) return {};
  std::vector<LONG> pairs(static_cast<size_t>(count) * 2);
  count = DeviceCapabilitiesW(printer.c_str(), nullptr, DC_ENUMRESOLUTIONS, reinterpret_cast<LPWSTR>(pairs.data()),
                              nullptr);
  std::string text;
  for (int i = 0; i < count && i < static_cast<int>(pairs.size() / 2); ++i) {
    const LONG x = pairs[2 * i], y = pairs[2 * i + 1];
    if (!text.empty()) text += ", ";
    text += std::to_string(x) + "x" + std::to_string(y);
    if (x == preferred.x && y == preferred.y) text += " (default)";
  }
  return text;
}

std::vector<BYTE> DefaultDevModeOf(const std::wstring& name) {
  std::vector<BYTE> bytes;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, nullptr)) return bytes;
  LONG size = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name.c_str()), nullptr, nullptr, 0);
  if (size >= static_cast<LONG>(sizeof(DEVMODEW) - sizeof(DEVMODEW::dmFormName))) {
    bytes.resize(static_cast<size_t>(size));
    if (DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name.c_str()), reinterpret_cast<DEVMODEW*>(bytes.data()),
                            nullptr, DM_OUT_BUFFER) != IDOK)
      bytes.clear();
  }
  ClosePrinter(printer);
  return bytes;
}

// The resolution of the printer's default device mode.
POINT DefaultResolution(const std::wstring& name) {
  const std::vector<BYTE> bytes = DefaultDevModeOf(name);
  if (bytes.empty()) return {};
  const auto* dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
  return {dm->dmPrintQuality, dm->dmYResolution};
}

// What the driver's printer initialisation made of the printer: its port,
// its band memory and its back end.
std::string SetUpLine(const std::wstring& name) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, nullptr)) return "the printer does not open";
  std::string port = "?";
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  if (needed && GetPrinterW(printer, 2, info.data(), needed, &needed)) {
    const wchar_t* p = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPortName;
    if (p) port.assign(p, p + wcslen(p));
  }
  DWORD type = 0, bandSize = 0;
  const bool banded = GetPrinterDataW(printer, const_cast<LPWSTR>(L"BandSize"), &type, reinterpret_cast<BYTE*>(&bandSize),
                                      sizeof bandSize, &needed) == ERROR_SUCCESS &&
                      type == REG_DWORD;
  wchar_t backEnd[MAX_PATH] = L"";
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(L"BandDataProcessor"), &type, reinterpret_cast<BYTE*>(backEnd),
                      sizeof backEnd - sizeof(wchar_t), &needed) != ERROR_SUCCESS ||
      type != REG_SZ)
    backEnd[0] = L'\0';
  ClosePrinter(printer);
  return "port " + port + ", BandSize " + (banded ? std::to_string(bandSize) : std::string("not set")) +
         ", back end " + (backEnd[0] ? std::string(backEnd, backEnd + wcslen(backEnd)) : std::string("not set"));
}

}  // namespace

struct DriverPrinterSetUp::Held {
  UninstallEntry entry;
  DefaultPrinterKept keptDefault;
};

DriverPrinterSetUp::DriverPrinterSetUp(const char* configFile, bool withLanguageMonitor)
    : DriverPrinterSetUp([&] {
        DriverPrinterOptions options;
        options.configFile = configFile;
        options.withLanguageMonitor = withLanguageMonitor;
        return options;
      }()) {}

DriverPrinterSetUp::DriverPrinterSetUp(const DriverPrinterOptions& options) {
  using namespace spooler_testing;
  held_ = std::make_unique<Held>();
  if (!held_->entry.there()) {
    error_ = "cannot write the uninstall entry the driver looks for";
    return;
  }
  if (!InstallDriverSettings(&error_)) return;
  TestPrinter printer;
  printer.name = SetUpName(options.name.empty() ? L"Corvane K940 driver" : options.name);
  printer.driver = options.driver.empty() ? SetUpName(L"Corvane K940 driver UI") : options.driver;
  printer.port = options.port.empty() ? kAddedOnPort : options.port;
  if (options.withLanguageMonitor) printer.languageMonitor = kLanguageMonitor;
  if (!options.shareName.empty()) {
    printer.shareName = options.shareName;
    printer.attributes |= PRINTER_ATTRIBUTE_SHARED;
  }
  const std::string config = ProgramFolder() + options.configFile;
  printer.files.configFile.assign(config.begin(), config.end());
  printer.files.dependentFiles = options.dependentFiles;
  if (!CreatePrinter(printer)) {
    error_ = "the spooler does not create the driver's printer";
    return;
  }
  name_ = printer.name;
  driver_ = printer.driver;
}

DriverPrinterSetUp::~DriverPrinterSetUp() {
  if (!name_.empty()) spooler_testing::DeletePrinter(name_);
}

bool DriverPrinterSetUp::PrintAtOnce() {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (name_.empty() || !OpenPrinterW(const_cast<LPWSTR>(name_.c_str()), &printer, &access)) return false;
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> bytes(needed ? needed : 1);
  bool ok = needed && GetPrinterW(printer, 2, bytes.data(), needed, &needed);
  if (ok) {
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(bytes.data());
    info->Attributes &= ~static_cast<DWORD>(PRINTER_ATTRIBUTE_QUEUED);
    info->pSecurityDescriptor = nullptr;  // kept as it is
    ok = SetPrinterW(printer, 2, bytes.data(), 0) != FALSE;
  }
  ClosePrinter(printer);
  return ok;
}

bool DriverPrinterSetUp::ReadInkOnce() {
  if (name_.empty()) return false;
  const std::string name(name_.begin(), name_.end());
  _INKINFO info = {};
  _ALIGNINFO alignment = {};
  // Reading the cartridges takes the slots from the device; writing the
  // alignment back stores them with the printer, which is what the cached
  // read looks for.
  if (!INKCART_SetDefaultDevice(name.c_str()) || !INKCART_GetInkInfo(&info) || info.nCartridges <= 0) return false;
  if (!INKCART_GetAlignmentInfo(&alignment) || !INKCART_SetAlignmentInfo(&alignment)) return false;
  return INKCART_GetCachedInkInfo(&info) != 0;
}

std::vector<BYTE> DriverPrinterSetUp::DefaultDevMode() const { return DefaultDevModeOf(name_); }

std::vector<BYTE> DriverPrinterSetUp::DevMode(short paper, short quality, short orientation) const {
  std::vector<BYTE> bytes = DefaultDevModeOf(name_);
  if (bytes.empty()) return bytes;
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  dm->dmPaperSize = paper;
  dm->dmPrintQuality = quality;
  dm->dmOrientation = orientation;
  // The paper by its number, not by a size; the y resolution goes with the
  // quality, so the driver reads both as one choice.
  dm->dmFields &= ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME);
  dm->dmFields |= DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_ORIENTATION;
  return Merged(dm);
}

std::vector<BYTE> DriverPrinterSetUp::Merged(const DEVMODEW* chosen) const {
  HANDLE printer = nullptr;
  if (name_.empty() || !OpenPrinterW(const_cast<LPWSTR>(name_.c_str()), &printer, nullptr)) return {};
  const LONG size = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name_.c_str()), nullptr, nullptr, 0);
  std::vector<BYTE> merged(size > 0 ? static_cast<size_t>(size) : 0);
  const LONG answer =
      merged.empty() ? -1
                     : DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name_.c_str()),
                                           reinterpret_cast<DEVMODEW*>(merged.data()), const_cast<DEVMODEW*>(chosen),
                                           DM_IN_BUFFER | DM_OUT_BUFFER);
  ClosePrinter(printer);
  if (answer != IDOK) merged.clear();
  return merged;
}

bool ReadDriverPrinter(DriverPrinter* found, std::string* error) {
  DriverPrinterSetUp printer;
  if (!printer.ok()) return *error = printer.error(), false;
  const std::string setUp = SetUpLine(printer.name());
  const int papers = DeviceCapabilitiesW(printer.name().c_str(), nullptr, DC_PAPERS, nullptr, nullptr);
  const DWORD papersError = GetLastError();
  const std::string resolutions = Resolutions(printer.name(), DefaultResolution(printer.name()));
  if (papers < 0)
    return *error = "the spooler does not reach the driver's capabilities (error " + std::to_string(papersError) + ")",
           false;
  if (papers == 0 || resolutions.empty()) return *error = "the driver does not tell its papers and resolutions", false;
  found->setUp = setUp;
  found->capabilities = std::to_string(papers) + " papers; resolutions " + resolutions;
  return true;
}

}  // namespace printroad

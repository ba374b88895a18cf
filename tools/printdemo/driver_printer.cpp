#include "tools/printdemo/capabilities.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

#include "backend/cvvjcc32/test/install_file.h"
#include "platform/spooler/testing/spooler_testing.h"
#include "setup/common/uninstall_entry.h"

namespace printroad {

namespace {

constexpr wchar_t kPort[] = L"USB-Corvane_K940";

std::string ProgramFolder() {
  char self[MAX_PATH];
  std::string path(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
  return path.substr(0, path.find_last_of('\\') + 1);
}

// The driver's settings file and the string library it names, in the driver
// folder's 3\ as the setup puts them: without them the library refuses to
// attach.
bool InstallDriverSettings(std::string* error) {
  char drivers[MAX_PATH];
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(drivers), MAX_PATH, &needed))
    return *error = "no printer driver folder", false;
  const std::string three = std::string(drivers) + "\\3\\";
  CreateDirectoryA(three.c_str(), nullptr);
  const std::string bin = ProgramFolder();
  for (const char* name : {"CVVJTSY.INI", "CVtsystr.dll"})
    if (!InstallFileIfDifferent(bin + name, three + name)) return *error = std::string("cannot install ") + name, false;
  return true;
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
  int count = DeviceCapabilitiesW(printer.c_str(), kPort, DC_ENUMRESOLUTIONS, nullptr, nullptr);
  if (count <= 0) return {};
  std::vector<LONG> pairs(static_cast<size_t>(count) * 2);
  count = DeviceCapabilitiesW(printer.c_str(), kPort, DC_ENUMRESOLUTIONS, reinterpret_cast<LPWSTR>(pairs.data()),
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

// The resolution of the printer's default device mode.
POINT DefaultResolution(const std::wstring& name) {
  POINT resolution = {};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, nullptr)) return resolution;
  LONG size = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name.c_str()), nullptr, nullptr, 0);
  if (size > 0) {
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    if (DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name.c_str()), dm, nullptr, DM_OUT_BUFFER) == IDOK)
      resolution = {dm->dmPrintQuality, dm->dmYResolution};
  }
  ClosePrinter(printer);
  return resolution;
}

}  // namespace

bool ReadCapabilities(std::string* line, std::string* error) {
  using namespace spooler_testing;
  UninstallEntry entry;
  if (!entry.there()) return *error = "cannot write the uninstall entry the driver looks for", false;
  if (!InstallDriverSettings(error)) return false;
  DefaultPrinterKept keptDefault;
  TestPrinter printer;
  printer.name = UniqueName(L"Corvane K940 capabilities");
  printer.driver = UniqueName(L"Corvane K940 driver UI");
  printer.port = kPort;
  const std::string config = ProgramFolder() + "uitest\\TsyUiNT.dll";
  printer.files.configFile.assign(config.begin(), config.end());
  if (!CreatePrinter(printer)) return *error = "the spooler does not create the driver's printer", false;
  const int papers = DeviceCapabilitiesW(printer.name.c_str(), kPort, DC_PAPERS, nullptr, nullptr);
  const DWORD papersError = GetLastError();
  const std::string resolutions = Resolutions(printer.name, DefaultResolution(printer.name));
  DeletePrinter(printer.name);
  if (papers < 0)
    return *error = "the spooler does not reach the driver's capabilities (error " + std::to_string(papersError) + ")",
           false;
  if (papers == 0 || resolutions.empty()) return *error = "the driver does not tell its papers and resolutions", false;
  *line = std::to_string(papers) + " papers; resolutions " + resolutions;
  return true;
}

}  // namespace printroad

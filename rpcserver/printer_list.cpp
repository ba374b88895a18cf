// The suite's printer list and the clean-up after the last printer of a
// driver is removed.
#include "rpcserver/printer_list.h"

#include <windows.h>

#include "rpcserver/registry_cleanup.h"
#include "rpcserver/run_key.h"

namespace {

// The saved list is read into a buffer of this size; a longer one counts as unreadable.
constexpr DWORD kSavedListBytes = 520;

std::string DriverKey(const std::string& driver) { return "Software\\Corvane\\" + driver; }

bool ReadSavedDependentFiles(const std::string& driver, std::vector<std::string>* files) {
  files->clear();
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DriverKey(driver).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char data[kSavedListBytes + 2] = {};
  DWORD size = kSavedListBytes, type = 0;
  LONG rc = RegQueryValueExA(key, kDependentFilesValue, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return false;
  // data ends with two zeros even when the stored list lacks them.
  for (const char* file = data; *file && file < data + size; file += lstrlenA(file) + 1) files->push_back(file);
  return true;
}

// Keeps a copy of the driver's dependent files where the server can still
// read it after the driver is gone; only into a key the installer made.
void SaveDependentFiles(const ServerDriverInfo& driver) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, DriverKey(driver.name).c_str(), 0, KEY_READ | KEY_WRITE, &key) !=
      ERROR_SUCCESS)
    return;
  char probe[kSavedListBytes];
  DWORD size = sizeof probe;
  if (RegQueryValueExA(key, kDependentFilesValue, nullptr, nullptr, reinterpret_cast<BYTE*>(probe), &size) !=
      ERROR_SUCCESS) {
    std::string list;
    for (const std::string& file : driver.dependentFiles) list += file + '\0';
    list += '\0';
    RegSetValueExA(key, kDependentFilesValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()),
                   static_cast<DWORD>(list.size()));
  }
  RegCloseKey(key);
}

}  // namespace

const char kDependentFilesValue[] = "Dependent Files";

PrinterEntry* PrinterList::Find(const std::string& printer) {
  for (PrinterEntry& entry : m_entries)
    if (lstrcmpiA(entry.printerName.c_str(), printer.c_str()) == 0) return &entry;
  return nullptr;
}

void PrinterList::UpdatePrinterList() {
  std::vector<std::string> printers;
  // Nothing is known without the list: every entry stays as it is.
  if (!m_spooler.LocalPrinters(&printers)) return;
  for (PrinterEntry& entry : m_entries) entry.present = false;

  const ServerIdentity& self = CurrentServerIdentity();
  for (const std::string& printer : printers) {
    ServerDriverInfo driver;
    ServerSpooler::DriverRead read = m_spooler.PrinterDriver(printer, &driver);
    if (read == ServerSpooler::DriverRead::NoMemory) return;  // no clean-up on half an answer
    if (read != ServerSpooler::DriverRead::Read) {
      // Still listed by the spooler: not lost.
      if (PrinterEntry* entry = Find(printer)) entry->present = true;
      continue;
    }
    SaveDependentFiles(driver);
    for (const std::string& file : driver.dependentFiles) {
      if (!self.Names(file.c_str())) continue;
      PrinterEntry* entry = Find(printer);
      if (!entry) {
        m_entries.push_back({printer, driver.name, false});
        entry = &m_entries.back();
      }
      entry->present = true;
      break;
    }
  }
  CleanupAfterLostPrinters();
}

void PrinterList::CleanupAfterLostPrinters() {
  for (size_t i = 0; i < m_entries.size();) {
    if (m_entries[i].present) {
      ++i;
      continue;
    }
    std::string driver = m_entries[i].driverName;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));

    std::vector<std::string> files;
    ReadSavedDependentFiles(driver, &files);
    bool driverStillUsed = false;
    for (const PrinterEntry& other : m_entries)
      if (lstrcmpiA(other.driverName.c_str(), driver.c_str()) == 0) driverStillUsed = true;
    if (!driverStillUsed) {
      DeleteDriverSettings(driver);
      DeleteDriverFileCopies(files);
      UnregisterShellExt(driver);
      DeleteUSBRegistryEntries();
    }
    if (m_entries.empty()) {
      RemoveSelfFromRegistry();
      PostQuitMessage(0);
    }
  }
}

bool PrinterList::IsAnyPrinterPrinting() {
  for (const PrinterEntry& entry : m_entries)
    if (m_spooler.Printing(entry.printerName)) return true;
  return false;
}

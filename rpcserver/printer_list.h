// The local printers that belong to the suite (their driver lists this
// program among its dependent files), kept by the server's window thread.
// When the last printer of a driver is gone, the driver's traces are
// removed; when no printer is left, the server takes itself out of the Run
// key and ends.
#pragma once

#include <string>
#include <vector>

#include "rpcserver/server_spooler.h"

struct PrinterEntry {
  std::string printerName;
  std::string driverName;
  bool present = false;
};

class PrinterList {
 public:
  explicit PrinterList(ServerSpooler& spooler) : m_spooler(spooler) {}

  // Marks the listed printers the spooler still has and adds new ones, then
  // cleans up after the lost ones. A failed enumeration changes nothing; a
  // listed printer the spooler still lists but that cannot be read now
  // keeps its entry.
  void UpdatePrinterList();
  // True when a listed printer prints.
  bool IsAnyPrinterPrinting();

  const std::vector<PrinterEntry>& Entries() const { return m_entries; }

 private:
  void CleanupAfterLostPrinters();
  PrinterEntry* Find(const std::string& printer);

  ServerSpooler& m_spooler;
  std::vector<PrinterEntry> m_entries;  // in the order they were found
};

// HKLM "Software\Corvane\<driver>", "Dependent Files": the server's copy of
// the driver's list, read after the driver is gone.
extern const char kDependentFilesValue[];

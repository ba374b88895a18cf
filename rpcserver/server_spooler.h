// What the ink RPC server asks of the spooler: the local printers, each
// printer's driver with its dependent files, and whether a printer prints.
// The program uses the system's spooler; tests give a spooler of their own.
#pragma once

#include <string>
#include <vector>

struct ServerDriverInfo {
  std::string name;
  std::vector<std::string> dependentFiles;
};

class ServerSpooler {
 public:
  virtual ~ServerSpooler() = default;

  // The local printers' names in the spooler's order; false when the
  // enumeration failed (nothing is known then).
  virtual bool LocalPrinters(std::vector<std::string>* names) = 0;

  enum class DriverRead { Read, NotOpened, NotRead, NoMemory };
  // The printer's driver (level 3). NoMemory: no buffer for the answer.
  virtual DriverRead PrinterDriver(const std::string& printer, ServerDriverInfo* driver) = 0;

  // The printer has jobs and its status says it prints; false too when it
  // cannot be opened or read.
  virtual bool Printing(const std::string& printer) = 0;
};

// The system's spooler.
ServerSpooler& SystemServerSpooler();

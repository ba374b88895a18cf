// Test support for the spooler stand-in: printers with a given driver, port,
// language monitor, printer data and device mode, and capture ports whose job
// data lands in a file. Link k940_spooler_testing; the test program then
// imports our winspool.drv, which sits beside it in bin/ together with
// spoolss.dll and the capture monitor k940testmon.dll.
//
// Tests run in parallel in one Wine prefix: give every printer and port a
// name of its own (UniqueName).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace spooler_testing {

// prefix + "-" + the process id.
std::wstring UniqueName(const std::wstring& prefix);

struct PrinterValue {
  std::wstring name;
  DWORD type = REG_BINARY;
  std::vector<BYTE> bytes;
  static PrinterValue Dword(const std::wstring& name, DWORD value);
  static PrinterValue String(const std::wstring& name, const std::wstring& value);
  static PrinterValue Binary(const std::wstring& name, std::vector<BYTE> bytes);
};

// A driver's files: bare names live in "<driver folder>\3\", full paths
// are kept. Values left empty are not written (another test program may
// register the same driver name with its files).
struct DriverFiles {
  std::wstring driverPath, configFile, dataFile, helpFile, datatype;
  std::vector<std::wstring> dependentFiles;
};

struct TestPrinter {
  std::wstring name;
  std::wstring driver;                    // registered when missing
  std::wstring port;
  std::wstring languageMonitor;           // the driver's language monitor; empty: none
  std::wstring languageMonitorDll;        // installed with AddMonitor when not installed yet
  std::wstring shareName;
  DWORD attributes = 0;
  std::wstring printProcessor;            // empty: WinPrint (jobs go straight to the port)
  std::wstring datatype;                  // empty: RAW
  std::wstring separatorFile;
  std::vector<PrinterValue> data;
  std::vector<BYTE> devMode;              // DEVMODEW; empty: none
  DriverFiles files;                      // configFile names the driver's user-interface library
};

// Installs a monitor (AddMonitor, level 2) unless one of this name exists.
bool InstallMonitor(const std::wstring& name, const std::wstring& dll);
// Registers a printer driver naming its language monitor (may be empty) and
// its files.
bool InstallDriver(const std::wstring& driver, const std::wstring& languageMonitor, const DriverFiles& files = {});
// Creates the printer, replacing one of the same name.
bool CreatePrinter(const TestPrinter& printer);
bool DeletePrinter(const std::wstring& name);

// The capture monitor of the tests: a port monitor whose ports write each
// job's data to a file, and a language monitor that passes data through to
// the port monitor and writes a line for each call to "<file>.log".
// GetPrinterData with the value name "Test Query" is answered by that
// language monitor with the bytes "answer:" followed by the printer name.
inline constexpr wchar_t kCaptureMonitor[] = L"K940 Capture Monitor";
inline constexpr wchar_t kCaptureMonitorDll[] = L"k940testmon.dll";
bool InstallCaptureMonitor();
// Adds a capture port and returns the file that receives its data (emptied).
std::wstring AddCapturePort(const std::wstring& port);
// Takes a capture port out of the list again and deletes its files (close
// the printers on it first: ShutdownSpooler).
void RemoveCapturePort(const std::wstring& port);
std::string ReadFileBytes(const std::wstring& path);
// Whether the spooler lists a port of this name.
bool PortListed(const std::wstring& name);

// A printer on the test driver model k940testui.dll (its answers in
// test_driver_caps.cpp: four resolutions, papers, media), the library copied
// into a driver folder of the program's own (K940_PRINTER_DRIVER_DIR); the
// printer data "DC <index>" and "DC <index> count" replace the model's
// answers. Deleted with the object.
class ModelPrinter {
 public:
  explicit ModelPrinter(const std::wstring& suffix, std::vector<PrinterValue> data = {});
  ~ModelPrinter();
  ModelPrinter(const ModelPrinter&) = delete;
  ModelPrinter& operator=(const ModelPrinter&) = delete;
  const wchar_t* w() const { return m_name.c_str(); }
  const char* a() const { return m_nameA.c_str(); }
  bool created() const { return m_created; }

 private:
  bool m_created = false;
  std::wstring m_name;
  std::string m_nameA;
};

// Ends what this process hosts: closes the ports and shuts the monitors down
// (for checks that need the monitor's close to have run). The monitors'
// modules stay loaded; the next use initialises them again.
void ShutdownSpooler();

}  // namespace spooler_testing

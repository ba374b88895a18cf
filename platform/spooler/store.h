// The spooler stand-in's records, kept in the registry under HKLM where the
// Windows spooler keeps them, so that every process of a test sees the same
// printers, printer data, monitors and jobs.
//
//   SYSTEM\CurrentControlSet\Control\Print\Printers\<printer>
//       Name, Port, Printer Driver, Print Processor, Datatype, Separator File,
//       Share Name, Description, Location, Parameters (strings), Attributes, Priority,
//       Status (DWORD), Default DevMode (binary DEVMODEW)
//       PrinterDriverData\<value>          printer data
//       Jobs\<job id>                      the printer's jobs (stand-in only)
//   SYSTEM\CurrentControlSet\Control\Print\Monitors\<monitor>   Driver
//   SYSTEM\CurrentControlSet\Control\Print\Environments\Windows NT x86\Drivers\Version-3\<driver>
//       Monitor (the language monitor)
#pragma once

#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

namespace spooler {

inline constexpr wchar_t kPrintKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Print";
inline constexpr wchar_t kPrintersKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
inline constexpr wchar_t kMonitorsKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";
inline constexpr wchar_t kDriversKey[] =
    L"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3";
inline constexpr wchar_t kPrinterDataKey[] = L"PrinterDriverData";

std::wstring Widen(const char* text);
std::string Narrow(const wchar_t* text);
bool SameText(const std::wstring& a, const std::wstring& b);  // case-insensitive
std::wstring Upper(std::wstring text);                        // names as map keys

// One registry key, closed by the destructor.
class Key {
 public:
  Key() = default;
  explicit Key(HKEY key) : key_(key) {}
  ~Key() { Close(); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  Key(Key&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
  LONG Open(HKEY parent, const std::wstring& path, REGSAM access = KEY_READ);
  LONG Create(HKEY parent, const std::wstring& path);
  void Close();
  HKEY get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

  std::wstring String(const wchar_t* name) const;
  DWORD Dword(const wchar_t* name, DWORD fallback = 0) const;
  std::vector<BYTE> Binary(const wchar_t* name) const;
  LONG SetString(const wchar_t* name, const std::wstring& value);
  LONG SetDword(const wchar_t* name, DWORD value);
  LONG SetBinary(const wchar_t* name, const void* data, DWORD size);
  std::vector<std::wstring> SubkeyNames() const;

 private:
  HKEY key_ = nullptr;
};

LONG DeleteKeyTree(HKEY parent, const std::wstring& path);

// The process-wide lock of read-modify-write changes of the store (job ids,
// job records); a named mutex, so other processes' changes are ordered too.
class StoreLock {
 public:
  StoreLock();
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  HANDLE mutex_;
};

struct PrinterRecord {
  std::wstring name, port, driver, printProcessor, datatype, shareName, comment, location, parameters;
  std::wstring separatorFile;
  DWORD attributes = 0, priority = 1, status = 0;
  std::vector<BYTE> devMode;  // DEVMODEW, empty when none
};

std::wstring PrinterKeyPath(const std::wstring& printer);
bool PrinterExists(const std::wstring& printer);
bool ReadPrinter(const std::wstring& printer, PrinterRecord* record);
LONG WritePrinterRecord(const PrinterRecord& record);
std::vector<std::wstring> PrinterNames();
// The language monitor that the printer's driver names; empty when none.
std::wstring DriverLanguageMonitor(const std::wstring& driver);
bool DriverExists(const std::wstring& driver);

struct JobRecord {
  DWORD id = 0;
  std::wstring printer, document, datatype, statusText, user, machine, outputFile;
  DWORD status = 0, priority = 1, totalPages = 0, pagesPrinted = 0, size = 0;
  DWORD active = 0;  // between StartDocPrinter and EndDocPrinter
  SYSTEMTIME submitted{};
};

DWORD NewJob(JobRecord* job);  // gives the job its id and stores it; 0 on failure
bool ReadJob(const std::wstring& printer, DWORD id, JobRecord* job);
bool WriteJob(const JobRecord& job);
void DeleteJob(const std::wstring& printer, DWORD id);
std::vector<DWORD> JobIds(const std::wstring& printer);  // in order of submission

}  // namespace spooler

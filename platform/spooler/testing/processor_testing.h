// Test support for print processors on the spooler stand-in: installing a
// processor, submitting a spool file as a job, and waiting for its end.
// Printers that spool through a processor name it in TestPrinter's
// printProcessor (spooler_testing.h).
#pragma once

#include <windows.h>

#include <winspool.h>

#include <string>
#include <utility>
#include <vector>

namespace spooler_testing {

// The raw-copying processor of the tests (k940rawpp.dll, beside the program).
inline constexpr wchar_t kRawProcessor[] = L"K940 Raw Test Processor";
inline constexpr wchar_t kRawProcessorDll[] = L"k940rawpp.dll";

// Copies file (from the program's folder) into the running system's print
// processor directory and registers it under name.
bool InstallPrintProcessor(const std::wstring& name, const std::wstring& file);
// Spools the bytes of the file at path as a job of this datatype; the job id, 0 on failure.
DWORD SubmitSpoolFile(const std::wstring& printer, const std::wstring& path, const std::wstring& datatype);
// Waits at most ms for the job to be despooled; the processor's Print
// result and last error.
bool WaitForJobEnd(const std::wstring& printer, DWORD jobId, DWORD ms, BOOL* printResult = nullptr,
                   DWORD* lastError = nullptr);

// Printers on capture ports of their own whose jobs go through a print
// processor; RemoveAll (after ShutdownSpooler) deletes them with their ports.
struct CapturePrinter {
  std::wstring name, port, capture;
};
struct CapturePrinterSetup {
  std::wstring namePrefix, portPrefix;  // made unique with UniqueName
  std::wstring processor;
  DWORD attributes = 0;
  std::wstring separatorFile;
  std::vector<std::pair<std::wstring, DWORD>> dwordData;  // printer data
};
class CapturePrinters {
 public:
  CapturePrinter Make(const CapturePrinterSetup& setup);
  void RemoveAll();

 private:
  std::vector<CapturePrinter> m_printers;
};

// A job being spooled on a printer of its own handle: started by the
// constructor, fed with Write, handed over with End; the handle closes with it.
struct SpoolingJob {
  HANDLE printer = nullptr;
  DWORD id = 0;
  SpoolingJob(const std::wstring& name, const wchar_t* document, const wchar_t* datatype = L"RAW") {
    OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, nullptr);
    DOC_INFO_1W info = {const_cast<LPWSTR>(document), nullptr, const_cast<LPWSTR>(datatype)};
    id = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
  }
  SpoolingJob(const SpoolingJob&) = delete;
  SpoolingJob& operator=(const SpoolingJob&) = delete;
  ~SpoolingJob() { ClosePrinter(printer); }
  bool Write(const std::vector<BYTE>& bytes) {
    DWORD written = 0;
    return bytes.empty() || (WritePrinter(printer, const_cast<BYTE*>(bytes.data()),
                                          static_cast<DWORD>(bytes.size()), &written) &&
                             written == bytes.size());
  }
  bool End() { return EndDocPrinter(printer) != FALSE; }
};

}  // namespace spooler_testing

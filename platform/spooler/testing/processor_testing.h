// Test support for print processors on the spooler stand-in: installing a
// processor, submitting a spool file as a job, and waiting for its end.
// Printers that spool through a processor name it in TestPrinter's
// printProcessor (spooler_testing.h).
#pragma once

#include <windows.h>

#include <string>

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

}  // namespace spooler_testing

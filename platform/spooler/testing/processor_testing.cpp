/*
 * Puts a print processor into the system, runs jobs through it and cleans up afterwards. A test
 * installs the processor first, then makes printers that name it, each on its own capture port,
 * submits a spool file and waits for the job by the id it got back. CapturePrinters remembers the
 * printers it managed to create, so that one call at the end can remove them with their ports and
 * capture files.
 */
#include "platform/spooler/testing/processor_testing.h"

#include <winspool.h>

#include <vector>

#include "common/testing/wine_version.h"
#include "platform/spooler/testing/spooler_testing.h"

namespace spooler_testing {

bool InstallPrintProcessor(const std::wstring& name, const std::wstring& file) {
  wchar_t folder[MAX_PATH];
  DWORD needed = 0;
  if (!GetPrintProcessorDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder), &needed))
    return false;
  const std::string here = ProgramFolder();
  const std::wstring source = std::wstring(here.begin(), here.end()) + file;
  const std::wstring target = std::wstring(folder) + L"\\" + file;
  // Another test program may have the file loaded: an equal copy is kept.
  CopyFileW(source.c_str(), target.c_str(), FALSE);
  if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  return AddPrintProcessorW(nullptr, nullptr, const_cast<LPWSTR>(file.c_str()), const_cast<LPWSTR>(name.c_str()));
}

DWORD SubmitSpoolFile(const std::wstring& printer, const std::wstring& path, const std::wstring& datatype) {
  const std::string bytes = ReadFileBytes(path);
  SpoolingJob job(printer, L"Spool file", datatype.c_str());
  if (!job.id) return 0;
  const bool written = job.Write(std::vector<BYTE>(bytes.begin(), bytes.end()));
  // End comes first in the condition so that the job is closed even when the write failed; either
  // failure gives 0.
  return job.End() && written ? job.id : 0;
}

bool WaitForJobEnd(const std::wstring& printer, DWORD jobId, DWORD ms, BOOL* printResult, DWORD* lastError) {
  using Fn = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, BOOL*, DWORD*);
  auto wait = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"winspool.drv"), "SpoolerStandInWaitJob")));
  return wait && wait(printer.c_str(), jobId, ms, printResult, lastError);
}

CapturePrinter CapturePrinters::Make(const CapturePrinterSetup& setup) {
  CapturePrinter p;
  p.name = UniqueName(setup.namePrefix);
  p.port = UniqueName(setup.portPrefix) + L":";
  p.capture = AddCapturePort(p.port);
  TestPrinter t;
  t.name = p.name;
  t.driver = L"K940 Processor Test Driver";
  t.port = p.port;
  t.attributes = setup.attributes;
  t.printProcessor = setup.processor;
  t.separatorFile = setup.separatorFile;
  for (const auto& [name, value] : setup.dwordData) t.data.push_back(PrinterValue::Dword(name, value));
  // A caller recognises failure by the empty name; such a printer is not recorded for RemoveAll.
  if (CreatePrinter(t)) m_printers.push_back(p);
  else p.name.clear();
  return p;
}

void CapturePrinters::RemoveAll() {
  // Must come before the ports are removed: the capture monitor opens its files without delete
  // sharing, so a file still held by a job could not be deleted.
  ShutdownSpooler();
  for (const auto& p : m_printers) {
    DeletePrinter(p.name);
    RemoveCapturePort(p.port);
  }
  m_printers.clear();
}

}  // namespace spooler_testing

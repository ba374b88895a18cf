// CVVJPP.dll's entries: the spooler asks InitializePrintProcessor for the
// print-processor table; Open makes the suite's processor object, the
// library CVHVPLIB fills the other entries.
#include <windows.h>

#include <new>

#include "backend/cvvjpp/orsella_processor.h"
#include "printproc/table_entries.h"

namespace {

HANDLE WINAPI OpenPProcessor(LPSTR printerName) {
  return static_cast<CPrintProcessor*>(new (std::nothrow) CDOrsellaPrintProcessor(printerName));
}

}  // namespace

extern "C" BOOL WINAPI InitializePrintProcessor(print9x::PrintProcessorTable* table, DWORD size) {
  if (!table) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  table->enumDatatypes = nullptr;
  table->print = nullptr;
  table->close = nullptr;
  table->control = nullptr;
  table->open = OpenPProcessor;
  static const auto fill = reinterpret_cast<TSYInitializePrintProcessorFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("CVHVPLIB.dll"), "TSYInitializePrintProcessor")));
  return fill ? fill(table, size) : FALSE;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}

// The entries of the Windows 9x spooler's print-processor table that the
// library fills (the Open entry is the print processor's own), and the job
// status reader other processes call.
#include <cstring>
#include <new>

#include "printproc/print_processor.h"
#include "printproc/table_entries.h"

extern DWORD g_dwSpoolerProcessId;

namespace {

const char* const kDatatypes[] = {"GDISPL", "RAW", "EMF"};
// A list read from another process that never ends is cut off here.
constexpr int kMaxListNodes = 1024;
constexpr size_t kNameField = sizeof(TSYJobStatus{}.szPrinterName);

CPrintProcessor* FromHandle(HANDLE handle) { return static_cast<CPrintProcessor*>(handle); }

}  // namespace

BOOL WINAPI WinprintEnumPrintProcessorDatatypes(LPSTR, LPSTR, DWORD, LPBYTE buffer, DWORD size, LPDWORD needed,
                                                LPDWORD returned) {
  if (returned) *returned = 0;
  DWORD need = 0;
  for (const char* name : kDatatypes) need += static_cast<DWORD>(strlen(name)) + 5;
  if (needed) *needed = need;
  if (!buffer || size < need) return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  auto* records = reinterpret_cast<DATATYPES_INFO_1A*>(buffer);
  char* end = reinterpret_cast<char*>(buffer) + size;
  DWORD count = 0;
  for (const char* name : kDatatypes) {
    const size_t bytes = strlen(name) + 1;
    end -= bytes;
    memcpy(end, name, bytes);
    records[count++].pName = end;
  }
  if (returned) *returned = count;
  return TRUE;
}

BOOL WINAPI PrintPProcessor(HANDLE handle, print9x::DocumentData* data) {
  // No processor: a failure, not the success it was once reported as.
  if (!handle) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  return FromHandle(handle)->PrintDocument(data);
}

BOOL WINAPI ClosePProcessor(HANDLE handle) {
  if (!handle) return SetLastError(ERROR_INVALID_HANDLE), TRUE;
  delete FromHandle(handle);
  return TRUE;
}

BOOL WINAPI ControlPProcessor(HANDLE handle, DWORD command, DWORD reserved, LPSTR a, LPSTR b) {
  if (!handle) return FALSE;
  return FromHandle(handle)->Control(command, reserved, a, b);
}

BOOL WINAPI TSYInitializePrintProcessor(print9x::PrintProcessorTable* table, DWORD) {
  if (!table) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  table->enumDatatypes = WinprintEnumPrintProcessorDatatypes;
  table->print = PrintPProcessor;
  table->close = ClosePProcessor;
  table->control = ControlPProcessor;
  return TRUE;
}

BOOL WINAPI TSYGetPrintProcessorJobStatus(LPCSTR printer, LPVOID buffer, DWORD size) {
  if (!buffer || size == 0) return FALSE;
  memset(buffer, 0, size);
  CPrintProcessor* node = CPrintProcessor::GetHeadOfList();
  if (!node || !printer) return FALSE;
  HANDLE process = OpenProcess(PROCESS_VM_READ, FALSE, g_dwSpoolerProcessId);
  if (!process) return FALSE;
  BYTE* copy = new (std::nothrow) BYTE[sizeof(CPrintProcessor)];
  BOOL found = FALSE;
  // The list belongs to another process and may change while it is read: one
  // object at a time, a failed read ends the walk, and so does a list that
  // seems never to end.
  for (int visited = 0; copy && node && visited < kMaxListNodes && !found; ++visited) {
    SIZE_T got = 0;
    if (!ReadProcessMemory(process, node, copy, sizeof(CPrintProcessor), &got) || got != sizeof(CPrintProcessor))
      break;
    CPrintProcessor* seen = reinterpret_cast<CPrintProcessor*>(copy);
    const TSYJobStatus* status = seen->GetJobStatus();
    if (_strnicmp(status->szPrinterName, printer, kNameField) == 0) {  // never past the field
      memcpy(buffer, status, size < sizeof(TSYJobStatus) ? size : sizeof(TSYJobStatus));
      found = TRUE;
    } else {
      node = seen->GetNextInList();
    }
  }
  delete[] copy;
  CloseHandle(process);
  return found;
}

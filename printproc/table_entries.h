// The library's exports besides the class: filling the spooler's
// print-processor table (all entries but Open, which belongs to the print
// processor that calls this), and reading the job status of a printer's live
// processor from any process. CVHVPLIB.def exports both as _Name@N and under
// their plain names; callers bind by name (GetProcAddress).
#pragma once

#include <windows.h>

#include "common/print_processor9x.h"

// Fills the enumerate-datatypes, Print, Close and Control entries; TRUE.
extern "C" BOOL WINAPI TSYInitializePrintProcessor(print9x::PrintProcessorTable* table, DWORD size);
using TSYInitializePrintProcessorFn = BOOL(WINAPI*)(print9x::PrintProcessorTable* table, DWORD size);
// Copies min(size, 420) bytes of the job status of the printer's live
// processor (the rest of the buffer zeroed); FALSE when there is none.
extern "C" BOOL WINAPI TSYGetPrintProcessorJobStatus(LPCSTR printer, LPVOID buffer, DWORD size);
using TSYGetPrintProcessorJobStatusFn = BOOL(WINAPI*)(LPCSTR printer, LPVOID buffer, DWORD size);

// Spooled jobs of the spooler stand-in: a printer whose print processor is
// installed spools its jobs into spool\PRINTERS\<id>.SPL of the Windows
// folder, and a despool thread of the spooling process hands each job to
// the processor (a printer's jobs one at a time, printers in parallel). The
// processor reads the job through a reading handle (DOC_INFO_2 mode 3) and
// writes to the job's port through a channel handle (mode 2).
//
// winspool.cpp hands these calls over for the handles that are spooling,
// reading or writing a channel.
#pragma once

#include <windows.h>

#include <string>

namespace spooler {

// StartDocPrinter: true when the call is taken here (result in *jobId, 0 on
// failure with the last error set); false leaves it to the direct road.
bool SpoolStartDoc(HANDLE handle, const std::wstring& printer, const std::wstring& document,
                   const std::wstring& outputFile, const std::wstring& datatype, DWORD mode, DWORD givenJobId,
                   DWORD* jobId);
// Whether the handle has a spooled document, a reading or a channel handle open.
bool IsSpoolHandle(HANDLE handle);
BOOL SpoolWrite(HANDLE handle, const void* data, DWORD size, DWORD* written);
BOOL SpoolRead(HANDLE handle, void* data, DWORD size, DWORD* read);
BOOL SpoolEndDoc(HANDLE handle);
// StartPagePrinter / EndPagePrinter on a spooled document.
BOOL SpoolPage(HANDLE handle, bool end);

}  // namespace spooler

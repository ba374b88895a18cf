// The printer's device mode of the current user (GetPrinter and SetPrinter
// level 9), kept in HKCU "Printers\DevModePerUser" under the printer's name.
#pragma once

#include <windows.h>

#include <string>

namespace spooler {

// PRINTER_INFO_9 with the user's device mode, or a null one when the user
// has none.
BOOL GetPrinterUserDevMode(const std::wstring& printer, BYTE* buf, DWORD size, DWORD* needed, bool wide);
// Stores the PRINTER_INFO_9's device mode; a null one removes the user's.
BOOL SetPrinterUserDevMode(const std::wstring& printer, const BYTE* info, DWORD command, bool wide);

}  // namespace spooler

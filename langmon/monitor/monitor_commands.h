// Register access by packets and the input block of the monitor commands
// (the commands themselves are LangMonGetPrinterDataFromPort).
#pragma once

#include <windows.h>

#include "langmon/monitor/language_monitor.h"

inline constexpr WORD kRegisterPrinterId = 0x0010;
// The control code after which the status thread ends after AbortTimeout.
inline constexpr DWORD kControlCodeAbortWait = 7;

// Writes count (1 to 4) value bytes, given least significant first, to a
// device register; no reply is asked for.
BOOL WriteRegister(MonitorPort* port, WORD reg, const BYTE* value, BYTE count);
// Reads a register into value (at most size bytes, least significant first).
BOOL ReadRegister(MonitorPort* port, WORD reg, BYTE* value, DWORD size);

// The input bytes of an update command and their count (bounded by the
// block as mapped); NULL and 0 when there is no block.
const BYTE* MapInputBuffer(MonitorPort* port, DWORD* size);
void UnmapInputBuffer(MonitorPort* port);

// What the language monitor needs of the built-in USB port monitor: one
// initialisation per spooler form and the open and close of a port. Port
// names are ANSI in the Windows 9x form and wide otherwise (the pointer type
// is that of the table entries).
#pragma once

#include "langmon/monitor/monitor_tables.h"

BOOL WINAPI InitUsbPortMonitor9x(LPSTR registryPath, Monitor9x* table);
LPMONITOREX WINAPI InitUsbPortMonitorNT4(LPWSTR registryPath);
Monitor2* WINAPI InitUsbPortMonitor2(PMONITORINIT init);
BOOL WINAPI UsbMonOpenPort(LPWSTR portName, PHANDLE handle);
BOOL WINAPI UsbMonClosePort(HANDLE handle);

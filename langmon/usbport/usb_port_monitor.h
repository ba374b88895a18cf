// The built-in port monitor of the device's USB port "USB-Corvane_K940":
// the spooler's port entries over the UsbPort of langmon/channel, in the
// three table forms of the spoolers (Windows 9x, NT 4.0, Windows 2000).
#pragma once

#include <windows.h>
#include <winspool.h>
#include <winsplp.h>

#include "langmon/channel/device_channel.h"
// The table shapes of the three spoolers (Monitor9x, Monitor2), shared with
// the language monitor.
#include "langmon/monitor/monitor_tables.h"

inline constexpr char kUsbMonitorName[] = "Corvane K940 Language Monitor";
// The port's fixed IEEE 1284 identification (63 characters and a NUL).
inline constexpr char kUsbDeviceId[] = "MFG:Corvane;CMD:CNPAP;MODEL:K940;CLASS:Printer;DES:Corvane K940";
static_assert(sizeof(kUsbDeviceId) == 64);

// Control codes of GetPrinterDataFromPort.
inline constexpr DWORD kControlAbortWait = 7;
inline constexpr DWORD kControlDeviceId9x = 17;
inline constexpr DWORD kControlDeviceId = 0x16000C;  // IOCTL_PAR_QUERY_DEVICE_ID
inline constexpr DWORD kControlCartridgeIdQuery = 0x180100;
inline constexpr DWORD kControlCartridgeIdUpdate = 0x180104;
inline constexpr DWORD kControlAlignmentQuery = 0x180108;
inline constexpr DWORD kControlAlignmentUpdate = 0x18010C;
inline constexpr DWORD kControlDotCountQuery = 0x180110;
inline constexpr DWORD kControlDotCountUpdate = 0x180114;
inline constexpr DWORD kControlCartridgeChangeQuery = 0x180118;
inline constexpr DWORD kControlResetAfterAbort = 0x18011C;

// Initialisation by the language monitor: each creates the port's UsbPort
// and sets the text mode (ANSI for Windows 9x, wide for NT).
BOOL WINAPI InitUsbPortMonitor9x(LPSTR registryPath, Monitor9x* table);
LPMONITOREX WINAPI InitUsbPortMonitorNT4(LPWSTR registryPath);
Monitor2* WINAPI InitUsbPortMonitor2(PMONITORINIT init);

// The port entries. Strings are wide in wide mode and ANSI (passed as the
// same pointers) in ANSI mode.
BOOL WINAPI UsbMonEnumPorts(LPWSTR serverName, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                            LPDWORD returned);
BOOL WINAPI UsbMonOpenPort(LPWSTR portName, PHANDLE handle);
BOOL WINAPI UsbMonStartDocPort(HANDLE port, LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo);
BOOL WINAPI UsbMonWritePort(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD written);
BOOL WINAPI UsbMonReadPort(HANDLE port, LPBYTE buffer, DWORD size, LPDWORD read);
BOOL WINAPI UsbMonEndDocPort(HANDLE port);
BOOL WINAPI UsbMonClosePort(HANDLE port);
BOOL WINAPI UsbMonGetPrinterDataFromPort(HANDLE port, DWORD controlId, LPWSTR valueName, LPWSTR inBuffer,
                                         DWORD inSize, LPWSTR outBuffer, DWORD outSize, LPDWORD returned);

// The text mode the last initialisation chose.
bool UsbPortMonitorWideMode();
void SetUsbPortMonitorWideMode(bool wide);

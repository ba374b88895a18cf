// The data source's way to the scanner: the scanner library DLL32.DLL from
// the Windows directory, bound by name (or, for a network scanner, the
// library's NaloNetCommand carrying each call as a flat record), the status
// block every call fills, and the small services built on the calls: the
// interface model and port address, waiting for the device to be ready, the
// feeder and transparency-adapter checks and the two device message boxes.
//
// Everything runs on the application's thread; the binding, the status
// block, the reservation and the records are single globals.
#pragma once

#include <windows.h>

#include <string>

#include "common/scanlib/dll32_api.h"
#include "scanner/core/scanner_info.h"

// Command codes of ND_Command.
inline constexpr DWORD NDCMD_RESERVE = dll32::kCmdReserve;
inline constexpr DWORD NDCMD_TEST_READY = dll32::kCmdTestReady;
inline constexpr DWORD NDCMD_GET_INFO = dll32::kCmdGetInfo;
inline constexpr DWORD NDCMD_GET_IMAGE_SIZE = dll32::kCmdGetImageSize;
inline constexpr DWORD NDCMD_SET_WINDOW = dll32::kCmdSetWindow;
inline constexpr DWORD NDCMD_START_SCAN = dll32::kCmdStartScan;
inline constexpr DWORD NDCMD_END_SCAN = dll32::kCmdEndScan;
inline constexpr DWORD NDCMD_RELEASE = dll32::kCmdRelease;
inline constexpr DWORD NDCMD_IDENTIFY = dll32::kCmdIdentify;
inline constexpr DWORD NDCMD_NET_OPEN = dll32::kNetOpen;
inline constexpr DWORD NDCMD_NET_CLOSE = dll32::kNetClose;
inline constexpr DWORD NDCMD_NET_READ = dll32::kNetRead;

// End bytes of NDCMD_END_SCAN.
inline constexpr BYTE kEndMoreFollow = 0;
inline constexpr BYTE kEndFinal = 0xFF;

// Interface models of QueryInterfaceModel.
inline constexpr int kModelUnknown = 0;
inline constexpr int kModelRb10 = 1;
inline constexpr int kModelRb11 = 2;
inline constexpr DWORD kRb10DefaultPort = 768;

// The binding of the library: always called through these slots.
struct DeviceLibrary {
  HMODULE module = nullptr;
  ND_OpenProc open = nullptr;
  ND_CloseProc close = nullptr;
  ND_ReadProc read = nullptr;
  ND_CommandProc command = nullptr;
  NaloNetCommandProc netCommand = nullptr;  // network mode only
  BOOL network = FALSE;
};

// The window record of NDCMD_SET_WINDOW: the directory and its two blocks.
struct ScanWindowRecord {
  ScanWindowDirectory directory;
  BYTE window[dll32::kWindowBlockSize];
  BYTE mode[dll32::kModeBlockSize];
};

extern DeviceLibrary g_deviceLibrary;
extern ScannerStatus g_scannerStatus;
extern DWORD g_deviceReservation;
extern ScanWindowRecord g_scanWindow;

// ---- Binding.
// The records' size words first; then the library at `path`. Outside
// network mode the four entries must all be found; in network mode the slots
// take the network forms and NaloNetCommand must be found. A library that
// does not bind is unloaded again.
BOOL LoadDeviceLibrary(const std::string& path, BOOL network);
void FreeDeviceLibrary();
// The Windows directory's DLL32.DLL and NALODRV.INI, upper-cased.
std::string GetDeviceLibraryPath();
std::string GetPortIniPath();

// ---- Calls through the slots. A read that reports more bytes than were
// wanted fails (nothing of it counts).
DWORD DeviceOpen(DWORD* handle, DWORD port, ScannerStatus* status);
DWORD DeviceClose(DWORD handle, ScannerStatus* status);
DWORD DeviceRead(DWORD handle, void* buffer, DWORD wanted, DWORD* got, ScannerStatus* status);
DWORD DeviceCommand(DWORD handle, DWORD code, void* input, void* output, ScannerStatus* status);

// ---- Services.
// 0, kModelRb10 or kModelRb11 from the identity ("RAVERI" and "KTS-RB10" or
// "KTS-RB11", compared upper-cased); a failed command gives 0.
int QueryInterfaceModel();
// NALODRV.INI [NALO_SCSI] PortAddress; without it 768 for model 1, else 0.
DWORD GetPortAddress();
// NDCMD_TEST_READY until ready, any condition but busy, or 71 busy answers
// a second apart; returns the last result (0 ready).
DWORD WaitDeviceReady(DWORD handle, DWORD unit, ScannerStatus* status);
// 1 when the unit is ready and the description, refreshed into the
// attribute store's scanner information, says so; else 0.
int IsTransparencyAdapterReady(DWORD handle, ScannerStatus* status);
int IsFeederReady(DWORD handle, ScannerStatus* status);
// Non-zero when WIN.INI [NaloScanner] names the product (network mode).
BOOL IsNetworkScanner(const char* productName);

// The warning box of a numbered device message from BvndMSG.loc.
void ShowDeviceMessage(int number, int value);
// The information box of a busy, jam or cover condition; always 1.
int ShowDeviceCondition(HWND owner, DWORD result, const ScannerStatus* status);

// ---- Records.
void InitDeviceRecords();
// Size words and block addresses; the blocks' contents stay.
void InitScannerInfoRecord(ScannerInfo* info);
void InitScanWindowRecord(ScanWindowRecord* record);

// A text of a fixed field that need not be terminated.
std::string FieldText(const char* field, size_t width);

// The network forms of the four entries (network mode's slots).
DWORD DLL32_CALL NetOpen(DWORD* handle, DWORD port, ScannerStatus* status);
DWORD DLL32_CALL NetClose(DWORD handle, ScannerStatus* status);
DWORD DLL32_CALL NetRead(DWORD handle, void* buffer, DWORD wanted, DWORD* got, ScannerStatus* status);
DWORD DLL32_CALL NetCommand(DWORD handle, DWORD code, void* input, void* output, ScannerStatus* status);

// The ink library's functions as its callers link them (through the import
// library made from CVInkUtl_client.def; link the target k940_inkcart_client).
// The ink library exports them under MSVC-decorated names; these C names bind
// to those exports. All are cdecl.
#pragma once

#include <windows.h>

#include "common/ink/ink_records.h"

extern "C" {
int INKCART_CancelNotification(HWND window);
int INKCART_GetAlignmentInfo(_ALIGNINFO* info);
int INKCART_GetAlignmentRange(_ALIGNINFO* info);
int INKCART_GetAlignmentSettings(_SDInkCartAlignmentSetting* settings, int count);
int INKCART_GetCachedInkInfo(_INKINFO* info);
int INKCART_GetDefaultPrinterName(char* buffer, int size);
unsigned long INKCART_GetInkCapacity(INKCART_COLOR color);
int INKCART_GetInkInfo(_INKINFO* info);
unsigned long INKCART_GetInkRemaining(INKCART_COLOR color);
int INKCART_GetNumAlignmentSettings();
int INKCART_IsCartConfigValidForPrinting(_INKINFO& info);
int INKCART_IsInkCartridgeAutoDetected();
int INKCART_IsInkCartridgeChanged(int slot);
int INKCART_IsInkCartridgeTypeSupportedForSlot(INKCART_TYPE type, int slot);
int INKCART_IsInkEmpty(INKCART_COLOR color);
int INKCART_IsInkInstalled(INKCART_COLOR color);
int INKCART_IsInkLow(INKCART_COLOR color);
int INKCART_ParkInkCartridge();
int INKCART_PrintAlignmentPage();
int INKCART_PrintCleaningPage();
int INKCART_PrintTestPage();
int INKCART_RegisterForNotification(HWND window);
int INKCART_ReplaceInkCartridge(int slot, INKCART_TYPE type, int isNew);
int INKCART_SetAlignmentInfo(_ALIGNINFO* info);
int INKCART_SetAlignmentSettings(_SDInkCartAlignmentSetting* settings, int count);
int INKCART_SetDefaultDevice(const char* printer);
int INKCART_UnParkInkCartridge();
int INKCART_UpdateInkUsage(_INKDOTUSAGE* usage);
}

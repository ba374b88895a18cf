// The Scanner Information dialog: the driver version, the largest scan
// area, the highest resolution and the scan modes of the connected scanner.
#pragma once

#include <windows.h>

struct ScannerInfo;

// The read-outs of the dialog.
inline constexpr int kInfoDriverVersion = 383;
inline constexpr int kInfoMaxArea = 385;
inline constexpr int kInfoMaxResolution = 386;
inline constexpr int kInfoScanModes = 387;

// Opens IDD_SCANNER_INFO over the scanner window. 1.
int Dlg_ScannerInfo();
INT_PTR CALLBACK Dlg_ScannerInfoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Writes the read-outs from the scanner's description and the store.
void Dlg_FillScannerInfo(HWND dialog, const ScannerInfo* info);

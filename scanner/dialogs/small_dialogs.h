// The scanner window's Custom Resolution, Custom Unit and Histogram
// dialogs (templates IDD_CUSTOM_DPI, IDD_CUSTOM_UNIT, IDD_HISTOGRAM), modal,
// owned by the scanner window. Each launcher answers 1.
#pragma once

#include <windows.h>

// The largest custom resolution for resolution unit `unit` (2206 dpi,
// 2207 lpi): 4 x the optical resolution across for the known optical
// resolutions, else 2400; for lpi divided by the lpi factor (a factor of
// 0 or below counts as 1.5).
LONG Dlg_MaxCustomDpi(LONG unit);

int Dlg_CustomDpi();
int Dlg_CustomUnit();
int Dlg_Histogram();

INT_PTR CALLBACK Dlg_CustomDpiProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Dlg_CustomUnitProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Dlg_HistogramProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

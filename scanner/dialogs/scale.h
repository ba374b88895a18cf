// The output size of the current job: showing a length in a unit, the
// percentage limit of the scaled resolution, and the Custom Scaling dialog
// (IDD_SCALE). The unit conversion itself is Unit_Convert
// (scanner/core/ui_helpers.h).
#pragma once

#include <windows.h>

// The window's text := "%.3f" of v for units 0-2 (inch, cm, mm), "%ld" of
// trunc(v) for 3-6; the integer value of that text.
LONG Unit_ShowValue(HWND window, float v, int unit);
// p, or the percentage that brings the scaled resolution trunc(d x p / 100)
// back within 1..ATTR_MAX_DPI.
float Scale_LimitPercent(float d, float p);
// 1 when the dialog ended with OK.
int Dlg_Scale();
INT_PTR CALLBACK Dlg_ScaleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

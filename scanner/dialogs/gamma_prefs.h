// The scanner window's Monitor Gamma dialog (IDD_MONITOR_GAMMA: a solid
// colour matched to a 50 % pattern for red, green and blue) and the
// Preferences dialog (IDD_PREFERENCE), modal, owned by the scanner window.
#pragma once

#include <windows.h>

int Dlg_MonitorGamma();
int Dlg_Preferences();
INT_PTR CALLBACK Dlg_MonitorGammaProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Dlg_PreferencesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// trunc(lo + (hi - lo) x 0.5^(1/g)) within lo..hi for g > 0.000001, else 0
// (0, 255, 1.60 gives 165).
int Dlg_GammaPatchLevel(int lo, int hi, double g);
// Patch t (0 red, 1 green, 2 blue, 3 grey) of the Monitor Gamma dialog:
// pattern tile 877 + t beside the solid colour of the dialog's gamma; -1
// for another t or when no memory context can be had.
int Dlg_DrawGammaPatch(HWND dialog, HDC dc, int t);
void Dlg_InvalidateGammaPatch(HWND dialog, int t);
// Bits 1, 2, 4 choose the channel (the first set) that takes v; bit 8
// repaints the grey patch.
void Dlg_SetGammaChannel(HWND dialog, int flags, LONG v);

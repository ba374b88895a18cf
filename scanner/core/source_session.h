// The work behind opening, enabling, disabling and closing the source: the
// localisation file, the scanner library and the scanner itself, the
// session defaults, settings, capabilities and tone tables, and the scanner
// window. Each answers a TWAIN return code.
#pragma once

#include <windows.h>

#include "common/twain/twain_types.h"

// Set when the last enable showed or created the scanner window.
extern BOOL ScanWindowShown;

// TWRC_SUCCESS when the session is ready; TWRC_FAILURE otherwise, with its
// message already shown and everything loaded for it taken down again.
TW_UINT16 OpenSource();
// Applies the changed capabilities and, with a user interface, shows the
// scanner window (creating it the first time). Fails only when the window
// is asked for and cannot be made (no scanner window installed).
TW_UINT16 EnableSource(BOOL showUi);
// Without a user interface flag the scanner window is hidden.
TW_UINT16 DisableSource(BOOL showUi);
// Takes the scanner window, the scanner, the library, the jobs, the tone
// tables and the texts down.
TW_UINT16 CloseSource();

// The scanner interface's model code: 2 for every product.
LONG GetModelCode(const char* product);
// The cube index tables (v / 51 times 36, 6 and 1) and the cube palette the
// source hands out.
void BuildColorCube();
const BYTE* CubeIndexTable(int channel);  // 0 red (x 36), 1 green (x 6), 2 blue
HPALETTE CubePalette();
// Where a device or option test is asked: always yes.
int ReturnTrue(...);

// The timer procedure of the deferred tone refresh.
void CALLBACK UI_ToneRefreshTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

// How long the scanner's open is retried, and the pause between tries.
inline constexpr DWORD kOpenRetryMs = 2000;
inline constexpr DWORD kOpenRetryPauseMs = 100;

// What the dispatcher's files share.
#pragma once

#include <windows.h>

// The option button's check moved to command `id` (its menu and its word).
void MoveCheck(HWND button, LONG id);
// The resolution button takes the line-art list or the list of the
// resolution unit.
void UI_SetResolutionPopup(bool lineart);
// The printer index of the colour profiles (CMYK or RGB).
LONG CurrentPrinter(bool cmyk);
// A scan mode command; false when it ended with nothing changed.
bool ChangeScanMode(LONG id);
void ResetScanModeState();

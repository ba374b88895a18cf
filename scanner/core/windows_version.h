// Which Windows the data source runs on, probed once at load.
#pragma once

#include <windows.h>

// 1 for Win32s, 2 for Windows 9x, 3 for Windows NT.
int GetWindowsKind();
// Windows 9x, or Windows NT whose version reads as a number above 3.9.
BOOL UI_IsWindows4OrLater();

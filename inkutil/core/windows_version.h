// What the ink library asks of the system version.
#pragma once

#include <windows.h>

// Windows 95, 98 and Me: major version 4 with the top bit of GetVersion set.
bool IsWindows9x();

// A kernel object name written with the "Global\" prefix, as the running
// system takes it: unchanged on Windows 2000 and later (major version 5 and
// above), without the prefix before.
const char* KernelObjectName(const char* globalName);

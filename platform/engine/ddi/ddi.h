// The graphics driver interface as a user-mode printer driver sees it:
// floating-point values are plain floats, and the DirectDraw parts the
// interface header names are satisfied by the small headers beside this one.
#pragma once

#ifndef USERMODE_DRIVER
#define USERMODE_DRIVER 1
#endif
#include <windows.h>
#include <winddi.h>

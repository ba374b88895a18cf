// NaloNetCommand of the scanner library stand-in: connecting to a network
// scanner and carrying one call's request record to it and its reply back.
#pragma once

#include <windows.h>

#include "device/scanner/scanner.h"

// Nonzero for success. Action 0 connects (text: the product name, not
// empty), 1 disconnects, 2 exchanges a NetExchange while connected.
DWORD NetworkCommand(simdevice::Scanner& scanner, DWORD action, void* text);

// The exchange file between the properties program and its caller: the raw
// 618-byte device mode, no header.
#pragma once

#include "common/devmode.h"

// The working device mode as the program starts: zeros, but the custom paper
// block's size.
void InitWorkingDevMode(EXTDEVMODE* devMode);

// TRUE when 618 bytes were read (a longer file gives its first 618); a
// failure leaves the device mode as it was.
bool ReadDevModeFile(EXTDEVMODE* devMode, const char* path);
// Creates or truncates the file; TRUE only when all 618 bytes were written.
bool WriteDevModeFile(const EXTDEVMODE* devMode, const char* path);

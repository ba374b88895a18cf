// The device capabilities of k940testui.dll: the printer model's answers
// (papers, bin, resolutions, media and limits), with per-printer overrides
// from printer data: "DC <index>" (a DWORD answer, nothing filled) and
// "DC <index> count" (that many entries filled and answered).
#pragma once

#include <windows.h>

DWORD ModelDeviceCapabilities(HANDLE printer, LPCWSTR device, WORD index, void* output, const DEVMODEW* devMode);

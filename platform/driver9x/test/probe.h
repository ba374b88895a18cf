// The wrappers of driver9x_probe.dll (see probe.cpp).
#pragma once

#include <windows.h>

// Declares the printing wrappers that the probe DLL exports, so a test linked against it issues
// its GDI calls from that module instead of its own. The HDC from a create call is what the reset,
// escape, document and page calls take, and ProbeDeleteDC ends it.
#define PROBE_IMPORT extern "C" __declspec(dllimport)

PROBE_IMPORT HDC WINAPI ProbeCreateDC(LPCSTR driver, LPCSTR device, const DEVMODEA* devMode);
PROBE_IMPORT HDC WINAPI ProbeCreateDCW(LPCWSTR device, const DEVMODEW* devMode);
PROBE_IMPORT HDC WINAPI ProbeResetDC(HDC dc, const DEVMODEA* devMode);
PROBE_IMPORT BOOL WINAPI ProbeDeleteDC(HDC dc);
PROBE_IMPORT int WINAPI ProbeCaps(HDC dc, int index);
PROBE_IMPORT int WINAPI ProbeEscape(HDC dc, int code, int inSize, LPCSTR in, LPVOID out);
PROBE_IMPORT int WINAPI ProbeExtEscape(HDC dc, int code, int inSize, LPCSTR in, int outSize, LPSTR out);
PROBE_IMPORT int WINAPI ProbeStartDoc(HDC dc, LPCSTR name);
PROBE_IMPORT int WINAPI ProbeStartPage(HDC dc);
PROBE_IMPORT int WINAPI ProbeEndPage(HDC dc);
PROBE_IMPORT int WINAPI ProbeEndDoc(HDC dc);
PROBE_IMPORT HDC WINAPI ProbePlaySpoolStream(LPSTR printer, LPSTR output, LPSTR data, DWORD job, LPDWORD count,
                                             HDC dc);

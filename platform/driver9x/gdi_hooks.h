// The replacements the import rewriting puts in place of gdi32's calls.
#pragma once

#include <windows.h>

namespace driver9x {

// Declares the functions that rewritten import entries point to, so each must keep the exact
// signature and WINAPI convention of the call it replaces.
HDC WINAPI HookCreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode);
HDC WINAPI HookCreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* devMode);
HDC WINAPI HookResetDCA(HDC dc, const DEVMODEA* devMode);
HDC WINAPI HookResetDCW(HDC dc, const DEVMODEW* devMode);
BOOL WINAPI HookDeleteDC(HDC dc);
int WINAPI HookGetDeviceCaps(HDC dc, int index);
int WINAPI HookEscape(HDC dc, int code, int inSize, LPCSTR in, LPVOID out);
int WINAPI HookExtEscape(HDC dc, int code, int inSize, LPCSTR in, int outSize, LPSTR out);
int WINAPI HookStartDocA(HDC dc, const DOCINFOA* info);
int WINAPI HookStartDocW(HDC dc, const DOCINFOW* info);
int WINAPI HookEndDoc(HDC dc);
int WINAPI HookAbortDoc(HDC dc);
int WINAPI HookStartPage(HDC dc);
int WINAPI HookEndPage(HDC dc);
// A null printer ends the playback and deletes dc. *count goes in as bytes offered and comes back
// as bytes consumed.
HDC WINAPI HookPlaySpoolStream(LPSTR printer, LPSTR output, LPSTR data, DWORD jobId, LPDWORD count, HDC dc);

}  // namespace driver9x

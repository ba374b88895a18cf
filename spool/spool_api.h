// The exports of CVSpool.dll as its callers see them: stdcall, looked up by
// their decorated names ("_SpoolFile_Open@8", ...). A handle is the reader's
// address; null and -1 are refused by every export.
#pragma once

#include <windows.h>

#include "common/spool_format.h"

using SpoolFileHandle = HANDLE;

extern "C" {
// Declares the C interface through which other programs open a spool file, query it and draw its
// pages. SpoolFile_Open hands out a handle that the other functions take as their first argument,
// until SpoolFile_Close ends its use. The number in a decorated 32-bit stdcall name is the size of
// the arguments in bytes: two of 4 bytes give @8, so adding or removing a parameter changes the
// name that callers must look up. The function types below are derived from the declarations and
// follow a changed signature by themselves.
BOOL WINAPI SpoolFile_Open(LPCSTR fileName, SpoolFileHandle* handle);
DWORD WINAPI SpoolFile_GetTotalPages(SpoolFileHandle handle);
BOOL WINAPI SpoolFile_GetResolution(SpoolFileHandle handle, DWORD page, LONG* xDpi, LONG* yDpi);
BOOL WINAPI SpoolFile_GetDocumentName(SpoolFileHandle handle, LPSTR buffer, DWORD size);
BOOL WINAPI SpoolFile_GetApplicationName(SpoolFileHandle handle, LPSTR buffer, DWORD size);
BOOL WINAPI SpoolFile_GetPageSize(SpoolFileHandle handle, DWORD page, RECT* printable);
BOOL WINAPI SpoolFile_GetPhysicalPageSize(SpoolFileHandle handle, DWORD page, SIZE* size);
BOOL WINAPI SpoolFile_GetDevmode(SpoolFileHandle handle, DWORD page, void* devmode, DWORD* size);
BOOL WINAPI SpoolFile_DrawPage(SpoolFileHandle handle, HDC dc, DWORD page);
BOOL WINAPI SpoolFile_DrawBand(SpoolFileHandle handle, HDC dc, DWORD page, const RECT* band);
BOOL WINAPI SpoolFile_IsNewDevmode(SpoolFileHandle handle, DWORD page);
// Yields a pointer to a const structure instead of filling one supplied by the caller, so the
// caller reads it in place.
BOOL WINAPI SpoolFile_GetDocInfo(SpoolFileHandle handle, const DOCINFOA** docInfo);
BOOL WINAPI SpoolFile_Close(SpoolFileHandle handle);
BOOL WINAPI SpoolFile_GetPageSummary(SpoolFileHandle handle, DWORD page, PAGE_SUMMARY* summary);
}

// Function types for callers that load CVSpool.dll by name.
using SpoolFileOpenFn = decltype(&SpoolFile_Open);
using SpoolFileGetTotalPagesFn = decltype(&SpoolFile_GetTotalPages);
using SpoolFileGetResolutionFn = decltype(&SpoolFile_GetResolution);
using SpoolFileGetDocumentNameFn = decltype(&SpoolFile_GetDocumentName);
using SpoolFileGetApplicationNameFn = decltype(&SpoolFile_GetApplicationName);
using SpoolFileGetPageSizeFn = decltype(&SpoolFile_GetPageSize);
using SpoolFileGetPhysicalPageSizeFn = decltype(&SpoolFile_GetPhysicalPageSize);
using SpoolFileGetDevmodeFn = decltype(&SpoolFile_GetDevmode);
using SpoolFileDrawPageFn = decltype(&SpoolFile_DrawPage);
using SpoolFileDrawBandFn = decltype(&SpoolFile_DrawBand);
using SpoolFileIsNewDevmodeFn = decltype(&SpoolFile_IsNewDevmode);
using SpoolFileGetDocInfoFn = decltype(&SpoolFile_GetDocInfo);
using SpoolFileCloseFn = decltype(&SpoolFile_Close);
using SpoolFileGetPageSummaryFn = decltype(&SpoolFile_GetPageSummary);

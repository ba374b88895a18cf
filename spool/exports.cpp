// CVSpool's exports, called by the print processor library. A failed open
// hands out -1, so every export refuses -1 as it refuses null. No C++
// exception leaves the library.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "spool/record_player.h"
#include "spool/spool_api.h"
#include "spool/spool_reader.h"

namespace {

SpoolFileReader* ReaderOf(SpoolFileHandle handle) {
  if (!handle || handle == INVALID_HANDLE_VALUE) return nullptr;
  return static_cast<SpoolFileReader*>(handle);
}

template <class Body>
BOOL Guarded(SpoolFileHandle handle, Body body) {
  SpoolFileReader* reader = ReaderOf(handle);
  if (!reader) return FALSE;
  try {
    return body(*reader) ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

bool WithPageInfo(SpoolFileReader& reader, DWORD page, PAGE_INFO* info) {
  return reader.PageInfo(page, info);
}

}  // namespace

extern "C" {

// TRUE and the reader's handle; FALSE and -1 when the file cannot be opened or indexed.
BOOL WINAPI SpoolFile_Open(LPCSTR fileName, SpoolFileHandle* handle) {
  if (!handle) return FALSE;
  *handle = INVALID_HANDLE_VALUE;
  SpoolFileReader* reader = SpoolFileReader::Open(fileName);
  if (!reader) return FALSE;
  *handle = reader;
  return TRUE;
}

DWORD WINAPI SpoolFile_GetTotalPages(SpoolFileHandle handle) {
  SpoolFileReader* reader = ReaderOf(handle);
  return reader ? reader->PageCount() : 0;
}

BOOL WINAPI SpoolFile_GetResolution(SpoolFileHandle handle, DWORD page, LONG* xDpi, LONG* yDpi) {
  return Guarded(handle, [&](SpoolFileReader& reader) {
    PAGE_INFO info;
    if (!xDpi || !yDpi || !WithPageInfo(reader, page, &info)) return false;
    *xDpi = info.xDpi;
    *yDpi = info.yDpi;
    return true;
  });
}

// Size 0 or no buffer: FALSE. An empty name when the job has no document information.
BOOL WINAPI SpoolFile_GetDocumentName(SpoolFileHandle handle, LPSTR buffer, DWORD size) {
  return Guarded(handle, [&](SpoolFileReader& reader) {
    if (!buffer || size == 0) return false;
    const char* name = reader.DocumentName();
    size_t length = std::min<size_t>(strlen(name), size - 1);
    memcpy(buffer, name, length);
    buffer[length] = 0;
    return true;
  });
}

BOOL WINAPI SpoolFile_GetApplicationName(SpoolFileHandle, LPSTR, DWORD) { return FALSE; }

BOOL WINAPI SpoolFile_GetPageSize(SpoolFileHandle handle, DWORD page, RECT* printable) {
  return Guarded(handle, [&](SpoolFileReader& reader) {
    PAGE_INFO info;
    if (!printable || !WithPageInfo(reader, page, &info)) return false;
    *printable = RECT{info.printableLeft, info.printableTop, info.printableLeft + info.printableWidth,
                      info.printableTop + info.printableHeight};
    return true;
  });
}

BOOL WINAPI SpoolFile_GetPhysicalPageSize(SpoolFileHandle handle, DWORD page, SIZE* size) {
  return Guarded(handle, [&](SpoolFileReader& reader) {
    PAGE_INFO info;
    if (!size || !WithPageInfo(reader, page, &info)) return false;
    *size = SIZE{info.physicalWidth, info.physicalHeight};
    return true;
  });
}

// FALSE with ERROR_INSUFFICIENT_BUFFER and the size for a null buffer, and
// with *size = 0 for a short one; else whether the page's device mode loaded.
BOOL WINAPI SpoolFile_GetDevmode(SpoolFileHandle handle, DWORD page, void* devmode, DWORD* size) {
  return Guarded(handle, [&](SpoolFileReader& reader) { return reader.GetDevmode(page, devmode, size); });
}

BOOL WINAPI SpoolFile_DrawBand(SpoolFileHandle handle, HDC dc, DWORD page, const RECT* band) {
  return Guarded(handle, [&](SpoolFileReader& reader) { return DrawBand(reader, dc, page, band); });
}

BOOL WINAPI SpoolFile_DrawPage(SpoolFileHandle handle, HDC dc, DWORD page) {
  return Guarded(handle, [&](SpoolFileReader& reader) { return DrawBand(reader, dc, page, nullptr); });
}

BOOL WINAPI SpoolFile_IsNewDevmode(SpoolFileHandle handle, DWORD page) {
  return Guarded(handle, [&](SpoolFileReader& reader) { return reader.IsNewDevmode(page); });
}

BOOL WINAPI SpoolFile_GetDocInfo(SpoolFileHandle handle, const DOCINFOA** docInfo) {
  return Guarded(handle, [&](SpoolFileReader& reader) {
    if (!docInfo) return false;
    *docInfo = reader.DocInfo();
    return true;
  });
}

BOOL WINAPI SpoolFile_Close(SpoolFileHandle handle) {
  return Guarded(handle, [&](SpoolFileReader& reader) {
    delete &reader;
    return true;
  });
}

BOOL WINAPI SpoolFile_GetPageSummary(SpoolFileHandle handle, DWORD page, PAGE_SUMMARY* summary) {
  return Guarded(handle, [&](SpoolFileReader& reader) { return summary && reader.PageSummary(page, summary); });
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

// What the graphics driver's tests share: device modes, a spooler that keeps
// each printer's job bytes and printer data in memory, and the driver built
// against the engine stand-in.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "graphics/spooler_calls.h"
#include "platform/engine/engine_host.h"

struct FakePrinter {
  std::vector<BYTE> job;
  std::map<std::wstring, DWORD> dwords;
  std::map<std::wstring, std::wstring> strings;
  int writesLeft = -1;  // -1: every write succeeds; else the write after that many is short
};

inline std::map<HANDLE, FakePrinter>& FakePrinters() {
  static std::map<HANDLE, FakePrinter> printers;
  return printers;
}

inline BOOL WINAPI FakeWritePrinter(HANDLE printer, LPVOID data, DWORD cb, LPDWORD written) {
  FakePrinter& p = FakePrinters()[printer];
  if (p.writesLeft == 0) {
    *written = cb / 2;
    return TRUE;
  }
  if (p.writesLeft > 0) --p.writesLeft;
  const BYTE* b = static_cast<const BYTE*>(data);
  p.job.insert(p.job.end(), b, b + cb);
  *written = cb;
  return TRUE;
}

inline DWORD WINAPI FakeGetPrinterData(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD cb,
                                       LPDWORD needed) {
  FakePrinter& p = FakePrinters()[printer];
  if (auto it = p.dwords.find(name); it != p.dwords.end()) {
    *type = REG_DWORD;
    *needed = 4;
    if (cb < 4) return ERROR_MORE_DATA;
    memcpy(data, &it->second, 4);
    return ERROR_SUCCESS;
  }
  if (auto it = p.strings.find(name); it != p.strings.end()) {
    DWORD size = static_cast<DWORD>((it->second.size() + 1) * sizeof(wchar_t));
    *type = REG_SZ;
    *needed = size;
    if (cb < size) return ERROR_MORE_DATA;
    memcpy(data, it->second.c_str(), size);
    return ERROR_SUCCESS;
  }
  return ERROR_FILE_NOT_FOUND;
}

inline GrxSpoolerCalls FakeSpooler() { return {FakeWritePrinter, FakeGetPrinterData}; }

// A device mode of the driver's own form for a page of w x h pixels.
inline EXTDEVMODEW MakeDevMode(ULONG w, ULONG h, ULONG bpp, ULONG colors, bool backEnd, bool landscape = false) {
  EXTDEVMODEW dm = {};
  dm.dmPublic.dmSize = kExtDevModeWPublicSize;
  dm.dmPublic.dmDriverExtra = kExtDevModeWDriverExtra;
  dm.dmPublic.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  dm.dmGraphicsBlock.dgSize = sizeof(DevGraphicsBlock);
  auto* gdi = reinterpret_cast<GDIINFO*>(dm.dmGraphicsBlock.dgGdiInfo);
  gdi->ulVersion = 0x5000;
  gdi->ulTechnology = DT_RASPRINTER;
  gdi->ulHorzRes = w;
  gdi->ulVertRes = h;
  gdi->cBitsPixel = bpp;
  gdi->cPlanes = 1;
  gdi->ulNumColors = colors;
  gdi->ulLogPixelsX = gdi->ulLogPixelsY = 300;
  dm.dmGraphicsBlock.dgFlags = backEnd ? DWORD(kGraphicsBackEndBanding) : DWORD(0);
  dm.dmColorBlock.dcSize = sizeof(DevColorBlock);
  return dm;
}

// The driver built against the engine stand-in, as the engine loads it.
inline std::wstring TestDriverPath() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p = path;
  return p.substr(0, p.find_last_of(L'\\') + 1) + L"grxtest\\TsyGrxNT.dll";
}

// Loads the test driver for an engine version with the in-memory spooler.
inline HostDriver* LoadTestDriver(ULONG version = 0x30000) {
  HostDriver* driver = HostLoadDriver(TestDriverPath().c_str(), version);
  if (!driver) return nullptr;
  HMODULE module = GetModuleHandleW(TestDriverPath().c_str());
  auto set = reinterpret_cast<void(__cdecl*)(const GrxSpoolerCalls*)>(
      reinterpret_cast<void*>(GetProcAddress(module, "GrxSetSpoolerCalls")));
  GrxSpoolerCalls calls = FakeSpooler();
  if (set) set(&calls);
  return driver;
}

inline HostDevice* EnableTestDevice(HostDriver* driver, const EXTDEVMODEW& dm, HANDLE printer) {
  return HostEnableDevice(driver, reinterpret_cast<const DEVMODEW*>(&dm), printer, 304, 300);
}

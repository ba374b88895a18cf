// The graphics engine stand-in's host side: loads a printer graphics driver
// and plays the engine for it, and makes the engine objects that drawing
// calls carry. Exported by the stand-in library; tests and the demonstration
// program use it.
#pragma once

#include "platform/engine/ddi/ddi.h"

#ifdef GRX_ENGINE_BUILD
#define HOST_API extern "C" __declspec(dllexport)
#else
#define HOST_API extern "C" __declspec(dllimport)
#endif

struct HostDriver;
struct HostDevice;

// One drawing of a page, in page coordinates.
enum HostItemKind : ULONG {
  kHostFill = 1,      // rect filled with color (a COLORREF)
  kHostInvert = 2,    // rect inverted
  kHostText = 3,      // text at origin in color, with the font of the item
  kHostBlit = 4,      // bitmap copied to rect
  kHostCall = 5,      // no drawing: call(context) when the item's turn comes (once a band), for what
                      // an application does while it draws a page (a test reading the job's progress)
};

struct HostPageItem {
  HostItemKind kind;
  RECTL rect;
  COLORREF color;
  const wchar_t* text;
  POINTL origin;
  FONTOBJ* font;
  SURFOBJ* bitmap;
  void (*call)(void* context);
  void* context;
};

// Loads the driver and enables it for an engine of the given interface
// version; null when the library does not load or refuses the engine.
HOST_API HostDriver* HostLoadDriver(const wchar_t* path, ULONG engineVersion);
// Disables and unloads the driver (after every device of it is gone).
HOST_API void HostUnloadDriver(HostDriver* driver);
// The driver's entry for an interface index, null when it has none.
HOST_API PFN HostDriverEntry(HostDriver* driver, ULONG index);
HOST_API ULONG HostDriverVersion(HostDriver* driver);
HOST_API ULONG HostDriverEntryCount(HostDriver* driver);

// Enables and completes a device for a device mode with the given sizes of
// the engine's GDIINFO and DEVINFO buffers; null when the driver refuses.
HOST_API HostDevice* HostEnableDevice(HostDriver* driver, const DEVMODEW* devmode, HANDLE printer, ULONG cjCaps,
                                      ULONG cjDevInfo);
// Enables the device's surface; false when the driver refuses it.
HOST_API BOOL HostEnableSurface(HostDevice* device);
HOST_API DHPDEV HostPdev(HostDevice* device);
HOST_API HSURF HostSurfaceHandle(HostDevice* device);
HOST_API SURFOBJ* HostSurface(HostDevice* device);
HOST_API FLONG HostSurfaceHooks(HostDevice* device);
HOST_API BOOL HostSurfaceBanded(HostDevice* device);
HOST_API const GDIINFO* HostGdiInfo(HostDevice* device);
HOST_API const DEVINFO* HostDevInfo(HostDevice* device);
// A reset (ResetDC): a new device from a new device mode takes over the
// running state of the old one, whose surface and device are then disabled.
// Returns the new device, or null (the old one is then kept).
HOST_API HostDevice* HostResetDevice(HostDevice* device, const DEVMODEW* devmode);
HOST_API BOOL HostStartDoc(HostDevice* device, const wchar_t* name, DWORD jobId);
// Plays one page: in one piece (start page, drawing, send page) or band by
// band when the surface is banded. Drawing goes through the driver's hooks
// when the surface hooks the call, else to the engine.
HOST_API BOOL HostPrintPage(HostDevice* device, const HostPageItem* items, ULONG count);
HOST_API BOOL HostEndDoc(HostDevice* device, FLONG flags);
// Disables the surface and the device.
HOST_API void HostDisableDevice(HostDevice* device);
// What EngCheckAbort answers for the device.
HOST_API void HostSetAbort(HostDevice* device, BOOL abort);
// Origins of the bands of the last banded page, in order.
HOST_API ULONG HostBandOrigins(HostDevice* device, POINTL* origins, ULONG max);

// Engine objects for drawing calls. Each is freed with HostFreeObject.
HOST_API CLIPOBJ* HostCreateClip(BYTE complexity, const RECTL* rects, ULONG count, ULONG iUniq);
HOST_API BRUSHOBJ* HostCreateSolidBrush(ULONG color);
// A hatch (iHatch below HS_DDI_MAX) or pattern brush for a target surface.
HOST_API BRUSHOBJ* HostCreateBrush(ULONG iHatch, SURFOBJ* pattern, XLATEOBJ* xlate, SURFOBJ* target);
HOST_API XLATEOBJ* HostCreateXlate(FLONG flXlate, const ULONG* vector, ULONG count, const ULONG* destPalette,
                                   ULONG destCount);
// A font from a logical font; flInfo says which glyph forms it returns
// (FM_INFO_RETURNS_BITMAPS, FM_INFO_RETURNS_OUTLINES), flFontType carries
// the simulations.
HOST_API FONTOBJ* HostCreateFont(const LOGFONTW* logfont, FLONG flFontType, FLONG flInfo, ULONG iUniq);
// A string in a font; with positions the glyph positions are in pgp, else
// they come through STROBJ_bEnum in small batches.
HOST_API STROBJ* HostCreateString(FONTOBJ* font, const wchar_t* text, POINTL origin, FLONG flAccel,
                                  BOOL positions);
// A bitmap surface (locked), top-down or bottom-up.
HOST_API SURFOBJ* HostCreateBitmap(LONG cx, LONG cy, ULONG format, BOOL topDown);
HOST_API void HostFreeObject(void* object);
// The mode and colours of an engine palette; answers the number of colours.
HOST_API ULONG HostPaletteColors(HPALETTE palette, ULONG* mode, ULONG* colors, ULONG max);

// Device contexts whose escapes come to a callback: ExtEscape of this
// library hands an escape on such a context to the callback and every other
// one to gdi32. A library that should talk to one (a driver's user-interface
// library in a test) imports ExtEscape from GrxEngine.dll.
using HostEscapeCallback = int(CALLBACK*)(void* context, int escape, int inSize, const void* in, int outSize,
                                          void* out);
HOST_API HDC HostCreateRecordingDC(HostEscapeCallback callback, void* context);
HOST_API void HostDeleteRecordingDC(HDC dc);

// Printer device contexts, as gdi32 makes them for a printer driver: every
// step is told to the driver's user-interface library through the spooler's
// DocumentEvent, and ExtEscape on the context goes to that library
// (DOCUMENTEVENT_ESCAPE; a failure there fails the escape) and then to the
// graphics driver's DrvEscape.
// Opens the printer; the library prepares the device mode (CREATEDCPRE),
// the device and its surface are enabled with the record it returns (the
// given one when it returns none), and the record goes back (CREATEDCPOST).
// Null when the printer does not open, the library refuses or the driver
// refuses the device.
HOST_API HDC HostCreatePrinterDC(HostDriver* driver, const wchar_t* printer, const DEVMODEW* devmode);
HOST_API HostDevice* HostDCDevice(HDC dc);
HOST_API HANDLE HostDCPrinter(HDC dc);
// STARTDOC, the spooler's job (RAW), the driver's DrvStartDoc, STARTDOCPOST
// with the job's number. The job's number, 0 when a step fails.
HOST_API DWORD HostDCStartDoc(HDC dc, const wchar_t* name);
// ENDDOC (ABORTDOC), the driver's DrvEndDoc, the spooler's end of the job,
// ENDDOCPOST (not after an abort).
HOST_API BOOL HostDCEndDoc(HDC dc, BOOL abort);
// RESETDCPRE, the device reset to the record the library returns, RESETDCPOST.
HOST_API BOOL HostDCReset(HDC dc, const DEVMODEW* devmode);
HOST_API int HostDCEscape(HDC dc, int escape, int inSize, const void* in, int outSize, void* out);
// An open document is aborted; DELETEDC; the device, the context and the
// printer handle go.
HOST_API void HostDeleteDC(HDC dc);

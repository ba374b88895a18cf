// The host that plays the engine for a driver: loads and enables it, enables
// its device and surface, resets it, and plays documents and pages (whole or
// band by band) through the driver's hooks or the engine's own drawing.
#include "platform/engine/engine_objects.h"

#include <algorithm>

using namespace engine;

// ---------------------------------------------------------------- the host

HOST_API HostDriver* HostLoadDriver(const wchar_t* path, ULONG engineVersion) {
  HMODULE module = LoadLibraryW(path);
  if (!module) return nullptr;
  using Enable = BOOL(APIENTRY*)(ULONG, ULONG, DRVENABLEDATA*);
  // The cast goes through void* because GetProcAddress returns a generic function pointer. A
  // missing export gives null here and is turned down below together with a refusal.
  auto enable = reinterpret_cast<Enable>(reinterpret_cast<void*>(GetProcAddress(module, "DrvEnableDriver")));
  auto* driver = new HostDriver();
  driver->module = module;
  wchar_t full[MAX_PATH] = {};
  GetModuleFileNameW(module, full, MAX_PATH);
  // Keeps the file name the loader resolved, which can differ from a relative path passed in.
  driver->path = full;
  // When the driver refuses, DrvDisableDriver is not called. The library is released and the
  // caller gets null, so no half-enabled driver ever leaves this function.
  if (!enable || !enable(engineVersion, sizeof(DRVENABLEDATA), &driver->data)) {
    FreeLibrary(module);
    delete driver;
    return nullptr;
  }
  // Turns the driver's table into a map from interface index to function. If an index occurs twice
  // the later entry wins, while HostDriverEntryCount still reports the raw table length.
  for (ULONG i = 0; i < driver->data.c; ++i) driver->entries[driver->data.pdrvfn[i].iFunc] = driver->data.pdrvfn[i].pfn;
  return driver;
}

HOST_API void HostUnloadDriver(HostDriver* driver) {
  if (!driver) return;
  auto it = driver->entries.find(INDEX_DrvDisableDriver);
  // DrvDisableDriver has to run before FreeLibrary, because the pointers in entries lead into the
  // module's code.
  if (it != driver->entries.end()) reinterpret_cast<VOID(APIENTRY*)()>(reinterpret_cast<void*>(it->second))();
  FreeLibrary(driver->module);
  delete driver;
}

HOST_API PFN HostDriverEntry(HostDriver* driver, ULONG index) {
  auto it = driver->entries.find(index);
  return it == driver->entries.end() ? nullptr : it->second;
}

HOST_API ULONG HostDriverVersion(HostDriver* driver) { return driver->data.iDriverVersion; }
HOST_API ULONG HostDriverEntryCount(HostDriver* driver) { return driver->data.c; }

using EnablePdev = DHPDEV(APIENTRY*)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR,
                                     HANDLE);
using CompletePdev = VOID(APIENTRY*)(DHPDEV, HDEV);
using OnPdev = VOID(APIENTRY*)(DHPDEV);
using EnableSurface = HSURF(APIENTRY*)(DHPDEV);

// Runs DrvEnablePDEV and stops there. DrvCompletePDEV is left to the callers because a reset has
// to put DrvResetPDEV between the two steps.
static HostDevice* EnableOne(HostDriver* driver, const DEVMODEW* devmode, HANDLE printer, ULONG cjCaps,
                             ULONG cjDevInfo) {
  auto* device = new HostDevice();
  device->driver = driver;
  device->printer = printer;
  auto enable = Entry<EnablePdev>(device, INDEX_DrvEnablePDEV);
  // The engine's buffers, as large as the caller says (never less than ours).
  std::vector<BYTE> caps(std::max<ULONG>(cjCaps, sizeof(GDIINFO)), 0);
  // The driver is told the caller's size, not the buffer's. With cjDevInfo 100 and a larger
  // DEVINFO, the buffer has the full DEVINFO size, the driver hears 100, and whatever it leaves
  // untouched stays zero.
  std::vector<BYTE> info(std::max<ULONG>(cjDevInfo, sizeof(DEVINFO)), 0);
  HSURF patterns[HS_DDI_MAX] = {};
  wchar_t name[] = L"K940";
  // The address of the HostDevice itself serves as the HDEV, so the object must stay where it is
  // for as long as the driver holds that handle.
  device->pdev = enable ? enable(const_cast<DEVMODEW*>(devmode), nullptr, HS_DDI_MAX, patterns, cjCaps,
                                 reinterpret_cast<ULONG*>(caps.data()), cjDevInfo,
                                 reinterpret_cast<DEVINFO*>(info.data()), reinterpret_cast<HDEV>(device), name, printer)
                        : nullptr;
  // A null pdev covers both a driver without the entry and one that refuses. Nothing was enabled
  // in either case, so deleting the device is the whole clean-up.
  if (!device->pdev) {
    delete device;
    return nullptr;
  }
  // Copies no more than both sides have: a caller's size above sizeof(GDIINFO) is cut to our
  // structure, a smaller one copies just that many bytes.
  memcpy(&device->gdi, caps.data(), std::min<size_t>(cjCaps, sizeof(GDIINFO)));
  memcpy(&device->devinfo, info.data(), std::min<size_t>(cjDevInfo, sizeof(DEVINFO)));
  return device;
}

HOST_API HostDevice* HostEnableDevice(HostDriver* driver, const DEVMODEW* devmode, HANDLE printer, ULONG cjCaps,
                                      ULONG cjDevInfo) {
  HostDevice* device = EnableOne(driver, devmode, printer, cjCaps, cjDevInfo);
  if (!device) return nullptr;
  if (auto complete = Entry<CompletePdev>(device, INDEX_DrvCompletePDEV)) complete(device->pdev, reinterpret_cast<HDEV>(device));
  device->enabled = true;
  return device;
}

HOST_API BOOL HostEnableSurface(HostDevice* device) {
  auto enable = Entry<EnableSurface>(device, INDEX_DrvEnableSurface);
  // A driver without the entry and one that answers null end the same way, with a null surface and
  // FALSE.
  device->surface = enable ? enable(device->pdev) : nullptr;
  return device->surface != nullptr;
}

HOST_API DHPDEV HostPdev(HostDevice* device) { return device->pdev; }
HOST_API HSURF HostSurfaceHandle(HostDevice* device) { return device->surface; }
HOST_API SURFOBJ* HostSurface(HostDevice* device) {
  // A surface handle is the address of a Surface, but the driver chose what it returned. The
  // handle is therefore looked up in the table of live objects before it is dereferenced.
  return device->surface && Known(device->surface) ? &reinterpret_cast<Surface*>(device->surface)->so : nullptr;
}
HOST_API FLONG HostSurfaceHooks(HostDevice* device) {
  // Without a known surface no hook is reported, which makes DrawItem choose the engine's own
  // drawing.
  return device->surface && Known(device->surface) ? reinterpret_cast<Surface*>(device->surface)->hooks : 0;
}
HOST_API BOOL HostSurfaceBanded(HostDevice* device) {
  return device->surface && Known(device->surface) && reinterpret_cast<Surface*>(device->surface)->banding;
}
HOST_API const GDIINFO* HostGdiInfo(HostDevice* device) { return &device->gdi; }
HOST_API const DEVINFO* HostDevInfo(HostDevice* device) { return &device->devinfo; }
HOST_API void HostSetAbort(HostDevice* device, BOOL abort) { device->abort = abort != FALSE; }

HOST_API ULONG HostBandOrigins(HostDevice* device, POINTL* origins, ULONG max) {
  ULONG n = std::min<ULONG>(max, static_cast<ULONG>(device->bandOrigins.size()));
  if (origins) std::copy(device->bandOrigins.begin(), device->bandOrigins.begin() + n, origins);
  // Answers the number of bands recorded, not the number copied. With 5 bands and max 3, three
  // origins are written and 5 is returned, so a call with null origins asks for the size.
  return static_cast<ULONG>(device->bandOrigins.size());
}

HOST_API HostDevice* HostResetDevice(HostDevice* device, const DEVMODEW* devmode) {
  // The old device stays fully enabled while the new one is built, since each failure below
  // returns null and leaves the caller with the old one.
  HostDevice* fresh = EnableOne(device->driver, devmode, device->printer, sizeof(GDIINFO), sizeof(DEVINFO));
  if (!fresh) return nullptr;
  using Reset = BOOL(APIENTRY*)(DHPDEV, DHPDEV);
  auto reset = Entry<Reset>(device, INDEX_DrvResetPDEV);
  // A driver without DrvResetPDEV is taken to agree. On a refusal the new device has neither been
  // completed nor given a surface, so only its PDEV has to be disabled.
  if (reset && !reset(device->pdev, fresh->pdev)) {
    if (auto disable = Entry<OnPdev>(fresh, INDEX_DrvDisablePDEV)) disable(fresh->pdev);
    delete fresh;
    return nullptr;
  }
  if (auto complete = Entry<CompletePdev>(fresh, INDEX_DrvCompletePDEV)) complete(fresh->pdev, reinterpret_cast<HDEV>(fresh));
  fresh->enabled = true;
  if (!HostEnableSurface(fresh)) {
    HostDisableDevice(fresh);
    return nullptr;
  }
  // From here the old pointer is dead, and the caller must go on with the returned device.
  HostDisableDevice(device);
  return fresh;
}

HOST_API BOOL HostStartDoc(HostDevice* device, const wchar_t* name, DWORD jobId) {
  using StartDoc = BOOL(APIENTRY*)(SURFOBJ*, LPWSTR, DWORD);
  auto start = Entry<StartDoc>(device, INDEX_DrvStartDoc);
  SURFOBJ* so = HostSurface(device);
  // A missing entry and a missing surface both answer FALSE, so a document needs HostEnableSurface
  // to have succeeded first.
  return start && so ? start(so, const_cast<LPWSTR>(name), jobId) : FALSE;
}

HOST_API BOOL HostEndDoc(HostDevice* device, FLONG flags) {
  using EndDoc = BOOL(APIENTRY*)(SURFOBJ*, FLONG);
  auto end = Entry<EndDoc>(device, INDEX_DrvEndDoc);
  SURFOBJ* so = HostSurface(device);
  return end && so ? end(so, flags) : FALSE;
}

// Engine colour of a COLORREF on the device: a grey index on an indexed
// device, blue in the lowest byte otherwise.
static ULONG EngineColor(HostDevice* device, COLORREF color) {
  BYTE r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  // Two colours split at the middle of the channel sum: (128, 128, 128) adds up to 384 and gives
  // 1, (127, 128, 128) gives 383 and 0.
  if (device->gdi.ulNumColors == 2) return (r + g + b) >= 384 ? 1 : 0;
  // Weighted grey in whole numbers: pure red gives 255 * 30 / 100 = 76, white gives 255.
  if (device->gdi.ulNumColors == 256) return (r * 30 + g * 59 + b * 11) / 100;
  // A COLORREF keeps red in its lowest byte, so red and blue change places: 0x0000FF becomes
  // 0xFF0000.
  return (static_cast<ULONG>(r) << 16) | (static_cast<ULONG>(g) << 8) | b;
}

// Moves a page rectangle into band coordinates: with the band at y 1000, a top of 1200 becomes 200
// and a top of 900 becomes -100.
static RECTL Offset(RECTL r, POINTL by) { return {r.left - by.x, r.top - by.y, r.right - by.x, r.bottom - by.y}; }

// Draws one item with the band's origin at the surface's top left corner.
static BOOL DrawItem(HostDevice* device, SURFOBJ* so, const HostPageItem& item, POINTL band) {
  if (item.kind == kHostCall) {
    // A callback's outcome is not looked at, so this kind of item cannot fail the page.
    if (item.call) item.call(item.context);
    return TRUE;
  }
  const FLONG hooks = HostSurfaceHooks(device);
  RECTL rect = Offset(item.rect, band);
  RECTL whole = {0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
  RECTL clipped = {std::max(rect.left, whole.left), std::max(rect.top, whole.top), std::min(rect.right, whole.right),
                   std::min(rect.bottom, whole.bottom)};
  // An item wholly outside this band counts as drawn. Text is exempt because it is placed by
  // origin rather than rect, so it goes to every band and is cut by the surface bounds.
  if (item.kind != kHostText && (clipped.left >= clipped.right || clipped.top >= clipped.bottom)) return TRUE;
  CLIPOBJ* clip = HostCreateClip(DC_RECT, &clipped, 1, 0);
  BOOL ok = TRUE;
  POINTL origin = {0, 0};
  switch (item.kind) {
    case kHostFill:
    case kHostInvert: {
      // Inversion works from the destination alone and passes a null brush, which HostFreeObject
      // below ignores.
      BRUSHOBJ* brush = item.kind == kHostFill ? HostCreateSolidBrush(EngineColor(device, item.color)) : nullptr;
      MIX mix = item.kind == kHostFill ? 0x0D0D : 0x0606;
      using Paint = BOOL(APIENTRY*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX);
      // The driver's function is used only when the surface hooks the call and the driver also has
      // the entry; otherwise the engine draws.
      auto paint = (hooks & HOOK_PAINT) ? Entry<Paint>(device, INDEX_DrvPaint) : nullptr;
      ok = paint ? paint(so, clip, brush, &origin, mix) : EngPaint(so, clip, brush, &origin, mix);
      HostFreeObject(brush);
      break;
    }
    case kHostText: {
      if (!item.font || !item.text) break;
      POINTL at = {item.origin.x - band.x, item.origin.y - band.y};
      // The string is built anew for each band, with its glyph positions already relative to the
      // band.
      STROBJ* str = HostCreateString(item.font, item.text, at, 0, TRUE);
      BRUSHOBJ* fore = HostCreateSolidBrush(EngineColor(device, item.color));
      CLIPOBJ* all = HostCreateClip(DC_RECT, &whole, 1, 0);
      using Text = BOOL(APIENTRY*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                                   POINTL*, MIX);
      auto text = (hooks & HOOK_TEXTOUT) ? Entry<Text>(device, INDEX_DrvTextOut) : nullptr;
      ok = text ? text(so, str, item.font, all, nullptr, nullptr, fore, nullptr, &at, 0x0D0D)
                : EngTextOut(so, str, item.font, all, nullptr, nullptr, fore, nullptr, &at, 0x0D0D);
      HostFreeObject(all);
      HostFreeObject(fore);
      HostFreeObject(str);
      break;
    }
    case kHostBlit: {
      if (!item.bitmap) break;
      POINTL from = {0, 0};
      using Blt = BOOL(APIENTRY*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                                  BRUSHOBJ*, POINTL*, ROP4);
      auto blt = (hooks & HOOK_BITBLT) ? Entry<Blt>(device, INDEX_DrvBitBlt) : nullptr;
      // The destination stays unclipped so that the source keeps its alignment. With rect.top at
      // -100 and the source starting at row 0, bitmap row 100 lands on band row 0, and the clip
      // drops the rows above.
      ok = blt ? blt(so, item.bitmap, nullptr, clip, nullptr, &rect, &from, nullptr, nullptr, nullptr, 0xCCCC)
               : EngBitBlt(so, item.bitmap, nullptr, clip, nullptr, &rect, &from, nullptr, nullptr, nullptr, 0xCCCC);
      break;
    }
    case kHostCall:  // handled above
      break;
  }
  HostFreeObject(clip);
  return ok;
}

HOST_API BOOL HostPrintPage(HostDevice* device, const HostPageItem* items, ULONG count) {
  SURFOBJ* so = HostSurface(device);
  if (!so) return FALSE;
  using PageFn = BOOL(APIENTRY*)(SURFOBJ*);
  using BandFn = BOOL(APIENTRY*)(SURFOBJ*, POINTL*);
  auto startPage = Entry<PageFn>(device, INDEX_DrvStartPage);
  if (startPage && !startPage(so)) return FALSE;
  // Cleared before either way of printing, so after an unbanded page HostBandOrigins answers 0.
  device->bandOrigins.clear();
  if (!HostSurfaceBanded(device)) {
    for (ULONG i = 0; i < count; ++i) {
      if (!DrawItem(device, so, items[i], {0, 0})) return FALSE;
    }
    auto send = Entry<PageFn>(device, INDEX_DrvSendPage);
    // DrvSendPage is optional, and a page that was drawn without it counts as printed.
    return send ? send(so) : TRUE;
  }
  auto startBanding = Entry<BandFn>(device, INDEX_DrvStartBanding);
  auto nextBand = Entry<BandFn>(device, INDEX_DrvNextBand);
  if (!startBanding || !nextBand) return FALSE;
  POINTL band = {0, 0};
  // The driver writes the first band's origin into band. It may already answer (-1, -1), and then
  // nothing is drawn.
  if (!startBanding(so, &band)) return FALSE;
  // The engine renders each band and asks for the next until the driver
  // answers (-1, -1); a driver that never ends is stopped.
  for (int guard = 0; band.x != -1 || band.y != -1; ++guard) {
    // guard counts finished bands from 0, so 100001 bands can be drawn before the page fails.
    if (guard > 100000) return FALSE;
    device->bandOrigins.push_back(band);
    // The whole item list is replayed for every band, and DrawItem sorts out what falls inside it.
    for (ULONG i = 0; i < count; ++i) {
      if (!DrawItem(device, so, items[i], band)) return FALSE;
    }
    // Hands in the origin of the band just drawn and receives the next one in the same variable.
    // The call that answers (-1, -1) also closes the page, so DrvSendPage is not called on this
    // path.
    if (!nextBand(so, &band)) return FALSE;
  }
  return TRUE;
}

HOST_API void HostDisableDevice(HostDevice* device) {
  if (!device) return;
  if (device->surface) {
    // The surface goes before the PDEV it was made from. A device whose surface was never enabled
    // skips this step.
    if (auto disable = Entry<OnPdev>(device, INDEX_DrvDisableSurface)) disable(device->pdev);
    device->surface = nullptr;
  }
  if (auto disable = Entry<OnPdev>(device, INDEX_DrvDisablePDEV)) disable(device->pdev);
  delete device;
}

// The engine stand-in's surfaces: bitmaps (DIB sections, or bits the caller
// owns) and device surfaces, their locks, hooks and banding, palettes, the
// driver's name, the abort flag and the engine's memory.
#include "platform/engine/engine_objects.h"

using namespace engine;

namespace {

// Bits per pixel for the six formats a DIB section can take; 0 for any other, which
// EngCreateBitmap turns into a null handle.
ULONG FormatBits(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// A DIB section for a bitmap surface: rows DWORD aligned, a grey colour
// table for 8 bits and black and white for 1 bit.
bool MakeDib(Surface* s, LONG cx, LONG cy, ULONG bits, bool topDown) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
  } info = {};
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  info.h.biWidth = cx;
  info.h.biHeight = topDown ? -cy : cy;
  info.h.biPlanes = 1;
  info.h.biBitCount = static_cast<WORD>(bits);
  info.h.biCompression = BI_RGB;
  if (bits == 1) {
    // Entry 0 stays black from the zero initialisation, so only white is set.
    info.colors[1] = {255, 255, 255, 0};
    info.h.biClrUsed = 2;
  } else if (bits == 8) {
    for (int i = 0; i < 256; ++i) info.colors[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    info.h.biClrUsed = 256;
  } else if (bits == 4) {
    // The factor 17 spreads 16 indices over the full grey range: 0 gives 0, 1 gives 17, 15 gives
    // 255.
    for (int i = 0; i < 16; ++i) info.colors[i] = {BYTE(i * 17), BYTE(i * 17), BYTE(i * 17), 0};
    info.h.biClrUsed = 16;
  }
  void* pv = nullptr;
  s->dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &pv, nullptr, 0);
  if (!s->dib) return false;
  s->so.pvBits = pv;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- Eng surfaces

extern "C" {

HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG, ULONG iFormat, FLONG fl, PVOID pvBits) {
  ULONG bits = FormatBits(iFormat);
  if (!bits || sizl.cx <= 0 || sizl.cy <= 0) return nullptr;
  auto* s = new Surface();
  SURFOBJ& so = s->so;
  // Rows round up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, so 16 bytes.
  const LONG stride = ((sizl.cx * static_cast<LONG>(bits) + 31) / 32) * 4;
  const bool topDown = (fl & BMF_TOPDOWN) != 0;
  // Bits the caller passes stay the caller's: dib remains null, so ~Surface frees nothing, and the
  // rows must already follow the stride computed here.
  if (pvBits) {
    so.pvBits = pvBits;
  } else if (!MakeDib(s, sizl.cx, sizl.cy, bits, topDown)) {
    delete s;
    return nullptr;
  }
  so.dhsurf = nullptr;
  // The handle is the Surface's own address, the same pointer Keep files it under, so the other
  // calls can cast it straight back.
  so.hsurf = reinterpret_cast<HSURF>(s);
  so.sizlBitmap = sizl;
  so.cjBits = static_cast<ULONG>(stride) * static_cast<ULONG>(sizl.cy);
  so.iBitmapFormat = iFormat;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = static_cast<USHORT>(topDown ? BMF_TOPDOWN : 0);
  so.lDelta = topDown ? stride : -stride;
  // pvScan0 is the top row, which a bottom-up bitmap stores last: with stride 16 and 3 rows,
  // cjBits is 48 and the top row starts at byte 32.
  so.pvScan0 = topDown ? so.pvBits : static_cast<BYTE*>(so.pvBits) + so.cjBits - stride;
  if (!(fl & BMF_NOZEROINIT) && pvBits == nullptr) ZeroMemory(so.pvBits, so.cjBits);
  Keep(s);
  return reinterpret_cast<HBITMAP>(s);
}

// No pixels belong to a device surface; the value initialisation in new Surface() leaves pvBits
// null, and hdev too until EngAssociateSurface sets it.
HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  auto* s = new Surface();
  s->so.dhsurf = dhsurf;
  s->so.hsurf = reinterpret_cast<HSURF>(s);
  s->so.sizlBitmap = sizl;
  s->so.iBitmapFormat = iFormatCompat;
  s->so.iType = STYPE_DEVICE;
  Keep(s);
  return reinterpret_cast<HSURF>(s);
}

BOOL APIENTRY EngDeleteSurface(HSURF hsurf) {
  if (!hsurf || !Known(hsurf)) return FALSE;
  Forget(hsurf);
  return TRUE;
}

SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf) {
  if (!hsurf || !Known(hsurf)) return nullptr;
  auto* s = reinterpret_cast<Surface*>(hsurf);
  ++s->locks;
  return &s->so;
}

VOID APIENTRY EngUnlockSurface(SURFOBJ* pso) {
  if (pso) --SurfaceOf(pso)->locks;
}

BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  if (!hsurf || !Known(hsurf) || !hdev) return FALSE;
  auto* s = reinterpret_cast<Surface*>(hsurf);
  s->so.hdev = hdev;
  // The pdev is copied at this moment; if the device's pdev changes later, the surface has to be
  // associated again to see it.
  s->so.dhpdev = DeviceOfHdev(hdev)->pdev;
  s->hooks = flHooks;
  return TRUE;
}

BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf) {
  if (!hsurf || !Known(hsurf)) return FALSE;
  reinterpret_cast<Surface*>(hsurf)->banding = true;
  return TRUE;
}

// Only PAL_INDEXED needs a colour list, and an empty one is refused; other modes ignore pulColors
// and keep no colours. The list is copied, so the caller may free its array.
HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG, FLONG, FLONG) {
  auto* p = new Palette{iMode, {}};
  if (iMode == PAL_INDEXED) {
    if (!pulColors || cColors == 0) {
      delete p;
      return nullptr;
    }
    p->colors.assign(pulColors, pulColors + cColors);
  }
  Keep(p);
  return reinterpret_cast<HPALETTE>(p);
}

BOOL APIENTRY EngDeletePalette(HPALETTE hpal) {
  if (!hpal || !Known(hpal)) return FALSE;
  Forget(hpal);
  return TRUE;
}

LPWSTR APIENTRY EngGetDriverName(HDEV hdev) {
  if (!hdev) return nullptr;
  // Points into the driver's own path string: the caller must not write to it or free it, and it
  // lasts no longer than that string.
  return const_cast<LPWSTR>(DeviceOfHdev(hdev)->driver->path.c_str());
}

BOOL APIENTRY EngCheckAbort(SURFOBJ* pso) {
  // A surface not yet associated with a device has no abort flag to read and reports FALSE.
  if (!pso || !pso->hdev) return FALSE;
  return DeviceOfHdev(pso->hdev)->abort ? TRUE : FALSE;
}

PVOID APIENTRY EngAllocMem(ULONG Flags, ULONG cjMemSize, ULONG) {
  void* p = HeapAlloc(GetProcessHeap(), (Flags & FL_ZERO_MEMORY) ? HEAP_ZERO_MEMORY : 0, cjMemSize);
  return p;
}

VOID APIENTRY EngFreeMem(PVOID Mem) {
  if (Mem) HeapFree(GetProcessHeap(), 0, Mem);
}

}  // extern "C"

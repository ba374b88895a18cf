// The graphics engine stand-in: surfaces, palettes and the object services a
// printer graphics driver calls, drawing with GDI into DIB sections, and the
// host that plays the engine for a driver.
#define GRX_ENGINE_BUILD 1
#include "platform/engine/engine_host.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- engine objects

struct Surface {
  SURFOBJ so;  // first: a SURFOBJ* is a Surface*
  HBITMAP dib = nullptr;
  HDC dc = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  std::vector<BYTE> ownBits;  // bits of a bitmap that is not a DIB section
  // HOOK_ flags given to EngAssociateSurface; DrawItem tests them to choose between the driver's
  // function and the engine's.
  FLONG hooks = 0;
  // Makes HostPrintPage replay the page once per band instead of drawing it once.
  bool banding = false;
  int locks = 0;
  // A bitmap still selected into a DC cannot be deleted, so the DC gets its first bitmap back and
  // goes before the DIB section. Bits supplied by the caller of EngCreateBitmap are borrowed and
  // stay untouched.
  ~Surface() {
    if (dc) {
      SelectObject(dc, oldBitmap);
      DeleteDC(dc);
    }
    if (dib) DeleteObject(dib);
  }
};

struct Palette {
  ULONG mode;
  std::vector<ULONG> colors;
};

// The public structure comes first, so the CLIPOBJ* a driver holds can be cast back to the Clip.
// The cursor is part of the object, so a clip supports one enumeration at a time.
struct Clip {
  CLIPOBJ co;
  std::vector<RECTL> rects;
  size_t next = 0;
};

// xo.pulXlate points into vector, so vector must not be resized once HostCreateXlate has returned.
struct Xlate {
  XLATEOBJ xo;
  std::vector<ULONG> vector;
  std::vector<ULONG> dest;
};

// pattern, xlate and target are borrowed and must live until the brush has been realized.
// realization owns the bytes that bo.pvRbrush points to.
struct Brush {
  BRUSHOBJ bo;
  ULONG hatch = 0;
  SURFOBJ* pattern = nullptr;
  XLATEOBJ* xlate = nullptr;
  SURFOBJ* target = nullptr;
  std::vector<BYTE> realization;
};

// Lives inside a Font and not in g_Objects, which is why the XFORMOBJ functions cast without
// asking Known.
struct Xform {
  XFORMOBJ xo;
  FLOATOBJ_XFORM fx;
};

// An outline as a list of point batches with an enumeration cursor. PATHOBJ_bEnum hands out
// pointers into the batches, so they expire when the path is rebuilt.
struct Path {
  PATHOBJ po;
  struct Batch {
    FLONG flags;
    std::vector<POINTFIX> points;
  };
  std::vector<Batch> batches;
  size_t next = 0;
};

// glyph, glyphBits and glyphPath are working storage of FONTOBJ_cGetGlyphs: a later call on the
// same font overwrites what an earlier one returned.
struct Font {
  FONTOBJ fo;
  HFONT hfont = nullptr;
  HDC dc = nullptr;
  std::vector<BYTE> ifi;
  Xform xform;
  GLYPHDATA glyph;
  std::vector<BYTE> glyphBits;
  Path glyphPath;
  ~Font() {
    // The DC goes first because the font is still selected into it.
    if (dc) DeleteDC(dc);
    if (hfont) DeleteObject(hfont);
  }
};

// so.pwszOrg and so.pgp point into text and glyphs, so neither may change after HostCreateString.
struct String {
  STROBJ so;
  std::wstring text;
  std::vector<GLYPHPOS> glyphs;
  size_t next = 0;
};

// Guards the map alone. Cursors, realizations and glyph storage inside the objects change without
// it.
std::mutex g_Lock;
// Owns the objects by address. The public structure is the first member of its wrapper, so the
// pointer a driver passes in is also the key, and each deleter remembers the real type behind the
// void*.
std::map<void*, std::unique_ptr<void, void (*)(void*)>> g_Objects;

// Hands ownership to the map and returns the same pointer. The lambda is instantiated for each T,
// which lets Forget run the right destructor from an untyped pointer.
template <typename T>
T* Keep(T* object) {
  std::lock_guard<std::mutex> lock(g_Lock);
  g_Objects.emplace(object, std::unique_ptr<void, void (*)(void*)>(object, [](void* p) { delete static_cast<T*>(p); }));
  return object;
}

// Takes the object out of the map under the lock, but lets it die after the inner block, so its
// destructor runs with g_Lock released. Null and unknown pointers are ignored, which lets DrawItem
// free a brush it never made.
void Forget(void* object) {
  std::unique_ptr<void, void (*)(void*)> doomed(nullptr, [](void*) {});
  {
    std::lock_guard<std::mutex> lock(g_Lock);
    auto it = g_Objects.find(object);
    if (it == g_Objects.end()) return;
    doomed = std::move(it->second);
    g_Objects.erase(it);
  }
}

// Compares the address without reading through it, so a pointer from elsewhere can be asked about.
// The answer says nothing of the object's type; callers must pass the kind they are about to cast
// to.
bool Known(void* object) {
  std::lock_guard<std::mutex> lock(g_Lock);
  return g_Objects.count(object) != 0;
}

// Zero stands for a format without an entry here, and EngCreateBitmap refuses it.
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

Surface* SurfaceOf(SURFOBJ* so) { return reinterpret_cast<Surface*>(so); }

// A DIB section for a bitmap surface: rows DWORD aligned, a grey colour
// table for 8 bits and black and white for 1 bit.
bool MakeDib(Surface* s, LONG cx, LONG cy, ULONG bits, bool topDown) {
  // BITMAPINFO declares room for a single colour. This layout puts 256 directly behind the header,
  // where CreateDIBSection reads the colour table.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
  } info = {};
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  info.h.biWidth = cx;
  // GDI takes a negative height as rows stored from the top: 100 rows become -100.
  info.h.biHeight = topDown ? -cy : cy;
  info.h.biPlanes = 1;
  info.h.biBitCount = static_cast<WORD>(bits);
  info.h.biCompression = BI_RGB;
  if (bits == 1) {
    info.colors[1] = {255, 255, 255, 0};
    info.h.biClrUsed = 2;
  } else if (bits == 8) {
    for (int i = 0; i < 256; ++i) info.colors[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    info.h.biClrUsed = 256;
  } else if (bits == 4) {
    // Multiplying by 17 spreads 16 greys over the full byte range, since 15 * 17 = 255.
    for (int i = 0; i < 16; ++i) info.colors[i] = {BYTE(i * 17), BYTE(i * 17), BYTE(i * 17), 0};
    info.h.biClrUsed = 16;
  }
  void* pv = nullptr;
  s->dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &pv, nullptr, 0);
  if (!s->dib) return false;
  s->so.pvBits = pv;
  return true;
}

// Creates the memory DC on first use and keeps it as long as the surface. A device surface or a
// bitmap over the caller's bits has no DIB section, so it gets null and the drawing functions
// below return FALSE.
HDC SurfaceDc(Surface* s) {
  if (!s->dib) return nullptr;
  if (!s->dc) {
    s->dc = CreateCompatibleDC(nullptr);
    s->oldBitmap = SelectObject(s->dc, s->dib);
  }
  // GDI may hold drawing back in a batch, and a driver also reaches the bits directly through
  // pvBits, so pending calls are completed first.
  GdiFlush();
  return s->dc;
}

// The colour of an engine colour value on a surface of the given format.
COLORREF GdiColor(ULONG color, ULONG format) {
  // On 1 and 8 bit surfaces the value is an index into the tables MakeDib builds: 0x80 on 8 bits
  // is grey (128, 128, 128). As a direct colour, 0xFF8000 is red 255, green 128, blue 0.
  if (format == BMF_1BPP) return color ? RGB(255, 255, 255) : RGB(0, 0, 0);
  if (format == BMF_8BPP) return RGB(color & 0xFF, color & 0xFF, color & 0xFF);
  // Direct colours of the engine: blue in the lowest byte.
  return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

// Null means no clipping, and SelectClipRgn takes it in that sense. A region that is returned
// belongs to the caller.
HRGN ClipRegion(CLIPOBJ* pco) {
  if (!pco || pco->iDComplexity == DC_TRIVIAL) return nullptr;
  // A CLIPOBJ that did not come from HostCreateClip has no rectangle list behind it, so its bounds
  // are all that may be read.
  if (pco->iDComplexity == DC_RECT || !Known(pco))
    return CreateRectRgn(pco->rclBounds.left, pco->rclBounds.top, pco->rclBounds.right, pco->rclBounds.bottom);
  // CombineRgn needs an existing destination, so the union starts from an empty region. A complex
  // clip without rectangles therefore hides all drawing.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  for (const RECTL& r : reinterpret_cast<Clip*>(pco)->rects) {
    HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
  }
  return region;
}

// Selects the clip into a surface's DC for one drawing call.
struct ClipScope {
  HDC dc;
  ClipScope(HDC d, CLIPOBJ* pco) : dc(d) {
    HRGN region = ClipRegion(pco);
    SelectClipRgn(dc, region);
    // SelectClipRgn works on a copy, so the region can go at once.
    if (region) DeleteObject(region);
  }
  // The DC is shared by all calls on the surface; a clip left behind would cut the next one.
  ~ClipScope() { SelectClipRgn(dc, nullptr); }
};

}  // namespace

// ---------------------------------------------------------------- host objects

struct HostDriver {
  HMODULE module = nullptr;
  std::wstring path;
  DRVENABLEDATA data = {};
  // The driver's function table keyed by INDEX_ number. If the table repeats an index, the later
  // function wins.
  std::map<ULONG, PFN> entries;
};

// The address of this object is the HDEV the driver stores, so it may not move while the driver's
// PDEV lives. driver and printer are borrowed.
struct HostDevice {
  HostDriver* driver = nullptr;
  HANDLE printer = nullptr;
  DHPDEV pdev = nullptr;
  HSURF surface = nullptr;
  GDIINFO gdi = {};
  DEVINFO devinfo = {};
  bool abort = false;
  bool enabled = false;
  // Origins of the bands drawn for the latest page, kept until another page has passed
  // DrvStartPage.
  std::vector<POINTL> bandOrigins;
};

static HostDevice* DeviceOfHdev(HDEV hdev) { return reinterpret_cast<HostDevice*>(hdev); }

// Looks up a driver function and casts it to F, which must match the interface's signature for
// that index. Null means the driver does not offer it; the caller decides whether that is an
// error.
template <typename F>
static F Entry(HostDevice* device, ULONG index) {
  auto it = device->driver->entries.find(index);
  return it == device->driver->entries.end() ? nullptr : reinterpret_cast<F>(reinterpret_cast<void*>(it->second));
}

// ---------------------------------------------------------------- Eng surfaces

extern "C" {

// The Surface pointer serves as bitmap handle, surface handle and map key at once. Bits passed in
// are borrowed: they must outlive the surface and hold rows of the stride computed here.
HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG, ULONG iFormat, FLONG fl, PVOID pvBits) {
  ULONG bits = FormatBits(iFormat);
  if (!bits || sizl.cx <= 0 || sizl.cy <= 0) return nullptr;
  auto* s = new Surface();
  SURFOBJ& so = s->so;
  // Rounds each row up to whole DWORDs: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 is 8,
  // so the stride is 32 bytes.
  const LONG stride = ((sizl.cx * static_cast<LONG>(bits) + 31) / 32) * 4;
  const bool topDown = (fl & BMF_TOPDOWN) != 0;
  if (pvBits) {
    so.pvBits = pvBits;
  } else if (!MakeDib(s, sizl.cx, sizl.cy, bits, topDown)) {
    delete s;
    return nullptr;
  }
  so.dhsurf = nullptr;
  so.hsurf = reinterpret_cast<HSURF>(s);
  so.sizlBitmap = sizl;
  so.cjBits = static_cast<ULONG>(stride) * static_cast<ULONG>(sizl.cy);
  so.iBitmapFormat = iFormat;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = static_cast<USHORT>(topDown ? BMF_TOPDOWN : 0);
  // Bottom-up bitmaps keep their top row last in memory, so scan 0 starts at the final row and the
  // step is negative: 5 rows of 32 bytes give pvScan0 at offset 128 and lDelta -32.
  so.lDelta = topDown ? stride : -stride;
  so.pvScan0 = topDown ? so.pvBits : static_cast<BYTE*>(so.pvBits) + so.cjBits - stride;
  // Bits supplied by the caller are content and are left as they are.
  if (!(fl & BMF_NOZEROINIT) && pvBits == nullptr) ZeroMemory(so.pvBits, so.cjBits);
  Keep(s);
  return reinterpret_cast<HBITMAP>(s);
}

// Carries only the description and the driver's handle. With no bits behind it, drawing has to go
// through functions the driver hooks.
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

// The SURFOBJ is part of the Surface, not a copy, so it is valid until the surface is deleted.
SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf) {
  if (!hsurf || !Known(hsurf)) return nullptr;
  auto* s = reinterpret_cast<Surface*>(hsurf);
  ++s->locks;
  return &s->so;
}

VOID APIENTRY EngUnlockSurface(SURFOBJ* pso) {
  if (pso) --SurfaceOf(pso)->locks;
}

// Ties the surface to its device: through hdev, EngCheckAbort and brush realization find the
// HostDevice. dhpdev is copied at this moment, so the call has to come after DrvEnablePDEV has
// returned.
BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  if (!hsurf || !Known(hsurf) || !hdev) return FALSE;
  auto* s = reinterpret_cast<Surface*>(hsurf);
  s->so.hdev = hdev;
  s->so.dhpdev = DeviceOfHdev(hdev)->pdev;
  s->hooks = flHooks;
  return TRUE;
}

BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf) {
  if (!hsurf || !Known(hsurf)) return FALSE;
  reinterpret_cast<Surface*>(hsurf)->banding = true;
  return TRUE;
}

// Only an indexed palette stores colours, and it fails without them. For other modes the mode
// alone is kept.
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
  return const_cast<LPWSTR>(DeviceOfHdev(hdev)->driver->path.c_str());
}

// A surface not yet associated with a device reads as not aborted.
BOOL APIENTRY EngCheckAbort(SURFOBJ* pso) {
  if (!pso || !pso->hdev) return FALSE;
  return DeviceOfHdev(pso->hdev)->abort ? TRUE : FALSE;
}

// Comes from the process heap, so it must go back through EngFreeMem. Null when the heap cannot
// supply it.
PVOID APIENTRY EngAllocMem(ULONG Flags, ULONG cjMemSize, ULONG) {
  void* p = HeapAlloc(GetProcessHeap(), (Flags & FL_ZERO_MEMORY) ? HEAP_ZERO_MEMORY : 0, cjMemSize);
  return p;
}

VOID APIENTRY EngFreeMem(PVOID Mem) {
  if (Mem) HeapFree(GetProcessHeap(), 0, Mem);
}

// ---------------------------------------------------------------- Eng drawing

BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix) {
  if (!pso) return FALSE;
  HDC dc = SurfaceDc(SurfaceOf(pso));
  if (!dc) return FALSE;
  ClipScope clip(dc, pco);
  // Without a clip the whole surface is painted.
  RECTL area = pco ? pco->rclBounds : RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  RECT r = {area.left, area.top, area.right, area.bottom};
  // The low byte of a mix is the foreground operation. Inversion is settled before the brush is
  // looked at, because an invert item of HostPrintPage arrives with a null brush.
  if ((mix & 0xFF) == R2_NOT) return InvertRect(dc, &r);
  // 0xFFFFFFFF marks a brush that is not solid, which this function does not paint.
  if (!pbo || pbo->iSolidColor == 0xFFFFFFFF) return FALSE;
  HBRUSH brush = CreateSolidBrush(GdiColor(pbo->iSolidColor, pso->iBitmapFormat));
  BOOL ok = FillRect(dc, &r, brush) != 0;
  DeleteObject(brush);
  GdiFlush();
  return ok;
}

BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, RECTL* prclTrg,
                        POINTL* pptlSrc, POINTL*, BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
  if (!psoTrg || !prclTrg) return FALSE;
  HDC dc = SurfaceDc(SurfaceOf(psoTrg));
  if (!dc) return FALSE;
  ClipScope clip(dc, pco);
  // The low byte of a ROP4 is the foreground ROP3, so 0xCCCC gives 0xCC, a source copy. A code
  // missing from the list below is drawn as a source copy too.
  const BYTE rop3 = static_cast<BYTE>(rop4 & 0xFF);
  // The raster operation as GDI takes it: the byte in bits 16 to 23.
  const DWORD gdiRop = rop3 == 0xCC ? SRCCOPY : rop3 == 0xF0 ? PATCOPY : rop3 == 0x00 ? BLACKNESS
                       : rop3 == 0xFF ? WHITENESS : rop3 == 0x55 ? DSTINVERT : rop3 == 0x66 ? SRCINVERT
                       : rop3 == 0x88 ? SRCAND : rop3 == 0xEE ? SRCPAINT : SRCCOPY;
  HDC source = psoSrc ? SurfaceDc(SurfaceOf(psoSrc)) : nullptr;
  HBRUSH brush = nullptr;
  HGDIOBJ old = nullptr;
  if (pbo && pbo->iSolidColor != 0xFFFFFFFF) {
    brush = CreateSolidBrush(GdiColor(pbo->iSolidColor, psoTrg->iBitmapFormat));
    old = SelectObject(dc, brush);
  }
  POINTL from = pptlSrc ? *pptlSrc : POINTL{0, 0};
  BOOL ok = BitBlt(dc, prclTrg->left, prclTrg->top, prclTrg->right - prclTrg->left, prclTrg->bottom - prclTrg->top,
                   source, from.x, from.y, gdiRop);
  // The brush has to leave the DC before it can be deleted.
  if (brush) {
    SelectObject(dc, old);
    DeleteObject(brush);
  }
  GdiFlush();
  return ok;
}

BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc) {
  // 0xCCCC is a source copy in both halves of the ROP4, so neither mask nor brush is needed.
  return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*,
                            COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG iMode) {
  if (!psoDest || !psoSrc || !prclDest || !prclSrc) return FALSE;
  HDC dc = SurfaceDc(SurfaceOf(psoDest));
  HDC source = SurfaceDc(SurfaceOf(psoSrc));
  if (!dc || !source) return FALSE;
  ClipScope clip(dc, pco);
  // The engine numbers its stretch modes as GDI does, so the value passes straight through.
  SetStretchBltMode(dc, static_cast<int>(iMode));
  BOOL ok = StretchBlt(dc, prclDest->left, prclDest->top, prclDest->right - prclDest->left,
                       prclDest->bottom - prclDest->top, source, prclSrc->left, prclSrc->top,
                       prclSrc->right - prclSrc->left, prclSrc->bottom - prclSrc->top, SRCCOPY);
  GdiFlush();
  return ok;
}

BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL*, RECTL* prclOpaque,
                         BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL*, MIX) {
  if (!pso || !pstro || !pfo || !Known(pfo)) return FALSE;
  HDC dc = SurfaceDc(SurfaceOf(pso));
  if (!dc) return FALSE;
  ClipScope clip(dc, pco);
  if (prclOpaque && pboOpaque && pboOpaque->iSolidColor != 0xFFFFFFFF) {
    RECT r = {prclOpaque->left, prclOpaque->top, prclOpaque->right, prclOpaque->bottom};
    HBRUSH brush = CreateSolidBrush(GdiColor(pboOpaque->iSolidColor, pso->iBitmapFormat));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  // The glyphs are read from the String wrapper, not by enumeration, so pstro must come from
  // HostCreateString.
  auto* font = reinterpret_cast<Font*>(pfo);
  HGDIOBJ old = SelectObject(dc, font->hfont);
  SetBkMode(dc, TRANSPARENT);
  // The stored glyph points lie on the baseline, while GDI by default would take them as the top
  // of the character cell.
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  if (pboFore && pboFore->iSolidColor != 0xFFFFFFFF)
    SetTextColor(dc, GdiColor(pboFore->iSolidColor, pso->iBitmapFormat));
  auto* str = reinterpret_cast<String*>(pstro);
  BOOL ok = TRUE;
  for (const GLYPHPOS& g : str->glyphs) {
    WORD index = static_cast<WORD>(g.hg);
    // One call per glyph puts each at its stored position instead of letting GDI advance by
    // itself. A failure is remembered, but the remaining glyphs are still drawn.
    if (!ExtTextOutW(dc, g.ptl.x, g.ptl.y, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(&index), 1, nullptr))
      ok = FALSE;
  }
  SelectObject(dc, old);
  GdiFlush();
  return ok;
}

// ---------------------------------------------------------------- object services

ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL, ULONG, ULONG, ULONG) {
  if (!pco || !Known(pco)) return 0xFFFFFFFF;
  auto* c = reinterpret_cast<Clip*>(pco);
  // Rewinds the cursor, so CLIPOBJ_bEnum begins again at the first rectangle.
  c->next = 0;
  return static_cast<ULONG>(c->rects.size());
}

BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  auto* c = reinterpret_cast<Clip*>(pco);
  auto* er = reinterpret_cast<ENUMRECTS*>(pul);
  if (!pco || !pul || cj < sizeof(ULONG)) return FALSE;
  // The buffer opens with the ULONG count and the rest holds rectangles: 68 bytes leave 64, room
  // for 4.
  ULONG room = (cj - sizeof(ULONG)) / sizeof(RECTL);
  ULONG n = 0;
  while (n < room && c->next < c->rects.size()) er->arcl[n++] = c->rects[c->next++];
  er->c = n;
  // TRUE means that more remain, and the batch delivered with FALSE still counts: 6 rectangles
  // with room for 4 come as 4 with TRUE, then 2 with FALSE.
  return c->next < c->rects.size();
}

// Meant to be called by the driver while it realizes the brush. The zeroed buffer belongs to the
// brush, and allocating again may move it, so earlier pointers expire.
PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  if (!pbo || !Known(pbo)) return nullptr;
  auto* b = reinterpret_cast<Brush*>(pbo);
  b->realization.assign(cj, 0);
  pbo->pvRbrush = b->realization.data();
  return pbo->pvRbrush;
}

// Realizes on first demand: the driver is found through the target surface's hdev, its
// DrvRealizeBrush fills pvRbrush by way of BRUSHOBJ_pvAllocRbrush, and later calls return that
// pointer. A brush without a target, such as a solid one, yields null.
PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  if (!pbo || !Known(pbo)) return nullptr;
  if (pbo->pvRbrush) return pbo->pvRbrush;
  auto* b = reinterpret_cast<Brush*>(pbo);
  if (!b->target || !b->target->hdev) return nullptr;
  using Realize = BOOL(APIENTRY*)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
  auto realize = Entry<Realize>(DeviceOfHdev(b->target->hdev), INDEX_DrvRealizeBrush);
  if (!realize || !realize(pbo, b->target, b->pattern, nullptr, b->xlate, b->hatch)) return nullptr;
  return pbo->pvRbrush;
}

ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) { return pbo ? pbo->iSolidColor : 0xFFFFFFFF; }

ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  if (!pxlo || !Known(pxlo) || iPal != XO_DESTPALETTE) return 0;
  auto* x = reinterpret_cast<Xlate*>(pxlo);
  // Even when pPal is null and nothing is copied, the count returned is capped by cPal.
  ULONG n = std::min<ULONG>(cPal, static_cast<ULONG>(x->dest.size()));
  if (pPal) std::copy(x->dest.begin(), x->dest.begin() + n, pPal);
  return n;
}

ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  if (!pxlo || !Known(pxlo)) return iColor;
  auto* x = reinterpret_cast<Xlate*>(pxlo);
  // A value beyond the vector passes unchanged: with 16 entries, 20 stays 20.
  return iColor < x->vector.size() ? x->vector[iColor] : iColor;
}

ULONG* APIENTRY XLATEOBJ_piVector(XLATEOBJ* pxlo) {
  if (!pxlo || !Known(pxlo)) return nullptr;
  auto* x = reinterpret_cast<Xlate*>(pxlo);
  return x->vector.empty() ? nullptr : x->vector.data();
}

ULONG APIENTRY XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pxfo) {
  if (!pxo || !pxfo) return DDI_ERROR;
  auto* x = reinterpret_cast<Xform*>(pxo);
  *pxfo = x->fx;
  // Exact comparison is enough, because HostCreateFont stores precisely these values. The
  // translation part is not considered.
  return (x->fx.eM11 == 1.0f && x->fx.eM22 == 1.0f && x->fx.eM12 == 0.0f && x->fx.eM21 == 0.0f) ? GX_IDENTITY
                                                                                               : GX_GENERAL;
}

ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  if (!pxo) return DDI_ERROR;
  auto* x = reinterpret_cast<Xform*>(pxo);
  // The copy below treats both structures as the same run of floats.
  static_assert(sizeof(XFORML) == sizeof(FLOATOBJ_XFORM));
  if (pxform) memcpy(pxform, &x->fx, sizeof(*pxform));
  return GX_GENERAL;
}

IFIMETRICS* APIENTRY FONTOBJ_pifi(FONTOBJ* pfo) {
  if (!pfo || !Known(pfo)) return nullptr;
  return reinterpret_cast<IFIMETRICS*>(reinterpret_cast<Font*>(pfo)->ifi.data());
}

XFORMOBJ* APIENTRY FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  if (!pfo || !Known(pfo)) return nullptr;
  return &reinterpret_cast<Font*>(pfo)->xform.xo;
}

VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (ppo) reinterpret_cast<Path*>(ppo)->next = 0;
}

BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  auto* p = reinterpret_cast<Path*>(ppo);
  if (!ppo || !ppd) return FALSE;
  // Also the path taken for an outline without contours, such as that of a blank.
  if (p->next >= p->batches.size()) {
    ppd->flags = 0;
    ppd->count = 0;
    ppd->pptfx = nullptr;
    return FALSE;
  }
  Path::Batch& b = p->batches[p->next++];
  ppd->flags = b.flags;
  ppd->count = static_cast<ULONG>(b.points.size());
  ppd->pptfx = b.points.data();
  // FALSE comes together with the last batch, so a caller must use the data before it tests the
  // result.
  return p->next < p->batches.size();
}

VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  auto* p = reinterpret_cast<Path*>(ppo);
  RECTFX r = {0, 0, 0, 0};
  bool first = true;
  for (auto& b : p->batches) {
    for (auto& pt : b.points) {
      // The first point seeds the rectangle; growing from zeros would pull the origin into the
      // bounds. A path without points keeps all zeros.
      if (first) {
        r = {pt.x, pt.y, pt.x, pt.y};
        first = false;
      }
      r.xLeft = std::min(r.xLeft, pt.x);
      r.yTop = std::min(r.yTop, pt.y);
      r.xRight = std::max(r.xRight, pt.x);
      r.yBottom = std::max(r.yBottom, pt.y);
    }
  }
  *prectfx = r;
}

// Fetches one glyph from the font's DC, as a 1 bit image or as an outline depending on iMode.
// Exactly one glyph per call is served: the result is 1 on success and 0 otherwise, with *ppvGlyph
// pointing into the font.
ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  if (!pfo || !Known(pfo) || cGlyph != 1 || !phg || !ppvGlyph) return 0;
  auto* f = reinterpret_cast<Font*>(pfo);
  // FIXED stores the fraction before the whole part, so {0, 1} is 1.0 and the matrix is the
  // identity.
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm = {};
  const UINT index = static_cast<UINT>(*phg);
  ZeroMemory(&f->glyph, sizeof(f->glyph));
  f->glyph.hg = *phg;
  if (iMode == FO_GLYPHBITS) {
    // The first call asks for the size, the second fills the buffer. Zero bytes is no error but a
    // blank glyph, whose box is then set to 0 by 0 instead of being taken from gm.
    DWORD cb = GetGlyphOutlineW(f->dc, index, GGO_BITMAP | GGO_GLYPH_INDEX, &gm, 0, nullptr, &identity);
    if (cb == GDI_ERROR) return 0;
    std::vector<BYTE> dib(cb ? cb : 4);
    if (cb && GetGlyphOutlineW(f->dc, index, GGO_BITMAP | GGO_GLYPH_INDEX, &gm, cb, dib.data(), &identity) == GDI_ERROR)
      return 0;
    LONG cx = cb ? static_cast<LONG>(gm.gmBlackBoxX) : 0, cy = cb ? static_cast<LONG>(gm.gmBlackBoxY) : 0;
    // GDI aligns rows to DWORDs, GLYPHBITS to bytes: a glyph 10 pixels wide takes 4 bytes per row
    // in dib but 2 in aj, hence the copy row by row.
    const LONG source = ((cx + 31) / 32) * 4, row = (cx + 7) / 8;
    f->glyphBits.assign(offsetof(GLYPHBITS, aj) + row * cy + 4, 0);
    auto* gb = reinterpret_cast<GLYPHBITS*>(f->glyphBits.data());
    // GDI measures the origin upward from the baseline and the engine downward, so 12 above
    // becomes -12.
    gb->ptlOrigin = {gm.gmptGlyphOrigin.x, -gm.gmptGlyphOrigin.y};
    gb->sizlBitmap = {cx, cy};
    for (LONG y = 0; y < cy; ++y) memcpy(gb->aj + y * row, dib.data() + y * source, row);
    f->glyph.gdf.pgb = gb;
  } else if (iMode == FO_PATHOBJ) {
    DWORD cb = GetGlyphOutlineW(f->dc, index, GGO_NATIVE | GGO_GLYPH_INDEX, &gm, 0, nullptr, &identity);
    if (cb == GDI_ERROR) return 0;
    std::vector<BYTE> outline(cb ? cb : 4);
    if (cb && GetGlyphOutlineW(f->dc, index, GGO_NATIVE | GGO_GLYPH_INDEX, &gm, cb, outline.data(), &identity) ==
                  GDI_ERROR)
      return 0;
    Path& path = f->glyphPath;
    path.batches.clear();
    path.next = 0;
    auto fix = [](FIXED v, bool negate) {
      // Turns 16.16 fixed point into the engine's 28.4: 2.5 is 0x28000, and shifted by 12 it is
      // 40, which is 2.5 * 16. negate flips y, which grows downward in the engine.
      LONG value = (static_cast<LONG>(v.value) << 16 | v.fract) >> 12;
      return negate ? -value : value;
    };
    DWORD at = 0;
    // The outline is a chain of contours. The cb of each header covers the header and its curves,
    // so adding it leads to the next contour.
    while (at + sizeof(TTPOLYGONHEADER) <= cb) {
      auto* header = reinterpret_cast<TTPOLYGONHEADER*>(outline.data() + at);
      Path::Batch batch;
      batch.flags = PD_BEGINSUBPATH;
      batch.points.push_back({fix(header->pfxStart.x, false), fix(header->pfxStart.y, true)});
      DWORD curve = at + sizeof(TTPOLYGONHEADER);
      while (curve < at + header->cb) {
        auto* c = reinterpret_cast<TTPOLYCURVE*>(outline.data() + curve);
        for (WORD i = 0; i < c->cpfx; ++i) batch.points.push_back({fix(c->apfx[i].x, false), fix(c->apfx[i].y, true)});
        // A curve record is two WORDs followed by its points: 3 points take 4 + 24 = 28 bytes.
        curve += sizeof(WORD) * 2 + sizeof(POINTFX) * c->cpfx;
      }
      batch.flags |= PD_ENDSUBPATH | PD_CLOSEFIGURE;
      path.batches.push_back(std::move(batch));
      at += header->cb;
    }
    path.po.cCurves = static_cast<ULONG>(path.batches.size());
    f->glyph.gdf.ppo = &path.po;
  } else {
    return 0;
  }
  *ppvGlyph = &f->glyph;
  return 1;
}

VOID APIENTRY STROBJ_vEnumStart(STROBJ* pstro) {
  if (pstro) reinterpret_cast<String*>(pstro)->next = 0;
}

BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
  auto* s = reinterpret_cast<String*>(pstro);
  if (!pstro || !pc || !ppgpos) return FALSE;
  // With positions present the whole string is handed over at once and the cursor plays no part.
  if (pstro->pgp) {
    *pc = pstro->cGlyphs;
    *ppgpos = pstro->pgp;
    return FALSE;
  }
  // Without positions the glyphs come in batches of at most four.
  size_t n = std::min<size_t>(4, s->glyphs.size() - s->next);
  *pc = static_cast<ULONG>(n);
  *ppgpos = s->glyphs.data() + s->next;
  s->next += n;
  // Ten glyphs arrive as 4 and 4 with TRUE, then 2 with FALSE.
  return s->next < s->glyphs.size();
}

}  // extern "C"

// ---------------------------------------------------------------- object factories

HOST_API CLIPOBJ* HostCreateClip(BYTE complexity, const RECTL* rects, ULONG count, ULONG iUniq) {
  auto* c = new Clip();
  c->co.iUniq = iUniq;
  c->co.iDComplexity = complexity;
  c->co.iFComplexity = complexity == DC_COMPLEX ? FC_RECT4 : FC_RECT;
  c->co.iMode = TC_RECTANGLES;
  if (rects && count) {
    c->rects.assign(rects, rects + count);
    // The bounds start from the first rectangle and grow: (0, 0, 10, 10) and (20, 5, 30, 15) give
    // (0, 0, 30, 15). Without rectangles they stay empty.
    c->co.rclBounds = rects[0];
    for (auto& r : c->rects) {
      c->co.rclBounds.left = std::min(c->co.rclBounds.left, r.left);
      c->co.rclBounds.top = std::min(c->co.rclBounds.top, r.top);
      c->co.rclBounds.right = std::max(c->co.rclBounds.right, r.right);
      c->co.rclBounds.bottom = std::max(c->co.rclBounds.bottom, r.bottom);
    }
  }
  return &Keep(c)->co;
}

// Takes an engine colour, not a COLORREF; EngineColor converts between them.
HOST_API BRUSHOBJ* HostCreateSolidBrush(ULONG color) {
  auto* b = new Brush();
  b->bo.iSolidColor = color;
  return &Keep(b)->bo;
}

// Only records what realization needs; the driver is not called before BRUSHOBJ_pvGetRbrush. The
// colour 0xFFFFFFFF is what tells a driver to ask for a realization.
HOST_API BRUSHOBJ* HostCreateBrush(ULONG iHatch, SURFOBJ* pattern, XLATEOBJ* xlate, SURFOBJ* target) {
  auto* b = new Brush();
  b->bo.iSolidColor = 0xFFFFFFFF;
  b->hatch = iHatch;
  b->pattern = pattern;
  b->xlate = xlate;
  b->target = target;
  return &Keep(b)->bo;
}

HOST_API XLATEOBJ* HostCreateXlate(FLONG flXlate, const ULONG* vector, ULONG count, const ULONG* destPalette,
                                   ULONG destCount) {
  auto* x = new Xlate();
  x->xo.flXlate = flXlate;
  x->xo.iSrcType = PAL_INDEXED;
  x->xo.iDstType = destCount ? PAL_INDEXED : PAL_BGR;
  x->xo.cEntries = count;
  if (vector && count) x->vector.assign(vector, vector + count);
  if (destPalette && destCount) x->dest.assign(destPalette, destPalette + destCount);
  // Read after the vector is filled, since assign may move its storage.
  x->xo.pulXlate = x->vector.empty() ? nullptr : x->vector.data();
  return &Keep(x)->xo;
}

// Builds the font's metrics by hand from GDI's text metrics, in one buffer linked by byte offsets.
// Offsets in IFIMETRICS count from the start of the buffer, those in FONTSIM from the FONTSIM
// itself.
HOST_API FONTOBJ* HostCreateFont(const LOGFONTW* logfont, FLONG flFontType, FLONG flInfo, ULONG iUniq) {
  auto* f = new Font();
  f->hfont = CreateFontIndirectW(logfont);
  f->dc = CreateCompatibleDC(nullptr);
  SelectObject(f->dc, f->hfont);
  f->fo.iUniq = iUniq;
  f->fo.flFontType = flFontType | FO_TYPE_TRUETYPE;
  TEXTMETRICW tm = {};
  GetTextMetricsW(f->dc, &tm);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(f->dc, LF_FACESIZE, face);
  // IFIMETRICS, then the family name, then the simulations.
  const size_t nameOffset = (sizeof(IFIMETRICS) + 7) & ~size_t(7);
  // The terminating null is counted, as readers of the family name rely on it.
  const size_t nameBytes = (wcslen(face) + 1) * sizeof(wchar_t);
  const size_t simOffset = (nameOffset + nameBytes + 7) & ~size_t(7);
  const size_t diff = (sizeof(FONTDIFF) + 7) & ~size_t(7);
  const size_t simBytes = ((sizeof(FONTSIM) + 7) & ~size_t(7)) + 3 * diff;
  f->ifi.assign(simOffset + simBytes, 0);
  auto* ifi = reinterpret_cast<IFIMETRICS*>(f->ifi.data());
  ifi->cjThis = static_cast<ULONG>(f->ifi.size());
  ifi->dpwszFamilyName = static_cast<PTRDIFF>(nameOffset);
  memcpy(f->ifi.data() + nameOffset, face, nameBytes);
  ifi->jWinCharSet = tm.tmCharSet;
  ifi->jWinPitchAndFamily = tm.tmPitchAndFamily;
  ifi->usWinWeight = static_cast<USHORT>(tm.tmWeight);
  ifi->flInfo = flInfo;
  ifi->fsSelection = static_cast<USHORT>((tm.tmItalic ? FM_SEL_ITALIC : 0) | (tm.tmUnderlined ? FM_SEL_UNDERSCORE : 0) |
                                         (tm.tmStruckOut ? FM_SEL_STRIKEOUT : 0) | (tm.tmWeight >= 700 ? FM_SEL_BOLD : 0));
  // The em is the cell height without the internal leading: 40 less 8 is 32.
  ifi->fwdUnitsPerEm = static_cast<FWORD>(tm.tmHeight - tm.tmInternalLeading);
  ifi->fwdAveCharWidth = static_cast<FWORD>(tm.tmAveCharWidth);
  ifi->fwdMaxCharInc = static_cast<FWORD>(tm.tmMaxCharWidth);
  ifi->dpFontSim = static_cast<PTRDIFF>(simOffset);
  auto* sim = reinterpret_cast<FONTSIM*>(f->ifi.data() + simOffset);
  const PTRDIFF first = static_cast<PTRDIFF>((sizeof(FONTSIM) + 7) & ~size_t(7));
  sim->dpBold = first;
  sim->dpItalic = first + static_cast<PTRDIFF>(diff);
  sim->dpBoldItalic = first + 2 * static_cast<PTRDIFF>(diff);
  // The order is bold, italic, bold italic, as in the offsets above. Index 1 keeps the font's
  // weight and width; the other two get weight 700 and one more unit of width.
  for (int i = 0; i < 3; ++i) {
    auto* d = reinterpret_cast<FONTDIFF*>(f->ifi.data() + simOffset + first + i * diff);
    const bool bold = i != 1;
    d->usWinWeight = static_cast<USHORT>(bold ? 700 : tm.tmWeight);
    d->fwdAveCharWidth = static_cast<FWORD>(tm.tmAveCharWidth + (bold ? 1 : 0));
    d->fsSelection = static_cast<USHORT>((bold ? FM_SEL_BOLD : 0) | (i ? FM_SEL_ITALIC : 0));
  }
  f->xform.fx = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  return &Keep(f)->fo;
}

// Lays the text out from left to right with origin on the baseline. The glyph positions are
// computed either way; positions only decides whether the driver sees them through pgp or must
// enumerate them.
HOST_API STROBJ* HostCreateString(FONTOBJ* font, const wchar_t* text, POINTL origin, FLONG flAccel, BOOL positions) {
  if (!font || !Known(font) || !text) return nullptr;
  auto* f = reinterpret_cast<Font*>(font);
  auto* s = new String();
  s->text = text;
  std::vector<WORD> indices(s->text.size());
  GetGlyphIndicesW(f->dc, s->text.c_str(), static_cast<int>(s->text.size()), indices.data(), 0);
  LONG x = origin.x;
  TEXTMETRICW tm = {};
  GetTextMetricsW(f->dc, &tm);
  for (WORD index : indices) {
    GLYPHPOS g = {};
    g.hg = index;
    g.ptl = {x, origin.y};
    ABC abc = {};
    // The advance is A + B + C, where A and C may be negative: -1, 9 and 2 move x by 10. The
    // average width serves when GDI gives no ABC widths.
    if (GetCharABCWidthsI(f->dc, index, 1, nullptr, &abc))
      x += abc.abcA + static_cast<LONG>(abc.abcB) + abc.abcC;
    else
      x += tm.tmAveCharWidth;
    s->glyphs.push_back(g);
  }
  s->so.cGlyphs = static_cast<ULONG>(s->glyphs.size());
  s->so.flAccel = flAccel;
  s->so.rclBkGround = {origin.x, origin.y - tm.tmAscent, x, origin.y + tm.tmDescent};
  // Taken once the list is complete, because push_back may move the glyphs.
  s->so.pgp = positions ? s->glyphs.data() : nullptr;
  s->so.pwszOrg = const_cast<LPWSTR>(s->text.c_str());
  return &Keep(s)->so;
}

// The bitmap handle is the Surface pointer, so it can be locked as a surface. The result is
// released with HostFreeObject.
HOST_API SURFOBJ* HostCreateBitmap(LONG cx, LONG cy, ULONG format, BOOL topDown) {
  HBITMAP bitmap = EngCreateBitmap({cx, cy}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr);
  return bitmap ? EngLockSurface(reinterpret_cast<HSURF>(bitmap)) : nullptr;
}

// Returns the size of the whole palette even when fewer are copied: 256 colours with max 16 copy
// 16 and return 256.
HOST_API ULONG HostPaletteColors(HPALETTE palette, ULONG* mode, ULONG* colors, ULONG max) {
  if (!palette || !Known(palette)) return 0;
  auto* p = reinterpret_cast<Palette*>(palette);
  if (mode) *mode = p->mode;
  ULONG n = std::min<ULONG>(max, static_cast<ULONG>(p->colors.size()));
  if (colors) std::copy(p->colors.begin(), p->colors.begin() + n, colors);
  return static_cast<ULONG>(p->colors.size());
}

HOST_API void HostFreeObject(void* object) {
  Forget(object);
}

// ---------------------------------------------------------------- the host

HOST_API HostDriver* HostLoadDriver(const wchar_t* path, ULONG engineVersion) {
  HMODULE module = LoadLibraryW(path);
  if (!module) return nullptr;
  using Enable = BOOL(APIENTRY*)(ULONG, ULONG, DRVENABLEDATA*);
  auto enable = reinterpret_cast<Enable>(reinterpret_cast<void*>(GetProcAddress(module, "DrvEnableDriver")));
  auto* driver = new HostDriver();
  driver->module = module;
  wchar_t full[MAX_PATH] = {};
  GetModuleFileNameW(module, full, MAX_PATH);
  driver->path = full;
  // A driver without DrvEnableDriver, or one that refuses the engine version, is unloaded again
  // and the result is null.
  if (!enable || !enable(engineVersion, sizeof(DRVENABLEDATA), &driver->data)) {
    FreeLibrary(module);
    delete driver;
    return nullptr;
  }
  // The functions live in the driver's module, so these pointers are good only until FreeLibrary.
  for (ULONG i = 0; i < driver->data.c; ++i) driver->entries[driver->data.pdrvfn[i].iFunc] = driver->data.pdrvfn[i].pfn;
  return driver;
}

// DrvDisableDriver runs while its module is still loaded. Devices of this driver must be disabled
// beforehand, since they find their functions through it.
HOST_API void HostUnloadDriver(HostDriver* driver) {
  if (!driver) return;
  auto it = driver->entries.find(INDEX_DrvDisableDriver);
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

// Creates the device and lets the driver build its PDEV. Completing it is left to the callers,
// because HostResetDevice has to call DrvResetPDEV in between.
static HostDevice* EnableOne(HostDriver* driver, const DEVMODEW* devmode, HANDLE printer, ULONG cjCaps,
                             ULONG cjDevInfo) {
  auto* device = new HostDevice();
  device->driver = driver;
  device->printer = printer;
  auto enable = Entry<EnablePdev>(device, INDEX_DrvEnablePDEV);
  // The engine's buffers, as large as the caller says (never less than ours).
  std::vector<BYTE> caps(std::max<ULONG>(cjCaps, sizeof(GDIINFO)), 0);
  std::vector<BYTE> info(std::max<ULONG>(cjDevInfo, sizeof(DEVINFO)), 0);
  HSURF patterns[HS_DDI_MAX] = {};
  wchar_t name[] = L"K940";
  device->pdev = enable ? enable(const_cast<DEVMODEW*>(devmode), nullptr, HS_DDI_MAX, patterns, cjCaps,
                                 reinterpret_cast<ULONG*>(caps.data()), cjDevInfo,
                                 reinterpret_cast<DEVINFO*>(info.data()), reinterpret_cast<HDEV>(device), name, printer)
                        : nullptr;
  if (!device->pdev) {
    delete device;
    return nullptr;
  }
  // Copies the smaller of the two sizes, so with a short cjCaps the rest of gdi stays zero.
  memcpy(&device->gdi, caps.data(), std::min<size_t>(cjCaps, sizeof(GDIINFO)));
  memcpy(&device->devinfo, info.data(), std::min<size_t>(cjDevInfo, sizeof(DEVINFO)));
  return device;
}

HOST_API HostDevice* HostEnableDevice(HostDriver* driver, const DEVMODEW* devmode, HANDLE printer, ULONG cjCaps,
                                      ULONG cjDevInfo) {
  HostDevice* device = EnableOne(driver, devmode, printer, cjCaps, cjDevInfo);
  if (!device) return nullptr;
  // The PDEV is completed before a surface exists; the caller asks for that separately with
  // HostEnableSurface.
  if (auto complete = Entry<CompletePdev>(device, INDEX_DrvCompletePDEV)) complete(device->pdev, reinterpret_cast<HDEV>(device));
  device->enabled = true;
  return device;
}

HOST_API BOOL HostEnableSurface(HostDevice* device) {
  auto enable = Entry<EnableSurface>(device, INDEX_DrvEnableSurface);
  device->surface = enable ? enable(device->pdev) : nullptr;
  return device->surface != nullptr;
}

HOST_API DHPDEV HostPdev(HostDevice* device) { return device->pdev; }
HOST_API HSURF HostSurfaceHandle(HostDevice* device) { return device->surface; }
// Null before HostEnableSurface has succeeded, and also for a surface handle the engine does not
// know.
HOST_API SURFOBJ* HostSurface(HostDevice* device) {
  return device->surface && Known(device->surface) ? &reinterpret_cast<Surface*>(device->surface)->so : nullptr;
}
HOST_API FLONG HostSurfaceHooks(HostDevice* device) {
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
  return static_cast<ULONG>(device->bandOrigins.size());
}

// Builds the new device beside the old one and retires the old only when the new one has its
// surface. Null leaves the old device enabled; on success the old pointer is dead and the caller
// must use the new one.
HOST_API HostDevice* HostResetDevice(HostDevice* device, const DEVMODEW* devmode) {
  HostDevice* fresh = EnableOne(device->driver, devmode, device->printer, sizeof(GDIINFO), sizeof(DEVINFO));
  if (!fresh) return nullptr;
  using Reset = BOOL(APIENTRY*)(DHPDEV, DHPDEV);
  auto reset = Entry<Reset>(device, INDEX_DrvResetPDEV);
  // Gives the driver the chance to carry state from the old PDEV to the new one. If it refuses,
  // only the new PDEV has to be undone, as it has no surface yet.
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
  HostDisableDevice(device);
  return fresh;
}

HOST_API BOOL HostStartDoc(HostDevice* device, const wchar_t* name, DWORD jobId) {
  using StartDoc = BOOL(APIENTRY*)(SURFOBJ*, LPWSTR, DWORD);
  auto start = Entry<StartDoc>(device, INDEX_DrvStartDoc);
  SURFOBJ* so = HostSurface(device);
  // DrvStartDoc receives the surface, so the device needs HostEnableSurface first.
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
  // Two colours split near half of the largest sum, 765: grey (128, 128, 128) sums to 384 and
  // becomes 1.
  if (device->gdi.ulNumColors == 2) return (r + g + b) >= 384 ? 1 : 0;
  // The weights add up to 100, so the index stays within 0 to 255: pure red gives 76.
  if (device->gdi.ulNumColors == 256) return (r * 30 + g * 59 + b * 11) / 100;
  return (static_cast<ULONG>(r) << 16) | (static_cast<ULONG>(g) << 8) | b;
}

// Turns page coordinates into band coordinates: a top of 1200 in the band at 1000 becomes 200.
static RECTL Offset(RECTL r, POINTL by) { return {r.left - by.x, r.top - by.y, r.right - by.x, r.bottom - by.y}; }

// Draws one item with the band's origin at the surface's top left corner.
static BOOL DrawItem(HostDevice* device, SURFOBJ* so, const HostPageItem& item, POINTL band) {
  // On a banded surface the callback runs again for each band.
  if (item.kind == kHostCall) {
    if (item.call) item.call(item.context);
    return TRUE;
  }
  const FLONG hooks = HostSurfaceHooks(device);
  RECTL rect = Offset(item.rect, band);
  RECTL whole = {0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
  RECTL clipped = {std::max(rect.left, whole.left), std::max(rect.top, whole.top), std::min(rect.right, whole.right),
                   std::min(rect.bottom, whole.bottom)};
  // An item outside the band counts as drawn, without a call to the driver. Text is exempt because
  // its origin, not its rectangle, places it.
  if (item.kind != kHostText && (clipped.left >= clipped.right || clipped.top >= clipped.bottom)) return TRUE;
  CLIPOBJ* clip = HostCreateClip(DC_RECT, &clipped, 1, 0);
  BOOL ok = TRUE;
  POINTL origin = {0, 0};
  switch (item.kind) {
    case kHostFill:
    case kHostInvert: {
      BRUSHOBJ* brush = item.kind == kHostFill ? HostCreateSolidBrush(EngineColor(device, item.color)) : nullptr;
      // Both bytes carry the same operation: 0x0D copies the brush, 0x06 inverts the surface.
      MIX mix = item.kind == kHostFill ? 0x0D0D : 0x0606;
      using Paint = BOOL(APIENTRY*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX);
      // The driver is called only if it hooked painting and also supplies the function; otherwise
      // the engine draws. Text and blits follow the same rule.
      auto paint = (hooks & HOOK_PAINT) ? Entry<Paint>(device, INDEX_DrvPaint) : nullptr;
      ok = paint ? paint(so, clip, brush, &origin, mix) : EngPaint(so, clip, brush, &origin, mix);
      HostFreeObject(brush);
      break;
    }
    case kHostText: {
      if (!item.font || !item.text) break;
      POINTL at = {item.origin.x - band.x, item.origin.y - band.y};
      STROBJ* str = HostCreateString(item.font, item.text, at, 0, TRUE);
      BRUSHOBJ* fore = HostCreateSolidBrush(EngineColor(device, item.color));
      // The item does not say how far the string reaches, so text is clipped to the surface alone.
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
      // The unclipped rectangle is passed and the clip does the trimming. With a top of -50 the
      // band then starts at source row 50; the clipped rectangle would put row 0 there.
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

// Plays one page: DrvStartPage, then either one pass over the items and DrvSendPage, or one pass
// per band. Items are drawn in their order, and the first failure ends the page with FALSE.
HOST_API BOOL HostPrintPage(HostDevice* device, const HostPageItem* items, ULONG count) {
  SURFOBJ* so = HostSurface(device);
  if (!so) return FALSE;
  using PageFn = BOOL(APIENTRY*)(SURFOBJ*);
  using BandFn = BOOL(APIENTRY*)(SURFOBJ*, POINTL*);
  auto startPage = Entry<PageFn>(device, INDEX_DrvStartPage);
  if (startPage && !startPage(so)) return FALSE;
  device->bandOrigins.clear();
  if (!HostSurfaceBanded(device)) {
    for (ULONG i = 0; i < count; ++i) {
      if (!DrawItem(device, so, items[i], {0, 0})) return FALSE;
    }
    auto send = Entry<PageFn>(device, INDEX_DrvSendPage);
    return send ? send(so) : TRUE;
  }
  auto startBanding = Entry<BandFn>(device, INDEX_DrvStartBanding);
  auto nextBand = Entry<BandFn>(device, INDEX_DrvNextBand);
  // Banding cannot work without both functions, while DrvStartPage and DrvSendPage are optional.
  if (!startBanding || !nextBand) return FALSE;
  POINTL band = {0, 0};
  if (!startBanding(so, &band)) return FALSE;
  // The engine renders each band and asks for the next until the driver
  // answers (-1, -1); a driver that never ends is stopped.
  for (int guard = 0; band.x != -1 || band.y != -1; ++guard) {
    if (guard > 100000) return FALSE;
    device->bandOrigins.push_back(band);
    for (ULONG i = 0; i < count; ++i) {
      if (!DrawItem(device, so, items[i], band)) return FALSE;
    }
    // Called after the band's items are drawn, it overwrites band with the next origin: 3000 rows
    // in bands of 1000 give 0, 1000 and 2000, then the end mark.
    if (!nextBand(so, &band)) return FALSE;
  }
  return TRUE;
}

// Undoes the enabling in reverse, the surface before the PDEV it belongs to. A device without a
// surface is accepted, which HostResetDevice needs when HostEnableSurface fails.
HOST_API void HostDisableDevice(HostDevice* device) {
  if (!device) return;
  if (device->surface) {
    if (auto disable = Entry<OnPdev>(device, INDEX_DrvDisableSurface)) disable(device->pdev);
    device->surface = nullptr;
  }
  if (auto disable = Entry<OnPdev>(device, INDEX_DrvDisablePDEV)) disable(device->pdev);
  delete device;
}

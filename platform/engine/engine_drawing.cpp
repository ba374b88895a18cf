// The engine stand-in's drawing calls: painting, blits, stretched blits and
// text drawn with GDI into a surface's DIB section, under the call's clip.
#include "platform/engine/engine_objects.h"

using namespace engine;

namespace {

// Returns null when the surface has no DIB. Otherwise the memory DC is made on first use and kept
// in the surface, so state selected into it outlives the drawing call that set it.
HDC SurfaceDc(Surface* s) {
  if (!s->dib) return nullptr;
  if (!s->dc) {
    s->dc = CreateCompatibleDC(nullptr);
    // The bitmap displaced here is kept because a DC should get its original bitmap back before it
    // is deleted.
    s->oldBitmap = SelectObject(s->dc, s->dib);
  }
  // GDI may batch calls, so pending ones are finished before the DC is handed out.
  GdiFlush();
  return s->dc;
}

// The colour of an engine colour value on a surface of the given format.
COLORREF GdiColor(ULONG color, ULONG format) {
  if (format == BMF_1BPP) return color ? RGB(255, 255, 255) : RGB(0, 0, 0);
  if (format == BMF_8BPP) return RGB(color & 0xFF, color & 0xFF, color & 0xFF);
  // Direct colours of the engine: blue in the lowest byte.
  return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

// Null means no clipping. Any other result is a new region that the caller must delete.
HRGN ClipRegion(CLIPOBJ* pco) {
  if (!pco || pco->iDComplexity == DC_TRIVIAL) return nullptr;
  // The cast to Clip below is reached only for objects that Known accepts; others are clipped to
  // their bounds alone.
  if (pco->iDComplexity == DC_RECT || !Known(pco))
    return CreateRectRgn(pco->rclBounds.left, pco->rclBounds.top, pco->rclBounds.right, pco->rclBounds.bottom);
  // CombineRgn needs an existing destination region, so the union starts empty. With no rectangles
  // it stays empty and clips away all drawing.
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
  // The DC is reused by later calls, which would otherwise inherit this clip.
  ~ClipScope() { SelectClipRgn(dc, nullptr); }
};

}  // namespace

// ---------------------------------------------------------------- Eng drawing

extern "C" {

BOOL APIENTRY EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix) {
  if (!pso) return FALSE;
  HDC dc = SurfaceDc(SurfaceOf(pso));
  if (!dc) return FALSE;
  ClipScope clip(dc, pco);
  RECTL area = pco ? pco->rclBounds : RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  RECT r = {area.left, area.top, area.right, area.bottom};
  // The low byte of the mix is the foreground operation. Inverting needs no colour, so it comes
  // before the brush test.
  if ((mix & 0xFF) == R2_NOT) return InvertRect(dc, &r);
  // 0xFFFFFFFF marks a brush without a single solid colour, which is refused here.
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
  // The low byte of a ROP4 is its foreground ROP3, so 0xCCCC yields 0xCC and then SRCCOPY. Codes
  // not listed below also become SRCCOPY.
  const BYTE rop3 = static_cast<BYTE>(rop4 & 0xFF);
  // The raster operation as GDI takes it: the byte in bits 16 to 23.
  const DWORD gdiRop = rop3 == 0xCC ? SRCCOPY : rop3 == 0xF0 ? PATCOPY : rop3 == 0x00 ? BLACKNESS
                       : rop3 == 0xFF ? WHITENESS : rop3 == 0x55 ? DSTINVERT : rop3 == 0x66 ? SRCINVERT
                       : rop3 == 0x88 ? SRCAND : rop3 == 0xEE ? SRCPAINT : SRCCOPY;
  // The source may be null for operations that read only the brush or the target, such as PATCOPY
  // or DSTINVERT.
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
  if (brush) {
    // The old brush goes back first, because a brush must not be deleted while it is selected into
    // a DC.
    SelectObject(dc, old);
    DeleteObject(brush);
  }
  // The pixels live in a DIB section, so batched drawing must finish before the memory is read
  // directly.
  GdiFlush();
  return ok;
}

// A plain source copy through EngBitBlt: both bytes of 0xCCCC are the copy operation, so no brush
// or mask is needed.
BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc) {
  return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*,
                            COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG iMode) {
  if (!psoDest || !psoSrc || !prclDest || !prclSrc) return FALSE;
  HDC dc = SurfaceDc(SurfaceOf(psoDest));
  HDC source = SurfaceDc(SurfaceOf(psoSrc));
  if (!dc || !source) return FALSE;
  ClipScope clip(dc, pco);
  SetStretchBltMode(dc, static_cast<int>(iMode));
  // Scaling follows from the two rectangle sizes: a source 10 wide and a destination 20 wide
  // doubles the width.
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
  // The background is filled before the glyphs, which would otherwise be painted over.
  if (prclOpaque && pboOpaque && pboOpaque->iSolidColor != 0xFFFFFFFF) {
    RECT r = {prclOpaque->left, prclOpaque->top, prclOpaque->right, prclOpaque->bottom};
    HBRUSH brush = CreateSolidBrush(GdiColor(pboOpaque->iSolidColor, pso->iBitmapFormat));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  auto* font = reinterpret_cast<Font*>(pfo);
  HGDIOBJ old = SelectObject(dc, font->hfont);
  // Transparent mode keeps each glyph's cell from erasing the background or neighbouring glyphs.
  SetBkMode(dc, TRANSPARENT);
  // Each glyph position is thus taken as the left end of its baseline, not the top corner of its
  // cell.
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  if (pboFore && pboFore->iSolidColor != 0xFFFFFFFF)
    SetTextColor(dc, GdiColor(pboFore->iSolidColor, pso->iBitmapFormat));
  auto* str = reinterpret_cast<String*>(pstro);
  BOOL ok = TRUE;
  // Glyphs are drawn singly at their own positions, so GDI's spacing plays no part. One failure
  // makes the result FALSE but the rest are still drawn; an empty list succeeds.
  for (const GLYPHPOS& g : str->glyphs) {
    // ETO_GLYPH_INDEX makes GDI read this 16-bit value as a glyph index in the selected font, not
    // as a character.
    WORD index = static_cast<WORD>(g.hg);
    if (!ExtTextOutW(dc, g.ptl.x, g.ptl.y, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(&index), 1, nullptr))
      ok = FALSE;
  }
  // The font is not owned here, and leaving it selected in the lasting DC would hinder its
  // deletion.
  SelectObject(dc, old);
  GdiFlush();
  return ok;
}

}  // extern "C"

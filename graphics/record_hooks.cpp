// Drawing hooks of record mode for paths, lines, stretched, parallelogram,
// transparent and blended blits, gradients and text: each call becomes the
// records of the objects it refers to, then its drawing record. The page
// counters that decide the page's colour summary are kept on the way.
#include "graphics/device.h"
#include "graphics/grx_runtime.h"
#include "graphics/hooks.h"
#include "graphics/record_hooks.h"

namespace {

// Turns drawing calls into display-list records. A call finds its device through the target
// surface, resolves clip, brushes, bitmaps or fonts into 32-bit references through the device's
// m_DisplayList, then fills a CDDisplayRecord field by field and writes it. Resolving comes first,
// so a failure there returns FALSE before the drawing record is written. The order and width of
// the fields are the format, so a reader of the list depends on each Put call staying in its
// place. Calls share the page counters and the m_Pending fields, which carry a deferred stroke or
// stroke-and-fill over to the next stroke.
CDGrxDevice* DeviceOf(SURFOBJ* pso) { return reinterpret_cast<CDGrxDevice*>(pso->dhpdev); }
DWORD* Counters(CDGrxDevice* device) { return device->PageCounters(); }

// Right and bottom edges are exclusive, so no 1 is added: left 10, right 30, top 5, bottom 15
// gives 10 * 20 = 200.
LONG RectArea(const RECTL& r) { return (r.bottom - r.top) * (r.right - r.left); }

// Measures the bounding box, not the shape itself. The bounds are 28.4 fixed point, so the shift
// by 4 leaves whole pixels: a width of 168 units is 10.5 pixels and counts as 10, and a path less
// than one pixel wide or high counts as 0.
DWORD PathArea(PATHOBJ* ppo) {
  RECTFX bounds = {};
  PATHOBJ_vGetBounds(ppo, &bounds);
  return static_cast<DWORD>(((bounds.yBottom - bounds.yTop) >> 4) * ((bounds.xRight - bounds.xLeft) >> 4));
}

// Callers add the area before they resolve objects, so a call that fails later has still been
// counted.
void AddRaster(CDGrxDevice* device, LONG area) { Counters(device)[CDGrxDevice::kRasterArea] += static_cast<DWORD>(area); }

// The nested path record: flags without PO_ELLIPSE, the curve count, then
// the batches as the engine enumerates them.
bool PutPath(CDDisplayRecord* outer, PATHOBJ* ppo) {
  // Without a path the caller gives up its record unwritten.
  if (!ppo) return false;
  CDDisplayRecord path(DLR_PATH);
  path.Put32(ppo->fl & ~static_cast<FLONG>(PO_ELLIPSE));
  path.Put32(ppo->cCurves);
  // For a path without curves the nested record ends after the zero count; no batch count follows.
  if (ppo->cCurves != 0) {
    // The batch count stands before the batches, so the path is enumerated twice: once to count
    // and once to write.
    DWORD batches = 0;
    PATHDATA pd;
    BOOL more;
    PATHOBJ_vEnumStart(ppo);
    do {
      more = PATHOBJ_bEnum(ppo, &pd);
      // A last call that brings no points is not a batch. Three points with more set, followed by
      // none with more clear, count as one batch.
      if (pd.count || more) ++batches;
    } while (more);
    path.Put32(batches);
    // The first pass has used up the enumeration, so it must be restarted before the points can be
    // read again.
    PATHOBJ_vEnumStart(ppo);
    do {
      more = PATHOBJ_bEnum(ppo, &pd);
      // Exact opposite of the counting test above; if the two differed, the batch count would not
      // match the batches written.
      if (!pd.count && !more) break;
      path.Put32(pd.flags);
      path.Put32(pd.count);
      path.PutBytes(pd.pptfx, pd.count * sizeof(POINTFIX));
    } while (more);
  }
  outer->PutNested(path);
  return true;
}

// The first 24 bytes of the line attributes, then the style entries.
void PutLineAttrs(CDDisplayRecord* r, const LINEATTRS* la) {
  // Missing attributes are recorded as zeros, so the fields keep their places in the record.
  LINEATTRS none = {};
  if (!la) la = &none;
  r->Put32(la->fl);
  r->Put32(la->iJoin);
  r->Put32(la->iEndCap);
  // The width is a union of an integer and a float, so its four bytes are copied raw, whichever
  // form is in use.
  r->PutBytes(&la->elWidth, 4);
  r->PutBytes(&la->eMiterLimit, 4);
  r->Put32(la->cstyle);
  if (la->cstyle && la->pstyle) r->PutBytes(la->pstyle, la->cstyle * 4);
}

// The transform of a geometric line, none for a cosmetic one.
void PutTransform(CDDisplayRecord* r, const LINEATTRS* la, XFORMOBJ* pxo) {
  FLOATOBJ_XFORM xf;
  // A transform that cannot be read is treated like a missing one. The byte written first tells a
  // reader whether a matrix follows.
  if (la && (la->fl & LA_GEOMETRIC) && pxo && XFORMOBJ_iGetFloatObjXform(pxo, &xf) != DDI_ERROR) {
    r->Put8(1);
    r->PutBytes(&xf, sizeof(xf));
  } else {
    r->Put8(0);
  }
}

POINTL Origin(const POINTL* p) { return p ? *p : POINTL{0, 0}; }

// A stretch source of more than 64 KB of which only a small part is used
// is recorded as a bitmap of that part alone.
struct SubBitmap {
  HSURF hsurf = nullptr;
  SURFOBJ* so = nullptr;
  RECTL src = {};
  // Unlocks before deleting, since the surface is still in use while locked. The destructor runs
  // when the recording function returns, so the copy stays available through AddBitmap.
  ~SubBitmap() {
    if (so) EngUnlockSurface(so);
    if (hsurf) EngDeleteSurface(hsurf);
  }
};

// Bits per pixel, indexed by the BMF_ constants from BMF_1BPP (1) to BMF_32BPP (6); entry 0 only
// fills the gap.
const BYTE kBits[] = {0, 1, 4, 8, 16, 24, 32};

// A return before the bitmap is created leaves out empty, and the caller then records the whole
// source with its own rectangle.
void MakeSubBitmap(SURFOBJ* src, const RECTL& rect, SubBitmap* out) {
  if (!src || src->iBitmapFormat < BMF_1BPP || src->iBitmapFormat > BMF_32BPP) return;
  if (src->cjBits <= 65536 || !src->pvScan0) return;
  const LONG cx = src->sizlBitmap.cx < 0 ? -src->sizlBitmap.cx : src->sizlBitmap.cx;
  const LONG cy = src->sizlBitmap.cy < 0 ? -src->sizlBitmap.cy : src->sizlBitmap.cy;
  // Formed in 64 bits, because 50000 by 50000 pixels already exceeds a LONG.
  const LONGLONG whole = static_cast<LONGLONG>(cx) * cy;
  const LONGLONG part = static_cast<LONGLONG>(rect.right - rect.left) * (rect.bottom - rect.top);
  // Half or more in use keeps the whole bitmap: for 1000 by 1000 pixels, a part of 500 by 1000 is
  // not cut out, one of 499 by 1000 is.
  if (part * 2 >= whole) return;
  // Mirrored and empty rectangles can pass the size test with a product of zero or less, so they
  // are turned away here, as are those reaching outside the source.
  if (rect.left < 0 || rect.top < 0 || rect.right > cx || rect.bottom > cy || rect.left >= rect.right ||
      rect.top >= rect.bottom)
    return;
  const DWORD bpp = kBits[src->iBitmapFormat];
  // Pixels under 8 bits share bytes, so the copy begins at a byte boundary and o counts the
  // unwanted pixels before the part. For 1 bit per pixel, left 13 and right 40: o is 5, the first
  // byte is 1, and the width is 27 + 5 = 32 pixels, or 4 bytes.
  const LONG o = bpp == 1 ? (rect.left & 7) : bpp == 4 ? (rect.left & 1) : 0;
  const LONG width = rect.right - rect.left + o, height = rect.bottom - rect.top;
  const DWORD rowBytes = (static_cast<DWORD>(width) * bpp + 7) / 8;
  // Rows are padded to four bytes: 101 pixels of 24 bits take 303 bytes and get a stride of 304.
  const LONG stride = static_cast<LONG>((rowBytes + 3) & ~3u);
  HBITMAP bitmap = EngCreateBitmap({width, height}, stride, src->iBitmapFormat, BMF_TOPDOWN, nullptr);
  if (!bitmap) return;
  out->hsurf = reinterpret_cast<HSURF>(bitmap);
  out->so = EngLockSurface(out->hsurf);
  if (!out->so || !out->so->pvScan0) return;
  const DWORD firstByte = static_cast<DWORD>(rect.left) * bpp / 8;
  for (LONG y = 0; y < height; ++y) {
    // pvScan0 is the top row and lDelta may be negative, so this finds the right row in top-down
    // and bottom-up bitmaps alike.
    const BYTE* from = static_cast<const BYTE*>(src->pvScan0) + (rect.top + y) * src->lDelta + firstByte;
    BYTE* to = static_cast<BYTE*>(out->so->pvScan0) + y * out->so->lDelta;
    GrxCopy(to, from, rowBytes);
  }
  // The width includes the o leading pixels, so starting at o leaves the size asked for: 5 to 32
  // is again 27 pixels.
  out->src = {o, 0, width, height};
}

// Halftoning is replaced by COLORONCOLOR, and so is any mode of a one-bit source. A caller that
// passes no source gets only the halftone replacement.
ULONG RecordedMode(ULONG mode, SURFOBJ* src) {
  if (mode == HALFTONE || (src && src->iBitmapFormat == BMF_1BPP)) return COLORONCOLOR;
  return mode;
}

// Extra rectangles of a text: a list ended by an all-zero rectangle.
ULONG ExtraCount(const RECTL* extra) {
  // Nothing but the all-zero rectangle stops the count, so the list must have one. It is not
  // counted itself: two rectangles and the terminator give 2.
  ULONG n = 0;
  if (!extra) return 0;
  while (extra[n].left || extra[n].top || extra[n].right || extra[n].bottom) ++n;
  return n;
}

// Glyph positions of a string, from its array or its enumeration.
GLYPHPOS* GlyphPositions(STROBJ* pstro, bool* allocated) {
  *allocated = false;
  // This array belongs to the string object; allocated stays false so that the caller does not
  // free it.
  if (pstro->pgp) return pstro->pgp;
  // The extra byte keeps the request above zero for an empty string, since a null result is taken
  // as failure.
  auto* all = static_cast<GLYPHPOS*>(GrxAlloc(pstro->cGlyphs * sizeof(GLYPHPOS) + 1));
  if (!all) return nullptr;
  *allocated = true;
  ULONG done = 0;
  STROBJ_vEnumStart(pstro);
  BOOL more;
  do {
    ULONG c = 0;
    GLYPHPOS* gp = nullptr;
    more = STROBJ_bEnum(pstro, &c, &gp);
    // The bound on done keeps the copy inside the array, even if the enumeration brings more than
    // cGlyphs positions.
    for (ULONG i = 0; i < c && done < pstro->cGlyphs; ++i) all[done++] = gp[i];
  } while (more);
  return all;
}

// Sign of the value after its fraction is cut off: 2.9 gives 1, 0.75 gives 0, -1.5 gives -1. In
// the font test, a quarter turn at size 12 (eM12 = 12, eM21 = -12, the others 0) passes as
// rotation and scaling, while eM11 = 12 with eM22 = -12 is a mirror image and has its matrix
// recorded.
LONG TruncSign(FLOATL v) {
  LONG i = static_cast<LONG>(v);
  return i > 0 ? 1 : i < 0 ? -1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- paths

BOOL RecordFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                    FLONG flOptions) {
  CDGrxDevice* device = DeviceOf(pso);
  CDDisplayListWriter& list = device->m_DisplayList;
  Counters(device)[CDGrxDevice::kVectorDrawn] = 1;
  // A brush without a solid colour paints a pattern, so the bounding box of the path is counted as
  // raster area.
  if (pbo && pbo->iSolidColor == kNoColor) AddRaster(device, static_cast<LONG>(PathArea(ppo)));
  DWORD clip = 0, brush = kNoColor;
  if (!list.ResolveClip(pco, &clip)) return FALSE;
  if (pbo && !list.ResolveBrush(pbo, &brush)) return FALSE;
  CDDisplayRecord r(DLR_FILLPATH);
  r.Put32(mix);
  r.PutPoint(Origin(pptlBrushOrg));
  r.Put8(flOptions == FP_WINDINGMODE ? 1 : 0);
  r.Put32(brush);
  r.Put32(clip);
  if (!PutPath(&r, ppo)) return FALSE;
  return r.Write(device);
}

BOOL RecordStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                      LINEATTRS* pla, MIX mix) {
  CDGrxDevice* device = DeviceOf(pso);
  CDDisplayListWriter& list = device->m_DisplayList;
  Counters(device)[CDGrxDevice::kVectorDrawn] = 1;
  if (pla && (pla->fl & 4)) {
    // Deferred: the colour is kept for the stroke that follows.
    device->m_PendingStrokeColor = pbo ? pbo->iSolidColor : kNoColor;
    // The deferred call writes no record. A colour within 24 bits, such as 0x0000FF, returns TRUE;
    // 0x1000000 and above returns FALSE.
    return device->m_PendingStrokeColor < 0x1000000 ? TRUE : FALSE;
  }
  DWORD clip = 0, brush = kNoColor;
  if (!list.ResolveClip(pco, &clip)) return FALSE;
  if (pbo && !list.ResolveBrush(pbo, &brush)) return FALSE;
  // Taken now, because the pending colour is cleared before the record is written.
  const DWORD extra = device->MapColor(device->m_PendingStrokeColor);
  // A pending fill decides the record type: without one this is a plain stroke, with one the
  // stroke and the fill go into a single record.
  if (device->m_PendingFill == kNoColor) {
    CDDisplayRecord r(DLR_STROKEPATH);
    r.Put32(brush);
    r.Put32(extra);
    r.Put32(clip);
    r.Put32(mix);
    r.PutPoint(Origin(pptlBrushOrg));
    PutLineAttrs(&r, pla);
    PutTransform(&r, pla, pxo);
    if (!PutPath(&r, ppo)) return FALSE;
    // Cleared before the write, so the colour is not applied again to the next stroke, even if the
    // write fails.
    device->m_PendingStrokeColor = kNoColor;
    return r.Write(device);
  }
  // This stroke completes a deferred stroke-and-fill.
  CDDisplayRecord r(DLR_STROKEANDFILLPATH);
  r.Put32(brush);
  r.Put32(extra);
  // Already a resolved reference, made when the stroke-and-fill was deferred.
  r.Put32(device->m_PendingFill);
  r.Put32(clip);
  r.Put32(mix);
  // The origin and the fill mode come from the deferred call, while clip, mix, line attributes and
  // path come from this one. Its own pptlBrushOrg is not used here.
  r.PutPoint(device->m_PendingBrushOrg);
  r.Put8(device->m_PendingFillMode == FP_WINDINGMODE ? 1 : 0);
  PutLineAttrs(&r, pla);
  PutTransform(&r, pla, pxo);
  if (!PutPath(&r, ppo)) return FALSE;
  // With both fields reset, the next stroke is a plain one again.
  device->m_PendingFill = kNoColor;
  device->m_PendingStrokeColor = kNoColor;
  return r.Write(device);
}

BOOL RecordStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                             LINEATTRS* pla, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
  CDGrxDevice* device = DeviceOf(pso);
  CDDisplayListWriter& list = device->m_DisplayList;
  Counters(device)[CDGrxDevice::kVectorDrawn] = 1;
  if (pboFill && pboFill->iSolidColor == kNoColor) AddRaster(device, static_cast<LONG>(PathArea(ppo)));
  if (pla && (pla->fl & 4)) {
    // Deferred until the next stroke of the device.
    device->m_PendingStrokeColor = pboStroke ? pboStroke->iSolidColor : kNoColor;
    device->m_PendingBrushOrg = Origin(pptlBrushOrg);
    device->m_PendingFillMode = flOptions;
    DWORD fill = kNoColor;
    // The fill brush is passed only to this call, so it has to be resolved now and its reference
    // kept. Clip and path are left to the stroke that completes the record.
    const BOOL resolved = pboFill && list.ResolveBrush(pboFill, &fill);
    device->m_PendingFill = resolved ? fill : kNoColor;
    return resolved && device->m_PendingStrokeColor < 0x1000000 ? TRUE : FALSE;
  }
  // A stroke-and-fill that is recorded at once drops any stroke colour kept from an earlier
  // deferred call.
  device->m_PendingStrokeColor = kNoColor;
  DWORD clip = 0, fill = kNoColor, stroke = kNoColor;
  if (!list.ResolveClip(pco, &clip)) return FALSE;
  if (pboFill && !list.ResolveBrush(pboFill, &fill)) return FALSE;
  if (pboStroke && !list.ResolveBrush(pboStroke, &stroke)) return FALSE;
  CDDisplayRecord r(DLR_STROKEANDFILLPATH);
  r.Put32(stroke);
  // Takes the place of the mapped pending colour in the deferred form, so both forms of this
  // record have the same layout.
  r.Put32(kNoColor);
  r.Put32(fill);
  r.Put32(clip);
  r.Put32(mixFill);
  r.PutPoint(Origin(pptlBrushOrg));
  r.Put8(flOptions == FP_WINDINGMODE ? 1 : 0);
  PutLineAttrs(&r, pla);
  PutTransform(&r, pla, pxo);
  if (!PutPath(&r, ppo)) return FALSE;
  return r.Write(device);
}

// Unlike the path functions, this one leaves the page counters alone.
BOOL RecordLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
                  MIX mix) {
  CDGrxDevice* device = DeviceOf(pso);
  CDDisplayListWriter& list = device->m_DisplayList;
  DWORD clip = 0, brush = kNoColor;
  // Without a clip object the resolver is not called and the reference stays 0.
  if (pco && !list.ResolveClip(pco, &clip)) return FALSE;
  if (pbo && !list.ResolveBrush(pbo, &brush)) return FALSE;
  CDDisplayRecord r(DLR_LINETO);
  r.Put32(mix);
  r.PutRect(prclBounds ? *prclBounds : RECTL{0, 0, 0, 0});
  // Coordinates keep their bit pattern in the cast: -5 is stored as 0xFFFFFFFB and reads back as
  // -5 when taken as signed.
  r.Put32(static_cast<DWORD>(x1));
  r.Put32(static_cast<DWORD>(y1));
  r.Put32(static_cast<DWORD>(x2));
  r.Put32(static_cast<DWORD>(y2));
  r.Put32(brush);
  r.Put32(clip);
  return r.Write(device);
}

// ---------------------------------------------------------------- blits

BOOL RecordStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, RECTL* prclDest, RECTL* prclSrc, ULONG iMode) {
  // Refused before anything is counted or added to the list.
  if (psoMask || !psoSrc || !prclDest || !prclSrc) return FALSE;
  CDGrxDevice* device = DeviceOf(psoDest);
  CDDisplayListWriter& list = device->m_DisplayList;
  RECTL dest = *prclDest, src = *prclSrc;
  // The newer engine hands over stretches that reach past the clip's
  // bottom: the stretch is cut there, and its source in proportion.
  if ((device->m_DevMode.dmGraphicsBlock.dgFlags & kGraphicsNewerEngineSizes) && pco) {
    const RECTL& c = pco->rclBounds;
    const LONG h = dest.bottom - dest.top;
    if (dest.top >= c.top && dest.bottom >= c.bottom && h != 0) {
      // Adding h / 2 rounds the source height to the nearest row. With dest 100 to 300, clip
      // bottom 200 and src 0 to 50, this is (100 * 50 + 100) / 200 = 25, so dest ends at 200 and
      // src at 25. If the bottoms already agree, the source height is unchanged.
      const LONGLONG cut = (static_cast<LONGLONG>(c.bottom - dest.top) * (src.bottom - src.top) + h / 2) / h;
      dest.bottom = c.bottom;
      src.bottom = src.top + static_cast<LONG>(cut);
    }
  }
  // Counts the destination after the cut; the other blits in this section count their source
  // rectangle. One-bit sources are left out.
  if (psoSrc->iBitmapFormat != BMF_1BPP) AddRaster(device, RectArea(dest));
  SubBitmap part;
  MakeSubBitmap(psoSrc, src, &part);
  SURFOBJ* recorded = part.so ? part.so : psoSrc;
  // The rectangle must change together with the bitmap, as the old coordinates refer to the full
  // source.
  if (part.so) src = part.src;
  DWORD source = 0, clip = 0;
  if (!list.AddBitmap(recorded, psoDest, pxlo, &source)) return FALSE;
  if (!list.ResolveClip(pco, &clip)) return FALSE;
  CDDisplayRecord r(DLR_STRETCHBLT);
  r.Put32(source);
  r.Put32(clip);
  r.PutRect(src);
  r.PutRect(dest);
  // The low seven bits hold the mode and 0x80 announces a colour adjustment: HALFTONE with an
  // adjustment is recorded as 0x83.
  r.Put8(static_cast<BYTE>((RecordedMode(iMode, psoSrc) & 0x7F) | (pca ? 0x80 : 0)));
  if (pca) r.PutBytes(pca, sizeof(COLORADJUSTMENT));
  return r.Write(device);
}

BOOL RecordStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                         COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                         ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  if ((psoMask && pptlMask) || !prclDest) return FALSE;
  CDGrxDevice* device = DeviceOf(psoDest);
  CDDisplayListWriter& list = device->m_DisplayList;
  // The source is optional here. Without one, the record carries reference 0 and, if no rectangle
  // came either, an empty one.
  RECTL src = prclSrc ? *prclSrc : RECTL{0, 0, 0, 0};
  if (psoSrc && psoSrc->iBitmapFormat != BMF_1BPP) AddRaster(device, RectArea(src));
  SubBitmap part;
  if (psoSrc) MakeSubBitmap(psoSrc, src, &part);
  if (part.so) src = part.src;
  DWORD source = 0, brush = kNoColor, clip = 0;
  if (psoSrc && !list.AddBitmap(part.so ? part.so : psoSrc, psoDest, pxlo, &source)) return FALSE;
  if (pbo && !list.ResolveBrush(pbo, &brush)) return FALSE;
  if (!list.ResolveClip(pco, &clip)) return FALSE;
  const bool withBrush = pbo && pptlHTOrg;
  CDDisplayRecord r(DLR_STRETCHBLTROP);
  r.Put32(source);
  r.Put32(clip);
  r.PutRect(src);
  r.PutRect(*prclDest);
  r.Put32(rop4);
  // Here 0x80 stands for the brush and 0x40 for the colour adjustment, unlike in the plain stretch
  // record. COLORONCOLOR with both gives 0xC3, and the brush data comes before the adjustment.
  r.Put8(static_cast<BYTE>((RecordedMode(iMode, nullptr) & 0x3F) | (pca ? 0x40 : 0) | (withBrush ? 0x80 : 0)));
  if (withBrush) {
    r.Put32(brush);
    r.PutPoint(*pptlHTOrg);
  }
  if (pca) r.PutBytes(pca, sizeof(COLORADJUSTMENT));
  return r.Write(device);
}

BOOL RecordPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                  COLORADJUSTMENT* pca, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  if (!psoSrc || !pptfx || !prcl) return FALSE;
  CDGrxDevice* device = DeviceOf(psoTrg);
  CDDisplayListWriter& list = device->m_DisplayList;
  if (psoSrc->iBitmapFormat != BMF_1BPP) AddRaster(device, RectArea(*prcl));
  DWORD source = 0, mask = 0, clip = 0;
  if (!list.AddBitmap(psoSrc, psoTrg, pxlo, &source)) return FALSE;
  // The mask is added without a target surface or colour translation.
  if (psoMsk && !list.AddBitmap(psoMsk, nullptr, nullptr, &mask)) return FALSE;
  if (!list.ResolveClip(pco, &clip)) return FALSE;
  CDDisplayRecord r(DLR_PLGBLT);
  r.Put32(source);
  r.Put32(clip);
  r.PutRect(*prcl);
  // Three corners define the parallelogram; the fourth follows from them.
  r.PutBytes(pptfx, 3 * sizeof(POINTFIX));
  // The mode is stored as given, without RecordedMode, so HALFTONE stays 4. With a mask (0x40) and
  // an adjustment (0x80) the byte is 0xC4.
  r.Put8(static_cast<BYTE>((iMode & 0x3F) | (psoMsk ? 0x40 : 0) | (pca ? 0x80 : 0)));
  if (psoMsk) {
    r.Put32(mask);
    r.PutPoint(Origin(pptl));
  }
  if (pca) r.PutBytes(pca, sizeof(COLORADJUSTMENT));
  return r.Write(device);
}

// TransparentBlt and AlphaBlend share their form: source, clip, the two
// rectangles, then four bytes of their own.
BOOL RecordSourceBlend(BYTE type, SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                       RECTL* prclSrc, DWORD last) {
  // The two calls differ only in the record type and in last, which is stored uninterpreted; a
  // reader needs the type to know what it holds.
  if (!psoSrc || !prclDest || !prclSrc) return FALSE;
  CDGrxDevice* device = DeviceOf(psoDest);
  CDDisplayListWriter& list = device->m_DisplayList;
  if (psoSrc->iBitmapFormat != BMF_1BPP) AddRaster(device, RectArea(*prclSrc));
  DWORD source = 0, clip = 0;
  if (!list.AddBitmap(psoSrc, psoDest, pxlo, &source)) return FALSE;
  if (!list.ResolveClip(pco, &clip)) return FALSE;
  CDDisplayRecord r(type);
  r.Put32(source);
  r.Put32(clip);
  r.PutRect(*prclSrc);
  r.PutRect(*prclDest);
  r.Put32(last);
  return r.Write(device);
}

BOOL RecordGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh,
                        POINTL* pptlDitherOrg, ULONG ulMode) {
  // A null array is accepted only with a count of zero. The mode limit matters for the mesh size
  // below, which knows just triangles and rectangles.
  if ((nVertex && !pVertex) || (nMesh && !pMesh) || ulMode > GRADIENT_FILL_TRIANGLE) return FALSE;
  CDGrxDevice* device = DeviceOf(psoDest);
  DWORD clip = 0;
  if (!device->m_DisplayList.ResolveClip(pco, &clip)) return FALSE;
  CDDisplayRecord r(DLR_GRADIENTFILL);
  r.Put32(clip);
  r.PutPoint(Origin(pptlDitherOrg));
  r.Put32(nVertex);
  r.PutBytes(pVertex, nVertex * sizeof(TRIVERTEX));
  r.Put8(static_cast<BYTE>(ulMode));
  r.Put32(nMesh);
  // A triangle has three vertex indexes and a rectangle two, so two mesh entries take 24 or 16
  // bytes.
  r.PutBytes(pMesh, nMesh * (ulMode == GRADIENT_FILL_TRIANGLE ? sizeof(GRADIENT_TRIANGLE) : sizeof(GRADIENT_RECT)));
  return r.Write(device);
}

// ---------------------------------------------------------------- text

BOOL RecordTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                   BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque) {
  if (!pstro || !pfo) return FALSE;
  CDGrxDevice* device = DeviceOf(pso);
  CDDisplayListWriter& list = device->m_DisplayList;
  // A clip rectangle that holds the whole text is no clip.
  if (pco && pco->iDComplexity == DC_RECT) {
    const RECTL& c = pco->rclBounds;
    const RECTL& b = pstro->rclBkGround;
    // Equal edges count as holding the text. The clip is dropped before it is resolved, so no clip
    // object is added for it.
    if (c.left <= b.left && c.top <= b.top && c.right >= b.right && c.bottom >= b.bottom) pco = nullptr;
  }
  DWORD fore = kNoColor, opaque = kNoColor, clip = 0;
  if (pboFore && !list.ResolveBrush(pboFore, &fore)) return FALSE;
  if (pboOpaque && !list.ResolveBrush(pboOpaque, &opaque)) return FALSE;
  if (!list.ResolveClip(pco, &clip)) return FALSE;
  const ULONG extras = ExtraCount(prclExtra);
  const ULONG n = pstro->cGlyphs;
  bool allocated = false;
  // Fetched after the early returns for brushes and clip; from here on, failures have to reach the
  // release at the end.
  GLYPHPOS* positions = GlyphPositions(pstro, &allocated);
  if (!positions) return FALSE;
  IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  BOOL ok = FALSE;
  // These texts are recorded as references to single glyphs; the others as characters together
  // with a font.
  if ((pstro->flAccel & (SO_GLYPHINDEX_TEXTOUT | SO_ESC_NOT_ORIENT)) || (ifi && (ifi->fsType & 4))) {
    // One reference per glyph, and one spare so that an empty text does not ask for zero bytes.
    DWORD* refs = static_cast<DWORD*>(GrxAlloc(n * 4 + 4));
    if (refs && list.AddGlyphRun(pstro, pfo, refs)) {
      CDDisplayRecord r(DLR_GLYPHTEXT);
      r.Put32(clip);
      r.Put32(fore);
      r.Put32(opaque);
      r.Put32(n);
      r.Put8(prclOpaque ? 1 : 0);
      r.Put32(extras);
      r.PutBytes(refs, n * 4);
      // Position i belongs to reference i, so both arrays must keep the order of the string.
      for (ULONG i = 0; i < n; ++i) r.PutPoint(positions[i].ptl);
      if (extras) r.PutBytes(prclExtra, extras * sizeof(RECTL));
      if (prclOpaque) r.PutRect(*prclOpaque);
      ok = r.Write(device);
    }
    GrxFree(refs);
  } else {
    DWORD font = 0;
    if (list.ResolveFont(pfo, pstro, &font)) {
      // Starts as the identity, so a font without a transform object has no matrix recorded.
      FLOATOBJ_XFORM xf = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
      XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
      if (pxo) XFORMOBJ_iGetFloatObjXform(pxo, &xf);
      // Carried unless the font is only rotated and scaled.
      const bool transform = TruncSign(xf.eM11) != TruncSign(xf.eM22) || TruncSign(xf.eM12) != -TruncSign(xf.eM21) ||
                             xf.eDx != 0.0f || xf.eDy != 0.0f || (xf.eM11 == 0.0f && xf.eM12 == 0.0f);
      CDDisplayRecord r(DLR_TEXT);
      r.Put32(fore);
      r.Put32(opaque);
      r.Put32(font);
      r.Put32(clip);
      // Bit 1 announces the matrix and bit 2 the opaque rectangle; both together give 3.
      r.Put8(static_cast<BYTE>((transform ? 1 : 0) | (prclOpaque ? 2 : 0)));
      r.Put32(extras);
      // The opaque rectangle comes before the extra rectangles here, but after them in a glyph
      // text record.
      if (prclOpaque) r.PutRect(*prclOpaque);
      if (transform) r.PutBytes(&xf, sizeof(xf));
      if (extras) r.PutBytes(prclExtra, extras * sizeof(RECTL));
      CDDisplayRecord run(DLR_GLYPHRUN);
      run.Put32(n);
      if (pstro->pwszOrg) {
        run.PutBytes(pstro->pwszOrg, n * sizeof(WCHAR));
      } else {
        // Zeros stand in for missing characters, so the positions begin at the same offset, 2 * n
        // bytes further on.
        for (ULONG i = 0; i < n; ++i) run.Put16(0);
      }
      for (ULONG i = 0; i < n; ++i) run.PutPoint(positions[i].ptl);
      r.PutNested(run);
      ok = r.Write(device);
    }
  }
  // Frees only the array made here, not the one owned by the string object.
  if (allocated) GrxFree(positions);
  return ok;
}

// ---------------------------------------------------------------- copy bits

// Whether a 24-bit source shows three different colours along its diagonal.
bool DiagonalShowsColour(SURFOBJ* pso) {
  const LONG cx = pso->sizlBitmap.cx, cy = pso->sizlBitmap.cy;
  // Fewer than three rows leave the loop below nothing to sample; fewer than three columns have
  // the same effect there.
  if (cy < 3 || !pso->pvBits) return false;
  // Three bytes per pixel with rows padded to four: 5 pixels take 15 bytes and a stride of 16.
  const DWORD stride = (static_cast<DWORD>(cx) * 3 + 3) & ~3u;
  const BYTE* bits = static_cast<const BYTE*>(pso->pvBits);
  DWORD known[2];
  int count = 0;
  // Stops two short of the smaller side: a 10 by 6 bitmap is sampled at (0,0) to (3,3).
  for (LONG i = 0; i < cx - 2 && i < cy - 2; ++i) {
    const BYTE* p = bits + i * stride + i * 3;
    const DWORD c = p[0] | p[1] << 8 | p[2] << 16;
    // The tests on count keep unset entries of known from being read. For white, white, black, red
    // the array fills with white and black, and red is the third colour that returns true.
    if (count > 0 && c == known[0]) continue;
    if (count > 1 && c == known[1]) continue;
    if (count == 2) return true;
    known[count++] = c;
  }
  return false;
}

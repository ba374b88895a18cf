// The engine stand-in's object services that a driver calls on clips,
// brushes, translations, transforms, fonts, paths and strings; the table of
// live objects; and the host's factories of those objects for drawing calls.
#include "platform/engine/engine_objects.h"

#include <algorithm>

namespace engine {

// Guards g_Objects. It is not recursive, so code that holds it must not call Forget or Known.
std::mutex g_Lock;
// Owns every live engine object under the address that drivers and callers hold. The services cast
// that address straight back to the full type, so the interface structure has to sit at the start
// of its owner. The deleter is stored with the pointer because the table itself knows only void*.
std::map<void*, std::unique_ptr<void, void (*)(void*)>> g_Objects;

void Forget(void* object) {
  // Declared outside the locked block so that the object is destroyed after the lock is released.
  // A destructor that reaches the table again would otherwise deadlock.
  std::unique_ptr<void, void (*)(void*)> doomed(nullptr, [](void*) {});
  {
    std::lock_guard<std::mutex> lock(g_Lock);
    auto it = g_Objects.find(object);
    if (it == g_Objects.end()) return;
    doomed = std::move(it->second);
    g_Objects.erase(it);
  }
}

// Tells whether the object is live at this moment. The lock is gone on return, so the answer does
// not keep the object alive for the caller.
bool Known(void* object) {
  std::lock_guard<std::mutex> lock(g_Lock);
  return g_Objects.count(object) != 0;
}

}  // namespace engine

using namespace engine;

// ---------------------------------------------------------------- object services

extern "C" {

// Rewinds the clip and answers the number of its rectangles. The unnamed parameters have no
// effect: the rectangles come in stored order, and the count is not limited.
ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL, ULONG, ULONG, ULONG) {
  if (!pco || !Known(pco)) return 0xFFFFFFFF;
  auto* c = reinterpret_cast<Clip*>(pco);
  c->next = 0;
  return static_cast<ULONG>(c->rects.size());
}

BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  auto* c = reinterpret_cast<Clip*>(pco);
  auto* er = reinterpret_cast<ENUMRECTS*>(pul);
  if (!pco || !pul || cj < sizeof(ULONG)) return FALSE;
  // The buffer holds a count followed by rectangles, so 68 bytes have room for (68 - 4) / 16 = 4.
  ULONG room = (cj - sizeof(ULONG)) / sizeof(RECTL);
  ULONG n = 0;
  while (n < room && c->next < c->rects.size()) er->arcl[n++] = c->rects[c->next++];
  er->c = n;
  // TRUE means more rectangles wait. Six rectangles in batches of four give 4 with TRUE, then 2
  // with FALSE, so a caller has to use the batch that comes with FALSE too.
  return c->next < c->rects.size();
}

PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  if (!pbo || !Known(pbo)) return nullptr;
  auto* b = reinterpret_cast<Brush*>(pbo);
  // The brush owns this memory and it arrives zeroed. A second allocation replaces the contents
  // and may move them, which makes an earlier pointer stale.
  b->realization.assign(cj, 0);
  pbo->pvRbrush = b->realization.data();
  return pbo->pvRbrush;
}

PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  if (!pbo || !Known(pbo)) return nullptr;
  // A realized brush is answered from pvRbrush, so the driver is asked once and not for each
  // drawing call.
  if (pbo->pvRbrush) return pbo->pvRbrush;
  auto* b = reinterpret_cast<Brush*>(pbo);
  // The target surface leads to the device whose driver realizes the brush. Without a target or
  // its device there is nobody to ask.
  if (!b->target || !b->target->hdev) return nullptr;
  using Realize = BOOL(APIENTRY*)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
  auto realize = Entry<Realize>(DeviceOfHdev(b->target->hdev), INDEX_DrvRealizeBrush);
  if (!realize || !realize(pbo, b->target, b->pattern, nullptr, b->xlate, b->hatch)) return nullptr;
  // Read again because the driver is expected to have called BRUSHOBJ_pvAllocRbrush inside
  // DrvRealizeBrush, which sets this field. It is still null if the driver succeeded without
  // allocating.
  return pbo->pvRbrush;
}

ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) { return pbo ? pbo->iSolidColor : 0xFFFFFFFF; }

ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  if (!pxlo || !Known(pxlo) || iPal != XO_DESTPALETTE) return 0;
  auto* x = reinterpret_cast<Xlate*>(pxlo);
  // Answers at most cPal, even when pPal is null and nothing is copied.
  ULONG n = std::min<ULONG>(cPal, static_cast<ULONG>(x->dest.size()));
  if (pPal) std::copy(x->dest.begin(), x->dest.begin() + n, pPal);
  return n;
}

ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  if (!pxlo || !Known(pxlo)) return iColor;
  auto* x = reinterpret_cast<Xlate*>(pxlo);
  // A colour beyond the vector passes through unchanged, as every colour does for an empty vector.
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
  // Only the matrix decides; the translation is not looked at. Exact comparison works for fonts of
  // HostCreateFont, which stores exactly 1 and 0.
  return (x->fx.eM11 == 1.0f && x->fx.eM22 == 1.0f && x->fx.eM12 == 0.0f && x->fx.eM21 == 0.0f) ? GX_IDENTITY
                                                                                               : GX_GENERAL;
}

ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  if (!pxo) return DDI_ERROR;
  auto* x = reinterpret_cast<Xform*>(pxo);
  static_assert(sizeof(XFORML) == sizeof(FLOATOBJ_XFORM));
  // Copies the bytes as they are, which relies on both structures having the same layout; the
  // assertion checks the size.
  if (pxform) memcpy(pxform, &x->fx, sizeof(*pxform));
  return GX_GENERAL;
}

IFIMETRICS* APIENTRY FONTOBJ_pifi(FONTOBJ* pfo) {
  if (!pfo || !Known(pfo)) return nullptr;
  // Points into the font's own buffer, so it is valid until the font is freed.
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
  // Reached for an empty path or after the last batch; the caller gets a defined, empty result.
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
  // As with clips, the last batch comes together with FALSE. The points stay in the path's storage
  // and are not copied for the caller.
  return p->next < p->batches.size();
}

VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
  auto* p = reinterpret_cast<Path*>(ppo);
  RECTFX r = {0, 0, 0, 0};
  bool first = true;
  for (auto& b : p->batches) {
    for (auto& pt : b.points) {
      // The first point sets the rectangle. Starting from the zeros would stretch the bounds of a
      // distant path to (0, 0); those zeros remain only for a path without points.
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

ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  // One glyph a call, because the font has a single slot for the result. The next call overwrites
  // what this one returned.
  if (!pfo || !Known(pfo) || cGlyph != 1 || !phg || !ppvGlyph) return 0;
  auto* f = reinterpret_cast<Font*>(pfo);
  // A FIXED lists its fraction first, so {0, 1} is 1.0 and this is the identity matrix.
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS gm = {};
  // Glyph handles are the glyph indices that HostCreateString stored, hence GGO_GLYPH_INDEX in the
  // calls below.
  const UINT index = static_cast<UINT>(*phg);
  ZeroMemory(&f->glyph, sizeof(f->glyph));
  f->glyph.hg = *phg;
  if (iMode == FO_GLYPHBITS) {
    // The first call only asks for the size. Zero is a glyph without ink, such as a space, and is
    // not a failure.
    DWORD cb = GetGlyphOutlineW(f->dc, index, GGO_BITMAP | GGO_GLYPH_INDEX, &gm, 0, nullptr, &identity);
    if (cb == GDI_ERROR) return 0;
    std::vector<BYTE> dib(cb ? cb : 4);
    if (cb && GetGlyphOutlineW(f->dc, index, GGO_BITMAP | GGO_GLYPH_INDEX, &gm, cb, dib.data(), &identity) == GDI_ERROR)
      return 0;
    // A blank glyph gets a size of 0 by 0 whatever its metrics report, so no rows are copied.
    LONG cx = cb ? static_cast<LONG>(gm.gmBlackBoxX) : 0, cy = cb ? static_cast<LONG>(gm.gmBlackBoxY) : 0;
    // GDI pads rows to four bytes while GLYPHBITS packs them to single bytes: a glyph 10 pixels
    // wide has source rows of 4 bytes and result rows of 2.
    const LONG source = ((cx + 31) / 32) * 4, row = (cx + 7) / 8;
    f->glyphBits.assign(offsetof(GLYPHBITS, aj) + row * cy + 4, 0);
    auto* gb = reinterpret_cast<GLYPHBITS*>(f->glyphBits.data());
    // GDI measures y upwards from the baseline and the driver interface downwards, so an origin 12
    // above becomes -12.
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
      // Goes from 16.16 to 28.4 fixed point: 3.5 is 0x38000, shifted right by 12 it is 56, or 3.5
      // * 16. The y values are negated because outlines also have y pointing up.
      LONG value = (static_cast<LONG>(v.value) << 16 | v.fract) >> 12;
      return negate ? -value : value;
    };
    DWORD at = 0;
    // Each polygon header gives in cb the length of itself and its curves, which leads to the next
    // contour. A blank glyph has cb 0 and leaves an empty path.
    while (at + sizeof(TTPOLYGONHEADER) <= cb) {
      auto* header = reinterpret_cast<TTPOLYGONHEADER*>(outline.data() + at);
      Path::Batch batch;
      batch.flags = PD_BEGINSUBPATH;
      batch.points.push_back({fix(header->pfxStart.x, false), fix(header->pfxStart.y, true)});
      DWORD curve = at + sizeof(TTPOLYGONHEADER);
      while (curve < at + header->cb) {
        auto* c = reinterpret_cast<TTPOLYCURVE*>(outline.data() + curve);
        for (WORD i = 0; i < c->cpfx; ++i) batch.points.push_back({fix(c->apfx[i].x, false), fix(c->apfx[i].y, true)});
        // A record is two WORDs and then its own number of points: three points take 4 + 3 * 8 =
        // 28 bytes. The structure's sizeof would count just one point.
        curve += sizeof(WORD) * 2 + sizeof(POINTFX) * c->cpfx;
      }
      // Each contour is exactly one batch, so it opens, ends and closes its subpath by itself.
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
  // With positions the whole string comes at once and the enumeration state is not used.
  if (pstro->pgp) {
    *pc = pstro->cGlyphs;
    *ppgpos = pstro->pgp;
    return FALSE;
  }
  // Without positions the glyphs come in batches of at most four.
  size_t n = std::min<size_t>(4, s->glyphs.size() - s->next);
  *pc = static_cast<ULONG>(n);
  *ppgpos = s->glyphs.data() + s->next;
  // Ten glyphs come as 4, 4 and 2, and the last two arrive with FALSE. STROBJ_vEnumStart starts
  // over.
  s->next += n;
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
    // The bounds start from the first rectangle and grow to the union: (0, 0, 10, 10) and (20, 5,
    // 30, 40) give (0, 0, 30, 40).
    c->co.rclBounds = rects[0];
    for (auto& r : c->rects) {
      c->co.rclBounds.left = std::min(c->co.rclBounds.left, r.left);
      c->co.rclBounds.top = std::min(c->co.rclBounds.top, r.top);
      c->co.rclBounds.right = std::max(c->co.rclBounds.right, r.right);
      c->co.rclBounds.bottom = std::max(c->co.rclBounds.bottom, r.bottom);
    }
  }
  // Keep enters the object in the table, which owns it from here until HostFreeObject.
  return &Keep(c)->co;
}

HOST_API BRUSHOBJ* HostCreateSolidBrush(ULONG color) {
  auto* b = new Brush();
  b->bo.iSolidColor = color;
  return &Keep(b)->bo;
}

HOST_API BRUSHOBJ* HostCreateBrush(ULONG iHatch, SURFOBJ* pattern, XLATEOBJ* xlate, SURFOBJ* target) {
  auto* b = new Brush();
  // Marks the brush as not solid, so a driver asks for its realization instead of using a colour.
  b->bo.iSolidColor = 0xFFFFFFFF;
  b->hatch = iHatch;
  // Pattern, translation and target are kept as bare pointers. They have to outlive the brush,
  // because it may be realized only when a driver first asks.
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
  // Points into the object's own copy, so it is set after the copy is made and the vector must not
  // grow later.
  x->xo.pulXlate = x->vector.empty() ? nullptr : x->vector.data();
  return &Keep(x)->xo;
}

HOST_API FONTOBJ* HostCreateFont(const LOGFONTW* logfont, FLONG flFontType, FLONG flInfo, ULONG iUniq) {
  auto* f = new Font();
  f->hfont = CreateFontIndirectW(logfont);
  f->dc = CreateCompatibleDC(nullptr);
  // The font stays selected in its own device context, from which the metrics, glyph indices,
  // widths and outlines are all taken later.
  SelectObject(f->dc, f->hfont);
  f->fo.iUniq = iUniq;
  f->fo.flFontType = flFontType | FO_TYPE_TRUETYPE;
  TEXTMETRICW tm = {};
  GetTextMetricsW(f->dc, &tm);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(f->dc, LF_FACESIZE, face);
  // IFIMETRICS, then the family name, then the simulations.
  const size_t nameOffset = (sizeof(IFIMETRICS) + 7) & ~size_t(7);
  const size_t nameBytes = (wcslen(face) + 1) * sizeof(wchar_t);
  // Rounds up to a multiple of 8 so the structures behind the name are aligned: a name ending at
  // byte 212 puts the simulations at 216.
  const size_t simOffset = (nameOffset + nameBytes + 7) & ~size_t(7);
  const size_t diff = (sizeof(FONTDIFF) + 7) & ~size_t(7);
  const size_t simBytes = ((sizeof(FONTSIM) + 7) & ~size_t(7)) + 3 * diff;
  // The full size is allocated before any pointer into the block is taken, since growing it would
  // move the block.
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
  // The em height is in pixels at the selected size, not in the font's design units.
  ifi->fwdUnitsPerEm = static_cast<FWORD>(tm.tmHeight - tm.tmInternalLeading);
  ifi->fwdAveCharWidth = static_cast<FWORD>(tm.tmAveCharWidth);
  ifi->fwdMaxCharInc = static_cast<FWORD>(tm.tmMaxCharWidth);
  ifi->dpFontSim = static_cast<PTRDIFF>(simOffset);
  auto* sim = reinterpret_cast<FONTSIM*>(f->ifi.data() + simOffset);
  // Offsets inside FONTSIM count from FONTSIM itself, whereas dpFontSim counts from the start of
  // IFIMETRICS.
  const PTRDIFF first = static_cast<PTRDIFF>((sizeof(FONTSIM) + 7) & ~size_t(7));
  sim->dpBold = first;
  sim->dpItalic = first + static_cast<PTRDIFF>(diff);
  sim->dpBoldItalic = first + 2 * static_cast<PTRDIFF>(diff);
  for (int i = 0; i < 3; ++i) {
    auto* d = reinterpret_cast<FONTDIFF*>(f->ifi.data() + simOffset + first + i * diff);
    // The entries are bold, italic and bold italic in that order, so only entry 1 is not bold and
    // only entry 0 is not italic.
    const bool bold = i != 1;
    d->usWinWeight = static_cast<USHORT>(bold ? 700 : tm.tmWeight);
    d->fwdAveCharWidth = static_cast<FWORD>(tm.tmAveCharWidth + (bold ? 1 : 0));
    d->fsSelection = static_cast<USHORT>((bold ? FM_SEL_BOLD : 0) | (i ? FM_SEL_ITALIC : 0));
  }
  f->xform.fx = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  return &Keep(f)->fo;
}

HOST_API STROBJ* HostCreateString(FONTOBJ* font, const wchar_t* text, POINTL origin, FLONG flAccel, BOOL positions) {
  // The font must be live, as the text is measured in its device context.
  if (!font || !Known(font) || !text) return nullptr;
  auto* f = reinterpret_cast<Font*>(font);
  auto* s = new String();
  s->text = text;
  std::vector<WORD> indices(s->text.size());
  // Gives one index for each UTF-16 unit, so the glyph count equals the text length.
  GetGlyphIndicesW(f->dc, s->text.c_str(), static_cast<int>(s->text.size()), indices.data(), 0);
  LONG x = origin.x;
  TEXTMETRICW tm = {};
  GetTextMetricsW(f->dc, &tm);
  for (WORD index : indices) {
    GLYPHPOS g = {};
    g.hg = index;
    // The pen position is stored before the advance. Widths of A 1, B 8 and C 1 move the next
    // glyph by 10, and A or C may be negative where glyphs overlap.
    g.ptl = {x, origin.y};
    ABC abc = {};
    if (GetCharABCWidthsI(f->dc, index, 1, nullptr, &abc))
      x += abc.abcA + static_cast<LONG>(abc.abcB) + abc.abcC;
    else
      x += tm.tmAveCharWidth;
    s->glyphs.push_back(g);
  }
  s->so.cGlyphs = static_cast<ULONG>(s->glyphs.size());
  s->so.flAccel = flAccel;
  // Spans from the origin to the final pen position: a baseline at 100 with ascent 12 and descent
  // 3 gives 88 to 103.
  s->so.rclBkGround = {origin.x, origin.y - tm.tmAscent, x, origin.y + tm.tmDescent};
  // Taken after the last push_back, which could have moved the glyphs. They are kept without
  // positions too, for STROBJ_bEnum to hand out.
  s->so.pgp = positions ? s->glyphs.data() : nullptr;
  // Refers to the string's own copy, so the caller's text may go once this returns.
  s->so.pwszOrg = const_cast<LPWSTR>(s->text.c_str());
  return &Keep(s)->so;
}

HOST_API SURFOBJ* HostCreateBitmap(LONG cx, LONG cy, ULONG format, BOOL topDown) {
  HBITMAP bitmap = EngCreateBitmap({cx, cy}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr);
  return bitmap ? EngLockSurface(reinterpret_cast<HSURF>(bitmap)) : nullptr;
}

HOST_API ULONG HostPaletteColors(HPALETTE palette, ULONG* mode, ULONG* colors, ULONG max) {
  if (!palette || !Known(palette)) return 0;
  auto* p = reinterpret_cast<Palette*>(palette);
  if (mode) *mode = p->mode;
  ULONG n = std::min<ULONG>(max, static_cast<ULONG>(p->colors.size()));
  if (colors) std::copy(p->colors.begin(), p->colors.begin() + n, colors);
  // Answers the full number of colours even when max lets fewer be copied.
  return static_cast<ULONG>(p->colors.size());
}

HOST_API void HostFreeObject(void* object) {
  // Null, or an address not in the table, is ignored.
  Forget(object);
}

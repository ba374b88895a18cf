// The objects that drawing records refer to by id: clips (with their cache),
// bitmaps and brushes (the realization the engine keeps for a brush, and its
// records, written again in each document that uses it).
#include "graphics/display_list.h"

#include "graphics/device.h"
#include "graphics/grx_runtime.h"

// ---------------------------------------------------------------- clips

namespace {

struct ClipStream {
  CLIPOBJ* pco;
  BYTE* buffer;
  DWORD cbBuffer;
};

// Enumerates the clip again and writes its rectangles as they come.
BOOL StreamClipRects(CDGrxDevice* device, void* context) {
  auto* s = static_cast<ClipStream*>(context);
  auto* er = reinterpret_cast<ENUMRECTS*>(s->buffer);
  CLIPOBJ_cEnumStart(s->pco, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(s->pco, s->cbBuffer, reinterpret_cast<ULONG*>(er));
    if (er->c && !device->WriteSpool(er->arcl, er->c * sizeof(RECTL))) return FALSE;
  } while (more);
  return TRUE;
}

void Widen(RECTL* bounds, const RECTL& r) {
  if (r.left < bounds->left) bounds->left = r.left;
  if (r.top < bounds->top) bounds->top = r.top;
  if (r.right > bounds->right) bounds->right = r.right;
  if (r.bottom > bounds->bottom) bounds->bottom = r.bottom;
}

}  // namespace

BOOL CDDisplayListWriter::WriteClip(CLIPOBJ* pco, DWORD* id) {
  CDDisplayRecord r(DLR_CLIP);
  RECTL bounds = pco->rclBounds;
  if (pco->iDComplexity != DC_COMPLEX) {
    DWORD objectId;
    if (!AddObject(&objectId)) return FALSE;
    r.Put32(objectId);
    r.Put32(32);
    r.Put32(1);
    r.Put32(1);
    r.Put32(0);
    r.PutRect(bounds);
    if (!r.Write(m_pDevice)) return FALSE;
    *id = objectId;
    return TRUE;
  }
  // The largest enumeration buffer that can be had, from 1 MB down to 32 bytes.
  DWORD cbBuffer = 1048576;
  BYTE* buffer = nullptr;
  for (;;) {
    buffer = static_cast<BYTE*>(GrxAlloc(cbBuffer));
    if (buffer || cbBuffer <= 32) break;
    cbBuffer /= 2;
  }
  if (!buffer) return FALSE;
  auto* er = reinterpret_cast<ENUMRECTS*>(buffer);
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  DWORD count = 0;
  BOOL more = CLIPOBJ_bEnum(pco, cbBuffer, reinterpret_cast<ULONG*>(er));
  const bool whole = !more;
  for (;;) {
    for (ULONG i = 0; i < er->c; ++i) Widen(&bounds, er->arcl[i]);
    count += er->c;
    if (!more) break;
    more = CLIPOBJ_bEnum(pco, cbBuffer, reinterpret_cast<ULONG*>(er));
  }
  ClipStream stream = {pco, buffer, cbBuffer};
  DWORD objectId;
  BOOL ok = AddObject(&objectId);
  if (ok) {
    r.Put32(objectId);
    r.Put32(32);
    r.Put32(1);
    r.Put32(count);
    r.Put32(count * sizeof(RECTL));
    r.PutRect(bounds);
    if (whole) {
      if (count) r.AddTail(er->arcl, count * sizeof(RECTL));
    } else {
      r.SetStream(count * sizeof(RECTL), StreamClipRects, &stream);
    }
    ok = r.Write(m_pDevice);
  }
  GrxFree(buffer);
  if (ok) *id = objectId;
  return ok;
}

BOOL CDDisplayListWriter::ResolveClip(CLIPOBJ* pco, DWORD* id) {
  *id = 0;
  if (!pco || pco->iDComplexity == DC_TRIVIAL) return TRUE;
  RECTL key = {0, 0, 0, 0};
  if (pco->iDComplexity == DC_RECT) key = pco->rclBounds;
  auto* entries = reinterpret_cast<ClipCacheEntry*>(m_ClipCache.data);
  DWORD count = ClipCacheCount();
  if (pco->iUniq != 0) {
    for (DWORD i = count; i-- > 0;) {
      const ClipCacheEntry& e = entries[i];
      if (e.iUniq == pco->iUniq && e.key.left == key.left && e.key.top == key.top && e.key.right == key.right &&
          e.key.bottom == key.bottom) {
        *id = e.id;
        return TRUE;
      }
    }
  }
  if (!WriteClip(pco, id)) return FALSE;
  if (pco->iUniq == 0) return TRUE;
  if (count >= m_ClipCapacity) {
    // Full: the older half goes.
    DWORD drop = (count + 1) / 2;
    GrxCopy(entries, entries + drop, (count - drop) * sizeof(ClipCacheEntry));
    m_ClipCache.cbUsed = (count - drop) * sizeof(ClipCacheEntry);
  }
  ClipCacheEntry entry = {pco->iUniq, *id, key};
  // A cache that cannot grow only costs repeated clip records.
  m_ClipCache.Append(&entry, sizeof(entry), 4096);
  return TRUE;
}

// ---------------------------------------------------------------- bitmaps

namespace {

const BYTE kFormatBits[11] = {0, 1, 4, 8, 16, 24, 32, 4, 8, 24, 24};
const BYTE kFormatCompression[11] = {0, 0, 0, 0, 3, 0, 3, 2, 1, 4, 5};

DWORD TargetBits(SURFOBJ* target) {
  if (!target) return 0;
  if (target->iBitmapFormat == BMF_1BPP) return 1;
  if (target->iBitmapFormat == BMF_8BPP) return 8;
  if (target->iBitmapFormat == BMF_24BPP) return 24;
  return 0;
}

struct MonoRows {
  SURFOBJ* pso;
  DWORD cbRow;
};

// A 1-bpp bitmap without palette goes out in rows of 16-bit alignment, top
// row first, gathered in pieces of at most 32 KB.
BOOL StreamMonoRows(CDGrxDevice* device, void* context) {
  auto* m = static_cast<MonoRows*>(context);
  const DWORD piece = 32768;
  DWORD rowsPerPiece = piece / m->cbRow;
  if (rowsPerPiece == 0) rowsPerPiece = 1;
  BYTE* buffer = static_cast<BYTE*>(GrxAlloc(rowsPerPiece * m->cbRow));
  if (!buffer) return FALSE;
  const LONG cy = m->pso->sizlBitmap.cy;
  const DWORD cbSource = (static_cast<DWORD>(m->pso->sizlBitmap.cx) + 7) / 8;
  const DWORD cbCopy = cbSource < m->cbRow ? cbSource : m->cbRow;
  BOOL ok = TRUE;
  LONG y = 0;
  while (ok && y < cy) {
    DWORD rows = 0;
    for (; rows < rowsPerPiece && y < cy; ++rows, ++y) {
      const BYTE* source = static_cast<const BYTE*>(m->pso->pvScan0) + static_cast<LONG_PTR>(y) * m->pso->lDelta;
      BYTE* row = buffer + rows * m->cbRow;
      GrxZero(row, m->cbRow);
      GrxCopy(row, source, cbCopy);
    }
    ok = device->WriteSpool(buffer, rows * m->cbRow);
  }
  GrxFree(buffer);
  return ok;
}

}  // namespace

// Builds the DLR_BITMAP record of a surface, less its object id. With
// copyBits the bits are placed in the body, so that the record can be kept.
static BOOL BuildBitmap(CDGrxDevice* device, SURFOBJ* pso, SURFOBJ* target, XLATEOBJ* pxlo, CDDisplayRecord* r,
                        MonoRows* rows, bool copyBits) {
  if (!pso || pso->iBitmapFormat < 1 || pso->iBitmapFormat > 10) return FALSE;
  const BYTE bpp = kFormatBits[pso->iBitmapFormat];
  const BYTE compression = kFormatCompression[pso->iBitmapFormat];
  DWORD paletteCount = (pxlo && bpp != 24) ? pxlo->cEntries : 0;
  if (paletteCount > 256) return FALSE;
  const bool monoWithoutPalette = bpp == 1 && paletteCount == 0;
  LONG height = pso->sizlBitmap.cy;
  if ((compression == 0 || compression == 3) && (pso->fjBitmap & BMF_TOPDOWN) && !monoWithoutPalette)
    height = -height;

  ULONG colors[256];
  if (paletteCount) {
    const DWORD targetBits = TargetBits(target);
    ULONG* vector = XLATEOBJ_piVector(pxlo);
    if ((pxlo->flXlate & XO_TABLE) && (targetBits == 1 || targetBits == 8)) {
      ULONG destination[256];
      const ULONG n = targetBits == 1 ? 2 : 256;
      if (!vector || XLATEOBJ_cGetPalette(pxlo, XO_DESTPALETTE, n, destination) == 0) return FALSE;
      for (DWORD i = 0; i < paletteCount; ++i) colors[i] = vector[i] < n ? destination[vector[i]] : 0;
    } else if ((pxlo->flXlate & XO_TRIVIAL) || targetBits == 24) {
      for (DWORD i = 0; i < paletteCount; ++i) {
        ULONG entry = vector ? vector[i] : i;
        colors[i] = targetBits == 24 ? entry : entry * 0x010101;
      }
    } else {
      return FALSE;
    }
    if (paletteCount > 2 || (colors[0] != 0 && colors[0] < 0xFFFFFF) ||
        (paletteCount > 1 && colors[1] != 0 && colors[1] < 0xFFFFFF))
      device->m_ColorFlags &= ~kColorBlackWhiteOnly;
  } else if (bpp != 1) {
    device->m_ColorFlags &= ~kColorBlackWhiteOnly;
  }

  r->Put8(bpp);
  r->Put8(compression);
  r->Put32(static_cast<DWORD>(height));
  r->Put32(static_cast<DWORD>(pso->sizlBitmap.cx));
  r->Put16(static_cast<WORD>(paletteCount));
  if (paletteCount) r->PutBytes(colors, paletteCount * 4);
  if (monoWithoutPalette) {
    rows->pso = pso;
    rows->cbRow = ((static_cast<DWORD>(pso->sizlBitmap.cx) + 15) / 16) * 2;
    const DWORD cb = rows->cbRow * static_cast<DWORD>(pso->sizlBitmap.cy);
    if (copyBits) {
      for (LONG y = 0; y < pso->sizlBitmap.cy; ++y) {
        BYTE row[8192];
        if (rows->cbRow > sizeof(row)) return FALSE;
        GrxZero(row, rows->cbRow);
        const DWORD cbSource = (static_cast<DWORD>(pso->sizlBitmap.cx) + 7) / 8;
        GrxCopy(row, static_cast<const BYTE*>(pso->pvScan0) + static_cast<LONG_PTR>(y) * pso->lDelta,
                cbSource < rows->cbRow ? cbSource : rows->cbRow);
        r->PutBytes(row, rows->cbRow);
      }
    } else {
      r->SetStream(cb, StreamMonoRows, rows);
    }
  } else if (pso->cjBits) {
    if (copyBits) {
      r->PutBytes(pso->pvBits, pso->cjBits);
    } else {
      r->AddTail(pso->pvBits, pso->cjBits);
    }
  }
  return TRUE;
}

BOOL CDDisplayListWriter::AddBitmap(SURFOBJ* pso, SURFOBJ* psoTarget, XLATEOBJ* pxlo, DWORD* id) {
  // The body is built behind a placeholder for the id, which is taken just
  // before the record is written.
  CDDisplayRecord r(DLR_BITMAP);
  r.Put32(0);
  MonoRows rows = {};
  if (!BuildBitmap(m_pDevice, pso, psoTarget, pxlo, &r, &rows, false)) return FALSE;
  DWORD objectId;
  if (!AddObject(&objectId)) return FALSE;
  if (r.BodySize() < 4) return FALSE;
  GrxCopy(const_cast<BYTE*>(r.Body()), &objectId, 4);
  if (!r.Write(m_pDevice)) return FALSE;
  *id = objectId;
  return TRUE;
}

// ---------------------------------------------------------------- brushes

// Beyond its 20 bytes, a realization keeps what a later document needs to
// write the brush again: the translated colour pair of a hatch and the body
// of the pattern's bitmap record. The pattern surface and the translation
// object handed to the realization live only for that call.
struct BrushKeep {
  DWORD colorA;
  DWORD colorB;
  DWORD cbBitmap;  // body of the pattern's DLR_BITMAP without its id; 0 for a hatch
};

BOOL CDDisplayListWriter::WriteBrush(BrushRealization* rb, SURFOBJ*) {
  auto* keep = reinterpret_cast<BrushKeep*>(rb + 1);
  DWORD pattern = rb->hatch;
  // A pattern brush realized for another surface kept no pattern to record.
  if (rb->hatch >= HS_DDI_MAX && !keep->cbBitmap) return FALSE;
  if (keep->cbBitmap) {
    CDDisplayRecord bitmap(DLR_BITMAP);
    DWORD bitmapId;
    if (!AddObject(&bitmapId)) return FALSE;
    bitmap.Put32(bitmapId);
    bitmap.PutBytes(keep + 1, keep->cbBitmap);
    if (!bitmap.Write(m_pDevice)) return FALSE;
    pattern = bitmapId;
  }
  DWORD a = keep->colorA, b = keep->colorB;
  if (b != kNoColor) {
    a = m_pDevice->MapColor(a);
    b = m_pDevice->MapColor(b);
  }
  CDDisplayRecord r(DLR_BRUSH);
  DWORD objectId;
  if (!AddObject(&objectId)) return FALSE;
  r.Put32(objectId);
  r.Put32(pattern);
  r.Put32(a);
  r.Put32(b);
  if (!r.Write(m_pDevice)) return FALSE;
  rb->id = objectId;
  rb->serial = m_pDevice->m_cDocuments;
  return TRUE;
}

BOOL CDDisplayListWriter::ResolveBrush(BRUSHOBJ* pbo, DWORD* value) {
  if (!pbo) return FALSE;
  if (pbo->iSolidColor != kNoColor) {
    *value = m_pDevice->MapColor(pbo->iSolidColor);
    return TRUE;
  }
  auto* rb = static_cast<BrushRealization*>(pbo->pvRbrush);
  if (!rb) rb = static_cast<BrushRealization*>(BRUSHOBJ_pvGetRbrush(pbo));
  if (!rb) return FALSE;
  if (rb->serial != m_pDevice->m_cDocuments) {
    SURFOBJ* target = m_pDevice->m_hsurf ? EngLockSurface(m_pDevice->m_hsurf) : nullptr;
    BOOL ok = WriteBrush(rb, target);
    if (target) EngUnlockSurface(target);
    if (!ok) return FALSE;
  }
  *value = rb->id;
  return TRUE;
}

// Realizes a brush for the device surface: keeps what the brush record
// needs and writes it. Called by the engine through DrvRealizeBrush.
BOOL GrxRealizeBrush(CDGrxDevice* device, BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, XLATEOBJ* pxlo,
                     ULONG iHatch) {
  const bool forDevice = psoTarget && psoTarget->dhsurf && psoTarget->dhsurf == reinterpret_cast<DHSURF>(device);
  const bool hatch = iHatch < HS_DDI_MAX;
  CDDisplayRecord bitmap(DLR_BITMAP);
  MonoRows rows = {};
  if (forDevice && !hatch && !BuildBitmap(device, psoPattern, psoTarget, pxlo, &bitmap, &rows, true)) return FALSE;
  const DWORD cbBitmap = (forDevice && !hatch) ? bitmap.BodySize() : 0;
  auto* rb = static_cast<BrushRealization*>(
      BRUSHOBJ_pvAllocRbrush(pbo, sizeof(BrushRealization) + sizeof(BrushKeep) + cbBitmap));
  if (!rb) return FALSE;
  auto* keep = reinterpret_cast<BrushKeep*>(rb + 1);
  rb->serial = kNoColor;
  rb->id = 0;
  rb->pattern = psoPattern;
  rb->xlate = pxlo;
  rb->hatch = iHatch;
  keep->colorA = kNoColor;
  keep->colorB = kNoColor;
  keep->cbBitmap = cbBitmap;
  ULONG* vector = pxlo ? XLATEOBJ_piVector(pxlo) : nullptr;
  if (hatch) {
    if (vector && pxlo->cEntries >= 2) {
      keep->colorA = vector[1];
      keep->colorB = vector[0];
    }
  } else {
    if (cbBitmap) GrxCopy(keep + 1, bitmap.Body(), cbBitmap);
    if (psoPattern && psoPattern->iBitmapFormat == BMF_1BPP && vector && pxlo->cEntries >= 2) {
      keep->colorA = vector[0];
      keep->colorB = vector[1];
    }
  }
  if (!forDevice) return TRUE;
  return device->m_DisplayList.WriteBrush(rb, psoTarget);
}

#include "graphics/display_list.h"

#include "graphics/device.h"
#include "graphics/grx_runtime.h"

// ---------------------------------------------------------------- buffers

void GrxBuffer::Free() {
  GrxFree(data);
  Init();
}

bool GrxBuffer::Reserve(DWORD cbMore, DWORD cbStep) {
  if (cbMore > 0x7FFFFFFF - cbUsed) return false;
  if (cbUsed + cbMore <= cbAlloc) return true;
  DWORD wanted = cbAlloc + (cbStep ? cbStep : 4096);
  if (wanted < cbUsed + cbMore) wanted = cbUsed + cbMore;
  BYTE* grown = static_cast<BYTE*>(GrxAlloc(wanted));
  if (!grown) return false;
  if (cbUsed) GrxCopy(grown, data, cbUsed);
  GrxFree(data);
  data = grown;
  cbAlloc = (wanted + 4095) & ~4095u;
  return true;
}

bool GrxBuffer::Append(const void* p, DWORD cb, DWORD cbStep) {
  if (!Reserve(cb, cbStep)) return false;
  GrxCopy(data + cbUsed, p, cb);
  cbUsed += cb;
  return true;
}

bool OffsetTable::Append(DWORD offset) {
  if (Full()) return false;
  // The table grows by at most 1,024 entries at a time.
  return buffer.Append(&offset, 4, 4096);
}

// ---------------------------------------------------------------- records

void CDDisplayRecord::PutBytes(const void* p, DWORD cb) {
  if (m_Body.cbUsed == 0 && !m_Failed) {
    // Room for the record head in front of the body, so that both go out in
    // one write.
    BYTE head[kRecordHeadSize] = {};
    if (!m_Body.Append(head, sizeof(head), 4096)) m_Failed = true;
  }
  if (m_Failed || cb == 0) return;
  if (!m_Body.Append(p, cb, 4096)) m_Failed = true;
}

void CDDisplayRecord::PutNested(const CDDisplayRecord& inner) {
  if (inner.m_Failed || inner.m_cTail || inner.m_cbStream) {
    m_Failed = true;
    return;
  }
  DWORD size = inner.Size();
  PutBytes(&size, 4);
  PutBytes(&inner.m_Type, 1);
  if (inner.BodySize()) PutBytes(inner.Body(), inner.BodySize());
}

void CDDisplayRecord::AddTail(const void* p, DWORD cb) {
  if (m_cTail >= 4) {
    m_Failed = true;
    return;
  }
  m_Tail[m_cTail++] = {p, cb};
}

DWORD CDDisplayRecord::Size() const {
  DWORD size = kRecordHeadSize + BodySize() + m_cbStream;
  for (DWORD i = 0; i < m_cTail; ++i) size += m_Tail[i].cb;
  return size;
}

BOOL CDDisplayRecord::Write(CDGrxDevice* device) {
  if (m_Body.cbUsed == 0) PutBytes(nullptr, 0);
  if (m_Failed || !m_Body.data) return FALSE;
  DWORD size = Size();
  GrxCopy(m_Body.data, &size, 4);
  m_Body.data[4] = m_Type;
  DWORD before = device->m_cbWritten;
  if (!device->WriteSpool(m_Body.data, m_Body.cbUsed)) return FALSE;
  for (DWORD i = 0; i < m_cTail; ++i) {
    if (!device->WriteSpool(m_Tail[i].p, m_Tail[i].cb)) return FALSE;
  }
  if (m_cbStream && !m_StreamFn(device, m_StreamContext)) return FALSE;
  return device->m_cbWritten - before == size ? TRUE : FALSE;
}

// ---------------------------------------------------------------- glyph cache

void CDGlyphCache::Init() {
  m_Data.Init();
  m_Entries.Init();
  m_cEntries = 0;
}

void CDGlyphCache::Free() {
  m_Data.Free();
  m_Entries.Free();
  m_cEntries = 0;
}

LONG CDGlyphCache::Find(HGLYPH hg, ULONG_PTR fontKey) const {
  const GlyphCacheEntry* e = Entries();
  for (DWORD i = 0; i < m_cEntries; ++i) {
    if (e[i].hg == hg && e[i].fontKey == fontKey) return static_cast<LONG>(i);
  }
  return -1;
}

static DWORD PathGlyphSize(PATHOBJ* ppo, DWORD* batches) {
  DWORD size = 19;
  *batches = 0;
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(ppo, &pd);
    if (pd.count == 0 && !more) break;
    size += 5 + 8 * pd.count;
    ++*batches;
  } while (more);
  return size;
}

static DWORD GlyphBitsRow(LONG cx) { return ((static_cast<DWORD>(cx) + 15) / 8) & ~1u; }

CDGlyphCache::AddResult CDGlyphCache::AddGlyph(HGLYPH hg, FONTOBJ* pfo, ULONG_PTR fontKey, DWORD* index) {
  IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (!ifi) return kFailed;
  const bool paths = (ifi->flInfo & (FM_INFO_RETURNS_OUTLINES | FM_INFO_RETURNS_STROKES)) != 0;
  const bool bits = (ifi->flInfo & FM_INFO_RETURNS_BITMAPS) != 0;
  DWORD pathSize = 0, bitsSize = 0, batches = 0;
  GLYPHDATA* gd = nullptr;
  HGLYPH handle = hg;
  if (paths) {
    if (FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &handle, reinterpret_cast<PVOID*>(&gd)) == 1 && gd &&
        gd->gdf.ppo)
      pathSize = PathGlyphSize(gd->gdf.ppo, &batches);
  }
  if (bits) {
    if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &handle, reinterpret_cast<PVOID*>(&gd)) == 1 && gd &&
        gd->gdf.pgb)
      bitsSize = GlyphBitsRow(gd->gdf.pgb->sizlBitmap.cx) * static_cast<DWORD>(gd->gdf.pgb->sizlBitmap.cy) + 17;
  }
  if (!pathSize && !bitsSize) return kFailed;
  const bool useBits = bitsSize && (!pathSize || bitsSize < pathSize);
  const DWORD size = useBits ? bitsSize : pathSize;
  if (m_Data.cbUsed > kDataLimit || (m_cEntries && m_Data.cbUsed + size > kDataLimit)) return kFull;
  if (!useBits && bits) {
    // The bitmap was fetched last: fetch the path again.
    if (FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &handle, reinterpret_cast<PVOID*>(&gd)) != 1 || !gd ||
        !gd->gdf.ppo)
      return kFailed;
  }
  if (!m_Data.Reserve(size, kDataStep) || !m_Entries.Reserve(sizeof(GlyphCacheEntry), kEntryStep * sizeof(GlyphCacheEntry)))
    return kFailed;
  const DWORD offset = m_Data.cbUsed;
  BYTE* out = m_Data.data + offset;
  if (useBits) {
    GLYPHBITS* gb = gd->gdf.pgb;
    out[0] = 0;
    GrxCopy(out + 1, &gb->ptlOrigin, 8);
    GrxCopy(out + 9, &gb->sizlBitmap, 8);
    BYTE* row = out + 17;
    const DWORD source = (static_cast<DWORD>(gb->sizlBitmap.cx) + 7) / 8;
    const DWORD stored = GlyphBitsRow(gb->sizlBitmap.cx);
    for (LONG y = 0; y < gb->sizlBitmap.cy; ++y) {
      GrxCopy(row, gb->aj + y * source, source);
      if (stored > source) row[source] = 0;
      row += stored;
    }
  } else {
    PATHOBJ* ppo = gd->gdf.ppo;
    out[0] = (ifi->flInfo & FM_INFO_RETURNS_STROKES) ? 2 : 1;
    RECTFX bounds;
    PATHOBJ_vGetBounds(ppo, &bounds);
    GrxCopy(out + 1, &bounds, 16);
    WORD count = static_cast<WORD>(batches);
    GrxCopy(out + 17, &count, 2);
    BYTE* p = out + 19;
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd;
    BOOL more;
    do {
      more = PATHOBJ_bEnum(ppo, &pd);
      if (pd.count == 0 && !more) break;
      p[0] = static_cast<BYTE>(pd.flags);
      GrxCopy(p + 1, &pd.count, 4);
      GrxCopy(p + 5, pd.pptfx, 8 * pd.count);
      p += 5 + 8 * pd.count;
    } while (more);
  }
  m_Data.cbUsed += size;
  GlyphCacheEntry entry = {hg, fontKey, offset, size};
  m_Entries.Append(&entry, sizeof(entry), 0);
  *index = m_cEntries++;
  return kAdded;
}

// ---------------------------------------------------------------- writer

bool CDDisplayListWriter::Init(CDGrxDevice* device) {
  m_pDevice = device;
  m_bDevModePending = TRUE;
  m_ClipCapacity = kClipCapacity;
  m_ObjectCapacity = kObjectCapacity;
  m_PageCapacity = kPageCapacity;
  m_DevModeCapacity = kDevModeCapacity;
  m_ClipCache.Init();
  m_GlyphCache.Init();
  m_Objects.buffer.Init();
  m_Objects.capacity = m_ObjectCapacity;
  m_Pages.buffer.Init();
  m_Pages.capacity = m_PageCapacity;
  m_DevModes.buffer.Init();
  m_DevModes.capacity = m_DevModeCapacity;
  m_ObjectBase = kFirstObjectId;
  m_cPageFlags = 0;
  GrxZero(&m_Trailer, sizeof(m_Trailer));
  m_Trailer.cbSize = kTrailerSize;
  m_Trailer.cbSizeEnd = kTrailerSize;
  m_PageFlags = static_cast<BYTE*>(GrxAlloc(kPageFlagsSize));
  if (!m_PageFlags) return false;
  GrxZero(m_PageFlags, kPageFlagsSize);
  return true;
}

void CDDisplayListWriter::Release() {
  m_ClipCache.Free();
  m_GlyphCache.Free();
  m_Objects.buffer.Free();
  m_Pages.buffer.Free();
  m_DevModes.buffer.Free();
  GrxFree(m_PageFlags);
  m_PageFlags = nullptr;
}

void CDDisplayListWriter::MoveFrom(CDDisplayListWriter* older, CDGrxDevice* device) {
  Release();
  GrxCopy(this, older, sizeof(*this));
  m_pDevice = device;
  m_bDevModePending = TRUE;
  older->m_ClipCache.Init();
  older->m_GlyphCache.Init();
  older->m_Objects.buffer.Init();
  older->m_Pages.buffer.Init();
  older->m_DevModes.buffer.Init();
  older->m_PageFlags = nullptr;
}

DWORD CDDisplayListWriter::Offset() const { return m_pDevice->m_cbWritten; }

BOOL CDDisplayListWriter::AddObject(DWORD* id) {
  if (m_Objects.Full()) {
    if (!WriteTable(DLR_OBJECTTABLE, m_Objects, &m_Trailer.offObjectTable)) return FALSE;
    m_ObjectBase += m_Objects.Count();
    m_Objects.Empty();
  }
  if (!m_Objects.Append(Offset())) return FALSE;
  *id = m_ObjectBase + m_Objects.Count() - 1;
  m_Trailer.cObjects += 1;
  return TRUE;
}

BOOL CDDisplayListWriter::WriteTable(BYTE type, const OffsetTable& table, DWORD* trailerField) {
  CDDisplayRecord r(type);
  r.Put32(*trailerField);
  r.Put32(table.Count());
  if (table.Count()) r.AddTail(table.Entries(), table.Count() * 4);
  DWORD offset = Offset();
  if (!r.Write(m_pDevice)) return FALSE;
  *trailerField = offset;
  return TRUE;
}

BOOL CDDisplayListWriter::WritePageFlags() {
  CDDisplayRecord r(DLR_PAGEFLAGS);
  r.Put32(m_Trailer.offPageFlags);
  r.Put32(m_cPageFlags);
  if (m_cPageFlags) r.AddTail(m_PageFlags, m_cPageFlags);
  DWORD offset = Offset();
  if (!r.Write(m_pDevice)) return FALSE;
  m_Trailer.offPageFlags = offset;
  m_cPageFlags = 0;
  return TRUE;
}

BOOL CDDisplayListWriter::WriteGlyphs() {
  CDDisplayRecord r(DLR_GLYPHS);
  const DWORD n = m_GlyphCache.Count();
  r.Put32(m_Trailer.offGlyphs);
  r.Put16(static_cast<WORD>(n));
  r.Put32(m_GlyphCache.DataSize());
  const GlyphCacheEntry* e = m_GlyphCache.Entries();
  for (DWORD i = 0; i < n; ++i) r.Put16(static_cast<WORD>(e[i].offset));
  if (m_GlyphCache.DataSize()) r.AddTail(m_GlyphCache.Data(), m_GlyphCache.DataSize());
  DWORD offset = Offset();
  if (!r.Write(m_pDevice)) return FALSE;
  m_Trailer.offGlyphs = offset;
  m_Trailer.cGlyphRecords += 1;
  m_GlyphCache.Empty();
  return TRUE;
}

BOOL CDDisplayListWriter::BeginPage() {
  m_Trailer.cPages += 1;
  if (m_bDevModePending) {
    if (!m_DevModes.Append(Offset())) return FALSE;
    m_Trailer.cDevModes += 1;
    CDDisplayRecord r(DLR_DEVMODE);
    r.PutBytes(&m_pDevice->m_DevMode, sizeof(EXTDEVMODEW));
    if (!r.Write(m_pDevice)) return FALSE;
    m_bDevModePending = FALSE;
  }
  if (!m_Pages.Append(Offset())) return FALSE;
  CDDisplayRecord page(DLR_PAGE);
  page.Put16(static_cast<WORD>(m_DevModes.Count()));
  return page.Write(m_pDevice);
}

BOOL CDDisplayListWriter::EndPage(BYTE flags) {
  if (m_DevModes.Full()) {
    if (!WriteTable(DLR_DEVMODETABLE, m_DevModes, &m_Trailer.offDevModeTable)) return FALSE;
    m_DevModes.Empty();
  }
  if (m_Pages.Full()) {
    if (!WriteTable(DLR_PAGETABLE, m_Pages, &m_Trailer.offPageTable)) return FALSE;
    m_Pages.Empty();
  }
  if (m_cPageFlags >= kPageFlagsSize && !WritePageFlags()) return FALSE;
  m_PageFlags[m_cPageFlags++] = flags;
  return TRUE;
}

BOOL CDDisplayListWriter::EndDocument(BOOL aborted) {
  if (!WriteTable(DLR_PAGETABLE, m_Pages, &m_Trailer.offPageTable)) return FALSE;
  if (!WriteTable(DLR_DEVMODETABLE, m_DevModes, &m_Trailer.offDevModeTable)) return FALSE;
  if (!WriteTable(DLR_OBJECTTABLE, m_Objects, &m_Trailer.offObjectTable)) return FALSE;
  if (m_GlyphCache.Count() && !WriteGlyphs()) return FALSE;
  if (!WritePageFlags()) return FALSE;
  m_Pages.Empty();
  m_DevModes.Empty();
  m_Objects.Empty();
  m_ClipCache.cbUsed = 0;
  m_GlyphCache.Empty();
  m_cPageFlags = 0;
  m_ObjectBase = kFirstObjectId;
  m_bDevModePending = TRUE;
  BOOL ok = TRUE;
  if (!aborted) ok = m_pDevice->WriteSpool(&m_Trailer, sizeof(m_Trailer));
  // The counts and the chains belong to this document, aborted or not: the
  // next document starts its own.
  DWORD* fields = &m_Trailer.cPages;
  for (int i = 0; i < 9; ++i) fields[i] = 0;
  return ok;
}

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

// ---------------------------------------------------------------- fonts


// The first and the last glyph origin of a string.
static bool StringEnds(STROBJ* pstro, POINTL* first, POINTL* last) {
  if (!pstro || pstro->cGlyphs == 0) return false;
  if (pstro->pgp) {
    *first = pstro->pgp[0].ptl;
    *last = pstro->pgp[pstro->cGlyphs - 1].ptl;
    return true;
  }
  bool any = false;
  STROBJ_vEnumStart(pstro);
  BOOL more;
  do {
    ULONG c = 0;
    GLYPHPOS* gp = nullptr;
    more = STROBJ_bEnum(pstro, &c, &gp);
    if (c && gp) {
      if (!any) *first = gp[0].ptl;
      *last = gp[c - 1].ptl;
      any = true;
    }
  } while (more);
  STROBJ_vEnumStart(pstro);
  return any;
}

BOOL CDDisplayListWriter::ResolveFont(FONTOBJ* pfo, STROBJ* pstro, DWORD* id) {
  if (!pfo) return FALSE;
  auto* cache = static_cast<FontCacheEntry*>(pfo->pvConsumer);
  if (!cache) {
    cache = static_cast<FontCacheEntry*>(GrxAlloc(sizeof(FontCacheEntry)));
    if (!cache) return FALSE;
    cache->serial = kNoColor;
    cache->id = 0;
    pfo->pvConsumer = cache;
  }
  if (cache->serial == m_pDevice->m_cDocuments && cache->id != 0) {
    *id = cache->id;
    return TRUE;
  }
  IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (!ifi) return FALSE;
  FLOATOBJ_XFORM fx = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
  if (pxo) XFORMOBJ_iGetFloatObjXform(pxo, &fx);

  LOGFONTW lf;
  GrxZero(&lf, sizeof(lf));
  lf.lfHeight = -ifi->fwdUnitsPerEm;
  lf.lfWidth = ifi->fwdAveCharWidth;
  POINTL first, last;
  if (pstro && (pstro->flAccel & SO_ESC_NOT_ORIENT) && StringEnds(pstro, &first, &last)) {
    lf.lfEscapement = last.y - first.y;
    lf.lfOrientation = last.x - first.x;
  } else {
    lf.lfEscapement = static_cast<LONG>(0x80000000);
    lf.lfOrientation = static_cast<LONG>(0x80000000);
  }
  lf.lfWeight = ifi->usWinWeight;
  lf.lfItalic = ((ifi->fsSelection & FM_SEL_ITALIC) || (pfo->flFontType & FO_SIM_ITALIC)) ? 1 : 0;
  lf.lfUnderline = (ifi->fsSelection & FM_SEL_UNDERSCORE) ? 1 : 0;
  lf.lfStrikeOut = (ifi->fsSelection & FM_SEL_STRIKEOUT) ? 1 : 0;
  lf.lfCharSet = ifi->jWinCharSet;
  lf.lfOutPrecision = 0;
  lf.lfClipPrecision = 2;
  lf.lfQuality = 0;
  lf.lfPitchAndFamily = ifi->jWinPitchAndFamily;
  if (ifi->dpwszFamilyName) {
    const WCHAR* family = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
    for (int i = 0; i < LF_FACESIZE && family[i]; ++i) lf.lfFaceName[i] = family[i];
  }
  const FLONG sim = pfo->flFontType & (FO_SIM_BOLD | FO_SIM_ITALIC);
  if (sim && ifi->dpFontSim) {
    const BYTE* simBase = reinterpret_cast<const BYTE*>(ifi) + ifi->dpFontSim;
    const FONTSIM* fs = reinterpret_cast<const FONTSIM*>(simBase);
    PTRDIFF offset = sim == (FO_SIM_BOLD | FO_SIM_ITALIC) ? fs->dpBoldItalic
                     : sim == FO_SIM_BOLD                ? fs->dpBold
                                                         : fs->dpItalic;
    if (offset) {
      const FONTDIFF* fd = reinterpret_cast<const FONTDIFF*>(simBase + offset);
      if (fd->fwdAveCharWidth > lf.lfWidth) lf.lfWidth = fd->fwdAveCharWidth;
      if (fd->usWinWeight > ifi->usWinWeight) {
        lf.lfWeight = fd->usWinWeight;
      } else if (sim & FO_SIM_BOLD) {
        // A simulated bold is at least bold; an italic simulation alone keeps
        // the face's weight.
        lf.lfWeight = fd->usWinWeight > 700 ? fd->usWinWeight : 700;
      }
    }
  }

  CDDisplayRecord r(DLR_FONT);
  DWORD objectId;
  if (!AddObject(&objectId)) return FALSE;
  r.Put32(objectId);
  r.PutBytes(&fx, sizeof(fx));
  r.PutBytes(&lf, sizeof(lf));
  if (!r.Write(m_pDevice)) return FALSE;
  if (objectId == 0) return FALSE;
  cache->serial = m_pDevice->m_cDocuments;
  cache->id = objectId;
  *id = objectId;
  return TRUE;
}

// ---------------------------------------------------------------- glyphs

BOOL CDDisplayListWriter::AddGlyphRun(STROBJ* pstro, FONTOBJ* pfo, DWORD* refs) {
  if (!pstro || !pfo) return FALSE;
  const ULONG_PTR fontKey = pfo->iUniq ? pfo->iUniq : reinterpret_cast<ULONG_PTR>(pfo);
  ULONG done = 0;
  auto one = [&](HGLYPH hg) -> BOOL {
    LONG index = m_GlyphCache.Find(hg, fontKey);
    if (index < 0) {
      DWORD added = 0;
      CDGlyphCache::AddResult result = m_GlyphCache.AddGlyph(hg, pfo, fontKey, &added);
      if (result == CDGlyphCache::kFull) {
        if (!WriteGlyphs()) return FALSE;
        result = m_GlyphCache.AddGlyph(hg, pfo, fontKey, &added);
      }
      if (result != CDGlyphCache::kAdded) return FALSE;
      index = static_cast<LONG>(added);
    }
    refs[done++] = m_Trailer.cGlyphRecords * 65536 + static_cast<DWORD>(index);
    return TRUE;
  };
  if (pstro->pgp) {
    for (ULONG i = 0; i < pstro->cGlyphs; ++i) {
      if (!one(pstro->pgp[i].hg)) return FALSE;
    }
  } else {
    STROBJ_vEnumStart(pstro);
    BOOL more;
    do {
      ULONG c = 0;
      GLYPHPOS* gp = nullptr;
      more = STROBJ_bEnum(pstro, &c, &gp);
      for (ULONG i = 0; i < c && done < pstro->cGlyphs; ++i) {
        if (!one(gp[i].hg)) return FALSE;
      }
    } while (more);
  }
  return done == pstro->cGlyphs ? TRUE : FALSE;
}

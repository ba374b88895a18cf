// Text in the display list: the glyph cache that the glyph records carry,
// font records and the glyph references of a run.
#include "graphics/display_list.h"

#include "graphics/device.h"
#include "graphics/grx_runtime.h"

// ---------------------------------------------------------------- glyph cache

void CDGlyphCache::Init() {
  // Must run before any other method: Find and AddGlyph read the entry count and both buffers
  // without checking that they were set up.
  m_Data.Init();
  m_Entries.Init();
  m_cEntries = 0;
}

// Zeroing the count along with the buffers keeps Find from walking entries that are gone; a search
// after this returns -1.
void CDGlyphCache::Free() {
  m_Data.Free();
  m_Entries.Free();
  m_cEntries = 0;
}

// Linear search on the pair of handle and font key, since one handle value may name different
// glyphs in two fonts. The result is the entry's position, which AddGlyphRun places in the low
// half of a reference; -1 means not cached.
LONG CDGlyphCache::Find(HGLYPH hg, ULONG_PTR fontKey) const {
  const GlyphCacheEntry* e = Entries();
  for (DWORD i = 0; i < m_cEntries; ++i) {
    if (e[i].hg == hg && e[i].fontKey == fontKey) return static_cast<LONG>(i);
  }
  return -1;
}

// Measures a path in its stored form by enumerating it once. The fixed 19 bytes are a kind byte,
// 16 bytes of bounds and a 2-byte batch count; each batch adds a flag byte, a 4-byte point count
// and 8 bytes per point. One batch of 4 points gives 19 + 5 + 32 = 56.
static DWORD PathGlyphSize(PATHOBJ* ppo, DWORD* batches) {
  DWORD size = 19;
  *batches = 0;
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(ppo, &pd);
    // An empty final batch is not stored. AddGlyph's writing loop stops on the same test, and the
    // two must agree or the bytes written would differ from the size reserved.
    if (pd.count == 0 && !more) break;
    size += 5 + 8 * pd.count;
    ++*batches;
  } while (more);
  return size;
}

// Bytes of a stored bitmap row, rounded up to an even number: widths 1 to 16 give 2, width 17
// gives (17 + 15) / 8 = 4.
static DWORD GlyphBitsRow(LONG cx) { return ((static_cast<DWORD>(cx) + 15) / 8) & ~1u; }

// Measures the glyph as a path and as a bitmap where the font offers them, then stores the
// smaller; a tie goes to the path. A 10 by 12 bitmap takes 12 * 2 + 17 = 41 bytes and so beats a
// path of 56. Counts and sizes change only at the end, so kFull and kFailed leave the cached
// glyphs as they were.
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
  // A form that can't be fetched keeps size 0 and the other may still serve. A bitmap with no rows
  // still counts 17 bytes for its header, so a blank glyph is not taken for a failure.
  if (bits) {
    if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &handle, reinterpret_cast<PVOID*>(&gd)) == 1 && gd &&
        gd->gdf.pgb)
      bitsSize = GlyphBitsRow(gd->gdf.pgb->sizlBitmap.cx) * static_cast<DWORD>(gd->gdf.pgb->sizlBitmap.cy) + 17;
  }
  if (!pathSize && !bitsSize) return kFailed;
  const bool useBits = bitsSize && (!pathSize || bitsSize < pathSize);
  const DWORD size = useBits ? bitsSize : pathSize;
  // An empty cache accepts a glyph of any size; without that, one larger than the limit would be
  // refused again after every flush. Otherwise kFull asks the caller to write the cache out and
  // retry.
  if (m_Data.cbUsed > kDataLimit || (m_cEntries && m_Data.cbUsed + size > kDataLimit)) return kFull;
  if (!useBits && bits) {
    // The bitmap was fetched last: fetch the path again.
    if (FONTOBJ_cGetGlyphs(pfo, FO_PATHOBJ, 1, &handle, reinterpret_cast<PVOID*>(&gd)) != 1 || !gd ||
        !gd->gdf.ppo)
      return kFailed;
  }
  if (!m_Data.Reserve(size, kDataStep) || !m_Entries.Reserve(sizeof(GlyphCacheEntry), kEntryStep * sizeof(GlyphCacheEntry)))
    return kFailed;
  // The entry keeps an offset into the data rather than an address, so it doesn't depend on where
  // the buffer lies.
  const DWORD offset = m_Data.cbUsed;
  BYTE* out = m_Data.data + offset;
  if (useBits) {
    GLYPHBITS* gb = gd->gdf.pgb;
    out[0] = 0;
    GrxCopy(out + 1, &gb->ptlOrigin, 8);
    GrxCopy(out + 9, &gb->sizlBitmap, 8);
    BYTE* row = out + 17;
    // Source rows are packed to whole bytes, stored rows to even bytes, so they differ by at most
    // one byte, which is zeroed. Width 17 reads 3 bytes and stores 4.
    const DWORD source = (static_cast<DWORD>(gb->sizlBitmap.cx) + 7) / 8;
    const DWORD stored = GlyphBitsRow(gb->sizlBitmap.cx);
    for (LONG y = 0; y < gb->sizlBitmap.cy; ++y) {
      GrxCopy(row, gb->aj + y * source, source);
      if (stored > source) row[source] = 0;
      row += stored;
    }
  } else {
    PATHOBJ* ppo = gd->gdf.ppo;
    // The first byte tells a reader the form: 0 for a bitmap, 1 for outlines, 2 for strokes.
    out[0] = (ifi->flInfo & FM_INFO_RETURNS_STROKES) ? 2 : 1;
    RECTFX bounds;
    PATHOBJ_vGetBounds(ppo, &bounds);
    GrxCopy(out + 1, &bounds, 16);
    WORD count = static_cast<WORD>(batches);
    GrxCopy(out + 17, &count, 2);
    BYTE* p = out + 19;
    // Measuring ran the enumeration to its end, so it has to be restarted before the points can be
    // copied.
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

// ---------------------------------------------------------------- fonts


// The first and the last glyph origin of a string.
static bool StringEnds(STROBJ* pstro, POINTL* first, POINTL* last) {
  if (!pstro || pstro->cGlyphs == 0) return false;
  // With pgp set, all positions are at hand in one array; otherwise they come in batches through
  // the enumeration.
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
      // The first origin is taken once, from the first batch that has glyphs, while the last is
      // overwritten by each later one.
      if (!any) *first = gp[0].ptl;
      *last = gp[c - 1].ptl;
      any = true;
    }
  } while (more);
  // Rewinds the string, so that whoever enumerates it next starts from its first glyph again.
  STROBJ_vEnumStart(pstro);
  return any;
}

// Returns the id of the font's record, writing that record on first use in a document. The id is
// remembered in a block hung on the font object's pvConsumer, which DrvDestroyFont frees.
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
  // A remembered id counts only within the document that recorded it; an id of 0 means nothing is
  // recorded yet.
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
  // Height and width are in the font's design units; the transform written in front of the
  // LOGFONTW carries the scaling.
  lf.lfHeight = -ifi->fwdUnitsPerEm;
  lf.lfWidth = ifi->fwdAveCharWidth;
  POINTL first, last;
  // Here the two angle fields hold the distance between the first and last glyph origins instead
  // of angles: from (100, 200) to (400, 250) gives escapement 50 and orientation 300. The value
  // 0x80000000 in both marks a string without such a distance.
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
    // The offsets inside FONTSIM count from the FONTSIM itself, not from the start of the metrics.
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
  // Id 0 can't be remembered, because the test above would read it as not recorded.
  if (objectId == 0) return FALSE;
  // Serial and id are stored only after the record is written, so a failed write is tried again at
  // the next use.
  cache->serial = m_pDevice->m_cDocuments;
  cache->id = objectId;
  *id = objectId;
  return TRUE;
}

// ---------------------------------------------------------------- glyphs

BOOL CDDisplayListWriter::AddGlyphRun(STROBJ* pstro, FONTOBJ* pfo, DWORD* refs) {
  if (!pstro || !pfo) return FALSE;
  // Fonts without a unique number are told apart by the address of their font object.
  const ULONG_PTR fontKey = pfo->iUniq ? pfo->iUniq : reinterpret_cast<ULONG_PTR>(pfo);
  ULONG done = 0;
  auto one = [&](HGLYPH hg) -> BOOL {
    LONG index = m_GlyphCache.Find(hg, fontKey);
    if (index < 0) {
      DWORD added = 0;
      CDGlyphCache::AddResult result = m_GlyphCache.AddGlyph(hg, pfo, fontKey, &added);
      if (result == CDGlyphCache::kFull) {
        // A full cache is written out and the glyph is tried once more; a second refusal fails the
        // run.
        if (!WriteGlyphs()) return FALSE;
        result = m_GlyphCache.AddGlyph(hg, pfo, fontKey, &added);
      }
      if (result != CDGlyphCache::kAdded) return FALSE;
      index = static_cast<LONG>(added);
    }
    // A reference holds the glyph record count in its upper half and the entry index in its lower:
    // count 2 and index 5 give 131077. The count is read per glyph, so references made before a
    // flush in mid-run keep their earlier number.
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
      // The bound on done keeps an enumeration that yields more glyphs than cGlyphs from writing
      // past refs, which the caller sizes by cGlyphs.
      for (ULONG i = 0; i < c && done < pstro->cGlyphs; ++i) {
        if (!one(gp[i].hg)) return FALSE;
      }
    } while (more);
  }
  return done == pstro->cGlyphs ? TRUE : FALSE;
}

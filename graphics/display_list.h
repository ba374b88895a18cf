// The display-list record stream that the driver writes into the print job in
// record mode, and the writer that produces it.
#pragma once

#include "platform/engine/ddi/ddi.h"

class CDGrxDevice;

enum DisplayRecordType : BYTE {
  DLR_PATH = 0,
  DLR_BRUSH = 1,
  DLR_CLIP = 2,
  DLR_BITMAP = 3,
  DLR_FONT = 4,
  DLR_FILLPATH = 5,
  DLR_STROKEPATH = 6,
  DLR_STROKEANDFILLPATH = 7,
  DLR_PAINT = 8,
  DLR_INVERT = 9,
  DLR_LINETO = 10,
  DLR_GLYPHRUN = 11,
  DLR_TEXT = 12,
  DLR_GLYPHTEXT = 13,
  DLR_BITBLT = 14,
  DLR_STRETCHBLT = 15,
  DLR_PLGBLT = 16,
  DLR_STRETCHBLTROP = 17,
  DLR_TRANSPARENTBLT = 18,
  DLR_ALPHABLEND = 19,
  DLR_GRADIENTFILL = 20,
  DLR_DEVMODE = 21,
  DLR_PAGE = 22,
  DLR_PAGETABLE = 23,
  DLR_OBJECTTABLE = 24,
  DLR_DEVMODETABLE = 25,
  DLR_PAGEFLAGS = 26,
  DLR_GLYPHS = 27,
};

inline constexpr DWORD kStreamHeadSize = 8;
inline constexpr DWORD kTrailerSize = 44;
inline constexpr DWORD kFirstObjectId = 0x01000000;
inline constexpr DWORD kNoColor = 0xFFFFFFFF;
inline constexpr DWORD kRecordHeadSize = 5;

#pragma pack(push, 1)
struct DisplayListTrailer {
  DWORD cbSize;  // 44
  DWORD cPages;
  DWORD cObjects;
  DWORD cDevModes;
  DWORD cGlyphRecords;
  DWORD offPageTable;
  DWORD offObjectTable;
  DWORD offDevModeTable;
  DWORD offGlyphs;
  DWORD offPageFlags;
  DWORD cbSizeEnd;  // 44
};
#pragma pack(pop)
static_assert(sizeof(DisplayListTrailer) == kTrailerSize);

// A growable block from GrxAlloc: grows by copying into a larger block, and
// otherwise only moves its used size.
struct GrxBuffer {
  BYTE* data;
  DWORD cbAlloc;
  DWORD cbUsed;

  void Init() { data = nullptr, cbAlloc = 0, cbUsed = 0; }
  void Free();
  // Room for cbMore more bytes, growing by at least cbStep.
  bool Reserve(DWORD cbMore, DWORD cbStep);
  bool Append(const void* p, DWORD cb, DWORD cbStep);
};

// A table of DWORD offsets with a fixed limit.
struct OffsetTable {
  GrxBuffer buffer;
  DWORD capacity;

  DWORD Count() const { return buffer.cbUsed / 4; }
  const DWORD* Entries() const { return reinterpret_cast<const DWORD*>(buffer.data); }
  bool Full() const { return Count() >= capacity; }
  bool Append(DWORD offset);
  void Empty() { buffer.cbUsed = 0; }
};

struct ClipCacheEntry {
  DWORD iUniq;
  DWORD id;
  RECTL key;
};

struct GlyphCacheEntry {
  HGLYPH hg;
  ULONG_PTR fontKey;
  DWORD offset;
  DWORD size;
};

// Glyph images of the current DLR_GLYPHS record.
class CDGlyphCache {
 public:
  static constexpr DWORD kDataLimit = 65536;
  static constexpr DWORD kDataStep = 16384;
  static constexpr DWORD kEntryStep = 200;

  void Init();
  void Free();
  void Empty() { m_Data.cbUsed = 0, m_cEntries = 0; }
  DWORD Count() const { return m_cEntries; }
  DWORD DataSize() const { return m_Data.cbUsed; }
  const BYTE* Data() const { return m_Data.data; }
  const GlyphCacheEntry* Entries() const { return reinterpret_cast<const GlyphCacheEntry*>(m_Entries.data); }
  // Index of a cached glyph, or -1.
  LONG Find(HGLYPH hg, ULONG_PTR fontKey) const;
  enum AddResult { kAdded, kFull, kFailed };
  // Fetches the glyph's image from the font and appends it.
  AddResult AddGlyph(HGLYPH hg, FONTOBJ* pfo, ULONG_PTR fontKey, DWORD* index);

 private:
  GrxBuffer m_Data;
  GrxBuffer m_Entries;
  DWORD m_cEntries;
};

// One record under construction: its type and body. Write sends the head and
// the body, then any tail pieces, then the streamed part.
class CDDisplayRecord {
 public:
  explicit CDDisplayRecord(BYTE type) : m_Type(type), m_Failed(false), m_cTail(0), m_cbStream(0) {
    m_Body.Init();
  }
  ~CDDisplayRecord() { m_Body.Free(); }
  CDDisplayRecord(const CDDisplayRecord&) = delete;
  CDDisplayRecord& operator=(const CDDisplayRecord&) = delete;

  void Put8(BYTE v) { PutBytes(&v, 1); }
  void Put16(WORD v) { PutBytes(&v, 2); }
  void Put32(DWORD v) { PutBytes(&v, 4); }
  void PutRect(const RECTL& r) { PutBytes(&r, sizeof(r)); }
  void PutPoint(const POINTL& p) { PutBytes(&p, sizeof(p)); }
  void PutBytes(const void* p, DWORD cb);
  // Appends a nested record (five-byte head and body) to this body.
  void PutNested(const CDDisplayRecord& inner);
  // Bytes written as they stand after the body, without a copy.
  void AddTail(const void* p, DWORD cb);
  // A part produced while writing: cb bytes that fn writes through WriteSpool.
  void SetStream(DWORD cb, BOOL (*fn)(CDGrxDevice*, void*), void* context) {
    m_cbStream = cb, m_StreamFn = fn, m_StreamContext = context;
  }
  DWORD BodySize() const { return m_Body.cbUsed ? m_Body.cbUsed - kRecordHeadSize : 0; }
  const BYTE* Body() const { return m_Body.data + kRecordHeadSize; }
  DWORD Size() const;
  BOOL Write(CDGrxDevice* device);

 private:
  BYTE m_Type;
  bool m_Failed;
  GrxBuffer m_Body;
  struct Piece {
    const void* p;
    DWORD cb;
  } m_Tail[4];
  DWORD m_cTail;
  DWORD m_cbStream;
  BOOL (*m_StreamFn)(CDGrxDevice*, void*) = nullptr;
  void* m_StreamContext = nullptr;
};

// What DrvRealizeBrush keeps for a brush (20 bytes).
struct BrushRealization {
  DWORD serial;
  DWORD id;
  SURFOBJ* pattern;
  XLATEOBJ* xlate;
  ULONG hatch;
};
static_assert(sizeof(BrushRealization) == 20);

// What a font keeps in its pvConsumer: the serial of the document that
// recorded it and its object id.
struct FontCacheEntry {
  DWORD serial;
  DWORD id;
};

class CDDisplayListWriter {
 public:
  static constexpr DWORD kClipCapacity = 32426;
  static constexpr DWORD kObjectCapacity = 131072;
  static constexpr DWORD kPageCapacity = 1024;
  static constexpr DWORD kDevModeCapacity = 1024;
  static constexpr DWORD kPageFlagsSize = 16384;

  bool Init(CDGrxDevice* device);
  // Takes every table, cache and count of an older writer, which keeps none.
  void MoveFrom(CDDisplayListWriter* older, CDGrxDevice* device);
  void Release();

  BOOL BeginPage();
  BOOL EndPage(BYTE flags);
  BOOL EndDocument(BOOL aborted);
  BOOL AddObject(DWORD* id);
  BOOL ResolveClip(CLIPOBJ* pco, DWORD* id);
  BOOL ResolveBrush(BRUSHOBJ* pbo, DWORD* value);
  BOOL AddBitmap(SURFOBJ* pso, SURFOBJ* psoTarget, XLATEOBJ* pxlo, DWORD* id);
  BOOL ResolveFont(FONTOBJ* pfo, STROBJ* pstro, DWORD* id);
  // refs receives one glyph reference for each glyph of the string.
  BOOL AddGlyphRun(STROBJ* pstro, FONTOBJ* pfo, DWORD* refs);
  // Writes the brush record of a realization (pattern bitmap first) with a
  // new object id.
  BOOL WriteBrush(BrushRealization* rb, SURFOBJ* psoTarget);

  const DisplayListTrailer& Trailer() const { return m_Trailer; }
  DWORD ObjectBase() const { return m_ObjectBase; }
  DWORD ClipCacheCount() const { return m_ClipCache.cbUsed / sizeof(ClipCacheEntry); }
  const CDGlyphCache& GlyphCache() const { return m_GlyphCache; }

 private:
  BOOL WriteTable(BYTE type, const OffsetTable& table, DWORD* trailerField);
  BOOL WritePageFlags();
  BOOL WriteGlyphs();
  BOOL WriteClip(CLIPOBJ* pco, DWORD* id);
  DWORD Offset() const;

  BOOL m_bDevModePending;
  DWORD m_ClipCapacity, m_ObjectCapacity, m_PageCapacity, m_DevModeCapacity;
  GrxBuffer m_ClipCache;
  CDGlyphCache m_GlyphCache;
  OffsetTable m_Objects, m_Pages, m_DevModes;
  BYTE* m_PageFlags;
  DWORD m_ObjectBase;
  DWORD m_cPageFlags;
  DisplayListTrailer m_Trailer;
  CDGrxDevice* m_pDevice;
};

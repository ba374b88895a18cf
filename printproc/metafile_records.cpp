// The records a separator metafile may hold, with the parameters each one
// needs (in 16-bit words after the record's size and function), and the
// checks of the records whose length or handle-table places their own
// parameters give: point and polygon counts, text lengths, escapes,
// palettes and device-independent pictures.
#include "printproc/metafile_records.h"

#include <cstring>

namespace separators {

namespace {

constexpr DWORD kHeaderWords = 3;  // the record's size (32 bits) and function (16 bits)

// Records of fixed parameters: the words each needs at least.
struct FixedRecord {
  WORD function;
  WORD words;
};
constexpr FixedRecord kFixed[] = {
    {META_SETBKCOLOR, 2},          {META_SETBKMODE, 1},         {META_SETMAPMODE, 1},
    {META_SETROP2, 1},             {META_SETRELABS, 1},         {META_SETPOLYFILLMODE, 1},
    {META_SETSTRETCHBLTMODE, 1},   {META_SETTEXTCHAREXTRA, 1},  {META_SETTEXTCOLOR, 2},
    {META_SETTEXTJUSTIFICATION, 2}, {META_SETWINDOWORG, 2},     {META_SETWINDOWEXT, 2},
    {META_SETVIEWPORTORG, 2},      {META_SETVIEWPORTEXT, 2},    {META_OFFSETWINDOWORG, 2},
    {META_SCALEWINDOWEXT, 4},      {META_OFFSETVIEWPORTORG, 2}, {META_SCALEVIEWPORTEXT, 4},
    {META_LINETO, 2},              {META_MOVETO, 2},            {META_EXCLUDECLIPRECT, 4},
    {META_INTERSECTCLIPRECT, 4},   {META_ARC, 8},               {META_ELLIPSE, 4},
    {META_FLOODFILL, 4},           {META_PIE, 8},               {META_RECTANGLE, 4},
    {META_ROUNDRECT, 6},           {META_PATBLT, 6},            {META_SAVEDC, 0},
    {META_SETPIXEL, 4},            {META_OFFSETCLIPRGN, 2},     {META_RESTOREDC, 1},
    {META_SETTEXTALIGN, 1},        {META_CHORD, 8},             {META_SETMAPPERFLAGS, 2},
    {META_REALIZEPALETTE, 0},      {META_RESIZEPALETTE, 1},     {META_EXTFLOODFILL, 5},
    {META_SETLAYOUT, 2},           {META_CREATEPENINDIRECT, 5}, {META_CREATEBRUSHINDIRECT, 4},
};

// Records that name places of the handle table: the parameter index of each.
struct HandleRecord {
  WORD function;
  WORD first, last;  // parameters first..last are places
};
constexpr HandleRecord kHandles[] = {
    {META_SELECTOBJECT, 0, 0}, {META_DELETEOBJECT, 0, 0}, {META_INVERTREGION, 0, 0}, {META_PAINTREGION, 0, 0},
    {META_FILLREGION, 0, 1},   {META_FRAMEREGION, 2, 3},  {META_SELECTPALETTE, 1, 1},
};

constexpr DWORD kLogFontFixedBytes = 18;  // LOGFONT16 before its face name
constexpr DWORD kFaceNameBytes = 32;

DWORD Words(DWORD bytes) { return (bytes + 1) / 2; }

// A device-independent picture at `at` within `available` bytes: its header,
// colour table (`paletteIndexes`: 16-bit entries) and rows lie inside.
bool PictureHoldsTogether(const BYTE* at, ULONGLONG available, bool paletteIndexes) {
  BITMAPINFOHEADER header;
  if (available < sizeof header) return false;
  std::memcpy(&header, at, sizeof header);
  if (header.biSize < sizeof header || header.biSize > available) return false;
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biPlanes != 1) return false;
  const ULONGLONG bits = header.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  ULONGLONG entries = header.biClrUsed;
  if (bits <= 8 && (entries == 0 || entries > (1u << bits))) entries = 1u << bits;
  ULONGLONG table = entries * (paletteIndexes ? 2 : 4);
  if (header.biCompression == BI_BITFIELDS) {
    if (bits != 16 && bits != 32) return false;
    table = header.biSize == sizeof header ? 12 : 0;
  }
  const ULONGLONG rows = header.biHeight < 0 ? -static_cast<LONGLONG>(header.biHeight) : header.biHeight;
  ULONGLONG image;
  if (header.biCompression == BI_RGB || header.biCompression == BI_BITFIELDS)
    image = (header.biWidth * bits + 31) / 32 * 4 * rows;
  else if ((header.biCompression == BI_RLE8 && bits == 8) || (header.biCompression == BI_RLE4 && bits == 4))
    image = header.biSizeImage ? header.biSizeImage : available;  // the player stops at the end mark
  else
    return false;
  return header.biSize + table + image <= available;
}

// Count-prefixed point lists and the rest of the variable records.
bool VariableHoldsTogether(WORD function, const WORD* parm, ULONGLONG words) {
  const BYTE* bytes = reinterpret_cast<const BYTE*>(parm);
  switch (function) {
    case META_POLYGON:
    case META_POLYLINE:
      return words >= 1 && 1 + 2ull * parm[0] <= words;
    case META_POLYPOLYGON: {
      if (words < 1 || 1ull + parm[0] > words) return false;
      ULONGLONG points = 0;
      for (WORD i = 0; i < parm[0]; ++i) points += parm[1 + i];
      return 1ull + parm[0] + 2 * points <= words;
    }
    case META_TEXTOUT:
      return words >= 1 && 1 + Words(parm[0]) + 2ull <= words;
    case META_EXTTEXTOUT: {
      if (words < 4) return false;
      const WORD count = parm[2], options = parm[3];
      const ULONGLONG text = 4ull + ((options & (ETO_OPAQUE | ETO_CLIPPED)) ? 4 : 0);
      return text + Words(count) <= words;  // spacing after the text is used only when present whole
    }
    case META_ESCAPE:
      return words >= 2 && 2 + Words(parm[1]) <= words;
    case META_CREATEPALETTE:
    case META_SETPALENTRIES:
    case META_ANIMATEPALETTE:
      return words >= 2 && 2 + 2ull * parm[1] <= words;
    case META_CREATEFONTINDIRECT: {
      // The face name ends within the record, or fills its 32 bytes.
      if (words * 2 < kLogFontFixedBytes) return false;
      const ULONGLONG face = words * 2 - kLogFontFixedBytes;
      return face >= kFaceNameBytes || memchr(bytes + kLogFontFixedBytes, 0, face) != nullptr;
    }
    case META_DIBCREATEPATTERNBRUSH:
      return words >= 2 && PictureHoldsTogether(bytes + 4, words * 2 - 4, parm[1] == DIB_PAL_COLORS);
    case META_SELECTCLIPREGION:
      return words >= 1;  // place 0 selects no region; others are checked with the table
    case META_DIBBITBLT:
      // Without a source picture (9 words: a pattern fill), or with one after 8.
      return words == 9 || (words > 9 && PictureHoldsTogether(bytes + 16, words * 2 - 16, false));
    case META_DIBSTRETCHBLT:
      return words > 10 && PictureHoldsTogether(bytes + 20, words * 2 - 20, false);
    case META_STRETCHDIB:
      return words > 11 && PictureHoldsTogether(bytes + 22, words * 2 - 22, parm[2] == DIB_PAL_COLORS);
    default:
      return false;  // a record a separator is never made of
  }
}

}  // namespace

bool RecordHoldsTogether(const METARECORD* record, DWORD objects) {
  if (record->rdSize < kHeaderWords) return false;
  const ULONGLONG words = record->rdSize - kHeaderWords;
  const WORD* parm = record->rdParm;
  for (const FixedRecord& fixed : kFixed)
    if (fixed.function == record->rdFunction) return words >= fixed.words;
  if (record->rdFunction == META_SELECTCLIPREGION && words >= 1 && parm[0] != 0 && parm[0] >= objects) return false;
  for (const HandleRecord& handle : kHandles) {
    if (handle.function != record->rdFunction) continue;
    if (words <= handle.last) return false;
    for (WORD i = handle.first; i <= handle.last; ++i)
      if (parm[i] >= objects) return false;
    return true;
  }
  return VariableHoldsTogether(record->rdFunction, parm, words);
}

}  // namespace separators

// Writing spool files record by record, as the 16-bit driver spools a job.
#include "platform/driver9x/spool_writer.h"

#include <cstring>
#include <fstream>
#include <random>

namespace {

// Builds a spool file in memory as a header followed by records, each with an operation code, a
// payload size and flags. RecordData packs the drawing fields, DrawPrefix puts the optional state
// in front of them, and SpoolFileWriter appends the result and notes where pages begin. Bitmap and
// device mode records return their offsets, so they are written before the records that name them.
// Finish adds the page index to a copy of the bytes and Save writes that copy out. The remaining
// helpers supply a default device mode, font files and damaged copies.
constexpr DWORD kClipScansAt = 24;  // scans behind the clip-scan record's fixed part

// Copies the object's memory as it stands, so the type must be trivially copyable and its packing
// is the file's layout.
template <class T>
void Put(SpoolBytes& bytes, const T& value) {
  const BYTE* p = reinterpret_cast<const BYTE*>(&value);
  bytes.insert(bytes.end(), p, p + sizeof value);
}

}  // namespace

// Keeps the low 16 bits only: -1 becomes FF FF and 65,536 becomes 0. Counts passed through here
// are therefore limited to 65,535.
RecordData& RecordData::U16(int value) {
  WORD v = WORD(value);
  return Bytes(&v, 2);
}
RecordData& RecordData::U32(DWORD value) { return Bytes(&value, 4); }
// Four 16-bit values, 8 bytes, where a RECT in memory takes 16.
RecordData& RecordData::Rect(const RECT& r) { return U16(r.left).U16(r.top).U16(r.right).U16(r.bottom); }
RecordData& RecordData::Point(int x, int y) { return U16(x).U16(y); }
RecordData& RecordData::Bytes(const void* data, size_t size) {
  const BYTE* p = static_cast<const BYTE*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
  return *this;
}

// Tests whether a value is set, not what it is, so a text colour of 0 (black) still gets its flag.
// Each flag except the clip reset announces data that AppendTo writes.
WORD DrawPrefix::Flags() const {
  WORD flags = 0;
  if (rop2) flags |= OL_ROP2;
  if (bkMode) flags |= OL_BKMODE;
  if (textColor) flags |= OL_TEXTCOLOR;
  if (bkColor) flags |= OL_BKCOLOR;
  if (justify) flags |= OL_TEXTJUSTIFY;
  if (charExtra) flags |= OL_CHAREXTRA;
  if (clipReset) flags |= OL_CLIP_RESET;
  if (font) flags |= OL_LOGFONT;
  if (pen) flags |= OL_LOGPEN;
  if (brush) flags |= OL_LOGBRUSH;
  if (pattern) flags |= OL_LOGBRUSH_PAT;
  if (clip) flags |= OL_CLIP_RECT;
  return flags;
}

// The items carry no tags or lengths, so the flags and this fixed order are the only way to find
// them. With only bkMode and textColor set, the prefix is 2 + 4 = 6 bytes. A new item needs its
// flag in Flags and its place here.
void DrawPrefix::AppendTo(RecordData& data) const {
  if (rop2) data.U16(*rop2);
  if (bkMode) data.U16(*bkMode);
  if (textColor) data.U32(*textColor);
  if (bkColor) data.U32(*bkColor);
  if (justify) data.U16(justify->first).U16(justify->second);
  if (charExtra) data.U16(*charExtra);
  if (font) data.Struct(*font);
  if (pen) data.Struct(*pen);
  if (brush) data.Struct(*brush);
  if (pattern) data.Bytes(pattern->data(), pattern->size());
  if (clip) data.Rect(*clip);
}

LOGFONT16 Font16(const char* face, int height, int weight, BYTE charSet) {
  LOGFONT16 font{};
  font.lfHeight = short(height);
  font.lfWeight = short(weight);
  font.lfCharSet = charSet;
  // The structure starts zeroed and the last byte is never copied to, so a long face name is cut
  // but still terminated.
  strncpy(font.lfFaceName, face, sizeof font.lfFaceName - 1);
  return font;
}

LOGPEN16 Pen16(int style, int width, COLORREF colour) {
  // A logical pen's width is a point, hence the same value twice.
  return LOGPEN16{WORD(style), short(width), short(width), colour};
}

SPOOL_BRUSH Brush16(int style, COLORREF colour, int hatch, int originX, int originY) {
  return SPOOL_BRUSH{LOGBRUSH16{WORD(style), colour, short(hatch)}, 0, short(originX), short(originY)};
}

SpoolBytes Bitmap16(int width, int height, int bitsPerPixel, const SpoolBytes& bits) {
  BITMAP16 header{};
  header.bmWidth = short(width);
  header.bmHeight = short(height);
  // The row length comes from the data: 32 bytes in 8 rows give 4. A height of zero or less gives
  // 0 and avoids the division.
  header.bmWidthBytes = short(height > 0 ? bits.size() / height : 0);
  header.bmPlanes = 1;
  header.bmBitsPixel = BYTE(bitsPerPixel);
  SpoolBytes out;
  Put(out, header);
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

SpoolBytes PatternBrush16(const BYTE rows[8], int originX, int originY) {
  SPOOL_PATTERN_BRUSH pattern{};
  pattern.originX = short(originX);
  pattern.originY = short(originY);
  pattern.bitmap.bmWidth = 8;
  pattern.bitmap.bmHeight = 8;
  // Rows of a 16-bit BITMAP fill whole words, so the 8 pixels of a row take one byte and the loop
  // below adds a zero byte.
  pattern.bitmap.bmWidthBytes = 2;
  pattern.bitmap.bmPlanes = 1;
  pattern.bitmap.bmBitsPixel = 1;
  SpoolBytes out;
  Put(out, pattern);
  for (int row = 0; row < 8; ++row) {
    out.push_back(rows[row]);
    out.push_back(0);
  }
  return out;
}

// The count is the number of x values, not of pairs, and stands both before and after them. A scan
// with xs 10, 20, 30, 40 becomes 4, top, bottom, the four values and 4 again: 16 bytes.
void AppendScans(RecordData& data, const std::vector<Scan>& scans) {
  for (const Scan& scan : scans) {
    data.U16(int(scan.xs.size())).U16(scan.top).U16(scan.bottom);
    for (int x : scan.xs) data.U16(x);
    data.U16(int(scan.xs.size()));
  }
}

SpoolFileWriter::SpoolFileWriter() {
  SPOOL_HEADER header{{'T', 'S', 'Y', 0}, 1, 0, {}};
  // Offsets count from the start of the file, so the header has to be in the buffer before any
  // record.
  Put(bytes_, header);
  Record(0, 0, SpoolBytes(4, 0));  // the document record: nothing a reader uses
}

// The offset is taken before anything is appended, so it points at the record's header and not at
// its payload. The stored size covers the payload alone.
DWORD SpoolFileWriter::Record(WORD op, WORD flags, const SpoolBytes& payload) {
  DWORD offset = Offset();
  Put(bytes_, SPOOL_RECORD{op, DWORD(payload.size()), flags});
  bytes_.insert(bytes_.end(), payload.begin(), payload.end());
  return offset;
}

// Puts the prefix data ahead of the drawing's own fields and takes the flags from the same prefix,
// so the two cannot disagree.
DWORD SpoolFileWriter::Record(WORD op, const DrawPrefix& prefix, const RecordData& drawing) {
  RecordData data;
  prefix.AppendTo(data);
  data.Bytes(drawing.Get().data(), drawing.Get().size());
  return Record(op, prefix.Flags(), data.Get());
}

// The returned offset is what BeginPage expects for its pages.
DWORD SpoolFileWriter::DevMode(const EXTDEVMODE& devmode) {
  SpoolBytes payload(reinterpret_cast<const BYTE*>(&devmode), reinterpret_cast<const BYTE*>(&devmode) + sizeof devmode);
  return Record(SPOOL_OP_DEVMODE, 0, payload);
}

void SpoolFileWriter::DocInfo(const std::string& name, const std::string& output) {
  // Both strings keep their terminator even when empty: name "a" without an output gives 'a', 0,
  // 0.
  SpoolBytes payload(name.begin(), name.end());
  payload.push_back(0);
  payload.insert(payload.end(), output.begin(), output.end());
  payload.push_back(0);
  Record(0, 0, payload);
}

void SpoolFileWriter::DocInfoRaw(const SpoolBytes& payload) { Record(0, 0, payload); }

void SpoolFileWriter::Font(const std::string& family, const SpoolBytes& fontFile) {
  SpoolBytes payload(kSpoolFontNameSize, 0);
  // The name field has a fixed size and starts zeroed; copying at most one byte less keeps a
  // terminator. The font file follows directly.
  memcpy(payload.data(), family.data(), std::min<size_t>(family.size(), kSpoolFontNameSize - 1));
  payload.insert(payload.end(), fontFile.begin(), fontFile.end());
  Record(SPOOL_OP_FONT, 0, payload);
}

void SpoolFileWriter::EndFonts() { Record(SPOOL_OP_ENDFONTS, 0, {}); }

void SpoolFileWriter::BeginPage(const PAGE_INFO& info, DWORD devmodeOffset, bool pageInfo) {
  // Noted before the page-info record is written, so the page starts at that record, or at
  // whatever record comes next when it is left out. Both lists grow together: entry n of each
  // belongs to page n.
  pageOffsets_.push_back(Offset());
  devmodeOffsets_.push_back(devmodeOffset);
  if (pageInfo) {
    SpoolBytes payload;
    Put(payload, info);
    Record(SPOOL_OP_PAGEINFO, 0, payload);
  }
}

void SpoolFileWriter::EndPage(const PAGE_SUMMARY& summary) {
  SpoolBytes payload(2, 0);
  Put(payload, summary);
  Record(SPOOL_OP_ENDPAGE, 0, payload);
}

// Merges the prefix by hand because the clip and advance flags are not part of DrawPrefix. The
// text has no terminator or padding and the advances have no count of their own, so there should
// be one per character. Three characters with both extras take 6 + 3 + 8 + 6 = 23 bytes after the
// prefix.
void SpoolFileWriter::Text(const DrawPrefix& prefix, int x, int y, const std::string& text, const RECT* clip,
                           const std::vector<int>* advances) {
  DrawPrefix withFlags = prefix;
  RecordData data;
  data.Point(x, y).U16(int(text.size())).Bytes(text.data(), text.size());
  if (clip) data.Rect(*clip);
  if (advances) {
    for (int advance : *advances) data.U16(advance);
  }
  RecordData full;
  withFlags.AppendTo(full);
  full.Bytes(data.Get().data(), data.Get().size());
  WORD flags = withFlags.Flags() | (clip ? OL_TEXT_CLIP : 0) | (advances ? OL_TEXT_DX : 0);
  Record(DDI_OUT_TEXT, flags, full.Get());
}

void SpoolFileWriter::GlyphText(const DrawPrefix& prefix, int x, int y, const std::vector<WORD>& glyphs) {
  RecordData data;
  data.Point(x, y).U16(int(glyphs.size()));
  for (WORD glyph : glyphs) data.U16(glyph);
  Record(DDI_OUT_GLYPHTEXT, prefix, data);
}

void SpoolFileWriter::OpaqueRect(const RECT& rect, COLORREF colour) {
  RecordData data;
  data.Rect(rect).U32(colour);
  Record(DDI_OUT_OPAQUERECT, DrawPrefix{}, data);
}

void SpoolFileWriter::Shape(WORD op, const DrawPrefix& prefix, const RECT& rect) {
  RecordData data;
  data.Rect(rect);
  Record(op, prefix, data);
}

void SpoolFileWriter::RoundRect(const DrawPrefix& prefix, const RECT& rect, int width, int height) {
  RecordData data;
  data.Rect(rect).U16(width).U16(height);
  Record(DDI_OUT_ROUNDRECT, prefix, data);
}

void SpoolFileWriter::Arc(WORD op, const DrawPrefix& prefix, const RECT& rect, POINT start, POINT end) {
  RecordData data;
  data.Rect(rect).Point(start.x, start.y).Point(end.x, end.y);
  Record(op, prefix, data);
}

void SpoolFileWriter::Poly(WORD op, const DrawPrefix& prefix, const std::vector<POINT>& points) {
  RecordData data;
  data.U16(int(points.size()));
  for (const POINT& p : points) data.Point(p.x, p.y);
  Record(op, prefix, data);
}

// All the point counts come before the first point, and they are 32-bit while the number of
// polygons is 16-bit. A triangle and a square take 2 + 8 + 28 = 38 bytes.
void SpoolFileWriter::PolyPolygon(WORD op, const DrawPrefix& prefix, const std::vector<std::vector<POINT>>& polygons) {
  RecordData data;
  data.U16(int(polygons.size()));
  for (const auto& polygon : polygons) data.U32(DWORD(polygon.size()));
  for (const auto& polygon : polygons) {
    for (const POINT& p : polygon) data.Point(p.x, p.y);
  }
  Record(op, prefix, data);
}

void SpoolFileWriter::Runs(WORD op, const DrawPrefix& prefix, int y, const std::vector<std::pair<int, int>>& runs) {
  RecordData data;
  // The leading pair (0, y) counts as an entry, so two runs are written with the count 3.
  data.U16(int(runs.size()) + 1).Point(0, y);
  for (const auto& run : runs) data.Point(run.first, run.second);
  Record(op, prefix, data);
}

void SpoolFileWriter::Scans(WORD op, const DrawPrefix& prefix, const RECT& bounds, const std::vector<Scan>& scans) {
  RecordData data;
  data.U16(int(scans.size())).Rect(bounds);
  AppendScans(data, scans);
  Record(op, prefix, data);
}

void SpoolFileWriter::Pixel(int x, int y, COLORREF colour) {
  RecordData data;
  data.Point(x, y).U32(colour);
  Record(DDI_OUT_PIXEL, DrawPrefix{}, data);
}

void SpoolFileWriter::PatBlt(const DrawPrefix& prefix, DWORD rop, int x, int y, int width, int height) {
  RecordData data;
  data.U32(rop).Point(x, y).U16(width).U16(height).U32(0);
  Record(DDI_OUT_PATBLT, prefix, data);
}

DWORD SpoolFileWriter::Bitmap(const SpoolBytes& bitmap16) { return Record(SPOOL_OP_BITMAP, 0, bitmap16); }

// Lays out a packed DIB: header, colour table, bits. Nothing compares the number of colours with
// the header, so the caller keeps them consistent.
DWORD SpoolFileWriter::Dib(const BITMAPINFOHEADER& header, const std::vector<RGBQUAD>& colours, const SpoolBytes& bits) {
  SpoolBytes payload;
  Put(payload, header);
  for (const RGBQUAD& colour : colours) Put(payload, colour);
  payload.insert(payload.end(), bits.begin(), bits.end());
  return Record(SPOOL_OP_DIB, 0, payload);
}

void SpoolFileWriter::BitBlt(const DrawPrefix& prefix, DWORD rop, const RECT& dest, POINT source, DWORD bitmapOffset,
                             const SpoolBytes* inlineBitmap16) {
  RecordData data;
  prefix.AppendTo(data);
  // Here dest holds edges and is turned into a size: left 10 and right 110 give width 100. The
  // stretching transfers write their rectangles unchanged.
  data.U32(rop).Point(dest.left, dest.top).U16(dest.right - dest.left).U16(dest.bottom - dest.top);
  data.Point(source.x, source.y).U32(bitmapOffset);
  Record(DDI_OUT_BITBLT, prefix.Flags() | (inlineBitmap16 ? OL_INLINE_BITMAP : 0), data.Get());
  // Must come straight after the transfer, since the flag promises the bitmap in the next record.
  if (inlineBitmap16) Bitmap(*inlineBitmap16);
}

void SpoolFileWriter::StretchBlt(const DrawPrefix& prefix, DWORD rop, const RECT& dest, const RECT& source,
                                 DWORD bitmapOffset) {
  RecordData data;
  data.U32(rop).Rect(dest).Rect(source).U32(bitmapOffset);
  Record(DDI_OUT_STRETCHBLT, prefix, data);
}

// Takes no prefix, so the record's flags are just extraFlags and the inline bit. An inline DIB is
// a ready payload, laid out as Dib builds it.
void SpoolFileWriter::StretchDib(DWORD rop, const RECT& dest, const RECT& source, DWORD dibOffset,
                                 const SpoolBytes* inlineDib, WORD extraFlags) {
  RecordData data;
  data.U32(rop).Rect(dest).Rect(source).U32(dibOffset);
  Record(DDI_OUT_STRETCHDIB, WORD(extraFlags | (inlineDib ? OL_INLINE_BITMAP : 0)), data.Get());
  if (inlineDib) Record(SPOOL_OP_DIB, 0, *inlineDib);
}

void SpoolFileWriter::SetDibits(int x, int y, int width, int height, const BITMAPINFOHEADER& header,
                                const std::vector<RGBQUAD>& colours, const SpoolBytes& bits) {
  RecordData data;
  data.Point(x, y).U16(width).U16(height).Struct(header);
  for (const RGBQUAD& colour : colours) data.Struct(colour);
  data.Bytes(bits.data(), bits.size());
  Record(DDI_OUT_SETDIBITS, 0, data.Get());
}

void SpoolFileWriter::ClipRect(const RECT& rect) {
  RecordData data;
  data.Rect(rect);
  // The flag tells this form from ClipToBand, which uses the same operation with no flags and no
  // payload.
  Record(DDI_OUT_CLIPRECT, kClipRecordRectForm, data.Get());
}

void SpoolFileWriter::ClipToBand() { Record(DDI_OUT_CLIPRECT, 0, {}); }

void SpoolFileWriter::ClipScans(const RECT& bounds, const std::vector<Scan>& scans) {
  RecordData data;
  // The fixed part is 2 + 2 + 4 + 4 + 8 + 4 = 24 bytes, which is the scan offset stored in its
  // second field. A field added here has to change kClipScansAt too.
  data.U16(0).U16(kClipScansAt).U32(0).U32(0).Rect(bounds).U32(DWORD(scans.size()));
  AppendScans(data, scans);
  Record(DDI_OUT_CLIPSCANS, 0, data.Get());
}

void SpoolFileWriter::ClipRegion(const RECT& bounds, const std::vector<RECT>& rects) {
  RecordData data;
  // Unlike the other clip records this one keeps 32-bit rectangles: a 32-byte header and 16 bytes
  // for each, so two rectangles make 64 bytes.
  RGNDATAHEADER header{sizeof header, RDH_RECTANGLES, DWORD(rects.size()), DWORD(rects.size() * sizeof(RECT)), bounds};
  data.Struct(header);
  for (const RECT& rect : rects) data.Struct(rect);
  Record(DDI_OUT_CLIPREGION, 0, data.Get());
}

// Works on a copy, so records can still be added and Finish called again. The index opens with an
// empty record, followed by the page count and the two offset lists. The index's own offset sits 8
// bytes before the end, where it can be found from the file's size. A claimed page count changes
// only the count; the lists keep their real length.
SpoolBytes SpoolFileWriter::Finish() {
  SpoolBytes file = bytes_;
  DWORD indexOffset = DWORD(file.size());
  Put(file, SPOOL_RECORD{0, 0, 0});
  Put(file, WORD(claimedPages_ ? *claimedPages_ : pageOffsets_.size()));
  for (DWORD offset : pageOffsets_) Put(file, offset);
  for (DWORD offset : devmodeOffsets_) Put(file, offset);
  Put(file, indexOffset);
  Put(file, DWORD(0));
  return file;
}

bool SpoolFileWriter::Save(const std::string& path) {
  SpoolBytes file = Finish();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  return bool(out);
}

EXTDEVMODE DefaultDevMode9x() {
  EXTDEVMODE devmode{};
  strcpy(devmode.dmPublic.dmDeviceName, "Corvane K940");
  devmode.dmPublic.dmSpecVersion = 0x400;
  devmode.dmPublic.dmSize = kExtDevModePublicSize;
  devmode.dmPublic.dmDriverExtra = kExtDevModeDriverExtra;
  // Names the public members that hold valid values; a member set below without its bit may be
  // ignored.
  devmode.dmPublic.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_COLOR;
  devmode.dmPublic.dmOrientation = DMORIENT_PORTRAIT;
  devmode.dmPublic.dmPaperSize = DMPAPER_A4;
  devmode.dmPublic.dmCopies = 1;
  // A positive print quality is a resolution in dots per inch.
  devmode.dmPublic.dmPrintQuality = 300;
  devmode.dmPublic.dmColor = DMCOLOR_COLOR;
  devmode.dmXDpi = 300;
  devmode.dmYDpi = 300;
  devmode.dmEngineId[0] = 'Z';
  devmode.dmEngineId[1] = '8';
  devmode.dmEndMark = kDevModeEndMark;
  return devmode;
}

SpoolBytes FontFileOf(const std::string& face) {
  SpoolBytes file;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return file;
  LOGFONTA font{};
  font.lfHeight = -16;
  strncpy(font.lfFaceName, face.c_str(), sizeof font.lfFaceName - 1);
  HFONT made = CreateFontIndirectA(&font);
  HGDIOBJ old = SelectObject(dc, made);
  char actual[LF_FACESIZE] = {};
  GetTextFaceA(dc, sizeof actual, actual);
  DWORD size = GetFontData(dc, 0, 0, nullptr, 0);
  // GDI silently picks another font for a face it lacks, so the selected name is compared with the
  // one asked for. Table 0 with no buffer returned the whole file's size, or GDI_ERROR for a font
  // that has no such data.
  if (_stricmp(actual, face.c_str()) == 0 && size != GDI_ERROR && size != 0) {
    file.resize(size);
    if (GetFontData(dc, 0, 0, file.data(), size) != size) file.clear();
  }
  // The font must be out of the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(made);
  DeleteDC(dc);
  return file;
}

// The generator is seeded only from the argument, so the same file and seed give the same damage
// and a failing case can be repeated.
SpoolBytes Mutated(const SpoolBytes& file, uint32_t seed) {
  SpoolBytes out = file;
  if (out.empty()) return out;
  std::mt19937 random(seed);
  int changes = 1 + int(random() % 8);
  for (int i = 0; i < changes; ++i) {
    size_t at = random() % out.size();
    switch (random() % 4) {
      case 0:  // a random byte
        out[at] = BYTE(random());
        break;
      case 1:  // an extreme 16- or 32-bit value
        // The limit is drawn again before each byte: the first is always written, a second follows
        // in three cases of four, and a fifth never. Writing also stops at the end of the file.
        for (size_t k = 0; k < 1 + random() % 4 && at + k < out.size(); ++k) out[at + k] = (random() & 1) ? 0xFF : 0x7F;
        break;
      case 2:  // a small value
        out[at] = BYTE(random() % 4);
        break;
      default:  // cut the file short
        // Cuts in only a quarter of these cases, and leaves at least one byte so the next position
        // can still be drawn.
        if (random() % 4 == 0) out.resize(std::max<size_t>(at, 1));
        break;
    }
    if (out.empty()) break;
  }
  return out;
}

// The recording side of the Windows 9x driver stand-in: writes spool files
// in the driver's own format, record by record, for the print processor
// road and the reader's tests (damaged files included). Never shipped.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "common/spool_format.h"

using SpoolBytes = std::vector<BYTE>;

// Little-endian payload building.
class RecordData {
 public:
  RecordData& U16(int value);
  RecordData& U32(DWORD value);
  RecordData& Rect(const RECT& rect);
  RecordData& Point(int x, int y);
  RecordData& Bytes(const void* data, size_t size);
  template <class T>
  RecordData& Struct(const T& value) {
    return Bytes(&value, sizeof value);
  }
  const SpoolBytes& Get() const { return bytes_; }

 private:
  SpoolBytes bytes_;
};

// The state values and objects that open a drawing record; each one set
// adds its flag and its data in the order the player reads them.
struct DrawPrefix {
  std::optional<WORD> rop2, bkMode, charExtra;
  std::optional<COLORREF> textColor, bkColor;
  std::optional<std::pair<WORD, WORD>> justify;
  bool clipReset = false;
  std::optional<LOGFONT16> font;
  std::optional<LOGPEN16> pen;
  std::optional<SPOOL_BRUSH> brush;
  std::optional<SpoolBytes> pattern;  // SPOOL_PATTERN_BRUSH and its bits
  std::optional<RECT> clip;

  WORD Flags() const;
  void AppendTo(RecordData& data) const;
};

// Object helpers.
LOGFONT16 Font16(const char* face, int height, int weight = FW_NORMAL, BYTE charSet = ANSI_CHARSET);
LOGPEN16 Pen16(int style, int width, COLORREF colour);
SPOOL_BRUSH Brush16(int style, COLORREF colour, int hatch = 0, int originX = 0, int originY = 0);
// A pattern brush from a 1-bit 8 x 8 picture (one byte a row, MSB left).
SpoolBytes PatternBrush16(const BYTE rows[8], int originX = 0, int originY = 0);
// A 16-bit BITMAP header and its bits (rows of bmWidthBytes bytes).
SpoolBytes Bitmap16(int width, int height, int bitsPerPixel, const SpoolBytes& bits);

struct Scan {
  int top, bottom;
  std::vector<int> xs;  // pairs x1, x2
};

class SpoolFileWriter {
 public:
  // Writes the header and the document record.
  SpoolFileWriter();

  DWORD Offset() const { return DWORD(bytes_.size()); }
  // Any record; returns its offset.
  DWORD Record(WORD op, WORD flags, const SpoolBytes& payload);
  DWORD Record(WORD op, const DrawPrefix& prefix, const RecordData& drawing);

  DWORD DevMode(const EXTDEVMODE& devmode);
  // The document-information record: name, zero, output, zero (raw when the
  // terminators should be missing).
  void DocInfo(const std::string& name, const std::string& output = "");
  void DocInfoRaw(const SpoolBytes& payload);
  void Font(const std::string& family, const SpoolBytes& fontFile);
  void EndFonts();
  // Starts a page (its first record is the page-info record unless
  // `pageInfo` is false); the page uses the device mode at devmodeOffset.
  void BeginPage(const PAGE_INFO& info, DWORD devmodeOffset, bool pageInfo = true);
  void EndPage(const PAGE_SUMMARY& summary = {});

  // Drawing records.
  void Text(const DrawPrefix& prefix, int x, int y, const std::string& text, const RECT* clip = nullptr,
            const std::vector<int>* advances = nullptr);
  void GlyphText(const DrawPrefix& prefix, int x, int y, const std::vector<WORD>& glyphs);
  void OpaqueRect(const RECT& rect, COLORREF colour);
  void Shape(WORD op, const DrawPrefix& prefix, const RECT& rect);
  void RoundRect(const DrawPrefix& prefix, const RECT& rect, int width, int height);
  void Arc(WORD op, const DrawPrefix& prefix, const RECT& rect, POINT start, POINT end);
  void Poly(WORD op, const DrawPrefix& prefix, const std::vector<POINT>& points);
  void PolyPolygon(WORD op, const DrawPrefix& prefix, const std::vector<std::vector<POINT>>& polygons);
  void Runs(WORD op, const DrawPrefix& prefix, int y, const std::vector<std::pair<int, int>>& runs);
  void Scans(WORD op, const DrawPrefix& prefix, const RECT& bounds, const std::vector<Scan>& scans);
  void Pixel(int x, int y, COLORREF colour);
  void PatBlt(const DrawPrefix& prefix, DWORD rop, int x, int y, int width, int height);
  // Bitmap records; return their offsets.
  DWORD Bitmap(const SpoolBytes& bitmap16);
  DWORD Dib(const BITMAPINFOHEADER& header, const std::vector<RGBQUAD>& colours, const SpoolBytes& bits);
  // Block transfers naming a bitmap record by offset, or with the bitmap
  // record right behind (inline).
  void BitBlt(const DrawPrefix& prefix, DWORD rop, const RECT& dest, POINT source, DWORD bitmapOffset,
              const SpoolBytes* inlineBitmap16 = nullptr);
  // For the stretching transfers, dest and source hold x, y, width, height.
  void StretchBlt(const DrawPrefix& prefix, DWORD rop, const RECT& dest, const RECT& source, DWORD bitmapOffset);
  void StretchDib(DWORD rop, const RECT& dest, const RECT& source, DWORD dibOffset,
                  const SpoolBytes* inlineDib = nullptr, WORD extraFlags = 0);
  void SetDibits(int x, int y, int width, int height, const BITMAPINFOHEADER& header,
                 const std::vector<RGBQUAD>& colours, const SpoolBytes& bits);
  // Clip records.
  void ClipRect(const RECT& rect);
  void ClipToBand();
  void ClipScans(const RECT& bounds, const std::vector<Scan>& scans);
  void ClipRegion(const RECT& bounds, const std::vector<RECT>& rects);

  // Writes the page index and the trailer; the file's bytes.
  SpoolBytes Finish();
  bool Save(const std::string& path);

  const std::vector<DWORD>& PageOffsets() const { return pageOffsets_; }
  std::vector<DWORD>& DevmodeOffsets() { return devmodeOffsets_; }
  // Overrides the page count the index claims.
  void ClaimPages(std::optional<WORD> count) { claimedPages_ = count; }

 private:
  SpoolBytes bytes_;
  std::vector<DWORD> pageOffsets_;
  std::vector<DWORD> devmodeOffsets_;
  std::optional<WORD> claimedPages_;
};

// Appends the scans of a scan record or clip to a payload.
void AppendScans(RecordData& data, const std::vector<Scan>& scans);

// The device mode the 9x driver spools by default (618 bytes, A4, 300 dpi).
EXTDEVMODE DefaultDevMode9x();
// The font file of an installed face (GetFontData of the whole file); empty
// when the face is not installed.
SpoolBytes FontFileOf(const std::string& face);
// Damaged copies of a spool file for the reader's robustness tests: `seed`
// picks how many bytes change, where and to what.
SpoolBytes Mutated(const SpoolBytes& file, uint32_t seed);

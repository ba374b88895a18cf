// The player through CVSpool's exports: each record kind played into a
// 24-bit canvas must give the pixels of the same scene drawn with GDI, bands
// must add up to the page, and clips, caches and passes behave.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fstream>

#include "spool/test/spool_test_support.h"

namespace {

// Builds spool files in memory, writes each to a temporary file, plays it through the exported
// functions into an off-screen canvas and compares pixels. Scenes() pairs a function that writes
// records with one that makes the matching GDI calls; the whole-page test runs both halves, the
// band and damaged-file tests only the record half. PlayWhole and PlayInBands open and close a
// handle of their own, while tests of what lasts between passes keep one handle over several
// draws. Scene coordinates are literals for this 96 x 64 canvas, so a smaller one would cut
// pictures off.
constexpr int kWidth = 96;
constexpr int kHeight = 64;
// These values are also spelled out as bytes elsewhere: DC 14 1E (220, 20, 30) in the hand-written
// pen and 30, 20, 220 in the RLE8 colour table, and kBlue as 0A 28 C8 in the hand-written brush.
// Change them together.
constexpr COLORREF kRed = RGB(220, 20, 30);
constexpr COLORREF kBlue = RGB(10, 40, 200);

struct Gdi {
  // Selects objects for the duration of a reference drawing.
  HDC dc;
  // Owned handles, deleted by the destructor. A pen or brush replaced by a later Use stays here
  // until then, as in the scene that fills with a hatch and then with a solid brush.
  std::vector<HGDIOBJ> made;
  std::vector<std::pair<HGDIOBJ, int>> old;
  // Takes ownership, so pass a freshly created object and don't delete it elsewhere. Only pens,
  // brushes and fonts fit, because those are the kinds the destructor deselects.
  void Use(HGDIOBJ object) {
    made.push_back(object);
    SelectObject(dc, object);
  }
  // Stock objects go in first because GDI does not properly delete a pen, brush or font that is
  // still selected into a device context. Only objects are put back: colours, modes and character
  // spacing set by a reference drawing stay as they are.
  ~Gdi() {
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    for (HGDIOBJ object : made) DeleteObject(object);
  }
};

// Sets only the pen and brush and leaves the rest of the prefix at its defaults. Scenes pass this
// with their first record and an empty prefix with later ones, which must then be drawn with the
// same pen and brush.
DrawPrefix PenAndBrush(int penWidth = 3) {
  DrawPrefix prefix;
  prefix.pen = Pen16(PS_SOLID, penWidth, kRed);
  prefix.brush = Brush16(BS_SOLID, kBlue);
  return prefix;
}

// The GDI counterpart of PenAndBrush: both must be given the same width, or the reference outline
// differs from the played one.
void UsePenAndBrush(Gdi& gdi, int penWidth = 3) {
  gdi.Use(CreatePen(PS_SOLID, penWidth, kRed));
  gdi.Use(CreateSolidBrush(kBlue));
}

// 4 x 3 pixels of 24-bit colour, rows padded to 4 bytes, bottom-up.
BITMAPINFOHEADER Dib24Header(int width, int height) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  // A positive height makes the rows bottom-up. ReferenceBitmap24 negates it to read the same
  // bytes top-down.
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  return header;
}

SpoolBytes Dib24Bits(int width, int height) {
  // Rounds the row up to a multiple of 4 bytes, as DIBs require: 5 pixels are 15 bytes, and (15 +
  // 3) & ~3 gives 16; 4 pixels are 12 bytes and need no padding.
  int stride = (width * 3 + 3) & ~3;
  SpoolBytes bits(size_t(stride) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      BYTE* p = &bits[size_t(y) * stride + x * 3];
      // Blue and red change with x and green with y, so a shifted, mirrored or upside-down picture
      // can't match. Blue stays within a byte up to x = 6 (240) and green up to y = 4 (240);
      // larger bitmaps would wrap and repeat less predictably.
      p[0] = BYTE(40 * x);
      p[1] = BYTE(60 * y);
      p[2] = BYTE(200 - 20 * x);
    }
  }
  return bits;
}

// A 24-bit device bitmap (16-bit BITMAP layout): rows padded to 4 bytes, top-down.
SpoolBytes DeviceBitmap24(int width, int height) { return Bitmap16(width, height, 24, Dib24Bits(width, height)); }

// The caller owns the bitmap. The pixels are copied into it during the call, so the local bits may
// go out of scope, and a 24-bit picture has no colour table, so the header alone serves as the
// BITMAPINFO.
HBITMAP ReferenceBitmap24(HDC dc, int width, int height) {
  BITMAPINFOHEADER header = Dib24Header(width, height);
  // A device bitmap stores its top row first, so the reference has to read the rows in that order;
  // with the positive height the expected picture would be upside down.
  header.biHeight = -height;
  SpoolBytes bits = Dib24Bits(width, height);
  return CreateDIBitmap(dc, &header, CBM_INIT, bits.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
}

// bw and bh are the size of the bitmap created, sx and sy the corner read from. sw and sh count
// only when stretch is true; otherwise the source area has the size of the destination, w x h.
void BlitReference(HDC dc, int x, int y, int w, int h, int sx, int sy, int bw, int bh, DWORD rop,
                   bool stretch = false, int sw = 0, int sh = 0) {
  HBITMAP bitmap = ReferenceBitmap24(dc, bw, bh);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  if (stretch) {
    StretchBlt(dc, x, y, w, h, memory, sx, sy, sw, sh, rop);
  } else {
    BitBlt(dc, x, y, w, h, memory, sx, sy, rop);
  }
  // The bitmap must leave the memory context before it is deleted.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

// An 8 x 2 picture of two colours in RLE8 (compression 255): row 0 (the
// lower one) 3 of colour 1 then 5 of colour 0; row 1 the literal 1 0 1 0.
SpoolBytes Rle8Dib() {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = 8;
  header.biHeight = 2;
  header.biPlanes = 1;
  header.biBitCount = 8;
  header.biCompression = 255;
  // With 0 here an 8-bit picture would imply 256 colour entries, and the encoded bits would be
  // looked for far beyond the two entries that follow.
  header.biClrUsed = 2;
  SpoolBytes dib(reinterpret_cast<BYTE*>(&header), reinterpret_cast<BYTE*>(&header) + sizeof header);
  // RGBQUAD holds blue, green, red: entry 0 is white and entry 1 is RGB(220, 20, 30).
  const RGBQUAD colours[2] = {{255, 255, 255, 0}, {30, 20, 220, 0}};
  dib.insert(dib.end(), reinterpret_cast<const BYTE*>(colours), reinterpret_cast<const BYTE*>(colours) + 8);
  // Read in pairs: 3,1 and 5,0 are runs; 0,0 ends the row; 0,4 announces four literal bytes, 1 0 1
  // 0, whose even count needs no padding; 0,1 ends the picture. The upper row stops after four
  // pixels, and the test expects its other four to be white.
  dib.insert(dib.end(), {3, 1, 5, 0, 0, 0, 0, 4, 1, 0, 1, 0, 0, 1});
  return dib;
}

// Both halves must give identical pixels on a fresh canvas, since the comparison has no tolerance.
// The name only serves failure messages.
struct Scene {
  const char* name;
  std::function<void(SpoolFileWriter&)> spool;
  std::function<void(HDC)> reference;
};

std::vector<Scene> Scenes() {
  // Each scan is a top, a bottom and pairs of left and right edges, all half-open. The first gives
  // (5,4)-(20,10) and (30,4)-(40,10), the second (8,10)-(50,12). The lambdas capture the list by
  // copy because they outlive this function.
  const std::vector<Scan> scans = {{4, 10, {5, 20, 30, 40}}, {10, 12, {8, 50}}};
  return {
      {"rectangle", [](SpoolFileWriter& w) { w.Shape(DDI_OUT_RECTANGLE, PenAndBrush(), RECT{5, 6, 60, 40}); },
       [](HDC dc) {
         Gdi gdi{dc};
         UsePenAndBrush(gdi);
         Rectangle(dc, 5, 6, 60, 40);
       }},
      {"inside-frame pen is solid",
       [](SpoolFileWriter& w) {
         DrawPrefix p = PenAndBrush();
         p.pen = Pen16(PS_INSIDEFRAME, 5, kRed);
         w.Shape(DDI_OUT_ELLIPSE, p, RECT{10, 5, 80, 50});
       },
       [](HDC dc) {
         Gdi gdi{dc};
         // The expected outline is an ordinary solid pen centred on the ellipse. GDI's own
         // inside-frame pen would shrink the shape to keep all 5 pixels within the rectangle, so
         // using it here would give other pixels.
         UsePenAndBrush(gdi, 5);
         Ellipse(dc, 10, 5, 80, 50);
       }},
      {"round rect, pie, chord, arc",
       [](SpoolFileWriter& w) {
         w.RoundRect(PenAndBrush(1), RECT{2, 2, 40, 30}, 10, 8);
         w.Arc(DDI_OUT_PIE, {}, RECT{40, 2, 90, 40}, POINT{90, 20}, POINT{60, 2});
         w.Arc(DDI_OUT_CHORD, {}, RECT{2, 32, 50, 62}, POINT{2, 40}, POINT{50, 40});
         w.Arc(DDI_OUT_ARC, {}, RECT{50, 32, 94, 62}, POINT{94, 50}, POINT{50, 50});
       },
       [](HDC dc) {
         Gdi gdi{dc};
         UsePenAndBrush(gdi, 1);
         RoundRect(dc, 2, 2, 40, 30, 10, 8);
         Pie(dc, 40, 2, 90, 40, 90, 20, 60, 2);
         Chord(dc, 2, 32, 50, 62, 2, 40, 50, 40);
         Arc(dc, 50, 32, 94, 62, 94, 50, 50, 50);
       }},
      {"polygons, polyline, bezier",
       [](SpoolFileWriter& w) {
         std::vector<POINT> star = {{10, 10}, {40, 50}, {50, 5}, {5, 30}, {60, 30}};
         w.Poly(DDI_OUT_ALTPOLYGON, PenAndBrush(1), star);
         w.PolyPolygon(DDI_OUT_POLYPOLYGON, {}, {{{60, 5}, {90, 5}, {75, 25}}, {{60, 30}, {90, 30}, {75, 60}}});
         w.Poly(DDI_OUT_POLYLINE, {}, {{2, 60}, {30, 40}, {58, 60}});
         w.Poly(DDI_OUT_BEZIER, {}, {{0, 0}, {30, 60}, {60, 0}, {95, 60}});
       },
       [](HDC dc) {
         Gdi gdi{dc};
         UsePenAndBrush(gdi, 1);
         POINT star[] = {{10, 10}, {40, 50}, {50, 5}, {5, 30}, {60, 30}};
         // The star crosses itself, so the fill mode shows: around (33,25) it winds twice, which
         // alternate mode leaves unfilled and winding mode would fill. The two triangles below
         // don't overlap and look the same in either mode.
         SetPolyFillMode(dc, ALTERNATE);
         Polygon(dc, star, 5);
         POINT both[] = {{60, 5}, {90, 5}, {75, 25}, {60, 30}, {90, 30}, {75, 60}};
         INT counts[] = {3, 3};
         SetPolyFillMode(dc, WINDING);
         PolyPolygon(dc, both, counts, 2);
         POINT line[] = {{2, 60}, {30, 40}, {58, 60}};
         Polyline(dc, line, 3);
         POINT curve[] = {{0, 0}, {30, 60}, {60, 0}, {95, 60}};
         PolyBezier(dc, curve, 4);
       }},
      {"text with state values",
       [](SpoolFileWriter& w) {
         DrawPrefix p;
         p.font = Font16("Tahoma", -20, FW_BOLD);
         p.textColor = kRed;
         p.bkColor = kBlue;
         p.bkMode = OPAQUE;
         p.charExtra = 2;
         w.Text(p, 4, 4, "Spool");
         RECT clip{0, 30, 50, 44};
         std::vector<int> dx = {12, 12, 12, 12};
         // The empty prefix keeps the font, colours, opaque mode and extra spacing of the first
         // text. The clip starts at row 30 while the text starts at 28, so its top two rows must
         // be missing.
         w.Text({}, 4, 28, "Clip", &clip, &dx);
       },
       [](HDC dc) {
         Gdi gdi{dc};
         LOGFONTA font{};
         font.lfHeight = -20;
         font.lfWeight = FW_BOLD;
         strcpy(font.lfFaceName, "Tahoma");
         gdi.Use(CreateFontIndirectA(&font));
         SetTextColor(dc, kRed);
         SetBkColor(dc, kBlue);
         SetBkMode(dc, OPAQUE);
         SetTextCharacterExtra(dc, 2);
         ExtTextOutA(dc, 4, 4, 0, nullptr, "Spool", 5, nullptr);
         RECT clip{0, 30, 50, 44};
         INT dx[] = {12, 12, 12, 12};
         ExtTextOutA(dc, 4, 28, ETO_CLIPPED, &clip, "Clip", 4, dx);
         SetTextCharacterExtra(dc, 0);
         SetTextColor(dc, 0);
         SetBkColor(dc, RGB(255, 255, 255));
       }},
      {"opaque rect, pixels, pen runs, brush runs",
       [](SpoolFileWriter& w) {
         w.OpaqueRect(RECT{3, 3, 30, 20}, kRed);
         w.Pixel(50, 10, kBlue);
         w.Pixel(51, 11, kRed);
         DrawPrefix p = PenAndBrush(1);
         w.Runs(DDI_OUT_PENRUNS, p, 30, {{5, 40}, {50, 90}});
         w.Runs(DDI_OUT_BRUSHRUNS, {}, 40, {{10, 30}, {60, 61}});
       },
       [](HDC dc) {
         Gdi gdi{dc};
         SetBkColor(dc, kRed);
         RECT r{3, 3, 30, 20};
         // Opaque text output without a string fills the rectangle with the background colour,
         // hence the SetBkColor before it.
         ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
         SetBkColor(dc, RGB(255, 255, 255));
         SetPixel(dc, 50, 10, kBlue);
         SetPixel(dc, 51, 11, kRed);
         UsePenAndBrush(gdi, 1);
         // LineTo leaves out its end point, so the run {5, 40} covers x = 5 to 39, the same
         // half-open range the record states.
         MoveToEx(dc, 5, 30, nullptr);
         LineTo(dc, 40, 30);
         MoveToEx(dc, 50, 30, nullptr);
         LineTo(dc, 90, 30);
         HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
         // With a null pen, Rectangle fills one pixel less in width and height. The run {10, 30}
         // on row 40 therefore needs 31 and 42 to fill x = 10 to 29 of that one row, and {60, 61}
         // becomes a single pixel.
         Rectangle(dc, 10, 40, 31, 42);
         Rectangle(dc, 60, 40, 62, 42);
         SelectObject(dc, pen);
       }},
      {"brush scans and pen scans",
       [scans](SpoolFileWriter& w) {
         w.Scans(DDI_OUT_BRUSHSCANS, PenAndBrush(1), RECT{0, 0, 96, 64}, scans);
         w.Scans(DDI_OUT_PENSCANS, {}, RECT{0, 0, 96, 64}, {{30, 33, {10, 80}}});
       },
       [](HDC dc) {
         Gdi gdi{dc};
         UsePenAndBrush(gdi, 1);
         // Joins the scans' three rectangles into one region filled with the brush alone, so no
         // outline appears even though a pen is selected.
         HRGN region = CreateRectRgn(5, 4, 20, 10);
         HRGN more = CreateRectRgn(30, 4, 40, 10);
         CombineRgn(region, region, more, RGN_OR);
         SetRectRgn(more, 8, 10, 50, 12);
         CombineRgn(region, region, more, RGN_OR);
         FillRgn(dc, region, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
         DeleteObject(region);
         DeleteObject(more);
         // Pen scans are expected as one line a row: the scan 30 to 33 gives rows 30, 31 and 32,
         // each from x = 10 to 79.
         for (int row = 30; row < 33; ++row) {
           MoveToEx(dc, 10, row, nullptr);
           LineTo(dc, 80, row);
         }
       }},
      {"patblt and a hatched brush",
       [](SpoolFileWriter& w) {
         DrawPrefix p;
         p.brush = Brush16(BS_HATCHED, kBlue, HS_DIAGCROSS);
         w.PatBlt(p, PATCOPY, 4, 4, 50, 30);
         p = {};
         p.brush = Brush16(BS_SOLID, kRed);
         w.PatBlt(p, PATINVERT, 30, 20, 40, 30);
       },
       [](HDC dc) {
         Gdi gdi{dc};
         gdi.Use(CreateHatchBrush(HS_DIAGCROSS, kBlue));
         PatBlt(dc, 4, 4, 50, 30, PATCOPY);
         gdi.Use(CreateSolidBrush(kRed));
         PatBlt(dc, 30, 20, 40, 30, PATINVERT);
       }},
      {"pattern brush",
       [](SpoolFileWriter& w) {
         const BYTE rows[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
         DrawPrefix p;
         p.pattern = PatternBrush16(rows);
         w.PatBlt(p, PATCOPY, 0, 0, 64, 40);
       },
       [](HDC dc) {
         Gdi gdi{dc};
         // CreateBitmap takes rows padded to 16 bits. In a little-endian WORD the low byte comes
         // first in memory, so 0xF0 supplies the row's eight pixels and the zero byte after it is
         // padding.
         const WORD rows[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
         HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
         gdi.Use(CreatePatternBrush(pattern));
         PatBlt(dc, 0, 0, 64, 40, PATCOPY);
         DeleteObject(pattern);
       }},
      {"bitblt by offset and inline, stretchblt",
       [](SpoolFileWriter& w) {
         DWORD bitmap = w.Bitmap(DeviceBitmap24(6, 5));
         // For BitBlt the rectangle holds edges: {2, 2, 8, 7} is 6 x 5 pixels at (2,2). The bitmap
         // is named by its offset in the file; the next blit passes 0 and carries its bitmap in
         // the record itself.
         w.BitBlt({}, SRCCOPY, RECT{2, 2, 8, 7}, POINT{0, 0}, bitmap);
         SpoolBytes other = DeviceBitmap24(4, 4);
         w.BitBlt({}, SRCCOPY, RECT{20, 2, 24, 6}, POINT{0, 0}, 0, &other);
         // Here the destination is x, y, width and height, unlike the BitBlt records: {30, 10, 60,
         // 50} is 60 x 50 pixels at (30,10), as the reference draws it. StretchDib records in the
         // next scene work the same way.
         w.StretchBlt({}, SRCCOPY, RECT{30, 10, 60, 50}, RECT{0, 0, 6, 5}, bitmap);
       },
       [](HDC dc) {
         BlitReference(dc, 2, 2, 6, 5, 0, 0, 6, 5, SRCCOPY);
         BlitReference(dc, 20, 2, 4, 4, 0, 0, 4, 4, SRCCOPY);
         BlitReference(dc, 30, 10, 60, 50, 0, 0, 6, 5, SRCCOPY, true, 6, 5);
       }},
      {"stretchdib and setdibits",
       [](SpoolFileWriter& w) {
         DWORD dib = w.Dib(Dib24Header(5, 4), {}, Dib24Bits(5, 4));
         w.StretchDib(SRCCOPY, RECT{4, 4, 40, 32}, RECT{0, 0, 5, 4}, dib);
         w.SetDibits(50, 10, 5, 4, Dib24Header(5, 4), {}, Dib24Bits(5, 4));
       },
       [](HDC dc) {
         BITMAPINFOHEADER header = Dib24Header(5, 4);
         SpoolBytes bits = Dib24Bits(5, 4);
         auto* info = reinterpret_cast<BITMAPINFO*>(&header);
         StretchDIBits(dc, 4, 4, 40, 32, 0, 0, 5, 4, bits.data(), info, DIB_RGB_COLORS, SRCCOPY);
         SetDIBitsToDevice(dc, 50, 10, 5, 4, 0, 0, 0, 4, bits.data(), info, DIB_RGB_COLORS);
       }},
      {"clip rect, clip scans, clip region, back to the band",
       [scans](SpoolFileWriter& w) {
         DrawPrefix black;
         black.brush = Brush16(BS_SOLID, kBlue);
         w.ClipRect(RECT{10, 10, 30, 30});
         w.PatBlt(black, PATCOPY, 0, 0, 96, 64);
         // A new clip replaces the one before it rather than narrowing it: these scans reach well
         // outside the 10 to 30 square and must be inverted there too.
         w.ClipScans(RECT{0, 0, 96, 64}, scans);
         w.PatBlt({}, DSTINVERT, 0, 0, 96, 64);
         w.ClipRegion(RECT{60, 40, 90, 60}, {RECT{60, 40, 70, 60}, RECT{80, 40, 90, 50}});
         w.PatBlt({}, BLACKNESS, 0, 0, 96, 64);
         // The pixel at (1,1) lies outside all three earlier clips, so it appears only if this
         // record really brings the band clip back.
         w.ClipToBand();
         w.Pixel(1, 1, kRed);
       },
       [](HDC dc) {
         Gdi gdi{dc};
         gdi.Use(CreateSolidBrush(kBlue));
         PatBlt(dc, 10, 10, 20, 20, PATCOPY);
         // The rectangles don't overlap, so inverting them one by one equals inverting through the
         // combined clip. An overlap would be inverted twice and come back unchanged.
         for (RECT r : {RECT{5, 4, 20, 10}, RECT{30, 4, 40, 10}, RECT{8, 10, 50, 12}}) {
           PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, DSTINVERT);
         }
         PatBlt(dc, 60, 40, 10, 20, BLACKNESS);
         PatBlt(dc, 80, 40, 10, 10, BLACKNESS);
         SetPixel(dc, 1, 1, kRed);
       }},
  };
}

// The ASSERTs leave only this helper, not the calling test. The caller then goes on to compare an
// untouched canvas, so an extra pixel failure may follow the real one.
void PlayWhole(const SpoolBytes& bytes, Canvas& canvas, const char* name) {
  TempSpoolFile file("scene");
  ASSERT_TRUE(file.Write(bytes));
  SpoolFileHandle h = OpenSpool(file);
  ASSERT_TRUE(h);
  EXPECT_TRUE(Spool().DrawPage(h, canvas.dc(), 0)) << name;
  EXPECT_TRUE(Spool().Close(h));
}

// Four bands of a quarter page each, into one canvas.
void PlayInBands(const SpoolBytes& bytes, Canvas& canvas, const char* name) {
  TempSpoolFile file("bands");
  ASSERT_TRUE(file.Write(bytes));
  SpoolFileHandle h = OpenSpool(file);
  ASSERT_TRUE(h);
  for (int band = 0; band < 4; ++band) {
    // Half-open rows: 0 to 16, 16 to 32, 32 to 48 and 48 to 64. The same handle replays the page
    // for each band, so state left over from one pass, or a row missed or drawn twice by an
    // inverting operation, shows up in the result.
    RECT rect{0, band * kHeight / 4, kWidth, (band + 1) * kHeight / 4};
    EXPECT_TRUE(Spool().DrawBand(h, canvas.dc(), 0, &rect)) << name << " band " << band;
  }
  EXPECT_TRUE(Spool().Close(h));
}

TEST(SpoolPlayer, EachRecordKindDrawsWhatGdiDraws) {
  for (const Scene& scene : Scenes()) {
    Canvas played(kWidth, kHeight), expected(kWidth, kHeight);
    PlayWhole(OnePage(scene.spool, kWidth, kHeight), played, scene.name);
    scene.reference(expected.dc());
    std::string first;
    EXPECT_EQ(played.Differences(expected, &first), 0) << scene.name << " first at " << first;
    // Guards against a scene where neither side draws anything, which would otherwise count as a
    // match.
    EXPECT_FALSE(played.AllWhite()) << scene.name;
  }
}

TEST(SpoolPlayer, BandsAddUpToTheWholePage) {
  for (const Scene& scene : Scenes()) {
    SpoolBytes bytes = OnePage(scene.spool, kWidth, kHeight);
    Canvas whole(kWidth, kHeight), banded(kWidth, kHeight);
    PlayWhole(bytes, whole, scene.name);
    PlayInBands(bytes, banded, scene.name);
    std::string first;
    // Compares with the player's own whole page instead of GDI, so a failure here points to the
    // banding and not to how a record is drawn.
    EXPECT_EQ(banded.Differences(whole, &first), 0) << scene.name << " first at " << first;
  }
}

// Hand-written records, byte for byte as the driver lays them out.
TEST(SpoolPlayer, HandWrittenRecords) {
  struct Raw {
    const char* name;
    WORD op, flags;
    SpoolBytes payload;
    std::function<void(HDC)> reference;
  };
  // Numbers are little-endian, and state announced by the flags comes before the record's own
  // data. In the first case ten bytes of pen precede the rectangle's four 16-bit edges; in the
  // last, 21 00 F0 00 is PATCOPY (0x00F00021).
  const Raw cases[] = {
      {"pen (style 0, 1 px, red) and a rectangle", DDI_OUT_RECTANGLE, OL_LOGPEN,
       {0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0xDC, 0x14, 0x1E, 0x00, 10, 0, 10, 0, 50, 0, 40, 0},
       [](HDC dc) {
         Gdi gdi{dc};
         gdi.Use(CreatePen(PS_SOLID, 1, kRed));
         Rectangle(dc, 10, 10, 50, 40);
       }},
      {"ROP2 not and a line", DDI_OUT_POLYLINE, OL_ROP2,
       {R2_NOT, 0x00, 2, 0, 0, 0, 5, 0, 90, 0, 60, 0},
       [](HDC dc) {
         SetROP2(dc, R2_NOT);
         POINT line[] = {{0, 5}, {90, 60}};
         Polyline(dc, line, 2);
         SetROP2(dc, R2_COPYPEN);
       }},
      {"pixel at unsigned coordinates", DDI_OUT_PIXEL, 0,
       {7, 0, 9, 0, 0x10, 0x20, 0x30, 0x00},
       [](HDC dc) { SetPixel(dc, 7, 9, RGB(0x10, 0x20, 0x30)); }},
      {"patblt of a solid brush (origin 3, 4)", DDI_OUT_PATBLT, OL_LOGBRUSH,
       {0, 0, 0x0A, 0x28, 0xC8, 0, 0, 0, 0, 0, 0, 0, 3, 0, 4, 0,  // brush
        0x21, 0x00, 0xF0, 0x00, 2, 0, 3, 0, 20, 0, 10, 0, 0, 0, 0, 0},
       [](HDC dc) {
         Gdi gdi{dc};
         // The reference sets no brush origin, because a solid brush has no pattern to align.
         gdi.Use(CreateSolidBrush(kBlue));
         PatBlt(dc, 2, 3, 20, 10, PATCOPY);
       }},
  };
  for (const Raw& c : cases) {
    SpoolBytes bytes = OnePage([&](SpoolFileWriter& w) { w.Record(c.op, c.flags, c.payload); }, kWidth, kHeight);
    Canvas played(kWidth, kHeight), expected(kWidth, kHeight);
    PlayWhole(bytes, played, c.name);
    c.reference(expected.dc());
    std::string first;
    EXPECT_EQ(played.Differences(expected, &first), 0) << c.name << " first at " << first;
    EXPECT_FALSE(played.AllWhite()) << c.name;
  }
}

// A record whose flags promise more than it holds draws nothing and the page plays on.
TEST(SpoolPlayer, ShortRecordsDrawNothing) {
  SpoolBytes bytes = OnePage(
      [](SpoolFileWriter& w) {
        // The pen uses up 10 of the 12 bytes, so only two are left for the font.
        w.Record(DDI_OUT_RECTANGLE, OL_LOGPEN | OL_LOGFONT, SpoolBytes(12, 1));
        // The length 0x7FFF claims 32,767 characters where one byte follows; the polyline after it
        // claims 65,535 points and holds one.
        w.Record(DDI_OUT_TEXT, 0, {0, 0, 0, 0, 0xFF, 0x7F, 'a'});
        w.Record(DDI_OUT_POLYLINE, 0, {0xFF, 0xFF, 1, 0, 1, 0});
        w.Record(DDI_OUT_STRETCHDIB, 0, SpoolBytes(6, 0));
        // The only valid record. Finding it drawn proves that each bad one was passed over without
        // losing the place in the page.
        w.Pixel(3, 3, kRed);
      },
      kWidth, kHeight);
  Canvas played(kWidth, kHeight), expected(kWidth, kHeight);
  PlayWhole(bytes, played, "short");
  SetPixel(expected.dc(), 3, 3, kRed);
  EXPECT_EQ(played.Differences(expected), 0);
}

// A clip outside the band skips what follows until a clip reset; the next
// pass starts with the band clip and the skip flag clear, although this
// page ends while skipping.
TEST(SpoolPlayer, ClipOutsideTheBandSkipsUntilResetAndPassesStartClean) {
  SpoolBytes bytes = OnePage(
      [](SpoolFileWriter& w) {
        w.Pixel(6, 6, kBlue);
        w.ClipRect(RECT{0, 40, 96, 64});  // below the band
        SpoolBytes bitmap = DeviceBitmap24(4, 4);
        // Falls inside the band, so only skipping can keep it out. Its first pixel has red 200,
        // which the white check at (0,0) would catch.
        w.BitBlt({}, SRCCOPY, RECT{0, 0, 4, 4}, POINT{0, 0}, 0, &bitmap);
        w.Pixel(5, 5, kRed);
        DrawPrefix reset;
        reset.clipReset = true;
        // Written as a raw record so that it can carry the reset flag. The reset has to take
        // effect before the record itself is drawn, since this very pixel must appear.
        w.Record(DDI_OUT_PIXEL, reset.Flags(), RecordData().Point(7, 7).U32(kBlue).Get());
        // Leaves the pass in the skipping state. If that lasted, the pixel at (6,6), which comes
        // before any reset, would be missing from the second pass.
        w.ClipRect(RECT{0, 40, 96, 64});
      },
      kWidth, kHeight);
  TempSpoolFile file("skip");
  ASSERT_TRUE(file.Write(bytes));
  SpoolFileHandle h = OpenSpool(file);
  ASSERT_TRUE(h);
  RECT band{0, 0, kWidth, 16};
  for (int pass = 0; pass < 2; ++pass) {
    // A new canvas for each pass, so pixels from the first can't hide a failure in the second.
    Canvas canvas(kWidth, kHeight);
    EXPECT_TRUE(Spool().DrawBand(h, canvas.dc(), 0, &band)) << pass;
    EXPECT_EQ(canvas.At(0, 0), RGB(255, 255, 255)) << pass;
    EXPECT_EQ(canvas.At(5, 5), RGB(255, 255, 255)) << pass;
    EXPECT_EQ(canvas.At(6, 6), kBlue) << pass;
    EXPECT_EQ(canvas.At(7, 7), kBlue) << pass;
  }
  EXPECT_TRUE(Spool().Close(h));
}

TEST(SpoolPlayer, QueryBetweenTwoBandsDoesNotDisturbTheNext) {
  SpoolBytes bytes = OnePage([](SpoolFileWriter& w) { w.Shape(DDI_OUT_ELLIPSE, PenAndBrush(), RECT{4, 4, 90, 60}); },
                             kWidth, kHeight);
  Canvas whole(kWidth, kHeight), banded(kWidth, kHeight);
  PlayWhole(bytes, whole, "whole");
  TempSpoolFile file("query");
  ASSERT_TRUE(file.Write(bytes));
  SpoolFileHandle h = OpenSpool(file);
  ASSERT_TRUE(h);
  RECT top{0, 0, kWidth, 32}, bottom{0, 32, kWidth, kHeight};
  EXPECT_TRUE(Spool().DrawBand(h, banded.dc(), 0, &top));
  PAGE_SUMMARY summary;
  LONG x, y;
  // The queries use the handle that is halfway through its bands. If they left its file position
  // or drawing state changed, rows 32 to 63 would differ from the page played in one go.
  EXPECT_TRUE(Spool().GetPageSummary(h, 0, &summary));
  EXPECT_TRUE(Spool().GetResolution(h, 0, &x, &y));
  EXPECT_TRUE(Spool().DrawBand(h, banded.dc(), 0, &bottom));
  EXPECT_TRUE(Spool().Close(h));
  EXPECT_EQ(banded.Differences(whole), 0);
}

// Bitmaps named by offset are read once: after the first pass the file's
// bits are overwritten, and the next pass still draws the cached ones.
TEST(SpoolPlayer, BitmapsAreReadOnceByOffset) {
  DWORD bitmapOffset = 0, dibOffset = 0;
  SpoolBytes bytes = OnePage(
      [&](SpoolFileWriter& w) {
        bitmapOffset = w.Bitmap(DeviceBitmap24(6, 5));
        dibOffset = w.Dib(Dib24Header(5, 4), {}, Dib24Bits(5, 4));
        w.BitBlt({}, SRCCOPY, RECT{2, 2, 8, 7}, POINT{0, 0}, bitmapOffset);
        w.BitBlt({}, SRCCOPY, RECT{12, 2, 18, 7}, POINT{0, 0}, bitmapOffset);
        w.StretchDib(SRCCOPY, RECT{30, 10, 10, 8}, RECT{0, 0, 5, 4}, dibOffset);
      },
      kWidth, kHeight);
  TempSpoolFile file("cache");
  ASSERT_TRUE(file.Write(bytes));
  SpoolFileHandle h = OpenSpool(file);
  ASSERT_TRUE(h);
  Canvas first(kWidth, kHeight), second(kWidth, kHeight);
  EXPECT_TRUE(Spool().DrawPage(h, first.dc(), 0));
  {
    SpoolBytes wiped = bytes;
    for (DWORD offset : {bitmapOffset, dibOffset}) {
      // The first 8 bytes are the record header. In the DIB, 40 more bytes of BITMAPINFOHEADER
      // follow, so the 20 zeroed bytes are its first row of 16 and part of the second; reading
      // them again would change the picture. Sizes and headers stay intact.
      std::fill(wiped.begin() + offset + 8 + 40, wiped.begin() + offset + 8 + 60, BYTE(0));
    }
    // The handle under test is still open, so sharing must allow both its access and this write.
    HANDLE writer = CreateFileA(file.path().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(writer, wiped.data(), DWORD(wiped.size()), &written, nullptr);
    CloseHandle(writer);
  }
  EXPECT_TRUE(Spool().DrawPage(h, second.dc(), 0));
  EXPECT_TRUE(Spool().Close(h));
  EXPECT_EQ(second.Differences(first), 0);
}

// RLE8 bits (compression 255) are decoded for playing; the cached record
// keeps 255, so the second pass decodes them again to the same picture.
TEST(SpoolPlayer, Rle8PlaysAsRgbAndStaysEncoded) {
  SpoolBytes bytes = OnePage(
      [&](SpoolFileWriter& w) {
        DWORD dib = w.Record(SPOOL_OP_DIB, 0, Rle8Dib());
        w.StretchDib(SRCCOPY, RECT{0, 0, 8, 2}, RECT{0, 0, 8, 2}, dib);
      },
      kWidth, kHeight);
  TempSpoolFile file("rle");
  ASSERT_TRUE(file.Write(bytes));
  SpoolFileHandle h = OpenSpool(file);
  ASSERT_TRUE(h);
  for (int pass = 0; pass < 2; ++pass) {
    Canvas canvas(kWidth, kHeight);
    EXPECT_TRUE(Spool().DrawPage(h, canvas.dc(), 0));
    const COLORREF red = RGB(220, 20, 30), white = RGB(255, 255, 255);
    // Bottom-up: row 0 of the bits is the lower row on the page.
    const COLORREF lower[8] = {red, red, red, white, white, white, white, white};
    const COLORREF upper[8] = {red, white, red, white, white, white, white, white};
    // Row 1 of the canvas is the lower one and takes the first encoded row; row 0 takes the
    // literal one.
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(canvas.At(x, 1), lower[x]) << "pass " << pass << " x " << x;
      EXPECT_EQ(canvas.At(x, 0), upper[x]) << "pass " << pass << " x " << x;
    }
  }
  EXPECT_TRUE(Spool().Close(h));
}

// A one-pixel dashed pen: the outline comes from Polyline and one more line,
// so the left edge is drawn whole from the bottom up.
TEST(SpoolPlayer, DashedThinRectangleOutline) {
  DrawPrefix prefix;
  prefix.pen = Pen16(PS_DOT, 1, kRed);
  prefix.brush = Brush16(BS_SOLID, kBlue);
  SpoolBytes bytes =
      OnePage([&](SpoolFileWriter& w) { w.Shape(DDI_OUT_RECTANGLE, prefix, RECT{10, 10, 60, 40}); }, kWidth, kHeight);
  Canvas played(kWidth, kHeight), expected(kWidth, kHeight);
  PlayWhole(bytes, played, "dashed");
  {
    HDC dc = expected.dc();
    Gdi gdi{dc};
    gdi.Use(CreateSolidBrush(kBlue));
    // The fill goes first and without a pen, so that the dotted outline lies on top of it.
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 10, 10, 60, 40);
    gdi.Use(CreatePen(PS_DOT, 1, kRed));
    // The far corner is (59,39) because the record's right and bottom edges, 60 and 40, are
    // exclusive. The four points are left open, giving three sides; the line after it adds the
    // left one.
    POINT outline[] = {{10, 10}, {59, 10}, {59, 39}, {10, 39}};
    Polyline(dc, outline, 4);
    MoveToEx(dc, 10, 39, nullptr);
    LineTo(dc, 10, 11);
  }
  std::string first;
  EXPECT_EQ(played.Differences(expected, &first), 0) << first;
}

// Thousands of damaged files opened, queried and played: nothing may crash or hang.
TEST(SpoolPlayer, DamagedFilesNeverCrashOrHang) {
  SpoolFileWriter writer;
  DWORD devmode = writer.DevMode(DefaultDevMode9x());
  writer.DocInfo("Fuzz", "out");
  writer.BeginPage(PAGE_INFO{64, 64, 64, 64, 300, 300, 0, 0, 0}, devmode);
  writer.EndFonts();
  // Puts the records of all scenes on one page, so damage can reach each kind of record they use.
  // Drawing state runs on from scene to scene here, which is fine because no pixels are compared.
  for (const Scene& scene : Scenes()) scene.spool(writer);
  SpoolBytes rleDib = Rle8Dib();
  writer.StretchDib(SRCCOPY, RECT{0, 0, 8, 2}, RECT{0, 0, 8, 2}, 0, &rleDib);
  writer.EndPage(PAGE_SUMMARY{1, 2, 0, 3, 4});
  DWORD second = writer.DevMode(DefaultDevMode9x());
  writer.BeginPage(PAGE_INFO{64, 64, 64, 64, 300, 300, 0, 0, 0}, second);
  writer.Text({}, 1, 1, "Page two");
  writer.EndPage();
  SpoolBytes base = writer.Finish();

  const SpoolApi& api = Spool();
  TempSpoolFile file("fuzz");
  Canvas canvas(64, 64);
  int opened = 0;
  constexpr uint32_t kFiles = 2000;
  for (uint32_t seed = 1; seed <= kFiles; ++seed) {
    ASSERT_TRUE(file.Write(Mutated(base, seed)));
    SpoolFileHandle h = nullptr;
    if (!api.Open(file.path().c_str(), &h)) {
      // After a failed Open there must be nothing to close, so Close has to report false and not
      // crash.
      EXPECT_FALSE(api.Close(h));
      continue;
    }
    ++opened;
    // A damaged page count can be huge. The cap keeps each file quick, yet still allows pages
    // beyond the two that the undamaged file has.
    DWORD pages = std::min<DWORD>(api.GetTotalPages(h), 4);
    EXTDEVMODE devmode{};
    for (DWORD page = 0; page < pages; ++page) {
      // Set again for each page because GetDevmode may change it. The results of the calls in this
      // loop are ignored: a damaged file may fail them, but they must return.
      DWORD size = sizeof devmode;
      api.GetDevmode(h, page, &devmode, &size);
      PAGE_SUMMARY summary;
      api.GetPageSummary(h, page, &summary);
      api.DrawPage(h, canvas.dc(), page);
      RECT band{0, 16, 64, 32};
      api.DrawBand(h, canvas.dc(), page, &band);
    }
    const DOCINFOA* info = nullptr;
    api.GetDocInfo(h, &info);
    if (info) {
      // strlen needs both strings to be non-null and terminated. The bound catches text that runs
      // on past what a file of this size could hold.
      EXPECT_LT(strlen(info->lpszDocName) + strlen(info->lpszOutput), base.size());
    }
    EXPECT_TRUE(api.Close(h));
  }
  // More than 500 of the 2,000 files must open; otherwise the loop would mostly test rejection and
  // hardly reach the player.
  EXPECT_GT(opened, int(kFiles) / 4);
}

}  // namespace

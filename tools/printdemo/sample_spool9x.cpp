/*
 * Builds a small print job in memory and returns its bytes. SampleSpoolFile fills one device mode,
 * stores it in two orientations, then writes the pages in order through a single SpoolFileWriter.
 * The page functions share that writer and a Scale, which turns their 300 dpi coordinates into the
 * job's own. Device modes and bitmaps are stored first and named in later calls by the numbers
 * that come back, so storing has to precede use.
 */
#include "tools/printdemo/sample_spool9x.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/driver9x/spool_writer.h"
#include "tools/printdemo/print_road9x.h"

namespace printroad9x {

namespace {

constexpr int kA4Width = 2100, kA4Height = 2970;  // tenths of a millimetre

// The pages are drawn for 300 dpi and scaled to the job's resolution.
class Scale {
 public:
  explicit Scale(int dpi) : dpi_(dpi) {}
  // Multiplies before dividing to lose little, then truncates: 8 gives 16 at 600 dpi and 1 at 50,
  // while 4 gives 0 at 50.
  int operator()(int at300) const { return at300 * dpi_ / 300; }
  RECT Rect(int l, int t, int r, int b) const { return RECT{(*this)(l), (*this)(t), (*this)(r), (*this)(b)}; }
  POINT Point(int x, int y) const { return POINT{(*this)(x), (*this)(y)}; }

 private:
  int dpi_;
};

// The first TrueType face the machine has of a few common ones.
std::string EmbeddableFace(SpoolBytes* file) {
  // Each try overwrites *file, so the bytes belong to the face returned. If no face yields any,
  // both are empty, and the caller stores no font and draws with Arial.
  for (const char* face : {"Tahoma", "Arial", "Times New Roman", "DejaVu Sans", "Liberation Sans"}) {
    *file = FontFileOf(face);
    if (!file->empty()) return face;
  }
  return {};
}

PAGE_INFO PageInfo(int dpi, bool landscape) {
  // 254 tenths of a millimetre make an inch: at 300 dpi the page is 2100 * 300 / 254 = 2480 by
  // 3507 dots, fractions dropped.
  int width = kA4Width * dpi / 254, height = kA4Height * dpi / 254;
  if (landscape) std::swap(width, height);
  return DriverPageInfo(width, height, dpi);
}

void TitlePage(SpoolFileWriter& w, const Scale& s, const std::string& face) {
  DrawPrefix title;
  title.font = Font16(face.c_str(), -s(120), FW_BOLD);
  title.textColor = RGB(20, 40, 160);
  title.bkMode = TRANSPARENT;
  w.Text(title, s(200), s(200), "Corvane K940");
  DrawPrefix body;
  body.font = Font16(face.c_str(), -s(42));
  body.textColor = RGB(0, 0, 0);
  body.bkMode = TRANSPARENT;
  const char* lines[] = {"A sample document of the Windows 9x print road.",
                         "Its pages were spooled in the driver's own format,",
                         "despooled by the print processor and printed",
                         "on the simulated device, two pages a sheet."};
  int y = 480;
  for (const char* line : lines) {
    w.Text(body, s(200), s(y), line);
    y += 70;
  }
  DrawPrefix rule;
  rule.pen = Pen16(PS_SOLID, s(8), RGB(200, 30, 30));
  w.Poly(DDI_OUT_POLYLINE, rule, {s.Point(200, 400), s.Point(2280, 400)});
  DrawPrefix thin;
  thin.pen = Pen16(PS_SOLID, 1, RGB(0, 0, 0));
  for (int i = 0; i < 12; ++i)
    w.Poly(DDI_OUT_POLYLINE, thin, {s.Point(200, 900 + 40 * i), s.Point(2280, 900 + 40 * i + 20 * (i % 3))});
}

void ShapesPage(SpoolFileWriter& w, const Scale& s) {
  DrawPrefix hatched;
  hatched.pen = Pen16(PS_SOLID, s(6), RGB(0, 0, 0));
  hatched.brush = Brush16(BS_HATCHED, RGB(0, 100, 200), HS_DIAGCROSS);
  hatched.bkColor = RGB(255, 255, 255);
  hatched.bkMode = OPAQUE;
  w.Shape(DDI_OUT_ELLIPSE, hatched, s.Rect(200, 200, 1100, 1000));
  const BYTE checks[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
  DrawPrefix patterned;
  patterned.pen = Pen16(PS_SOLID, s(6), RGB(0, 0, 0));
  patterned.pattern = PatternBrush16(checks);
  patterned.textColor = RGB(200, 0, 120);
  patterned.bkColor = RGB(255, 230, 120);
  w.Shape(DDI_OUT_RECTANGLE, patterned, s.Rect(1300, 200, 2280, 1000));
  DrawPrefix solid;
  solid.pen = Pen16(PS_SOLID, s(4), RGB(0, 0, 0));
  solid.brush = Brush16(BS_SOLID, RGB(250, 180, 0));
  w.Arc(DDI_OUT_PIE, solid, s.Rect(200, 1200, 1100, 2100), s.Point(1100, 1650), s.Point(650, 1200));
  solid.brush = Brush16(BS_SOLID, RGB(40, 170, 90));
  // Both points lie 150 above the ellipse's centre at y 1650. Counterclockwise from the left one,
  // GDI's default direction, the arc passes through the bottom, so the larger, lower part is
  // filled.
  w.Arc(DDI_OUT_CHORD, solid, s.Rect(1300, 1200, 2280, 2100), s.Point(1300, 1500), s.Point(2280, 1500));
  DrawPrefix dashed;
  dashed.pen = Pen16(PS_DASH, 1, RGB(120, 0, 160));
  dashed.brush = Brush16(BS_NULL, 0);
  // Drawn last around the other shapes; the null brush keeps its inside from covering them.
  w.Shape(DDI_OUT_RECTANGLE, dashed, s.Rect(150, 150, 2330, 2150));
}

// A photograph-like picture: a sky, a sun and hills, in 24 bits.
void PhotoDib(int width, int height, BITMAPINFOHEADER* header, SpoolBytes* bits) {
  *header = {};
  header->biSize = sizeof *header;
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = 24;
  // DIB rows are padded to four bytes: 160 pixels need 480 as they are, 161 would need 483 and get
  // 484.
  const int stride = (width * 3 + 3) & ~3;
  bits->assign(static_cast<size_t>(stride) * height, 0);
  for (int row = 0; row < height; ++row) {
    const int y = height - 1 - row;  // bottom-up rows
    for (int x = 0; x < width; ++x) {
      BYTE* p = &(*bits)[static_cast<size_t>(row) * stride + x * 3];
      const double hill = height * (0.65 + 0.1 * std::sin(x * 6.28 / width * 2));
      const double sun = std::hypot(x - width * 0.7, y - height * 0.25);
      // Hills are tested before the sun and would hide it where they overlap. At 160 by 120 the
      // crest swings between y 66 and 90, and the sun has radius 14.4 about (112, 30). Bytes go
      // blue, green, red.
      if (y > hill) {
        p[0] = 40, p[1] = static_cast<BYTE>(120 + 80 * (y - hill) / height), p[2] = 30;
      } else if (sun < height * 0.12) {
        p[0] = 40, p[1] = 210, p[2] = 255;
      } else {
        p[0] = 255, p[1] = static_cast<BYTE>(150 + 80 * y / height), p[2] = static_cast<BYTE>(90 + 60 * y / height);
      }
    }
  }
}

// An RLE8 picture (the spool format's compression 255): stripes in four colours.
SpoolBytes Rle8Bits(int width, int height) {
  SpoolBytes bits;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; x += 8) {
      // A run is a count and a colour index. The count is at least 1, as x is below width; a 0
      // would open an escape code. A width of 20 gives runs of 8, 8 and 4. The index moves on by
      // one every four rows, which steps the stripes sideways.
      bits.push_back(static_cast<BYTE>(std::min(8, width - x)));
      bits.push_back(static_cast<BYTE>(((x / 8) + (y / 4)) % 4));
    }
    bits.push_back(0);
    bits.push_back(0);  // end of line
  }
  bits.push_back(0);
  bits.push_back(1);  // end of picture
  return bits;
}

void PicturesPage(SpoolFileWriter& w, const Scale& s) {
  BITMAPINFOHEADER photo;
  SpoolBytes photoBits;
  PhotoDib(160, 120, &photo, &photoBits);
  const DWORD dib = w.Dib(photo, {}, photoBits);
  w.StretchDib(SRCCOPY, RECT{s(200), s(200), s(1800), s(1350)}, RECT{0, 0, 160, 120}, dib);
  BITMAPINFOHEADER rle = {};
  rle.biSize = sizeof rle;
  rle.biWidth = 64;
  rle.biHeight = 32;
  rle.biPlanes = 1;
  rle.biBitCount = 8;
  rle.biCompression = 255;
  // Has to agree with the colour table below and with the indices 0 to 3 that Rle8Bits writes.
  rle.biClrUsed = 4;
  const std::vector<RGBQUAD> colours = {{30, 20, 220, 0}, {220, 160, 20, 0}, {40, 200, 40, 0}, {200, 40, 200, 0}};
  const DWORD stripes = w.Dib(rle, colours, Rle8Bits(64, 32));
  w.StretchDib(SRCCOPY, RECT{s(200), s(1650), s(1800), s(700)}, RECT{0, 0, 64, 32}, stripes);
}

void ChartPage(SpoolFileWriter& w, const Scale& s) {
  DrawPrefix axis;
  axis.pen = Pen16(PS_SOLID, s(6), RGB(0, 0, 0));
  w.Poly(DDI_OUT_POLYLINE, axis, {s.Point(250, 200), s.Point(250, 2100), s.Point(3300, 2100)});
  const int values[] = {60, 85, 40, 95, 70, 30, 55};
  const COLORREF colours[] = {RGB(220, 60, 60), RGB(60, 140, 220), RGB(80, 180, 80), RGB(240, 170, 30)};
  for (int i = 0; i < 7; ++i) {
    DrawPrefix bar;
    bar.pen = Pen16(PS_SOLID, 1, RGB(0, 0, 0));
    bar.brush = Brush16(BS_SOLID, colours[i % 4]);
    const int left = 400 + i * 400;
    // A unit of value is 18 high, so the tallest bar, 95, reaches from 2100 up to 390. Bars are
    // 280 wide, one every 400; the last ends at 3080, short of the axis end at 3300.
    w.Shape(DDI_OUT_RECTANGLE, bar, s.Rect(left, 2100 - values[i] * 18, left + 280, 2100));
  }
  DrawPrefix label;
  label.font = Font16("Arial", -s(60), FW_BOLD);
  label.bkMode = TRANSPARENT;
  w.Text(label, s(400), s(150), "Pages a week");
}

}  // namespace

std::vector<BYTE> SampleSpoolFile(int dpi, const std::string& printer) {
  const Scale s(dpi);
  SpoolFileWriter w;
  EXTDEVMODE dm = DefaultDevMode9x();
  lstrcpynA(dm.dmPublic.dmDeviceName, printer.c_str(), CCHDEVICENAME);
  dm.dmXDpi = dm.dmYDpi = static_cast<WORD>(dpi);
  dm.dmPublic.dmPrintQuality = static_cast<short>(dpi);
  dm.dmPublic.dmBitsPerPel = 24;
  dm.dmColorType = 2;
  tag_DMLayout& layout = dm.dmLayout;
  layout.Arrangement.dwPagesPerSheet = 2;
  layout.Arrangement.dwBorderStyle = 1;
  std::strcpy(layout.Header.szText, "<JOBNAME>");
  layout.Header.lfFont = Font16("Arial", -s(40));
  std::strcpy(layout.Footer.szText, "Page <PAGE#> of <#PAGES>");
  layout.Footer.lfFont = Font16("Arial", -s(40));
  std::strcpy(layout.Watermark.szText, "SAMPLE");
  layout.Watermark.lfFont = Font16("Arial", -s(300), FW_BOLD);
  layout.Watermark.wAngle = 45;
  layout.Watermark.crColor = RGB(200, 200, 200);
  // Both stored modes come from the same dm, so what they share must be set above this call; only
  // the orientation changes before the second.
  const DWORD portrait = w.DevMode(dm);
  dm.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
  const DWORD landscape = w.DevMode(dm);
  w.DocInfo("K940 sample document");

  SpoolBytes font;
  const std::string face = EmbeddableFace(&font);
  w.BeginPage(PageInfo(dpi, false), portrait);
  if (!face.empty()) w.Font(face, font);
  w.EndFonts();
  TitlePage(w, s, face.empty() ? "Arial" : face);
  // Summaries are filled in by hand, not measured from the drawing, so a changed page may need a
  // changed summary: this page's strings come to 196 characters, given as 200.
  PAGE_SUMMARY text = {};
  text.bColor = 1;
  text.wTextChars = 200;
  text.dwVectorGraphics = 1;
  w.EndPage(text);

  PAGE_SUMMARY drawing = {};
  drawing.bColor = 1;
  drawing.dwVectorGraphics = 1;
  w.BeginPage(PageInfo(dpi, false), portrait);
  ShapesPage(w, s);
  w.EndPage(drawing);

  PAGE_SUMMARY pictures = {};
  pictures.bColor = 1;
  // An area in dots, so it grows with the square of the resolution: 3,040,000 at 300 dpi, four
  // times that at 600.
  pictures.dwClrBitmapArea = static_cast<DWORD>(s(1600)) * static_cast<DWORD>(s(1900));
  w.BeginPage(PageInfo(dpi, false), portrait);
  PicturesPage(w, s);
  w.EndPage(pictures);

  w.BeginPage(PageInfo(dpi, true), landscape);
  ChartPage(w, s);
  w.EndPage(drawing);
  // kSamplePages in the header counts the BeginPage and EndPage pairs above and has to change with
  // them.
  return w.Finish();
}

}  // namespace printroad9x

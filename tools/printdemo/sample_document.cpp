#include "tools/printdemo/sample_document.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace printroad {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A straight line of the given width as one thin fill a row (or a column
// for steep lines).
void Line(std::vector<HostPageItem>* items, LONG x0, LONG y0, LONG x1, LONG y1, LONG width, COLORREF color) {
  const LONG dx = x1 - x0, dy = y1 - y0;
  if (std::abs(dx) >= std::abs(dy)) {
    if (dy == 0) return items->push_back(Fill(std::min(x0, x1), y0 - width / 2, std::max(x0, x1) + 1, y0 - width / 2 + width, color));
    const LONG steps = std::abs(dy);
    for (LONG s = 0; s <= steps; ++s) {
      LONG y = y0 + (dy > 0 ? s : -s);
      LONG xa = x0 + dx * s / steps, xb = x0 + dx * (s + 1) / steps;
      items->push_back(Fill(std::min(xa, xb), y - width / 2, std::max(xa, xb) + 1, y - width / 2 + width, color));
    }
  } else {
    if (dx == 0) return items->push_back(Fill(x0 - width / 2, std::min(y0, y1), x0 - width / 2 + width, std::max(y0, y1) + 1, color));
    const LONG steps = std::abs(dx);
    for (LONG s = 0; s <= steps; ++s) {
      LONG x = x0 + (dx > 0 ? s : -s);
      LONG ya = y0 + dy * s / steps, yb = y0 + dy * (s + 1) / steps;
      items->push_back(Fill(x - width / 2, std::min(ya, yb), x - width / 2 + width, std::max(ya, yb) + 1, color));
    }
  }
}

// A filled ellipse (or a ring when inner > 0) as one fill a row, or two.
void Ellipse(std::vector<HostPageItem>* items, LONG cx, LONG cy, LONG rx, LONG ry, double inner, COLORREF color) {
  for (LONG y = -ry; y < ry; ++y) {
    double v = (y + 0.5) / ry;
    double half = rx * std::sqrt(std::max(0.0, 1 - v * v));
    double hole = inner > 0 && std::fabs(v) < inner ? rx * std::sqrt(inner * inner - v * v) : 0;
    LONG outer = static_cast<LONG>(half), in = static_cast<LONG>(hole);
    if (outer <= 0) continue;
    if (in <= 0) {
      items->push_back(Fill(cx - outer, cy + y, cx + outer, cy + y + 1, color));
    } else {
      items->push_back(Fill(cx - outer, cy + y, cx - in, cy + y + 1, color));
      items->push_back(Fill(cx + in, cy + y, cx + outer, cy + y + 1, color));
    }
  }
}

// A triangle with a flat base, one fill a row.
void Triangle(std::vector<HostPageItem>* items, LONG apexX, LONG apexY, LONG base, LONG height, COLORREF color) {
  for (LONG y = 0; y < height; ++y) {
    LONG half = base * y / (2 * height);
    items->push_back(Fill(apexX - half, apexY + y, apexX + half + 1, apexY + y + 1, color));
  }
}

COLORREF Hue(double h) {
  auto channel = [h](double offset) {
    double v = std::fabs(std::fmod(h * 6 + offset, 6.0) - 3) - 1;
    return static_cast<BYTE>(255 * std::clamp(v, 0.0, 1.0));
  };
  return RGB(channel(0), channel(4), channel(2));
}

}  // namespace

FONTOBJ* SampleDocument::Font(int height, int weight, bool italic, const wchar_t* face) {
  LOGFONTW lf = {};
  lf.lfHeight = -height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfQuality = ANTIALIASED_QUALITY;
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  FONTOBJ* font = HostCreateFont(&lf, 0, FM_INFO_RETURNS_BITMAPS, static_cast<ULONG>(objects_.size() + 1));
  objects_.push_back(font);
  return font;
}

// An evening landscape: a sky from deep blue to orange, a sun with its glow,
// hills in greens with light on their tops, a lake mirroring the sky, and a
// little grain as a photograph has. The powers, exponentials and sines are
// taken once a row or a column, or from tables: a pixel costs only
// arithmetic, as 32-bit code computes them with the x87's transcendental
// instructions, which an emulated machine runs many times slower than the
// rest (the whole picture took as long as printing its page there).
SURFOBJ* SampleDocument::Photograph(LONG cx, LONG cy) {
  SURFOBJ* so = HostCreateBitmap(cx, cy, BMF_24BPP, TRUE);
  objects_.push_back(so);
  if (!so) return nullptr;
  unsigned seed = 940;
  const double sunX = 0.68 * cx, sunY = 0.52 * cy, sunR = 0.06 * cx;
  const double horizon = 0.62;
  // The glow by whole pixels of distance from the sun's centre.
  const size_t farthest = static_cast<size_t>(std::hypot(cx, cy)) + 2;
  std::vector<double> glowAt(farthest);
  for (size_t d = 0; d < farthest; ++d) glowAt[d] = std::exp(-static_cast<double>(d) / (3.5 * sunR));
  // A sine table for the ripples (1024 steps a turn).
  constexpr int kSineSteps = 1024;
  std::vector<double> sine(kSineSteps);
  for (int i = 0; i < kSineSteps; ++i) sine[i] = std::sin(2 * kPi * i / kSineSteps);
  auto tableSin = [&](double a) {
    return sine[static_cast<unsigned>(static_cast<long long>(a * (kSineSteps / (2 * kPi))) & (kSineSteps - 1))];
  };
  // Two ranges of hills in front of the horizon, and the ripples' phase, by column.
  std::vector<double> hill1(cx), hill2(cx), ripplePhase(cx);
  for (LONG x = 0; x < cx; ++x) {
    const double fx = static_cast<double>(x) / cx;
    hill1[x] = horizon - 0.10 - 0.06 * std::sin(fx * kPi * 2.3 + 0.4) - 0.03 * std::sin(fx * kPi * 7.1);
    hill2[x] = horizon - 0.02 - 0.05 * std::sin(fx * kPi * 1.4 + 2.0) - 0.02 * std::sin(fx * kPi * 11.0);
    ripplePhase[x] = std::sin(x * 0.05) * 3;
  }
  for (LONG y = 0; y < cy; ++y) {
    BYTE* row = static_cast<BYTE*>(so->pvScan0) + y * so->lDelta;
    const double fy = static_cast<double>(y) / cy;
    const bool water = fy >= horizon;
    const double skyY = !water ? fy / horizon : (2 * horizon - fy) / horizon;  // lake mirrors the sky
    const double skyR = 20 + 235 * std::pow(skyY, 1.6);
    const double skyG = 40 + 130 * std::pow(skyY, 2.2);
    const double skyB = 120 + 40 * (1 - skyY) - 60 * skyY;
    const double dy = (!water ? y : 2 * horizon * cy - y) - sunY;
    for (LONG x = 0; x < cx; ++x) {
      double r = skyR, g = skyG, b = skyB;
      const double dx = x - sunX;
      const double d = std::sqrt(dx * dx + dy * dy);
      const double glow = glowAt[static_cast<size_t>(d)];
      r += 120 * glow, g += 90 * glow, b += 30 * glow;
      if (d < sunR) r = 255, g = 236, b = 170;
      if (water) {  // darker, rippled
        const double ripple = 0.85 + 0.15 * tableSin(y * 0.9 + ripplePhase[x]);
        r *= 0.7 * ripple, g *= 0.75 * ripple, b *= 0.9 * ripple;
      }
      if (!water && fy > hill1[x]) {
        const double depth = (fy - hill1[x]) / (horizon - hill1[x]);
        r = 60 + 30 * (1 - depth), g = 80 + 40 * (1 - depth), b = 110 - 20 * depth;
      }
      if (!water && fy > hill2[x]) {
        const double depth = (fy - hill2[x]) / (horizon - hill2[x]);
        r = 30 + 90 * (1 - depth) * glow, g = 90 - 40 * depth, b = 40;
      }
      seed = seed * 1103515245 + 12345;
      const double grain = static_cast<int>((seed >> 16) & 15) - 7.5;
      row[x * 3 + 0] = static_cast<BYTE>(std::clamp(b + grain, 0.0, 255.0));
      row[x * 3 + 1] = static_cast<BYTE>(std::clamp(g + grain, 0.0, 255.0));
      row[x * 3 + 2] = static_cast<BYTE>(std::clamp(r + grain, 0.0, 255.0));
    }
  }
  return so;
}

SampleDocument::SampleDocument(ULONG dpi, const PageSettings& settings) {
  // Sizes below are given at 300 dots per inch; the first page's content on
  // a landscape page is scaled to the page's height.
  const double k = dpi / 300.0;
  auto A4 = [k](double v) { return static_cast<LONG>(v * k); };
  double scale = settings.landscape ? k * 2480.0 / 3508.0 : k;
  auto S = [&scale](double v) { return static_cast<LONG>(v * scale); };
  auto text = [this](std::vector<HostPageItem>* items, const wchar_t* s, LONG x, LONG y, FONTOBJ* font, COLORREF c) {
    texts_.push_back(new std::wstring(s));
    HostPageItem item = {};
    item.kind = kHostText;
    item.text = texts_.back()->c_str();
    item.origin = {x, y};
    item.font = font;
    item.color = c;
    items->push_back(item);
  };

  // Page 1: portrait.
  Page first{DevMode(A4(2480), A4(3508), dpi, 24, settings.landscape), {}};
  std::vector<HostPageItem>& p = first.items;
  FONTOBJ* title = Font(S(110), FW_BOLD, false, L"Arial");
  FONTOBJ* body = Font(S(42), FW_NORMAL, false, L"Times New Roman");
  FONTOBJ* small = Font(S(34), FW_NORMAL, true, L"Arial");
  const COLORREF ink = RGB(20, 20, 30), accent = RGB(0, 90, 170);
  p.push_back(Fill(S(150), S(150), S(2330), S(180), accent));
  text(&p, L"Corvane K940", S(150), S(340), title, accent);
  text(&p, L"A sample page printed through the NT graphics driver", S(150), S(430), body, ink);
  p.push_back(Fill(S(150), S(470), S(2330), S(476), ink));
  const wchar_t* lines[] = {
      L"This page was drawn by the graphics engine into bands of the driver's bitmap,",
      L"handed band by band to the rendering back end, turned into print data by the",
      L"imaging library, carried by the spooler and the language monitor over the USB",
      L"port, and printed by the simulated device, which keeps every page as a picture.",
  };
  for (int i = 0; i < 4; ++i) text(&p, lines[i], S(150), S(560 + 60 * i), body, ink);

  // Lines: a fan of rays in colour, and a fine grid.
  const LONG fanX = S(420), fanY = S(1400);
  for (int i = 0; i <= 12; ++i) {
    double a = kPi * i / 24;
    Line(&p, fanX, fanY, fanX + static_cast<LONG>(S(560) * std::cos(a)), fanY - static_cast<LONG>(S(560) * std::sin(a)),
         S(4), Hue(i / 13.0));
  }
  for (int i = 0; i <= 10; ++i) {
    p.push_back(Fill(S(1100), S(850 + 55 * i), S(1650), S(852 + 55 * i), RGB(120, 120, 120)));
    p.push_back(Fill(S(1100 + 55 * i), S(850), S(1102 + 55 * i), S(1400), RGB(120, 120, 120)));
  }
  Line(&p, S(1100), S(1400), S(1650), S(850), S(6), RGB(200, 30, 40));
  // Shapes: a circle, a ring, a triangle, squares in the primaries.
  Ellipse(&p, S(2000), S(1000), S(170), S(170), 0, RGB(230, 40, 60));
  Ellipse(&p, S(2000), S(1000), S(240), S(240), 0.86, RGB(0, 150, 200));
  Triangle(&p, S(2000), S(1270), S(330), S(280), RGB(250, 200, 0));
  const COLORREF primaries[] = {RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0), RGB(0, 0, 0)};
  for (int i = 0; i < 4; ++i) p.push_back(Fill(S(150 + 180 * i), S(1500), S(300 + 180 * i), S(1650), primaries[i]));
  text(&p, L"cyan, magenta, yellow, black", S(150), S(1720), small, ink);

  // The photograph.
  const LONG photoW = S(2180), photoH = S(1360);
  SURFOBJ* photo = Photograph(photoW, photoH);
  if (photo) {
    HostPageItem blit = {};
    blit.kind = kHostBlit;
    blit.rect = {S(150), S(1850), S(150) + photoW, S(1850) + photoH};
    blit.bitmap = photo;
    p.push_back(Fill(S(140), S(1840), S(160) + photoW, S(1860) + photoH, RGB(40, 40, 40)));
    p.push_back(blit);
  }
  text(&p, L"Evening at the lake - a photograph-like picture in 24-bit colour", S(150), S(3300), small, ink);
  pages_.push_back(first);

  // Page 2: landscape, 3508 wide and 2480 high as the application sees it.
  scale = k;
  Page second{DevMode(A4(2480), A4(3508), dpi, 24, true), {}};
  std::vector<HostPageItem>& q = second.items;
  FONTOBJ* big = Font(S(150), FW_BOLD, false, L"Arial");
  text(&q, L"Landscape", S(200), S(330), big, RGB(180, 30, 60));
  text(&q, L"The top of this page is the device page's right edge: the driver turns each strip.", S(200), S(440), body,
       ink);
  // A spectrum across the page and steps of grey below it.
  const int steps = 96;
  for (int i = 0; i < steps; ++i) {
    LONG l = S(200) + (S(3108) * i) / steps, r = S(200) + (S(3108) * (i + 1)) / steps;
    q.push_back(Fill(l, S(600), r, S(1000), Hue(static_cast<double>(i) / steps)));
    BYTE grey = static_cast<BYTE>(255 * i / (steps - 1));
    q.push_back(Fill(l, S(1050), r, S(1250), RGB(grey, grey, grey)));
  }
  // Arrows pointing up along the page and a frame around it.
  for (int i = 0; i < 5; ++i) {
    LONG x = S(400 + 650 * i);
    Triangle(&q, x, S(1400), S(200), S(160), RGB(0, 120, 60));
    q.push_back(Fill(x - S(30), S(1560), x + S(30), S(1900), RGB(0, 120, 60)));
  }
  q.push_back(Fill(S(100), S(100), S(3408), S(110), ink));
  q.push_back(Fill(S(100), S(2370), S(3408), S(2380), ink));
  q.push_back(Fill(S(100), S(100), S(110), S(2380), ink));
  q.push_back(Fill(S(3398), S(100), S(3408), S(2380), ink));
  text(&q, L"up", S(370), S(2000), body, ink);
  pages_.push_back(second);
  if (settings.monochrome)
    for (Page& page : pages_) page.devmode.dmPublic.dmColor = DMCOLOR_MONOCHROME;
}

void SampleDocument::UseDevModes(const EXTDEVMODEW& first, const EXTDEVMODEW& second) {
  pages_[0].devmode = first;
  pages_[1].devmode = second;
}

SampleDocument::~SampleDocument() {
  for (void* object : objects_)
    if (object) HostFreeObject(object);
  for (std::wstring* s : texts_) delete s;
}

}  // namespace printroad

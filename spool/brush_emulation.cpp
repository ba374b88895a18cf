// The brush emulation and the pie and arc fallbacks. A non-solid brush is
// drawn by tiling a copy of it, enlarged to the device's resolution, over the
// shape's box within a clip narrowed to the shape.
#include "spool/brush_emulation.h"

#include <algorithm>
#include <cstdlib>

#include "spool/arc_regions.h"
#include "spool/player_internal.h"

namespace {

// Fills shapes with a brush enlarged to the printer's resolution, and draws the pies and arcs that
// need more than one GDI call. DrawOutputBrush is the centre: it paints a few repeats of the brush
// into a memory bitmap and stretches that over the box with a source operation matching the
// requested pattern operation. It covers whole tiles and so can paint outside the box, which is
// why its callers here narrow the clip first. SavedClip brackets that narrowing and puts the old
// clip back at the end of its scope. The pie and arc fallbacks use the same bracket to cut a full
// ellipse outline down to a wedge.
struct Rop2Forms {
  DWORD pattern;
  DWORD source;
};
// ROP2_TO_ROP3: for each ROP2 (1..16) its pattern and source forms.
constexpr Rop2Forms ROP2_TO_ROP3[16] = {
    {0x000042, 0x000042}, {0x0500A9, 0x1100A6}, {0x0A0329, 0x220326}, {0x0F0001, 0x330008},
    {0x500325, 0x440328}, {0x550009, 0x550009}, {0x5A0049, 0x660046}, {0x5F00E9, 0x7700E6},
    {0xA000C9, 0x8800C6}, {0xA50065, 0x990066}, {0xAA0029, 0xAA0029}, {0xAF0229, 0xBB0226},
    {0xF00021, 0xCC0020}, {0xF50225, 0xDD0228}, {0xFA0089, 0xEE0086}, {0xFF0062, 0xFF0062}};

constexpr int kPatternDpi = 150;
constexpr int kTileBytes = 262144;  // about 256 KB of tile at 24 bits a pixel
constexpr int kMostRepeats = 8;
constexpr int kOldTileLimit = 8;  // Windows 95 and NT 4.0 tile at most 8 x 8
constexpr int kWidePieSpan = 4864;
constexpr DWORD kNotSrcErase = 0x1100A6, kSrcErase = 0x440328, kNotMaskSource = 0x7700E6,
                kMergeNotSource = 0xDD0228, kMaskNotSource = 0x220326, kNotXorSource = 0x990066;

// Saves the DC's clip region and puts it back (none when it had none).
class SavedClip {
 public:
  // GetClipRgn answers 1 only when the DC has a clip region, and it copies that region into the
  // one created here, so later narrowing does not touch the saved copy.
  explicit SavedClip(HDC dc) : dc_(dc), saved_(CreateRectRgn(0, 0, 0, 0)) {
    had_ = saved_ && GetClipRgn(dc, saved_) == 1;
  }
  ~SavedClip() {
    // Selecting a region copies it, so the handle can be deleted straight after. A null region
    // removes the clip altogether.
    SelectClipRgn(dc_, had_ ? saved_ : nullptr);
    if (saved_) DeleteObject(saved_);
  }
  // A copy would delete the same region handle twice and restore the clip at the wrong time.
  SavedClip(const SavedClip&) = delete;
  SavedClip& operator=(const SavedClip&) = delete;

 private:
  HDC dc_;
  HRGN saved_;
  bool had_ = false;
};

// Rounds towards minus infinity, where plain division rounds towards zero: with step 8, -5 gives
// -8 and not 0, so tiles left of or above the origin stay on the same grid. The step must be
// positive.
LONG FloorTo(LONG value, LONG step) {
  LONG q = value / step;
  if (value % step != 0 && value < 0) --q;
  return q * step;
}

// The remainder of a negative value is negative in C++, so the step is added once: -3 with step 8
// gives 5.
LONG PositiveMod(LONG value, LONG step) { return ((value % step) + step) % step; }

// The pattern's tile size; false when the brush cannot be emulated (draw nothing).
bool TileOf(const LOGBRUSH& brush, int* tw, int* th) {
  *tw = *th = 8;
  switch (brush.lbStyle) {
    case BS_HATCHED:
      return true;
    case BS_PATTERN:
    case BS_PATTERN8X8: {
      BITMAP bitmap;
      // For a pattern brush lbHatch holds the bitmap's handle. If it cannot be read, the 8 x 8 set
      // above stands.
      if (GetObjectA(reinterpret_cast<HGDIOBJ>(brush.lbHatch), sizeof bitmap, &bitmap) == sizeof bitmap) {
        *tw = bitmap.bmWidth;
        *th = bitmap.bmHeight;
      }
      return true;
    }
    case BS_DIBPATTERN:
    case BS_DIBPATTERN8X8: {
      HGLOBAL block = reinterpret_cast<HGLOBAL>(brush.lbHatch);
      // The packed DIB begins with its header, which can only be read while the block is locked;
      // both sizes are copied out before the unlock.
      const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
      if (!header) return false;
      *tw = header->biWidth;
      *th = header->biHeight;
      GlobalUnlock(block);
      return true;
    }
    case BS_DIBPATTERNPT: {
      const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(brush.lbHatch);
      if (!header) return false;
      *tw = header->biWidth;
      *th = header->biHeight;
      return true;
    }
    default:
      return false;  // BS_INDEXED and anything else
  }
}

}  // namespace

// The table starts at ROP2 1, hence the minus one: R2_COPYPEN, 13, reads entry 12, which is
// PATCOPY. Values outside 1..16 get PATCOPY too.
DWORD PatternRopOfRop2(int rop2) { return rop2 >= 1 && rop2 <= 16 ? ROP2_TO_ROP3[rop2 - 1].pattern : PATCOPY; }

DWORD SourceRopOfPatternRop(DWORD patternRop) {
  for (const Rop2Forms& forms : ROP2_TO_ROP3) {
    if (forms.pattern == patternRop) return forms.source;
  }
  return SRCCOPY;
}

BOOL DrawOutputBrush(HDC dc, HBRUSH brush, const RECT& rect, DWORD rop, bool align) {
  LONG left = rect.left, top = rect.top;
  LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
  POINT resolution{GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)};
  // Running the resolution through the mapping makes the enlargement follow the page's scale. With
  // an identity mapping 600 dpi gives (600 + 75) / 150 = 4, 360 dpi gives 2, and anything below
  // 225 gives 1, which means no enlargement.
  LPtoDP(dc, &resolution, 1);
  // A mapping that shrinks the page (N-up) can make these 0 or negative.
  int sx = std::max(1, int(std::abs((resolution.x + kPatternDpi / 2) / kPatternDpi)));
  int sy = std::max(1, int(std::abs((resolution.y + kPatternDpi / 2) / kPatternDpi)));

  LOGBRUSH info;
  if (!brush || GetObjectA(brush, sizeof info, &info) != sizeof info) return FALSE;
  DWORD sourceRop = SRCCOPY;
  for (const Rop2Forms& forms : ROP2_TO_ROP3) {
    if (forms.pattern == rop) {
      sourceRop = forms.source;
      // Where both forms are the same the result does not depend on the brush, so the local copy
      // is marked null to take the plain route. The brush itself is unchanged.
      if (forms.pattern == forms.source) info.lbStyle = BS_NULL;  // black, not, no-op, white
    }
  }
  auto plain = [&](LONG l, LONG t, LONG pw, LONG ph) {
    HGDIOBJ old = SelectObject(dc, brush);
    BOOL done = PatBlt(dc, l, t, pw, ph, rop);
    SelectObject(dc, old);
    return done;
  };
  if (info.lbStyle == BS_SOLID || info.lbStyle == BS_NULL) return plain(left, top, w, h);
  int tw, th;
  if (!TileOf(info, &tw, &th)) return FALSE;
  // The low byte is the major version and the next one the minor, so this matches 4.0 exactly and
  // leaves out 4.10.
  if (LOWORD(GetVersion()) == 4) {
    tw = std::min(tw, kOldTileLimit);
    th = std::min(th, kOldTileLimit);
  }
  if (tw <= 0 || th <= 0) return FALSE;  // no tile area: nothing to tile

  if (align) {
    // Starting on a multiple of the enlarged tile makes neighbouring fills continue one pattern.
    // With an 8-pixel tile enlarged 4 times the step is 32, so a left of 70 moves back to 64 and
    // the width grows by 6, leaving the right edge in place.
    LONG alignedLeft = FloorTo(left, LONG(tw) * sx), alignedTop = FloorTo(top, LONG(th) * sy);
    w += left - alignedLeft;
    h += top - alignedTop;
    left = alignedLeft;
    top = alignedTop;
  }
  if (sx < 2 && sy < 2) return plain(left, top, w, h);

  POINT origin{};
  GetBrushOrgEx(dc, &origin);
  int ox = PositiveMod(origin.x, tw), oy = PositiveMod(origin.y, th);
  // Several repeats in one bitmap mean fewer blits. An 8 x 8 tile takes the full 8 repeats, a 200
  // x 200 one gets 262144 / 120000 = 2, and a bigger one still gets at least 1.
  int f = std::clamp(kTileBytes / (3 * tw * th), 1, kMostRepeats);
  // Blits read from column ox and row oy to honour the brush origin, so a shifted axis needs one
  // more repeat. With ox = 3, tw = 8 and f = 8 the bitmap is 72 wide and columns 3 to 66 are read.
  int tileW = f * tw + (ox ? tw : 0), tileH = f * th + (oy ? th : 0);
  HBITMAP tile = CreateCompatibleBitmap(dc, tileW, tileH);
  HDC memory = CreateCompatibleDC(dc);
  if (!tile || !memory) {
    if (tile) DeleteObject(tile);
    if (memory) DeleteDC(memory);
    return FALSE;
  }
  HGDIOBJ oldBitmap = SelectObject(memory, tile);
  SetBkMode(memory, OPAQUE);
  // Hatches and monochrome patterns take their colours from the DC they are painted in, so the
  // page's colours are carried over.
  SetTextColor(memory, GetTextColor(dc));
  SetBkColor(memory, GetBkColor(dc));
  BOOL result = FALSE;
  auto blitTiles = [&](DWORD op) {
    LONG stepX = LONG(tw) * f * sx, stepY = LONG(th) * f * sy;
    for (LONG y = 0; y < h; y += stepY) {
      for (LONG x = 0; x < w; x += stepX) {
        // Each pass overwrites the result, so the last blit decides what is returned. An empty box
        // runs no blit and leaves it FALSE.
        result = StretchBlt(dc, left + x, top + y, stepX, stepY, memory, ox, oy, tw * f, th * f, op);
      }
    }
  };
  auto paintTile = [&](HBRUSH with) {
    HGDIOBJ old = SelectObject(memory, with);
    PatBlt(memory, 0, 0, tileW, tileH, PATCOPY);
    SelectObject(memory, old);
  };

  // A transparent hatch leaves the page alone between its lines.
  if (GetBkMode(dc) == TRANSPARENT && info.lbStyle == BS_HATCHED) {
    switch (sourceRop) {
      case kNotSrcErase:
      case kSrcErase:
      case kNotMaskSource:
      case kMergeNotSource: {
        LOGBRUSH white{BS_HATCHED, RGB(255, 255, 255), info.lbHatch};
        HBRUSH whiteHatch = CreateBrushIndirect(&white);
        SetBkColor(memory, RGB(0, 0, 0));
        if (whiteHatch) {
          paintTile(whiteHatch);
          // White lines on black, xor-ed on, invert the page along the lines and leave the gaps
          // alone. With the page already inverted, kSrcErase (source and not page) needs only
          // SRCAND, and kMergeNotSource only SRCPAINT.
          blitTiles(SRCINVERT);
          DeleteObject(whiteHatch);
        }
        bool whiteBack = sourceRop == kNotSrcErase || sourceRop == kSrcErase;
        SetBkColor(memory, whiteBack ? RGB(255, 255, 255) : RGB(0, 0, 0));
        sourceRop = sourceRop == kNotSrcErase   ? SRCINVERT
                    : sourceRop == kSrcErase    ? SRCAND
                    : sourceRop == kNotMaskSource ? MERGEPAINT
                                                  : SRCPAINT;
        break;
      }
      case kMaskNotSource:
      case SRCAND:
      case kNotXorSource:
        SetBkColor(memory, RGB(255, 255, 255));
        break;
      case NOTSRCCOPY:
      case SRCCOPY:
        SetBkColor(memory, RGB(0, 0, 0));
        paintTile(brush);
        // For SRCCOPY this pass or-s the colour onto the lines, and the SRCAND pass with white
        // gaps then cuts it back: (page or colour) and colour is the colour itself, while the gaps
        // keep the page.
        blitTiles(SRCPAINT);
        SetBkColor(memory, RGB(255, 255, 255));
        sourceRop = sourceRop == NOTSRCCOPY ? kMaskNotSource : SRCAND;
        break;
      case SRCINVERT:
      case MERGEPAINT:
      case SRCPAINT:
        SetBkColor(memory, RGB(0, 0, 0));
        break;
      default:
        break;
    }
  }
  paintTile(brush);
  blitTiles(sourceRop);
  // A bitmap cannot be deleted while it is selected into a DC, so it is taken out first.
  SelectObject(memory, oldBitmap);
  DeleteDC(memory);
  DeleteObject(tile);
  return result;
}

HGDIOBJ FillShapeRegion(HDC dc, const PlaybackState& state, HRGN region, const RECT& fill) {
  // Swapping in the null brush is how the current brush's handle is obtained; it also leaves the
  // DC as the caller expects it.
  HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  SavedClip clip(dc);
  if (region) ExtSelectClipRgn(dc, region, RGN_AND);
  DWORD rop = PatternRopOfRop2(GetROP2(dc));
  if (state.emulate) {
    DrawOutputBrush(dc, static_cast<HBRUSH>(brush), fill, rop, true);
  } else {
    SelectObject(dc, brush);
    PatBlt(dc, fill.left, fill.top, fill.right - fill.left, fill.bottom - fill.top, rop);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
  }
  return brush;
}

void EmulatedPatBlt(HDC dc, const RECT& rect, DWORD rop) {
  SavedClip clip(dc);
  IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  // With an opaque background a hatch skips the transparent branch of DrawOutputBrush. PatternPass
  // leaves the mode alone, so there a transparent hatch keeps the page between its lines.
  int mode = SetBkMode(dc, OPAQUE);
  DrawOutputBrush(dc, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)), rect, rop, true);
  SetBkMode(dc, mode);
}

void PatternPass(HDC dc, const PlaybackState& state, const RECT& rect, DWORD rop) {
  if (!state.emulate) {
    PatBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, rop);
    return;
  }
  SavedClip clip(dc);
  IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  DrawOutputBrush(dc, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)), rect, rop, true);
}

void DrawPie(HDC dc, const PlaybackState& state, const RECT& r, POINT start, POINT end) {
  HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
  LOGPEN penInfo{};
  int width = GetObjectA(pen, sizeof penInfo, &penInfo) == sizeof penInfo ? penInfo.lopnWidth.x : 1;
  // A pen that does not read back as a LOGPEN counts as width 1. Thin pens and smaller pies go
  // straight to GDI: 3000 by 1800 adds up to 4800, under the limit. Only when that call fails does
  // the code below take over.
  if (width <= 1 || (r.right - r.left) + (r.bottom - r.top) < kWidePieSpan) {
    SelectObject(dc, pen);
    if (Pie(dc, r.left, r.top, r.right, r.bottom, start.x, start.y, end.x, end.y)) return;
    SelectObject(dc, GetStockObject(NULL_PEN));
  }
  // A wide pen on a large pie (or a pie GDI refused): the fill, the curved
  // part of the outline within the wedge, and the two radii within the ellipse.
  RECT outer = r;
  InflateRect(&outer, width / 2, width / 2);
  if (!MeetsBand(state, outer)) {
    SelectObject(dc, pen);
    return;
  }
  HRGN wedge = nullptr, ellipse = nullptr;
  HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  {
    SavedClip clip(dc);
    LOGBRUSH brushInfo{};
    if (GetObjectA(brush, sizeof brushInfo, &brushInfo) == sizeof brushInfo && brushInfo.lbStyle != BS_NULL) {
      SelectObject(dc, brush);
      // The null pen is still selected, so this call fills the pie without an outline.
      Pie(dc, r.left, r.top, r.right, r.bottom, start.x, start.y, end.x, end.y);
    }
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, pen);
    wedge = CreateArcWedgeRgn(dc, r, start, end);
    if (wedge) {
      // With the wedge as clip, the full ellipse leaves only its curved part between the two
      // radii.
      ExtSelectClipRgn(dc, wedge, RGN_AND);
      Ellipse(dc, r.left, r.top, r.right, r.bottom);
    }
  }
  {
    // The radii stay inside the ellipse, and inside the clip that was in force.
    SavedClip clip(dc);
    RECT device = ToDevice(dc, outer);
    ellipse = CreateEllipticRgnIndirect(&device);
    if (ellipse) ExtSelectClipRgn(dc, ellipse, RGN_AND);
    POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The start and end points give only directions and can lie far outside the ellipse, where the
    // clip cuts the lines off.
    POINT radii[3] = {start, c, end};
    Polyline(dc, radii, 3);
  }
  if (wedge) DeleteObject(wedge);
  if (ellipse) DeleteObject(ellipse);
  SelectObject(dc, brush);
}

void DrawArc(HDC dc, const RECT& r, POINT start, POINT end) {
  if (start.x == end.x && start.y == end.y) {  // a closed arc is the whole ellipse's outline
    // Ellipse also fills its inside, which an arc must not do, so the null brush is selected for
    // the call.
    HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, brush);
    return;
  }
  if (Arc(dc, r.left, r.top, r.right, r.bottom, start.x, start.y, end.x, end.y)) return;
  HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  {
    SavedClip clip(dc);
    HRGN wedge = CreateArcWedgeRgn(dc, r, start, end);
    if (wedge) {
      ExtSelectClipRgn(dc, wedge, RGN_AND);
      Ellipse(dc, r.left, r.top, r.right, r.bottom);
      DeleteObject(wedge);
    }
  }
  SelectObject(dc, brush);
}

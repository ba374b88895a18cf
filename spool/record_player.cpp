// The band loop, reading records, the state values and objects that open a
// drawing record, and the shapes, lines and runs. Text, block transfers,
// clips and scans are in files of their own.
#include "spool/record_player.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "spool/arc_regions.h"
#include "spool/brush_emulation.h"
#include "spool/embedded_fonts.h"
#include "spool/player_internal.h"
#include "spool/spool_reader.h"

namespace {

// Plays the records of one page into a device context, whole or clipped to a band. DrawBand seeks
// to the page and loops over PlaySpoolRecord until the end-of-page record. For each record
// PlayObject takes the payload apart with a single cursor: state values first, then objects, then
// the drawing data, so every reader must consume exactly its own bytes. PlaybackState lives from
// CreatePlayer to ClosePlayer, and what one record selects into the DC stays in force for the
// records after it.
constexpr int kPenInsideFrame = 6;
// Dashed and dotted pen styles whose one-pixel rectangles get their outline
// from Polyline (PS_DASH .. PS_DASHDOTDOT).
constexpr int kFirstDashedStyle = 1;
// Styles 1 to 4 leave out the solid pen (0) and the null pen (5).
constexpr int kLastDashedStyle = 4;

// Selects an object the player made; deletes what it displaced only when
// that is the player's own, and remembers the DC's own object it displaced
// first. False (and the object deleted) when it cannot be selected.
bool SelectMade(HDC dc, HGDIOBJ made, HGDIOBJ& first, HGDIOBJ& own) {
  // Selecting comes before deleting, because GDI does not delete a pen or brush that is still
  // selected. With stock pen S in the DC, making A displaces S, which is kept in `first`; making B
  // then displaces A, which is `own` and is deleted.
  HGDIOBJ displaced = SelectObject(dc, made);
  if (!displaced || displaced == HGDI_ERROR) {
    DeleteObject(made);
    return false;
  }
  if (displaced != own && !first) first = displaced;
  if (own && own != made) DeleteObject(own);
  own = made;
  return true;
}

// The values lie in the payload in the order of these tests, so the order is part of the format. A
// short payload stops the record here, but values already set stay set in the DC. The clip reset
// has no payload of its own.
bool ApplyStateValues(HDC dc, PlaybackState& state, WORD flags, PayloadCursor& data) {
  int value, count;
  COLORREF colour;
  if (flags & OL_ROP2) {
    if (!data.U16(&value)) return false;
    SetROP2(dc, value);
  }
  if (flags & OL_BKMODE) {
    if (!data.U16(&value)) return false;
    SetBkMode(dc, value);
  }
  if (flags & OL_TEXTCOLOR) {
    if (!data.Get(&colour)) return false;
    SetTextColor(dc, colour);
  }
  if (flags & OL_BKCOLOR) {
    if (!data.Get(&colour)) return false;
    SetBkColor(dc, colour);
  }
  if (flags & OL_TEXTJUSTIFY) {
    if (!data.U16(&value) || !data.U16(&count)) return false;
    SetTextJustification(dc, value, count);
  }
  if (flags & OL_CHAREXTRA) {
    if (!data.U16(&value)) return false;
    SetTextCharacterExtra(dc, value);
  }
  if (flags & OL_CLIP_RESET) ResetToBandClip(dc, state);
  return true;
}

bool ApplyFont(HDC dc, PlaybackState& state, PayloadCursor& data) {
  LOGFONT16 in;
  if (!data.Get(&in)) return false;
  LOGFONTA font{};
  // Copied field by field because the record holds the 16-bit layout, whose metrics are narrower
  // than those of LOGFONTA.
  font.lfHeight = in.lfHeight;
  font.lfWidth = in.lfWidth;
  font.lfEscapement = in.lfEscapement;
  font.lfOrientation = in.lfOrientation;
  font.lfWeight = in.lfWeight;
  font.lfItalic = in.lfItalic;
  font.lfUnderline = in.lfUnderline;
  font.lfStrikeOut = in.lfStrikeOut;
  font.lfCharSet = in.lfCharSet;
  font.lfOutPrecision = in.lfOutPrecision;
  font.lfClipPrecision = in.lfClipPrecision;
  font.lfQuality = in.lfQuality;
  font.lfPitchAndFamily = in.lfPitchAndFamily;
  memcpy(font.lfFaceName, in.lfFaceName, sizeof font.lfFaceName);
  // A face name that fills the whole array has no zero byte of its own; it must end before
  // MapEmbeddedFace reads it.
  font.lfFaceName[sizeof font.lfFaceName - 1] = 0;
  MapEmbeddedFace(font.lfFaceName, sizeof font.lfFaceName);
  // A font that GDI cannot make leaves the earlier one selected and still returns true: its bytes
  // have been read, so the cursor stands right for the rest of the record.
  if (HFONT made = CreateFontIndirectA(&font)) SelectMade(dc, made, state.firstFont, state.ownFont);
  return true;
}

bool ApplyPen(HDC dc, PlaybackState& state, PayloadCursor& data) {
  LOGPEN16 in;
  if (!data.Get(&in)) return false;
  LOGPEN pen{};
  // An inside-frame pen is played as a solid one, which GDI centres on the outline instead of
  // shrinking the figure to hold it. Other styles pass through unchanged.
  pen.lopnStyle = in.lopnStyle == kPenInsideFrame ? PS_SOLID : in.lopnStyle;
  pen.lopnWidth = POINT{in.lopnWidthX, in.lopnWidthY};
  pen.lopnColor = in.lopnColor;
  if (HPEN made = CreatePenIndirect(&pen)) SelectMade(dc, made, state.firstPen, state.ownPen);
  return true;
}

bool ApplyBrush(HDC dc, PlaybackState& state, PayloadCursor& data) {
  SPOOL_BRUSH in;
  if (!data.Get(&in)) return false;
  // The origin goes first because GDI gives it to the next brush selected. It is set even when the
  // style is then refused.
  SetBrushOrgEx(dc, in.originX, in.originY, nullptr);
  // Only solid, null and hatched brushes are made from this record: for the
  // other styles the hatch field would be a handle or a pointer taken from
  // the file. Patterns arrive as OL_LOGBRUSH_PAT.
  WORD style = in.brush.lbStyle;
  if (style != BS_SOLID && style != BS_NULL && style != BS_HATCHED) return true;
  LOGBRUSH brush{style, in.brush.lbColor, ULONG_PTR(in.brush.lbHatch)};
  if (HBRUSH made = CreateBrushIndirect(&brush)) {
    // The flag changes only when the new brush really is selected, so it keeps describing the
    // brush in the DC: true after a hatched one, false after a solid or null one.
    if (SelectMade(dc, made, state.firstBrush, state.ownBrush)) state.emulate = style == BS_HATCHED;
  }
  return true;
}

bool ApplyPatternBrush(HDC dc, PlaybackState& state, PayloadCursor& data) {
  SPOOL_PATTERN_BRUSH in;
  if (!data.Get(&in)) return false;
  DWORD bytes = Bitmap16Bytes(in.bitmap);
  // The bits are taken off the cursor before the bitmap is tried, so a pattern GDI refuses costs
  // only the brush and the rest of the record can still be read.
  const BYTE* bits = data.Take(bytes);
  if (!bits) return false;
  HBITMAP pattern = MakeBitmap16(dc, in.bitmap, bits, bytes);
  if (!pattern) return true;
  // GDI brushes do not depend on the bitmap they were created from, so the former bitmap can go
  // while the former brush is still selected.
  if (state.patternBitmap) DeleteObject(state.patternBitmap);
  state.patternBitmap = pattern;
  SetBrushOrgEx(dc, in.originX, in.originY, nullptr);
  if (HBRUSH made = CreatePatternBrush(pattern)) {
    if (SelectMade(dc, made, state.firstBrush, state.ownBrush)) state.emulate = true;
  }
  return true;
}

// The objects follow the state values in this fixed order. With a pen and a brush flagged, the
// cursor must pass the LOGPEN16 before the SPOOL_BRUSH can be read. When both brush flags are set,
// the pattern brush is selected last and so wins.
bool ApplyObjects(HDC dc, PlaybackState& state, WORD flags, PayloadCursor& data) {
  if ((flags & OL_LOGFONT) && !ApplyFont(dc, state, data)) return false;
  if ((flags & OL_LOGPEN) && !ApplyPen(dc, state, data)) return false;
  if ((flags & OL_LOGBRUSH) && !ApplyBrush(dc, state, data)) return false;
  if ((flags & OL_LOGBRUSH_PAT) && !ApplyPatternBrush(dc, state, data)) return false;
  if (flags & OL_CLIP_RECT) {
    RECT rect;
    if (!data.Rect(&rect)) return false;
    PlayClipRect(dc, state, rect);
  }
  return true;
}

// n 16-bit points after a 16-bit count; null when the payload is short.
const POINT* ReadPoints(PayloadCursor& data, std::vector<POINT>& points) {
  int count;
  if (!data.U16(&count)) return nullptr;
  points.resize(count);
  for (POINT& point : points) {
    if (!data.Point(&point)) return nullptr;
  }
  // A count of zero may give null too, since data() of an empty vector need not point anywhere;
  // callers take null as nothing to draw.
  return points.data();
}

// Fills with the null pen first, then draws the outline by hand with the real pen. Right and
// bottom lie outside a GDI rectangle, hence the - 1: for (0, 0, 10, 5) the outline turns at (9,
// 0), (9, 4) and (0, 4). Polyline leaves the current position alone, but the LineTo for the left
// side moves it, so it is put back at the end.
void DrawDashedRectangle(HDC dc, const RECT& r) {
  HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, pen);
  POINT position;
  GetCurrentPositionEx(dc, &position);
  POINT outline[4] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
  Polyline(dc, outline, 4);
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.left, r.top + 1);
  MoveToEx(dc, position.x, position.y, nullptr);
}

bool ThinDashedPen(HDC dc) {
  LOGPEN pen;
  // GetObject fills a LOGPEN only for a plain pen; any other result counts as not dashed.
  if (GetObjectA(GetCurrentObject(dc, OBJ_PEN), sizeof pen, &pen) != sizeof pen) return false;
  int style = int(pen.lopnStyle & PS_STYLE_MASK);
  // Width 0 counts as thin as well: GDI draws such a pen one pixel wide whatever the mapping.
  return pen.lopnWidth.x <= 1 && style >= kFirstDashedStyle && style <= kLastDashedStyle;
}

POINT ToDevicePoint(HDC dc, POINT p) {
  LPtoDP(dc, &p, 1);
  return p;
}

// The region an emulated fill of a shape is clipped to (device units).
HRGN ShapeRegion(HDC dc, WORD op, const RECT& r, int cornerW, int cornerH, POINT start, POINT end) {
  // Regions are in device units while the record is in logical ones, so everything is converted
  // first.
  RECT device = ToDevice(dc, r);
  switch (op) {
    case DDI_OUT_RECTANGLE:
      return CreateRectRgnIndirect(&device);
    case DDI_OUT_ROUNDRECT: {
      // The corner is a size: converted without the mapping's offset.
      POINT corner[2] = {{0, 0}, {cornerW, cornerH}};
      // With a scale of 2 and an offset of 100, a corner width of 10 maps to 120 and zero maps to
      // 100; the difference, 20, is the width in device units.
      LPtoDP(dc, corner, 2);
      return CreateRoundRectRgn(device.left, device.top, device.right, device.bottom,
                                std::abs(corner[1].x - corner[0].x), std::abs(corner[1].y - corner[0].y));
    }
    case DDI_OUT_PIE:
      return CreatePieRgn(device, ToDevicePoint(dc, start), ToDevicePoint(dc, end));
    case DDI_OUT_CHORD:
      return CreateChordRgn(device, ToDevicePoint(dc, start), ToDevicePoint(dc, end));
    // Both ellipse ops end here.
    default:
      return CreateEllipticRgnIndirect(&device);
  }
}

// The region's box back in logical units.
RECT LogicalBox(HDC dc, HRGN region) {
  RECT box{};
  GetRgnBox(region, &box);
  POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
  DPtoLP(dc, corners, 2);
  // A mapping whose y axis points up swaps top and bottom: device rows 100 and 200 may come back
  // as -100 and -200, and the smaller must become the top.
  return RECT{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
              std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
}

// With an emulated brush, fills `region` and selects the null brush for the
// outline; returns the brush to select back afterwards (null: nothing done).
HGDIOBJ EmulatedFill(HDC dc, const PlaybackState& state, HRGN region, const RECT& fill) {
  // Takes over the region and deletes it, so callers must not use it afterwards. On null the
  // caller draws the shape with the brush already selected.
  if (!region) return nullptr;
  HGDIOBJ brush = FillShapeRegion(dc, state, region, fill);
  DeleteObject(region);
  return brush;
}

void PlayShape(HDC dc, const PlaybackState& state, WORD op, PayloadCursor& data) {
  RECT r;
  int cornerW = 0, cornerH = 0;
  POINT start{}, end{};
  // The rectangle comes first for every shape, followed by the corner size or the two end points
  // for the ops that have them.
  if (!data.Rect(&r)) return;
  if (op == DDI_OUT_ROUNDRECT && (!data.S16(&cornerW) || !data.S16(&cornerH))) return;
  bool arcLike = op == DDI_OUT_PIE || op == DDI_OUT_CHORD || op == DDI_OUT_ARC;
  if (arcLike && (!data.Point(&start) || !data.Point(&end))) return;
  if (op == DDI_OUT_ARC) return DrawArc(dc, r, start, end);  // an arc never fills

  HGDIOBJ brush = nullptr;
  // A shape outside the band skips the costly emulation and goes straight to GDI, which clips it.
  // The emulated fill comes before the shape call, so that the outline lands on top of it.
  if (state.emulate && MeetsBand(state, r)) {
    brush = EmulatedFill(dc, state, ShapeRegion(dc, op, r, cornerW, cornerH, start, end), r);
  }
  switch (op) {
    case DDI_OUT_RECTANGLE:
      if (ThinDashedPen(dc)) {
        DrawDashedRectangle(dc, r);
      } else {
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
      }
      break;
    case DDI_OUT_ROUNDRECT:
      RoundRect(dc, r.left, r.top, r.right, r.bottom, cornerW, cornerH);
      break;
    case DDI_OUT_PIE:
      DrawPie(dc, state, r, start, end);
      break;
    case DDI_OUT_CHORD:
      Chord(dc, r.left, r.top, r.right, r.bottom, start.x, start.y, end.x, end.y);
      break;
    default:
      Ellipse(dc, r.left, r.top, r.right, r.bottom);
      break;
  }
  // Without this the null brush would stay selected and later shapes would not be filled.
  if (brush) SelectObject(dc, brush);
}

void PlayPolygon(HDC dc, const PlaybackState& state, WORD op, PayloadCursor& data) {
  std::vector<POINT> points;
  if (!ReadPoints(data, points)) return;
  // The modes differ where an outline crosses itself: a five-pointed star drawn in one stroke has
  // its middle filled under WINDING and left open under ALTERNATE. The emulated region takes the
  // same mode, so both ways of filling cover the same area.
  int mode = op == DDI_OUT_POLYGON ? WINDING : ALTERNATE;
  SetPolyFillMode(dc, mode);
  HGDIOBJ brush = nullptr;
  if (state.emulate && !points.empty()) {
    // Converted in a copy, because Polygon below still needs the logical points.
    std::vector<POINT> device = points;
    LPtoDP(dc, device.data(), int(device.size()));
    HRGN region = CreatePolygonRgn(device.data(), int(device.size()), mode);
    if (region) brush = EmulatedFill(dc, state, region, LogicalBox(dc, region));
  }
  Polygon(dc, points.data(), int(points.size()));
  if (brush) SelectObject(dc, brush);
}

void PlayPolyPolygon(HDC dc, const PlaybackState& state, WORD op, PayloadCursor& data) {
  int polygons;
  if (!data.U16(&polygons) || polygons == 0) return;
  std::vector<INT> counts(polygons);
  // Summed in 64 bits: up to 65,535 counts of 32 bits each would overflow a DWORD and slip past
  // the test below.
  uint64_t total = 0;
  for (INT& count : counts) {
    DWORD value;
    if (!data.Get(&value)) return;
    count = INT(value);
    total += value;
  }
  // A point takes 4 bytes in the payload, so 40 remaining bytes hold at most 10 points. The test
  // comes before the allocation, keeps each count within INT, and means the reads below cannot run
  // short.
  if (total > data.Remaining() / 4) return;
  std::vector<POINT> points(static_cast<size_t>(total));
  for (POINT& point : points) data.Point(&point);
  int mode = op == DDI_OUT_POLYPOLYGON ? WINDING : ALTERNATE;
  SetPolyFillMode(dc, mode);
  HGDIOBJ brush = nullptr;
  if (state.emulate && !points.empty()) {
    std::vector<POINT> device = points;
    LPtoDP(dc, device.data(), int(device.size()));
    HRGN region = CreatePolyPolygonRgn(device.data(), counts.data(), polygons, mode);
    if (region) brush = EmulatedFill(dc, state, region, LogicalBox(dc, region));
  }
  PolyPolygon(dc, points.data(), counts.data(), polygons);
  if (brush) SelectObject(dc, brush);
}

// Point 0 gives the row; every further point is a run (x1, x2).
void PlayRuns(HDC dc, const PlaybackState& state, WORD op, PayloadCursor& data) {
  std::vector<POINT> points;
  const POINT* p = ReadPoints(data, points);
  if (!p || points.empty()) return;
  int y = p[0].y;
  if (op == DDI_OUT_PENRUNS) {
    for (size_t i = 1; i < points.size(); ++i) {
      // LineTo leaves out its end point, so a run (10, 20) colours pixels 10 to 19.
      MoveToEx(dc, p[i].x, y, nullptr);
      LineTo(dc, p[i].y, y);
    }
    return;
  }
  if (state.emulate) {
    // CombineRgn needs an existing region to write to, so the union starts empty and collects one
    // rectangle for each run; the emulation then fills them all at once.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (size_t i = 1; region && i < points.size(); ++i) {
      RECT row = ToDevice(dc, RECT{p[i].x, y, p[i].y + 1, y + 2});
      HRGN part = CreateRectRgnIndirect(&row);
      if (part) {
        CombineRgn(region, region, part, RGN_OR);
        DeleteObject(part);
      }
    }
    if (region) SelectObject(dc, EmulatedFill(dc, state, region, LogicalBox(dc, region)));
    return;
  }
  HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
  // With the null pen GDI draws a rectangle one pixel narrower and lower. At one unit a pixel, run
  // (10, 20) on row 5 gives the box (10, 5, 21, 7) and fills pixels 10 to 19 of row 5 alone, the
  // same pixels a pen run covers.
  for (size_t i = 1; i < points.size(); ++i) Rectangle(dc, p[i].x, y, p[i].y + 1, y + 2);
  SelectObject(dc, pen);
}

void Draw(HDC dc, PlaybackState& state, const SPOOL_RECORD& header, PayloadCursor& data, bool* inlinePending) {
  std::vector<POINT> points;
  switch (header.op) {
    case DDI_OUT_TEXT:
    case DDI_OUT_GLYPHTEXT:
      PlayText(dc, state, header, data);
      return;
    case DDI_OUT_OPAQUERECT: {
      RECT r;
      COLORREF colour;
      if (!data.Rect(&r) || !data.Get(&colour)) return;
      // ETO_OPAQUE with no text fills the rectangle with the background colour, without touching
      // the brush. The colour stays set in the DC for later records.
      SetBkColor(dc, colour);
      ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
      return;
    }
    case DDI_OUT_RECTANGLE:
    case DDI_OUT_ROUNDRECT:
    case DDI_OUT_ELLIPSE:
    case DDI_OUT_ELLIPSE2:
    case DDI_OUT_PIE:
    case DDI_OUT_CHORD:
    case DDI_OUT_ARC:
      PlayShape(dc, state, header.op, data);
      return;
    case DDI_OUT_POLYLINE:
      if (ReadPoints(data, points)) Polyline(dc, points.data(), int(points.size()));
      return;
    case DDI_OUT_POLYGON:
    case DDI_OUT_ALTPOLYGON:
      PlayPolygon(dc, state, header.op, data);
      return;
    case DDI_OUT_POLYPOLYGON:
    case DDI_OUT_ALTPOLYPOLYGON:
      PlayPolyPolygon(dc, state, header.op, data);
      return;
    case DDI_OUT_BEZIER:
      // PolyBezier wants one starting point and three more for each curve, so 7 points make two
      // curves.
      if (ReadPoints(data, points)) PolyBezier(dc, points.data(), DWORD(points.size()));
      return;
    case DDI_OUT_BRUSHRUNS:
    case DDI_OUT_PENRUNS:
      PlayRuns(dc, state, header.op, data);
      return;
    case DDI_OUT_BRUSHSCANS:
    case DDI_OUT_PENSCANS:
      PlayScans(dc, state, header, data);
      return;
    case DDI_OUT_PIXEL: {
      int x, y;
      COLORREF colour;
      if (data.U16(&x) && data.U16(&y) && data.Get(&colour)) SetPixel(dc, x, y, colour);
      return;
    }
    case DDI_OUT_PATBLT:
    case DDI_OUT_BITBLT:
    case DDI_OUT_STRETCHBLT:
    case DDI_OUT_STRETCHDIB:
    case DDI_OUT_SETDIBITS:
      PlayBlockTransfer(dc, state, header, data, inlinePending);
      return;
    case SPOOL_OP_FONT:
      // The band loop gets here only while the fonts are not marked as installed; otherwise
      // ReadSpoolRecord has already passed over the record.
      PlayFontRecord(dc, state, data);
      return;
    default:
      return;  // page info, end of page, end of fonts and unknown ops draw nothing
  }
}

}  // namespace

std::unique_ptr<PlaybackState> CreatePlayer(SpoolFileReader& reader) {
  std::unique_ptr<PlaybackState> state(new (std::nothrow) PlaybackState);
  if (state) {
    // The state keeps a bare pointer, so the reader must outlive it.
    state->reader = &reader;
    state->codePage = GetACP();
  }
  return state;
}

void ClosePlayer(SpoolFileReader& reader) {
  PlaybackState* state = reader.Player();
  if (!state) return;
  // Each handle is cleared once deleted, so a second close finds nothing left to delete. The state
  // object itself is not freed here.
  auto drop = [](auto& object) {
    if (object) DeleteObject(object);
    object = nullptr;
  };
  drop(state->deviceBitmap);
  drop(state->patternBitmap);
  drop(state->recordClip);
  drop(state->ownFont);
  drop(state->ownPen);
  drop(state->ownBrush);
  state->dib.clear();
  RemoveEmbeddedFonts(reader);
}

bool MeetsBand(const PlaybackState& state, const RECT& rect) {
  RECT common;
  // Without a band every rectangle meets it. Edges that only touch do not count: a rectangle
  // starting at row 100 misses a band that ends at 100. An empty rectangle never meets a band.
  return state.bandClip == nullptr || IntersectRect(&common, &rect, &state.bandRect);
}

RECT ToDevice(HDC dc, const RECT& rect) {
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  LPtoDP(dc, corners, 2);
  return RECT{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
              std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
}

bool SkipNextRecord(SpoolFileReader& reader) {
  SPOOL_RECORD header;
  return reader.ReadHeader(&header) && reader.SkipPayload(header);
}

bool ReadSpoolRecord(SpoolFileReader& reader, SPOOL_RECORD* header) {
  for (;;) {
    if (!reader.ReadHeader(header)) return false;
    if (header->op == SPOOL_OP_FONT && reader.FontsInstalled()) {
      if (!reader.SkipPayload(*header)) return false;
      continue;
    }
    // The record buffer only ever grows, so header->size, not the size of the buffer, tells how
    // much of it belongs to this record.
    return reader.ReadPayload(*header, reader.RecordBuffer());
  }
}

bool PlaySpoolRecord(SpoolFileReader& reader, HDC dc, WORD* op) {
  SPOOL_RECORD header;
  if (!ReadSpoolRecord(reader, &header)) return false;
  *op = header.op;
  // The player must exist here. A file without pages has none, which is why DrawBand tests for it
  // before the loop.
  PlayObject(dc, *reader.Player(), header, reader.RecordBuffer().data());
  return true;
}

void PlayObject(HDC dc, PlaybackState& state, const SPOOL_RECORD& header, const BYTE* payload) {
  // Bounded by the record's size, so that bytes left in the buffer by a longer record are not read
  // as part of this one.
  PayloadCursor data(payload, header.size);
  if (header.op == DDI_OUT_CLIPRECT || header.op == DDI_OUT_CLIPSCANS || header.op == DDI_OUT_CLIPREGION) {
    PlayClipRecord(dc, state, header, data);
    return;
  }
  bool inlinePending = (header.flags & OL_INLINE_BITMAP) != 0;
  // The skip flag is tested last on purpose: state and objects must be applied even for a record
  // that is not drawn, since later records rely on them, and a clip reset in this very record may
  // have cleared the flag.
  if (ApplyStateValues(dc, state, header.flags, data) && ApplyObjects(dc, state, header.flags, data) &&
      !state.skip) {
    Draw(dc, state, header, data, &inlinePending);
  }
  // A skipped or dropped block transfer still passes over its inline bitmap.
  if (inlinePending && state.reader) SkipNextRecord(*state.reader);
}

bool DrawBand(SpoolFileReader& reader, HDC dc, DWORD page, const RECT* band) {
  PlaybackState* state = reader.Player();
  if (!dc || !state) return false;
  if (!reader.FontsInstalled()) InstallEmbeddedFonts(reader, dc);
  // The seek follows the font installation, so the file stands at the page's first record whatever
  // was read before.
  if (!reader.SeekToPage(page)) return false;
  state->skip = false;
  SetRectEmpty(&state->bandRect);
  if (band && !IsRectEmpty(band)) {
    // The clip region needs device units, while MeetsBand compares logical rectangles, so the band
    // is kept in both. The conversion uses the mapping in force now; the caller must set it before
    // the call.
    state->bandClip = CreateRectRgnIndirect(band);
    POINT corners[2] = {{band->left, band->top}, {band->right, band->bottom}};
    DPtoLP(dc, corners, 2);
    state->bandRect = RECT{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                           std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
  }
  // Without a band this selects null, which removes any clip region the DC had.
  SelectClipRgn(dc, state->bandClip);
  bool ended = false;
  WORD op = 0;
  // A record that cannot be read ends the loop with `ended` still false; the clean-up below runs
  // either way.
  while (PlaySpoolRecord(reader, dc, &op)) {
    if (op == SPOOL_OP_ENDPAGE) {
      ended = true;
      break;
    }
  }
  SelectClipRgn(dc, nullptr);
  if (state->bandClip) DeleteObject(state->bandClip);
  // Must be null between passes, because MeetsBand takes a non-null handle as a sign that a band
  // is in force.
  state->bandClip = nullptr;
  return ended;
}

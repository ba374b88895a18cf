// Pie, chord and wedge regions built from polygons walked along a
// rectangle's border and cut by the ellipse.
#include "spool/arc_regions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Cuts pies, chords and wedges out of a rectangle by closing a stretch of its border into a
// polygon. IntersectLineWithRect carries two rays to the border, WalkRectPerimeter joins their
// ends through the corners between them, and the points become a region. Pies and chords are then
// intersected with the ellipse, while the arc wedge stays a plain polygon that serves as a clip.
// The ray ends must lie exactly on the border, because the walk finds its edge by equality.
constexpr int kMostCorners = 5;  // a walk passes each corner at most once, plus the one it started beside

// The 64-bit product keeps large coordinates from overflowing before the division. The caller must
// rule out p0.x == p1.x, which would divide by zero.
LONG YAtX(POINT p0, POINT p1, LONG x) {
  return LONG(p0.y - int64_t(p0.y - p1.y) * (p0.x - x) / (p0.x - p1.x));
}

LONG XAtY(POINT p0, POINT p1, LONG y) {
  return LONG(p0.x - int64_t(p0.x - p1.x) * (p0.y - y) / (p0.y - p1.y));
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

bool Flat(const RECT& r) { return r.right - r.left < 2 || r.bottom - r.top < 2; }

// Is q on the segment from `from` (excluded) to `to` (included) of one edge?
bool Between(POINT from, POINT to, POINT q) {
  // Leaving out the start sends a walk whose two points coincide all the way round; taking in the
  // end stops it at a corner that is b itself, so that corner is not added twice.
  if (from.x == to.x) {
    if (q.x != from.x) return false;
    return from.y < to.y ? q.y > from.y && q.y <= to.y : q.y < from.y && q.y >= to.y;
  }
  if (q.y != from.y) return false;
  return from.x < to.x ? q.x > from.x && q.x <= to.x : q.x < from.x && q.x >= to.x;
}

// The caller owns the result, which is the polygon's own handle with the intersection written into
// it.
HRGN PolygonAndEllipse(const std::vector<POINT>& points, const RECT& r) {
  HRGN polygon = CreatePolygonRgn(points.data(), int(points.size()), ALTERNATE);
  HRGN ellipse = CreateEllipticRgn(r.left, r.top, r.right, r.bottom);
  if (polygon && ellipse) CombineRgn(polygon, polygon, ellipse, RGN_AND);
  if (ellipse) DeleteObject(ellipse);
  return polygon;
}

}  // namespace

POINT IntersectLineWithRect(const RECT& r, POINT p0, POINT p1) {
  if (p0.y == p1.y) return POINT{p0.x < p1.x ? r.right : r.left, p0.y};
  if (p0.x == p1.x) return POINT{p0.x, p0.y < p1.y ? r.bottom : r.top};
  // The edge ahead is tried first, then a side if x overshoots. In a 0..100 square, (50,50)
  // through (150,70) reaches the bottom at x = 300, so the answer is the right side at (100,60).
  LONG edge = p1.y < p0.y ? r.top : r.bottom;
  LONG x = XAtY(p0, p1, edge);
  if (x < r.left) return POINT{r.left, YAtX(p0, p1, r.left)};
  if (x > r.right) return POINT{r.right, YAtX(p0, p1, r.right)};
  return POINT{x, edge};
}

POINT IntersectLineWithEllipse(const RECT& r, POINT p0, POINT p1) {
  double a = (r.right - r.left) / 2, b = (r.bottom - r.top) / 2;
  if (p1.x == p0.x) return POINT{p1.x, p0.y >= p1.y ? r.top : r.bottom};
  double s = double(p0.y - p1.y) / double(p1.x - p0.x);
  double d = std::sqrt(s * s * a * a + b * b);
  if (d == 0) return p0;  // a flat ellipse has no crossing to speak of
  // Half axes 100 and 50 with slope 0.5 give m = 70.7, so the point lies 70 right of and 35 above
  // the centre.
  double m = a * b / d;
  if (p1.x < p0.x) m = -m;
  return POINT{p0.x + LONG(std::trunc(m)), p0.y - LONG(std::trunc(m * s))};
}

std::vector<POINT> WalkRectPerimeter(const RECT& r, POINT a, POINT b) {
  std::vector<POINT> points{a};
  POINT at = a;
  for (int corners = 0; corners <= kMostCorners; ++corners) {
    POINT corner;
    if (at.x == r.left && at.y < r.bottom) {
      corner = POINT{r.left, r.bottom};
    } else if (at.y == r.bottom && at.x < r.right) {
      corner = POINT{r.right, r.bottom};
    } else if (at.x == r.right && at.y > r.top) {
      corner = POINT{r.right, r.top};
    } else if (at.y == r.top && at.x > r.left) {
      corner = POINT{r.left, r.top};
    } else {
      break;  // off the border: nowhere to walk
    }
    if (Between(at, corner, b)) break;
    points.push_back(corner);
    at = corner;
  }
  points.push_back(b);
  return points;
}

HRGN CreatePieRgn(const RECT& r, POINT start, POINT end) {
  if (Flat(r)) return nullptr;
  POINT c = Centre(r);
  std::vector<POINT> points{c};
  for (POINT p : WalkRectPerimeter(r, IntersectLineWithRect(r, c, start), IntersectLineWithRect(r, c, end))) {
    points.push_back(p);
  }
  return PolygonAndEllipse(points, r);
}

HRGN CreateChordRgn(const RECT& r, POINT start, POINT end) {
  if (Flat(r)) return nullptr;
  POINT c = Centre(r);
  POINT p1 = IntersectLineWithEllipse(r, c, start), p2 = IntersectLineWithEllipse(r, c, end);
  // The chord is extended both ways to the border, and closing the polygon draws the chord itself.
  // If p1 equals p2 both calls give the same left-edge point, and the walk takes in the whole
  // rectangle.
  std::vector<POINT> points =
      WalkRectPerimeter(r, IntersectLineWithRect(r, p2, p1), IntersectLineWithRect(r, p1, p2));
  return PolygonAndEllipse(points, r);
}

HRGN CreateArcWedgeRgn(HDC dc, const RECT& r, POINT start, POINT end) {
  POINT c = Centre(r);
  // The device's page, in logical units and never smaller than the ellipse:
  // on a memory DC the device caps give the screen, not the bitmap.
  POINT page[2] = {{0, 0}, {GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)}};
  DPtoLP(dc, page, 2);
  RECT bounds{std::min(page[0].x, page[1].x), std::min(page[0].y, page[1].y), std::max(page[0].x, page[1].x),
              std::max(page[0].y, page[1].y)};
  // The extra unit keeps the centre inside the bounds even for a flat ellipse, and keeps this
  // rectangle from being empty, which UnionRect would ignore.
  RECT ellipse{std::min(r.left, r.right) - 1, std::min(r.top, r.bottom) - 1, std::max(r.left, r.right) + 1,
               std::max(r.top, r.bottom) + 1};
  UnionRect(&bounds, &bounds, &ellipse);
  std::vector<POINT> points{c};
  for (POINT p : WalkRectPerimeter(bounds, IntersectLineWithRect(bounds, c, start),
                                   IntersectLineWithRect(bounds, c, end))) {
    points.push_back(p);
  }
  // Regions are in device units, so the logical points are converted last.
  LPtoDP(dc, points.data(), int(points.size()));
  return CreatePolygonRgn(points.data(), int(points.size()), ALTERNATE);
}

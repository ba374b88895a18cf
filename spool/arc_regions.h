// Regions of pies, chords and arc wedges for the emulated fills and the
// pie and arc fallbacks, and the line and perimeter helpers they are built
// from. Points and rectangles are 32-bit; divisions drop the fraction.
#pragma once

#include <windows.h>

#include <vector>

// Where the ray from p0 through p1 leaves the rectangle.
POINT IntersectLineWithRect(const RECT& r, POINT p0, POINT p1);
// Where the ray from the centre p0 through p1 meets the ellipse in r.
POINT IntersectLineWithEllipse(const RECT& r, POINT p0, POINT p1);
// From a to b along r's border, counter-clockwise on the page: a, the
// corners passed, b. Points off the border give just a and b.
std::vector<POINT> WalkRectPerimeter(const RECT& r, POINT a, POINT b);

// Device units in, a region or null (an empty or flat rectangle has none).
HRGN CreatePieRgn(const RECT& r, POINT start, POINT end);
HRGN CreateChordRgn(const RECT& r, POINT start, POINT end);
// Logical units in: the wedge between the two radii, out to the DC's page.
HRGN CreateArcWedgeRgn(HDC dc, const RECT& r, POINT start, POINT end);

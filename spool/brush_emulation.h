// Brush emulation: fills with hatched and pattern brushes drawn by the
// player itself, the brush enlarged to the device's resolution in steps of
// 1/150 inch so that a hatch looks on paper as it does on the screen; and
// the pie and arc drawing GDI gets wrong or refuses.
#pragma once

#include <windows.h>

struct PlaybackState;

// The ternary operation that applies a ROP2 (1..16) with the pattern, and
// the one that applies it with a source bitmap.
DWORD PatternRopOfRop2(int rop2);
DWORD SourceRopOfPatternRop(DWORD patternRop);

// Fills `rect` (logical units), within the DC's clip, with the brush enlarged
// to the device's resolution. The result of the last blit, or 0 when nothing
// could be drawn.
BOOL DrawOutputBrush(HDC dc, HBRUSH brush, const RECT& rect, DWORD rop, bool align);

// Fills `region` (device units; may be null for no narrowing) with the
// selected brush over `fill` (logical units), through the emulation when the
// state says so. Selects the null brush and returns the brush it displaced;
// the caller draws any outline and selects that brush back. A DC without a
// clip region has none afterwards.
HGDIOBJ FillShapeRegion(HDC dc, const PlaybackState& state, HRGN region, const RECT& fill);

// The pattern pass of a block transfer: PatBlt, or the emulated brush
// clipped to the rectangle.
void PatternPass(HDC dc, const PlaybackState& state, const RECT& rect, DWORD rop);
// DDI_OUT_PATBLT with the emulated brush.
void EmulatedPatBlt(HDC dc, const RECT& rect, DWORD rop);

// DDI_OUT_PIE and DDI_OUT_ARC with their fallbacks (logical units).
void DrawPie(HDC dc, const PlaybackState& state, const RECT& r, POINT start, POINT end);
void DrawArc(HDC dc, const RECT& r, POINT start, POINT end);

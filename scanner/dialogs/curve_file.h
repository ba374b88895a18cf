// Curve files (".CRV") and the knot edits of the Tonal Map page.
//
// A curve file holds 16-bit big-endian words: version 1, the number of
// curves (5), then each curve as its point count and the points, output
// level first, then input level. The writer stores the master, red, green
// and blue curves and a fifth identity curve; the reader takes up to four.
#pragma once

#include <windows.h>

#include <string>

#include "scanner/core/scan_job.h"

inline constexpr int kMaxKnots = 25;

// The file's bytes for four curves.
std::string Curve_FileBytes(const CurveKnots& knots);
// Parses a curve file's bytes. false (`knots` untouched) for a short file,
// a point count outside 2..25, or inputs not strictly increasing; channels
// the file does not hold get count 0.
bool Curve_ParseBytes(const std::string& bytes, CurveKnots* knots);

// Reads a file into `knots`; false (untouched) when it cannot be read or is
// not a sound curve file.
bool Curve_ReadFile(const char* path, CurveKnots* knots);
// Writes the file whole; false when it cannot be, and then a file already
// there stays as it was.
bool Curve_WriteFile(const char* path, const CurveKnots& knots);

// Knot edits of channel c.
// Inserts a copy of knot i at i; false when the channel is full or the
// neighbours leave no free input between them.
bool Curve_CanInsertAt(const CurveKnots& knots, int i, int c);
void Curve_InsertKnot(CurveKnots* knots, int i, int c);
void Curve_DeleteKnot(CurveKnots* knots, int i, int c);
// The interior knot under x (within 7 pixels to the right of its place),
// else the slot a new knot would take (the next interior knot's index, or
// n - 1 when x lies past them all); *hit says which.
int Curve_FindKnot(const CurveKnots& knots, int x, const RECT& area, int c, bool* hit);
// Moves knot k of c to the levels under p, its input kept strictly between
// its neighbours'.
void Curve_MoveKnot(CurveKnots* knots, int k, int c, POINT p, const RECT& area);

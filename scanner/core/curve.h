// The tone curves: a natural cubic spline through a channel's knots,
// evaluated into a table of 256 16-bit entries.
#pragma once

#include <windows.h>

#include "scanner/core/scan_job.h"

// Channel c of `knots` into `table`; fine evaluates every entry, coarse
// every fourth (four entries a value). 1, or 0 when the knots give no
// spline (fewer than three, or a degenerate system) and the table holds the
// identity instead.
int Curve_Evaluate(WORD* table, CurveKnots knots, int c, BOOL fine);

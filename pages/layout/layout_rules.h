// The rules that keep a layout style consistent after one of its fields
// changed (a booklet needs two-sided printing on the short edge and cancels
// a poster, a poster prints one-sided, ...), and the unit conversions of
// the edit pages.
#pragma once

#include <windows.h>

#include "common/devmode.h"

void ApplyLayoutRules(DMArrangement& arrangement);

// The poster overlap (tenths of a millimetre) as the page shows it, in
// inches (nearest 0.05) or millimetres (nearest 0.1), and back.
double OverlapForDisplay(DWORD stored, bool metric);
DWORD OverlapFromDisplay(double shown, bool metric);
// The user's unit: metric when the locale's measurement setting says so.
bool UserUnitsMetric();

// The largest font the edit pages accept, in points.
constexpr int kMaxFontPoints = 1224;
// Limits a font's height at the device's vertical resolution.
void LimitFontSize(LOGFONTA& font, int pixelsPerInch);

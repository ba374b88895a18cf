// The Level Adjustment page's arithmetic: levels under a strip's x, marker
// places, and the midtone level of a gamma and back.
#pragma once

#include <windows.h>

int Tone_ValueFromX(const RECT& strip, int x);
RECT Tone_MarkerRect(const RECT& strip, int v);
int Tone_GammaToMidtone(float g, int lo, int hi);
// 10 when the midtone lies on the shadow; kept within 0.1..10.
float Tone_MidtoneToGamma(int m, int lo, int hi);

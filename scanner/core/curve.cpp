// Curve_Evaluate: the tridiagonal system of the interior second
// derivatives, eliminated forward and solved back, then the spline sampled
// between the knots. Single-precision arithmetic throughout.
#include "scanner/core/curve.h"

namespace {

constexpr int kMaxKnots = 25;

void Identity(WORD* table) {
  for (int i = 0; i < 256; ++i) table[i] = static_cast<WORD>(i);
}

}  // namespace

int Curve_Evaluate(WORD* table, CurveKnots knots, int c, BOOL fine) {
  // A null table or a channel outside 0 to 3 returns 0 with nothing written; the identity table
  // comes only from the knot failures further down.
  if (table == nullptr || c < 0 || c > 3) return 0;
  int n = knots.count[c];
  if (n > kMaxKnots) n = kMaxKnots;
  const BYTE* x = knots.x[c];
  const BYTE* y = knots.y[c];
  float h[kMaxKnots + 1] = {}, s[kMaxKnots + 1] = {};
  for (int i = 0; i + 1 < n; ++i) {
    h[i] = static_cast<float>(x[i + 1] - x[i]);
    // Two knots at the same x have width 0; their slope is taken as 0 so that nothing is divided
    // by it.
    s[i] = h[i] != 0 ? (y[i + 1] - y[i]) / h[i] : 0.0f;
  }
  float a[kMaxKnots + 1] = {}, b[kMaxKnots + 1] = {}, cc[kMaxKnots + 1] = {}, d[kMaxKnots + 1] = {};
  if (n >= 3) {
    a[1] = 0;
    b[1] = 2 * h[1] + 3 * h[0];
    cc[1] = h[1];
    d[1] = 6 * (s[1] - s[0]);
    for (int i = 2; i <= n - 3; ++i) {
      a[i] = h[i - 1];
      b[i] = 2 * (h[i - 1] + h[i]);
      cc[i] = h[i];
      d[i] = 6 * (s[i] - s[i - 1]);
    }
    if (n >= 4) {
      a[n - 2] = h[n - 3];
      b[n - 2] = 3 * h[n - 2] + 2 * h[n - 3];
      cc[n - 2] = 0;
      d[n - 2] = 6 * (s[n - 2] - s[n - 3]);
    }
  }
  for (int i = 1; i <= n - 3; ++i) {
    if (b[i] == 0) {
      Identity(table);
      return 0;
    }
    float m = a[i + 1] / b[i];
    b[i + 1] -= m * cc[i];
    d[i + 1] -= m * d[i];
  }
  // The count is tested first, because with fewer than two knots n - 2 would index in front of b.
  if (n < 3 || b[n - 2] == 0) {
    Identity(table);
    return 0;
  }
  float M[kMaxKnots + 1] = {};
  M[n - 2] = d[n - 2] / b[n - 2];
  for (int i = n - 3; i >= 1; --i) M[i] = (d[i] - cc[i] * M[i + 1]) / b[i];

  int step = fine ? 1 : 4;
  int j = 0;
  int x0 = 0;
  for (x0 = 0; x0 < 256 - step; x0 += step) {
    float v;
    if (j < n && x0 < x[j]) {
      if (j == 0) {
        v = y[0];  // before the first knot
      } else {
        float hj = static_cast<float>(x[j] - x[j - 1]);
        float A = (x[j] - x0) / hj, B = (x0 - x[j - 1]) / hj;
        v = hj * ((A * A - 1) * (x[j] - x0) * M[j - 1] + (B * B - 1) * (x0 - x[j - 1]) * M[j]) / 6 + A * y[j - 1] +
            B * y[j];
      }
    } else if (j < n) {
      // The first sample at or past a knot takes the knot's own value and moves on to the next
      // interval. In coarse mode a knot at 10 is met at x0 = 12.
      v = y[j];
      ++j;
    } else {
      v = y[n - 1];  // beyond the last knot
    }
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    for (int k = 0; k < step; ++k) table[x0 + k] = static_cast<WORD>(v);
  }
  // The loop stops one step short, so the top of the table is fixed at 255: entry 255 when fine,
  // entries 252 to 255 when coarse.
  for (int k = x0; k < 256; ++k) table[k] = 255;
  return 1;
}

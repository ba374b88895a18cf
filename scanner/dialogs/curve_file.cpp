// Curve files and knot edits. A file is parsed into a copy and taken only
// when it is whole and sound, so a bad file leaves the curves as they were;
// a file is replaced only by a new one written whole.
#include "scanner/dialogs/curve_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/whole_file.h"

namespace {

// Turns curve knots into file bytes and back, and edits the knots of one channel in memory.
// Reading goes from Curve_ReadFile through Curve_ParseBytes to TakeWord, and writing from
// Curve_WriteFile through Curve_FileBytes to PutWord. The edits keep each channel's inputs in
// rising order, except that an insertion leaves two equal knots until Curve_MoveKnot shifts the
// new one.
void PutWord(std::string* out, int v) {
  out->push_back(static_cast<char>((v >> 8) & 0xFF));
  out->push_back(static_cast<char>(v & 0xFF));
}

bool TakeWord(const std::string& in, size_t* at, int* v) {
  // The position moves only after a whole word is read. The bytes are widened as BYTE because a
  // signed char of 0xFF would otherwise spread its sign over the high bits.
  if (*at + 2 > in.size()) return false;
  *v = (static_cast<BYTE>(in[*at]) << 8) | static_cast<BYTE>(in[*at + 1]);
  *at += 2;
  return true;
}

}  // namespace

std::string Curve_FileBytes(const CurveKnots& knots) {
  std::string out;
  PutWord(&out, 1);
  PutWord(&out, 5);
  for (int c = 0; c < 4; ++c) {
    int n = knots.count[c] > kMaxKnots ? kMaxKnots : knots.count[c];
    PutWord(&out, n);
    for (int i = 0; i < n; ++i) {
      PutWord(&out, knots.y[c][i]);
      PutWord(&out, knots.x[c][i]);
    }
  }
  // The fifth curve is fixed: two points, output 0 at input 0 and output 255 at input 255.
  PutWord(&out, 2);
  PutWord(&out, 0);
  PutWord(&out, 0);
  PutWord(&out, 255);
  PutWord(&out, 255);
  return out;
}

bool Curve_ParseBytes(const std::string& bytes, CurveKnots* knots) {
  CurveKnots read = {};
  size_t at = 0;
  int version = 0, curves = 0;
  if (!TakeWord(bytes, &at, &version) || !TakeWord(bytes, &at, &curves)) return false;
  // Only the low byte counts. A file of 5 curves gives 4 and its last curve stays unread; 4 stays
  // 4, and 9 becomes 8 and then 4.
  curves &= 0xFF;
  if (curves > 4) curves -= 1;
  if (curves > 4) curves = 4;
  for (int c = 0; c < curves; ++c) {
    int n = 0;
    if (!TakeWord(bytes, &at, &n)) return false;
    if (n < 2 || n > kMaxKnots) return false;
    for (int i = 0; i < n; ++i) {
      int out = 0, in = 0;
      if (!TakeWord(bytes, &at, &out) || !TakeWord(bytes, &at, &in)) return false;
      read.y[c][i] = static_cast<BYTE>(out);
      read.x[c][i] = static_cast<BYTE>(in);
      if (i > 0 && read.x[c][i] <= read.x[c][i - 1]) return false;
    }
    read.count[c] = static_cast<BYTE>(n);
  }
  *knots = read;
  return true;
}

bool Curve_ReadFile(const char* path, CurveKnots* knots) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // The largest sound file: 4 + 4 x (2 + 25 x 4) + 10 bytes; more is not read.
  char buffer[1024];
  DWORD got = 0;
  BOOL ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  CloseHandle(file);
  if (!ok) return false;
  return Curve_ParseBytes(std::string(buffer, got), knots);
}

bool Curve_WriteFile(const char* path, const CurveKnots& knots) {
  const std::string bytes = Curve_FileBytes(knots);
  return ReplaceWholeFile(path, std::vector<BYTE>(bytes.begin(), bytes.end()));
}

bool Curve_CanInsertAt(const CurveKnots& knots, int i, int c) {
  const int n = knots.count[c];
  // Inputs 10 and 12 leave 11 free and pass; 10 and 11 differ by 1 and are refused.
  return n < kMaxKnots && i >= 1 && i <= n - 1 && knots.x[c][i] - knots.x[c][i - 1] >= 2;
}

void Curve_InsertKnot(CurveKnots* knots, int i, int c) {
  const int n = knots->count[c];
  if (!Curve_CanInsertAt(*knots, i, c)) return;
  // Shifting from the top down keeps a knot from being overwritten before it is copied. Slot i
  // keeps its values, so knots i and i + 1 are then equal.
  for (int j = n; j > i; --j) {
    knots->x[c][j] = knots->x[c][j - 1];
    knots->y[c][j] = knots->y[c][j - 1];
  }
  knots->count[c] = static_cast<BYTE>(n + 1);
}

void Curve_DeleteKnot(CurveKnots* knots, int i, int c) {
  const int n = knots->count[c];
  if (i < 0 || i >= n) return;
  for (int j = i; j + 1 < n; ++j) {
    knots->x[c][j] = knots->x[c][j + 1];
    knots->y[c][j] = knots->y[c][j + 1];
  }
  knots->count[c] = static_cast<BYTE>(n - 1);
}

int Curve_FindKnot(const CurveKnots& knots, int x, const RECT& area, int c, bool* hit) {
  const int n = knots.count[c];
  const int width = area.right - area.left;
  *hit = false;
  int i = 1;
  for (; i <= n - 2; ++i) {
    // With a width of 256, input 128 lies at 128 x 255 >> 8 = 127 pixels from the left edge, so x
    // from 127 to 134 hits it.
    const int kx = area.left + ((knots.x[c][i] * (width - 1)) >> 8);
    if (x <= kx + 7) {
      *hit = x >= kx;
      return i;
    }
  }
  return n - 1;
}

void Curve_MoveKnot(CurveKnots* knots, int k, int c, POINT p, const RECT& area) {
  const int n = knots->count[c];
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (k < 1 || k > n - 2 || width <= 0 || height <= 0) return;
  int x = (p.x - area.left) * 255 / width;
  // The end knots are refused above, so both neighbours exist. Neighbours at 10 and 20 limit the
  // input to 11..19.
  const int lo = knots->x[c][k - 1] + 1, hi = knots->x[c][k + 1] - 1;
  if (x < lo) x = lo;
  if (x > hi) x = hi;
  // Levels grow upwards from the bottom edge: 50 pixels above it in a height of 200 gives 50 x 255
  // / 200 = 63.
  int y = (area.bottom - p.y) * 255 / height;
  if (y < 0) y = 0;
  if (y > 255) y = 255;
  knots->x[c][k] = static_cast<BYTE>(x);
  knots->y[c][k] = static_cast<BYTE>(y);
}

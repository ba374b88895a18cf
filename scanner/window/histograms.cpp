// Histograms of the preview image (see histograms.h).
#include "scanner/window/histograms.h"

#include <cmath>
#include <cstring>

#include "scanner/core/enhance.h"
#include "scanner/core/locked_block.h"
#include "scanner/core/message_box.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/window/preview_math.h"

namespace {

// Counts preview pixels into 256-level histograms and derives statistics, clip points, gamma, a
// threshold, percentages and a drawing from them. Tone_BuildHistograms gathers raw counts, then
// Finish turns them in place into running totals. The later functions rely on that form: one
// level's count is the difference of two neighbours, and the last entry is the pixel total, so
// building must come first. Slot 0 holds luminance and slots 1 to 3 red, green and blue. The
// statistics sit in one shared record that builds overwrite.
constexpr int kLevels = 256;
constexpr int kMsgNoImageInSelection = 21021;
constexpr int kMsgWarning = 21001;
constexpr int kEnhancementSet = 0;
HistogramStatistics g_statistics;

using Locked = LockedBlock<DWORD>;  // a histogram's counts

// Mean, cumulative counts, deviation and median of one histogram.
void Finish(DWORD* h, int index) {
  double n = 0, sum = 0, squares = 0;
  for (int k = 0; k < kLevels; ++k) {
    n += h[k];
    sum += static_cast<double>(k) * h[k];
    squares += static_cast<double>(k) * k * h[k];
  }
  float mean = n > 0 ? static_cast<float>(sum / n) : 0.0f;
  // From here h[k] is the number of pixels at or below level k. The sums above need the raw
  // counts, so they must come before this, and a second pass would accumulate twice.
  for (int k = 1; k < kLevels; ++k) h[k] += h[k - 1];
  // Mean of the squares minus square of the mean: one pixel at 10 and one at 20 give 250 - 225 =
  // 25, a deviation of 5. Rounding can push a flat image slightly below zero, hence the test
  // before the root.
  double variance = n > 0 ? squares / n - (sum / n) * (sum / n) : 0;
  g_statistics.mean[index] = mean;
  g_statistics.deviation[index] = variance > 0 ? static_cast<float>(std::sqrt(variance)) : 0.0f;
  DWORD half = h[kLevels - 1] >> 1;
  LONG median = 0;
  for (int k = 0; k < kLevels; ++k) {
    // The median is the first level whose running total exceeds half the pixels; for one pixel at
    // 10 and one at 20 that is 20.
    if (h[k] > half) {
      median = k;
      break;
    }
  }
  g_statistics.median[index] = n > 0 ? median : 0;
}

}  // namespace

// The reference points at the shared record, so its values change with the next build.
const HistogramStatistics& Tone_Statistics() { return g_statistics; }

int Tone_BuildHistograms(const HGLOBAL set[4], BOOL colour, HGLOBAL image, BOOL whole, const RECT* frame) {
  Locked h[4] = {Locked(set[0]), Locked(set[1]), Locked(set[2]), Locked(set[3])};
  if (image == nullptr) {
    for (const Locked& one : h)
      if (one) memset(one.get(), 0, kLevels * sizeof(DWORD));
    return 0;
  }
  auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(image));
  if (header == nullptr) return 0;
  int width = header->biWidth, height = header->biHeight, bits = header->biBitCount;
  // Images below 24 bits have no separate channels here, so slots 1 to 3 keep their earlier
  // contents.
  if (bits < 24) colour = FALSE;
  RECT r = {0, 0, width - 1, height - 1};
  if (!whole && frame) {
    POINT a = {frame->left, frame->top}, b = {frame->right, frame->bottom};
    Prev_DeviceToImage(&a);
    Prev_DeviceToImage(&b);
    // Right and bottom are inclusive. Clamping to the image keeps the row and column indexes below
    // inside the bitmap.
    r = {a.x < 0 ? 0 : a.x, a.y < 0 ? 0 : a.y, b.x > width - 1 ? width - 1 : b.x, b.y > height - 1 ? height - 1 : b.y};
  }
  if (r.right - r.left <= 0 || r.bottom - r.top <= 0) {
    UI_MessageBox(GetFocus(), kMsgNoImageInSelection, kMsgWarning, MB_OK);
    GlobalUnlock(image);
    return 0;
  }
  for (int i = colour ? 0 : 0; i < 4; ++i) {
    if ((i == 0 || colour) && h[i]) memset(h[i].get(), 0, kLevels * sizeof(DWORD));
  }
  if (!h[0] || (colour && (!h[1] || !h[2] || !h[3]))) {
    GlobalUnlock(image);
    return 0;
  }
  // In a DIB header, zero colours used means a full palette: 256 entries, or 1024 bytes, before
  // the pixels of an 8-bit image.
  DWORD colours = header->biClrUsed ? header->biClrUsed : (bits <= 8 ? 1u << bits : 0);
  const BYTE* data = reinterpret_cast<const BYTE*>(header) + 40 + colours * 4;
  // DIB rows are padded to 4 bytes: 5 pixels of 24 bits need 15 bytes and take 16.
  DWORD stride = (static_cast<DWORD>(width) * bits + 31) / 32 * 4;
  for (LONG y = r.top; y <= r.bottom; ++y) {
    // Rows are stored bottom-up, so image row 0 is the last one in memory.
    const BYTE* row = data + static_cast<size_t>(height - 1 - y) * stride;
    for (LONG x = r.left; x <= r.right; ++x) {
      if (bits == 8) {
        // The pixel's index is taken as its level, without a palette lookup.
        ++h[0][row[x]];
      } else if (bits == 24) {
        BYTE b = row[3 * x], g = row[3 * x + 1], red = row[3 * x + 2];
        if (colour) {
          ++h[1][red];
          ++h[2][g];
          ++h[3][b];
        }
        // The weights add up to 128, so the shift by 7 brings white back to exactly 255; pure red
        // gives 75.
        int level = (38 * red + 76 * g + 14 * b) >> 7;
        ++h[0][level > 255 ? 255 : level];
      }
    }
  }
  if (colour) {
    for (int i = 1; i < 4; ++i) Finish(h[i].get(), i);
  }
  Finish(h[0].get(), 0);
  GlobalUnlock(image);
  return 1;
}

int Tone_ClipPoints(HGLOBAL histogram, int n, LONG* highlight, LONG* shadow) {
  Locked h(histogram);
  // The outputs stay untouched here although 1 is returned, so callers must preset them.
  if (!h || n < 2) return 1;
  DWORD total = h[n - 1];
  // With 10000 pixels the limits are about 9965 and 35. The highlight ends just above the highest
  // level whose total is within the upper limit, and the shadow just below the first level, from 1
  // up, that reaches the lower one.
  DWORD a = static_cast<DWORD>(total * 0.9965f), b = static_cast<DWORD>(total * 0.0035f);
  int k = n - 2;
  while (k > 0 && h[k] > a) --k;
  *highlight = k + 1;
  k = 1;
  while (k < n && h[k] < b) ++k;
  *shadow = k - 1;
  return 1;
}

int Tone_ClipPoints3(const HGLOBAL set[4], int n, LONG* highlight, LONG* shadow) {
  LONG hi = 0, lo = 255;
  for (int i = 1; i < 4; ++i) {
    // These presets are neutral: a channel without a histogram can't widen the range. The result
    // spans all channels, from the lowest shadow to the highest highlight.
    LONG h = 0, s = 255;
    Tone_ClipPoints(set[i], n, &h, &s);
    if (h > hi) hi = h;
    if (s < lo) lo = s;
  }
  *highlight = hi;
  *shadow = lo;
  return 1;
}

int Tone_AutoGamma(HGLOBAL histogram, int n, LONG highlight, LONG shadow, LONG* gamma) {
  Locked h(histogram);
  HGLOBAL table = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kLevels * sizeof(WORD));
  if (!h || table == nullptr || n > kLevels) {
    if (table) GlobalFree(table);
    return 0;
  }
  UI_BuildGammaRamp(table, highlight, shadow, 100, kLevels);
  auto* ramp = static_cast<WORD*>(GlobalLock(table));
  DWORD spread[kLevels] = {};
  for (int c = 0; c < n && ramp; ++c) {
    DWORD count = c == 0 ? h[0] : h[c] - h[c - 1];
    int to = ramp[c] > 255 ? 255 : ramp[c];
    // Several source levels can land on one ramp value, so counts are added. The estimate gets
    // plain counts per level, not running totals.
    spread[to] += count;
  }
  if (ramp) {
    const DWORD* histograms[1] = {spread};
    *gamma = static_cast<LONG>(EstimateAutoGamma(histograms, 1) * 100);
    GlobalUnlock(table);
  }
  GlobalFree(table);
  return 0;
}

int Tone_OtsuThreshold(HGLOBAL histogram) {
  Locked h(histogram);
  if (!h) return 128;
  int top = 0;
  // Finds the highest level that holds pixels, where the search for a threshold can end.
  for (int k = kLevels - 1; k > 0; --k) {
    if (h[k] != h[k - 1]) {
      top = k;
      break;
    }
  }
  double n = h[kLevels - 1];
  if (n <= 0) return 128;
  double w[kLevels], mu[kLevels];
  double sumW = 0, sumMu = 0;
  for (int k = 0; k <= top; ++k) {
    double p = (k == 0 ? h[0] : h[k] - h[k - 1]) / n;
    sumW += p;
    sumMu += k * p;
    w[k] = sumW;
    mu[k] = sumMu;
  }
  double total = mu[top];
  int best = 0;
  double bestScore = 0;
  for (int k = 0; k <= top; ++k) {
    double spread = w[k] * (1 - w[k]);
    // Zero means all pixels lie on one side of the split, which would divide by zero below.
    if (spread == 0) continue;
    // Otsu's between-class variance. With half the pixels at 50 and half at 200, the score at 50
    // is (62.5 - 25)² / 0.25 = 5625. Levels up to 199 tie with it, and the strict comparison keeps
    // the lowest, 50.
    double s = (total * w[k] - mu[k]) * (total * w[k] - mu[k]) / spread;
    if (s > bestScore) {
      bestScore = s;
      best = k;
    }
  }
  return best;
}

// The scale is reversed: a higher threshold gives a lower brightness. A threshold of 128, also the
// answer for a missing histogram, passes 142 on.
int Tone_AutoThreshold(HGLOBAL histogram, LONG* brightness) {
  *brightness = UI_LevelToPercent(270 - Tone_OtsuThreshold(histogram));
  return 1;
}

float Tone_HistPercent(int level, int channel) {
  if (channel < 0 || channel > 3 || level < 0 || level > 255) return 0;
  HGLOBAL* set = UI_HistogramSet(kEnhancementSet);
  Locked h(set ? set[channel] : nullptr);
  if (!h || h[255] == 0) return 0;
  return static_cast<float>(h[level]) * 100 / h[255];
}

void Tone_DrawHistograms(HDC dc, int left, int top, int right, int bottom, const HGLOBAL set[4], int first, int flag) {
  static const COLORREF kPens[4] = {RGB(60, 60, 60), RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200)};
  int drawFrom = first, drawTo = first, scaleFrom = first, scaleTo = first;
  // With the flag set, the three colour channels share one scale so their heights can be compared,
  // and a first of 0 draws all three instead of luminance.
  if (flag) {
    scaleFrom = 1;
    scaleTo = 3;
    if (first == 0) {
      drawFrom = 1;
      drawTo = 3;
    }
  }
  if (first < 0 || first > 3 || right <= left) return;
  Locked h[4] = {Locked(set[0]), Locked(set[1]), Locked(set[2]), Locked(set[3])};
  auto count = [&](int channel, int level) {
    return level == 0 ? h[channel][0] : h[channel][level] - h[channel][level - 1];
  };
  // Starting at 1 avoids a division by zero for empty histograms.
  DWORD largest = 1;
  for (int c = scaleFrom; c <= scaleTo; ++c) {
    if (!h[c]) continue;
    // Levels 0 and 255 are left out, so a spike of pure black or white doesn't flatten the rest;
    // the cap on the height below cuts such bars off.
    for (int level = 1; level <= 254; ++level) largest = count(c, level) > largest ? count(c, level) : largest;
  }
  double vertical = static_cast<double>(bottom - top) / largest;
  for (int c = drawFrom; c <= drawTo; ++c) {
    if (!h[c]) continue;
    HPEN pen = CreatePen(PS_SOLID, 1, kPens[c]);
    HGDIOBJ old = SelectObject(dc, pen);
    for (int x = left; x < right; ++x) {
      // Spreads 256 levels over the width: at 512 pixels each level gets two columns, at 128 every
      // second level is shown.
      int level = (x - left) * 256 / (right - left);
      DWORD n = count(c, level);
      int height = static_cast<int>(n * vertical);
      if (height > bottom - top) height = bottom - top;
      // Any level that holds pixels stays visible, however small its share.
      if (n > 0 && height < 1) height = 1;
      if (height == 0) continue;
      MoveToEx(dc, x, bottom, nullptr);
      LineTo(dc, x, bottom - height);
    }
    // A pen must be deselected before it can be deleted, or the GDI object would leak.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

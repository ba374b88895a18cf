/*
 * Draws a section of the preview DIB into a device context at display size. PaintDib clips the
 * section, clears the area around it, chooses an output depth and has ResampleLines pick the
 * source pixels and run them through the tone and gamma tables; the result goes out unstretched.
 * Clipping and sampling both rest on the step table of DistributeSteps, so they must use the same
 * step count and dpi. UpdatePreviewPalette keeps the palette that PaintDib realises, and its entry
 * order has to match the pixel values ResampleLines writes.
 */
#include "scanner/core/preview_render.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "scanner/core/attributes.h"
#include "scanner/core/bitmap_file.h"
#include "scanner/core/tone_tables.h"
#include "scanner/core/ui_helpers.h"

namespace {

// Zero or less means that ScreenDepth asks the device.
int g_screenDepth = 0;

// The levels lie 51 apart, so v / 51 in the dithering is directly an index into them.
constexpr BYTE kCubeLevels[6] = {0, 51, 102, 153, 204, 255};

// A zero-filled buffer that never throws; empty when the memory is not there.
template <typename T>
class Buffer {
 public:
  // A count of 0 still allocates one element, so that a null pointer can only mean a failed
  // allocation.
  explicit Buffer(size_t count) : p_(static_cast<T*>(std::calloc(count ? count : 1, sizeof(T)))) {}
  ~Buffer() { std::free(p_); }
  // A copy would free the same memory twice.
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  T* get() const { return p_; }
  T& operator[](size_t i) const { return p_[i]; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_;
};

// The four tables of a set, locked while the object lives; identity where a
// table is missing.
class Tables {
 public:
  // The entries are copied to bytes here and each handle is unlocked at once, so later lookups
  // need no lock. Words above 255 are capped: 300 reads as 255.
  explicit Tables(int id) {
    GetAttribute(id, &set_);
    for (int c = 0; c < 4; ++c) {
      const WORD* t = set_.table[c] ? static_cast<const WORD*>(GlobalLock(set_.table[c])) : nullptr;
      for (int i = 0; i < 256; ++i) v_[c][i] = t ? static_cast<BYTE>(std::min<WORD>(t[i], 255)) : BYTE(i);
      if (t) GlobalUnlock(set_.table[c]);
    }
  }
  // Neither index is checked: channel must be 0 to 3 and value 0 to 255. ResampleLines uses
  // channel 0 for 8-bit sources and 1, 2, 3 for red, green and blue.
  BYTE operator()(int channel, int value) const { return v_[channel][value]; }

 private:
  // Starts with null handles, which the constructor reads as identity tables.
  ToneTableSet set_{};
  BYTE v_[4][256];
};

// Modes that mix all three toned channels into one grey before the black-and-white threshold;
// gamma is not applied to them.
bool IsLineartMode(LONG mode) {
  return mode == 2084 || mode == 2094 || mode == 2097 || mode == 2098;
}
// The mode less 2090 is the channel that alone decides black or white: 1 red, 2 green, 3 blue.
bool IsOneChannelLineart(LONG mode) { return mode >= 2091 && mode <= 2093; }
bool IsGreyResult(LONG mode) {
  return mode == 2083 || mode == 2084 || mode == 2094 || mode == 2095 || mode == 2097 || mode == 2098;
}

int ScreenDepth(HDC dc) {
  if (g_screenDepth > 0) return g_screenDepth;
  return GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
}

// DIB rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, which take 8 DWORDs or 32
// bytes. The product is formed in 64 bits so that a wide row does not overflow.
LONG RowBytes(LONG width, int bits) { return static_cast<LONG>((int64_t{width} * bits + 31) / 32 * 4); }

// Source pixels before display pixel `origin`, and the step-table index there.
int64_t SourceStart(const int* steps, int count, int total, LONG origin, int* index) {
  // The steps of one cycle add up to total, so whole cycles are multiplied instead of walked. With
  // steps 3, 3, 4 (total 10), origin 7 gives 2 * 10 + 3 = 23 and index 1.
  int64_t position = int64_t{origin / count} * total;
  for (int i = 0; i < origin % count; ++i) position += steps[i];
  *index = origin % count;
  return position;
}

// The number of display pixels that cover `size` source pixels.
LONG DisplayPixelsCovering(const int* steps, int count, int total, LONG size) {
  if (size <= 0) return 0;
  // Using size - 1 leaves the last cycle to the loop, so an exact multiple is not overcounted when
  // the steps end in zeros. With steps 3, 3, 4 and size 12, one cycle gives position 10 and 3
  // pixels, and one more step reaches 13, so the result is 4. The total must be above 0, or the
  // loop would never end.
  int64_t cycles = (size - 1) / total;
  int64_t position = cycles * total, pixels = cycles * count;
  for (int i = 0; position < size; i = (i + 1) % count, ++pixels) position += steps[i];
  return static_cast<LONG>(std::min<int64_t>(pixels, 0x7FFFFFFF));
}

// The caller owns the palette; null means that the memory or the palette could not be had.
HPALETTE MakePalette(const RGBQUAD* table, int count) {
  Buffer<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * count);
  if (!block) return nullptr;
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.get());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(count);
  for (int i = 0; i < count; ++i) {
    lp->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  }
  return CreatePalette(lp);
}

// The brush is borrowed from a window class or the system, so callers must not delete it. A memory
// context has no window, hence the null check and the system colour at the end.
HBRUSH BackgroundBrush(HDC dc) {
  for (HWND window : {g_store.layout.previewWindow, WindowFromDC(dc)}) {
    if (window == nullptr) continue;
    if (auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtrA(window, GCLP_HBRBACKGROUND))) return brush;
  }
  return GetSysColorBrush(COLOR_WINDOW);
}

void ClearBand(HDC dc, LONG left, LONG top, LONG right, LONG bottom, HBRUSH brush) {
  // PaintDib passes empty bands whenever the image touches an edge of the destination.
  if (right <= left || bottom <= top) return;
  RECT band{left, top, right, bottom};
  FillRect(dc, &band, brush);
}

// Output depth and the mode the lines are converted in.
void ChooseOutput(LONG mode, int dibBits, bool trueColourScreen, int* bits, LONG* effectiveMode) {
  *effectiveMode = mode;
  // Mode 2081 adapts to screen and image. A palette screen gets 2087, the dithered colour cube; a
  // deeper screen gets 24 bits for a colour image, or the grey mode 2083 for an 8-bit one.
  if (mode == 2081) {
    if (!trueColourScreen) {
      *effectiveMode = 2087;
      *bits = 8;
    } else if (dibBits > 8) {
      *bits = 24;
    } else {
      *effectiveMode = 2083;
      *bits = 8;
    }
  } else if (mode == 2083 || (mode >= 2087 && mode <= 2090) || mode == 2095) {
    *bits = 8;
  } else if (mode == 2084 || (mode >= 2091 && mode <= 2094) || mode == 2097 || mode == 2098) {
    *bits = 1;
  } else {
    *bits = dibBits == 24 ? 24 : dibBits;
  }
}

}  // namespace

void SetScreenDepthOverride(int bitsPerPixel) { g_screenDepth = bitsPerPixel; }

// Spreads total over count whole steps by carrying each division's remainder into the next entry:
// 10 over 3 gives 3, 3, 4. When count exceeds total some steps are 0, which repeats source pixels:
// 2 over 4 gives 0, 1, 0, 1.
void DistributeSteps(int* table, int count, int total) {
  if (table == nullptr || count <= 0) return;
  int remainder = 0;
  // The running sum is kept whole: held in fewer bits it would wrap past 255
  // and the correction below would then throw the last step far off.
  int64_t sum = 0;
  for (int i = 0; i < count; ++i) {
    table[i] = (total + remainder) / count;
    remainder = (total + remainder) % count;
    sum += table[i];
  }
  // SourceStart and DisplayPixelsCovering multiply by whole cycles, so the entries must add up to
  // exactly total.
  table[count - 1] += static_cast<int>(total - sum);
}

void BuildCubeTable(RGBQUAD* table) {
  for (int i = 0; i < 216; ++i) {
    // RGBQUAD begins with blue, so blue is the fastest digit and the index is 36 * red + 6 * green
    // + blue, as the dithering computes it. Entry 181 is red 255, green 0, blue 51.
    table[i] = RGBQUAD{kCubeLevels[i % 6], kCubeLevels[i / 6 % 6], kCubeLevels[i / 36 % 6], 0};
  }
}

void Build332Table(RGBQUAD* table) {
  for (int i = 0; i < 256; ++i) {
    BYTE r, g, b;
    Palette332Entry(i, &r, &g, &b);
    table[i] = RGBQUAD{b, g, r, 0};
  }
}

void BuildGreyTable(RGBQUAD* table) {
  for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
}

void BuildBlackWhiteTable(RGBQUAD* table) {
  // White is entry 1 because ResampleLines sets a bit for a bright pixel.
  table[0] = RGBQUAD{0, 0, 0, 0};
  table[1] = RGBQUAD{255, 255, 255, 0};
}

HPALETTE CreateCubePalette() {
  RGBQUAD t[216];
  BuildCubeTable(t);
  return MakePalette(t, 216);
}

HPALETTE CreateGreyPalette() {
  RGBQUAD t[256];
  BuildGreyTable(t);
  return MakePalette(t, 256);
}

HPALETTE CreateBlackWhitePalette() {
  RGBQUAD t[2];
  BuildBlackWhiteTable(t);
  return MakePalette(t, 2);
}

// The depth comes from the preview DIB if it can be locked, otherwise from ATTR_COLOR_PREVIEW. The
// result is 0 whether or not the palette changed.
int UpdatePreviewPalette() {
  HGLOBAL dib = nullptr;
  GetAttribute(ATTR_PREVIEW_DIB, &dib);
  bool deep = false;
  if (const auto* h = dib ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr) {
    deep = h->biBitCount > 8;
    GlobalUnlock(dib);
  } else {
    deep = GetAttrInt(ATTR_COLOR_PREVIEW) != 0;
  }
  HPALETTE made = UI_IsColorMode() && deep ? CreateCubePalette()
                  : UI_IsLineart()         ? CreateBlackWhitePalette()
                                           : CreateGreyPalette();
  if (made == nullptr) return 0;  // the old palette stays
  HPALETTE old = nullptr;
  GetAttribute(ATTR_PREVIEW_PALETTE, &old);
  // The attribute is switched before the old palette is deleted, so it does not name a dead handle
  // in between.
  SetAttribute(ATTR_PREVIEW_PALETTE, &made);
  if (old != nullptr) DeleteObject(old);
  return 0;
}

// Takes one source pixel for each display pixel, without averaging. steps display pixels span
// sourceDpi source pixels, and sourceX and sourceY count display pixels: at 100 dpi and 50 steps,
// sourceX 10 starts at source column 20. Returns 0 with the destination untouched for a refused
// argument or lack of memory, otherwise 1.
int ResampleLines(const BYTE* source, int sourceDpi, int sourceRowBytes, int sourceWidth, int sourceHeight,
                  int sourceBits, BYTE* destination, int steps, int destinationRowBytes,
                  int destinationWidth, int destinationHeight, int destinationBits, LONG sourceX, LONG sourceY,
                  LONG scanMode) {
  if (source == nullptr || destination == nullptr || sourceDpi < 1 || steps < 1 || sourceX < 0 ||
      sourceY < 0 || (sourceBits != 8 && sourceBits != 24) ||
      (destinationBits != 1 && destinationBits != 8 && destinationBits != 24)) {
    return 0;
  }
  Buffer<int> table(steps);
  // Six rows: three channels, each with the line above and the current line.
  Buffer<short> errors(6 * (static_cast<size_t>(destinationWidth) + 2));
  if (!table || !errors) return 0;
  DistributeSteps(table.get(), steps, sourceDpi);
  int firstColumnIndex = 0, rowIndex = 0;
  const int64_t firstColumn = SourceStart(table.get(), steps, sourceDpi, sourceX, &firstColumnIndex);
  int64_t row = SourceStart(table.get(), steps, sourceDpi, sourceY, &rowIndex);

  const Tables tone(ATTR_TONE_TABLES), gamma(ATTR_GAMMA_TABLES);
  const bool dither = scanMode == 2087 && sourceBits == 24 && destinationBits == 8;
  const bool lineart = IsLineartMode(scanMode) || IsOneChannelLineart(scanMode);
  // Errors of the cube dithering: for each channel the row above and this row,
  // one entry on either side of the pixels.
  const size_t stride = static_cast<size_t>(destinationWidth) + 2;
  short* above[3] = {errors.get(), errors.get() + stride, errors.get() + 2 * stride};
  short* current[3] = {errors.get() + 3 * stride, errors.get() + 4 * stride, errors.get() + 5 * stride};

  for (int y = 0; y < destinationHeight; ++y) {
    const bool matched = GetAttrInt(ATTR_COLOR_MATCH) != 0;
    // Positions past the image repeat its last line, and likewise its last column below, instead
    // of reading outside the bits.
    const int64_t sourceRow = std::min<int64_t>(row, sourceHeight - 1);
    const BYTE* in = source + (sourceHeight - 1 - sourceRow) * static_cast<int64_t>(sourceRowBytes);
    BYTE* out = destination + (destinationHeight - 1 - y) * static_cast<int64_t>(destinationRowBytes);
    int64_t column = firstColumn;
    int columnIndex = firstColumnIndex;
    BYTE bits = 0;
    int bitCount = 0;
    for (int c = 0; c < 3; ++c) std::fill(current[c], current[c] + stride, short{0});
    for (int x = 0; x < destinationWidth; ++x) {
      const int64_t at = std::min<int64_t>(column, sourceWidth - 1);
      int blue, green, red, value;
      if (sourceBits == 24) {
        const BYTE* p = in + at * 3;
        blue = p[0];
        green = p[1];
        red = p[2];
        if (IsLineartMode(scanMode)) {
          red = tone(1, red);
          green = tone(2, green);
          blue = tone(3, blue);
        } else if (scanMode >= 2088 && scanMode <= 2090) {
          int c = scanMode - 2087;
          value = tone(c, c == 1 ? red : c == 2 ? green : blue);
          red = green = blue = matched ? value : gamma(c, value);
        } else if (IsOneChannelLineart(scanMode)) {
          int c = scanMode - 2090;
          red = green = blue = tone(c, c == 1 ? red : c == 2 ? green : blue);
        } else {
          red = tone(1, red);
          green = tone(2, green);
          blue = tone(3, blue);
          if (!matched) {
            red = gamma(1, red);
            green = gamma(2, green);
            blue = gamma(3, blue);
          }
        }
        // The weights of the mixed grey add up to 128, so the shift by 7 keeps white at 255.
        if (scanMode >= 2088 && scanMode <= 2093) {
          value = red;  // the one channel
        } else {
          // The grey of the modes that show one; a colour that reaches a
          // narrower output some other way is shown grey too.
          value = (14 * blue + 38 * red + 76 * green) >> 7;
          if (IsGreyResult(scanMode)) red = green = blue = value;
        }
      } else {
        value = tone(0, in[at]);
        if (!lineart) value = gamma(0, value);
        red = green = blue = value;
      }
      if (dither) {
        const int channel[3] = {red, green, blue};
        int index = 0;
        for (int c = 0; c < 3; ++c) {
          // Entry x + 1 holds pixel x's error, so current[c][x] is the left neighbour and
          // above[c][x] to above[c][x + 2] are above-left, above and above-right. The weights 4,
          // 2, 1, 1 add up to 8. On a first line of 100s, the first pixel takes level 1 (51) and
          // leaves 49; the second becomes 100 + 196 / 8 = 124, takes level 2 and leaves 22.
          int v = channel[c] + (4 * current[c][x] + 2 * above[c][x] + above[c][x + 1] + above[c][x + 2]) / 8;
          // The clamp keeps each level within 0 to 5, so the index ends at 215, the cube's last
          // entry.
          v = std::clamp(v, 0, 255);
          index += (v / 51) * (c == 0 ? 36 : c == 1 ? 6 : 1);
          current[c][x + 1] = static_cast<short>(v - (v / 51) * 51);
        }
        value = index;
      }
      switch (destinationBits) {
        case 24:
          out[3 * x] = static_cast<BYTE>(blue);
          out[3 * x + 1] = static_cast<BYTE>(green);
          out[3 * x + 2] = static_cast<BYTE>(red);
          break;
        case 8: out[x] = static_cast<BYTE>(value); break;
        default:
          // The leftmost pixel takes the highest bit; 128 itself is still black.
          bits = static_cast<BYTE>(bits | (value > 128 ? 0x80 >> bitCount : 0));
          // The last pixel also writes out a part-filled byte: at width 10 the second byte holds
          // two pixels and six zero bits.
          if (++bitCount == 8 || x == destinationWidth - 1) {
            out[x / 8] = bits;
            bits = 0;
            bitCount = 0;
          }
          break;
      }
      column += table[columnIndex];
      columnIndex = (columnIndex + 1) % steps;
    }
    if (dither) {
      // This line's errors become the row above; the other buffer is cleared when the next line
      // starts.
      for (int c = 0; c < 3; ++c) std::swap(above[c], current[c]);
    }
    row += table[rowIndex];
    rowIndex = (rowIndex + 1) % steps;
  }
  return 1;
}

void PaintDib(const PaintRequest& request) {
  const RECT& dest = request.destination;
  if (request.dc == nullptr || request.dib == nullptr || request.stepCount < 1) return;
  const auto* base = static_cast<const BYTE*>(GlobalLock(request.dib));
  if (base == nullptr) return;
  BITMAPINFOHEADER h;
  std::memcpy(&h, base, sizeof h);
  // The header holds pixels per metre, so the result is rounded: 3937 gives 99.9998, which must
  // become 100, not 99.
  const LONG dpi = static_cast<LONG>(h.biXPelsPerMeter * 0.0254 + 0.5);
  const int colours = h.biBitCount <= 8 ? static_cast<int>(DibColorCount(&h, FALSE)) : 0;
  const int64_t bitsOffset = int64_t{h.biSize} + 4 * int64_t{colours};
  const LONG sourceRowBytes = RowBytes(h.biWidth, h.biBitCount);
  // Only an image whose bits lie inside its block is drawn.
  const bool usable = h.biSize >= sizeof h && (h.biBitCount == 8 || h.biBitCount == 24) && h.biWidth > 0 &&
                      h.biHeight > 0 && colours <= 256 && dpi >= 1 &&
                      bitsOffset + int64_t{sourceRowBytes} * h.biHeight <= int64_t(GlobalSize(request.dib));

  LONG sourceX = request.sourceX, sourceY = request.sourceY;
  LONG left = dest.left, top = dest.top;
  // A negative source origin moves the image into the destination: sourceX -20 starts drawing 20
  // pixels further right, from source column 0.
  if (sourceX < 0) {
    left -= sourceX;
    sourceX = 0;
  }
  if (sourceY < 0) {
    top -= sourceY;
    sourceY = 0;
  }
  LONG width = 0, height = 0;
  Buffer<int> table(request.stepCount);
  if (usable && table) {
    DistributeSteps(table.get(), request.stepCount, dpi);
    width = std::min<LONG>(request.sourceRight - sourceX, dest.right - left);
    height = std::min<LONG>(request.sourceBottom - sourceY, dest.bottom - top);
    // The request's source limits are display pixels, so the image width is converted before the
    // comparison. 850 pixels at 100 dpi with 50 steps cover 425; from sourceX 400, 25 remain.
    width = std::min<LONG>(width, DisplayPixelsCovering(table.get(), request.stepCount, dpi, h.biWidth) - sourceX);
    height =
        std::min<LONG>(height, DisplayPixelsCovering(table.get(), request.stepCount, dpi, h.biHeight) - sourceY);
    width = std::max<LONG>(width, 0);
    height = std::max<LONG>(height, 0);
  }

  // The bands of the destination around the drawn area.
  HBRUSH background = BackgroundBrush(request.dc);
  if (width == 0 || height == 0) {
    ClearBand(request.dc, dest.left, dest.top, dest.right, dest.bottom, background);
  } else {
    // The top and bottom bands take the full width, the side bands only the rows between them. The
    // image area itself is not cleared first, which would flicker.
    ClearBand(request.dc, dest.left, dest.top, dest.right, top, background);
    ClearBand(request.dc, dest.left, top + height, dest.right, dest.bottom, background);
    ClearBand(request.dc, dest.left, top, left, top + height, background);
    ClearBand(request.dc, left + width, top, dest.right, top + height, background);
  }
  if (width == 0 || height == 0) {
    GlobalUnlock(request.dib);
    return;
  }

  const bool trueColour = ScreenDepth(request.dc) > 8;
  int bits = 0;
  LONG mode = 0;
  ChooseOutput(GetAttrInt(ATTR_SCAN_MODE), h.biBitCount, trueColour, &bits, &mode);
  const LONG rowBytes = RowBytes(width, bits);
  Buffer<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  Buffer<BYTE> out(static_cast<size_t>(rowBytes) * height);
  if (!info || !out) {
    GlobalUnlock(request.dib);
    return;
  }
  auto* bmi = reinterpret_cast<BITMAPINFO*>(info.get());
  // Copying the header keeps the planes and resolution; the fields that depend on the output size
  // and depth are replaced below.
  bmi->bmiHeader = h;
  bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi->bmiHeader.biWidth = width;
  bmi->bmiHeader.biHeight = height;
  bmi->bmiHeader.biBitCount = static_cast<WORD>(bits);
  bmi->bmiHeader.biCompression = BI_RGB;
  bmi->bmiHeader.biSizeImage = static_cast<DWORD>(rowBytes) * height;
  bmi->bmiHeader.biClrUsed = bits == 8 ? 256 : bits == 1 ? 2 : 0;
  bmi->bmiHeader.biClrImportant = 0;
  UINT usage = DIB_RGB_COLORS;
  if (bits <= 8 && !trueColour) {
    // Drawn through the realised palette.
    usage = DIB_PAL_COLORS;
    // With DIB_PAL_COLORS the colour table holds 16-bit palette indexes, not colours. Numbering
    // them in order makes pixel value n select entry n of the palette realised below.
    auto* indexes = reinterpret_cast<WORD*>(bmi->bmiColors);
    for (int i = 0; i < (bits == 8 ? 256 : 2); ++i) indexes[i] = static_cast<WORD>(i);
  } else if (bits == 8 && mode == 2087 && h.biBitCount > 8) {
    BuildCubeTable(bmi->bmiColors);
  } else if (bits == 8) {
    BuildGreyTable(bmi->bmiColors);
  } else if (bits == 1) {
    BuildBlackWhiteTable(bmi->bmiColors);
  }

  ResampleLines(base + bitsOffset, dpi, sourceRowBytes, h.biWidth, h.biHeight, h.biBitCount, out.get(),
                request.stepCount, rowBytes, width, height, bits, sourceX, sourceY, mode);
  // The source bits are last read by ResampleLines; drawing uses only the local buffer.
  GlobalUnlock(request.dib);

  HPALETTE palette = nullptr;
  GetAttribute(ATTR_PREVIEW_PALETTE, &palette);
  HPALETTE previous = nullptr;
  if (palette != nullptr) {
    // Giving the static colours back changes the system palette, so the palette is unrealized to
    // make RealizePalette map it afresh.
    if (GetSystemPaletteUse(request.dc) == SYSPAL_NOSTATIC) {
      SetSystemPaletteUse(request.dc, SYSPAL_STATIC);
      UnrealizeObject(palette);
    }
    previous = SelectPalette(request.dc, palette, FALSE);
    RealizePalette(request.dc);
  }
  SetDIBitsToDevice(request.dc, left, top, width, height, 0, 0, 0, height, out.get(), bmi, usage);
  // The palette is not left in the context: it may be deleted before the context.
  if (previous != nullptr) SelectPalette(request.dc, previous, TRUE);
}

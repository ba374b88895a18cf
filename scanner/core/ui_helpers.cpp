// Shared helpers of the scanner window and the core: predicates, tone
// defaults, gamma ramps, device values, output sizes, units, tone buffers.
#include "scanner/core/ui_helpers.h"

#include <cmath>
#include <cstring>

#include "scanner/core/attributes.h"
#include "scanner/core/pixel_search.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/session_state.h"

namespace {

// Answers questions about the current job and the device, turns settings into device values and
// owns the tone and histogram memory. Most predicates read the job's attributes or settings
// together with the capability block in g_store, so their answers change as soon as those do.
// UI_GetOutputSize is the centre of the size logic: it lines up the custom scales through
// Scale_SyncAspect, converts them with Unit_Convert, and feeds the resolution checks and the lens
// choice. UI_AllocToneBuffers has to succeed before tone tables can be built, because the builders
// lock blocks that it allocates.
constexpr LONG kFrameModeUnion = 2123;
constexpr UINT_PTR kToneRefreshTimerId = 388;
constexpr int kToneSets = 10;
constexpr int kHistogramSets = 3;

OutputPixelSearch g_pixelSearch = &SearchOutputPixels;
TIMERPROC g_toneRefreshProc = nullptr;
UINT_PTR g_toneTimer = 0;
BOOL g_windowsDisabled = FALSE;
HWND g_focusBeforeDisable = nullptr;
HGLOBAL g_histograms[kHistogramSets][4] = {};

const ScannerCapsBlock& Caps() { return g_store.info.caps; }

// What each scan mode permits. A bytes value of 0.125 stands for one bit a pixel.
struct ModeRow {
  LONG mode;
  bool colour;
  float bytes;
  bool moreBits;
  unsigned formats;  // bit f: file kind f allowed
};

// Bit positions are the file kinds of UI_ModeAllowsFormat: 0x1F drops kind 5 (JPG), 0x0F keeps
// kinds 0 to 3, and the 0x0A of mode 2082 leaves kinds 1 and 3. A row with 0 can be saved as none
// of them.
constexpr unsigned kAll = 0x3F, kNoJpg = 0x1F, kBwFormats = 0x0F;
const ModeRow kModes[] = {
    {2081, true, 3, true, kAll},          {2082, true, 4, false, 0x0A},  {2083, false, 1, true, kAll},
    {2084, false, 0.125f, false, kBwFormats}, {2085, false, 1, true, 0}, {2086, false, 1, true, 0},
    {2087, true, 1, false, kNoJpg},       {2088, false, 1, true, kAll},  {2089, false, 1, true, kAll},
    {2090, false, 1, true, kAll},         {2091, false, 0.125f, false, kBwFormats},
    {2092, false, 0.125f, false, kBwFormats}, {2093, false, 0.125f, false, kBwFormats},
    {2094, false, 0.125f, false, kBwFormats}, {2095, false, 1, true, kAll},
    {2096, true, 1, false, kNoJpg},       {2097, false, 0.125f, false, kBwFormats},
    {2098, false, 0.125f, false, kBwFormats},
};

// Returns null for a mode without a row; the callers then answer no format, no extra bits and 1
// byte a pixel.
const ModeRow* FindMode(LONG mode) {
  for (const ModeRow& row : kModes) {
    if (row.mode == mode) return &row;
  }
  return nullptr;
}

// Shared edges count as inside.
bool RectInside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace

BOOL UI_IsColorMode() {
  LONG mode = GetAttrInt(ATTR_SCAN_MODE);
  return mode == 2081 || mode == 2082 || mode == 2087 || mode == 2096;
}

BOOL UI_IsNegativeOriginal() {
  LONG original = GetAttrInt(ATTR_ORIGINAL);
  return original == 2103 || original == 2111 || (original >= 2113 && original <= 2116);
}

BOOL UI_ModeAllowsFormat(LONG mode, LONG format) {
  const ModeRow* row = FindMode(mode);
  // The range test comes before the shift, which would be undefined for a negative count. For mode
  // 2082, 0x0A >> 3 & 1 is 1, so kind 3 passes, while kind 5 gives 0.
  return row && format >= 0 && format <= 5 && (row->formats >> format & 1);
}

BOOL UI_ModeAdmitsMoreBits(LONG mode) {
  const ModeRow* row = FindMode(mode);
  return row && row->moreBits;
}

float UI_ModeBytesPerPixel(LONG mode) {
  const ModeRow* row = FindMode(mode);
  return row ? row->bytes : 1;
}

// High bit depth needs a device with ten or twelve bits and a destination that takes it: host code
// 1 without a file, or file kind 3. A multi-frame batch, a mode without extra bits or a non-zero
// UMatch rules it out.
BOOL UI_HighBitAllowed(const ScanJob* job) {
  if (job == nullptr) return FALSE;
  if (!(Caps().flags & (kFlagTenBits | kFlagTwelveBits))) return FALSE;
  bool wanted = (g_session.HostAppCode == 1 && !job->toFile) || (job->toFile && job->fileFormat == 3);
  return wanted && !UI_IsMultiFrameBatch() && UI_ModeAdmitsMoreBits(job->settings.UScMd) &&
         job->settings.UMatch == 0;
}

BOOL UI_IsMultiFrameBatch() { return GetAttrInt(ATTR_JOB_COUNT) > 1 && GetAttrInt(ATTR_FRAME_MODE) == kFrameModeUnion; }

BOOL UI_DeviceFlag8Clear() { return !(Caps().flags66 & 0x08); }

// Concerns three-pass devices alone. Modes 2082, 2087 and 2096 need the file in any case; mode
// 2081 needs it when saving to a file or when URotFlip is neither 0 nor 4.
BOOL UI_NeedsTempFileScan() {
  ScanJob* job = CurrentJob();
  if (job == nullptr || (Caps().colorFlags & kColorMask) != kColorThreePass) return FALSE;
  LONG mode = job->settings.UScMd;
  if (mode == 2082 || mode == 2087 || mode == 2096) return TRUE;
  LONG rot = job->settings.URotFlip;
  return mode == 2081 && ((rot != 0 && rot != 4) || job->toFile);
}

// Lens settings 1 and 2 decide the answer outright; for other values the frame must lie within the
// original area.
BOOL UI_FrameFitsLensArea() {
  ScanJob* job = CurrentJob();
  if (job == nullptr) return FALSE;
  LONG lens = job->settings.ULenId;
  if (lens == 1) return TRUE;
  if (lens == 2) return FALSE;
  RECT area = {};
  GetAttribute(ATTR_ORIGINAL_AREA, &area);
  return RectInside(job->frame, area);
}

BOOL UI_OutputExceedsMaxDpi() {
  LONG x = 0, y = 0;
  ScanJob* job = CurrentJob();
  if (job == nullptr) return FALSE;
  // The search is allowed here, so for a custom size in pixels this check can run the installed
  // pixel search.
  UI_GetOutputSize(job, &x, &y, TRUE);
  return x > Caps().opticalX || y > Caps().opticalY;
}

// Applies to lens setting 0 on a device with more than one lens. The limit is eight times the
// second lens's optical resolution, so 600 dpi would allow up to 4800.
BOOL UI_OutputExceedsLensLimit() {
  ScanJob* job = CurrentJob();
  if (job == nullptr || Caps().lensCount <= 1 || job->settings.ULenId != 0) return FALSE;
  LONG x = 0, y = 0;
  UI_GetOutputSize(job, &x, &y, TRUE);
  return x > 8 * Caps().lens2OpticalX || y > 8 * Caps().lens2OpticalY;
}

BOOL UI_AutoSetupActive() {
  LONG mode = GetAttrInt(ATTR_AUTO_MODE);
  return GetAttrInt(ATTR_JOB_COUNT) <= 1 && GetAttrInt(ATTR_ENABLE_AUTO) &&
         (mode == 22133 || GetAttrInt(ATTR_AUTO_DESKEW) == 22140 || GetAttrInt(ATTR_AUTO_CROP) == 22136);
}

BOOL UI_AutoDeskewActive() { return UI_AutoSetupActive() && GetAttrInt(ATTR_AUTO_DESKEW) == 22140; }

// Every scanner this data source drives has the model code 2.
BOOL UI_ModelHasNegatives() { return TRUE; }
BOOL UI_ModelInToneGroup() { return FALSE; }
BOOL UI_ModelCentresRuler() { return FALSE; }

LONG UI_DefaultMasterGamma() { return 100; }
LONG UI_DefaultGamma() { return 150; }

LONG UI_DefaultHighlight() {
  LONG original = GetAttrInt(ATTR_ORIGINAL);
  if ((original == 2102 || original == 2105) && !UI_IsNegativeOriginal()) return 175;
  return 255;
}

LONG UI_LevelToPercent(LONG v) {
  // Rounded to the nearest, so that the top of the scale reads 100 as the
  // bottom reads -100 (truncated, 255 gave 99).
  const LONG n = 200 * v - 25600;
  // Division truncates towards zero, so half the divisor is added with the sign of n. Level 100
  // gives n = -5600, then -5727 / 255 = -22, where plain division would give -21.
  const LONG p = (n >= 0 ? n + 127 : n - 127) / 255;
  return p < -100 ? -100 : p > 100 ? 100 : p;
}

LONG UI_BrightnessToLevel(LONG b) {
  // Brightness -50 gives -63 + 128 = 65 and 50 gives 63 + 128 = 191. The clamp covers values
  // outside -100..100 and keeps the level from reaching 0.
  LONG level = 255 * b / 200 + 128;
  return level <= 0 ? 1 : level > 255 ? 255 : level;
}

// The block must have room for n 16-bit entries, as the size is not checked. Levels come in on the
// 0..255 scale whatever n is.
int UI_BuildGammaRamp(HGLOBAL table, LONG highlight, LONG shadow, LONG gamma, int n) {
  auto* entries = table ? static_cast<WORD*>(GlobalLock(table)) : nullptr;
  if (entries == nullptr) return 0;
  double h = highlight, s = shadow;
  if (n == 4096) {
    // Scales the levels so that the top still meets the last entry: 255 becomes 4095 here and 1023
    // in the 1024 case, while shadow 0 stays 0.
    h = 16.0 * highlight + 15;
    s = 16.0 * shadow;
  } else if (n == 1024) {
    h = 4.0 * highlight + 3;
    s = 4.0 * shadow;
  }
  int result = 1;
  // Stops a zero or negative span from reaching the division below.
  if (h - s <= 1e-10) {
    for (int i = 0; i < n; ++i) entries[i] = static_cast<WORD>(i);
    result = -1;
  } else {
    // A gamma above 100 gives an exponent below 1 and lifts the midtones. With gamma 200, shadow 0
    // and highlight 255, entry 64 becomes 255 * sqrt(64 / 255), rounded to 128. Zero or negative
    // gamma falls back to a straight line.
    double exponent = gamma > 0 ? 100.0 / gamma : 1.0;
    for (int i = 0; i < n; ++i) {
      double v;
      // Entries at or below the shadow are settled first, so pow does not get a negative base.
      if (i <= s) {
        v = 0;
      } else if (i >= h) {
        v = n - 1;
      } else {
        v = std::floor((n - 1) * std::pow((i - s) / (h - s), exponent) + 0.5);
        if (v > n - 1) v = n - 1;
      }
      entries[i] = static_cast<WORD>(v);
    }
  }
  GlobalUnlock(table);
  return result;
}

// Stops at the first table that cannot be locked, with the earlier ones already rewritten.
// Otherwise the result is that of the last ramp, so a -1 from an earlier one is not passed on.
int UI_BuildGammaRamps(const HGLOBAL tables[4], const LONG highlights[4], const LONG shadows[4],
                       const LONG gammas[4], int n) {
  int result = 1;
  for (int c = 0; c < 4; ++c) {
    result = UI_BuildGammaRamp(tables[c], highlights[c], shadows[c], gammas[c], n);
    if (result == 0) return 0;
  }
  return result;
}

BOOL UI_IsLineart() { return UI_BitsPerSample(UI_ModeToPixelCode(GetAttrInt(ATTR_SCAN_MODE))) == 1; }

int UI_BitsPerSample(int pixelCode) {
  if (pixelCode == 0 || pixelCode == 1) return 1;
  if (GetAttrInt(ATTR_MORE_BITS)) {
    // Twelve bits is tested first, so a device with both flags reports 12.
    if (Caps().flags & kFlagTwelveBits) return 12;
    if (Caps().flags & kFlagTenBits) return 10;
  }
  return 8;
}

int UI_ModeToPixelCode(LONG mode) {
  switch (mode) {
    case 2081:
      // A three-pass device delivers one colour a line (code 5), which ApplyToneToLines maps by
      // its channel bit; otherwise a line holds colour triples (code 6).
      return (Caps().colorFlags & kColorMask) == kColorThreePass ? 5 : 6;
    case 2082:
    case 2087:
    case 2096:
      return 6;
    case 2084:
    case 2091:
    case 2092:
    case 2093:
    case 2094:
    case 2097:
    case 2098:
      return 0;
    default:
      // Modes not listed, unknown ones included, count as code 2, one sample a pixel.
      return 2;
  }
}

int UI_FilterToCode(LONG filter) {
  switch (filter) {
    case 2224: return 4;
    case 2225: return 5;
    case 2226: return 2;
    case 2227: return 3;
    default: return filter >= 2232 && filter <= 2235 ? 6 : 0;
  }
}

int UI_DescreenToLpi(LONG descreen) {
  switch (descreen) {
    case 2212: return 175;
    case 2213: return 133;
    case 2214: return 85;
    default: break;
  }
  ScanJob* job = CurrentJob();
  // The three custom entries follow the codes in order, so 2218 reads UCustom2[1].
  if (job && descreen >= 2217 && descreen <= 2219) return job->settings.UCustom2[descreen - 2217];
  return 0;
}

int UI_OriginalToCode(LONG original) {
  if (original == 2104) return 1;
  if (original == 2102 || original == 2105) return 2;
  // The same originals as in UI_IsNegativeOriginal; the two lists have to change together.
  if (original == 2103 || original == 2111 || (original >= 2113 && original <= 2116)) return 3;
  return 0;
}

int UI_HalftoneToValue(LONG mode) {
  if (mode == 2088 || mode == 2091) return 128;
  if (mode == 2089 || mode == 2092) return 64;
  if (mode == 2090 || mode == 2093) return 32;
  return 0;
}

int UI_LensCode() {
  LONG lens = GetAttrInt(ATTR_LENS);
  // In a batch on such a device the frame and resolution are not consulted: code 2 needs lens
  // setting 1 and a second lens.
  if (UI_IsMultiFrameBatch() && UI_DeviceFlag8Clear()) return Caps().lensCount > 1 && lens == 1 ? 2 : 1;
  if (lens == 1) return 2;
  // The frame test stands first, so the output size is not worked out for a frame that does not
  // fit.
  if (lens == 0 && UI_FrameFitsLensArea() && UI_OutputExceedsMaxDpi()) return 2;
  return 1;
}

int UI_GetOutputSize(ScanJob* job, LONG* x, LONG* y, BOOL pixelSearch) {
  LONG r = GetJobResolution(job);
  LONG ox = r, oy = r;
  switch (job ? job->settings.UScaleId : kScale100) {
    case 2241: ox = oy = 4 * r; break;
    case 2242: ox = oy = static_cast<LONG>(2.5 * r); break;
    case 2243: ox = oy = 2 * r; break;
    case 2244: ox = oy = static_cast<LONG>(1.5 * r); break;
    case 2246: ox = oy = r / 2; break;
    case 2247: ox = oy = r / 4; break;
    case kScaleCustom: {
      // May rewrite the job's dependent scale, so it has to run before the scales are read below.
      Scale_SyncAspect(job);
      // Frame units are 1/1200 inch, so a width of 2400 is 2 inches. Asking for 4 inches at 300
      // dpi then gives 4 * 300 / 2 = 600 dpi. An empty frame skips the division and keeps the
      // job's resolution.
      float fw = (job->frame.right - job->frame.left) * 0.00083333335f;
      float fh = (job->frame.bottom - job->frame.top) * 0.00083333335f;
      if (fw > 0 && fh > 0) {
        float w = Unit_Convert(job->settings.UXScale, 0, job->settings.UWidthUnitId, fw, static_cast<float>(r));
        float h = Unit_Convert(job->settings.UYScale, 0, job->settings.UHeightUnitId, fh, static_cast<float>(r));
        ox = static_cast<LONG>(w * r / fw + 0.45f);
        oy = static_cast<LONG>(h * r / fh + 0.45f);
      }
      // Both sides must be in pixels. The search receives the computed resolutions by address and
      // can replace them.
      if (pixelSearch && g_pixelSearch && job->settings.UWidthUnitId == 3 && job->settings.UHeightUnitId == 3) {
        g_pixelSearch(job, &ox, &oy);
      }
      break;
    }
    default:
      break;
  }
  if (x) *x = ox;
  if (y) *y = oy;
  return 1;
}

void SetOutputPixelSearch(OutputPixelSearch search) { g_pixelSearch = search; }

// The target unit comes before the source unit. The base must be non-zero when converting to
// percent, and dpi when converting from pixels, since both are divisors.
float Unit_Convert(float v, int to, int from, float base, float dpi) {
  if (from == to) return v;
  // Lengths: inch, cm, mm, pica, point (the table's own constants).
  static const int kLinearIndex[7] = {0, 1, 2, -1, 3, 4, -1};
  static const float kLinear[5][5] = {
      {1.0f, 2.54f, 25.4f, 6.0f, 72.0f},
      {0.39370078f, 1.0f, 10.0f, 2.3622048f, 28.346457f},
      {0.03937008f, 0.1f, 1.0f, 0.23622048f, 2.8346457f},
      {0.16666667f, 0.42333332f, 4.233333f, 1.0f, 12.0f},
      {0.013888889f, 0.035277776f, 0.35277778f, 1.0f / 12.0f, 1.0f},
  };
  static const float kFromPercent[7] = {0.01f, 0.0254f, 0.254f, 0.01f, 0.06f, 0.72f, 1.0f};
  // Guards the table lookups below; an unknown unit returns the value unchanged.
  if (from < 0 || from > 6 || to < 0 || to > 6) return v;
  // The factors include the division by 100: 50 percent of 8 inches in cm is 50 * 8 * 0.0254 =
  // 10.16.
  if (from == 6) {
    float inches = v * base;
    if (to == 3) return inches * dpi * 0.01f;
    return inches * kFromPercent[to];
  }
  if (from == 3) {
    // Goes through inches: 600 pixels at 300 dpi are 2 inches, or 25 percent of a base of 8.
    float inches = v / dpi;
    if (to == 6) return inches / base * 100;
    static const float kFromInch[7] = {1.0f, 2.54f, 25.4f, 1.0f, 6.0f, 72.0f, 1.0f};
    return inches * kFromInch[to];
  }
  // Pixels and percent as source have returned by now, so the index cannot be -1; as target they
  // return before the last line.
  int f = kLinearIndex[from];
  float toInch = kLinear[f][0];
  if (to == 3) return f == 0 ? v * dpi : v * dpi * toInch;
  if (to == 6) return f == 0 ? v / base * 100 : v * toInch / base * 100;
  return v * kLinear[f][kLinearIndex[to]];
}

int Unit_FromCommand(LONG command) {
  switch (command) {
    case 2020: return 1;
    case 2021: return 2;
    case 2022: return 3;
    case 2023: return 4;
    case 2024: return 5;
    default: return 0;
  }
}

// With the lock on, derives the dependent side from the leading one. A 2400 by 3600 frame with
// width 4 gets height 6. A percentage is relative to its own side already, so it is copied, as is
// the value when the leading side of the frame is zero.
void Scale_SyncAspect(ScanJob* job) {
  if (job == nullptr || job->settings.UScaleId != kScaleCustom || !job->settings.ULock) return;
  float fw = static_cast<float>(job->frame.right - job->frame.left);
  float fh = static_cast<float>(job->frame.bottom - job->frame.top);
  JobSettings& s = job->settings;
  if (s.scaleWidthLeads) {
    s.UYScale = s.UWidthUnitId == 6 ? s.UXScale : (fw != 0 ? s.UXScale * fh / fw : s.UXScale);
  } else {
    s.UXScale = s.UHeightUnitId == 6 ? s.UYScale : (fh != 0 ? s.UYScale * fw / fh : s.UYScale);
  }
}

BOOL Scale_WithinLimit(ScanJob* job, float xp, float yp) {
  LONG d = GetJobResolution(job);
  LONG m = GetAttrInt(ATTR_MAX_DPI);
  // Truncates to whole dpi, so a scale that falls below 1 dpi is rejected as well as one above the
  // maximum.
  LONG ex = static_cast<LONG>(d * xp * 0.01f);
  LONG ey = static_cast<LONG>(d * yp * 0.01f);
  return ex > 0 && ex <= m && ey > 0 && ey <= m;
}

int UI_AllocToneBuffers() {
  // Makes a repeated call release the old blocks instead of leaking them. Handles obtained earlier
  // are then no longer valid.
  UI_FreeToneBuffers();
  for (ToneTableSet& set : g_store.tables) {
    for (HGLOBAL& table : set.table) {
      table = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 256 * sizeof(WORD));
      auto* entries = table ? static_cast<WORD*>(GlobalLock(table)) : nullptr;
      if (entries == nullptr) {
        UI_FreeToneBuffers();
        return 0;
      }
      // Every set starts as the identity, so a table nobody has built yet leaves samples
      // unchanged.
      for (int i = 0; i < 256; ++i) entries[i] = static_cast<WORD>(i);
      GlobalUnlock(table);
    }
  }
  for (auto& set : g_histograms) {
    for (HGLOBAL& block : set) {
      block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 256 * sizeof(DWORD));
      if (block == nullptr) {
        UI_FreeToneBuffers();
        return 0;
      }
    }
  }
  // A highlight of 256 lies above the last index, so entry 255 follows the gamma curve instead of
  // being pinned to the top; at gamma 100 it becomes 254.
  const LONG highlights[4] = {256, 256, 256, 256}, shadows[4] = {0, 0, 0, 0};
  UI_BuildGammaRamps(g_store.tables[ATTR_GAMMA_TABLES - ATTR_TONE_TABLES].table, highlights, shadows,
                     g_store.session.monitorGamma, 256);
  BuildOutputRangeTables(256, CurrentJob() != nullptr);
  return 1;
}

void UI_FreeToneBuffers() {
  for (ToneTableSet& set : g_store.tables) {
    for (HGLOBAL& table : set.table) {
      if (table) GlobalFree(table);
      // Clearing the handle lets this run twice, or on a set that was allocated halfway.
      table = nullptr;
    }
  }
  for (auto& set : g_histograms) {
    for (HGLOBAL& block : set) {
      if (block) GlobalFree(block);
      block = nullptr;
    }
  }
}

HGLOBAL* UI_HistogramSet(int k) { return k >= 0 && k < kHistogramSets ? g_histograms[k] : nullptr; }

// Spreads 0..n-1 evenly from low to high. With 20 to 235 and n = 256 the step is 215 / 255, so
// entry 128 becomes 108 + 20 = 128 and entry 255 becomes 235. n must not exceed the 256 entries
// allocated. A table that cannot be locked is skipped and the result is still 1.
int BuildOutputRangeTables(int n, BOOL useJobRange) {
  ScanJob* job = CurrentJob();
  const ToneTableSet& set = g_store.tables[ATTR_RANGE_TABLES - ATTR_TONE_TABLES];
  for (int c = 0; c < 4; ++c) {
    LONG low = 0, high = 255;
    if (useJobRange && job) {
      low = job->settings.URangeMin.v[c];
      high = job->settings.URangeMax.v[c];
    }
    auto* entries = set.table[c] ? static_cast<WORD*>(GlobalLock(set.table[c])) : nullptr;
    if (entries == nullptr) continue;
    float step = n > 1 ? static_cast<float>(high - low) / (n - 1) : 0;
    for (int j = 0; j < n; ++j) {
      LONG v = static_cast<LONG>(j * step + 0.5f) + low;
      entries[j] = static_cast<WORD>(v > n - 1 ? n - 1 : v < 0 ? 0 : v);
    }
    GlobalUnlock(set.table[c]);
  }
  return 1;
}

void UI_DeferToneRefresh(UINT ms) {
  // Each call drops the pending timer, so a run of quick changes ends in one refresh after the
  // last.
  if (g_toneTimer) KillTimer(nullptr, g_toneTimer);
  g_toneTimer = 0;
  // Without a window, SetTimer chooses its own id, so the returned value must be kept for
  // KillTimer. The timer repeats until it is stopped, and it keeps the procedure installed at this
  // moment.
  if (ms > 0) g_toneTimer = SetTimer(nullptr, kToneRefreshTimerId, ms, g_toneRefreshProc);
}

void SetToneRefreshProc(TIMERPROC procedure) { g_toneRefreshProc = procedure; }
UINT_PTR ToneRefreshTimer() { return g_toneTimer; }

void UI_DisableWindows(BOOL flag) {
  g_windowsDisabled = flag;
  // Focus is read before the windows are disabled, since disabling can take it away. A second call
  // with the flag set overwrites the saved window.
  if (flag) g_focusBeforeDisable = GetFocus();
  HWND main = g_store.layout.mainWindow;
  HWND preview = nullptr;
  GetAttribute(ATTR_PREVIEW_WND, &preview);
  if (main) EnableWindow(main, !flag);
  if (preview) EnableWindow(preview, !flag);
  // Runs after the windows are enabled again, because a disabled window cannot take the focus.
  if (!flag && g_focusBeforeDisable) SetFocus(g_focusBeforeDisable);
}

BOOL UI_WindowsDisabled() { return g_windowsDisabled; }

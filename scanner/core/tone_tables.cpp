// Composing the tone tables and applying them to scan lines.
#include "scanner/core/tone_tables.h"

#include <algorithm>

#include "scanner/core/attributes.h"
#include "scanner/core/curve.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/ui_helpers.h"

namespace {

// Composes the lookup tables that give samples their tone and runs scan lines through them.
// BuildToneTables starts from a plain or inverted ramp and sends it through the stages its flags
// select, in a fixed order, leaving the result in the ATTR_TONE_TABLES set. BuildPreviewToneTables
// makes an inverted set for negatives from the film-base levels and can pass it through those scan
// tables, which must then be built first. ApplyToneToLines picks one of the two sets and rewrites
// the bytes in place.
BOOL g_colourMatching = FALSE;
int g_acquisitionMode = 0;
LONG g_filmHighlight[4] = {255, 255, 255, 255};
LONG g_filmShadow[4] = {0, 0, 0, 0};
LONG g_filmGamma[4] = {100, 100, 100, 100};

// The four tables of one set, locked for the life of the object.
class LockedSet {
 public:
  // A missing handle or failed lock clears ok_, but the loop goes on and the destructor unlocks
  // just what was locked. The set is copied, so a temporary may be passed in, as
  // BuildPreviewToneTables does.
  explicit LockedSet(const ToneTableSet& set) : set_(set) {
    for (int c = 0; c < 4; ++c) {
      t_[c] = set_.table[c] ? static_cast<WORD*>(GlobalLock(set_.table[c])) : nullptr;
      ok_ = ok_ && t_[c] != nullptr;
    }
  }
  ~LockedSet() {
    for (int c = 0; c < 4; ++c) {
      if (t_[c]) GlobalUnlock(set_.table[c]);
    }
  }
  LockedSet(const LockedSet&) = delete;
  LockedSet& operator=(const LockedSet&) = delete;
  bool ok() const { return ok_; }
  WORD* operator[](int c) const { return t_[c]; }

 private:
  ToneTableSet set_;
  WORD* t_[4] = {};
  bool ok_ = true;
};

const ToneTableSet& Set(int id) { return g_store.tables[id == ATTR_SPARE_TABLES_3 ? 9 : id - ATTR_TONE_TABLES]; }

bool IsColourMode(LONG mode) { return mode == 2081 || mode == 2082 || mode == 2087 || mode == 2096; }

BYTE Low(WORD v) { return static_cast<BYTE>(v & 0xFF); }

}  // namespace

void SetColourMatchingAvailable(BOOL available) { g_colourMatching = available; }
void SetToneAcquisitionMode(int mode) { g_acquisitionMode = mode; }

void SetFilmBaseLevels(const LONG highlight[4], const LONG shadow[4], const LONG gamma[4]) {
  for (int c = 0; c < 4; ++c) {
    g_filmHighlight[c] = highlight[c];
    g_filmShadow[c] = shadow[c];
    g_filmGamma[c] = gamma[c];
  }
}

DWORD GetToneFlags(BOOL brightness) {
  LONG mode = GetAttrInt(ATTR_SCAN_MODE);
  DWORD flags = (mode == 2081 || mode == 2082 || mode == 2087) ? kToneColourModes : 0;
  if (!UI_IsLineart()) {
    flags |= kToneLevels | kToneCurves | kToneOutputRange;
  } else if (brightness) {
    flags |= kToneBrightness;
  }
  if (GetAttrInt(ATTR_INVERT)) flags |= kToneInvert;
  if (GetAttrInt(ATTR_COLOR_MATCH) && g_colourMatching) flags |= kToneColourMatch;
  return flags;
}

int BuildToneTables(int n, DWORD flags, BOOL identityLevels) {
  // The tables hold 256 entries, so a larger n would write past their end.
  n = std::clamp(n, 1, 256);
  LockedSet t(Set(ATTR_TONE_TABLES));
  if (!t.ok()) return 0;
  for (int c = 0; c < 4; ++c) {
    // Inversion comes first, so the later stages see inverted samples: with n = 256, entry 10
    // starts as 245.
    for (int i = 0; i < n; ++i) t[c][i] = static_cast<WORD>(flags & kToneInvert ? n - 1 - i : i);
  }
  ScanJob* job = CurrentJob();
  if ((flags & kToneLevels) && job) {
    Quad h = job->settings.UH, s = job->settings.US, g = job->settings.UG;
    LONG mode = job->settings.UScMd;
    // With identityLevels zero, highlight and shadow fall back to 255 and 0 while gamma stays;
    // pixel codes 5 and 6 keep the master's own levels. Otherwise the job's levels stand, and a
    // non-colour mode neutralises the three channels so that the master alone acts.
    if (!identityLevels) {
      int code = UI_ModeToPixelCode(mode);
      for (int c = (code == 5 || code == 6) ? 1 : 0; c < 4; ++c) {
        h.v[c] = 255;
        s.v[c] = 0;
      }
    } else if (!IsColourMode(mode)) {
      for (int c = 1; c < 4; ++c) {
        h.v[c] = 255;
        s.v[c] = 0;
        g.v[c] = 100;
      }
    }
    const ToneTableSet& levels = Set(ATTR_LEVEL_TABLES);
    // A result of -1 (an identity ramp) is usable, so 0 alone stops the build.
    if (!UI_BuildGammaRamps(levels.table, h.v, s.v, g.v, 256)) return 0;
    LockedSet ramp(levels);
    if (!ramp.ok()) return 0;
    for (int i = 0; i < n; ++i) t[0][i] = ramp[0][t[0][i] & 0xFF];
    for (int c = 1; c < 4; ++c) {
      // Levels go through the master ramp first and the channel's second; curves and output range
      // below use the opposite order. Swapping them changes the result whenever both tables are
      // non-trivial.
      for (int i = 0; i < n; ++i) t[c][i] = ramp[c][ramp[0][t[c][i] & 0xFF] & 0xFF];
    }
  }
  if (flags & kToneColourMatch) {
    LockedSet match(Set(ATTR_EXTRA_TABLES));
    if (match.ok()) {
      for (int c = 1; c < 4; ++c) {
        for (int i = 0; i < n; ++i) t[c][i] = match[c][t[c][i] & 0xFF];
      }
    }
  }
  if ((flags & kToneCurves) && job) {
    const CurveKnots& knots = job->settings.curves;
    bool anyCurve = false;
    for (int c = 0; c < 4; ++c) anyCurve = anyCurve || knots.count[c] > 2;
    // One channel with more than two knots is enough to evaluate the curves of all four. The
    // master's curve has to be filled before the loop, since each channel's result is looked up in
    // it.
    if (anyCurve) {
      LockedSet curve(Set(ATTR_CURVE_TABLES));
      if (!curve.ok()) return 0;
      Curve_Evaluate(curve[0], knots, 0, TRUE);
      for (int i = 0; i < n; ++i) t[0][i] = curve[0][t[0][i] & 0xFF];
      for (int c = 1; c < 4; ++c) {
        Curve_Evaluate(curve[c], knots, c, TRUE);
        for (int i = 0; i < n; ++i) t[c][i] = curve[0][curve[c][t[c][i] & 0xFF] & 0xFF];
      }
    }
  }
  if (flags & kToneOutputRange) {
    LockedSet range(Set(ATTR_RANGE_TABLES));
    if (!range.ok()) return 0;
    for (int i = 0; i < n; ++i) t[0][i] = range[0][t[0][i] & 0xFF];
    for (int c = 1; c < 4; ++c) {
      for (int i = 0; i < n; ++i) t[c][i] = range[0][range[c][t[c][i] & 0xFF] & 0xFF];
    }
  }
  if (flags & kToneBrightness) {
    LONG level = UI_BrightnessToLevel(GetAttrInt(ATTR_BRIGHTNESS));
    for (int c = 0; c < 4; ++c) {
      for (int i = 0; i < n; ++i) {
        // Brightness 0 gives level 128, a shift of -127 + 127 = 0. Brightness 100 gives level 255
        // and adds 127, so entry 100 becomes 227; brightness -100 gives level 1 and takes 127
        // away, so it is clamped to 0.
        t[c][i] = static_cast<WORD>(std::clamp<LONG>(t[c][i] - (255 - level) + 127, 0, 255));
      }
    }
  }
  return 1;
}

int BuildPreviewToneTables(BOOL throughScanTables) {
  HGLOBAL first[4] = {}, second[4] = {};
  auto freeAll = [&]() {
    for (int c = 0; c < 4; ++c) {
      if (first[c]) GlobalFree(first[c]);
      if (second[c]) GlobalFree(second[c]);
    }
  };
  for (int c = 0; c < 4; ++c) {
    first[c] = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 512);
    second[c] = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 512);
    if (!first[c] || !second[c]) {
      freeAll();
      return 1;
    }
  }
  bool grey = !IsColourMode(GetAttrInt(ATTR_SCAN_MODE));
  LONG h[4], s[4], g[4];
  for (int c = 0; c < 4; ++c) {
    int from = grey && c == 0 ? 2 : c;  // a grey mode's master takes green's levels
    h[c] = g_filmHighlight[from];
    s[c] = g_filmShadow[from];
    g[c] = g_filmGamma[from];
  }
  UI_BuildGammaRamps(first, h, s, g, 256);
  // Unless windowFlag is 2 the second ramp is neutral and maps each entry to itself; with 2 the
  // film-base levels are applied twice.
  if (g_store.windowFlag != 2) {
    for (int c = 0; c < 4; ++c) {
      h[c] = 255;
      s[c] = 0;
      g[c] = 100;
    }
  }
  UI_BuildGammaRamps(second, h, s, g, 256);
  {
    LockedSet preview(Set(ATTR_PREVIEW_TONE_TABLES));
    LockedSet one(ToneTableSet{{first[0], first[1], first[2], first[3]}});
    LockedSet two(ToneTableSet{{second[0], second[1], second[2], second[3]}});
    LockedSet scan(Set(ATTR_TONE_TABLES));
    if (preview.ok() && one.ok() && two.ok()) {
      for (int c = 0; c < 4; ++c) {
        for (int j = 0; j < 256; ++j) {
          // With shadow 51, highlight 255, gamma 100 and a neutral second ramp, sample 153 becomes
          // 128 and is inverted to 127. The scan tables then act on the inverted value.
          WORD v = static_cast<WORD>(255 - two[c][one[c][j] & 0xFF]);
          if (throughScanTables && scan.ok()) v = scan[c][v & 0xFF];
          preview[c][j] = v;
        }
      }
    }
  }
  // The inner block has ended, so the temporary tables are unlocked before they are freed.
  freeAll();
  return 1;
}

int ApplyToneToLines(BYTE* data, int bytesPerLine, int lines, int pixelCode, BYTE channel, BOOL reversed) {
  // Codes 0 and 1 have one bit a sample, so their bytes are not single samples that a table could
  // map.
  if (pixelCode == 0 || pixelCode == 1 || data == nullptr) return 1;
  bool preview = UI_IsNegativeOriginal() && g_acquisitionMode != 5 && g_acquisitionMode != 6;
  LockedSet t(Set(preview ? ATTR_PREVIEW_TONE_TABLES : ATTR_TONE_TABLES));
  if (!t.ok()) return 1;
  for (int line = 0; line < lines; ++line) {
    BYTE* p = data + static_cast<size_t>(line) * bytesPerLine;
    if (pixelCode == 2) {
      for (int i = 0; i < bytesPerLine; ++i) p[i] = Low(t[0][p[i]]);
    } else if (pixelCode == 6) {
      if (bytesPerLine <= 1) continue;
      const WORD* first = reversed ? t[3] : t[1];
      const WORD* third = reversed ? t[1] : t[3];
      // Whole triples are mapped and leftover bytes stay as they are: a line of 8 bytes changes
      // bytes 0 to 5.
      for (int i = 0; i + 2 < bytesPerLine; i += 3) {
        p[i] = Low(first[p[i]]);
        p[i + 1] = Low(t[2][p[i + 1]]);
        p[i + 2] = Low(third[p[i + 2]]);
      }
    } else {
      // Here a line holds one colour, named by the channel bit: 0x80 red, 0x40 green, 0x20 blue.
      // Other values take the master table.
      int c = channel == 0x20 ? 3 : channel == 0x40 ? 2 : channel == 0x80 ? 1 : 0;
      for (int i = 0; i < bytesPerLine; ++i) p[i] = Low(t[c][p[i]]);
    }
  }
  return 1;
}

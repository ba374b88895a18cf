// Defaults of the scanner information and the session, the scanner
// window's two resets, and the read-outs under the preview.
#include <cstdio>
#include <cstring>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/session_settings.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"

namespace {

// Under this unit the read-outs are cut to whole numbers; other units show two decimals.
constexpr LONG kUnitPixel = 2022;

HWND TextSlot(int index) { return g_store.layout.texts[index].window; }

void SetText(HWND window, const char* text) {
  if (window) SetWindowTextA(window, text);
}

// Zeroes the field and copies at most size - 1 characters, so the text stays terminated and no old
// bytes remain behind it.
void CopyText(char* field, size_t size, const char* text) {
  memset(field, 0, size);
  strncpy(field, text, size - 1);
}

}  // namespace

// Writes only the listed fields. The block sizes and head pointers come from ScannerInfo::Reset
// and are not touched here.
void SetDefaultDeviceInfo(ScannerInfo* info) {
  ScannerIdentBlock& id = info->ident;
  CopyText(id.vendor, sizeof id.vendor, "NALO");
  CopyText(id.product, sizeof id.product, "TR7700K");
  CopyText(id.revision, sizeof id.revision, "V3.0");
  ScannerCapsBlock& c = info->caps;
  c.maxResolution = 2400;
  c.word6 = 1;
  c.baseResolution = 1200;
  // Neither kFlagTenBits nor kFlagTwelveBits is set in this value, so BuildDeviceLut makes 8-bit
  // entries.
  c.flags = 0x89;
  c.lensCount = 1;
  c.opticalX = 600;
  c.opticalY = 1200;
  c.lens2OpticalX = 600;
  c.lens2OpticalY = 1200;
  // At 1200 units an inch this is 9600 / 1200 = 8 inches by 14160 / 1200 = 11.8 inches.
  c.bedWidth = 9600;
  c.bedHeight = 14160;
  c.lens2Width = 9600;
  c.lens2Height = 14160;
  // Holds none of the kColor* bits, so ResetCurrentJob picks gray on these defaults.
  c.colorFlags = 1;
  c.windowByte42 = 14;
  c.byte44 = 1;
  c.byte45 = 0;
  c.byte47 = 1;
  c.word48 = 0;
  BYTE* b4 = reinterpret_cast<BYTE*>(&info->block4);
  b4[4] = 1;
  b4[5] = 1;
  WORD w6 = 127;
  // Copied as bytes, filling offsets 6 and 7; offset 8 keeps its value.
  memcpy(b4 + 6, &w6, 2);
  b4[9] = 3;
}

// Makes sure a job exists before its defaults are set, then fills the session and the preferences.
// The attributes for the maximum size must already be valid, since the preview extents come from
// them.
int SetDefaultSettings(ScannerInfo* info, SessionSettings* s, Preferences* p) {
  if (CurrentJob() == nullptr) {
    NewJob(TRUE);
    SetAttrInt(ATTR_JOB_COUNT, 1);
  }
  ScanJob* job = CurrentJob();
  SetFrameDefaults(job);
  if (job) job->settings.UG.v[0] = UI_DefaultGamma();

  for (LONG& g : s->monitorGamma) g = 160;
  s->previewDpi = g_store.previewDisplayDpi;
  s->zoom = 100;
  s->spare2 = 0;
  s->PreviewAlign = 0;
  s->PreviewSize = 2016;
  s->tool = 0;
  s->frameMode = 2121;
  s->Unit = 2019;
  s->nColorChannel = 3;
  s->Lamp = 2036;
  // The read-outs multiply inches by this factor, so 1.0 shows plain inches: a frame 2400 wide
  // reads 2.00.
  s->unitFactor = 1.0f;
  // A base resolution of 0 would divide by zero below, so 1200 stands in for it.
  LONG base = info->caps.baseResolution ? info->caps.baseResolution : 1200;
  LONG w = GetAttrInt(ATTR_MAX_WIDTH), h = GetAttrInt(ATTR_MAX_HEIGHT);
  // Device units to 1/1200 inch: 4800 units at a base of 600 become 9600. previewArea then ends at
  // 9599, the last position inside, while previewRect ends at the full 9600.
  s->previewWidth = w * 1200 / base;
  s->previewHeight = h * 1200 / base;
  s->previewArea = RECT{0, 0, s->previewWidth - 1, s->previewHeight - 1};
  s->previewTaken = 0;
  s->ShowRuler = 1;
  s->SameM_Gamma = 1;
  s->WholeHistogram = 0;
  s->previewRect = RECT{0, 0, w * 1200 / base, h * 1200 / base};

  p->KeepPreview = 1;
  p->KeepSetting = 1;
  p->ColorPreview = 1;
  p->QualityScan = 1;
  p->AutoDetectFrame = 0;
  p->PrevCurrentParam = 0;
  p->lpiFactor = 1.5f;
  p->EnableAuto = 0;
  p->AutoMode = 22134;
  p->AutoDeskew = 22141;
  p->AutoCrop = 22138;
  return 1;
}

// Saves frame, toFile, original and resolution, resets the job, and puts them back. Without a job
// it returns 1 and does nothing, whereas ResetToneSettings returns 0.
int ResetCurrentJob(SessionSettings*) {
  ScanJob* job = CurrentJob();
  if (job == nullptr) return 1;
  RECT frame = job->frame;
  LONG toFile = job->toFile;
  LONG original = job->settings.UOrg;
  LONG res[3] = {job->settings.URes[0], job->settings.URes[1], job->settings.URes[2]};
  LONG resUnit = job->settings.resUnit;

  const WindowLink& window = Window();
  window.UI_DoCommand(2251);
  window.UI_DoCommand(2277);
  window.UI_OnControlEvent(5, 14, nullptr);
  window.UI_OnControlEvent(5, 16, nullptr);
  // A left-button release on the first tone slider settles its drag state.
  if (HWND slider = g_store.layout.sliders[0].slider) SendMessageA(slider, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));

  const ScannerCapsBlock& caps = g_store.info.caps;
  // Only the one-pass flag selects RGB; a device with just the three-pass flag starts in gray.
  LONG mode = (caps.colorFlags & kColorOnePass) ? kModeRgb : kModeGray;
  SetFrameDefaults(job);
  // Restored only after SetFrameDefaults, which would otherwise have the last word on these
  // fields.
  job->frame = frame;
  job->toFile = toFile;
  JobSettings& s = job->settings;
  if (caps.features & kFeatureGammaSet) {
    s.UG.v[0] = UI_DefaultGamma();
    s.UG.v[1] = 120;
    s.UG.v[2] = 105;
    s.UG.v[3] = 90;
  } else {
    for (LONG& g : s.UG.v) g = 100;
  }
  s.UOrg = original;
  if (UI_IsNegativeOriginal()) s.UAAdj = 1;
  for (int i = 0; i < 3; ++i) s.URes[i] = res[i];
  s.resUnit = resUnit;
  s.UScMd = mode;
  // Sent once the job holds its final values; 2277 and 2251 were also sent before the reset.
  window.UI_DoCommand(2139);
  window.UI_DoCommand(2277);
  window.UI_DoCommand(2251);
  return 1;
}

// Touches only the tone fields of the current job and sends nothing to the windows. Frame, scan
// mode and resolution stay.
int ResetToneSettings(SessionSettings*) {
  ScanJob* job = CurrentJob();
  if (job == nullptr) return 0;
  JobSettings& s = job->settings;
  for (int c = 0; c < 4; ++c) {
    s.UH.v[c] = 255;
    s.US.v[c] = 0;
    s.UG.v[c] = c == 0 ? UI_DefaultMasterGamma() : 100;
    // Two points, (0,0) from the zeroed arrays and (255,255), make each curve a straight line.
    s.curves.count[c] = 2;
    memset(s.curves.x[c], 0, sizeof s.curves.x[c]);
    memset(s.curves.y[c], 0, sizeof s.curves.y[c]);
    s.curves.x[c][1] = 255;
    s.curves.y[c][1] = 255;
  }
  memset(s.UBls, 0, sizeof s.UBls);
  memset(s.UAdj, 0, sizeof s.UAdj);
  memset(s.UWheel, 0, sizeof s.UWheel);
  s.UCnt = 128;
  s.UBrt = 0;
  s.USat = 100;
  s.UHue = 0;
  s.UAAdj = 0;
  s.UInv = 0;
  s.UCalLamp = 128;
  s.UScanLamp = 128;
  // While this is set, BuildScanWindow leaves the lamp words zero and does not read UCalLamp.
  s.UAutoLamp = 1;
  return 1;
}

// Shows nothing unless both text windows and a job exist. With a factor of 1.0, a width of 3000
// gives 3000 / 1200 = 2.50.
void ShowFrameSize() {
  HWND widthText = TextSlot(kTextFrameWidth), heightText = TextSlot(kTextFrameHeight);
  ScanJob* job = CurrentJob();
  if (widthText == nullptr || heightText == nullptr || job == nullptr) return;
  float factor = g_store.session.unitFactor;
  float values[2] = {(job->frame.right - job->frame.left) * factor / 1200,
                     (job->frame.bottom - job->frame.top) * factor / 1200};
  const int keys[2] = {20485, 20486};
  HWND windows[2] = {widthText, heightText};
  for (int i = 0; i < 2; ++i) {
    char label[17];
    LoadLocString(keys[i], label, sizeof label);
    char text[64];
    if (g_store.session.Unit == kUnitPixel) {
      snprintf(text, sizeof text, "%s:%d", label, static_cast<int>(values[i]));
    } else {
      snprintf(text, sizeof text, "%s:%.2f", label, values[i]);
    }
    SetText(windows[i], text);
  }
}

void ShowCursorPosition(LONG x, LONG y) {
  HWND xText = TextSlot(kTextPositionX), yText = TextSlot(kTextPositionY);
  if (g_store.layout.mainWindow == nullptr || xText == nullptr || yText == nullptr) return;
  POINT point = {x, y};
  Window().Prev_WindowToDevice(&point);
  float factor = g_store.session.unitFactor;
  float vx = point.x * factor / 1200, vy = point.y * factor / 1200;
  // A cursor left of or above the origin reads as 0 rather than as a negative position.
  if (vx < 0) vx = 0;
  if (vy < 0) vy = 0;
  char text[32];
  bool pixels = g_store.session.Unit == kUnitPixel;
  if (pixels) snprintf(text, sizeof text, "X:%d", static_cast<int>(vx));
  else snprintf(text, sizeof text, "X:%.2f", vx);
  SetText(xText, text);
  if (pixels) snprintf(text, sizeof text, "Y:%d", static_cast<int>(vy));
  else snprintf(text, sizeof text, "Y:%.2f", vy);
  SetText(yText, text);
}

void ShowPixelValues(COLORREF colour) {
  if (g_store.layout.mainWindow == nullptr) return;
  HWND values[3], labels[3];
  for (int i = 0; i < 3; ++i) {
    values[i] = TextSlot(kTextValueRed + i);
    labels[i] = TextSlot(kTextLabelRed + i);
    // One missing value window ends the call before anything is written; a missing label is merely
    // skipped by SetText.
    if (values[i] == nullptr) return;
  }
  // Red in bits 16-23, green 8-15, blue 0-7.
  int rgb[3] = {static_cast<int>(colour >> 16 & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                static_cast<int>(colour & 0xFF)};
  const ToneTableSet& tables = g_store.tables[ATTR_TONE_TABLES - ATTR_TONE_TABLES];
  // Without a table, or when it cannot be locked, the value passes through unchanged.
  auto lookup = [&](int table, int v) {
    auto* entries = tables.table[table] ? static_cast<WORD*>(GlobalLock(tables.table[table])) : nullptr;
    int out = entries ? (entries[v] & 0xFF) : v;
    if (entries) GlobalUnlock(tables.table[table]);
    return out;
  };
  int in[3], outv[3];
  LONG mode = GetAttrInt(ATTR_SCAN_MODE);
  // One channel stands for all three and goes through the master table. One-bit modes threshold
  // input and output separately at 128: 120 that the table lifts to 140 shows as 0/255.
  auto same = [&](int channel, bool oneBit) {
    int v = rgb[channel];
    int o = lookup(0, v);
    for (int i = 0; i < 3; ++i) {
      in[i] = oneBit ? (v >= 128 ? 255 : 0) : v;
      outv[i] = oneBit ? (o >= 128 ? 255 : 0) : o;
    }
  };
  switch (mode) {
    case 2081: case 2082: case 2087: case 2096:
      for (int i = 0; i < 3; ++i) {
        in[i] = rgb[i];
        // Colour modes use the channel's own table, 1 to 3, not the master.
        outv[i] = lookup(i + 1, rgb[i]);
      }
      break;
    case 2083: case 2089: case 2095: same(1, false); break;
    case 2088: same(0, false); break;
    case 2090: same(2, false); break;
    case 2084: case 2092: case 2094: case 2097: case 2098: same(1, true); break;
    case 2091: same(0, true); break;
    case 2093: same(2, true); break;
    // An unlisted mode leaves the previous texts standing.
    default: return;
  }
  static const char* kLabels[3] = {"R", "G", "B"};
  for (int i = 0; i < 3; ++i) {
    char text[32];
    snprintf(text, sizeof text, ":%d/%d", in[i], outv[i]);
    SetText(values[i], text);
    SetText(labels[i], kLabels[i]);
  }
}

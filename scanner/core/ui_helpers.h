// Small functions the scanner window, its dialogs and the core share:
// predicates over the scan mode, the original, the device and the model;
// tone defaults and gamma ramps; device values of the settings; output
// resolutions; unit conversion and scale limits; the tone buffers; the
// deferred tone refresh and disabling the windows around a modal step.
#pragma once

#include <windows.h>

struct ScanJob;

// Predicates (the current job's attributes).
BOOL UI_IsColorMode();
BOOL UI_IsNegativeOriginal();
BOOL UI_HighBitAllowed(const ScanJob* job);
BOOL UI_IsMultiFrameBatch();
BOOL UI_DeviceFlag8Clear();
BOOL UI_NeedsTempFileScan();
BOOL UI_FrameFitsLensArea();
BOOL UI_OutputExceedsMaxDpi();
BOOL UI_OutputExceedsLensLimit();
BOOL UI_AutoSetupActive();
BOOL UI_AutoDeskewActive();
BOOL UI_ModelHasNegatives();
BOOL UI_ModelInToneGroup();
BOOL UI_ModelCentresRuler();

// Whether a job of `mode` may be saved as file kind `format` (0 BMP, 1 TIF,
// 2 PCX, 3 PSD, 4 TGA, 5 JPG).
BOOL UI_ModeAllowsFormat(LONG mode, LONG format);
// Whether the mode admits extra bit depth; its bytes a pixel (1/8 for 1 bit).
BOOL UI_ModeAdmitsMoreBits(LONG mode);
float UI_ModeBytesPerPixel(LONG mode);

// Tone defaults of a new job.
LONG UI_DefaultMasterGamma();
LONG UI_DefaultGamma();
LONG UI_DefaultHighlight();

// A level 0..255 as a percentage -100..100 ((200 v - 25600) / 255 to the
// nearest, so 0, 128 and 255 read -100, 0 and 100); a brightness
// -100..100 as a level 1..255.
LONG UI_LevelToPercent(LONG v);
LONG UI_BrightnessToLevel(LONG b);

// A gamma ramp of n 16-bit entries (256, 1024 or 4096) in a movable block.
// 1; -1 when highlight and shadow meet (the table becomes the identity);
// 0 when the table cannot be locked.
int UI_BuildGammaRamp(HGLOBAL table, LONG highlight, LONG shadow, LONG gamma, int n);
int UI_BuildGammaRamps(const HGLOBAL tables[4], const LONG highlights[4], const LONG shadows[4],
                       const LONG gammas[4], int n);

// Device values of the settings.
BOOL UI_IsLineart();
int UI_BitsPerSample(int pixelCode);
int UI_ModeToPixelCode(LONG mode);
int UI_FilterToCode(LONG filter);
int UI_DescreenToLpi(LONG descreen);
int UI_OriginalToCode(LONG original);
int UI_HalftoneToValue(LONG mode);
int UI_LensCode();

// The job's effective output resolutions in dpi across and along. Custom
// sizes in pixels are searched on the device (SearchOutputPixels, which
// tests may replace through SetOutputPixelSearch; nullptr: the computed
// values stand).
int UI_GetOutputSize(ScanJob* job, LONG* x, LONG* y, BOOL pixelSearch);
using OutputPixelSearch = void (*)(ScanJob* job, LONG* x, LONG* y);
void SetOutputPixelSearch(OutputPixelSearch search);

// Units: 0 inch, 1 cm, 2 mm, 3 pixel (at d dpi), 4 pica, 5 point, 6 percent
// (of a base length of B inches).
float Unit_Convert(float v, int to, int from, float base, float dpi);
int Unit_FromCommand(LONG command);
void Scale_SyncAspect(ScanJob* job);
BOOL Scale_WithinLimit(ScanJob* job, float xp, float yp);

// The tone tables of every set and the histogram buffers; 0 after a
// failed allocation, with everything allocated freed again.
int UI_AllocToneBuffers();
void UI_FreeToneBuffers();
// Histogram set k (0-2): four movable blocks of 256 32-bit counts.
HGLOBAL* UI_HistogramSet(int k);
int BuildOutputRangeTables(int n, BOOL useJobRange);

// The deferred tone refresh: a thread timer (asked for with id 388) whose
// procedure the session installs; ms 0 only stops it.
void UI_DeferToneRefresh(UINT ms);
void SetToneRefreshProc(TIMERPROC procedure);
UINT_PTR ToneRefreshTimer();

// Disables (flag non-zero) or re-enables the scanner and preview windows
// around a modal step; the focus comes back where it was.
void UI_DisableWindows(BOOL flag);
BOOL UI_WindowsDisabled();

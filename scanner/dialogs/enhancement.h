// The Enhancement dialog: a modal tabbed tone editor over the current frame
// with three thumbnails (the job's values as they were, and two samples to
// edit) and two pages, Level Adjustment (levels_page.cpp) and Tonal Map
// (tonal_map.cpp). Every edit goes into the current job at once; Cancel
// puts the values of the opening back.
#pragma once

#include <windows.h>

#include "scanner/core/scan_job.h"

// Opens the dialog modally on the scanner window (page 1-3: the start tab,
// else the first) and returns when it is closed.
int Dlg_Enhancement(int page);
INT_PTR CALLBACK Dlg_EnhancementProc(HWND window, int page, UINT message, WPARAM wParam, LPARAM lParam);

// One copy of the tone settings.
struct ToneSample {
  RECT thumbnail;  // fitted to the frame's shape, client coordinates
  RECT box;        // the box control's rectangle
  LONG highlight[4];
  LONG shadow[4];
  LONG gamma[4];  // x 100
  LONG rangeMax[4];
  LONG rangeMin[4];
  CurveKnots knots;
  LONG balance[12];
  LONG adjust[12];
  LONG wheel[8];
};

// The dialog's state: 0 the values at the opening, 1 and 2 the samples.
struct EnhancementState {
  ToneSample samples[3];
  int chosen = 1;  // 1 or 2 while the dialog runs, 0 during Cancel
  int shown = 1;   // the sample the current page last loaded
  BOOL sample2Shown = FALSE;
  BOOL initialised = FALSE;
  BOOL ended = FALSE;
  BOOL timerRunning = FALSE;
  HGLOBAL workBlocks[4] = {};
  WORD* work[4] = {};  // the chosen sample's evaluated curves
  HCURSOR dragCursor = nullptr;
};

EnhancementState& Enh_State();
ToneSample& Enh_Chosen();
// The frame's histograms (luminance, red, green, blue).
const HGLOBAL* Enh_Histograms();

void Enh_InitSamples(HWND window);
// Writes the chosen sample's values (7000: all) into the job and restarts
// the repaint timer.
void Enh_PushSampleValues(HWND window, int attribute);
void Enh_DrawSample(HDC dc, int index);

// Fits a thumbnail of w x h to a frame of fw x fh (window pixels): the
// height shrinks when the frame is relatively wider (*heightShrunk), else
// the width; the width is then rounded down to a multiple of 4. false
// (thumbnails left as they are) for a frame without width or height.
bool Enh_FitSize(int fw, int fh, int* w, int* h, bool* heightShrunk);

// The pages' procedures (the dialog hands them every message it does not take).
INT_PTR Dlg_LevelsPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Dlg_TonalMapPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Timer and control identifiers.
inline constexpr UINT_PTR kEnhRepaintTimer = 911;
inline constexpr UINT_PTR kLevelsCommitTimer = 666;

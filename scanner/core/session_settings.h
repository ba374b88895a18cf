// The data source's session values and preferences (stored in bvds32.ini),
// with their defaults at open, the two reset operations of the scanner
// window and the read-outs under the preview.
#pragma once

#include <windows.h>

#include <cstddef>

#include "scanner/core/scanner_info.h"

struct ScanJob;

struct SessionSettings {
  LONG IO_Address;          // read as 16 bits
  LONG deviceHandle;
  LONG spare1;
  LONG monitorGamma[4];     // master, red, green, blue, x 100
  LONG previewDpi;
  ScanJob* currentJob;
  LONG spare2;
  LONG TotalJob;
  LONG zoom;                // percent
  LONG PreviewAlign;        // 0 left, 1 centred, 2 right
  LONG copyScanMode;        // the three copies are written only for the settings file
  LONG copyResolution;
  LONG copyDocumentType;
  LONG spare3[4];
  LONG PreviewSize;         // preview-size command
  LONG tool;
  LONG frameMode;
  LONG Unit;                // unit command 2019-2024
  LONG nColorChannel;       // 3 master .. 6 blue
  LONG spare4[3];
  LONG Lamp;
  float unitFactor;
  LONG previewWidth;        // custom preview size, 1/1200 inch
  LONG previewHeight;
  RECT previewRect;         // part of the device the preview image covers
  RECT previewArea;
  LONG previewTaken;
  LONG ShowRuler;
  LONG SameM_Gamma;
  LONG WholeHistogram;
  LONG uiState;
};
static_assert(offsetof(SessionSettings, PreviewSize) == 80);
static_assert(offsetof(SessionSettings, unitFactor) == 116);
static_assert(sizeof(SessionSettings) == 180);

struct Preferences {
  LONG KeepPreview;
  LONG KeepSetting;
  LONG ColorPreview;
  LONG QualityScan;
  LONG PreviewRes;
  float lpiFactor;
  LONG AutoDetectFrame;
  LONG PrevCurrentParam;
  LONG EnableAuto;
  LONG AutoMode;
  LONG AutoDeskew;
  LONG AutoCrop;
};
static_assert(sizeof(Preferences) == 48);

void SetDefaultDeviceInfo(ScannerInfo* info);
int SetDefaultSettings(ScannerInfo* info, SessionSettings* settings, Preferences* preferences);
int ResetCurrentJob(SessionSettings* settings);
int ResetToneSettings(SessionSettings* settings);
void ShowFrameSize();
void ShowCursorPosition(LONG x, LONG y);
void ShowPixelValues(COLORREF colour);

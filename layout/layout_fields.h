// Reading the layout record's text and font fields the way the renderer
// draws them.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

#include "common/devmode.h"

namespace layout {

// A 32-byte text field that may fill all 32 bytes without a zero byte.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// The record's font widened to a LOGFONTA (the 16-bit sizes keep their sign).
inline LOGFONTA WidenFont(const DMFont& f) {
  LOGFONTA lf = {};
  lf.lfHeight = f.lfHeight;
  lf.lfWidth = f.lfWidth;
  lf.lfEscapement = f.lfEscapement;
  lf.lfOrientation = f.lfOrientation;
  lf.lfWeight = f.lfWeight;
  lf.lfItalic = f.lfItalic;
  lf.lfUnderline = f.lfUnderline;
  lf.lfStrikeOut = f.lfStrikeOut;
  lf.lfCharSet = f.lfCharSet;
  lf.lfOutPrecision = f.lfOutPrecision;
  lf.lfClipPrecision = f.lfClipPrecision;
  lf.lfQuality = f.lfQuality;
  lf.lfPitchAndFamily = f.lfPitchAndFamily;
  memcpy(lf.lfFaceName, f.lfFaceName, sizeof(lf.lfFaceName));
  lf.lfFaceName[sizeof(lf.lfFaceName) - 1] = 0;
  return lf;
}

}  // namespace layout

// Drawing the preview image: a region of a packed DIB resampled to the
// display's resolution with the current tone tables and the monitor gamma
// applied, in the colour depth of the screen; the fixed colour tables (the
// 6x6x6 cube, the 3-3-2 table, the grey ramp, black and white) and the
// logical palettes made from them.
#pragma once

#include <windows.h>

// What to draw. The image is shown at `stepCount` display pixels an inch;
// the source rectangle is in those display pixels (it is the image's own
// pixels when stepCount equals the image's resolution).
struct PaintRequest {
  HDC dc;
  HGLOBAL dib;
  int stepCount;
  LONG sourceX, sourceY;
  LONG sourceRight, sourceBottom;
  RECT destination;
};

// Draws the request; margins of the destination the image does not cover
// are cleared with the preview window's background.
void PaintDib(const PaintRequest& request);

// Fills a bottom-up destination DIB's bits from a bottom-up 8- or 24-bit
// source, stepping through the source by the steps of its resolution over
// `steps`, starting at display pixel (sourceX, sourceY). The destination
// holds 24, 8 or 1 bits a pixel. 1 when drawn, 0 on bad arguments.
int ResampleLines(const BYTE* source, int sourceDpi, int sourceRowBytes, int sourceWidth, int sourceHeight,
                  int sourceBits, BYTE* destination, int steps, int destinationRowBytes,
                  int destinationWidth, int destinationHeight, int destinationBits, LONG sourceX, LONG sourceY,
                  LONG scanMode);

// table[0..count) adding up to total, spread as evenly as whole numbers allow.
void DistributeSteps(int* table, int count, int total);

// Picks the cube, grey or black-and-white palette for the scan mode and the
// preview image and keeps it as ATTR_PREVIEW_PALETTE (the old one deleted).
int UpdatePreviewPalette();

// Colour tables, four bytes an entry.
void BuildCubeTable(RGBQUAD* table);        // 216 entries
void Build332Table(RGBQUAD* table);         // 256 entries
void BuildGreyTable(RGBQUAD* table);        // 256 entries
void BuildBlackWhiteTable(RGBQUAD* table);  // 2 entries
HPALETTE CreateCubePalette();
HPALETTE CreateGreyPalette();
HPALETTE CreateBlackWhitePalette();

// The bits a pixel PaintDib takes as the screen's; 0 (the default) asks the
// device context.
void SetScreenDepthOverride(int bitsPerPixel);

// The Preview Size dialog (IDD_CUSTOM_PREVIEW; the preset sizes are the
// command dispatcher's Prev_ApplySizePreset) and the Rotation & Flip dialog
// (IDD_ROTATE_FLIP), which shows the frame in its eight orientations.
#pragma once

#include <windows.h>

int Dlg_CustomPreview();
int Dlg_RotateFlip();
INT_PTR CALLBACK Dlg_CustomPreviewProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK Dlg_RotateFlipProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// A red 2-pixel NOT-XOR outline to (right + 1, bottom + 1): twice removes it.
void Dlg_DrawSelectionFrame(HDC dc, int left, int top, int right, int bottom);
// The rectangle less 1 pixel, then the centred square of its shorter side.
void Dlg_SquareInRect(RECT* rect);
void Dlg_CopyPixel24(BYTE* destination, int dx, int dy, const BYTE* source, int sx, int sy, int stride);
// Where pixel (x, y) of the thumbnail in orientation `code` (0-7) comes from
// in the normal one of side n (y downwards).
POINT Dlg_OrientationSource(int code, int x, int y, int n);
// The eight thumbnails into boxes[code] (client rectangles, each made
// square): the frame of the preview image, or picture 886 without an
// image; blank for a frame without width or height.
void Dlg_DrawOrientationThumbs(HWND dialog, HDC dc, const RECT boxes[8]);

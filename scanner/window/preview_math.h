// The preview's coordinate transforms between device units (1/1200 inch),
// preview-window pixels and preview-image pixels, and the pixel of the
// preview image at a point.
#pragma once

#include <windows.h>

// D: window pixels an inch at zoom 100 (set by the window's ruler layout).
void Prev_SetDisplayResolution(int d);
int Prev_DisplayResolution();
// I: the preview image's dots an inch (0 without an image).
int Prev_ImageDpi();

void Prev_DeviceToWindow(POINT* point);
void Prev_WindowToDevice(POINT* point);
void Prev_ImageToDevice(POINT* point);
void Prev_DeviceToImage(POINT* point);
void Prev_WindowToImage(POINT* point);
void Prev_ImageToWindow(POINT* point);
void Prev_SetScrollRanges(HWND window, int dz, BOOL rulers);

// The pixel at (x, y) of a packed 8- or 24-bit DIB (rows bottom-up, padded):
// blue, green, red and a valid byte 255 from the low byte up, adjusted for
// the scan mode (colour modes keep it, grey and lineart modes take one
// component); 0x00FFFFFF (not valid) outside the image or without one.
DWORD Prev_PixelAt(int x, int y, HGLOBAL image, LONG mode);

// Sets the scroll ranges for zoom `zoom` and scrolls so that the point lies
// in the middle of the client area less the ruler strip: a point of the
// preview image, or (without an image, and for the device-point form) a
// point in device units.
void Prev_CentreOnPoint(HWND window, int px, int py, int zoom, BOOL rulers);
void Prev_CentreOnDevicePoint(HWND window, POINT device, int zoom, BOOL rulers);

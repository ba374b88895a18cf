// The preview's coordinate transforms and pixel reads (see preview_math.h).
#include "scanner/window/preview_math.h"

#include <cmath>

#include "scanner/core/attributes.h"

namespace {

// Points pass between device units, window pixels and image pixels here, with device units as the
// middle step between window and image. Each conversion reads the settings it needs afresh: zoom,
// ruler and scroll positions for the window side, image resolution and preview rectangle for the
// image side. A point converted before a scroll or zoom is therefore stale afterwards. Only the
// display resolution is kept here. Centring sets the scroll ranges before the positions, and the
// pixel read works on image coordinates.
constexpr float kPerDeviceUnit = 0.00083333335f;  // 1/1200 in single precision
int g_displayResolution = 28;  // until the window lays out its rulers

struct View {
  LONG d, z, r, sx, sy;
};

View CurrentView() {
  View v = {g_displayResolution, GetAttrInt(ATTR_ZOOM), 0, 0, 0};
  // An unset or negative zoom counts as 100 percent; without a preview window both scroll offsets
  // stay 0.
  if (v.z <= 0) v.z = 100;
  if (GetAttrInt(ATTR_SHOW_RULER)) v.r = GetAttrInt(ATTR_RULER_SIZE);
  HWND preview = nullptr;
  GetAttribute(ATTR_PREVIEW_WND, &preview);
  if (preview) {
    v.sx = GetScrollPos(preview, SB_HORZ);
    v.sy = GetScrollPos(preview, SB_VERT);
  }
  return v;
}

RECT PreviewRect() {
  RECT r = {};
  GetAttribute(ATTR_PREVIEW_RECT, &r);
  return r;
}

const BITMAPINFOHEADER* LockImage(HGLOBAL image) {
  return image ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(image)) : nullptr;
}

}  // namespace

void Prev_SetDisplayResolution(int d) { g_displayResolution = d; }
int Prev_DisplayResolution() { return g_displayResolution; }

int Prev_ImageDpi() {
  HGLOBAL image = nullptr;
  GetAttribute(ATTR_PREVIEW_DIB, &image);
  const BITMAPINFOHEADER* header = LockImage(image);
  if (header == nullptr) return 0;
  // Pixels per metre to dots an inch, rounded: 2953 * 0.0254 = 75.006 gives 75.
  int dpi = static_cast<int>(std::floor(header->biXPelsPerMeter * 0.0254 + 0.5));
  GlobalUnlock(image);
  return dpi;
}

void Prev_DeviceToWindow(POINT* p) {
  View v = CurrentView();
  // 120000 is 1200 units an inch times 100 percent, and 60000 is half of it, for rounding. With d
  // 28, zoom 100, no ruler and no scroll, 1200 units give 3420000 / 120000 = 28 pixels.
  p->x = (p->x * v.d * v.z + 60000) / 120000 + v.r - v.sx;
  p->y = (p->y * v.d * v.z + 60000) / 120000 + v.r - v.sy;
}

void Prev_WindowToDevice(POINT* p) {
  View v = CurrentView();
  LONG scale = v.z * v.d;
  // A zero scale leaves the point as it was instead of dividing by zero.
  if (scale == 0) return;
  LONG h = scale / 2;
  // Scroll and ruler come off before scaling, the reverse of Prev_DeviceToWindow: pixel 28 at
  // scale 2800 gives 3361400 / 2800 = 1200 units.
  p->x = ((v.sx + p->x - v.r) * 120000 + h) / scale;
  p->y = ((v.sy + p->y - v.r) * 120000 + h) / scale;
}

void Prev_ImageToDevice(POINT* p) {
  int dpi = Prev_ImageDpi();
  if (dpi == 0) return;
  RECT r = PreviewRect();
  p->x = static_cast<LONG>(std::floor(static_cast<long double>(p->x) * 1200 / dpi + 0.5L)) + r.left;
  p->y = static_cast<LONG>(std::floor(static_cast<long double>(p->y) * 1200 / dpi + 0.5L)) + r.top;
}

void Prev_DeviceToImage(POINT* p) {
  int dpi = Prev_ImageDpi();
  RECT r = PreviewRect();
  // Without an image dpi is 0 and the point becomes (0, 0), whereas Prev_ImageToDevice leaves its
  // point unchanged.
  p->x = static_cast<LONG>(dpi * static_cast<float>(p->x - r.left) * kPerDeviceUnit + 0.5f);
  p->y = static_cast<LONG>(dpi * static_cast<float>(p->y - r.top) * kPerDeviceUnit + 0.5f);
}

void Prev_WindowToImage(POINT* p) {
  Prev_WindowToDevice(p);
  Prev_DeviceToImage(p);
}

void Prev_ImageToWindow(POINT* p) {
  Prev_ImageToDevice(p);
  Prev_DeviceToWindow(p);
}

void Prev_SetScrollRanges(HWND window, int dz, BOOL rulers) {
  RECT client;
  GetClientRect(window, &client);
  LONG r = rulers ? GetAttrInt(ATTR_RULER_SIZE) : 0;
  // dz is pixels an inch at the current zoom, not a percentage. A width of 10200 units at dz 28 is
  // 238 pixels; with no ruler and a client 200 wide, the range ends at 38.
  LONG w = static_cast<LONG>(std::floor(dz * GetAttrInt(ATTR_MAX_WIDTH) * kPerDeviceUnit + 0.5f)) + r - client.right;
  LONG h = static_cast<LONG>(std::floor(dz * GetAttrInt(ATTR_MAX_HEIGHT) * kPerDeviceUnit + 0.5f)) + r - client.bottom;
  SetScrollRange(window, SB_HORZ, 0, w > 0 ? w : 0, TRUE);
  SetScrollRange(window, SB_VERT, 0, h > 0 ? h : 0, TRUE);
}

DWORD Prev_PixelAt(int x, int y, HGLOBAL image, LONG mode) {
  // The top byte is 0 here and 0xFF for a real pixel, so a white pixel (0xFFFFFFFF) still differs
  // from a point outside.
  constexpr DWORD kOutside = 0x00FFFFFF;
  const BITMAPINFOHEADER* header = LockImage(image);
  if (header == nullptr) return kOutside;
  DWORD result = kOutside;
  int width = header->biWidth, height = header->biHeight, bits = header->biBitCount;
  if ((bits == 8 || bits == 24) && x >= 0 && y >= 0 && x < width && y < height && header->biSize == sizeof(BITMAPINFOHEADER)) {
    // The pixels follow the colour table: an 8-bit image with biClrUsed 0 has 256 entries, a
    // 24-bit one none.
    DWORD colours = header->biClrUsed ? header->biClrUsed : (bits <= 8 ? 1u << bits : 0);
    const BYTE* bitsStart = reinterpret_cast<const BYTE*>(header) + header->biSize + colours * 4;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits need 15 bytes and take 16.
    DWORD stride = (static_cast<DWORD>(width) * bits + 31) / 32 * 4;
    const BYTE* row = bitsStart + static_cast<size_t>(height - 1 - y) * stride;
    BYTE b, g, r;
    if (bits == 24) {
      const BYTE* px = row + x * 3;
      b = px[0];
      g = px[1];
      r = px[2];
      switch (mode) {
        // The weights add up to 128, so the shift by 7 keeps white at 255.
        case 2083: b = g = r = static_cast<BYTE>((14 * b + 38 * r + 76 * g) >> 7); break;
        case 2090: case 2093: g = r = b; break;
        case 2088: case 2091: b = g = r; break;
        // The colour modes keep their three components too (RGB and CMYK
        // previews are colour pictures; the magnifier and the pickers read
        // each channel).
        case 2081: case 2082: case 2085: case 2086: case 2087: case 2095: case 2096: break;
        default: b = r = g; break;
      }
    } else {
      // The stored byte is used as the grey value; the colour table is skipped, not looked up.
      b = g = r = row[x];
    }
    result = b | (g << 8) | (r << 16) | 0xFF000000u;
  }
  GlobalUnlock(image);
  return result;
}

namespace {

// Scrolls so that the point `inches` from the scanner's origin is centred.
void CentreOnInches(HWND window, double xInches, double yInches, int zoom, BOOL rulers) {
  const int d = g_displayResolution;
  Prev_SetScrollRanges(window, d * zoom / 100, rulers);
  RECT client;
  // Read after the ranges are set, because a scroll bar that appears or goes changes the client
  // size.
  GetClientRect(window, &client);
  const LONG r = rulers ? GetAttrInt(ATTR_RULER_SIZE) : 0;
  const double scale = static_cast<double>(zoom) * d * 0.01;
  // At d 28 and zoom 200 the scale is 56, so a point 5 inches in lies at 280; a client 200 wide
  // without a ruler scrolls to 180.
  LONG x = static_cast<LONG>(std::floor(scale * xInches - (client.right - r) * 0.5));
  LONG y = static_cast<LONG>(std::floor(scale * yInches - (client.bottom - r) * 0.5));
  SetScrollPos(window, SB_HORZ, x > 0 ? x : 0, TRUE);
  SetScrollPos(window, SB_VERT, y > 0 ? y : 0, TRUE);
}

}  // namespace

void Prev_CentreOnPoint(HWND window, int px, int py, int zoom, BOOL rulers) {
  const int dpi = Prev_ImageDpi();
  const RECT r = PreviewRect();
  // Without an image there are no image pixels: the point is a device point.
  if (dpi == 0) {
    Prev_CentreOnDevicePoint(window, {px, py}, zoom, rulers);
    return;
  }
  CentreOnInches(window, static_cast<double>(px) / dpi + r.left / 1200.0, static_cast<double>(py) / dpi + r.top / 1200.0,
                 zoom, rulers);
}

void Prev_CentreOnDevicePoint(HWND window, POINT device, int zoom, BOOL rulers) {
  CentreOnInches(window, device.x / 1200.0, device.y / 1200.0, zoom, rulers);
}

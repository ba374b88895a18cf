// Pictures of windows for tests: a window's pixels as its window device
// context shows them (children included), read at window coordinates and
// kept as BMP files under the build tree's screens/<test program>/ for a
// person to look at.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct WindowCapture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // top-down rows of 0x00RRGGBB

  bool empty() const { return pixels.empty(); }
  // The pixel at (x, y) of the window as a COLORREF (compare with GetSysColor);
  // CLR_INVALID outside the picture.
  COLORREF Pixel(int x, int y) const;
  // The pixel at (x, y) of `child`, a window inside the captured one.
  COLORREF PixelOf(HWND captured, HWND child, int x, int y) const;
  // Writes screens/<program>/<name>.bmp beside the build's bin folder;
  // returns the path ("" on failure).
  std::string SaveBmp(const std::string& name) const;
};

// Captures the window through its window device context into a 32-bit DIB.
WindowCapture CaptureWindow(HWND window);

// The folder screens/<program> of the build tree (made when missing).
std::string ScreensFolder();

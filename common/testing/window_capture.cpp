// Window pictures for tests: BitBlt from the window device context into a
// 32-bit top-down DIB section, and BMP files of them.
#include "common/testing/window_capture.h"

#include <cstring>

namespace {

std::string ModulePath() {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A result that fills the whole buffer means a truncated path, which is returned as empty, like
  // a failure.
  return std::string(path, n < sizeof path ? n : 0);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

// Each failure returns a capture with no pixels, which empty() reports; width and height are set
// only once the bitmap exists.
WindowCapture CaptureWindow(HWND window) {
  WindowCapture capture;
  RECT rect;
  if (!window || !GetWindowRect(window, &rect)) return capture;
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return capture;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC source = GetWindowDC(window);
  HDC memory = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (memory && bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    // GDI may batch drawing calls, so the BitBlt has to be finished before the bits are read
    // directly from memory.
    GdiFlush();
    capture.width = width;
    capture.height = height;
    capture.pixels.resize(static_cast<size_t>(width) * height);
    // Rows of 32-bit pixels need no padding, so the picture can be copied in one block.
    std::memcpy(capture.pixels.data(), bits, capture.pixels.size() * 4);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  ReleaseDC(window, source);
  return capture;
}

COLORREF WindowCapture::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
  uint32_t p = pixels[static_cast<size_t>(y) * width + x];
  // The DIB keeps red in the high byte and a COLORREF keeps it in the low one: 0x00FF8000 becomes
  // 0x000080FF.
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

COLORREF WindowCapture::PixelOf(HWND captured, HWND child, int x, int y) const {
  RECT outer, inner;
  GetWindowRect(captured, &outer);
  GetWindowRect(child, &inner);
  // Both rectangles are in screen coordinates, so their difference is the child's place in the
  // picture: with left edges at 100 and 130, x = 5 reads column 35.
  return Pixel(inner.left - outer.left + x, inner.top - outer.top + y);
}

std::string ScreensFolder() {
  std::string program = ModulePath();
  // Without a slash, npos + 1 wraps to 0 and the whole string is kept.
  std::string name = program.substr(program.find_last_of("\\/") + 1);
  if (size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  // Goes up two levels: a program in C:\build\bin gets C:\build\screens.
  std::string screens = FolderOf(FolderOf(program)) + "\\screens";
  // CreateDirectoryA makes one level at a time, so the parent comes first. The result is not
  // checked, since the call also fails when the folder already exists.
  CreateDirectoryA(screens.c_str(), nullptr);
  std::string folder = screens + "\\" + name;
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

std::string WindowCapture::SaveBmp(const std::string& name) const {
  if (empty()) return {};
  std::string path = ScreensFolder() + "\\" + name + ".bmp";
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = width;
  // The negative height marks the rows as top-down, the order in which pixels holds them, so they
  // are written without flipping.
  header.biHeight = -height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  const DWORD imageBytes = static_cast<DWORD>(pixels.size() * 4);
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;  // "BM"
  // The pixels follow both headers directly, at 14 + 40 = 54 bytes.
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + imageBytes;
  HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return {};
  DWORD written = 0;
  bool ok = WriteFile(out, &file, sizeof file, &written, nullptr) && written == sizeof file &&
            WriteFile(out, &header, sizeof header, &written, nullptr) && written == sizeof header &&
            WriteFile(out, pixels.data(), imageBytes, &written, nullptr) && written == imageBytes;
  CloseHandle(out);
  // A partly written file is deleted, so a returned path names a picture that was written whole.
  if (!ok) {
    DeleteFileA(path.c_str());
    return {};
  }
  return path;
}

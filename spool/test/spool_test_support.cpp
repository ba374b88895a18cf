/*
 * Gives the spool tests their access to CVSpool.dll, their bitmaps and their scratch files.
 * Spool() loads the DLL on first use and hands out one shared table of function pointers, which
 * OpenSpool() calls. A Canvas owns a memory DC with a DIB section selected into it, so GDI draws
 * through the DC while the comparison methods read the pixels straight from memory. That split is
 * why the readers flush GDI first.
 */
#include "spool/test/spool_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// Counts only names that resolved, so found equals the number of lookups only when the DLL exports
// them all. A missing name leaves its slot null.
template <class Fn>
void Resolve(HMODULE dll, const char* name, Fn* slot, int* found) {
  *slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  if (*slot) ++*found;
}

}  // namespace

const SpoolApi& Spool() {
  // The static is filled once by the lambda. The module is never freed, so the pointers stay valid
  // until the process ends.
  static SpoolApi api = [] {
    SpoolApi a;
    a.dll = LoadLibraryA("CVSpool.dll");
    if (!a.dll) return a;
    // These are 32-bit stdcall names: the number after @ is the argument size in bytes, so @8 fits
    // the two 4-byte arguments that OpenSpool() passes. A changed parameter list changes the name.
    Resolve(a.dll, "_SpoolFile_Open@8", &a.Open, &a.found);
    Resolve(a.dll, "_SpoolFile_GetTotalPages@4", &a.GetTotalPages, &a.found);
    Resolve(a.dll, "_SpoolFile_GetResolution@16", &a.GetResolution, &a.found);
    Resolve(a.dll, "_SpoolFile_GetDocumentName@12", &a.GetDocumentName, &a.found);
    Resolve(a.dll, "_SpoolFile_GetApplicationName@12", &a.GetApplicationName, &a.found);
    Resolve(a.dll, "_SpoolFile_GetPageSize@12", &a.GetPageSize, &a.found);
    Resolve(a.dll, "_SpoolFile_GetPhysicalPageSize@12", &a.GetPhysicalPageSize, &a.found);
    Resolve(a.dll, "_SpoolFile_GetDevmode@16", &a.GetDevmode, &a.found);
    Resolve(a.dll, "_SpoolFile_DrawPage@12", &a.DrawPage, &a.found);
    Resolve(a.dll, "_SpoolFile_DrawBand@16", &a.DrawBand, &a.found);
    Resolve(a.dll, "_SpoolFile_IsNewDevmode@8", &a.IsNewDevmode, &a.found);
    Resolve(a.dll, "_SpoolFile_GetDocInfo@8", &a.GetDocInfo, &a.found);
    Resolve(a.dll, "_SpoolFile_Close@4", &a.Close, &a.found);
    Resolve(a.dll, "_SpoolFile_GetPageSummary@12", &a.GetPageSummary, &a.found);
    return a;
  }();
  return api;
}

Canvas::Canvas(int width, int height) : width_(width), height_(height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so row 0 comes first in memory and y * stride finds
  // a row directly.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  dc_ = CreateCompatibleDC(nullptr);
  bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bits_ = static_cast<BYTE*>(bits);
  old_ = SelectObject(dc_, bitmap_);
  PatBlt(dc_, 0, 0, width, height, WHITENESS);
  GdiFlush();
}

Canvas::~Canvas() {
  // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc_, old_);
  DeleteObject(bitmap_);
  DeleteDC(dc_);
}

COLORREF Canvas::At(int x, int y) const {
  GdiFlush();
  // DIB rows are padded to 4 bytes: width 5 gives 15 bytes of pixels and a stride of 16. Each
  // pixel is stored blue, green, red, hence the reversed indexes below.
  const BYTE* p = bits_ + size_t(y) * ((width_ * 3 + 3) & ~3) + size_t(x) * 3;
  return RGB(p[2], p[1], p[0]);
}

int Canvas::Differences(const Canvas& other, std::string* first) const {
  GdiFlush();
  int count = 0;
  // This canvas's stride and height serve both bitmaps, so the sizes must match.
  size_t stride = (size_t(width_) * 3 + 3) & ~size_t(3);
  for (int y = 0; y < height_; ++y) {
    const BYTE* mine = bits_ + y * stride;
    const BYTE* theirs = other.bits_ + y * stride;
    // Compares pixel bytes without the row padding, and skips equal rows cheaply.
    if (memcmp(mine, theirs, size_t(width_) * 3) == 0) continue;
    for (int x = 0; x < width_; ++x) {
      if (memcmp(mine + x * 3, theirs + x * 3, 3) == 0) continue;
      // Only the first difference in row order is described; *first stays untouched when there is
      // none. The values print as COLORREF, so pure red reads 0000ff.
      if (count++ == 0 && first) {
        char text[96];
        snprintf(text, sizeof text, "(%d,%d): %06lx vs %06lx", x, y, At(x, y), other.At(x, y));
        *first = text;
      }
    }
  }
  return count;
}

bool Canvas::AllWhite() const {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (At(x, y) != RGB(255, 255, 255)) return false;
    }
  }
  return true;
}

// Only builds the path; Write() creates the file. The process id keeps parallel test runs apart,
// but two objects with the same name in one process share a file.
TempSpoolFile::TempSpoolFile(const std::string& name) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  path_ = std::string(folder) + "k940spool-" + std::to_string(GetCurrentProcessId()) + "-" + name + ".tsy";
}

TempSpoolFile::~TempSpoolFile() { DeleteFileA(path_.c_str()); }

bool TempSpoolFile::Write(const SpoolBytes& bytes) const {
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

SpoolFileHandle OpenSpool(const TempSpoolFile& file) {
  SpoolFileHandle handle = nullptr;
  // EXPECT_TRUE doesn't stop the test, so the caller must check for null. INVALID_HANDLE_VALUE is
  // folded into null to leave one value to check.
  EXPECT_TRUE(Spool().Open(file.path().c_str(), &handle)) << file.path();
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// Shared pieces of the spool tests: CVSpool.dll loaded by its decorated
// names, 24-bit canvases to play into, and temporary spool files.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/driver9x/spool_writer.h"
#include "spool/spool_api.h"

// The exports, looked up by name as the print processor library does.
struct SpoolApi {
  HMODULE dll = nullptr;
  SpoolFileOpenFn Open = nullptr;
  SpoolFileGetTotalPagesFn GetTotalPages = nullptr;
  SpoolFileGetResolutionFn GetResolution = nullptr;
  SpoolFileGetDocumentNameFn GetDocumentName = nullptr;
  SpoolFileGetApplicationNameFn GetApplicationName = nullptr;
  SpoolFileGetPageSizeFn GetPageSize = nullptr;
  SpoolFileGetPhysicalPageSizeFn GetPhysicalPageSize = nullptr;
  SpoolFileGetDevmodeFn GetDevmode = nullptr;
  SpoolFileDrawPageFn DrawPage = nullptr;
  SpoolFileDrawBandFn DrawBand = nullptr;
  SpoolFileIsNewDevmodeFn IsNewDevmode = nullptr;
  SpoolFileGetDocInfoFn GetDocInfo = nullptr;
  SpoolFileCloseFn Close = nullptr;
  SpoolFileGetPageSummaryFn GetPageSummary = nullptr;
  int found = 0;  // how many of the 14 names resolved
};
// Loaded once a process; every member null when CVSpool.dll is missing.
const SpoolApi& Spool();

// A white 24-bit DIB section in a memory DC.
class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const;
  // Pixels that differ from another canvas of the same size.
  int Differences(const Canvas& other, std::string* first = nullptr) const;
  bool AllWhite() const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  BYTE* bits_ = nullptr;
};

// A file in the temporary folder, deleted with the object.
class TempSpoolFile {
 public:
  explicit TempSpoolFile(const std::string& name);
  ~TempSpoolFile();
  const std::string& path() const { return path_; }
  bool Write(const SpoolBytes& bytes) const;

 private:
  std::string path_;
};

// A one-page spool file: `draw` adds the page's records after its page info.
template <class Draw>
SpoolBytes OnePage(Draw draw, int width = 96, int height = 64) {
  SpoolFileWriter writer;
  DWORD devmode = writer.DevMode(DefaultDevMode9x());
  writer.DocInfo("Doc", "");
  writer.BeginPage(PAGE_INFO{short(width), short(height), short(width), short(height), 300, 300, 0, 0, 0}, devmode);
  writer.EndFonts();
  draw(writer);
  writer.EndPage();
  return writer.Finish();
}

// Opens the file through the exports; the handle, or null (test failed).
SpoolFileHandle OpenSpool(const TempSpoolFile& file);

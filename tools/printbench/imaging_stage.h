// The imaging library stand-in alone: one page of 24-bit rows handed to
// qzvjicur.dll row by row, as the back end's imaging interface hands them,
// its print data counted and dropped.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class ImagingStage {
 public:
  ImagingStage() = default;
  ~ImagingStage();
  ImagingStage(const ImagingStage&) = delete;
  ImagingStage& operator=(const ImagingStage&) = delete;

  // Loads qzvjicur.dll and qzvjclr.dll from the folder (with a trailing
  // backslash) and makes a page of width x height pixels.
  bool Load(const std::string& folder, DWORD width, DWORD height, std::string* error);
  // One job of one page at 300 or 600 dpi; false when an entry failed.
  bool Page(int resolution, std::string* error);

  size_t ImageBytes() const { return rowBytes_ * height_; }
  size_t PrintBytes() const { return printBytes_; }

 private:
  static DWORD __cdecl Output(void* context, const BYTE* data, DWORD size);

  HMODULE library_ = nullptr;
  std::string colourLibrary_;
  DWORD width_ = 0, height_ = 0;
  size_t rowBytes_ = 0;
  std::vector<BYTE> band_;  // rows repeated down the page
  DWORD bandRows_ = 0;
  size_t printBytes_ = 0;
};

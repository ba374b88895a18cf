/*
 * Feeds the imaging library a made-up page and adds up the print data it gives back. Load must
 * succeed first: it builds one band of rows in memory, which Page then sends over and over until
 * the page's height is reached. The library returns its data through Output, which finds the stage
 * by the context pointer. Page can be run repeatedly, each run being a complete job.
 */
#include "tools/printbench/imaging_stage.h"

#include "backend/imaging/imaging_library.h"
#include "tools/printbench/library_entry.h"

ImagingStage::~ImagingStage() {
  if (library_) FreeLibrary(library_);
}

bool ImagingStage::Load(const std::string& folder, DWORD width, DWORD height, std::string* error) {
  const std::string file = folder + kImagingLibraryName;
  // With this flag the DLLs the library itself needs are looked for in its own folder first, which
  // requires file to be a full path.
  library_ = LoadLibraryExA(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library_) {
    *error = "the imaging library " + file + " does not load";
    return false;
  }
  colourLibrary_ = folder + kColorLibraryName;
  width_ = width;
  height_ = height;
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and get 16.
  rowBytes_ = ((width * 24 + 31) / 32) * 4;
  // A band of colour ramps with no white row, so every row is worked on.
  bandRows_ = height < 256 ? height : 256;
  band_.assign(rowBytes_ * bandRows_, 0);
  for (DWORD y = 0; y < bandRows_; ++y) {
    BYTE* row = band_.data() + rowBytes_ * y;
    for (DWORD x = 0; x < width; ++x) {
      row[3 * x] = static_cast<BYTE>(x * 255 / (width ? width : 1));
      row[3 * x + 1] = static_cast<BYTE>(y);
      row[3 * x + 2] = static_cast<BYTE>((x + y) / 4);
    }
  }
  return true;
}

DWORD __cdecl ImagingStage::Output(void* context, const BYTE*, DWORD size) {
  static_cast<ImagingStage*>(context)->printBytes_ += size;
  // Reporting the full size tells the library that everything was taken.
  return size;
}

bool ImagingStage::Page(int resolution, std::string* error) {
  auto createPrinter = LibraryEntry<PFN_IPCcreate_printer>(library_, "IPCcreate_printer");
  auto createJob = LibraryEntry<PFN_IPCcreate_job>(library_, "IPCcreate_job");
  auto startPage = LibraryEntry<PFN_IPCstart_page>(library_, "IPCstart_page");
  auto sendRows = LibraryEntry<PFN_IPCsend_rgb_image>(library_, "IPCsend_rgb_image");
  auto endPage = LibraryEntry<PFN_IPCend_page>(library_, "IPCend_page");
  auto endJob = LibraryEntry<PFN_IPCend_job>(library_, "IPCend_job");
  auto destroy = LibraryEntry<PFN_IPCdestroy_printer>(library_, "IPCdestroy_printer");
  if (!createPrinter || !createJob || !startPage || !sendRows || !endPage || !endJob || !destroy) {
    *error = "the imaging library lacks an entry";
    return false;
  }
  static const BYTE alignment[6] = {8, 8, 8, 8, 8, 8};
  IPCOutput output = {&ImagingStage::Output, this};
  IPCJobInfo info = {};
  info.output = &output;
  info.print_quality = resolution == 300 ? 1 : 2;
  info.job_number = 1;
  info.resolution = static_cast<DWORD>(resolution);
  info.alignment = alignment;
  info.color_library = colourLibrary_.c_str();
  // Cleared for each page, so PrintBytes gives the last run and not a sum.
  printBytes_ = 0;
  if (!createPrinter(resolution, &info)) {
    *error = "IPCcreate_printer failed";
    return false;
  }
  bool ok = createJob(static_cast<int>(info.print_quality), &info) && startPage(&info);
  info.Number_of_rows = 1;
  info.Number_of_columns = width_;
  info.Padded_Row_length = static_cast<DWORD>(rowBytes_);
  for (DWORD y = 0; ok && y < height_; ++y) {
    // The band repeats down the page: row 300 of a tall page sends band row 44.
    info.Image_data = band_.data() + rowBytes_ * (y % bandRows_);
    info.y_position = y;
    ok = sendRows(&info) != 0;
  }
  ok = ok && endPage(&info) && endJob(&info);
  // Once the printer is created it is destroyed on success and failure alike.
  destroy(&info);
  if (!ok) *error = "the imaging library refused the page";
  return ok;
}

// Scan To delivery: pages scanned through TWAIN into the user folder as
// image files (named by date and number), then left there, turned into text
// by the OCR program, mailed, or handed to the entry's program.
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "utility/services/imaging_ops.h"
#include "utility/services/mapi_mail.h"
#include "utility/services/mfp_services.h"
#include "utility/services/ocr_runner.h"
#include "utility/services/trace.h"
#include "utility/services/twain_session.h"

namespace utility {

namespace {

// Types with no image form of their own, such as the text types or the 0xFF of an entry without a
// type, fall to bmp. FormatOf must make the same choice, or a file's name and content would
// disagree.
const char* Extension(int fileType) {
  switch (fileType) {
    case kFileJpg:
      return "jpg";
    case kFileTif:
      return "tif";
    default:
      return "bmp";
  }
}

int FormatOf(int fileType) {
  return fileType == kFileTif ? kImgKitFormatTiff : fileType == kFileJpg ? kImgKitFormatJpeg : kImgKitFormatBmp;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The block is an array of page handles, ended by the first null slot or by kMaxAcquiredPages. The
// pages are freed before the array, because their handles are read from it. Null is accepted, so a
// failed acquire needs no special case.
void FreePages(HGLOBAL block) {
  if (!block) return;
  auto* slots = static_cast<HGLOBAL*>(GlobalLock(block));
  for (int i = 0; slots && i < kMaxAcquiredPages && slots[i]; ++i) GlobalFree(slots[i]);
  GlobalUnlock(block);
  GlobalFree(block);
}

}  // namespace

// Counts up until no file in the folder has the stem with any extension: with Mar_05_001.tif and
// Mar_05_002.jpg present, a bmp becomes Mar_05_003.bmp. The name is not reserved, so the caller
// must write the file before asking for the next one.
std::string MFPServices::MakeImageFileName(const std::string& folder, int fileType) {
  std::time_t now = std::time(nullptr);
  char date[16] = {};
  std::strftime(date, sizeof date, "%b_%d", std::localtime(&now));
  for (int number = 1;; ++number) {
    char stem[MAX_PATH];
    std::snprintf(stem, sizeof stem, "%s\\%s_%03d", folder.c_str(), date, number);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((std::string(stem) + ".*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return std::string(stem) + "." + Extension(fileType);
    FindClose(find);
  }
}

// The bit depth passed on is the page's own, read from its bitmap header. A null page or a failed
// lock answers false.
bool MFPServices::SaveImage(HGLOBAL page, const std::string& path, int format, int quality) {
  auto* header = page ? static_cast<BITMAPINFOHEADER*>(GlobalLock(page)) : nullptr;
  if (!header) return false;
  int bits = header->biBitCount;
  GlobalUnlock(page);
  return SavePageFile(path, page, format, bits, quality);
}

// On entry count holds the most pages wanted, on return the pages saved; null asks for up to
// kMaxAcquiredPages. A negative fileType takes the type of the user folder entry. Pages saved
// before a failure stay on disk and stay counted and listed, even though the result is not 0.
DWORD MFPServices::ScanPages(int fileType, int mode, int contrast, int quality, int* count,
                             std::vector<std::string>* files) {
  SCANTOENTRY folderEntry;
  ReadScanToEntry(folderEntry, kScanToUserFolder);
  const std::string& folder = folderEntry.Application;
  if (fileType < 0) fileType = folderEntry.FileType;
  // A missing user folder entry ends here too, since the failed read leaves Application empty. The
  // result is 0, so only the count tells that nothing was scanned.
  if (folder.empty()) {
    if (count) *count = 0;
    return 0;
  }
  if (files) files->clear();
  int format = FormatOf(fileType);
  int wanted = count ? *count : kMaxAcquiredPages;
  int pages = 0;
  DWORD result = 0;
  bool gotPage = true;
  while (gotPage && pages < wanted) {
    HGLOBAL block = nullptr;
    // One page is asked for at a time, so each is on disk before the next name is chosen and its
    // number counts as taken.
    int one = 1;
    result = AcquirePage(mode, &block, &one, contrast, true);
    gotPage = result == 0 && one > 0 && block;
    if (gotPage) {
      std::string path = MakeImageFileName(folder, fileType);
      auto* slots = static_cast<HGLOBAL*>(GlobalLock(block));
      bool saved = SaveImage(slots[0], path, format, quality);
      GlobalUnlock(block);
      if (saved) {
        if (files) files->push_back(path);
        ++pages;
      } else {
        // A page that is not in its file is not listed, so nothing mails,
        // converts or hands on a file that is not there; the scan ends with
        // the failure (the folder would refuse the next page too). What a
        // failed save may have begun under the fresh name goes.
        Trace("ScanPages: %s not saved", path.c_str());
        DeleteFileA(path.c_str());
        result = kPageNotSaved;
      }
    }
    FreePages(block);
    if (result != 0) break;
  }
  if (count) *count = pages;
  return result;
}

// Text types are scanned as TIFF in mode 1 and then converted. A scan that fails midway delivers
// nothing and reports 0 pages, but callerFiles still lists the images already saved.
DWORD MFPServices::DoScanTo(int entry, int fileType, int mode, int contrast, int quality, int* pageCount,
                            std::vector<std::string>* callerFiles) {
  bool text = fileType == kFileTxt || fileType == kFileRtf;
  int scanType = text ? kFileTif : fileType;
  if (text) mode = 1;
  std::vector<std::string> images;
  int pages = kMaxAcquiredPages;
  DWORD result = ScanPages(scanType, mode, contrast, quality, &pages, &images);
  if (callerFiles) *callerFiles = images;
  if (pageCount) *pageCount = result == 0 ? pages : 0;
  if (result != 0 || pages == 0) return result;

  std::vector<std::string> delivered = images;
  if (text) {
    std::string output = WithoutExtension(images.front());
    COcrDdeWnd ocr;
    for (const std::string& image : images) {
      result = ocr.Convert(image, output, fileType);
      if (result != 0) break;
    }
    ocr.End();
    // The images are only a step towards the text, so they go even when the conversion failed. A
    // caller that took the list keeps them and has to delete them itself.
    if (!callerFiles) {
      for (const std::string& image : images) DeleteFileA(image.c_str());
    }
    delivered.assign(1, output);
    if (result != 0) return result;
  }

  if (entry == kScanToEmail) {
    CMapiMail mail;
    for (const std::string& file : delivered) {
      // Plain text becomes the body of the message; every other type is attached.
      if (fileType == kFileTxt) {
        std::ifstream in(file, std::ios::binary);
        mail.noteText.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      } else {
        mail.AddAttachment(file);
      }
    }
    mail.Send(MAPI_DIALOG);
  } else if (entry > kScanToEmail) {
    SCANTOENTRY program;
    if (ReadScanToEntry(program, entry) == 0 && !program.Application.empty()) {
      // Each path is quoted so that spaces do not split it, as in "C:\Apps\view.exe"
      // "D:\Pics\Mar_05_001.jpg". The program starts in its own folder.
      std::string line = "\"" + program.Application + "\"";
      for (const std::string& file : delivered) line += " \"" + file + "\"";
      RunProgram(line, FolderOf(program.Application), SW_SHOWNORMAL);
    }
  }
  return result;
}

}  // namespace utility

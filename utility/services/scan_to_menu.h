// The device panel's Scan To menu: up to 14 destinations (1 the user
// folder, 2 e-mail, 3 to 14 programs), kept as the registry list
// "ScanToEntries" and sent to the device as menu items 100 to 113.
#pragma once

#include <windows.h>

#include <string>

namespace utility {

inline constexpr int kScanToEntryCount = 14;
inline constexpr int kScanToItemBase = 99;  // menu item = entry number + 99
inline constexpr int kScanToTextSize = 16;
inline constexpr int kScanToUserFolder = 1;
inline constexpr int kScanToEmail = 2;

inline constexpr UINT kIdsMyDocumentsFallback = 501;
inline constexpr UINT kIdsMyPictures = 502;
inline constexpr UINT kIdsUserFolderEntry = 529;
inline constexpr UINT kIdsEmailEntry = 530;

// File types of an entry.
enum ScanToFileType : BYTE { kFileBmp = 0, kFileJpg = 1, kFileTif = 2, kFileTxt = 3, kFileRtf = 4 };

struct SCANTOENTRY {
  BYTE Number = 0;                    // "ScanToIndex"
  BYTE FileType = 0;                  // ScanToFileType
  char Text[kScanToTextSize] = {};    // menu text, zero-padded, not always terminated
  BYTE Mode = 0;                      // scan mode
  BYTE Contrast = 0;                  // scan contrast
  std::string Application;            // the folder (entries 1 and 2) or the program
};

}  // namespace utility

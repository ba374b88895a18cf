// The status sentence and picture name for the device's four status words:
// a status key is chosen from the words, and the configuration file
// CVStatus.ini maps each key to a sentence and a picture file. Where the file
// and the pictures are comes from the registry.
#pragma once

#include <windows.h>

#include "common/devstatus.h"

namespace status_texts {

inline constexpr char kStatusRegistryKey[] = "Software\\Corvane\\Corvane K940\\Status";
inline constexpr char kDefaultConfigFile[] = "CVStatus.ini";
inline constexpr char kDefaultsSection[] = "DEVMON_DEFAULT_VALUES";
inline constexpr int kStatusTextChars = 256;  // sentence and picture name, with the NUL

// Where the pictures and the configuration file are.
struct StatusLocations {
  char imageDirectory[MAX_PATH] = "";             // with a trailing backslash; empty: none
  char configFile[MAX_PATH] = "CVStatus.ini";     // a bare name is looked up in the Windows folder
};

// Reads "ImagePath" and "IniFile" of HKLM kStatusRegistryKey into the
// locations; when the key does not open nothing changes. A value that does
// not fit (with the backslash added) is not taken.
void ReadStatusLocations(StatusLocations* locations);

// One row of a status word's key table.
struct StatusKeyRow {
  DWORD mask;
  const char* key;
};

struct StatusKey {
  const char* section;
  const char* key;
};

// The key for the change from `previous` to `current`: the last word (in
// the order software, hardware, warning, software warning) that changed,
// or, when none changed or it changed to 0, the last that is not 0; then the
// first row of its table whose mask shares a bit with it. False: no key.
bool SelectStatusKey(const DEVSTATUS& previous, const DEVSTATUS& current, StatusKey* key);

// The sentence and the picture name for the change (fallbacks: the defaults
// section, then empty). `out` holds kStatusTextChars characters.
void ReadStatusText(const StatusLocations& locations, const DEVSTATUS& previous, const DEVSTATUS& current, char* out);
void ReadStatusPicture(const StatusLocations& locations, const DEVSTATUS& previous, const DEVSTATUS& current,
                       char* out);

// The four key tables (for the configuration file's tests and tools).
struct StatusWordTable {
  const char* section;
  const StatusKeyRow* rows;
  int count;
};
const StatusWordTable* StatusWordTables();  // four tables, in word order

}  // namespace status_texts

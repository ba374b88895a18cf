// Choosing the status key from the device's status words, and reading its
// sentence and picture name from the status configuration file.
#include "pages/status/status_texts.h"

#include <cstring>
#include <iterator>

namespace status_texts {

namespace {

// Turns the device's four status words into a sentence or picture name. The words are copied into
// an array whose index also picks a key table; the first row sharing a bit with the chosen word
// gives a section and key, which are then looked up in the configuration file. Nothing is kept
// between calls: the caller passes both the previous and the current status, and the locations.
// The locations should be read from the registry first, as otherwise their defaults apply.
constexpr StatusKeyRow kSoftwareRows[] = {
    {0x1, ""},
    {0x2, "TonerInkLow1"},
    {0x4, "TonerInkLow2"},
    {0x8, ""},
    {0x10, ""},
    {0x20, ""},
    {0x40, ""},
    {0x80, ""},
    {0x100, "WrongPaper"},
    {0x200, "OfflinePause"},
    {0x400, ""},
    {0x800, "OfflineStartDuplex"},
    {0x1000, "OfflineFeedPaper"},
    {0x2000, ""},
    {0x4000, "PaperSizeMismatch"},
    {0x18000, ""},
    {0x20000, "CommandError"},
    {0x40000, ""},
    {0x80000, "OfflineCommErr"},
    {0x100000, "AbortBadJobFormat"},
    {0x200000, ""},
    {0x400000, "StallNewPrinter"},
    {0x800000, "StallOldPrinter"},
    {0x1000000, "StallWrongEngine"},
    {0x2000000, "StallNoEngine"},
    {0x4000000, "EngineError"},
    {0x8000000, "DiagnosticError"},
    {0xF0000000, ""},
};

// Row order is priority, so 0x8 stands last: with 0x88 the 0x80 row matches first and gives
// "NeedPaper", not "Printing". Bits 0 to 2 have no row and yield no key.
constexpr StatusKeyRow kHardwareRows[] = {
    {0x10, "TonerInkEmpty1"},     {0x20, "TonerInkEmpty2"},  {0x40, "Warning"},          {0x80, "NeedPaper"},
    {0x100, "MirrorTemperature"}, {0x200, "MirrorReturn"},   {0x400, "DrumLow"},         {0x800, "CoverOpen"},
    {0x1000, "NoTonerInk"},       {0x2000, "DrumEnd"},       {0x4000, "PaperSizeMismatch"}, {0x8000, "WhiteBlackError"},
    {0x10000, "PaperJam0"},       {0x20000, "PaperJam"},     {0x40000, "Thermistor"},    {0x80000, "HeaterLow"},
    {0x100000, "HeaterHigh"},     {0x200000, "Optical"},     {0x400000, "Serial"},       {0x800000, "PcuRam"},
    {0x1000000, "PcuRom"},        {0x2000000, "PrintingReport"}, {0x4000000, "VideoCapture"}, {0x8000000, "Diagnostics"},
    {0x10000000, "Copying"},      {0x20000000, "Scanning"},  {0x40000000, "FaxReceive"}, {0x80000000, "FaxSend"},
    {0x8, "Printing"},
};

constexpr StatusKeyRow kWarningRows[] = {
    {0x800000, "WarmingUp"},
    {0x1000000, "Sleeping"},
    {0x2000000, "DiagnosticWarning"},
};

constexpr StatusKeyRow kSoftwareWarningRows[] = {
    {0x40, "PaperEnterPrinter"},
    {0x80, "PaperExitPrinter"},
};

// The order must match the one in which Words fills its array, since SelectStatusKey uses one
// index for both.
constexpr StatusWordTable kTables[] = {
    {"DEVMON_STATUS_SOFTWARE", kSoftwareRows, static_cast<int>(std::size(kSoftwareRows))},
    {"DEVMON_STATUS_HARDWARE", kHardwareRows, static_cast<int>(std::size(kHardwareRows))},
    {"DEVMON_STATUS_WARNING", kWarningRows, static_cast<int>(std::size(kWarningRows))},
    {"DEVMON_STATUS_SOFTWAREWARNING", kSoftwareWarningRows, static_cast<int>(std::size(kSoftwareWarningRows))},
};

// Passed as the lookup's default, so that an absent entry can be told from one that is present but
// empty.
constexpr char kMissing[] = "[$DEFAULT$]";

void Words(const DEVSTATUS& status, DWORD words[4]) {
  words[0] = status.dwSoftware;
  words[1] = status.dwHardware;
  words[2] = status.dwWarn;
  words[3] = status.dwSoftwareWarn;
}

// Reads "<prefix><key>" of the key's section, falling back to the defaults
// section's "<fallback>", then to an empty text.
void ReadKeyed(const StatusLocations& locations, const DEVSTATUS& previous, const DEVSTATUS& current,
               const char* prefix, const char* fallback, char* out) {
  out[0] = 0;
  StatusKey key;
  if (SelectStatusKey(previous, current, &key)) {
    char name[64];
    lstrcpynA(name, prefix, sizeof name);
    // The key is appended whole or not at all; a sum of 63 still leaves room for the NUL in 64
    // bytes.
    if (std::strlen(prefix) + std::strlen(key.key) < sizeof name) lstrcatA(name, key.key);
    GetPrivateProfileStringA(key.section, name, kMissing, out, kStatusTextChars, locations.configFile);
    // An entry present with an empty value also returns here, without trying the defaults section.
    if (std::strcmp(out, kMissing) != 0) return;
  }
  GetPrivateProfileStringA(kDefaultsSection, fallback, "", out, kStatusTextChars, locations.configFile);
}

}  // namespace

const StatusWordTable* StatusWordTables() { return kTables; }

void ReadStatusLocations(StatusLocations* locations) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kStatusRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  char value[MAX_PATH + 1];
  // The size passed is one less than the buffer, so a full 260-byte value can still be terminated
  // at value[260].
  DWORD type = 0, size = MAX_PATH;
  // Room is kept for a NUL the stored text may lack and for the backslash.
  if (RegQueryValueExA(key, "ImagePath", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    value[size < MAX_PATH ? size : MAX_PATH] = 0;
    size_t length = std::strlen(value);
    bool needsSlash = length > 0 && value[length - 1] != '\\';
    // With a backslash to add, 258 characters are the most that fit: 259 with it, 260 with the
    // NUL.
    if (length + (needsSlash ? 1 : 0) < MAX_PATH) {
      if (needsSlash) value[length++] = '\\', value[length] = 0;
      std::memcpy(locations->imageDirectory, value, length + 1);
    }
  }
  // The first query overwrote size with its own result, so it is set anew.
  size = MAX_PATH - 1;
  if (RegQueryValueExA(key, "IniFile", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    value[size < MAX_PATH ? size : MAX_PATH - 1] = 0;
    // An empty value leaves the configuration file name as it was, whereas an empty ImagePath
    // clears the directory.
    if (value[0]) lstrcpynA(locations->configFile, value, MAX_PATH);
  }
  RegCloseKey(key);
}

bool SelectStatusKey(const DEVSTATUS& previous, const DEVSTATUS& current, StatusKey* key) {
  DWORD before[4], now[4];
  Words(previous, before);
  Words(current, now);
  int chosen = -1;
  for (int i = 0; i < 4; ++i)
    if (now[i] != before[i]) chosen = i;
  // A word that changed to 0 has nothing to report. If the warning word clears while hardware
  // stays 0x8, the choice moves from index 2 to 1 and gives "Printing".
  if (chosen < 0 || now[chosen] == 0) {
    chosen = -1;
    for (int i = 0; i < 4; ++i)
      if (now[i] != 0) chosen = i;
  }
  if (chosen < 0) return false;
  const StatusWordTable& table = kTables[chosen];
  for (int row = 0; row < table.count; ++row) {
    if (table.rows[row].mask & now[chosen]) {
      // Both pointers refer to the constant tables, so the caller frees nothing.
      key->section = table.section;
      key->key = table.rows[row].key;
      return true;
    }
  }
  // The chosen word has no matching row, as with hardware 0x1. The other words are not tried, and
  // ReadKeyed goes on to the defaults section.
  return false;
}

// For hardware 0x80 this looks up "Verbose_NeedPaper" in DEVMON_STATUS_HARDWARE, then "Verbose" in
// the defaults section.
void ReadStatusText(const StatusLocations& locations, const DEVSTATUS& previous, const DEVSTATUS& current, char* out) {
  ReadKeyed(locations, previous, current, "Verbose_", "Verbose", out);
}

void ReadStatusPicture(const StatusLocations& locations, const DEVSTATUS& previous, const DEVSTATUS& current,
                       char* out) {
  ReadKeyed(locations, previous, current, "Bitmap_", "Bitmap", out);
}

}  // namespace status_texts

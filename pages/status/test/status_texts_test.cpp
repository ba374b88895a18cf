// The status key chosen from the status words, the sentence and picture name
// with their fallbacks, the locations from the registry, and the shipped
// configuration file.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pages/status/status_picture.h"
#include "pages/status/status_texts.h"

using namespace status_texts;

namespace {

DEVSTATUS Words(DWORD software, DWORD hardware, DWORD warn, DWORD softwareWarn) {
  DEVSTATUS status = {};
  status.dwSoftware = software;
  status.dwHardware = hardware;
  status.dwWarn = warn;
  status.dwSoftwareWarn = softwareWarn;
  return status;
}

std::string TempPath(const char* name) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + name + std::to_string(GetCurrentProcessId());
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  *(std::strrchr(path, '\\') + 1) = 0;
  return path;
}

}  // namespace

// Catches: a key from the wrong word, rows tried in the wrong order, a word
// that changed to 0 chosen instead of the last one still set.
TEST(StatusKey, ChosenFromTheWords) {
  struct Case {
    DEVSTATUS previous, current;
    const char* section;  // nullptr: no key
    const char* key;
  } cases[] = {
      {Words(0, 0, 0, 0), Words(0, 0x80, 0, 0), "DEVMON_STATUS_HARDWARE", "NeedPaper"},
      {Words(0, 0, 0, 0), Words(0, 0x88, 0, 0), "DEVMON_STATUS_HARDWARE", "NeedPaper"},
      {Words(0, 0x8, 0x800000, 0), Words(0, 0x8, 0, 0), "DEVMON_STATUS_HARDWARE", "Printing"},
      {Words(0, 0, 0, 0), Words(0, 0, 0, 0), nullptr, nullptr},
      {Words(0, 0, 0, 0), Words(0x18000, 0, 0, 0), "DEVMON_STATUS_SOFTWARE", ""},
      {Words(0, 0, 0, 0), Words(0x2, 0, 0x1000000, 0), "DEVMON_STATUS_WARNING", "Sleeping"},
      {Words(0, 0x8, 0, 0), Words(0x2, 0x8, 0, 0), "DEVMON_STATUS_SOFTWARE", "TonerInkLow1"},
      {Words(0, 0, 0, 0), Words(0, 0, 0x400000, 0), nullptr, nullptr},
      {Words(0, 0, 0, 0), Words(0, 0, 0, 0xC0), "DEVMON_STATUS_SOFTWAREWARNING", "PaperEnterPrinter"},
      {Words(0x4000000, 0, 0, 0), Words(0x4000000, 0, 0, 0), "DEVMON_STATUS_SOFTWARE", "EngineError"},
      {Words(0, 0x80000000, 0, 0), Words(0, 0x80000000 | 0x10, 0, 0), "DEVMON_STATUS_HARDWARE", "TonerInkEmpty1"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(index++));
    StatusKey key = {};
    bool found = SelectStatusKey(c.previous, c.current, &key);
    ASSERT_EQ(c.section != nullptr, found);
    if (!found) continue;
    EXPECT_STREQ(c.section, key.section);
    EXPECT_STREQ(c.key, key.key);
  }
}

// Catches: a missing key not falling back to the defaults section, an empty
// value taken as missing, a missing file giving anything but empty texts.
TEST(StatusKey, SentenceAndPictureWithFallbacks) {
  std::string ini = TempPath("status") + ".ini";
  FILE* f = std::fopen(ini.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fputs("[DEVMON_STATUS_HARDWARE]\r\nVerbose_NeedPaper=Load paper.\r\nBitmap_NeedPaper=paper.bmp\r\n"
             "Verbose_CoverOpen=\r\nBitmap_PaperJam=jam.bmp\r\n"
             "[DEVMON_DEFAULT_VALUES]\r\nVerbose=Unknown.\r\nBitmap=ready.bmp\r\n",
             f);
  std::fclose(f);
  StatusLocations locations;
  lstrcpyA(locations.configFile, ini.c_str());
  struct Case {
    DWORD hardware;
    const char* text;
    const char* picture;
  } cases[] = {
      {0x80, "Load paper.", "paper.bmp"},   // both keyed
      {0x20000, "Unknown.", "jam.bmp"},     // sentence falls back, picture keyed
      {0x800, "", "ready.bmp"},             // an empty sentence is a sentence
      {0x0, "Unknown.", "ready.bmp"},       // no key at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hardware);
    DEVSTATUS before = Words(0, 0, 0, 0), now = Words(0, c.hardware, 0, 0);
    char text[kStatusTextChars], picture[kStatusTextChars];
    ReadStatusText(locations, before, now, text);
    ReadStatusPicture(locations, before, now, picture);
    EXPECT_STREQ(c.text, text);
    EXPECT_STREQ(c.picture, picture);
  }
  DeleteFileA(ini.c_str());
  char text[kStatusTextChars] = "x";
  ReadStatusText(locations, Words(0, 0, 0, 0), Words(0, 0x80, 0, 0), text);
  EXPECT_STREQ("", text);
}

// Catches: a directory without its backslash, an over-long value copied past
// its buffer, an empty file name replacing the default.
TEST(StatusLocationsTest, FromTheRegistry) {
  const std::string longPath(MAX_PATH - 1, 'p');
  struct Case {
    const char* imagePath;  // nullptr: value absent
    const char* iniFile;
    const char* directory;
    const char* config;
  } cases[] = {
      {"C:\\pictures", "C:\\status.ini", "C:\\pictures\\", "C:\\status.ini"},
      {"C:\\pictures\\", nullptr, "C:\\pictures\\", "CVStatus.ini"},
      {longPath.c_str(), "", "", "CVStatus.ini"},
      {"", "other.ini", "", "other.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, kStatusRegistryKey, &key));
    RegDeleteValueA(key, "ImagePath");
    RegDeleteValueA(key, "IniFile");
    if (c.imagePath)
      RegSetValueExA(key, "ImagePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.imagePath),
                     static_cast<DWORD>(std::strlen(c.imagePath) + 1));
    if (c.iniFile)
      RegSetValueExA(key, "IniFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.iniFile),
                     static_cast<DWORD>(std::strlen(c.iniFile) + 1));
    RegCloseKey(key);
    StatusLocations locations;
    ReadStatusLocations(&locations);
    EXPECT_STREQ(c.directory, locations.imageDirectory);
    EXPECT_STREQ(c.config, locations.configFile);
  }
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kStatusRegistryKey);
  StatusLocations untouched;
  lstrcpyA(untouched.imageDirectory, "kept\\");
  ReadStatusLocations(&untouched);
  EXPECT_STREQ("kept\\", untouched.imageDirectory);
}

// Catches: a key of the tables without its sentence or picture in the
// shipped file, or a picture it names that does not load.
TEST(StatusKey, ShippedConfigurationCoversEveryKey) {
  std::string folder = ProgramFolder() + "status\\";
  std::string ini = folder + "CVStatus.ini";
  const StatusWordTable* tables = StatusWordTables();
  for (int t = 0; t < 4; ++t) {
    for (int row = 0; row < tables[t].count; ++row) {
      for (const char* prefix : {"Verbose_", "Bitmap_"}) {
        std::string name = std::string(prefix) + tables[t].rows[row].key;
        char value[kStatusTextChars];
        GetPrivateProfileStringA(tables[t].section, name.c_str(), "", value, sizeof value, ini.c_str());
        ASSERT_STRNE("", value) << tables[t].section << " " << name;
        if (prefix[0] == 'B') {
          HGLOBAL picture = LoadStatusPicture((folder + value).c_str());
          EXPECT_NE(nullptr, picture) << value;
          if (picture) GlobalFree(picture);
        }
      }
    }
  }
  char fallback[kStatusTextChars];
  GetPrivateProfileStringA("DEVMON_DEFAULT_VALUES", "Verbose", "", fallback, sizeof fallback, ini.c_str());
  EXPECT_STRNE("", fallback);
}

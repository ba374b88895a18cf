// Reading and writing settings files with the profile functions.
#include "scanner/core/settings_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scanner/core/attributes.h"
#include "scanner/core/device_channel.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/message_box.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/session_state.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"

namespace {

// Stores jobs, session values and preferences as profile keys and reads them back, replacing what
// is absent with defaults. Keys that belong to a job end in its number, counted from 1, while
// system and preference keys have none. ReadSettingsFile checks version and product, prepares the
// job list and then fills one job after another through ReadUserSettings, which works on the
// current job. The setting slots use the same reader and writer with a single job. Jobs, session
// and device data come from the shared g_store and the current-job functions, so a job must be
// current before its user keys are read.
constexpr char kSectionFotivo[] = "Fotivo";
constexpr char kSectionSystem[] = "system";
constexpr char kSectionJob[] = "job";
constexpr char kSectionUser[] = "user";
constexpr char kSectionPreference[] = "preference";
constexpr int kForeignJob = 9999;     // keys that never exist: every default
constexpr int kUnwrittenSlotJob = 999;
constexpr int kKeyOutOfDate = 21056;
constexpr int kKeyWarning = 21001;
constexpr int kMaxKnots = 25;

char g_currentFile[256] = {};
// Holds the outcome of the version test in the latest ReadUserSettings call that had a current
// job.
BOOL g_settingsCurrent = TRUE;
// When set, these two replace the device queries in FeederReady and AdapterReady; null goes back
// to the device.
int (*g_feederReady)() = nullptr;
int (*g_adapterReady)() = nullptr;

// Index 0 is the master channel. The short names build the tone, level, wheel and range keys, the
// long ones the curve keys. Changing either makes existing files read as defaults for those keys.
const char* const kChannels[4] = {"M", "R", "G", "B"};
const char* const kCurveChannels[4] = {"Master", "Red", "Green", "Blue"};
const char* const kLevelSuffix[3] = {"H", "M", "L"};

// The key is looked up with the job number attached, so "UBrt" for job 2 is "UBrt2". The cast
// matters for negative fallbacks: the profile function returns an unsigned value, and
// ReadCurveKnots relies on getting its -1 back.
int GetInt(const char* section, const char* key, int n, int fallback, const std::string& file) {
  char name[64];
  MakeKeyName(name, key, n);
  return static_cast<int>(GetPrivateProfileIntA(section, name, fallback, file.c_str()));
}

void PutInt(const char* section, const char* key, int n, long value, const std::string& file) {
  char name[64], text[32];
  MakeKeyName(name, key, n);
  snprintf(text, sizeof text, "%ld", value);
  WritePrivateProfileStringA(section, name, text, file.c_str());
}

void PutPlain(const char* section, const char* key, long value, const std::string& file) {
  char text[32];
  snprintf(text, sizeof text, "%ld", value);
  WritePrivateProfileStringA(section, key, text, file.c_str());
}

int GetPlain(const char* section, const char* key, int fallback, const std::string& file) {
  return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, file.c_str()));
}

// A user key of one 32-bit field of the settings block.
struct UserKey {
  const char* key;
  size_t offset;
  LONG fallback;
};

#define FIELD(member) offsetof(JobSettings, member)

LONG& Field(JobSettings& s, size_t offset) { return *reinterpret_cast<LONG*>(reinterpret_cast<BYTE*>(&s) + offset); }

// Keys after the curves, up to the lamps, in the writer's order (the scale
// floats and the original are handled apart).
const UserKey kAfterCurves[] = {
    {"UScaleId", FIELD(UScaleId), 2245},     {"UWidthUnitId", FIELD(UWidthUnitId), 0},
    {"UHeightUnitId", FIELD(UHeightUnitId), 0}, {"UScMd", FIELD(UScMd), 2081},
};
const UserKey kAfterOriginal[] = {
    {"URotFlip", FIELD(URotFlip), 0}, {"UDsc", FIELD(UDsc), 2211},       {"UFlt", FIELD(UFlt), 2223},
    {"UUSMAmt", FIELD(UUSMAmt), 50},  {"UUSMRad", FIELD(UUSMRad), 10},  {"UUSMThd", FIELD(UUSMThd), 0},
    {"UMatch", FIELD(UMatch), 0},     {"UAAdj", FIELD(UAAdj), 0},       {"ULock", FIELD(ULock), 1},
    {"UInv", FIELD(UInv), 0},         {"UMBit", FIELD(UMBit), 0},
};

#undef FIELD

// The text passes through atof, so a value that is not a number becomes 0 and, like 0.5 or 20000,
// ends as 100.
float GetScale(const char* key, int n, const std::string& file) {
  char name[64], text[64];
  MakeKeyName(name, key, n);
  GetPrivateProfileStringA(kSectionUser, name, "1.0", text, sizeof text, file.c_str());
  float v = static_cast<float>(atof(text));
  return v < 1.0f || v > 10000.0f ? 100.0f : v;  // a stored scale outside 1..10000 % is not kept
}

// Two decimals are kept, so 33.333 comes back as 33.33.
void PutScale(const char* key, int n, float v, const std::string& file) {
  char name[64], text[64];
  MakeKeyName(name, key, n);
  snprintf(text, sizeof text, "%.2f", v);
  WritePrivateProfileStringA(kSectionUser, name, text, file.c_str());
}

bool IsColour(LONG mode) { return mode == 2081 || mode == 2082 || mode == 2087 || mode == 2096; }

void ReadTones(JobSettings& s, int n, const std::string& file) {
  bool colour = IsColour(s.UScMd);
  LONG highlight = UI_DefaultHighlight();
  for (int c = 0; c < 4; ++c) {
    char key[16];
    snprintf(key, sizeof key, "UH_%s", kChannels[c]);
    // In a colour mode the master defaults to 255 and the three colours to the default highlight;
    // in other modes it is the other way round. The mode is the one the job already holds, because
    // ReadUserKeys reads UScMd after the tones.
    s.UH.v[c] = GetInt(kSectionUser, key, n, (c == 0) == colour ? 255 : highlight, file);
  }
  for (int c = 0; c < 4; ++c) {
    char key[16];
    snprintf(key, sizeof key, "US_%s", kChannels[c]);
    s.US.v[c] = GetInt(kSectionUser, key, n, 0, file);
  }
  for (int c = 0; c < 4; ++c) {
    char key[16];
    snprintf(key, sizeof key, "UG_%s", kChannels[c]);
    s.UG.v[c] = GetInt(kSectionUser, key, n, c == 0 ? UI_DefaultGamma() : 100, file);
  }
}

const char* const kCustomKeys[9] = {"UCdpi1", "UCdpi2", "UCdpi3", "UClpi1", "UClpi2", "UClpi3", "UCdp21", "UCdp22", "UCdp23"};

// Does one of two separate halves: with lamps true only the lamp values, otherwise the wheel, lens
// and range values. ReadUserKeys asks for the first half and ReadSettingsFile adds the second, so
// reading a slot or a file of another product leaves wheel, lens and range as they were in the
// job.
void ReadLampsWheelLensRange(JobSettings& s, int n, const std::string& file, bool lamps) {
  if (lamps) {
    s.UAutoLamp = GetInt(kSectionUser, "UAutoLamp", n, 1, file);
    // Automatic lamps override the stored times: both become 0 and their keys are not looked at.
    if (s.UAutoLamp != 0) {
      s.UCalLamp = 0;
      s.UScanLamp = 0;
    } else {
      s.UCalLamp = GetInt(kSectionUser, "UCalLamp", n, 128, file);
      s.UScanLamp = GetInt(kSectionUser, "UScanLamp", n, 128, file);
    }
    return;
  }
  for (int c = 0; c < 4; ++c) {
    for (int axis = 0; axis < 2; ++axis) {
      char key[24];
      snprintf(key, sizeof key, "UWheel%sPt%s", kChannels[c], axis ? "Y" : "X");
      // The points lie in pairs, X before Y, so blue Y (channel 3, axis 1) is element 7.
      s.UWheel[c * 2 + axis] = GetInt(kSectionUser, key, n, 0, file);
    }
  }
  // A device with fewer than two lenses gets 0 whatever the file says, so a file saved on another
  // device cannot select a lens that is not there.
  s.ULenId = g_store.info.caps.lensCount >= 2 ? GetInt(kSectionUser, "ULenId", n, 0, file) : 0;
  for (int c = 0; c < 4; ++c) {
    char key[24];
    snprintf(key, sizeof key, "URangeMax%s", kChannels[c]);
    s.URangeMax.v[c] = GetInt(kSectionUser, key, n, 255, file);
    snprintf(key, sizeof key, "URangeMin%s", kChannels[c]);
    s.URangeMin.v[c] = GetInt(kSectionUser, key, n, 0, file);
  }
}

// The user keys up to the lamps; the original is the settings file's.
void ReadUserKeys(JobSettings& s, int n, const std::string& file) {
  ReadTones(s, n, file);
  static const LONG kCustomDefaults[3] = {50, 125, 250};
  // The nine keys form three groups that share the same defaults: UCdpi1 gets 50, UClpi2 gets 125
  // and UCdp23 gets 250.
  for (int i = 0; i < 9; ++i) s.UCustomRes[i] = GetInt(kSectionUser, kCustomKeys[i], n, kCustomDefaults[i % 3], file);
  s.UCnt = GetInt(kSectionUser, "UCnt", n, 128, file);
  s.UBrt = GetInt(kSectionUser, "UBrt", n, 0, file);
  for (int c = 0; c < 4; ++c) {
    for (int l = 0; l < 3; ++l) {
      char key[16];
      snprintf(key, sizeof key, "UBls%s%s", kChannels[c], kLevelSuffix[l]);
      // Three levels per channel, so "UBlsGM" (channel 2, level 1) is element 7. The writer uses
      // the same layout.
      s.UBls[c * 3 + l] = GetInt(kSectionUser, key, n, 0, file);
      snprintf(key, sizeof key, "UAdj%s%s", kChannels[c], kLevelSuffix[l]);
      s.UAdj[c * 3 + l] = GetInt(kSectionUser, key, n, 0, file);
    }
  }
  s.USat = GetInt(kSectionUser, "USat", n, 100, file);
  s.UHue = GetInt(kSectionUser, "UHue", n, 0, file);
  for (const UserKey& k : kAfterCurves) Field(s, k.offset) = GetInt(kSectionUser, k.key, n, k.fallback, file);
  s.UXScale = GetScale("UXScale", n, file);
  s.UYScale = GetScale("UYScale", n, file);
  static const LONG kResDefaults[3] = {2139, 2189, 2142};
  for (int i = 0; i < 3; ++i) {
    char key[8];
    snprintf(key, sizeof key, "URes%d", i + 1);
    s.URes[i] = GetInt(kSectionUser, key, n, kResDefaults[i], file);
  }
  for (const UserKey& k : kAfterOriginal) Field(s, k.offset) = GetInt(kSectionUser, k.key, n, k.fallback, file);
  ReadLampsWheelLensRange(s, n, file, true);
}

// Writes every user key, including the original, wheel, lens and range values that ReadUserKeys
// leaves to its caller. A key added here needs a matching read, and the other way round.
void WriteUserKeys(const ScanJob* job, int n, const std::string& file) {
  const JobSettings& s = job->settings;
  const Quad* tones[3] = {&s.UH, &s.US, &s.UG};
  const char* toneKeys[3] = {"UH_%s", "US_%s", "UG_%s"};
  for (int t = 0; t < 3; ++t) {
    for (int c = 0; c < 4; ++c) {
      char key[16];
      snprintf(key, sizeof key, toneKeys[t], kChannels[c]);
      PutInt(kSectionUser, key, n, tones[t]->v[c], file);
    }
  }
  for (int i = 0; i < 9; ++i) PutInt(kSectionUser, kCustomKeys[i], n, s.UCustomRes[i], file);
  PutInt(kSectionUser, "UCnt", n, s.UCnt, file);
  PutInt(kSectionUser, "UBrt", n, s.UBrt, file);
  for (const char* kind : {"UBls", "UAdj"}) {
    // The second letter tells "UBls" from "UAdj" and so selects the array.
    const LONG* values = kind[1] == 'B' ? s.UBls : s.UAdj;
    for (int c = 0; c < 4; ++c) {
      for (int l = 0; l < 3; ++l) {
        char key[16];
        snprintf(key, sizeof key, "%s%s%s", kind, kChannels[c], kLevelSuffix[l]);
        PutInt(kSectionUser, key, n, values[c * 3 + l], file);
      }
    }
  }
  PutInt(kSectionUser, "USat", n, s.USat, file);
  PutInt(kSectionUser, "UHue", n, s.UHue, file);
  WriteCurveKnots(file.c_str(), n, job);
  // The integer keys of kAfterCurves are written by name here and below, so a new row in that
  // table also needs its own line. Rows of kAfterOriginal are written by the loop further down.
  PutInt(kSectionUser, "UScaleId", n, s.UScaleId, file);
  PutScale("UXScale", n, s.UXScale, file);
  PutScale("UYScale", n, s.UYScale, file);
  PutInt(kSectionUser, "UWidthUnitId", n, s.UWidthUnitId, file);
  PutInt(kSectionUser, "UHeightUnitId", n, s.UHeightUnitId, file);
  PutInt(kSectionUser, "UScMd", n, s.UScMd, file);
  PutInt(kSectionUser, "UOrg", n, s.UOrg, file);
  for (int i = 0; i < 3; ++i) {
    char key[8];
    snprintf(key, sizeof key, "URes%d", i + 1);
    PutInt(kSectionUser, key, n, s.URes[i], file);
  }
  // Field hands out a writable reference and the job is const, so the loop works on a copy.
  JobSettings copy = s;
  for (const UserKey& k : kAfterOriginal) PutInt(kSectionUser, k.key, n, Field(copy, k.offset), file);
  PutInt(kSectionUser, "UAutoLamp", n, s.UAutoLamp, file);
  PutInt(kSectionUser, "UCalLamp", n, s.UCalLamp, file);
  PutInt(kSectionUser, "UScanLamp", n, s.UScanLamp, file);
  for (int c = 0; c < 4; ++c) {
    for (int axis = 0; axis < 2; ++axis) {
      char key[24];
      snprintf(key, sizeof key, "UWheel%sPt%s", kChannels[c], axis ? "Y" : "X");
      PutInt(kSectionUser, key, n, s.UWheel[c * 2 + axis], file);
    }
  }
  PutInt(kSectionUser, "ULenId", n, s.ULenId, file);
  for (int c = 0; c < 4; ++c) {
    char key[24];
    snprintf(key, sizeof key, "URangeMax%s", kChannels[c]);
    PutInt(kSectionUser, key, n, s.URangeMax.v[c], file);
    snprintf(key, sizeof key, "URangeMin%s", kChannels[c]);
    PutInt(kSectionUser, key, n, s.URangeMin.v[c], file);
  }
}

void WriteJobKeys(const ScanJob* job, int n, const std::string& file) {
  PutInt(kSectionJob, "JFrmL", n, job->frame.left, file);
  PutInt(kSectionJob, "JFrmT", n, job->frame.top, file);
  PutInt(kSectionJob, "JFrmR", n, job->frame.right, file);
  PutInt(kSectionJob, "JFrmB", n, job->frame.bottom, file);
  char name[64];
  MakeKeyName(name, "JJNm", n);
  WritePrivateProfileStringA(kSectionJob, name, job->fileName, file.c_str());
  MakeKeyName(name, "JJPh", n);
  WritePrivateProfileStringA(kSectionJob, name, job->folder, file.c_str());
  PutInt(kSectionJob, "JToF", n, job->toFile, file);
  PutInt(kSectionJob, "JFmt", n, job->fileFormat, file);
  // The option is written for format 5 only. An older value may stay in the file for other
  // formats, but ReadJobKeys does not look at it then.
  if (job->fileFormat == 5) PutInt(kSectionJob, "JJPGOpt", n, job->jpegOption, file);
}

// The stored file name is not read: the job keeps the name it has, and ReadSettingsFile then
// matches its extension to the format read here.
void ReadJobKeys(ScanJob* job, int n, const std::string& file) {
  job->frame.left = GetInt(kSectionJob, "JFrmL", n, 1200, file);
  job->frame.top = GetInt(kSectionJob, "JFrmT", n, 1200, file);
  job->frame.right = GetInt(kSectionJob, "JFrmR", n, 3600, file);
  job->frame.bottom = GetInt(kSectionJob, "JFrmB", n, 3600, file);
  char folder[260], name[64];
  GetDefaultJobFolder(folder);
  MakeKeyName(name, "JJPh", n);
  char read[257] = {};
  // The default folder applies only when the key is absent; a key with an empty value gives an
  // empty folder.
  GetPrivateProfileStringA(kSectionJob, name, folder, read, sizeof read, file.c_str());
  lstrcpynA(job->folder, read, sizeof job->folder);
  job->toFile = GetInt(kSectionJob, "JToF", n, 0, file);
  LONG format = GetInt(kSectionJob, "JFmt", n, 1, file);
  job->fileFormat = format < 0 || format > 5 ? 1 : format;  // an unknown kind reads as TIF
  if (job->fileFormat == 5) job->jpegOption = GetInt(kSectionJob, "JJPGOpt", n, 3, file);
}

// Fills the session part, with the preview rectangle defaulting to the whole device area.
void ReadSystemKeys(SessionSettings* s, const std::string& file) {
  s->IO_Address = GetPlain(kSectionSystem, "IO_Address", 768, file);
  const char* gammaKeys[4] = {"MGammaMaster", "MGammaRed", "MGammaGreen", "MGammaBlue"};
  for (int c = 0; c < 4; ++c) s->monitorGamma[c] = GetPlain(kSectionSystem, gammaKeys[c], 160, file);
  s->PreviewAlign = GetPlain(kSectionSystem, "PreviewAlign", 0, file);
  s->Unit = GetPlain(kSectionSystem, "Unit", 2019, file);
  s->Lamp = GetPlain(kSectionSystem, "Lamp", 2036, file);
  s->ShowRuler = GetPlain(kSectionSystem, "ShowRuler", 1, file);
  s->SameM_Gamma = GetPlain(kSectionSystem, "SameM_Gamma", 1, file);
  s->WholeHistogram = GetPlain(kSectionSystem, "WholeHistogram", 0, file);
  // Device sizes are converted to 1/1200 inch: a width of 5100 at a base resolution of 600 becomes
  // 10200. A base of 0 is replaced by 1200, which avoids a division by zero.
  LONG base = g_store.info.caps.baseResolution ? g_store.info.caps.baseResolution : 1200;
  LONG w = GetAttrInt(ATTR_MAX_WIDTH) * 1200 / base, h = GetAttrInt(ATTR_MAX_HEIGHT) * 1200 / base;
  s->previewRect.left = GetPlain(kSectionSystem, "PrescanLeft", 0, file);
  s->previewRect.top = GetPlain(kSectionSystem, "PrescanTop", 0, file);
  s->previewRect.right = GetPlain(kSectionSystem, "PrescanRight", w, file);
  s->previewRect.bottom = GetPlain(kSectionSystem, "PrescanBottom", h, file);
  s->tool = 0;
  // The attribute acts on the shared session, so it is set only when that session is the one being
  // read.
  if (s == &g_store.session) {
    SetAttrInt(ATTR_UNIT, s->Unit);  // the unit factor follows
  }
  // These values do not come from the file, although PreviewSize is written to it: each read
  // starts with the full device size and no preview taken.
  s->PreviewSize = 2016;
  s->previewWidth = w;
  s->previewHeight = h;
  s->previewTaken = 0;
}

void WriteSystemKeys(const SessionSettings* s, const std::string& file) {
  // Only the low 16 bits are stored, so 66304 is written as 768.
  PutPlain(kSectionSystem, "IO_Address", s->IO_Address & 0xFFFF, file);
  const char* gammaKeys[4] = {"MGammaMaster", "MGammaRed", "MGammaGreen", "MGammaBlue"};
  for (int c = 0; c < 4; ++c) PutPlain(kSectionSystem, gammaKeys[c], s->monitorGamma[c], file);
  PutPlain(kSectionSystem, "PreviewAlign", s->PreviewAlign, file);
  PutPlain(kSectionSystem, "ScanType", GetAttrInt(ATTR_SCAN_MODE), file);
  // Without a current job there is nothing to ask the attribute for, and 0 is written.
  PutPlain(kSectionSystem, "ScanResolution", CurrentJob() ? GetAttrInt(ATTR_RESOLUTION) : 0, file);
  PutPlain(kSectionSystem, "nDocumentType", CurrentJob() ? GetAttrInt(ATTR_DOCUMENT_TYPE) : 0, file);
  PutPlain(kSectionSystem, "nColorChannel", s->nColorChannel, file);
  PutPlain(kSectionSystem, "nSRotate", g_store.rotationStep, file);
  PutPlain(kSectionSystem, "nFlipHorizontal", g_store.flipHorizontal, file);
  PutPlain(kSectionSystem, "nFlipVertical", g_store.flipVertical, file);
  PutPlain(kSectionSystem, "PreviewSize", s->PreviewSize, file);
  PutPlain(kSectionSystem, "Unit", s->Unit, file);
  PutPlain(kSectionSystem, "Lamp", s->Lamp, file);
  PutPlain(kSectionSystem, "ShowRuler", s->ShowRuler, file);
  PutPlain(kSectionSystem, "SameM_Gamma", s->SameM_Gamma, file);
  PutPlain(kSectionSystem, "WholeHistogram", s->WholeHistogram, file);
  PutPlain(kSectionSystem, "PrescanLeft", s->previewRect.left, file);
  PutPlain(kSectionSystem, "PrescanTop", s->previewRect.top, file);
  PutPlain(kSectionSystem, "PrescanRight", s->previewRect.right, file);
  PutPlain(kSectionSystem, "PrescanBottom", s->previewRect.bottom, file);
}

int FeederReady() {
  if (g_feederReady) return g_feederReady();
  return IsFeederReady(static_cast<DWORD>(g_store.session.deviceHandle), &g_scannerStatus);
}

int AdapterReady() {
  if (g_adapterReady) return g_adapterReady();
  return IsTransparencyAdapterReady(static_cast<DWORD>(g_store.session.deviceHandle), &g_scannerStatus);
}

// The stored original as the device can take it; *cut when only this job
// of the file is to be read.
LONG CheckedOriginal(LONG original, bool* cut) {
  if (original < 2102 || original > 2116) return kOriginalReflective;
  if (original == kOriginalFeeder) {
    if (!FeederReady()) return kOriginalReflective;
    *cut = true;
    return original;
  }
  if ((original >= 2106 && original <= 2110) || original == 2112) return kOriginalReflective;
  if (!AdapterReady()) return kOriginalReflective;
  bool negative = original == 2103 || original == 2111 || (original >= 2113 && original <= 2116);
  if (negative && !UI_ModelHasNegatives()) return 2102;
  return original;
}

std::string ProductName() {
  char name[64] = {};
  LoadStringA(LocModule(), kStringProductName, name, sizeof name);
  return name;
}

}  // namespace

// The buffer must have room for the key, up to 11 characters of number and the closing zero;
// callers here use 64 bytes.
char* MakeKeyName(char* buffer, const char* key, int n) {
  sprintf(buffer, "%s%d", key, n);
  return buffer;
}

// A bare name is expanded because the profile functions would look for it in the Windows
// directory, while GetFileAttributesA would look in the current one. A name with a separator or
// colon passes unchanged, so applying this twice does no harm.
std::string SettingsFilePath(const std::string& file) {
  if (file.find_first_of("\\/:") != std::string::npos) return file;
  return WindowsFilePath(file);
}

BOOL SettingsAreCurrent() { return g_settingsCurrent; }
const char* CurrentSettingsFile() { return g_currentFile; }
// Null clears the name, and a path longer than 255 characters is cut.
void SetCurrentSettingsFile(const char* file) { lstrcpynA(g_currentFile, file ? file : "", sizeof g_currentFile); }

void SetOriginalReadyChecks(int (*feederReady)(), int (*adapterReady)()) {
  g_feederReady = feederReady;
  g_adapterReady = adapterReady;
}

// Collects all four curves in a local copy and stores them only when each knot has passed, so a
// FALSE result leaves the job's curves untouched. An absent count reads as 0 and fails.
BOOL ReadCurveKnots(const char* fileName, int n, ScanJob* job) {
  std::string file = SettingsFilePath(fileName);
  CurveKnots read = {};
  for (int c = 0; c < 4; ++c) {
    char key[48];
    snprintf(key, sizeof key, "U%sCurveKnotNumber", kCurveChannels[c]);
    int count = GetInt(kSectionUser, key, n, 0, file);
    if (count < 2 || count > kMaxKnots) return FALSE;
    read.count[c] = static_cast<BYTE>(count);
    int last = -1;
    for (int i = 0; i < count; ++i) {
      snprintf(key, sizeof key, "U%sCurveKnot%dX", kCurveChannels[c], i);
      int x = GetInt(kSectionUser, key, n, -1, file);
      snprintf(key, sizeof key, "U%sCurveKnot%dY", kCurveChannels[c], i);
      int y = GetInt(kSectionUser, key, n, -1, file);
      // X must rise strictly, so 0, 128, 128 fails at the third knot. A missing coordinate reads
      // as -1 and fails too. What passes fits in a BYTE.
      if (x <= last || x > 255 || y < 0 || y > 255) return FALSE;
      read.x[c][i] = static_cast<BYTE>(x);
      read.y[c][i] = static_cast<BYTE>(y);
      last = x;
    }
  }
  job->settings.curves = read;
  return TRUE;
}

void WriteCurveKnots(const char* fileName, int n, const ScanJob* job) {
  std::string file = SettingsFilePath(fileName);
  const CurveKnots& k = job->settings.curves;
  for (int c = 0; c < 4; ++c) {
    char key[48];
    snprintf(key, sizeof key, "U%sCurveKnotNumber", kCurveChannels[c]);
    PutInt(kSectionUser, key, n, k.count[c], file);
    // Knots beyond the count that an earlier, longer curve left in the file stay there; the reader
    // stops at the count and never sees them.
    for (int i = 0; i < k.count[c] && i < kMaxKnots; ++i) {
      snprintf(key, sizeof key, "U%sCurveKnot%dX", kCurveChannels[c], i);
      PutInt(kSectionUser, key, n, k.x[c][i], file);
      snprintf(key, sizeof key, "U%sCurveKnot%dY", kCurveChannels[c], i);
      PutInt(kSectionUser, key, n, k.y[c][i], file);
    }
  }
}

// Fills the current job, not one passed in, so ReadSettingsFile depends on NewJob making the new
// job current. Without a current job it still returns 1, and the version flag stays as it was.
int ReadUserSettings(const char* fileName, int n, SessionSettings*) {
  std::string file = SettingsFilePath(fileName);
  ScanJob* job = CurrentJob();
  if (job == nullptr) return 1;
  g_settingsCurrent = GetPlain(kSectionFotivo, "SettingVer", 0, file) >= static_cast<int>(kSettingVersion);
  bool exists = GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
  // The existence test keeps a mere read from creating the file, which the write function would
  // do.
  if (!g_settingsCurrent && exists) WritePrivateProfileStringA(kSectionFotivo, "SettingVer", "0", file.c_str());
  ReadUserKeys(job->settings, n, file);
  if (!ReadCurveKnots(fileName, n, job)) {
    CurveKnots& k = job->settings.curves;
    // Unusable curves become a straight line: clearing supplies the knot at 0,0, and the loop adds
    // the one at 255,255 for each channel.
    k = CurveKnots{};
    for (int c = 0; c < 4; ++c) {
      k.count[c] = 2;
      k.x[c][1] = 255;
      k.y[c][1] = 255;
    }
  }
  return 1;
}

// Returns 0 only when the user declines an out-of-date file, and at that point neither the jobs
// nor the session have changed. With append, the file's jobs are added to the list; otherwise they
// replace it, and a file with one job is read into the current job in place.
int ReadSettingsFile(const char* fileName, BOOL append, SessionSettings* settings) {
  std::string file = SettingsFilePath(fileName);
  bool exists = GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
  // A missing file reads as defaults; only an existing old one asks.
  if (exists) {
    if (GetPlain(kSectionFotivo, "SettingVer", 0, file) < static_cast<int>(kSettingVersion)) {
      HWND owner = g_store.layout.mainWindow;
      if (UI_MessageBox(owner, kKeyOutOfDate, kKeyWarning, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES) {
        return 0;
      }
    }
    WritePrivateProfileStringA(kSectionFotivo, "SettingVer", "300", file.c_str());
  }
  char version[129] = {};
  GetPrivateProfileStringA(kSectionFotivo, "Version", "0.0", version, sizeof version, file.c_str());
  std::string product = ProductName();
  // The stored text need only begin with the product name. An empty name is tested separately,
  // because comparing zero characters would match any file. A missing file also ends here, so the
  // current job gets default user settings and the job list stays as it is.
  if (product.empty() || strncmp(version, product.c_str(), product.size()) != 0) {
    return ReadUserSettings(fileName, kForeignJob, settings);
  }
  LONG jobsBefore = GetAttrInt(ATTR_JOB_COUNT);
  // A count of 0 or below reads as 1, so the loop runs at least once.
  int total = std::clamp(GetPlain(kSectionFotivo, "TotalJob", 1, file), 1, kMaxJobsInFile);
  ReadSystemKeys(settings, file);
  if (!append && total > 1) {
    FreeJobs(FALSE);
    SetAttrInt(ATTR_JOB_COUNT, 1);
  }
  ScanJob* before = CurrentJob();
  ScanJob* last = nullptr;
  // Originals are taken when several jobs replace the list or when there was at most one job
  // before. Appended jobs, and a single job read into a longer list, do not take theirs from the
  // file. The earlier count has to be fetched before FreeJobs for this test.
  bool takeOriginal = !append && (total > 1 || jobsBefore <= 1);
  for (int n = 1; n <= total; ++n) {
    ScanJob* job = (append || total > 1) ? NewJob(FALSE) : CurrentJob();
    if (job == nullptr) break;
    ReadJobKeys(job, n, file);
    SetJobFileExtension(job->fileName, job->fileFormat);
    ReadUserSettings(fileName, n, settings);
    ReadLampsWheelLensRange(job->settings, n, file, false);
    last = job;
    if (takeOriginal) {
      bool cut = false;
      LONG original = CheckedOriginal(GetInt(kSectionUser, "UOrg", n, kOriginalReflective, file), &cut);
      job->settings.UOrg = original;
      g_store.lastOriginal = original;
      // A job on a ready feeder ends the reading; later jobs in the file are skipped.
      if (cut) break;
    }
  }
  bool lastOnFeeder = last && last->settings.UOrg == kOriginalFeeder;
  if (lastOnFeeder) settings->frameMode = 1;
  // DeleteCurrentJob acts on the current job, so the earlier one is made current first. It is
  // removed when several jobs from the file replace it or the last job uses the feeder. A job that
  // was read in place is itself the last one, and the comparison keeps it.
  if (before) SetAttribute(ATTR_CURRENT_JOB, &before);
  if (before && ((!append && total > 1) || lastOnFeeder) && last != before) DeleteCurrentJob();
  Window().UI_RefreshJobList(1);
  return 1;
}

// The product name and version go in first, as ReadSettingsFile decides by them whether the rest
// is its own format. Only keys named here are replaced; others already in the file remain.
int WriteSettingsFile(const char* fileName, BOOL allJobs, SessionSettings* settings) {
  std::string file = SettingsFilePath(fileName);
  WritePrivateProfileStringA(kSectionFotivo, "Version", ProductName().substr(0, 63).c_str(), file.c_str());
  WritePrivateProfileStringA(kSectionFotivo, "SettingVer", "300", file.c_str());
  int count = 0;
  for (ScanJob* j = JobListHead(); j; j = j->next) ++count;
  PutPlain(kSectionFotivo, "TotalJob", allJobs ? count : 1, file);
  WriteSystemKeys(settings, file);
  WriteWindowPlacement(fileName);
  if (allJobs) {
    int n = 1;
    for (ScanJob* j = JobListHead(); j; j = j->next, ++n) {
      WriteJobKeys(j, n, file);
      WriteUserKeys(j, n, file);
    }
  } else if (ScanJob* job = CurrentJob()) {
    // A single job is stored as number 1 wherever it stands in the list, which matches a TotalJob
    // of 1 and the number ReadSettingSlot asks for.
    WriteJobKeys(job, 1, file);
    WriteUserKeys(job, 1, file);
  }
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());  // flush
  return 1;
}

// A window that does not exist is stored as a rectangle of zeros.
void WriteWindowPlacement(const char* fileName) {
  std::string file = SettingsFilePath(fileName);
  PutPlain(kSectionSystem, "ScreenWidth", GetSystemMetrics(SM_CXFULLSCREEN), file);
  PutPlain(kSectionSystem, "ScreenHeight", GetSystemMetrics(SM_CYFULLSCREEN), file);
  RECT main = {}, pane = {};
  HWND mainWindow = g_store.layout.mainWindow;
  if (mainWindow) GetWindowRect(mainWindow, &main);
  if (g_store.layout.previewPane) GetWindowRect(g_store.layout.previewPane, &pane);
  bool minimised = mainWindow && IsIconic(mainWindow);
  PutPlain(kSectionSystem, "WndControlLeft", main.left, file);
  PutPlain(kSectionSystem, "WndControlTop", main.top, file);
  PutPlain(kSectionSystem, "WndControlRight", main.right, file);
  PutPlain(kSectionSystem, "WndControlBottom", main.bottom, file);
  PutPlain(kSectionSystem, "WndControlMinimize", minimised ? 1 : 0, file);
  // The job list keys repeat the main window's corner, and WndJobListMaximize below follows the
  // preview pane's state.
  PutPlain(kSectionSystem, "WndJobListLeft", main.left, file);
  PutPlain(kSectionSystem, "WndJobListTop", main.top, file);
  PutPlain(kSectionSystem, "WndJobListMinimize", 0, file);
  PutPlain(kSectionSystem, "WndPreviewLeft", pane.left, file);
  PutPlain(kSectionSystem, "WndPreviewTop", pane.top, file);
  PutPlain(kSectionSystem, "WndPreviewRight", pane.right, file);
  PutPlain(kSectionSystem, "WndPreviewBottom", pane.bottom, file);
  bool maximised = g_store.layout.previewPane && IsZoomed(g_store.layout.previewPane);
  PutPlain(kSectionSystem, "WndJobListMaximize", maximised ? 1 : 0, file);
}

namespace {

// One row serves both reading and writing, so a new LONG preference needs only a row in the table.
// The float lpiFactor does not fit the member type and is neither read nor written here.
struct PreferenceKey {
  const char* key;
  LONG Preferences::*field;
  LONG fallback;
};

const PreferenceKey kPreferenceKeys[] = {
    {"KeepPreview", &Preferences::KeepPreview, 1},
    {"KeepSetting", &Preferences::KeepSetting, 1},
    {"ColorPreview", &Preferences::ColorPreview, 1},
    {"AutoDetectFrame", &Preferences::AutoDetectFrame, 0},
    {"PrevCurrentParam", &Preferences::PrevCurrentParam, 0},
    {"PreviewRes", &Preferences::PreviewRes, 1},
    {"QualityScan", &Preferences::QualityScan, 1},
    {"EnableAuto", &Preferences::EnableAuto, 0},
    {"AutoMode", &Preferences::AutoMode, 22134},
    {"AutoDeskew", &Preferences::AutoDeskew, 22141},
    {"AutoCrop", &Preferences::AutoCrop, 22138},
};

}  // namespace

void ReadPreferences() {
  std::string file = SettingsFilePath(kMainSettingsFile);
  Preferences& p = g_store.preferences;
  for (const PreferenceKey& k : kPreferenceKeys) p.*(k.field) = GetPlain(kSectionPreference, k.key, k.fallback, file);
}

void WritePreferences() {
  std::string file = SettingsFilePath(kMainSettingsFile);
  const Preferences& p = g_store.preferences;
  for (const PreferenceKey& k : kPreferenceKeys) {
    char text[32];
    snprintf(text, sizeof text, "%u", static_cast<unsigned>(p.*(k.field)));
    WritePrivateProfileStringA(kSectionPreference, k.key, text, file.c_str());
  }
}

namespace {

// Slot 3 gives "bvnew03.ini"; a number outside 1 to 5 gives the default slot file.
std::string SlotFile(int slot) {
  if (slot < 1 || slot > 5) return kDefaultSlotFile;
  char name[16];
  snprintf(name, sizeof name, "bvnew%02d.ini", slot);
  return name;
}

}  // namespace

int ReadSettingSlot(SessionSettings* settings, int slot) {
  std::string name = SlotFile(slot);
  char version[32] = {};
  GetPrivateProfileStringA(kSectionFotivo, "SettingVer", "0.0", version, sizeof version,
                           SettingsFilePath(name).c_str());
  // "0.0" comes back when the version key is absent, meaning the slot was never written; the
  // unused job number then makes each lookup fall back to its default. Only user keys are taken
  // from a slot, although WriteSettingSlot stores the job and system keys as well.
  return ReadUserSettings(name.c_str(), strcmp(version, "0.0") == 0 ? kUnwrittenSlotJob : 1, settings);
}

int WriteSettingSlot(SessionSettings* settings, int slot) {
  std::string name = SlotFile(slot);
  WritePrivateProfileStringA(kSectionFotivo, "SettingVer", "300", SettingsFilePath(name).c_str());
  return WriteSettingsFile(name.c_str(), FALSE, settings);
}

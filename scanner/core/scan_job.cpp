// The job list: records, defaults, unique file names, batch order, job
// resolution, the union job and the preview job.
#include "scanner/core/scan_job.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/scan_reader.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"

namespace {

constexpr LONG kMaxCounter = 9999;
constexpr int kNameChars = 8;   // a candidate of 9 or more characters is too long
constexpr int kFolderChars = 128;
constexpr int kKeyButtonScan = 22011;    // "DlgButtonScan"
constexpr int kKeyButtonDoJob = 22012;   // "DlgButtonDoJob"

// Singly linked in order of creation. NewJob appends at the end, and positions count from 0 along
// the list.
ScanJob* g_head = nullptr;

// One step of the batch order. It is a list of its own, so sorting leaves the job list as it is,
// and it points to jobs without owning them.
struct BatchNode {
  HGLOBAL memory;
  ScanJob* job;
  BatchNode* next;
};
// Holds only where handles and pointers take four bytes each, so a 64-bit build stops here.
static_assert(sizeof(BatchNode) == 12);
BatchNode* g_batch = nullptr;
// While this is off, LensChangesAfter reports FALSE for any job.
BOOL g_frameByFrame = FALSE;

void SetCurrent(ScanJob* job) { SetAttribute(ATTR_CURRENT_JOB, &job); }

void ChangeJobCount(LONG delta) {
  LONG count = GetAttrInt(ATTR_JOB_COUNT) + delta;
  SetAttrInt(ATTR_JOB_COUNT, count);
  // The Scan button (push button 1) names one job or several.
  HWND scan = g_store.layout.pushButtons[1].window;
  // The count is stored even when the button has no window yet.
  if (scan) {
    char text[64];
    LoadLocString(count > 1 ? kKeyButtonDoJob : kKeyButtonScan, text, sizeof text);
    SetWindowTextA(scan, text);
    InvalidateRect(scan, nullptr, TRUE);
  }
}

// Indexed by a job's fileFormat, 0 to 5, so the order must match the format numbers.
const char* kExtensions[] = {".BMP", ".TIF", ".PCX", ".PSD", ".TGA", ".JPG"};

// A directory of that name counts as existing too, which is right for choosing a free file name.
bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void DefaultSettings(ScanJob* job) {
  JobSettings& s = job->settings;
  s = JobSettings{};
  for (int c = 0; c < 4; ++c) {
    s.UH.v[c] = 255;
    s.US.v[c] = 0;
    s.UG.v[c] = 100;
    // The first point stays at the zeros set above, so the two points (0, 0) and (255, 255) make a
    // straight line that changes nothing.
    s.curves.count[c] = 2;
    s.curves.x[c][1] = 255;
    s.curves.y[c][1] = 255;
    s.URangeMax.v[c] = 255;
    s.URangeMin.v[c] = 0;
  }
  static const LONG kCustom[3] = {50, 125, 250};
  for (int i = 0; i < 9; ++i) {
    // Three groups of 50, 125, 250. GetJobResolution reads slots 0 to 2 for dpi choices and 3 to 5
    // for the ones scaled by lpiFactor.
    s.UCustomRes[i] = kCustom[i % 3];
    s.UCustom2[i] = kCustom[i % 3];
  }
  s.UCnt = 128;
  s.USat = 100;
  s.UScaleId = kScale100;
  s.UWidthUnitId = 6;
  s.UHeightUnitId = 6;
  s.ULock = 1;
  s.scaleWidthLeads = 1;
  s.UXScale = 100.0f;
  s.UYScale = 100.0f;
  s.UScMd = kModeRgb;
  s.UOrg = kOriginalReflective;
  // One choice for each resolution unit, decoded by GetJobResolution: 2139 - 2131 = 8 picks 300
  // from kDpi, and 2186 - 2181 = 5 picks 150 from kLpi.
  s.URes[0] = 2139;
  s.URes[1] = 2186;
  s.URes[2] = 2139;
  s.resUnit = kResUnitDpi;
  s.UDsc = kDescreenNone;
  s.UFlt = 2223;
  s.UUSMAmt = 50;
  s.UUSMRad = 10;
  s.UCalLamp = 128;
  s.UScanLamp = 128;
  s.UAutoLamp = 1;
}

// Cuts up to four digits off the end of base and returns their value, 0 if there are none.
// "IMG007" becomes "IMG" and 7; "SCAN12345" becomes "SCAN1" and 2345.
LONG ParseTrailingCounter(std::string& base) {
  size_t digits = 0;
  while (digits < 4 && digits < base.size() && isdigit(static_cast<unsigned char>(base[base.size() - 1 - digits]))) {
    ++digits;
  }
  LONG counter = digits ? atol(base.substr(base.size() - digits).c_str()) : 0;
  base.erase(base.size() - digits);
  return std::clamp<LONG>(counter, 0, kMaxCounter);
}

}  // namespace

ScanJob* JobListHead() { return g_head; }

ScanJob* CurrentJob() {
  ScanJob* job = nullptr;
  GetAttribute(ATTR_CURRENT_JOB, &job);
  return job;
}

// The block stays locked for the job's whole life, so plain pointers to it remain valid. The job
// is not in the list yet; a caller that does not link it must pass it to FreeJob.
ScanJob* AllocJob() {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(ScanJob));
  if (memory == nullptr) return nullptr;
  auto* job = static_cast<ScanJob*>(GlobalLock(memory));
  if (job == nullptr) {
    GlobalFree(memory);
    return nullptr;
  }
  job->memory = memory;
  SetFrameDefaults(job);
  return job;
}

void FreeJob(ScanJob* job) {
  if (job == nullptr) return;
  // The handle lies inside the block itself, so it has to be copied out before the unlock. The job
  // must already be out of the list, as nothing is unlinked here.
  HGLOBAL memory = job->memory;
  GlobalUnlock(memory);
  GlobalFree(memory);
}

void ApplyToneDefaults(ScanJob* job) {
  // The mode's channels get the default highlight: master for grey and
  // line-art modes, red, green and blue for colour modes.
  LONG mode = job->settings.UScMd;
  bool colour = mode == 2081 || mode == 2082 || mode == 2087 || mode == 2096;
  LONG highlight = UI_DefaultHighlight();
  for (int c = 0; c < 4; ++c) job->settings.UH.v[c] = (colour ? c > 0 : c == 0) ? highlight : 255;
  job->settings.UG.v[0] = UI_DefaultGamma();
}

void SetFrameDefaults(ScanJob* job) {
  if (job == nullptr) return;
  job->frame = RECT{1200, 1200, 3600, 3600};
  job->toFile = 0;
  // Must come before ApplyToneDefaults, which reads the mode set here and replaces the highlights
  // and the master gamma.
  DefaultSettings(job);
  ApplyToneDefaults(job);
}

char* GetDefaultJobFolder(char* buffer) {
  std::string folder = CurrentDirectory();
  // The buffer must hold 130 bytes: 128 characters, an added backslash and the terminator. On
  // failure it becomes an empty string and the result is null.
  if (folder.empty() || folder.size() > kFolderChars) {
    buffer[0] = '\0';
    return nullptr;
  }
  if (folder.back() != '\\') folder += '\\';
  strcpy(buffer, folder.c_str());
  return buffer;
}

ScanJob* NewJob(BOOL fresh) {
  ScanJob* job = AllocJob();
  if (job == nullptr) return nullptr;
  if (g_head == nullptr) {
    g_head = job;
  } else {
    ScanJob* last = g_head;
    // The number is one above the highest in use, while the position is just the place in the
    // list: after jobs numbered 0, 1 and 5 the new one gets number 6 and position 3. The first job
    // keeps the zeros from AllocJob.
    LONG highest = last->number;
    while (last->next) {
      last = last->next;
      highest = std::max(highest, last->number);
    }
    job->position = last->position + 1;
    job->number = highest + 1;
    last->next = job;
  }
  ChangeJobCount(1);
  // Read before the new job is made current, since it is the one to copy from. With no current job
  // the defaults are used even if fresh is FALSE.
  ScanJob* current = CurrentJob();
  if (fresh || current == nullptr) {
    SetFrameDefaults(job);
    job->fileFormat = 1;
    job->jpegOption = 3;
    job->fileName[0] = '\0';
    GetDefaultJobFolder(job->folder);
  } else {
    job->settings = current->settings;
    job->toFile = current->toFile;
    job->frame = current->frame;
    job->fileFormat = current->fileFormat;
    job->jpegOption = current->jpegOption;
    memcpy(job->fileName, current->fileName, sizeof job->fileName);
    memcpy(job->folder, current->folder, sizeof job->folder);
  }
  // Needs the format, folder and name set above. A copied "SCAN12.TIF" is still held by its source
  // job, so the search moves on to "SCAN13.TIF" or the next free number.
  MakeUniqueJobName(job);
  SetCurrent(job);
  Window().UI_RefreshJobList(0);
  return job;
}

int DeleteCurrentJob() {
  ScanJob* current = CurrentJob();
  // The last remaining job is kept, so a neighbour is there to become current.
  if (current == nullptr || g_head == nullptr || g_head->next == nullptr) return 0;
  ScanJob* before = nullptr;
  for (ScanJob* j = g_head; j && j != current; j = j->next) before = j;
  if (before == nullptr && g_head != current) return 0;  // not in the list
  ScanJob* after = current->next;
  if (before) {
    before->next = after;
  } else {
    g_head = after;
  }
  LONG position = current->position;
  // The job before takes over, or the one after when the head is deleted. This precedes FreeJob so
  // that the attribute does not point at freed memory.
  SetCurrent(before ? before : after);
  ChangeJobCount(-1);
  FreeJob(current);
  // Closes the gap in positions: deleting position 1 of 0 to 3 turns 2 and 3 into 1 and 2. Job
  // numbers stay as they are.
  for (ScanJob* j = after; j; j = j->next) j->position = position++;
  Window().UI_RefreshJobList(0);
  return 1;
}

// With all set the list is emptied; otherwise the current job survives as the only one, at
// position 0.
void FreeJobs(BOOL all) {
  ScanJob* current = CurrentJob();
  ScanJob* job = g_head;
  g_head = nullptr;
  while (job) {
    ScanJob* next = job->next;
    if (all || job != current) {
      FreeJob(job);
    } else {
      job->next = nullptr;
      job->position = 0;
      g_head = job;
    }
    job = next;
  }
  if (all) {
    ScanJob* none = nullptr;
    SetAttribute(ATTR_CURRENT_JOB, &none);
    SetAttrInt(ATTR_JOB_COUNT, 0);
  } else {
    SetAttrInt(ATTR_JOB_COUNT, g_head ? 1 : 0);
  }
}

// Right and bottom edges lie outside a frame. Where frames overlap the earliest in the list wins,
// and a miss leaves the current job unchanged.
ScanJob* SelectJobAtPoint(LONG x, LONG y) {
  for (ScanJob* j = g_head; j; j = j->next) {
    if (x >= j->frame.left && x < j->frame.right && y >= j->frame.top && y < j->frame.bottom) {
      SetCurrent(j);
      return j;
    }
  }
  return nullptr;
}

// Turns a place in the list into the job's lasting number; *number is untouched when 0 is
// returned.
int GetJobNumberAt(LONG* number, LONG position) {
  for (ScanJob* j = g_head; j; j = j->next) {
    if (j->position == position) {
      *number = j->number;
      return 1;
    }
  }
  return 0;
}

// Leaves *job untouched when no job has the number.
int FindJob(ScanJob** job, LONG number) {
  for (ScanJob* j = g_head; j; j = j->next) {
    if (j->number == number) {
      *job = j;
      return 1;
    }
  }
  return 0;
}

void SetJobFileExtension(char* name, LONG format) {
  size_t n = strlen(name);
  // Only a dot followed by exactly three characters is taken as an extension. The buffer needs
  // room for four more characters, and a format outside 0 to 5 leaves the name without one.
  if (n >= 4 && name[n - 4] == '.') name[n - 4] = '\0';
  if (format >= 0 && format <= 5) strcat(name, kExtensions[format]);
}

int IsJobFileTaken(LONG jobNumber, const char* folder, const char* name) {
  for (ScanJob* j = g_head; j; j = j->next) {
    // Case is ignored, as Windows does for file names, and the job's own entry is passed over so
    // that it does not block itself.
    if (j->number != jobNumber && lstrcmpiA(j->folder, folder) == 0 && lstrcmpiA(j->fileName, name) == 0) return 1;
  }
  return 0;
}

int MakeUniqueJobName(ScanJob* job) {
  std::string base;
  LONG counter;
  if (job->fileName[0] == '\0') {
    base = "NALO";
    counter = std::clamp<LONG>(job->number, 0, kMaxCounter);
  } else {
    base = job->fileName;
    if (base.size() >= 4 && base[base.size() - 4] == '.') base.resize(base.size() - 4);
    counter = ParseTrailingCounter(base);
  }
  // Every counter once at most: when all are taken the name stays as it was
  // and the caller's save is refused.
  for (LONG tries = 0; tries <= kMaxCounter; ++tries) {
    std::string stem = base;
    std::string candidate;
    // Shortens the stem until stem and counter fit in eight characters: "HOLIDAYS" with 0 gives
    // "HOLIDAY0", with 10 "HOLIDA10". Each try starts again from the full base.
    for (;;) {
      candidate = stem + std::to_string(counter);
      if (static_cast<int>(candidate.size()) <= kNameChars || stem.empty()) break;
      stem.pop_back();
    }
    char name[32];
    lstrcpynA(name, candidate.c_str(), 24);
    SetJobFileExtension(name, job->fileFormat);
    // Both checks are needed: a name may be promised to another job before its file is on disk.
    if (!FileExists(std::string(job->folder) + name) && !IsJobFileTaken(job->number, job->folder, name)) {
      strcpy(job->fileName, name);
      return 1;
    }
    // Wraps round so that low counters are tried too: 9998, 9999, 0, 1 and so on.
    counter = counter >= kMaxCounter ? 0 : counter + 1;
  }
  return 0;
}

void FreeBatchOrder() {
  while (g_batch) {
    BatchNode* next = g_batch->next;
    HGLOBAL memory = g_batch->memory;
    GlobalUnlock(memory);
    GlobalFree(memory);
    g_batch = next;
  }
}

// Selection sort: each round appends the job with the lowest key that is not in the order yet, so
// jobs of one lens come together and run from top to bottom.
void BuildBatchOrder() {
  FreeBatchOrder();
  ScanJob* current = CurrentJob();
  int count = 0;
  for (ScanJob* j = g_head; j; j = j->next) ++count;
  BatchNode* tail = nullptr;
  auto inOrder = [](ScanJob* job) {
    for (BatchNode* n = g_batch; n; n = n->next) {
      if (n->job == job) return true;
    }
    return false;
  };
  for (int round = 0; round < count; ++round) {
    ScanJob* best = nullptr;
    DWORD bestKey = 0;
    for (ScanJob* j = g_head; j; j = j->next) {
      if (inOrder(j)) continue;
      SetCurrent(j);  // the lens code reads the job's attributes
      // The lens outweighs the top edge: code 1 with top 1200 gives 1200, code 2 with top 300
      // gives 65835 and comes later. Equal keys keep list order.
      DWORD key = static_cast<DWORD>(UI_LensCode()) * 65535u + static_cast<DWORD>(j->frame.top) - 65535u;
      if (best == nullptr || key < bestKey) {
        best = j;
        bestKey = key;
      }
    }
    if (best == nullptr) break;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BatchNode));
    auto* node = memory ? static_cast<BatchNode*>(GlobalLock(memory)) : nullptr;
    // Out of memory ends the sort early, and the order holds just the jobs placed so far.
    if (node == nullptr) {
      if (memory) GlobalFree(memory);
      break;
    }
    node->memory = memory;
    node->job = best;
    if (tail) {
      tail->next = node;
    } else {
      g_batch = node;
    }
    tail = node;
  }
  // Undoes the switching of the current job done while the keys were worked out.
  SetCurrent(current);
}

// Null means either that the job is the last or that it is not in the order.
ScanJob* NextInBatchOrder(ScanJob* job) {
  for (BatchNode* n = g_batch; n; n = n->next) {
    if (n->job == job) return n->next ? n->next->job : nullptr;
  }
  return nullptr;
}

ScanJob* FirstInBatchOrder() { return g_batch ? g_batch->job : nullptr; }

void SetFrameByFrameBatch(BOOL on) { g_frameByFrame = on; }

BOOL LensChangesAfter(ScanJob* job) {
  if (job == nullptr || !g_frameByFrame) return FALSE;
  ScanJob* next = NextInBatchOrder(job);
  // After the last job the answer is TRUE whatever the lens, so this test comes before the lens
  // count.
  if (next == nullptr) return TRUE;
  if (g_store.info.caps.lensCount <= 1) return FALSE;
  ScanJob* current = CurrentJob();
  // UI_LensCode works on the current job, so both jobs are made current in turn and the real one
  // is put back.
  SetCurrent(job);
  int a = UI_LensCode();
  SetCurrent(next);
  int b = UI_LensCode();
  SetCurrent(current);
  return a != b;
}

LONG GetJobResolution(ScanJob* job) {
  if (job == nullptr) return 100;
  static const LONG kDpi[] = {1400, 1200, 1000, 800, 700, 600, 500, 400, 300, 200, 150, 100, 75};
  static const LONG kHigh[] = {1600, 1800, 2000, 2100, 2400, 2800, 3000, 3200, 3500, 3600, 4000, 4200, 4800,
                               5000, 5600, 6000, 6400, 7000, 7200, 8000, 8400, 9000, 9600, 9800, 10000};
  static const LONG kLpi[] = {600, 400, 300, 200, 175, 150, 133, 120, 100, 85, 65, 55};
  const JobSettings& s = job->settings;
  // Selects which of the three stored choices applies; the range of the code then selects the
  // table, whatever the unit.
  int unit = s.resUnit == 2207 ? 1 : s.resUnit == 2208 ? 2 : 0;
  LONG choice = s.URes[unit];
  float lpiFactor = g_store.preferences.lpiFactor;
  LONG dpi = 0;
  if (choice >= 2131 && choice <= 2143) {
    dpi = kDpi[choice - 2131];
  } else if (choice >= 2146 && choice <= 2148) {
    dpi = s.UCustomRes[choice - 2146];
  } else if (choice >= 2150 && choice <= 2174) {
    dpi = kHigh[choice - 2150];
  } else if (choice >= 2181 && choice <= 2192) {
    // Adding 0.5 rounds to the nearest whole number: 133 with a factor of 1.5 is 199.5 and becomes
    // 200.
    dpi = static_cast<LONG>(kLpi[choice - 2181] * lpiFactor + 0.5f);
  } else if (choice >= 2195 && choice <= 2197) {
    dpi = static_cast<LONG>(s.UCustomRes[3 + choice - 2195] * lpiFactor + 0.5f);
  }
  char trace[48];
  snprintf(trace, sizeof trace, "\nResolution = %ld\n", dpi);
  OutputDebugStringA(trace);
  LONG maxDpi = GetAttrInt(ATTR_MAX_DPI);
  // A limit of 0 or less means no limit. A code outside all the ranges has left dpi at 0 and ends
  // as 100.
  if (maxDpi > 0 && dpi > maxDpi) dpi = maxDpi;
  return dpi <= 0 ? 100 : dpi;
}

// Returns a job outside the list, which the caller frees. Its frame is the smallest rectangle
// around all frames, gaps between them included.
ScanJob* MergeFrames() {
  if (g_head == nullptr) return nullptr;
  ScanJob* merged = AllocJob();
  if (merged == nullptr) return nullptr;
  merged->settings.UOrg = g_head->settings.UOrg;
  RECT u = g_head->frame;
  LONG maxX = 0, maxY = 0;
  bool descreen = false, colour = false, grey = false;
  for (ScanJob* j = g_head; j; j = j->next) {
    u.left = std::min(u.left, j->frame.left);
    u.top = std::min(u.top, j->frame.top);
    u.right = std::max(u.right, j->frame.right);
    u.bottom = std::max(u.bottom, j->frame.bottom);
    LONG x = 0, y = 0;
    // The largest x and y over all jobs become the resolutions across and down, so the most
    // demanding job sets them.
    UI_GetOutputSize(j, &x, &y, TRUE);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
    if (j->settings.UDsc != kDescreenNone) descreen = true;
    LONG m = j->settings.UScMd;
    if (m == 2081 || m == 2082 || (m >= 2087 && m <= 2093) || m == 2096) colour = true;
    if (m == 2083 || m == 2084 || m == 2095) grey = true;
  }
  merged->frame = u;
  // The richest mode among the jobs wins: one colour job makes the whole scan colour, and line art
  // remains only if no job needs more.
  merged->settings.UScMd = colour ? kModeRgb : grey ? kModeGray : kModeLineart;
  const ScannerCapsBlock& caps = g_store.info.caps;
  LONG limitX = caps.opticalX, limitY = caps.opticalY;
  // The second lens and its limits depend on the first job in the list alone.
  if (caps.lensCount > 1 && UI_DeviceFlag8Clear() && g_head->settings.ULenId == 1) {
    merged->settings.ULenId = 1;
    limitX = caps.lens2OpticalX;
    limitY = caps.lens2OpticalY;
  }
  // Capped before the descreen minimum is applied, so that minimum may go above the optical limit:
  // 600 capped to 300 rises to 400 if the minimum is 400.
  maxX = std::min(maxX, limitX);
  maxY = std::min(maxY, limitY);
  if (descreen) {
    // The descreen step needs at least the resolution the device's word
    // maps to.
    const LONG high = MapHighResolution(caps.mergeWord);
    maxX = std::max(maxX, high);
    maxY = std::max(maxY, high);
  }
  JobSettings& s = merged->settings;
  s.URes[0] = kResCustomDpi1;
  s.resUnit = kResUnitDpi;
  s.UCustomRes[0] = maxX;
  s.UCustomRes[3] = maxX;
  s.UCustomRes[6] = maxX;
  // The test for 0 also keeps the division below from dividing by zero.
  if (maxX == maxY || maxX == 0) {
    s.UScaleId = kScale100;
  } else {
    s.UScaleId = kScaleCustom;
    s.UWidthUnitId = 6;
    s.UHeightUnitId = 6;
    s.ULock = 0;
    s.scaleWidthLeads = 1;
    s.UXScale = 100.0f;
    // The vertical scale carries the difference, as only maxX is stored as a resolution: 300
    // across and 600 down give 200 percent.
    s.UYScale = static_cast<float>(maxY) / maxX * 100.0f;
  }
  return merged;
}

// Makes the preview's job, which is not put in the list. It works without a current job too,
// starting from RGB and the defaults.
ScanJob* NewFrameFromSettings() {
  ScanJob* current = CurrentJob();
  ScanJob* job = AllocJob();
  if (job == nullptr) return nullptr;
  JobSettings& s = job->settings;
  LONG mode = current ? current->settings.UScMd : kModeRgb;
  if (UI_AutoSetupActive()) {
    s.UScMd = kModeRgb;
  } else if (mode == 2081 || mode == 2082 || mode == 2087 || mode == 2096) {
    s.UScMd = g_store.preferences.ColorPreview ? kModeRgb : kModeGray;
  } else if (mode == 2088 || mode == 2091) {
    // Each of these mode pairs shares one preview mode, regardless of the ColorPreview preference.
    s.UScMd = 2088;
  } else if (mode == 2089 || mode == 2092) {
    s.UScMd = 2089;
  } else if (mode == 2090 || mode == 2093) {
    s.UScMd = 2090;
  } else {
    s.UScMd = kModeGray;
  }
  if (current && g_store.preferences.PrevCurrentParam) {
    const JobSettings& c = current->settings;
    s.UH = c.UH;
    s.US = c.US;
    s.UBrt = c.UBrt;
    s.UCnt = c.UCnt;
    s.UG = c.UG;
    memcpy(s.UBls, c.UBls, sizeof s.UBls);
    memcpy(s.UAdj, c.UAdj, sizeof s.UAdj);
    s.curves = c.curves;
    s.UInv = c.UInv;
  } else {
    // Replaces the default gamma that AllocJob has set, so the preview starts from 100.
    s.UG.v[0] = 100;
  }
  if (current) {
    // Original type and lens are taken over even when the tone settings are not.
    s.UOrg = current->settings.UOrg;
    s.ULenId = current->settings.ULenId;
  }
  job->toFile = 0;
  s.UAAdj = 0;
  s.UMatch = 0;
  s.UMBit = 0;
  GetAttribute(ATTR_PREVIEW_AREA, &job->frame);
  s.URes[0] = kResCustomDpi1;
  s.resUnit = kResUnitDpi;
  LONG previewDpi = UI_AutoSetupActive() ? g_store.session.previewDpi : 75;
  // The preview resolution is held to the device's word: 75 without auto setup, or less if the
  // word is smaller.
  s.UCustomRes[0] = std::min<LONG>(previewDpi, g_store.info.caps.mergeWord);
  return job;
}

// The separator page a printer's separator file asks for, printed before the
// job on a DC of its own through the same bands as a job page: the
// spooler's text separator, the system's standard metafile or a metafile file
// of the user's choice, whose placeholders "%1%", "%2%", "%3%" become the
// document name, the user name and the submission time. The files are
// outside input: every size and offset in them is checked, and a file that
// does not hold together prints no separator.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/whole_file.h"
#include "printproc/job_functions.h"
#include "printproc/print_processor.h"

namespace {

enum Kind { kNoSeparator = 0, kTextSeparator = 1, kStandardMetafile = 2, kMetafileFile = 3 };

constexpr UINT kTextLines = 521;   // 521..525: the text separator's lines
constexpr UINT kTextName = 526;    // the name that asks for the text separator
constexpr UINT kBannerName = 527;  // the name that asks for the standard metafile
constexpr int kNameChars = 40;
constexpr int kLineSource = 128;
constexpr size_t kLineChars = 79;
constexpr DWORD kPlaceableSignature = 0x9AC6CDD7;
constexpr DWORD kPlaceableHeader = 22;
constexpr WORD kClipboardFile = 50000;
constexpr DWORD kClipboardEntry = 89;
constexpr WORD kMetafilePictFormat = 3;
constexpr DWORD kMetaHeaderBytes = 18;
constexpr DWORD kLargestFile = 16u << 20;
constexpr DWORD kLargestClipboardMetafile = 65535;
constexpr WORD kMetaTextOut = 0x0521;
constexpr WORD kMetaExtTextOut = 0x0A32;
constexpr WORD kSeparatorSignature = 0x4E53;

WORD U16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
short S16(const BYTE* p) { return static_cast<short>(U16(p)); }
DWORD U32(const BYTE* p) { return U16(p) | (static_cast<DWORD>(U16(p + 2)) << 16); }

std::string SpoolerString(UINT id, int chars) {
  HMODULE spoolss = LoadLibraryExA("spoolss.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!spoolss) return {};
  std::vector<char> text(static_cast<size_t>(chars) + 1, 0);
  const int n = LoadStringA(spoolss, id, text.data(), chars + 1);
  FreeLibrary(spoolss);
  return std::string(text.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

// A metafile from bits whose own header must fit in them.
HMETAFILE MetafileFromBits(const BYTE* bits, DWORD size) {
  if (size < kMetaHeaderBytes) return nullptr;
  const ULONGLONG claimed = static_cast<ULONGLONG>(U32(bits + 6)) * 2;
  if (claimed < kMetaHeaderBytes || claimed > size) return nullptr;
  return SetMetaFileBitsEx(static_cast<UINT>(claimed), bits);
}

struct Separator {
  HMETAFILE metafile = nullptr;
  int kind = kNoSeparator;
  RECT bounds = {};
  int mapMode = MM_ANISOTROPIC;
  Separator() = default;
  Separator(const Separator&) = delete;
  Separator& operator=(const Separator&) = delete;
  ~Separator() {
    if (metafile) DeleteMetaFile(metafile);
  }

  // Placeable metafile, clipboard file, or a plain metafile, in this order.
  void Load(const std::string& path) {
    std::vector<BYTE> file;
    if (!ReadWholeFile(path, kLargestFile, &file)) return;
    const DWORD size = static_cast<DWORD>(file.size());
    const BYTE* p = file.data();
    if (size >= 4 && U32(p) == kPlaceableSignature) {
      if (size < kPlaceableHeader) return;
      bounds = RECT{S16(p + 6), S16(p + 8), S16(p + 10), S16(p + 12)};
      metafile = MetafileFromBits(p + kPlaceableHeader, size - kPlaceableHeader);
      return;
    }
    if (size >= 4 && U16(p) == kClipboardFile) {
      const DWORD formats = U16(p + 2);
      if (4 + static_cast<ULONGLONG>(formats) * kClipboardEntry > size) return;
      for (DWORD i = 0; i < formats; ++i) {
        const BYTE* entry = p + 4 + i * kClipboardEntry;
        if (U16(entry) != kMetafilePictFormat) continue;
        const DWORD length = U32(entry + 2), offset = U32(entry + 6);
        if (length < 8 || offset > size || length > size - offset) return;
        mapMode = S16(p + offset);
        const short xExt = S16(p + offset + 2), yExt = S16(p + offset + 4);
        if (mapMode == MM_ISOTROPIC && xExt && yExt) bounds = RECT{0, 0, xExt, yExt};
        const DWORD bits = length - 8 < kLargestClipboardMetafile ? length - 8 : kLargestClipboardMetafile;
        metafile = MetafileFromBits(p + offset + 8, bits);
        return;
      }
      return;
    }
    metafile = GetMetaFileA(path.c_str());
  }
};

std::string SystemFile(const char* name) {
  char folder[MAX_PATH];
  const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::string(folder) + "\\" + name;
}

// The submission time as the user reads it: long date, a blank, the time.
std::string SubmittedText(const SYSTEMTIME& utc) {
  SYSTEMTIME local;
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
  char date[128] = "", time[64] = "";
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &local, nullptr, date, sizeof(date));
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &local, nullptr, time, sizeof(time));
  return std::string(date) + " " + time;
}

struct JobText {
  std::string document, user, submitted;
};

// One line of the text separator: its "%s" (if any) takes the value; never
// more than 79 characters whatever the names' length.
std::string Line(const std::string& source, const std::string& value) {
  std::string line = source;
  const size_t at = line.find("%s");
  if (at != std::string::npos) line.replace(at, 2, value);
  if (line.size() > kLineChars) line.resize(kLineChars);
  return line;
}

BOOL DrawTextSeparator(HDC dc, const JobText& job) {
  const int x = GetDeviceCaps(dc, LOGPIXELSX), y0 = GetDeviceCaps(dc, LOGPIXELSY);
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc, &metrics);
  const int h = metrics.tmHeight;
  const std::string lines[] = {
      Line(SpoolerString(kTextLines, kLineSource), ""),
      Line(SpoolerString(kTextLines + 1, kLineSource), ""),
      Line(SpoolerString(kTextLines + 2, kLineSource), job.document),
      Line(SpoolerString(kTextLines + 3, kLineSource), job.user),
      Line(SpoolerString(kTextLines + 4, kLineSource) + job.submitted, ""),
  };
  for (int i = 0; i < 5; ++i)
    TextOutA(dc, x, y0 + (i + 1) * h, lines[i].c_str(), static_cast<int>(lines[i].size()));
  return TRUE;
}

const std::string* Replacement(const JobText& job, const char* text, size_t size) {
  const std::string s(text, size);
  if (s == "%1%") return &job.document;
  if (s == "%2%") return &job.user;
  if (s == "%3%") return &job.submitted;
  return nullptr;
}

// Text records whose whole text is a placeholder are drawn with the job's
// value; every other record is played as it is. The record's counts are
// checked against its own size.
int CALLBACK PlayRecord(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM context) {
  const JobText& job = *reinterpret_cast<const JobText*>(context);
  const BYTE* r = reinterpret_cast<const BYTE*>(record);
  const ULONGLONG bytes = static_cast<ULONGLONG>(record->rdSize) * 2;
  if (record->rdFunction == kMetaTextOut && bytes >= 12) {
    const WORD count = U16(r + 6);
    const ULONGLONG padded = (count + 1u) & ~1u;
    if (8 + padded + 4 <= bytes) {
      const char* text = reinterpret_cast<const char*>(r + 8);
      if (const std::string* value = Replacement(job, text, count)) {
        const short y = S16(r + 8 + padded), x = S16(r + 8 + padded + 2);
        TextOutA(dc, x, y, value->c_str(), static_cast<int>(value->size()));
        return 1;
      }
    }
  } else if (record->rdFunction == kMetaExtTextOut && bytes >= 14) {
    const short y = S16(r + 6), x = S16(r + 8);
    const WORD count = U16(r + 10), options = U16(r + 12);
    const bool withRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    const DWORD textAt = withRect ? 22 : 14;
    if (textAt + static_cast<ULONGLONG>(count) <= bytes) {
      const char* text = reinterpret_cast<const char*>(r + textAt);
      if (const std::string* value = Replacement(job, text, count)) {
        RECT rect = {};
        if (withRect) rect = RECT{S16(r + 14), S16(r + 16), S16(r + 18), S16(r + 20)};
        ExtTextOutA(dc, x, y, options, withRect ? &rect : nullptr, value->c_str(), static_cast<UINT>(value->size()),
                    nullptr);
        return 1;
      }
    }
  }
  PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
  return 1;
}

BOOL DrawMetafileSeparator(HDC dc, const Separator& separator, const JobText& job) {
  SetMapMode(dc, separator.mapMode);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetViewportExtEx(dc, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), nullptr);
  const RECT& b = separator.bounds;
  if (b.left || b.top || b.right || b.bottom) {
    SetWindowOrgEx(dc, b.left, b.top, nullptr);
    SetWindowExtEx(dc, abs(b.left) + abs(b.right), abs(b.top) + abs(b.bottom), nullptr);
  }
  return EnumMetaFile(dc, separator.metafile, PlayRecord, reinterpret_cast<LPARAM>(&job));
}

}  // namespace

void CPrintProcessor::PrintSeparatorPage(print9x::DocumentData* data) {
  if (!data) return;
  EXTDEVMODE* const savedDM = m_lpDM;
  const WORD savedOrientation = m_wDCOrientation;
  const HDC savedDC = m_hDC;

  Separator separator;
  const char* name = data->separatorFile;
  if (name && *name) {
    if (lstrcmpiA(name, SpoolerString(kBannerName, kNameChars).c_str()) == 0) {
      separator.kind = kStandardMetafile;
      separator.Load(SystemFile("spbanner.wmf"));
    } else if (lstrcmpiA(name, SpoolerString(kTextName, kNameChars).c_str()) == 0) {
      separator.kind = kTextSeparator;
    } else {
      separator.kind = kMetafileFile;
      separator.Load(name);
    }
  }
  if (!separator.metafile && separator.kind != kTextSeparator) return;

  std::vector<BYTE> jobInfo;
  if (ReadJobRecord(m_hPrinter, data->jobId, &jobInfo) != JobRead::kRead) return;
  const auto* info = reinterpret_cast<const JOB_INFO_2A*>(jobInfo.data());
  const JobText job = {info->pDocument ? info->pDocument : "", info->pUserName ? info->pUserName : "",
                       SubmittedText(info->Submitted)};

  EXTDEVMODE* dm = new (std::nothrow) EXTDEVMODE;
  if (!dm) return;
  memset(dm, 0, sizeof(*dm));
  dm->dmCustomPaper.cpSize = sizeof(CustomPaperBlock);
  bool haveDevmode = false;
  if (savedDM) {
    *dm = *savedDM;
    haveDevmode = true;
  } else {
    // Only a devmode of the driver's own size fits the working copy.
    const LONG size = DocumentPropertiesA(nullptr, m_hPrinter, m_JobStatus.szPrinterName, nullptr, nullptr, 0);
    haveDevmode = size == static_cast<LONG>(sizeof(EXTDEVMODE)) &&
                  DocumentPropertiesA(nullptr, m_hPrinter, m_JobStatus.szPrinterName,
                                      reinterpret_cast<DEVMODEA*>(dm), nullptr, DM_OUT_BUFFER) == IDOK;
  }
  if (haveDevmode) {
    dm->dmSignature = kSeparatorSignature;
    dm->dmPublic.dmOrientation = DMORIENT_PORTRAIT;
    if (separator.kind != kMetafileFile && SupportsMono1bpp()) {
      dm->dmPublic.dmColor = 0;
      dm->dmPublic.dmBitsPerPel = 1;
    }
    // On the job's printer, like the job's own DC: the devmode's device name
    // may be the model's rather than the printer's.
    HDC dc = CreateDCA(nullptr, m_JobStatus.szPrinterName, nullptr, reinterpret_cast<DEVMODEA*>(dm));
    if (dc) {
      m_lpDM = dm;
      m_wDCOrientation = DMORIENT_PORTRAIT;
      m_hDC = dc;
      DOCINFOA doc = {sizeof(DOCINFOA), data->document, data->outputFile, nullptr, 0x10000};
      if (PlayStartDoc(&doc)) {
        if (StartPhysicalPage(FALSE)) {
          while (PlayNextBand()) {
            const BOOL drawn = separator.kind == kTextSeparator ? DrawTextSeparator(dc, job)
                                                                : DrawMetafileSeparator(dc, separator, job);
            if (!drawn) break;
          }
          EndPhysicalPage();
        }
        PlayEndDoc();
      } else {
        m_bDocStarted = FALSE;
      }
      DeleteDC(dc);
    }
  }
  delete dm;
  m_lpDM = savedDM;
  m_wDCOrientation = savedOrientation;
  m_hDC = savedDC;
}

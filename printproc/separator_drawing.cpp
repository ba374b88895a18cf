// What a separator page draws (see separator_drawing.h): the text
// separator's lines, and a metafile file's records with the job's values in
// place of its placeholders. Every size and offset a file gives is checked
// against the file and the record it lies in.
#include "printproc/separator_drawing.h"

#include <cstdlib>
#include <vector>

#include "common/whole_file.h"
#include "printproc/metafile_records.h"

namespace separators {

namespace {

constexpr UINT kTextLines = 521;  // 521..525: the text separator's lines
constexpr int kLineSource = 128;
constexpr size_t kLineChars = 79;
constexpr DWORD kPlaceableSignature = 0x9AC6CDD7;
constexpr DWORD kPlaceableHeader = 22;
constexpr WORD kClipboardFile = 50000;
constexpr DWORD kClipboardEntry = 89;
constexpr WORD kMetafilePictFormat = 3;
constexpr DWORD kMetaHeaderBytes = 18;
constexpr DWORD kRecordHeaderWords = 3;  // a record's size (32 bits) and function (16 bits)
constexpr WORD kMetaEndOfFile = 0x0000;
constexpr DWORD kLargestFile = 16u << 20;
constexpr DWORD kLargestClipboardMetafile = 65535;
constexpr WORD kMetaTextOut = 0x0521;
constexpr WORD kMetaExtTextOut = 0x0A32;

WORD U16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
short S16(const BYTE* p) { return static_cast<short>(U16(p)); }
DWORD U32(const BYTE* p) { return U16(p) | (static_cast<DWORD>(U16(p + 2)) << 16); }

// Whether the metafile's header and every record lie within the bits, up to
// the end-of-file record: the records are then safe to walk and play.
bool RecordsHoldTogether(const BYTE* bits, DWORD size) {
  if (size < kMetaHeaderBytes) return false;
  const ULONGLONG header = static_cast<ULONGLONG>(U16(bits + 2)) * 2, total = static_cast<ULONGLONG>(U32(bits + 6)) * 2;
  if (header < kMetaHeaderBytes || total > size || header > total) return false;
  for (ULONGLONG at = header; at + kRecordHeaderWords * 2 <= total;) {
    const ULONGLONG words = U32(bits + at);
    if (words < kRecordHeaderWords || at + words * 2 > total) return false;
    if (U16(bits + at + 4) == kMetaEndOfFile) return true;
    at += words * 2;
  }
  return false;  // no end-of-file record within the file
}

// A metafile from bits whose header and records must hold together.
HMETAFILE MetafileFromBits(const BYTE* bits, DWORD size) {
  if (!RecordsHoldTogether(bits, size)) return nullptr;
  return SetMetaFileBitsEx(U32(bits + 6) * 2, bits);
}

// A metafile opened by the system, kept when its records hold together.
HMETAFILE CheckedMetafile(HMETAFILE metafile) {
  if (!metafile) return nullptr;
  std::vector<BYTE> bits(GetMetaFileBitsEx(metafile, 0, nullptr));
  if (bits.empty() || GetMetaFileBitsEx(metafile, static_cast<UINT>(bits.size()), bits.data()) != bits.size() ||
      !RecordsHoldTogether(bits.data(), static_cast<DWORD>(bits.size()))) {
    DeleteMetaFile(metafile);
    return nullptr;
  }
  return metafile;
}

// One line of the text separator: its "%s" (if any) takes the value; never
// more than 79 characters whatever the names' length.
std::string Line(const std::string& source, const std::string& value) {
  std::string line = source;
  const size_t at = line.find("%s");
  if (at != std::string::npos) line.replace(at, 2, value);
  if (line.size() > kLineChars) line.resize(kLineChars);
  return line;
}

const std::string* Replacement(const JobText& job, const char* text, size_t size) {
  const std::string s(text, size);
  if (s == "%1%") return &job.document;
  if (s == "%2%") return &job.user;
  if (s == "%3%") return &job.submitted;
  return nullptr;
}

// A text record whose whole text is a placeholder is drawn with the job's
// value; a record that does not hold together (its text, counts, picture
// or handle-table places outside it) is left out, since the system's player
// would read past it; every other record is played as it is.
int CALLBACK PlayRecord(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM context) {
  if (!RecordHoldsTogether(record, static_cast<DWORD>(objects))) return 1;
  const JobText& job = *reinterpret_cast<const JobText*>(context);
  const BYTE* r = reinterpret_cast<const BYTE*>(record);
  const ULONGLONG bytes = static_cast<ULONGLONG>(record->rdSize) * 2;
  if (record->rdFunction == kMetaTextOut) {
    if (bytes < 8) return 1;
    const WORD count = U16(r + 6);
    const ULONGLONG padded = (count + 1u) & ~1u;
    if (8 + padded + 4 > bytes) return 1;
    if (const std::string* value = Replacement(job, reinterpret_cast<const char*>(r + 8), count)) {
      const short y = S16(r + 8 + padded), x = S16(r + 8 + padded + 2);
      TextOutA(dc, x, y, value->c_str(), static_cast<int>(value->size()));
      return 1;
    }
  } else if (record->rdFunction == kMetaExtTextOut) {
    if (bytes < 14) return 1;
    const short y = S16(r + 6), x = S16(r + 8);
    const WORD count = U16(r + 10), options = U16(r + 12);
    const bool withRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
    const DWORD textAt = withRect ? 22 : 14;
    if (textAt + static_cast<ULONGLONG>(count) > bytes) return 1;
    if (const std::string* value = Replacement(job, reinterpret_cast<const char*>(r + textAt), count)) {
      RECT rect = {};
      if (withRect) rect = RECT{S16(r + 14), S16(r + 16), S16(r + 18), S16(r + 20)};
      ExtTextOutA(dc, x, y, options, withRect ? &rect : nullptr, value->c_str(), static_cast<UINT>(value->size()),
                  nullptr);
      return 1;
    }
  }
  PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
  return 1;
}

}  // namespace

std::string SpoolerString(UINT id, int chars) {
  HMODULE spoolss = LoadLibraryExA("spoolss.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!spoolss) return {};
  std::vector<char> text(static_cast<size_t>(chars) + 1, 0);
  const int n = LoadStringA(spoolss, id, text.data(), chars + 1);
  FreeLibrary(spoolss);
  return std::string(text.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

std::string SubmittedText(const SYSTEMTIME& utc) {
  SYSTEMTIME local;
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
  char date[128] = "", time[64] = "";
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &local, nullptr, date, sizeof(date));
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &local, nullptr, time, sizeof(time));
  return std::string(date) + " " + time;
}

Separator::~Separator() {
  if (metafile) DeleteMetaFile(metafile);
}

void Separator::Load(const std::string& path) {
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
  metafile = CheckedMetafile(GetMetaFileA(path.c_str()));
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

}  // namespace separators

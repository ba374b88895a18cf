/*
 * Turns the model's binary resource tables and the user's paper file into lists, and answers
 * lookups over them by linear search. The constructor reads the defaults before the resolutions
 * and the papers, since both depend on them, and puts the user papers behind the built-in ones.
 * Each paper that enters the list also updates the recorded smallest and largest sizes, so the
 * list and those extents must change together. Reloading the user papers rebuilds the list, after
 * which pointers from earlier paper lookups no longer hold.
 */
#include "driverui/model_data.h"

#include <shlobj.h>

#include <cstring>
#include <cwchar>

namespace driverui {

namespace {

// Lengths in the resources are hundredths of an inch; the lists keep
// micrometres.
constexpr long kMicrometresPerHundredthInch = 254;

// Languages whose users get letter paper when the locale names no paper.
constexpr LANGID kLetterLanguages[] = {1033, 1046, 2058, 3084, 4105, 4106, 5130, 6154, 8202,
                                       9225, 9226, 10250, 11274, 12298, 13322, 14346, 15370};

// CVCPaper.dat: a 4-byte header, a 4-byte count, then records of a WORD
// width, a WORD length (tenths of a millimetre) and a 48-byte CustomPaperBlock.
constexpr wchar_t kUserPaperFile[] = L"CVCPaper.dat";
#pragma pack(push, 1)
// Filled straight from the file, so the layout must stay packed: 2 + 2 + 4 + 4 + 32 + 4 * 2 = 52
// bytes. cpSize covers only the part after the two leading words, 52 - 4 = 48.
struct UserPaperRecord {
  WORD width, length;
  DWORD cpIndex;
  DWORD cpSize;
  char cpName[32];
  WORD cpMarginTop, cpMarginBottom, cpMarginLeft, cpMarginRight;
};
#pragma pack(pop)
static_assert(sizeof(UserPaperRecord) == 52);

// The bytes belong to the module and stay valid while it is loaded. A missing resource has size 0,
// so the table loops below simply do not run for it.
struct Resource {
  const BYTE* data = nullptr;
  DWORD size = 0;
};

Resource Load(HMODULE module, WORD id) {
  Resource r;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(id));
  if (!found) return r;
  HGLOBAL handle = LoadResource(module, found);
  if (!handle) return r;
  r.data = static_cast<const BYTE*>(LockResource(handle));
  r.size = r.data ? SizeofResource(module, found) : 0;
  return r;
}

WORD Word(const BYTE* p, int at) {
  WORD w;
  memcpy(&w, p + at, 2);
  return w;
}

// Adding 127, half of 254, rounds to the nearest value instead of down. An A4 width of 2100 gives
// (210000 + 127) / 254 = 827, which the caller turns into 827 * 254 = 210058 micrometres.
long NearestHundredthInch(long tenthsOfMm) { return (tenthsOfMm * 100 + 127) / 254; }

}  // namespace

ModelData::ModelData(HMODULE resources, HMODULE strings) {
  wchar_t wide[260];
  Resource bins = Load(resources, kResBins);
  // Only whole records count; leftover bytes at the end of a table are ignored, here and in the
  // loops below. A bin whose name cannot be loaded stays in the list with an empty name, while a
  // paper without one is left out.
  for (DWORD at = 0; at + 4 <= bins.size; at += 4) {
    BinEntry e{};
    if (!strings || LoadStringW(strings, Word(bins.data, at), wide, 260) <= 0) wide[0] = L'\0';
    lstrcpynW(e.name, wide, 24);
    e.code = static_cast<short>(Word(bins.data, at + 2));
    bins_.push_back(e);
  }

  Resource defaults = Load(resources, kResDefaults);
  // A resource that is too short is not copied in part: the defaults then stay all zero.
  if (defaults.size >= sizeof defaults_) memcpy(&defaults_, defaults.data, sizeof defaults_);

  Resource reso = Load(resources, kResResolutions);
  for (DWORD at = 0; at + 14 <= reso.size; at += 14) {
    ResolutionEntry e{};
    e.renderX = Word(reso.data, at);
    e.renderY = Word(reso.data, at + 2);
    e.reportedX = Word(reso.data, at + 4);
    e.reportedY = Word(reso.data, at + 6);
    e.dmres = static_cast<short>(Word(reso.data, at + 8));
    e.halftoneMask = Word(reso.data, at + 10);
    e.textId = Word(reso.data, at + 12);
    if (strings) LoadStringA(strings, e.textId, e.name, 64);
    // The index is taken before the entry is pushed, so it is the position the entry is about to
    // get. Among duplicates the first one wins.
    if (e.dmres == defaults_.wDefaultQuality && defaultResolution_ < 0)
      defaultResolution_ = static_cast<int>(resolutions_.size());
    resolutions_.push_back(e);
  }

  Resource papers = Load(resources, kResPapers);
  papers_.reserve(papers.size / 18 + 10);
  for (DWORD at = 0; at + 18 <= papers.size; at += 18) {
    short code = static_cast<short>(Word(papers.data, at + 16));
    if (code == 0 || code == kPaperCustom) continue;
    PaperEntry e{};
    if (!strings || LoadStringW(strings, Word(papers.data, at + 2), e.name, 64) <= 0) continue;
    const long k = kMicrometresPerHundredthInch;
    // The table holds the printable size, not the far edges: a printable width of 800 with a left
    // margin of 25 gives a right edge of (800 + 25) * 254 = 209550 micrometres.
    long printableW = Word(papers.data, at + 4), printableL = Word(papers.data, at + 6);
    long left = Word(papers.data, at + 12), top = Word(papers.data, at + 14);
    e.width = Word(papers.data, at + 8) * k;
    e.length = Word(papers.data, at + 10) * k;
    e.left = left * k;
    e.top = top * k;
    e.right = (printableW + left) * k;
    e.bottom = (printableL + top) * k;
    e.code = code;
    if (!AddPaper(e)) break;
  }
  LoadUserPapers();

  Resource media = Load(resources, kResMedia);
  for (DWORD at = 0; at + 4 <= media.size; at += 4) {
    MediaEntry e{};
    if (strings) LoadStringA(strings, Word(media.data, at), e.name, 64);
    e.code = Word(media.data, at + 2);
    media_.push_back(e);
  }
  localePaper_ = LocalePaperCode(defaults_);
}

// Reserving inside the try turns a lack of memory into false with the list unchanged; the
// push_back after it then has room and does not reallocate.
bool ModelData::AddPaper(const PaperEntry& entry) {
  // The list grows ten entries at a time.
  if (papers_.size() == papers_.capacity()) {
    try {
      papers_.reserve(papers_.size() + 10);
    } catch (...) {
      return false;
    }
  }
  papers_.push_back(entry);
  Grow(entry);
  return true;
}

// Expects the entry to be in the list already: a list size of 1 marks the first paper, which sets
// all four extents whatever they held. Dividing by 100 turns micrometres into tenths of a
// millimetre and drops the rest, so 210058 counts as 2100.
void ModelData::Grow(const PaperEntry& e) {
  long w = e.width / 100, l = e.length / 100;
  bool first = papers_.size() == 1;
  if (first || w < minWidth_) minWidth_ = w;
  if (first || w > maxWidth_) maxWidth_ = w;
  if (first || l < minLength_) minLength_ = l;
  if (first || l > maxLength_) maxLength_ = l;
}

const ResolutionEntry* ModelData::ResolutionByDmres(int dmres) const {
  for (const auto& e : resolutions_)
    if (e.dmres == dmres) return &e;
  return nullptr;
}

const PaperEntry* ModelData::PaperByCode(int code) const {
  for (const auto& e : papers_)
    if (e.code == code) return &e;
  return nullptr;
}

const PaperEntry* ModelData::PaperByName(const wchar_t* name) const {
  wchar_t wanted[33];
  lstrcpynW(wanted, name, 33);
  for (const auto& e : papers_) {
    wchar_t own[33];
    lstrcpynW(own, e.name, 33);
    if (!lstrcmpiW(own, wanted)) return &e;
  }
  return nullptr;
}

bool ModelData::HasBin(int code) const {
  for (const auto& e : bins_)
    if (e.code == code) return true;
  return false;
}

const BinEntry* ModelData::DefaultBin() const {
  for (const auto& e : bins_)
    if (e.code == static_cast<short>(defaults_.wDefaultSource)) return &e;
  return nullptr;
}

bool ModelData::HasMedia(DWORD code) const {
  for (const auto& e : media_)
    if (e.code == code) return true;
  return false;
}

const PaperEntry* ModelData::DefaultPaper() const {
  // Asks the locale afresh, so a change since the constructor ran is followed; the paper
  // remembered then is only the second choice.
  if (const PaperEntry* e = PaperByCode(LocalePaperCode(defaults_))) return e;
  if (const PaperEntry* e = PaperByCode(localePaper_)) return e;
  return papers_.empty() ? nullptr : &papers_.front();
}

int ModelData::LocalePaperCode(const ModelDefaults& defaults) {
  wchar_t value[8] = L"";
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, value, 8) > 0) {
    int code = _wtoi(value);
    if (code > 0) return code;
  }
  LANGID language = LANGIDFROMLCID(GetUserDefaultLCID());
  for (LANGID letter : kLetterLanguages)
    if (letter == language) return defaults.wPaperLetterLocales;
  return defaults.wPaperOtherLocales;
}

int ModelData::LoadUserPapers() {
  HMODULE shfolder = LoadLibraryW(L"shfolder.dll");
  if (!shfolder) return 0;
  using GetFolder = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
  auto getFolder = reinterpret_cast<GetFolder>(reinterpret_cast<void*>(GetProcAddress(shfolder, "SHGetFolderPathA")));
  int taken = 0;
  if (getFolder) {
    char folder[MAX_PATH] = "";
    if (FAILED(getFolder(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, folder)) || !folder[0])
      GetSystemDirectoryA(folder, MAX_PATH);
    wchar_t path[MAX_PATH + 16];
    MultiByteToWideChar(CP_ACP, 0, folder, -1, path, MAX_PATH);
    wcscat(path, L"\\");
    wcscat(path, kUserPaperFile);
    taken = LoadUserPapersFrom(path);
  }
  FreeLibrary(shfolder);
  return taken;
}

int ModelData::LoadUserPapersFrom(const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;  // the old user papers stay
  // The user papers go; the model's own stay and give the sizes again.
  std::vector<PaperEntry> builtIn;
  for (const auto& e : papers_)
    if (e.code <= kPaperCustom) builtIn.push_back(e);
  papers_.clear();
  minWidth_ = maxWidth_ = minLength_ = maxLength_ = 0;
  for (const auto& e : builtIn) {
    // Pushed directly and not through AddPaper: clear keeps the capacity, so there is room for
    // what was there before. Grow comes after the push because it looks at the list's size.
    papers_.push_back(e);
    Grow(e);
  }
  DWORD header[2] = {}, got = 0;
  int taken = 0, numbered = 0;
  const ModelDefaults& limits = defaults();
  if (ReadFile(file, header, sizeof header, &got, nullptr) && got == sizeof header) {
    // The count comes from the file, but a record that cannot be read whole ends the loop, so too
    // large a count only leads to the end of the file.
    for (DWORD i = 0; i < header[1]; ++i) {
      UserPaperRecord r;
      if (!ReadFile(file, &r, sizeof r, &got, nullptr) || got != sizeof r) break;
      // These records take no number, while one with a size out of range does. Of three records,
      // the first and third become 385 and 387 when the second is too wide, but 385 and 386 when
      // its cpIndex is 0.
      if (r.cpSize != 48 || r.cpIndex == 0) continue;
      // The paper page numbers this slot all the same; a size the page's
      // dialog never stores (outside the model's extents) is damage, and
      // such a paper would widen the custom sizes validation accepts.
      const int code = kFirstUserPaper + numbered++;
      if (r.width < limits.wMinPaperWidth || r.width > limits.wMaxPaperWidth || r.length < limits.wMinPaperLength ||
          r.length > limits.wMaxPaperLength)
        continue;
      // The name may fill all 32 bytes without its NUL: 31 characters at most.
      char name[32];
      memcpy(name, r.cpName, 31);
      name[31] = '\0';
      const long k = kMicrometresPerHundredthInch;
      long width = NearestHundredthInch(r.width) * k, length = NearestHundredthInch(r.length) * k;
      PaperEntry e{};
      MultiByteToWideChar(CP_ACP, 0, name, -1, e.name, 64);
      e.width = width;
      e.length = length;
      e.left = NearestHundredthInch(r.cpMarginLeft) * k;
      e.top = NearestHundredthInch(r.cpMarginTop) * k;
      e.right = width - NearestHundredthInch(r.cpMarginRight) * k;
      e.bottom = length - NearestHundredthInch(r.cpMarginBottom) * k;
      e.code = static_cast<short>(code);
      if (!AddPaper(e)) break;
      ++taken;
    }
  }
  CloseHandle(file);
  return taken;
}

}  // namespace driverui

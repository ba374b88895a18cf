// The printer model's tables: papers, paper sources, resolutions, media and
// defaults, read from the library's own numeric resources 2234-2238 with
// names from the string library, and completed with the user's papers from
// CVCPaper.dat. One instance a process (library.h); the paper list is read
// and rebuilt under the library lock.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

namespace driverui {

// Resource numbers; each resource's type number equals its name number.
inline constexpr WORD kResPapers = 2234, kResBins = 2235, kResResolutions = 2236, kResDefaults = 2237,
                      kResMedia = 2238;

// Paper codes of the model beyond the system's.
inline constexpr short kPaperCustom = 384;     // the custom-size record, not a list entry
inline constexpr short kFirstUserPaper = 385;  // user papers: 385, 386, ... in file order

#pragma pack(push, 1)
// Resource 2237, 52 bytes.
struct ModelDefaults {
  WORD wPaperLetterLocales;
  WORD wPaperOtherLocales;
  WORD wDefaultSource;
  short wDefaultQuality;
  WORD wDefaultMedia;
  WORD wReserved10;
  WORD wReserved12;
  WORD wDefaultColor;
  WORD wReserved16;
  WORD wDefaultDuplex;
  WORD wDefaultScale;
  WORD wDefaultCollate;
  DWORD dwDefaultFields;
  WORD wReserved28;
  WORD wMinPaperWidth, wMinPaperLength;
  WORD wMaxPaperWidth, wMaxPaperLength;
  WORD wMaxCopies;
  WORD wReserved40;
  WORD wDuplexCapable;
  WORD wLandscapeAngle;
  WORD wReverseOrder;
  WORD wReserved48;
  char szEngineId[2];
};
#pragma pack(pop)
static_assert(sizeof(ModelDefaults) == 52);
static_assert(offsetof(ModelDefaults, dwDefaultFields) == 24);
static_assert(offsetof(ModelDefaults, wMinPaperWidth) == 30);
static_assert(offsetof(ModelDefaults, wLandscapeAngle) == 44);
static_assert(offsetof(ModelDefaults, szEngineId) == 50);

struct BinEntry {
  wchar_t name[24];
  short code;
};

struct ResolutionEntry {
  char name[64];
  int renderX, renderY;      // dots per inch at which pages are rendered
  int reportedX, reportedY;  // what dmPrintQuality and dmYResolution show
  short dmres;               // DMRES_ value
  DWORD halftoneMask;
  WORD textId;
};

struct PaperEntry {
  wchar_t name[64];
  long width, length;                     // micrometres
  long left, top, right, bottom;          // printable rectangle, micrometres
  short code;
};

struct MediaEntry {
  char name[64];
  DWORD code;
};

class ModelData {
 public:
  // Builds every list; `resources` holds the tables, `strings` the names.
  ModelData(HMODULE resources, HMODULE strings);

  const ModelDefaults& defaults() const { return defaults_; }
  const std::vector<BinEntry>& bins() const { return bins_; }
  const std::vector<ResolutionEntry>& resolutions() const { return resolutions_; }
  const std::vector<PaperEntry>& papers() const { return papers_; }
  const std::vector<MediaEntry>& media() const { return media_; }

  // Index of the default resolution entry; -1 when the list lacks it.
  int defaultResolution() const { return defaultResolution_; }
  // The entry of a DMRES_ value -1..-4; nullptr when none.
  const ResolutionEntry* ResolutionByDmres(int dmres) const;
  const PaperEntry* PaperByCode(int code) const;
  // By name, case-insensitive over 32 characters.
  const PaperEntry* PaperByName(const wchar_t* name) const;
  bool HasBin(int code) const;
  const BinEntry* DefaultBin() const;
  bool HasMedia(DWORD code) const;
  // The default paper: the user's locale paper, else the one of build time,
  // else the first entry; nullptr for an empty list.
  const PaperEntry* DefaultPaper() const;

  // Smallest and largest width and length of the paper list, tenths of a mm.
  long minWidth() const { return minWidth_; }
  long maxWidth() const { return maxWidth_; }
  long minLength() const { return minLength_; }
  long maxLength() const { return maxLength_; }

  // Replaces the user papers with those of CVCPaper.dat; the number taken.
  int LoadUserPapers();
  // The same from a file of the caller's choice (tests).
  int LoadUserPapersFrom(const wchar_t* path);

  // The paper code the locale asks for (LOCALE_IPAPERSIZE, else by language).
  static int LocalePaperCode(const ModelDefaults& defaults);

 private:
  void Grow(const PaperEntry& entry);
  bool AddPaper(const PaperEntry& entry);

  ModelDefaults defaults_{};
  std::vector<BinEntry> bins_;
  std::vector<ResolutionEntry> resolutions_;
  std::vector<PaperEntry> papers_;
  std::vector<MediaEntry> media_;
  int defaultResolution_ = -1;
  int localePaper_ = 0;
  long minWidth_ = 0, maxWidth_ = 0, minLength_ = 0, maxLength_ = 0;
};

}  // namespace driverui

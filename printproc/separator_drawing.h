// What a separator page draws: the spooler's text separator, or a metafile
// (placeable, clipboard file or plain) whose text records "%1%", "%2%" and
// "%3%" become the job's document name, user name and submission time.
// Separator files are outside input: their sizes and offsets are checked.
#pragma once

#include <windows.h>

#include <string>

namespace separators {

enum Kind { kNoSeparator = 0, kTextSeparator = 1, kStandardMetafile = 2, kMetafileFile = 3 };

inline constexpr UINT kTextName = 526;    // the separator file name that asks for the text separator
inline constexpr UINT kBannerName = 527;  // the one that asks for the standard metafile
inline constexpr int kNameChars = 40;

// A string of the spooler library spoolss.dll, loaded as data; empty when missing.
std::string SpoolerString(UINT id, int chars);

struct JobText {
  std::string document, user, submitted;
};
// The submission time as the user reads it: long date, a blank, the time.
std::string SubmittedText(const SYSTEMTIME& utc);

struct Separator {
  HMETAFILE metafile = nullptr;
  int kind = kNoSeparator;
  RECT bounds = {};
  int mapMode = MM_ANISOTROPIC;
  Separator() = default;
  Separator(const Separator&) = delete;
  Separator& operator=(const Separator&) = delete;
  ~Separator();
  // The metafile of the file: placeable, clipboard file or plain, in this
  // order; none when the file or its records do not hold together.
  void Load(const std::string& path);
};

// Five lines one inch from the page's left and top edges: strings 521 to 525
// of the spooler, the document and user names and the submission time in
// the third to fifth.
BOOL DrawTextSeparator(HDC dc, const JobText& job);
// The metafile over the page's printable area, its placeholders replaced;
// a text record whose text or position lies outside it is left out.
BOOL DrawMetafileSeparator(HDC dc, const Separator& separator, const JobText& job);

}  // namespace separators

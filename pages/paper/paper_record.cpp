// The paper record's defaults and the user paper file.
#include "pages/paper/paper_record.h"

#include <cstring>

#include "common/whole_file.h"

namespace {

constexpr WORD kDefaultWidth = 2159, kDefaultLength = 2794;  // 8.5 by 11 inches
constexpr WORD kDefaultMargin = 127;                         // half an inch
constexpr int kGenericPaperIcon = 2109;
// A user paper file larger than this is not read (it would hold 80,000 slots).
constexpr DWORD kLargestPaperFile = 4u << 20;

void ZeroBlock(CustomPaperBlock& block) {
  std::memset(&block, 0, sizeof block);
  block.cpSize = sizeof(CustomPaperBlock);
}

}  // namespace

int LocaleUnit() {
  char measure[4] = "";
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, sizeof measure) > 0 && measure[0] == '0' &&
      measure[1] == '\0')
    return kUnitMillimetres;
  return kUnitInches;
}

void CopyPaperName(char (&to)[32], const char* from) {
  std::memset(to, 0, sizeof to);
  if (from) std::strncpy(to, from, sizeof to - 1);
}

void PaperRecord::SetDefaults() {
  std::memset(szName, 0, sizeof szName);
  wPaperSize = kFreeSlotPaperCode;
  wLength = kDefaultLength;
  wWidth = kDefaultWidth;
  ZeroBlock(customPaper);
  customPaper.cpMarginTop = customPaper.cpMarginBottom = kDefaultMargin;
  customPaper.cpMarginLeft = customPaper.cpMarginRight = kDefaultMargin;
  nUnit = LocaleUnit();
  nIconId = kGenericPaperIcon;
}

void NumberUserPapers(PaperList& papers) {
  WORD next = kFirstUserPaperCode;
  for (PaperRecord& paper : papers)
    if (paper.IsUsedSlot()) paper.wPaperSize = next++;
}

BOOL ReadUserPaperFile(const std::string& path, PaperList& papers) {
  papers.clear();
  std::vector<BYTE> file;
  DWORD header[2] = {};
  if (!ReadWholeFile(path, kLargestPaperFile, &file) || file.size() < sizeof header) return FALSE;
  std::memcpy(header, file.data(), sizeof header);
  // The list is written again when the user closes the sheet: the user's
  // papers must survive any damage to the file. So every whole record is
  // read whatever the count (or a damaged signature) says; a damaged record
  // between sound ones becomes a free slot in its place (the driver numbers
  // the used slots by their order), and damaged records after the last sound
  // one (a file grown by damage, or one that is no paper file at all) are
  // left out.
  BOOL whole = header[0] == kUserPaperSignature && (file.size() - sizeof header) / kUserPaperRecordSize >= header[1];
  size_t sound = 0;
  for (size_t at = sizeof header; at + kUserPaperRecordSize <= file.size(); at += kUserPaperRecordSize) {
    WORD size[2];
    CustomPaperBlock block;
    std::memcpy(size, file.data() + at, sizeof size);
    std::memcpy(&block, file.data() + at + sizeof size, sizeof block);
    PaperRecord paper;
    paper.SetDefaults();
    if (block.cpSize != sizeof(CustomPaperBlock)) {
      whole = FALSE;
    } else {
      CopyPaperName(paper.szName, std::string(block.cpName, strnlen(block.cpName, sizeof block.cpName)).c_str());
      paper.customPaper = block;
      paper.wWidth = size[0];
      paper.wLength = size[1];
      sound = papers.size() + 1;
    }
    papers.push_back(paper);
  }
  papers.resize(sound);
  NumberUserPapers(papers);
  return whole;
}

BOOL WriteUserPaperFile(const std::string& path, const PaperList& papers) {
  std::vector<BYTE> bytes(8 + papers.size() * kUserPaperRecordSize);
  const DWORD header[2] = {kUserPaperSignature, static_cast<DWORD>(papers.size())};
  std::memcpy(bytes.data(), header, sizeof header);
  BYTE* at = bytes.data() + sizeof header;
  for (const PaperRecord& paper : papers) {
    std::memcpy(at, &paper.wWidth, 2);
    std::memcpy(at + 2, &paper.wLength, 2);
    std::memcpy(at + 4, &paper.customPaper, sizeof paper.customPaper);
    at += kUserPaperRecordSize;
  }
  return ReplaceWholeFile(path, bytes) ? TRUE : FALSE;
}

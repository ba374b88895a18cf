// The paper record's defaults and the user paper file.
#include "pages/paper/paper_record.h"

#include <cstring>

#include "common/whole_file.h"

namespace {

constexpr WORD kDefaultWidth = 2159, kDefaultLength = 2794;  // 8.5 by 11 inches
constexpr WORD kDefaultMargin = 127;                         // half an inch
constexpr int kGenericPaperIcon = 2109;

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
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  auto readExactly = [file](void* to, DWORD size) {
    DWORD got = 0;
    return ReadFile(file, to, size, &got, nullptr) && got == size;
  };
  DWORD header[2] = {};
  BOOL whole = readExactly(header, sizeof header) && header[0] == kUserPaperSignature;
  // The count is not trusted beyond the records the file holds.
  for (DWORD i = 0; whole && i < header[1]; ++i) {
    WORD size[2] = {};
    CustomPaperBlock block;
    ZeroBlock(block);
    if (!readExactly(size, sizeof size) || !readExactly(&block, sizeof block) ||
        block.cpSize != sizeof(CustomPaperBlock)) {
      whole = FALSE;
      break;
    }
    PaperRecord paper;
    paper.SetDefaults();
    CopyPaperName(paper.szName, std::string(block.cpName, strnlen(block.cpName, sizeof block.cpName)).c_str());
    paper.customPaper = block;
    paper.wWidth = size[0];
    paper.wLength = size[1];
    papers.push_back(paper);
  }
  CloseHandle(file);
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

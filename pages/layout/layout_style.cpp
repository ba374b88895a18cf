// Layout styles and the style file CVLayout.dat (little-endian): signature
// 0x1EAE, the number of predefined styles, the number of user styles, then
// one 392-byte record a style, each block stored as its length followed by
// the whole block. The records the file holds are read, whatever its counts
// or a damaged signature say; a damaged record is passed over.
#include "pages/layout/layout_style.h"

#include "common/whole_file.h"
#include "platform/classlib/classlib.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kHeaderBytes = 12;
constexpr size_t kNameOffset = 4;
// Each block: its length at the offset, the block right after it.
struct BlockPlace {
  size_t offset;
  size_t size;
};
constexpr BlockPlace kBlocks[4] = {{36, sizeof(DMWatermark)},
                                   {132, sizeof(DMHeaderFooter)},
                                   {232, sizeof(DMHeaderFooter)},
                                   {332, sizeof(DMArrangement)}};
static_assert(332 + 4 + sizeof(DMArrangement) == kStyleRecordBytes);
// A style file larger than this is not read (it would hold over 100,000 styles).
constexpr DWORD kMaxFileBytes = 40u * 1024 * 1024;

void* BlockOf(LayoutStyle* style, int block) {
  switch (block) {
    case 0: return &style->Watermark;
    case 1: return &style->Header;
    case 2: return &style->Footer;
    default: return &style->Arrangement;
  }
}

void CopyText(char* to, const char* from) {
  std::memset(to, 0, 32);
  strncpy(to, from, 31);
}

DMFont DefaultFont(short height, const char* face) {
  DMFont font = {};
  font.lfHeight = height;
  font.lfWeight = 400;
  font.lfOutPrecision = 3;
  font.lfClipPrecision = 2;
  font.lfQuality = 1;
  font.lfPitchAndFamily = 0x22;
  CopyText(font.lfFaceName, face);
  return font;
}

void PutDword(BYTE* at, DWORD value) { std::memcpy(at, &value, 4); }
DWORD GetDword(const BYTE* at) {
  DWORD value;
  std::memcpy(&value, at, 4);
  return value;
}

struct Localised {
  const char* english;
  UINT id;
};
constexpr Localised kStyleNames[] = {
    {"Standard", 2345}, {"Draft", 2346},       {"Confidential", 2347}, {"For Review", 2348},
    {"Urgent", 2349},   {"2 per Sheet", 2350}, {"4 per Sheet", 2351},  {"9 per Sheet", 2352},
    {"2x2 Poster", 2353}, {"Booklet", 2354},   {"Duplex", 2431}};
constexpr Localised kWatermarkTexts[] = {
    {"Draft", 2355},       {"Confidential", 2356}, {"For Review", 2357},
    {"Urgent", 2358},      {"2 per Sheet", 2359},  {"4 per Sheet", 2360},
    {"9 per Sheet", 2361}, {"2x2 Poster", 2362},   {"Booklet", 2363}};
constexpr Localised kFooterTexts[] = {{"Page <PAGE#> of <#PAGES>", 2364}, {"Page <PAGE#>", 2365}};

template <size_t N>
void Localise(char* text, const Localised (&table)[N], LayoutStyleEnvironment& environment) {
  for (const Localised& entry : table) {
    if (std::strcmp(text, entry.english) != 0) continue;
    std::string local;
    if (environment.LoadText(entry.id, &local) && !local.empty()) CopyText(text, local.c_str());
    return;
  }
}

class SystemEnvironment : public LayoutStyleEnvironment {
 public:
  bool PrinterHasDuplex(const std::string& printer) override {
    return DeviceCapabilitiesA(printer.c_str(), nullptr, DC_DUPLEX, nullptr, nullptr) == 1;
  }
  bool LoadText(UINT id, std::string* text) override;
};

}  // namespace

LayoutStyle::LayoutStyle() {
  std::memset(this, 0, sizeof *this);
  CopyText(szStyleName, "Standard");
  Watermark.dwSize = sizeof(DMWatermark);
  Watermark.lfFont = DefaultFont(-60, "Arial Black");
  Watermark.wAngle = 30;
  for (DMHeaderFooter* block : {&Header, &Footer}) {
    block->dwSize = sizeof(DMHeaderFooter);
    block->lfFont = DefaultFont(-16, "Arial");
  }
  Arrangement.dwSize = sizeof(DMArrangement);
  Arrangement.dwPagesPerSheet = 1;
  Arrangement.dwPageGap = 1;
  Arrangement.dwPosterPercent = 150;
  Arrangement.dwDuplex = 1;
  Arrangement.dwSheetsPerBundle = 8;
}

LayoutStyle::LayoutStyle(const LayoutStyle& other) { *this = other; }

LayoutStyle& LayoutStyle::operator=(const LayoutStyle& other) {
  if (this != &other) {
    std::memcpy(this, &other, sizeof *this);
    szStyleName[31] = '\0';
  }
  return *this;
}

void LayoutStyle::ToDMLayout(tag_DMLayout& layout) const {
  layout.dwSize = sizeof(tag_DMLayout);
  std::memcpy(layout.szStyleName, szStyleName, sizeof layout.szStyleName);
  layout.szStyleName[31] = '\0';
  layout.Watermark = Watermark;
  layout.Header = Header;
  layout.Footer = Footer;
  layout.Arrangement = Arrangement;
}

void LayoutStyle::FromDMLayout(const tag_DMLayout& layout) {
  std::memcpy(szStyleName, layout.szStyleName, sizeof szStyleName);
  szStyleName[31] = '\0';
  Watermark = layout.Watermark;
  Header = layout.Header;
  Footer = layout.Footer;
  Arrangement = layout.Arrangement;
}

void StyleToRecord(const LayoutStyle& style, BYTE record[kStyleRecordBytes]) {
  std::memset(record, 0, kStyleRecordBytes);
  PutDword(record, kStyleRecordSignature);
  std::memcpy(record + kNameOffset, style.szStyleName, 32);
  for (int block = 0; block < 4; ++block) {
    PutDword(record + kBlocks[block].offset, static_cast<DWORD>(kBlocks[block].size));
    std::memcpy(record + kBlocks[block].offset + 4, BlockOf(const_cast<LayoutStyle*>(&style), block),
                kBlocks[block].size);
  }
}

bool StyleFromRecord(const BYTE* record, size_t available, LayoutStyle* style) {
  if (available < kStyleRecordBytes || GetDword(record) != kStyleRecordSignature) return false;
  for (const BlockPlace& place : kBlocks)
    if (GetDword(record + place.offset) > place.size) return false;
  std::memcpy(style->szStyleName, record + kNameOffset, 32);
  style->szStyleName[31] = '\0';
  for (int block = 0; block < 4; ++block) {
    DWORD length = GetDword(record + kBlocks[block].offset);
    std::memcpy(BlockOf(style, block), record + kBlocks[block].offset + 4, length);
  }
  style->Watermark.szText[31] = style->Header.szText[31] = style->Footer.szText[31] = '\0';
  return true;
}

LayoutStyleList::LayoutStyleList(LayoutStyleEnvironment& environment) : m_environment(environment) {
  m_styles.emplace_back();
}

BOOL LayoutStyleList::IsStyleSupported(const LayoutStyle& style) {
  if (style.Arrangement.dwDuplex == DMDUP_SIMPLEX) return TRUE;
  return m_environment.PrinterHasDuplex(m_strPrinterName) ? TRUE : FALSE;
}

BOOL LayoutStyleList::Load(const std::string& path) {
  std::vector<BYTE> file;
  if (!ReadWholeFile(path, kMaxFileBytes, &file)) return FALSE;
  if (file.size() < kHeaderBytes) return FALSE;
  // Every whole record the file holds is read, whatever the counts (or a
  // damaged signature) say, and a damaged record is passed over: the list is
  // saved again when the user closes the sheet, and a style the damage did
  // not touch must not be lost with it. Each record carries its own
  // signature and block lengths, so a file that is no style file gives none.
  // The counts only tell where the predefined styles end.
  const bool styleFile = GetDword(file.data()) == kStyleFileSignature;
  const uint64_t predefined = GetDword(file.data() + 4);
  const size_t records = (file.size() - kHeaderBytes) / kStyleRecordBytes;
  int appendedPredefined = 0;
  size_t at = kHeaderBytes;
  for (size_t index = 0; index < records; ++index, at += kStyleRecordBytes) {
    LayoutStyle style;
    if (!StyleFromRecord(file.data() + at, file.size() - at, &style)) continue;
    if (!IsStyleSupported(style)) continue;
    m_styles.push_back(style);
    if (index < predefined) ++appendedPredefined;
  }
  m_nPredefined += appendedPredefined;
  LocalizePredefined();
  return styleFile ? TRUE : FALSE;
}

BOOL LayoutStyleList::Save(const std::string& path) const {
  const size_t styles = m_styles.empty() ? 0 : m_styles.size() - 1;
  const size_t predefined = static_cast<size_t>(m_nPredefined) < styles ? static_cast<size_t>(m_nPredefined) : styles;
  std::vector<BYTE> bytes(kHeaderBytes + styles * kStyleRecordBytes);
  PutDword(bytes.data(), kStyleFileSignature);
  PutDword(bytes.data() + 4, static_cast<DWORD>(predefined));
  PutDword(bytes.data() + 8, static_cast<DWORD>(styles - predefined));
  for (size_t i = 0; i < styles; ++i) StyleToRecord(m_styles[i + 1], bytes.data() + kHeaderBytes + i * kStyleRecordBytes);
  return ReplaceWholeFile(path, bytes) ? TRUE : FALSE;
}

void LayoutStyleList::LocalizePredefined() {
  for (size_t i = 0; i < m_styles.size() && i <= static_cast<size_t>(m_nPredefined); ++i) {
    LayoutStyle& style = m_styles[i];
    Localise(style.szStyleName, kStyleNames, m_environment);
    Localise(style.Watermark.szText, kWatermarkTexts, m_environment);
    Localise(style.Footer.szText, kFooterTexts, m_environment);
  }
}

namespace {

bool SystemEnvironment::LoadText(UINT id, std::string* text) {
  char buffer[256] = {};
  if (LoadStringA(AfxGetResourceHandle(), id, buffer, sizeof buffer) <= 0) return false;
  *text = buffer;
  return true;
}

}  // namespace

LayoutStyleEnvironment& SystemLayoutStyleEnvironment() {
  static SystemEnvironment environment;
  return environment;
}

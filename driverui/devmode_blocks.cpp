// The three private sub-blocks of EXTDEVMODEW: defaults, checks and the
// precomputed graphics-engine records; and the resolution lookups.
#include <cstring>
#include <utility>

#include "common/quality_word.h"
#include "driverui/devmode_ops.h"
#include "platform/engine/ddi/ddi.h"

namespace driverui {

namespace {

// The accessors below view the byte array as a GDIINFO in place, so the sizes must agree exactly.
static_assert(sizeof(GDIINFO) == sizeof(DevGraphicsBlock::dgGdiInfo));
// DEVINFO is written field by field: the record keeps 300 of its bytes.
static_assert(offsetof(DEVINFO, iDitherFormat) + sizeof(ULONG) <= sizeof(DevGraphicsBlock::dgDevInfo));

constexpr ULONG kGdiVersion = 0x400;
constexpr FLONG kTextCaps = 0x580F;
constexpr FLONG kGraphicsCaps = 0x3DD;
// 12 points at kDefaultDpi: 600 * 12 / 72 = 100, the same formula UpdateGraphicsBlock uses.
constexpr LONG kDefaultFontHeight = 100;
constexpr ULONG kDefaultDpi = 600;

GDIINFO* Gdi(DevGraphicsBlock* b) { return reinterpret_cast<GDIINFO*>(b->dgGdiInfo); }
const GDIINFO* Gdi(const DevGraphicsBlock* b) { return reinterpret_cast<const GDIINFO*>(b->dgGdiInfo); }
// Only the part of DEVINFO up to iDitherFormat is sure to lie inside the block; later fields must
// not be touched through this pointer.
DEVINFO* Dev(DevGraphicsBlock* b) { return reinterpret_cast<DEVINFO*>(b->dgDevInfo); }
const DEVINFO* Dev(const DevGraphicsBlock* b) { return reinterpret_cast<const DEVINFO*>(b->dgDevInfo); }

bool Landscape(const EXTDEVMODEW& dm) { return dm.dmPublic.dmOrientation == DMORIENT_LANDSCAPE; }
bool Colour(const EXTDEVMODEW& dm) { return dm.dmPublic.dmColor == DMCOLOR_COLOR; }

// Rounds down by counting up, which is cheap enough because AspectsOf passes at most 2,000,000
// (giving 1414). Values near the top of a ULONG would overflow the product.
ULONG ISqrt(ULONG v) {
  ULONG r = 0;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

// The engine values that follow from a rendering resolution.
struct Aspects {
  ULONG aspectX, aspectY, aspectXY, den, xStep, yStep;
};

// Scales the larger resolution to 1000 and derives the line style steps from the smaller one. 1200
// by 600 gives aspects 1000 and 500, diagonal 1118, den 24 and steps 2 and 1.
Aspects AspectsOf(ULONG x, ULONG y) {
  Aspects a{};
  ULONG big = x > y ? x : y, small = x < y ? x : y;
  // With both resolutions zero everything stays zero, which avoids the divisions below.
  if (!big) return a;
  a.aspectX = x * 1000 / big;
  a.aspectY = y * 1000 / big;
  a.aspectXY = ISqrt(a.aspectX * a.aspectX + a.aspectY * a.aspectY);
  a.den = small / 25;
  // A smaller resolution under 25 makes den 0, and the steps are then 0 as well.
  a.xStep = a.den ? x / a.den / 25 : 0;
  a.yStep = a.den ? y / a.den / 25 : 0;
  return a;
}

// The paper fields of a GDIINFO for a paper entry at X by Y dots per inch.
struct PaperFields {
  LONG offX, offY, physX, physY;
  ULONG horzRes, vertRes, horzSize, vertSize;
};

// Converts thousandths of a millimetre to dots, 25400 to the inch: a width of 215900 at 600 dpi is
// 5100 dots. For landscape the caller passes x and y already exchanged; only the paper's own
// measures are swapped here.
PaperFields PaperFieldsOf(const PaperEntry& p, ULONG x, ULONG y, bool landscape) {
  long width = p.width, height = p.length, left = p.left, top = p.top;
  long printW = p.right - p.left, printH = p.bottom - p.top;
  if (landscape) {
    std::swap(width, height);
    std::swap(left, top);
    std::swap(printW, printH);
  }
  PaperFields f{};
  // The products are formed in 64 bits because long has 32 on Windows and a large paper at a high
  // resolution could overflow it.
  f.physX = static_cast<LONG>(static_cast<long long>(x) * width / 25400);
  f.physY = static_cast<LONG>(static_cast<long long>(y) * height / 25400);
  f.offX = static_cast<LONG>(static_cast<long long>(x) * left / 25400);
  f.offY = static_cast<LONG>(static_cast<long long>(y) * top / 25400);
  f.horzRes = static_cast<ULONG>(static_cast<long long>(x) * printW / 25400);
  f.vertRes = static_cast<ULONG>(static_cast<long long>(y) * printH / 25400);
  // Millimetres come from the truncated dot count, not from the paper: 4800 dots at 600 dpi give
  // 203. ValidateGraphicsBlock repeats this expression, so the rounding must stay the same in
  // both.
  f.horzSize = x ? f.horzRes * 254 / (x * 10) : 0;
  f.vertSize = y ? f.vertRes * 254 / (y * 10) : 0;
  return f;
}

void PutPaperFields(GDIINFO* g, const PaperFields& f) {
  g->ptlPhysOffset.x = f.offX;
  g->ptlPhysOffset.y = f.offY;
  g->szlPhysSize.cx = f.physX;
  g->szlPhysSize.cy = f.physY;
  g->ulHorzRes = f.horzRes;
  g->ulVertRes = f.vertRes;
  g->ulHorzSize = f.horzSize;
  g->ulVertSize = f.vertSize;
}

// The paper entry that matches the record's name, code and size.
const PaperEntry* MatchingPaper(const ModelData& model, const EXTDEVMODEW& dm) {
  // Both names are cut to 32 characters and compared without case.
  wchar_t form[33];
  lstrcpynW(form, dm.dmPublic.dmFormName, 33);
  for (const auto& p : model.papers()) {
    wchar_t name[33];
    lstrcpynW(name, p.name, 33);
    // Name, code and size must all agree, the size in tenths of a millimetre. A record whose size
    // was changed but not its name finds no entry, and callers then leave the paper fields alone.
    if (!lstrcmpiW(name, form) && p.code == dm.dmPublic.dmPaperSize && p.width / 100 == dm.dmPublic.dmPaperWidth &&
        p.length / 100 == dm.dmPublic.dmPaperLength)
      return &p;
  }
  return nullptr;
}

// The resolution entry the record's dmPrintQuality and dmYResolution name.
const ResolutionEntry* RecordResolution(const ModelData& model, const EXTDEVMODEW& dm) {
  int q = dm.dmPublic.dmPrintQuality, y = dm.dmPublic.dmYResolution;
  // A negative quality is a DMRES code; otherwise it is a resolution in dots per inch. In
  // landscape the pair is stored exchanged, so an entry of 1200 by 600 is found under quality 600
  // and Y resolution 1200.
  if (q < 0) return model.ResolutionByDmres(q);
  bool landscape = Landscape(dm);
  for (const auto& e : model.resolutions())
    if (landscape ? (e.reportedX == y && e.reportedY == q) : (e.reportedX == q && e.reportedY == y)) return &e;
  return nullptr;
}

ULONG HalftoneFormat(const EXTDEVMODEW& dm) {
  if (Colour(dm)) return HT_FORMAT_24BPP;
  // Without colour any depth other than 8 falls to one bit; DitherFormat makes the same choice in
  // BMF terms.
  return dm.dmPublic.dmBitsPerPel == 8 ? HT_FORMAT_8BPP : HT_FORMAT_1BPP;
}

ULONG DitherFormat(const EXTDEVMODEW& dm) {
  if (Colour(dm)) return BMF_24BPP;
  return dm.dmPublic.dmBitsPerPel == 8 ? BMF_8BPP : BMF_1BPP;
}

unsigned ClassOr(const CodeTable& table, int code, unsigned fallback) {
  unsigned cls;
  return ClassFromCode(table, code, &cls) ? cls : fallback;
}

}  // namespace

// Tells whether the model has this resolution. A DMRES code is accepted only with y equal to 0.
// reportedY may be null, is written only on success, and receives the entry's own Y, not exchanged
// for landscape.
bool CheckResolution(const ModelData& model, int x, int y, bool landscape, int* reportedY) {
  if (x < 0) {
    const ResolutionEntry* e = model.ResolutionByDmres(x);
    if (!e || y != 0) return false;
    if (reportedY) *reportedY = e->reportedY;
    return true;
  }
  for (const auto& e : model.resolutions()) {
    bool match = landscape ? (e.reportedX == y && e.reportedY == x) : (e.reportedX == x && e.reportedY == y);
    if (match) {
      if (reportedY) *reportedY = e.reportedY;
      return true;
    }
  }
  return false;
}

// Turns a resolution into its DMRES code. A negative x is returned unchecked; an unknown pair
// gives the default resolution's code, or DMRES_LOW when the model has no default.
int ResolveQuality(const ModelData& model, int x, int y, bool landscape) {
  if (x < 0) return x;
  for (const auto& e : model.resolutions())
    if (landscape ? (e.reportedX == y && e.reportedY == x) : (e.reportedX == x && e.reportedY == y)) return e.dmres;
  int d = model.defaultResolution();
  return d >= 0 ? model.resolutions()[d].dmres : DMRES_LOW;
}

void CopyDeviceName(EXTDEVMODEW* dm, const wchar_t* name) {
  // The whole field is cleared first so that no characters of a longer old name remain after the
  // terminator. At most 31 characters are kept, and a null name leaves it empty.
  memset(dm->dmPublic.dmDeviceName, 0, sizeof dm->dmPublic.dmDeviceName);
  if (name) lstrcpynW(dm->dmPublic.dmDeviceName, name, 32);
}

// Turns duplex off in both the layout and the public field, so the two stay in step. Layout types
// 1 and 2 are reset to one page per sheet only if duplex was on; a simplex record is left
// untouched.
void ApplyNetworkLayoutRule(tag_DMLayout* layout, short* dmDuplex) {
  DMArrangement& a = layout->Arrangement;
  if (a.dwDuplex == DMDUP_VERTICAL || a.dwDuplex == DMDUP_HORIZONTAL) {
    a.dwDuplex = DMDUP_SIMPLEX;
    *dmDuplex = DMDUP_SIMPLEX;
    if (a.dwLayoutType == 1 || a.dwLayoutType == 2) {
      a.dwLayoutType = 0;
      a.dwPagesPerSheet = 1;
    }
  }
}

// ---- layout block ----

void InitLayoutBlock(const ModelData& model, DevLayoutBlock* b) {
  memset(b, 0, sizeof *b);
  b->dlSize = sizeof(DevLayoutBlock);
  b->dlVersion = 1;
  tag_DMLayout& l = b->dlLayout;
  // Each nested record carries its own size, and ValidateLayoutBlock refuses the block if one of
  // them differs.
  l.dwSize = sizeof(tag_DMLayout);
  l.Watermark.dwSize = sizeof(DMWatermark);
  l.Header.dwSize = sizeof(DMHeaderFooter);
  l.Footer.dwSize = sizeof(DMHeaderFooter);
  l.Arrangement.dwSize = sizeof(DMArrangement);
  l.Arrangement.dwPagesPerSheet = 1;
  l.Arrangement.dwPageGap = 0;
  b->dlReverseOrder = model.defaults().wReverseOrder;
}

// Checks the layout and also repairs one field: a page gap left over with a single page per sheet
// is set to 0 instead of being refused.
bool ValidateLayoutBlock(tag_DMLayout* l) {
  if (l->dwSize != sizeof(tag_DMLayout) || l->Watermark.dwSize != sizeof(DMWatermark) ||
      l->Header.dwSize != sizeof(DMHeaderFooter) || l->Footer.dwSize != sizeof(DMHeaderFooter) ||
      l->Arrangement.dwSize != sizeof(DMArrangement))
    return false;
  DMArrangement& a = l->Arrangement;
  switch (a.dwPagesPerSheet) {
    case 1: a.dwPageGap = 0; break;
    case 2: case 4: case 6: case 9: break;
    default: return false;
  }
  if (a.dwBorderStyle > 2 || a.dwPageGap > 4 || a.dwOrderFlags > 2) return false;
  // Alignment matters only when there is text, so an unused header or footer may hold any value
  // there.
  if (l->Header.szText[0] && l->Header.dwAlignment > 2) return false;
  if (l->Footer.szText[0] && l->Footer.dwAlignment > 2) return false;
  // Colours must fit in 24 bits, with the top byte zero.
  return l->Watermark.crColor < 0x1000000 && l->Header.crColor < 0x1000000 && l->Footer.crColor < 0x1000000;
}

// ---- graphics block ----

void InitGraphicsBlock(DevGraphicsBlock* b) {
  // The literals below describe one consistent page at 600 dpi: 5100 by 6600 dots is 8.5 by 11
  // inches, 203 and 266 are the printable millimetres, and 24 is 600 / 25. Changing kDefaultDpi
  // means working them out again.
  memset(b, 0, sizeof *b);
  b->dgSize = sizeof(DevGraphicsBlock);
  GDIINFO* g = Gdi(b);
  g->ulVersion = kGdiVersion;
  g->ulTechnology = DT_RASPRINTER;
  g->ulHorzSize = 203;
  g->ulVertSize = 266;
  g->ulHorzRes = 4800;
  g->ulVertRes = 6300;
  g->cBitsPixel = 24;
  g->cPlanes = 1;
  g->ulNumColors = 0x1000000;
  g->ulLogPixelsX = g->ulLogPixelsY = kDefaultDpi;
  g->flTextCaps = kTextCaps;
  g->ulAspectX = g->ulAspectY = 1000;
  g->ulAspectXY = 1414;
  g->xStyleStep = g->yStyleStep = 1;
  g->denStyleStep = 24;
  g->ptlPhysOffset = {150, 75};
  g->szlPhysSize = {5100, 6600};
  g->ulHTOutputFormat = HT_FORMAT_24BPP;
  DEVINFO* d = Dev(b);
  d->flGraphicsCaps = kGraphicsCaps;
  d->lfDefaultFont.lfHeight = d->lfAnsiVarFont.lfHeight = d->lfAnsiFixFont.lfHeight = kDefaultFontHeight;
  d->lfDefaultFont.lfPitchAndFamily = FIXED_PITCH;
  d->lfAnsiVarFont.lfPitchAndFamily = VARIABLE_PITCH;
  d->lfAnsiFixFont.lfPitchAndFamily = FIXED_PITCH;
  d->iDitherFormat = BMF_24BPP;
}

// Replaces the page literals of InitGraphicsBlock with those of the given paper, portrait at 600
// dpi. It must run after that function, which clears the block.
void InitDefaultPaperFields(const PaperEntry& paper, DevGraphicsBlock* b) {
  PutPaperFields(Gdi(b), PaperFieldsOf(paper, kDefaultDpi, kDefaultDpi, false));
}

// Derives the engine records again from the public fields. Call it after changing resolution,
// orientation, depth, colour or paper, or ValidateGraphicsBlock may refuse the record.
void UpdateGraphicsBlock(const ModelData& model, EXTDEVMODEW* dm) {
  DevGraphicsBlock* b = &dm->dmGraphicsBlock;
  GDIINFO* g = Gdi(b);
  bool landscape = Landscape(*dm);
  // A resolution the model lacks keeps the dots per inch already stored. This step comes first
  // because the aspects, paper fields and font height all depend on them.
  if (const ResolutionEntry* e = RecordResolution(model, *dm)) {
    g->ulLogPixelsX = landscape ? e->renderY : e->renderX;
    g->ulLogPixelsY = landscape ? e->renderX : e->renderY;
  }
  ULONG x = g->ulLogPixelsX, y = g->ulLogPixelsY;
  Aspects a = AspectsOf(x, y);
  g->ulDevicePelsDPI = x < y ? x : y;
  g->ulAspectX = a.aspectX;
  g->ulAspectY = a.aspectY;
  g->ulAspectXY = a.aspectXY;
  g->denStyleStep = a.den;
  g->xStyleStep = a.xStep;
  g->yStyleStep = a.yStep;
  g->cBitsPixel = dm->dmPublic.dmBitsPerPel;
  // Shifting a 32-bit value by 32 or more is undefined, hence the separate case. 1 bit gives 2
  // colours, 8 bits give 256.
  g->ulNumColors = g->cBitsPixel >= 32 ? 0xFFFFFFFFu : 1u << g->cBitsPixel;
  g->ulHTOutputFormat = HalftoneFormat(*dm);
  // With no matching paper the previous paper fields stay.
  if (const PaperEntry* p = MatchingPaper(model, *dm)) PutPaperFields(g, PaperFieldsOf(*p, x, y, landscape));
  DEVINFO* d = Dev(b);
  d->iDitherFormat = DitherFormat(*dm);
  LONG height = static_cast<LONG>(g->ulLogPixelsY * 12 / 72);
  d->lfDefaultFont.lfHeight = d->lfAnsiVarFont.lfHeight = d->lfAnsiFixFont.lfHeight = height;
}

// Recomputes what UpdateGraphicsBlock would store and compares it with the record, so a formula
// changed in one must be changed in the other.
bool ValidateGraphicsBlock(const ModelData& model, const EXTDEVMODEW& dm) {
  const DevGraphicsBlock& b = dm.dmGraphicsBlock;
  if (b.dgReserved != 0 || b.dgSize != sizeof(DevGraphicsBlock) || b.dgFlags > 7 || b.dgPadLeft ||
      b.dgBlankRowsAbove || b.dgPadRight || b.dgBlankRowsBelow)
    return false;
  const GDIINFO* g = Gdi(&b);
  if (g->cPlanes != 1 || g->ulTechnology != DT_RASPRINTER || g->ulVersion != kGdiVersion) return false;
  ULONG x = g->ulLogPixelsX, y = g->ulLogPixelsY;
  // Zero would be a divisor in the size check below.
  if (!x || !y) return false;
  Aspects a = AspectsOf(x, y);
  if (g->ulAspectX != a.aspectX || g->ulAspectY != a.aspectY || g->ulAspectXY != a.aspectXY ||
      g->denStyleStep != static_cast<LONG>(a.den) || g->xStyleStep != static_cast<LONG>(a.xStep) ||
      g->yStyleStep != static_cast<LONG>(a.yStep))
    return false;
  if (g->cBitsPixel != dm.dmPublic.dmBitsPerPel || g->cBitsPixel >= 32 || g->ulNumColors != (1u << g->cBitsPixel))
    return false;
  // Checked for every record, since it needs only the stored dots; the comparison with the paper
  // below is skipped when no entry matches.
  if (g->ulHorzSize != g->ulHorzRes * 254 / (x * 10) || g->ulVertSize != g->ulVertRes * 254 / (y * 10)) return false;
  bool landscape = Landscape(dm);
  if (const PaperEntry* p = MatchingPaper(model, dm)) {
    PaperFields f = PaperFieldsOf(*p, x, y, landscape);
    if (g->szlPhysSize.cx != f.physX || g->szlPhysSize.cy != f.physY || g->ptlPhysOffset.x != f.offX ||
        g->ptlPhysOffset.y != f.offY || g->ulHorzRes != f.horzRes || g->ulVertRes != f.vertRes)
      return false;
  }
  int q = dm.dmPublic.dmPrintQuality;
  // For a DMRES code only its presence in the model and a zero Y resolution are checked, not the
  // stored dots per inch.
  if (q < 0) {
    if (!model.ResolutionByDmres(q) || dm.dmPublic.dmYResolution != 0) return false;
  } else {
    const ResolutionEntry* e = RecordResolution(model, dm);
    // The stored dots must be the entry's rendering resolution, which is a separate value from the
    // reported one used to find it.
    ULONG rx = e ? (landscape ? e->renderY : e->renderX) : 0, ry = e ? (landscape ? e->renderX : e->renderY) : 0;
    if (!e || rx != x || ry != y) return false;
  }
  const DEVINFO* d = Dev(&b);
  // Without colour either the 8-bit or the 1-bit format passes, whatever dmBitsPerPel says.
  if (Colour(dm) ? d->iDitherFormat != BMF_24BPP : (d->iDitherFormat != BMF_8BPP && d->iDitherFormat != BMF_1BPP))
    return false;
  LONG height = static_cast<LONG>(y * 12 / 72);
  return d->lfDefaultFont.lfHeight == height && d->lfAnsiVarFont.lfHeight == height &&
         d->lfAnsiFixFont.lfHeight == height;
}

// ---- colour block and quality word ----

void InitColorBlock(DevColorBlock* b) {
  memset(b, 0, sizeof *b);
  b->dcSize = sizeof(DevColorBlock);
  b->dcVersion = 2;
  b->dcQuality = kDefaultQualityWord;
}

void UpdateQualityWord(const ModelData& model, EXTDEVMODEW* dm) {
  // Unpacking first keeps the parts of the word not set here, such as the halftone.
  QualityWord q = UnpackQualityWord(dm->dmColorBlock.dcQuality);
  const PublicDevModeW& p = dm->dmPublic;
  q.paperClass = ClassOr(kPaperClassTable, p.dmPaperSize, 255);
  unsigned cls;
  const BinEntry* bin = model.DefaultBin();
  // The record's own bin is tried first, then the model's default bin, and last the fixed class 1.
  // The media below follow the same pattern and end at 0.
  if (ClassFromCode(kSourceClassTable, p.dmDefaultSource, &cls) ||
      (bin && ClassFromCode(kSourceClassTable, bin->code, &cls)))
    q.sourceClass = cls;
  else
    q.sourceClass = 1;
  if (ClassFromCode(kMediaClassTable, static_cast<int>(p.dmMediaType), &cls) ||
      ClassFromCode(kMediaClassTable, model.defaults().wDefaultMedia, &cls))
    q.mediaClass = cls;
  else
    q.mediaClass = 0;
  if (p.dmPrintQuality < 0) {
    q.qualityIndex = ClassOr(kQualityIndexTable, p.dmPrintQuality, 2);
  } else {
    // A resolution in dots has no code to look up, so the four named ones are tried in turn and
    // the first whose reported pair matches gives the index. If none matches, 2 remains.
    q.qualityIndex = 2;
    bool landscape = Landscape(*dm);
    const struct {
      int dmres;
      unsigned index;
    } order[] = {{DMRES_DRAFT, 0}, {DMRES_LOW, 2}, {DMRES_MEDIUM, 4}, {DMRES_HIGH, 5}};
    for (const auto& o : order) {
      const ResolutionEntry* e = model.ResolutionByDmres(o.dmres);
      // Undoes the landscape exchange so the pair compares with the entry's own X and Y.
      int x = landscape ? p.dmYResolution : p.dmPrintQuality, y = landscape ? p.dmPrintQuality : p.dmYResolution;
      if (e && e->reportedX == x && e->reportedY == y) {
        q.qualityIndex = o.index;
        break;
      }
    }
  }
  dm->dmColorBlock.dcQuality = PackQualityWord(q);
}

bool ColorBlockInRange(const DevColorBlock& b) {
  for (signed char adjust : b.dcAdjust)
    if (adjust < -50 || adjust > 50) return false;
  // Halftone values from 0 to 32 are accepted.
  return UnpackQualityWord(b.dcQuality).halftone <= 32;
}

// Refuses a bad range, paper class or quality index, but overwrites the source and media classes
// instead of refusing them. The word is stored only on success, so a refused record is unchanged.
bool ValidateColorBlock(EXTDEVMODEW* dm) {
  DevColorBlock& b = dm->dmColorBlock;
  if (!ColorBlockInRange(b)) return false;
  QualityWord q = UnpackQualityWord(b.dcQuality);
  int paper = dm->dmPublic.dmPaperSize;
  // Codes from kPaperCustom up are exempt from the class comparison.
  if (paper < kPaperCustom && q.paperClass != ClassOr(kPaperClassTable, paper, 255)) return false;
  if (q.qualityIndex != 0 && q.qualityIndex != 2 && q.qualityIndex != 4 && q.qualityIndex != 5) return false;
  // Unknown codes go straight to 1 and 0 here, without the model defaults that UpdateQualityWord
  // tries first.
  q.sourceClass = ClassOr(kSourceClassTable, dm->dmPublic.dmDefaultSource, 1);
  q.mediaClass = ClassOr(kMediaClassTable, static_cast<int>(dm->dmPublic.dmMediaType), 0);
  b.dcQuality = PackQualityWord(q);
  return true;
}

}  // namespace driverui

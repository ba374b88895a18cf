// Conversion between the 1288-byte EXTDEVMODEW and the 618-byte EXTDEVMODE
// of the exchange files and the print side.
#include <cstring>

#include "common/quality_word.h"
#include "driverui/devmode_ops.h"

namespace driverui {

namespace {

// The public fields both forms share, as (wide offset, ANSI offset, bytes):
// dmSpecVersion to dmTTOption, dmCollate, dmLogPixels to dmReserved2.
struct Span {
  size_t wide, ansi, bytes;
};
// Each length is measured in the ANSI structure and used for both directions, so the fields inside
// a span must have the same order and packing in both forms. The device and form names stay out
// because their characters differ in width; ToAnsi and ToWide handle them.
constexpr Span kSharedSpans[] = {
    {offsetof(PublicDevModeW, dmSpecVersion), offsetof(PublicDevModeA, dmSpecVersion),
     offsetof(PublicDevModeA, dmCollate) - offsetof(PublicDevModeA, dmSpecVersion)},
    {offsetof(PublicDevModeW, dmCollate), offsetof(PublicDevModeA, dmCollate), sizeof(short)},
    {offsetof(PublicDevModeW, dmLogPixels), offsetof(PublicDevModeA, dmLogPixels),
     sizeof(PublicDevModeA) - offsetof(PublicDevModeA, dmLogPixels)},
};

// The DMRES constants run from DMRES_HIGH (-4) to DMRES_DRAFT (-1); a positive print quality is a
// dpi figure instead.
bool IsDmres(int value) { return value >= -4 && value <= -1; }

bool NetworkName(const wchar_t* name) { return name[0] == L'\\' && name[1] == L'\\'; }

// The conversion is given an explicit length and so writes no terminator. Clearing all 32 bytes
// and offering only 31 keeps the last one zero.
void ToAnsi(const wchar_t* in, char* out) {
  memset(out, 0, 32);
  WideCharToMultiByte(CP_ACP, 0, in, static_cast<int>(wcsnlen(in, 32)), out, 31, nullptr, nullptr);
}

// The source may fill its 32 bytes without a terminator, so at most 31 are read, and the cleared
// buffer supplies the closing null.
void ToWide(const char* in, wchar_t* out) {
  memset(out, 0, 32 * sizeof(wchar_t));
  MultiByteToWideChar(CP_ACP, 0, in, static_cast<int>(strnlen(in, 32) > 31 ? 31 : strnlen(in, 32)), out, 31);
}

}  // namespace

void ExtDevmodeFromWide(const ModelData& model, const EXTDEVMODEW& dm, EXTDEVMODE* out) {
  memset(out, 0, sizeof *out);
  out->dmCustomPaper.cpSize = sizeof(CustomPaperBlock);
  auto* a = reinterpret_cast<BYTE*>(&out->dmPublic);
  const auto* w = reinterpret_cast<const BYTE*>(&dm.dmPublic);
  // This copy also brings the wide record's sizes, print quality and duplex, so the assignments to
  // those fields below must come after it.
  for (const Span& s : kSharedSpans) memcpy(a + s.ansi, w + s.wide, s.bytes);
  ToAnsi(dm.dmPublic.dmDeviceName, out->dmPublic.dmDeviceName);
  ToAnsi(dm.dmPublic.dmFormName, out->dmPublic.dmFormName);
  out->dmPublic.dmSize = kExtDevModePublicSize;
  out->dmPublic.dmDriverExtra = kExtDevModeDriverExtra;
  out->dmSignature = 0;
  out->dmEndMark = kDevModeEndMark;

  out->dmPublic.dmPrintQuality = dm.dmQuality;
  out->dmQuality = dm.dmQuality;
  // A DMRES quality takes its dpi pair from the model's entry. With a dpi figure, or a level the
  // model lacks, the public resolution fields are used as they are.
  const ResolutionEntry* e = IsDmres(dm.dmQuality) ? model.ResolutionByDmres(dm.dmQuality) : nullptr;
  out->dmXDpi = static_cast<WORD>(e ? e->reportedX : dm.dmPublic.dmPrintQuality);
  out->dmYDpi = static_cast<WORD>(e ? e->reportedY : dm.dmPublic.dmYResolution);

  // Custom papers are numbered from 1: code 256 gives index 1, code 258 gives index 3. The name
  // comes from the form name already converted above.
  if (dm.dmPublic.dmPaperSize >= 256) {
    memcpy(out->dmCustomPaper.cpName, out->dmPublic.dmFormName, 31);
    out->dmCustomPaper.cpIndex = dm.dmPublic.dmPaperSize - 255;
  }

  // The colour block.
  const DevColorBlock& c = dm.dmColorBlock;
  QualityWord q = UnpackQualityWord(c.dcQuality);
  for (int i = 0; i < 6; ++i) out->dmColorAdjust[i] = c.dcAdjust[i];
  // The division drops the remainder: 2500 is stored as 2 and comes back as 2000.
  out->dmPageDelay = static_cast<WORD>(c.dcPageDelay / 1000);
  out->dmSecondPassSameOrder = c.dcSecondPassSameOrder;
  out->dmHalftone = static_cast<WORD>(q.halftone);
  out->dmMirror = LOWORD(c.dcMirror);
  int code;
  // Without a matching code the colour type keeps the zero from the memset, and the print quality
  // keeps the dmQuality value assigned earlier.
  if (CodeFromClass(kColorTypeIndexTable, q.colorTypeIndex, &code)) out->dmColorType = static_cast<WORD>(code);
  if (CodeFromClass(kQualityIndexTable, q.qualityIndex, &code)) out->dmPublic.dmPrintQuality = static_cast<short>(code);

  out->dmReverseOrder = static_cast<WORD>(dm.dmLayoutBlock.dlReverseOrder);
  out->dmLayout = dm.dmLayoutBlock.dlLayout;
  out->dmPublic.dmDuplex = static_cast<short>(dm.dmLayoutBlock.dlLayout.Arrangement.dwDuplex);
  // Has to follow the class lookup, which would otherwise put a colour type into a monochrome
  // record.
  if (out->dmPublic.dmColor == DMCOLOR_MONOCHROME) out->dmColorType = 0;
}

// Updates a record in place: dm must already be initialised, because its quality word is read and
// whatever the narrow form doesn't carry is kept.
void ExtDevmodeToWide(const ModelData& model, EXTDEVMODEW* dm, const EXTDEVMODE& in) {
  auto* w = reinterpret_cast<BYTE*>(&dm->dmPublic);
  const auto* a = reinterpret_cast<const BYTE*>(&in.dmPublic);
  for (const Span& s : kSharedSpans) memcpy(w + s.wide, a + s.ansi, s.bytes);
  PublicDevModeW& p = dm->dmPublic;
  short incoming = in.dmPublic.dmPrintQuality;
  // Only the public fields turn into dpi; dmQuality below still receives the incoming DMRES value.
  if ((p.dmFields & DM_YRESOLUTION) && IsDmres(incoming)) {
    if (const ResolutionEntry* e = model.ResolutionByDmres(incoming)) {
      p.dmPrintQuality = static_cast<short>(e->reportedX);
      p.dmYResolution = static_cast<short>(e->reportedY);
    }
  }
  dm->dmQuality = incoming;
  ToWide(in.dmPublic.dmDeviceName, p.dmDeviceName);
  ToWide(in.dmPublic.dmFormName, p.dmFormName);
  // A paper the model knows overrides the incoming name and size. Widths are divided by 100 to
  // reach the tenths of a millimetre of a DEVMODE: 210000 becomes 2100. An unknown code keeps what
  // came in.
  for (const auto& e : model.papers()) {
    if (e.code != p.dmPaperSize) continue;
    memset(p.dmFormName, 0, sizeof p.dmFormName);
    lstrcpynW(p.dmFormName, e.name, 32);
    p.dmPaperWidth = static_cast<short>(e.width / 100);
    p.dmPaperLength = static_cast<short>(e.length / 100);
  }
  // Replaces the ANSI sizes that the span copy has just put into the wide record.
  SetExtDevmodeWSizes(dm);

  DevColorBlock& c = dm->dmColorBlock;
  QualityWord q = UnpackQualityWord(c.dcQuality);
  for (int i = 0; i < 6; ++i) c.dcAdjust[i] = static_cast<signed char>(in.dmColorAdjust[i]);
  c.dcPageDelay = static_cast<DWORD>(in.dmPageDelay) * 1000;
  c.dcSecondPassSameOrder = static_cast<BYTE>(in.dmSecondPassSameOrder);
  q.halftone = in.dmHalftone;
  c.dcMirror = in.dmMirror;
  unsigned cls;
  q.colorTypeIndex = ClassFromCode(kColorTypeIndexTable, in.dmColorType, &cls) ? cls : 0;
  q.colorFlag = q.colorTypeIndex != 2;
  // A quality without a class leaves the index already in the word, whereas an unknown colour type
  // falls back to class 0.
  if (ClassFromCode(kQualityIndexTable, incoming, &cls)) q.qualityIndex = cls;
  c.dcQuality = PackQualityWord(q);

  dm->dmLayoutBlock.dlReverseOrder = in.dmReverseOrder;
  dm->dmLayoutBlock.dlLayout = in.dmLayout;
  p.dmBitsPerPel = p.dmColor == DMCOLOR_COLOR ? 24 : 8;
  if (NetworkName(p.dmDeviceName)) ApplyNetworkLayoutRule(&dm->dmLayoutBlock.dlLayout, &p.dmDuplex);
  // Read after the network rule, which may alter the layout, so that the public duplex and the
  // layout block agree.
  p.dmDuplex = static_cast<short>(dm->dmLayoutBlock.dlLayout.Arrangement.dwDuplex);
}

}  // namespace driverui

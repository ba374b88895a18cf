// The field lists of the device-mode records for the mutation runs, built
// from the records' own declarations.
#include "common/testing/devmode_mutation.h"

#include <cstddef>

#include "common/devmode.h"

namespace {

// Records a little-endian number of `width` bytes. Its offset also becomes a boundary, which
// MutationRun uses as a place to cut and insert at.
void Number(MutationLayout* layout, size_t offset, size_t width) {
  layout->numbers.push_back({offset, width, false});
  layout->boundaries.push_back(offset);
}

// Records a fixed text whose width is in bytes, so a wide-character field passes its sizeof and
// not its character count. kUnterminate later fills that whole width.
void Text(MutationLayout* layout, size_t offset, size_t width) {
  layout->strings.push_back({offset, width, false});
  layout->boundaries.push_back(offset);
}

// The public fields both forms share that lie inside the record's first `size` bytes.
template <class Public>
void PublicFields(MutationLayout* layout, size_t size) {
// A field is listed only when its last byte lies within `size`; one that the end of a short record
// cuts through is left out. offsetof and sizeof come from the type given, so the same list serves
// the A and the W form.
#define K940_FIELD(name)                                                        \
  if (offsetof(Public, name) + sizeof(Public::name) <= size)                    \
    Number(layout, offsetof(Public, name), sizeof(Public::name));
  K940_FIELD(dmSpecVersion) K940_FIELD(dmDriverVersion) K940_FIELD(dmSize) K940_FIELD(dmDriverExtra)
  K940_FIELD(dmFields) K940_FIELD(dmOrientation) K940_FIELD(dmPaperSize) K940_FIELD(dmPaperLength)
  K940_FIELD(dmPaperWidth) K940_FIELD(dmScale) K940_FIELD(dmCopies) K940_FIELD(dmDefaultSource)
  K940_FIELD(dmPrintQuality) K940_FIELD(dmColor) K940_FIELD(dmDuplex) K940_FIELD(dmYResolution)
  K940_FIELD(dmTTOption) K940_FIELD(dmCollate) K940_FIELD(dmLogPixels) K940_FIELD(dmBitsPerPel)
  K940_FIELD(dmMediaType) K940_FIELD(dmDitherType)
#undef K940_FIELD
  Text(layout, offsetof(Public, dmDeviceName), sizeof(Public::dmDeviceName));
  // The same test as for the numbers: a record that ends before or inside the form name gets no
  // entry for it.
  if (offsetof(Public, dmFormName) + sizeof(Public::dmFormName) <= size)
    Text(layout, offsetof(Public, dmFormName), sizeof(Public::dmFormName));
}

// tag_DMLayout at `at`: its sizes, the arrangement's numbers, its texts.
void LayoutFields(MutationLayout* layout, size_t at) {
  // Offsets are relative to `at`, because the same block sits at different places: directly in
  // EXTDEVMODE, and inside the DevLayoutBlock of EXTDEVMODEW.
  Number(layout, at + offsetof(tag_DMLayout, dwSize), 4);
  Text(layout, at + offsetof(tag_DMLayout, szStyleName), 32);
  const size_t watermark = at + offsetof(tag_DMLayout, Watermark);
  Number(layout, watermark, 4);
  Text(layout, watermark + offsetof(DMWatermark, szText), 32);
  Text(layout, watermark + offsetof(DMWatermark, lfFont) + offsetof(DMFont, lfFaceName), 32);
  // Lists just the first two bytes of the font block as a number; its face name is listed as a
  // text above.
  Number(layout, watermark + offsetof(DMWatermark, lfFont), 2);
  Number(layout, watermark + offsetof(DMWatermark, wAngle), 2);
  Number(layout, watermark + offsetof(DMWatermark, crColor), 4);
  // Header and footer have the same structure, so one body lists both, each from its own start.
  for (size_t block : {offsetof(tag_DMLayout, Header), offsetof(tag_DMLayout, Footer)}) {
    Number(layout, at + block, 4);
    Text(layout, at + block + offsetof(DMHeaderFooter, szText), 32);
    Number(layout, at + block + offsetof(DMHeaderFooter, crColor), 4);
    Number(layout, at + block + offsetof(DMHeaderFooter, dwAlignment), 4);
  }
  const size_t arrangement = at + offsetof(tag_DMLayout, Arrangement);
  // Takes the arrangement as a plain run of 4-byte numbers up to its sizeof, so a member added to
  // DMArrangement is covered without a change here.
  for (size_t field = 0; field < sizeof(DMArrangement); field += 4) Number(layout, arrangement + field, 4);
}

}  // namespace

MutationLayout ExtDevModeLayout() {
  MutationLayout layout;
  PublicFields<PublicDevModeA>(&layout, sizeof(PublicDevModeA));
  // Everything between the signature and the layout block is listed in 2-byte steps; a wider
  // member in that stretch would be damaged one half at a time.
  for (size_t field = offsetof(EXTDEVMODE, dmSignature); field < offsetof(EXTDEVMODE, dmLayout); field += 2)
    Number(&layout, field, 2);
  LayoutFields(&layout, offsetof(EXTDEVMODE, dmLayout));
  const size_t paper = offsetof(EXTDEVMODE, dmCustomPaper);
  Number(&layout, paper + offsetof(CustomPaperBlock, cpIndex), 4);
  Number(&layout, paper + offsetof(CustomPaperBlock, cpSize), 4);
  Text(&layout, paper + offsetof(CustomPaperBlock, cpName), 32);
  // From the top margin to the end of the block in 2-byte steps, so the margins have to stay the
  // last members of CustomPaperBlock for this to list nothing else.
  for (size_t margin = offsetof(CustomPaperBlock, cpMarginTop); margin < sizeof(CustomPaperBlock); margin += 2)
    Number(&layout, paper + margin, 2);
  Number(&layout, offsetof(EXTDEVMODE, dmDeviceKey), 2);
  Number(&layout, offsetof(EXTDEVMODE, dmEndMark), 2);
  return layout;
}

// Lists the wide record block by block. Each block's offset in the record is added to the member's
// offset in the block, so moving a block in the declaration needs no change here.
MutationLayout ExtDevModeWLayout() {
  MutationLayout layout;
  PublicFields<PublicDevModeW>(&layout, sizeof(PublicDevModeW));
  Number(&layout, offsetof(EXTDEVMODEW, dmDriverAllocated), 4);
  const size_t layoutBlock = offsetof(EXTDEVMODEW, dmLayoutBlock);
  Number(&layout, layoutBlock + offsetof(DevLayoutBlock, dlSize), 2);
  LayoutFields(&layout, layoutBlock + offsetof(DevLayoutBlock, dlLayout));
  Number(&layout, layoutBlock + offsetof(DevLayoutBlock, dlReverseOrder), 4);
  const size_t graphics = offsetof(EXTDEVMODEW, dmGraphicsBlock);
  Number(&layout, graphics + offsetof(DevGraphicsBlock, dgSize), 2);
  Number(&layout, graphics + offsetof(DevGraphicsBlock, dgReserved), 1);
  // The prebuilt GDIINFO's resolution and size fields, then the rest.
  for (size_t field = 0; field < 64; field += 4) Number(&layout, graphics + offsetof(DevGraphicsBlock, dgGdiInfo) + field, 4);
  // Only the first four bytes at dgDevInfo are listed.
  Number(&layout, graphics + offsetof(DevGraphicsBlock, dgDevInfo), 4);
  // Runs from dgPadLeft to the end of the graphics block in 4-byte steps, so members added behind
  // it are picked up too.
  for (size_t field = offsetof(DevGraphicsBlock, dgPadLeft); field < sizeof(DevGraphicsBlock); field += 4)
    Number(&layout, graphics + field, 4);
  const size_t color = offsetof(EXTDEVMODEW, dmColorBlock);
  Number(&layout, color + offsetof(DevColorBlock, dcSize), 2);
  Number(&layout, color + offsetof(DevColorBlock, dcQuality), 4);
  // Six single bytes. MutationRun drops values that are equal after masking to the field's width,
  // so each byte gets four cases: 0, 1, 0xFF and 0x80.
  for (size_t adjust = 0; adjust < 6; ++adjust) Number(&layout, color + offsetof(DevColorBlock, dcAdjust) + adjust, 1);
  Number(&layout, color + offsetof(DevColorBlock, dcPageDelay), 4);
  Number(&layout, color + offsetof(DevColorBlock, dcMirror), 4);
  Number(&layout, offsetof(EXTDEVMODEW, dmQuality), 2);
  Number(&layout, offsetof(EXTDEVMODEW, dmPrivateOffset), 4);
  return layout;
}

// `size` may be smaller than the full structure; PublicFields then leaves out the numbers and the
// form name that do not fit.
MutationLayout PublicDevModeWLayout(size_t size) {
  MutationLayout layout;
  PublicFields<PublicDevModeW>(&layout, size);
  return layout;
}

MutationLayout UserPaperFileLayout(size_t records) {
  // A record is two 2-byte numbers followed by the paper block. With the 48-byte block that makes
  // 52 bytes, so record 0 starts at 8 and record 1 at 60.
  constexpr size_t kHeader = 8, kRecord = 4 + sizeof(CustomPaperBlock);
  MutationLayout layout;
  Number(&layout, 0, 4);
  Number(&layout, 4, 4);
  // With no records the layout consists of the two header numbers alone.
  for (size_t r = 0; r < records; ++r) {
    const size_t at = kHeader + r * kRecord;
    Number(&layout, at, 2);
    Number(&layout, at + 2, 2);
    // The block starts 4 bytes into the record, hence the + 4 in each offset from here on.
    Number(&layout, at + 4 + offsetof(CustomPaperBlock, cpIndex), 4);
    Number(&layout, at + 4 + offsetof(CustomPaperBlock, cpSize), 4);
    Text(&layout, at + 4 + offsetof(CustomPaperBlock, cpName), 32);
    for (size_t margin = offsetof(CustomPaperBlock, cpMarginTop); margin < sizeof(CustomPaperBlock); margin += 2)
      Number(&layout, at + 4 + margin, 2);
  }
  return layout;
}

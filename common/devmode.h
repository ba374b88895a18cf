// The suite's private device mode in its two forms.
//
// EXTDEVMODE (618 bytes) travels between the driver, the properties
// application, the spool file and the whole print side. EXTDEVMODEW
// (1288 bytes) is what the driver hands to the NT print subsystem.
// Both layouts are fixed byte for byte; every offset is pinned below.
// The public DEVMODE parts are our own copies with fixed sizes: the
// platform's DEVMODEA/DEVMODEW have grown over the years and must not
// decide these layouts.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The 148-byte DEVMODEA as it stood when the suite's records were fixed.
struct PublicDevModeA {
  // Fixed at 32 bytes, so a longer printer name has to be cut to fit.
  char dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  // Counts the public part alone, while dmDriverExtra counts the bytes after it: in an EXTDEVMODE
  // they are 148 and 470, together 618.
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  char dmFormName[32];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
};

// The 220-byte DEVMODEW (Windows NT 4.0 declares only 212 of them).
struct PublicDevModeW {
  // Wide characters add 32 bytes here and another 32 at dmFormName, so dmSpecVersion moves from 32
  // to 64 and dmBitsPerPel from 104 to 168. Going from one form to the other therefore takes a
  // field by field conversion, not a block copy.
  WCHAR dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  short dmOrientation;
  short dmPaperSize;
  short dmPaperLength;
  short dmPaperWidth;
  short dmScale;
  short dmCopies;
  short dmDefaultSource;
  short dmPrintQuality;
  short dmColor;
  short dmDuplex;
  short dmYResolution;
  short dmTTOption;
  short dmCollate;
  WCHAR dmFormName[32];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  // This field starts at 212, where the NT 4.0 structure ends. Under that smaller public size the
  // two panning fields count as the first 8 bytes of the driver extra.
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};

// Same field order as the Windows LOGFONTA, but its five LONG members are shorts here, so 60 bytes
// become 50. Convert member by member; a value outside -32768 to 32767 does not fit.
struct DMFont {
  short lfHeight;
  short lfWidth;
  short lfEscapement;
  short lfOrientation;
  short lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[32];
};

struct DMWatermark {
  DWORD dwSize;  // 92
  char szText[32];
  DMFont lfFont;
  // Fills bytes 86 and 87, so that crColor lands at 88.
  WORD wAngle;  // degrees
  COLORREF crColor;
};

enum HeaderFooterAlignment : DWORD { kAlignCentre = 0, kAlignLeft = 1, kAlignRight = 2 };

struct DMHeaderFooter {
  DWORD dwSize;  // 96
  char szText[32];  // placeholder text, expanded when the sheet is drawn
  DMFont lfFont;
  // Stands where DMWatermark has wAngle and keeps crColor at 88 in both records. Without it
  // crColor would move to 86 and the record would shrink to 94 bytes.
  BYTE bReserved[2];
  COLORREF crColor;
  DWORD dwAlignment;  // HeaderFooterAlignment
};

struct DMArrangement {
  DWORD dwSize;  // 56
  DWORD dwPagesPerSheet;  // 1, 2, 4, 6 or 9
  DWORD dwBorderStyle;  // 0 none, 1 thin, 2 thick
  DWORD dwPageGap;  // 0..4
  // The bits combine: 3 means across first and right to left, 0 means neither.
  DWORD dwOrderFlags;  // bit 0 across first, bit 1 right to left
  DWORD dwLayoutType;  // 0 normal, 1 booklet, 2 booklet paper, 3 poster, 4 banner
  DWORD dwPosterMode;  // 0 off, 2..4 tiles a side, 5 by percentage
  DWORD dwPosterPercent;
  DWORD dwPosterOverlap;  // tenths of a millimetre
  DWORD dwDuplex;  // DMDUP_ value
  DWORD dwBookletPaper;  // 0 or 320..323
  DWORD dwDuplexInstructions;
  DWORD dwBannerPaper;  // 0, 336 or 337
  DWORD dwSheetsPerBundle;
};

// Holds no pointers, so it can be copied as one block, and both device modes embed the same 376
// bytes: 4 + 32 + 92 + 96 + 96 + 56. Growing a nested record moves everything behind it in both
// forms.
struct tag_DMLayout {
  DWORD dwSize;  // 376
  char szStyleName[32];
  DMWatermark Watermark;
  DMHeaderFooter Header;
  DMHeaderFooter Footer;
  DMArrangement Arrangement;
};

struct CustomPaperBlock {
  // Counts from 1, since Windows starts user paper sizes at 256 (DMPAPER_USER): paper size 257
  // gives index 2.
  DWORD cpIndex;  // dmPaperSize - 255
  // The size comes second here, unlike in the layout records, which begin with theirs.
  DWORD cpSize;  // 48
  char cpName[32];
  WORD cpMarginTop;  // tenths of a millimetre
  WORD cpMarginBottom;
  WORD cpMarginLeft;
  WORD cpMarginRight;
};

// After the public part come 40 bytes of 16-bit settings from 148, the layout at 188, the custom
// paper at 564 and 6 closing bytes from 612.
struct EXTDEVMODE {
  PublicDevModeA dmPublic;
  WORD dmSignature;
  WORD dmHalftone;
  WORD dmColorType;
  WORD dmXDpi;
  WORD dmYDpi;
  short dmQuality;
  WORD dmPrivReserved;
  WORD dmColorQuality;
  // Shorts here but signed chars in DevColorBlock, so a value outside -128 to 127 cannot be
  // carried over to the W form unchanged.
  short dmColorAdjust[6];
  // Only 16 bits wide, while dcPageDelay has 32: a delay above 65535 fits the W form alone.
  WORD dmPageDelay;
  WORD dmMirror;
  WORD dmReverseOrder;
  WORD dmRequest;
  WORD dmSecondPassSameOrder;
  WORD dmPrivReserved2;
  tag_DMLayout dmLayout;
  CustomPaperBlock dmCustomPaper;
  // A two-character id leaves no room for a terminator, so copy or compare it with an explicit
  // length.
  char dmEngineId[2];
  WORD dmDeviceKey;
  // The last two bytes of the record, at 616, so a reader can use the mark to notice a record that
  // was cut short or shifted.
  WORD dmEndMark;
};

// The 4-byte head of size, reserved byte and version also opens the graphics and colour blocks.
// Here it is followed by the 376-byte layout and one DWORD, which makes 384.
struct DevLayoutBlock {
  WORD dlSize;  // 384
  BYTE dlReserved;
  BYTE dlVersion;  // 1
  tag_DMLayout dlLayout;
  DWORD dlReverseOrder;
};

// Bits of DevGraphicsBlock::dgFlags.
enum : DWORD {
  // Independent bits, to be set and tested with a mask; 0x2 has no name here.
  kGraphicsBackEndBanding = 0x1,
  kGraphicsNewerEngineSizes = 0x4,
};

struct DevGraphicsBlock {
  WORD dgSize;  // 628
  BYTE dgReserved;  // must be 0
  BYTE dgVersion;  // 0
  // Raw bytes, so this header needs no driver kit types and a longer GDIINFO cannot push the later
  // fields out of place.
  BYTE dgGdiInfo[304];  // GDIINFO: the 264-byte form and 40 newer bytes
  BYTE dgDevInfo[300];  // DEVINFO: the 296-byte form and flGraphicsCaps2
  DWORD dgPadLeft;
  DWORD dgBlankRowsAbove;
  DWORD dgPadRight;
  DWORD dgBlankRowsBelow;
  DWORD dgFlags;
};

struct DevColorBlock {
  WORD dcSize;  // 44
  BYTE dcReserved;
  BYTE dcVersion;  // 2
  DWORD dcQuality;  // packed quality word, see quality_word.h
  signed char dcAdjust[6];
  BYTE dcSecondPassSameOrder;
  // Brings dcPageDelay to offset 16, a multiple of 4: 8 + 6 + 1 + 1.
  BYTE dcPad;
  DWORD dcPageDelay;  // milliseconds
  BYTE dcReserved2[16];  // the graphics driver keeps page counters here
  DWORD dcReserved3;
  DWORD dcMirror;
};

// Packing to 1 leaves no gaps between the parts: 220 + 4 + 384 + 628 + 44 + 2 + 2 + 4 = 1288.
struct EXTDEVMODEW {
  PublicDevModeW dmPublic;
  DWORD dmDriverAllocated;
  DevLayoutBlock dmLayoutBlock;
  DevGraphicsBlock dmGraphicsBlock;
  DevColorBlock dmColorBlock;
  short dmQuality;
  char dmEngineId[2];
  // Lies in the last DWORD, at 1284, and gives the offset of dmLayoutBlock. The private blocks can
  // thus be found from the end of the record without relying on the public size, which may be 220
  // or 212.
  DWORD dmPrivateOffset;  // 224
};

#pragma pack(pop)

// Sizes and markers of the records.
inline constexpr WORD kExtDevModeSize = 618;
inline constexpr WORD kExtDevModePublicSize = 148;
inline constexpr WORD kExtDevModeDriverExtra = 470;
inline constexpr WORD kExtDevModeWSize = 1288;
inline constexpr WORD kExtDevModeWPublicSize = 220;
inline constexpr WORD kExtDevModeWDriverExtra = 1068;
inline constexpr WORD kExtDevModeWPublicSizeNT4 = 212;
// Eight more than the other split, because 8 bytes pass from the public part to the extra; the
// fields themselves stay where they are.
inline constexpr WORD kExtDevModeWDriverExtraNT4 = 1076;
inline constexpr DWORD kExtDevModeWPrivateOffset = 224;
inline constexpr WORD kDevModeSignatureNormalised = 0x4E53;
inline constexpr WORD kDevModeEndMark = 0xBEEF;
inline constexpr WORD kDevModeEndMarkBackEnd = 0x5250;
inline constexpr DWORD kDefaultQualityWord = 0x2400001;

// The message is built from the type and field names, so a failed check tells which member moved.
// The macro is undefined at the end of the header and does not reach the files that include it.
#define K940_PIN(T, field, off) static_assert(offsetof(T, field) == (off), #T "." #field)

static_assert(sizeof(PublicDevModeA) == 148);
K940_PIN(PublicDevModeA, dmSpecVersion, 32);
K940_PIN(PublicDevModeA, dmSize, 36);
K940_PIN(PublicDevModeA, dmDriverExtra, 38);
K940_PIN(PublicDevModeA, dmFields, 40);
K940_PIN(PublicDevModeA, dmOrientation, 44);
K940_PIN(PublicDevModeA, dmPaperSize, 46);
K940_PIN(PublicDevModeA, dmPaperLength, 48);
K940_PIN(PublicDevModeA, dmPaperWidth, 50);
K940_PIN(PublicDevModeA, dmScale, 52);
K940_PIN(PublicDevModeA, dmCopies, 54);
K940_PIN(PublicDevModeA, dmDefaultSource, 56);
K940_PIN(PublicDevModeA, dmPrintQuality, 58);
K940_PIN(PublicDevModeA, dmColor, 60);
K940_PIN(PublicDevModeA, dmDuplex, 62);
K940_PIN(PublicDevModeA, dmYResolution, 64);
K940_PIN(PublicDevModeA, dmTTOption, 66);
K940_PIN(PublicDevModeA, dmCollate, 68);
K940_PIN(PublicDevModeA, dmFormName, 70);
K940_PIN(PublicDevModeA, dmLogPixels, 102);
K940_PIN(PublicDevModeA, dmMediaType, 132);
K940_PIN(PublicDevModeA, dmDitherType, 136);
K940_PIN(PublicDevModeA, dmReserved1, 140);
K940_PIN(PublicDevModeA, dmReserved2, 144);

static_assert(sizeof(PublicDevModeW) == 220);
K940_PIN(PublicDevModeW, dmSpecVersion, 64);
K940_PIN(PublicDevModeW, dmDriverVersion, 66);
K940_PIN(PublicDevModeW, dmSize, 68);
K940_PIN(PublicDevModeW, dmDriverExtra, 70);
K940_PIN(PublicDevModeW, dmFields, 72);
K940_PIN(PublicDevModeW, dmOrientation, 76);
K940_PIN(PublicDevModeW, dmPaperSize, 78);
K940_PIN(PublicDevModeW, dmPaperLength, 80);
K940_PIN(PublicDevModeW, dmPaperWidth, 82);
K940_PIN(PublicDevModeW, dmScale, 84);
K940_PIN(PublicDevModeW, dmCopies, 86);
K940_PIN(PublicDevModeW, dmDefaultSource, 88);
K940_PIN(PublicDevModeW, dmPrintQuality, 90);
K940_PIN(PublicDevModeW, dmColor, 92);
K940_PIN(PublicDevModeW, dmDuplex, 94);
K940_PIN(PublicDevModeW, dmYResolution, 96);
K940_PIN(PublicDevModeW, dmCollate, 100);
K940_PIN(PublicDevModeW, dmFormName, 102);
// 102 + 64 bytes of form name + 2 bytes of dmLogPixels.
K940_PIN(PublicDevModeW, dmBitsPerPel, 168);
K940_PIN(PublicDevModeW, dmMediaType, 196);

static_assert(sizeof(DMFont) == 50);
K940_PIN(DMFont, lfItalic, 10);
K940_PIN(DMFont, lfFaceName, 18);
static_assert(sizeof(DMWatermark) == 92);
K940_PIN(DMWatermark, szText, 4);
K940_PIN(DMWatermark, lfFont, 36);
K940_PIN(DMWatermark, wAngle, 86);
K940_PIN(DMWatermark, crColor, 88);
static_assert(sizeof(DMHeaderFooter) == 96);
K940_PIN(DMHeaderFooter, lfFont, 36);
K940_PIN(DMHeaderFooter, crColor, 88);
K940_PIN(DMHeaderFooter, dwAlignment, 92);
static_assert(sizeof(DMArrangement) == 56);
K940_PIN(DMArrangement, dwPagesPerSheet, 4);
K940_PIN(DMArrangement, dwLayoutType, 20);
K940_PIN(DMArrangement, dwDuplex, 36);
K940_PIN(DMArrangement, dwSheetsPerBundle, 52);
static_assert(sizeof(tag_DMLayout) == 376);
K940_PIN(tag_DMLayout, szStyleName, 4);
K940_PIN(tag_DMLayout, Watermark, 36);
K940_PIN(tag_DMLayout, Header, 128);
K940_PIN(tag_DMLayout, Footer, 224);
K940_PIN(tag_DMLayout, Arrangement, 320);
static_assert(sizeof(CustomPaperBlock) == 48);
K940_PIN(CustomPaperBlock, cpName, 8);
K940_PIN(CustomPaperBlock, cpMarginTop, 40);
K940_PIN(CustomPaperBlock, cpMarginBottom, 42);
K940_PIN(CustomPaperBlock, cpMarginLeft, 44);
K940_PIN(CustomPaperBlock, cpMarginRight, 46);

static_assert(sizeof(EXTDEVMODE) == 618);
K940_PIN(EXTDEVMODE, dmSignature, 148);
K940_PIN(EXTDEVMODE, dmHalftone, 150);
K940_PIN(EXTDEVMODE, dmColorType, 152);
K940_PIN(EXTDEVMODE, dmXDpi, 154);
K940_PIN(EXTDEVMODE, dmYDpi, 156);
K940_PIN(EXTDEVMODE, dmQuality, 158);
K940_PIN(EXTDEVMODE, dmPrivReserved, 160);
K940_PIN(EXTDEVMODE, dmColorQuality, 162);
K940_PIN(EXTDEVMODE, dmColorAdjust, 164);
K940_PIN(EXTDEVMODE, dmPageDelay, 176);
K940_PIN(EXTDEVMODE, dmMirror, 178);
K940_PIN(EXTDEVMODE, dmReverseOrder, 180);
K940_PIN(EXTDEVMODE, dmRequest, 182);
K940_PIN(EXTDEVMODE, dmSecondPassSameOrder, 184);
K940_PIN(EXTDEVMODE, dmPrivReserved2, 186);
K940_PIN(EXTDEVMODE, dmLayout, 188);
// 188 + 376: this pin fails if the embedded layout changes its size.
K940_PIN(EXTDEVMODE, dmCustomPaper, 564);
K940_PIN(EXTDEVMODE, dmEngineId, 612);
K940_PIN(EXTDEVMODE, dmDeviceKey, 614);
K940_PIN(EXTDEVMODE, dmEndMark, 616);

static_assert(sizeof(DevLayoutBlock) == 384);
K940_PIN(DevLayoutBlock, dlLayout, 4);
K940_PIN(DevLayoutBlock, dlReverseOrder, 380);
static_assert(sizeof(DevGraphicsBlock) == 628);
K940_PIN(DevGraphicsBlock, dgGdiInfo, 4);
K940_PIN(DevGraphicsBlock, dgDevInfo, 308);
K940_PIN(DevGraphicsBlock, dgPadLeft, 608);
K940_PIN(DevGraphicsBlock, dgFlags, 624);
static_assert(sizeof(DevColorBlock) == 44);
K940_PIN(DevColorBlock, dcQuality, 4);
K940_PIN(DevColorBlock, dcAdjust, 8);
K940_PIN(DevColorBlock, dcSecondPassSameOrder, 14);
K940_PIN(DevColorBlock, dcPageDelay, 16);
K940_PIN(DevColorBlock, dcReserved2, 20);
K940_PIN(DevColorBlock, dcReserved3, 36);
K940_PIN(DevColorBlock, dcMirror, 40);

static_assert(sizeof(EXTDEVMODEW) == 1288);
K940_PIN(EXTDEVMODEW, dmDriverAllocated, 220);
K940_PIN(EXTDEVMODEW, dmLayoutBlock, 224);
K940_PIN(EXTDEVMODEW, dmLayoutBlock.dlLayout, 228);
// Counted from the start of the whole record: 224 for the block and 380 inside it.
K940_PIN(EXTDEVMODEW, dmLayoutBlock.dlReverseOrder, 604);
K940_PIN(EXTDEVMODEW, dmGraphicsBlock, 608);
K940_PIN(EXTDEVMODEW, dmColorBlock, 1236);
K940_PIN(EXTDEVMODEW, dmQuality, 1280);
K940_PIN(EXTDEVMODEW, dmEngineId, 1282);
K940_PIN(EXTDEVMODEW, dmPrivateOffset, 1284);
// Both ways of dividing the record must give the same total, or a buffer sized as dmSize plus
// dmDriverExtra would be too short or too long.
static_assert(kExtDevModeWPublicSizeNT4 + kExtDevModeWDriverExtraNT4 == kExtDevModeWSize);
static_assert(kExtDevModeWPublicSize + kExtDevModeWDriverExtra == kExtDevModeWSize);
static_assert(kExtDevModePublicSize + kExtDevModeDriverExtra == kExtDevModeSize);

#undef K940_PIN

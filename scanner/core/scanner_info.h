// The scanner's description as the scanner library's device information
// command fills it: a head of 32-bit words (its own size, then pointers to
// five blocks), each block beginning with its own 32-bit size. Sizes and
// offsets are the library's interface; the fields the data source reads are
// named, the rest of each block is kept as the library wrote it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct ScannerIdentBlock {  // identification
  DWORD size;               // 48
  BYTE reserved4[4];
  char vendor[12];          // 8
  char product[20];         // 20
  char revision[8];         // 40
};

struct ScannerCapsBlock {   // capabilities
  DWORD size;               // 72
  WORD maxResolution;       // 4: dpi
  WORD word6;               // 6: 1 by default
  WORD mergeWord;           // 8: read when jobs are merged
  WORD baseResolution;      // 10: device units an inch
  WORD flags;               // 12: byte 13 bits 0x02, 0x08 allow more than 8 bits a sample
  BYTE lensCount;           // 14
  BYTE features;            // 15: kFeature* bits
  WORD opticalX;            // 16: first optics, across
  WORD opticalY;            // 18: first optics, along
  BYTE reserved20[4];
  WORD bedWidth;            // 24: device units
  WORD bedHeight;           // 26
  WORD lens2OpticalX;       // 28: second lens
  WORD lens2OpticalY;       // 30
  WORD lens2Left;           // 32: second lens's area on the bed
  WORD lens2Top;            // 34
  WORD lens2Width;          // 36
  WORD lens2Height;         // 38
  BYTE colorFlags;          // 40: kColor* bits
  BYTE reserved41;
  BYTE windowByte42;        // 42: read by the scan-window builder
  BYTE reserved43;
  BYTE byte44;              // 44
  BYTE byte45;              // 45
  BYTE reserved46;
  BYTE byte47;              // 47
  WORD word48;              // 48
  BYTE reserved50[16];
  BYTE flags66;             // 66: bit 0x08
  BYTE reserved67[5];
};

struct ScannerArea {
  WORD word0;
  WORD word2;
  WORD left, top, width, height;  // device units
};

struct ScannerAreasBlock {  // areas
  DWORD size;               // 52
  ScannerArea transparency;       // first optics
  ScannerArea transparencyLens2;  // second lens
  ScannerArea feeder;             // first optics
  ScannerArea feederLens2;        // second lens
};

struct ScannerBlock4 {
  DWORD size;  // 16
  BYTE bytes[12];
};

struct ScannerBlock5 {
  DWORD size;  // 64
  BYTE bytes[60];
};

// The head the library reads the blocks through. It declares itself 32
// bytes long: six words (its size and the five block pointers) and two
// spare words.
struct ScannerInfoHead {
  DWORD size;  // 32
  ScannerIdentBlock* ident;
  ScannerCapsBlock* caps;
  ScannerAreasBlock* areas;
  ScannerBlock4* block4;
  ScannerBlock5* block5;
  DWORD spare[2];
};

#pragma pack(pop)

static_assert(sizeof(ScannerIdentBlock) == 48);
static_assert(offsetof(ScannerIdentBlock, product) == 20 && offsetof(ScannerIdentBlock, revision) == 40);
static_assert(sizeof(ScannerCapsBlock) == 72);
static_assert(offsetof(ScannerCapsBlock, baseResolution) == 10);
static_assert(offsetof(ScannerCapsBlock, features) == 15);
static_assert(offsetof(ScannerCapsBlock, bedWidth) == 24);
static_assert(offsetof(ScannerCapsBlock, lens2Height) == 38);
static_assert(offsetof(ScannerCapsBlock, colorFlags) == 40);
static_assert(offsetof(ScannerCapsBlock, windowByte42) == 42);
static_assert(offsetof(ScannerCapsBlock, word48) == 48);
static_assert(offsetof(ScannerCapsBlock, flags66) == 66);
static_assert(sizeof(ScannerArea) == 12);
static_assert(sizeof(ScannerAreasBlock) == 52);
static_assert(sizeof(ScannerBlock4) == 16);
static_assert(sizeof(ScannerBlock5) == 64);
static_assert(sizeof(ScannerInfoHead) == 32);

// Feature bits (capabilities byte 15).
inline constexpr BYTE kFeatureTransparencyAdapter = 0x01;
inline constexpr BYTE kFeatureFeederLoaded = 0x02;
inline constexpr BYTE kFeatureGammaSet = 0x10;     // asks for gammas 120/105/90
inline constexpr BYTE kFeatureFeederOff = 0x40;    // feeder and automatic feed read as off
// Colour flags (capabilities byte 40).
inline constexpr BYTE kColorGray = 0x02;
inline constexpr BYTE kColorOnePass = 0x08;
inline constexpr BYTE kColorThreePass = 0x04;
inline constexpr BYTE kColorMask = 0x0C;
// Capability flag bits (word 12) that allow 10 and 12 bits a sample.
inline constexpr WORD kFlagTenBits = 0x0200;
inline constexpr WORD kFlagTwelveBits = 0x0800;

// The head and its five blocks in one record, the head pointing into it.
struct ScannerInfo {
  ScannerInfoHead head;
  ScannerIdentBlock ident;
  ScannerCapsBlock caps;
  ScannerAreasBlock areas;
  ScannerBlock4 block4;
  ScannerBlock5 block5;

  // Zeroes every block and sets the sizes and the head's pointers.
  void Reset() {
    *this = ScannerInfo{};
    head.size = sizeof head;
    head.ident = &ident;
    head.caps = &caps;
    head.areas = &areas;
    head.block4 = &block4;
    head.block5 = &block5;
    ident.size = sizeof ident;
    caps.size = sizeof caps;
    areas.size = sizeof areas;
    block4.size = sizeof block4;
    block5.size = sizeof block5;
  }
};

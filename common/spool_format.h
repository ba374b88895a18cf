// The driver's own spool file of the Windows 9x print road: what the 16-bit
// driver writes and CVSpool reads back and plays. Every record is packed
// little-endian with no alignment; the layouts are pinned below.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "common/devmode.h"

#pragma pack(push, 1)

// At offset 0 of the file.
struct SPOOL_HEADER {
  char signature[4];  // "TSY\0"
  DWORD version;      // 1
  DWORD reserved1;
  BYTE reserved2[6];
};

// The header of every record; the payload of `size` bytes follows it.
struct SPOOL_RECORD {
  WORD op;
  DWORD size;
  WORD flags;
};

// Payload of SPOOL_OP_PAGEINFO, in device pixels.
struct PAGE_INFO {
  short physicalWidth;
  short physicalHeight;
  short printableWidth;
  short printableHeight;
  short xDpi;
  short yDpi;
  short printableLeft;
  short printableTop;
  short reserved;
};

// What the driver counted on a page; the end-of-page record's payload after
// its first two bytes.
struct PAGE_SUMMARY {
  WORD bColor;
  WORD wTextChars;
  DWORD reserved;
  DWORD dwClrBitmapArea;
  DWORD dwVectorGraphics;
};

// The 16-bit object layouts that drawing records carry.
// The 16-bit LOGFONT is the device mode's font record.
using LOGFONT16 = DMFont;

struct LOGPEN16 {
  WORD lopnStyle;
  short lopnWidthX;
  short lopnWidthY;
  COLORREF lopnColor;
};

struct LOGBRUSH16 {
  WORD lbStyle;
  COLORREF lbColor;
  short lbHatch;
};

// The 16-bit BITMAP header of device bitmaps and pattern brushes; the bits
// (planes x bytes per row x height) follow it.
struct BITMAP16 {
  short bmType;
  short bmWidth;
  short bmHeight;
  short bmWidthBytes;
  BYTE bmPlanes;
  BYTE bmBitsPixel;
  DWORD bmBits;
  BYTE reserved[18];
};

// OL_LOGBRUSH: the brush, then its origin.
struct SPOOL_BRUSH {
  LOGBRUSH16 brush;
  DWORD reserved;
  short originX;
  short originY;
};

// OL_LOGBRUSH_PAT: the origin, then the pattern's BITMAP16 and bits.
struct SPOOL_PATTERN_BRUSH {
  BYTE reserved[12];
  short originX;
  short originY;
  BITMAP16 bitmap;
};

struct SPOOL_RECT16 {
  short left;
  short top;
  short right;
  short bottom;
};

#pragma pack(pop)

// Record operations.
enum SpoolOp : WORD {
  DDI_OUT_TEXT = 1,
  DDI_OUT_OPAQUERECT = 2,
  SPOOL_OP_DEVMODE = 3,
  DDI_OUT_RECTANGLE = 6,
  DDI_OUT_ROUNDRECT = 7,
  DDI_OUT_ELLIPSE = 8,
  DDI_OUT_PIE = 9,
  DDI_OUT_CHORD = 10,
  DDI_OUT_ARC = 11,
  DDI_OUT_POLYLINE = 12,
  DDI_OUT_POLYGON = 13,
  DDI_OUT_ALTPOLYGON = 14,
  DDI_OUT_BRUSHRUNS = 15,
  DDI_OUT_ELLIPSE2 = 16,
  DDI_OUT_STRETCHDIB = 17,
  DDI_OUT_SETDIBITS = 18,
  DDI_OUT_PIXEL = 19,
  DDI_OUT_BITBLT = 21,
  SPOOL_OP_ENDPAGE = 23,
  SPOOL_OP_ENDFONTS = 24,
  SPOOL_OP_PAGEINFO = 25,
  DDI_OUT_PENRUNS = 29,
  DDI_OUT_CLIPRECT = 30,
  DDI_OUT_POLYPOLYGON = 31,
  DDI_OUT_ALTPOLYPOLYGON = 32,
  DDI_OUT_CLIPSCANS = 34,
  DDI_OUT_BEZIER = 35,
  DDI_OUT_PATBLT = 36,
  DDI_OUT_STRETCHBLT = 37,
  DDI_OUT_CLIPREGION = 38,
  DDI_OUT_BRUSHSCANS = 40,
  DDI_OUT_PENSCANS = 41,
  DDI_OUT_GLYPHTEXT = 42,
  SPOOL_OP_DIB = 100,
  SPOOL_OP_BITMAP = 101,
  SPOOL_OP_FONT = 102,
};

// Flags of a drawing record: which state values and objects open its payload.
// State values come first in the order ROP2, BKMODE, TEXTCOLOR, BKCOLOR,
// TEXTJUSTIFY, CHAREXTRA; then the objects font, pen, brush, pattern brush,
// clip rectangle.
enum SpoolRecordFlags : WORD {
  OL_LOGFONT = 0x0001,
  OL_LOGBRUSH = 0x0002,
  OL_LOGPEN = 0x0004,
  OL_CLIP_RECT = 0x0008,
  OL_ROP2 = 0x0010,
  OL_BKMODE = 0x0020,
  OL_TEXTCOLOR = 0x0040,
  OL_BKCOLOR = 0x0080,
  OL_TEXTJUSTIFY = 0x0100,
  OL_CHAREXTRA = 0x0400,
  OL_LOGBRUSH_PAT = 0x0800,
  OL_TEXT_DX = 0x1000,
  OL_TEXT_CLIP = 0x2000,
  OL_INLINE_BITMAP = 0x4000,
  OL_CLIP_RESET = 0x8000,
};

// Clip records 30 and 34 with this flags value carry a rectangle.
inline constexpr WORD kClipRecordRectForm = 1;

// The document record follows the header; the trailer is the file's last 8 bytes.
inline constexpr DWORD kSpoolHeaderSize = 18;
inline constexpr DWORD kSpoolTrailerSize = 8;
inline constexpr DWORD kSpoolFontNameSize = 32;
inline constexpr WORD kSpoolRle8Compression = 255;  // biCompression of RLE8 bits in a DIB record

#define K940_SPOOL_PIN(T, field, off) static_assert(offsetof(T, field) == (off), #T "." #field)

static_assert(sizeof(SPOOL_HEADER) == 18);
static_assert(sizeof(SPOOL_RECORD) == 8);
K940_SPOOL_PIN(SPOOL_RECORD, size, 2);
K940_SPOOL_PIN(SPOOL_RECORD, flags, 6);
static_assert(sizeof(PAGE_INFO) == 18);
K940_SPOOL_PIN(PAGE_INFO, xDpi, 8);
K940_SPOOL_PIN(PAGE_INFO, printableLeft, 12);
static_assert(sizeof(PAGE_SUMMARY) == 16);
K940_SPOOL_PIN(PAGE_SUMMARY, wTextChars, 2);
K940_SPOOL_PIN(PAGE_SUMMARY, dwClrBitmapArea, 8);
K940_SPOOL_PIN(PAGE_SUMMARY, dwVectorGraphics, 12);
static_assert(sizeof(LOGFONT16) == 50);
K940_SPOOL_PIN(LOGFONT16, lfItalic, 10);
K940_SPOOL_PIN(LOGFONT16, lfFaceName, 18);
static_assert(sizeof(LOGPEN16) == 10);
K940_SPOOL_PIN(LOGPEN16, lopnColor, 6);
static_assert(sizeof(LOGBRUSH16) == 8);
K940_SPOOL_PIN(LOGBRUSH16, lbHatch, 6);
static_assert(sizeof(BITMAP16) == 32);
K940_SPOOL_PIN(BITMAP16, bmWidth, 2);
K940_SPOOL_PIN(BITMAP16, bmHeight, 4);
K940_SPOOL_PIN(BITMAP16, bmWidthBytes, 6);
K940_SPOOL_PIN(BITMAP16, bmPlanes, 8);
K940_SPOOL_PIN(BITMAP16, bmBitsPixel, 9);
static_assert(sizeof(SPOOL_BRUSH) == 16);
K940_SPOOL_PIN(SPOOL_BRUSH, originX, 12);
static_assert(sizeof(SPOOL_PATTERN_BRUSH) == 48);
K940_SPOOL_PIN(SPOOL_PATTERN_BRUSH, originX, 12);
K940_SPOOL_PIN(SPOOL_PATTERN_BRUSH, bitmap, 16);
static_assert(sizeof(SPOOL_RECT16) == 8);

#undef K940_SPOOL_PIN

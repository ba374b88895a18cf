// The engine stand-in on its own: bitmap layout, drawing into the bits, and
// the enumerations drivers rely on.
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/engine_host.h"

namespace {

// Row 0 is the top row in both directions: lDelta is negative for a bottom-up bitmap, so y steps
// down through memory from pvScan0.
BYTE* Row(SURFOBJ* so, LONG y) { return static_cast<BYTE*>(so->pvScan0) + y * so->lDelta; }

TEST(EngineBitmaps, RowsAreDwordAlignedInBothDirections) {
  // Each stride is the row's bytes rounded up to 4: 17 bits need 3 bytes and take 4, 33 bits take
  // 8, 5 pixels of 24 bits need 15 and take 16, while 580 pixels need exactly 1740.
  struct Case {
    ULONG format;
    LONG cx;
    LONG stride;
  } cases[] = {{BMF_1BPP, 17, 4}, {BMF_1BPP, 33, 8}, {BMF_8BPP, 5, 8}, {BMF_24BPP, 5, 16}, {BMF_24BPP, 580, 1740}};
  for (const Case& c : cases) {
    for (BOOL topDown : {TRUE, FALSE}) {
      SURFOBJ* so = HostCreateBitmap(c.cx, 3, c.format, topDown);
      ASSERT_NE(so, nullptr);
      EXPECT_EQ(so->cjBits, ULONG(c.stride * 3));
      EXPECT_EQ(so->lDelta, topDown ? c.stride : -c.stride);
      EXPECT_EQ(so->pvScan0, topDown ? so->pvBits : static_cast<BYTE*>(so->pvBits) + 2 * c.stride);
      EXPECT_EQ((so->fjBitmap & BMF_TOPDOWN) != 0, topDown != FALSE);
      EXPECT_EQ(so->dhsurf, nullptr);
      HostFreeObject(reinterpret_cast<void*>(so->hsurf));
    }
  }
}

TEST(EngineDrawing, PaintFillsOnlyTheClip) {
  SURFOBJ* so = HostCreateBitmap(20, 10, BMF_24BPP, TRUE);
  memset(so->pvBits, 0xFF, so->cjBits);
  // Right and bottom edges are exclusive: the first rectangle covers x 2 to 4 and y 1 to 2, the
  // second x 10 to 11 and y 5.
  RECTL rects[] = {{2, 1, 5, 3}, {10, 5, 12, 6}};
  CLIPOBJ* clip = HostCreateClip(DC_COMPLEX, rects, 2, 0);
  BRUSHOBJ* red = HostCreateSolidBrush(0xFF0000);  // red in the engine's order
  POINTL origin = {0, 0};
  ASSERT_TRUE(EngPaint(so, clip, red, &origin, 0x0D0D));
  auto pixel = [&](LONG x, LONG y) {
    BYTE* p = Row(so, y) + 3 * x;
    // A 24-bit pixel is stored blue, green, red, so the bytes are turned round for RGB.
    return RGB(p[2], p[1], p[0]);
  };
  EXPECT_EQ(pixel(2, 1), RGB(255, 0, 0));
  EXPECT_EQ(pixel(4, 2), RGB(255, 0, 0));
  EXPECT_EQ(pixel(11, 5), RGB(255, 0, 0));
  // One pixel past the first rectangle's right edge, which shows that the edge is exclusive; (7,
  // 4) lies outside both rectangles.
  EXPECT_EQ(pixel(5, 1), RGB(255, 255, 255));
  EXPECT_EQ(pixel(7, 4), RGB(255, 255, 255));
  for (void* o : {static_cast<void*>(clip), static_cast<void*>(red), reinterpret_cast<void*>(so->hsurf)})
    HostFreeObject(o);
}

TEST(EngineDrawing, BitBltCopiesAndTextMarksTheBits) {
  SURFOBJ* target = HostCreateBitmap(64, 32, BMF_8BPP, TRUE);
  SURFOBJ* source = HostCreateBitmap(8, 8, BMF_8BPP, TRUE);
  memset(target->pvBits, 0xFF, target->cjBits);
  memset(source->pvBits, 0x40, source->cjBits);
  // The 8 by 8 source lands on pixels 4 to 11 both ways, so (11, 11) is the last one copied and
  // (12, 12) must keep its 0xFF.
  RECTL to = {4, 4, 12, 12};
  POINTL from = {0, 0};
  ASSERT_TRUE(EngBitBlt(target, source, nullptr, nullptr, nullptr, &to, &from, nullptr, nullptr, nullptr, 0xCCCC));
  EXPECT_EQ(Row(target, 4)[4], 0x40);
  EXPECT_EQ(Row(target, 11)[11], 0x40);
  EXPECT_EQ(Row(target, 12)[12], 0xFF);

  LOGFONTW lf = {};
  lf.lfHeight = -20;
  wcscpy(lf.lfFaceName, L"Tahoma");
  FONTOBJ* font = HostCreateFont(&lf, 0, FM_INFO_RETURNS_BITMAPS, 1);
  STROBJ* str = HostCreateString(font, L"W", {30, 25}, 0, TRUE);
  BRUSHOBJ* black = HostCreateSolidBrush(0);
  ASSERT_TRUE(EngTextOut(target, str, font, nullptr, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D));
  int dark = 0;
  // Counting starts at column 28, clear of the copied block in columns 4 to 11, whose 0x40 would
  // also pass as dark.
  for (LONG y = 0; y < 32; ++y)
    for (LONG x = 28; x < 64; ++x) dark += Row(target, y)[x] < 0x80;
  EXPECT_GT(dark, 10);
  for (void* o : {static_cast<void*>(str), static_cast<void*>(font), static_cast<void*>(black),
                  reinterpret_cast<void*>(target->hsurf), reinterpret_cast<void*>(source->hsurf)})
    HostFreeObject(o);
}

TEST(EngineObjects, ClipEnumeratesInPiecesOfTheCallersBuffer) {
  std::vector<RECTL> rects;
  // Each rectangle's left edge equals its index, so the list of left edges shows both the order
  // and any loss or repeat.
  for (LONG i = 0; i < 5; ++i) rects.push_back({i, i, i + 1, i + 1});
  CLIPOBJ* clip = HostCreateClip(DC_COMPLEX, rects.data(), 5, 0);
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0), 5u);
  // Laid out as the enumeration fills it, a count and then rectangles, with room for two: five
  // rectangles need at least three calls.
  struct {
    ULONG c;
    RECTL arcl[2];
  } buffer;
  std::vector<LONG> seen;
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(clip, sizeof(buffer), reinterpret_cast<ULONG*>(&buffer));
    // The batch is read before the loop tests more, since the call that returns FALSE can still
    // deliver the last rectangles.
    for (ULONG i = 0; i < buffer.c; ++i) seen.push_back(buffer.arcl[i].left);
  } while (more);
  EXPECT_EQ(seen, (std::vector<LONG>{0, 1, 2, 3, 4}));
  EXPECT_EQ(clip->rclBounds.right, 5);
  HostFreeObject(clip);
}

TEST(EngineObjects, StringWithoutPositionsComesInBatches) {
  LOGFONTW lf = {};
  lf.lfHeight = -12;
  wcscpy(lf.lfFaceName, L"Tahoma");
  FONTOBJ* font = HostCreateFont(&lf, 0, FM_INFO_RETURNS_BITMAPS, 2);
  STROBJ* str = HostCreateString(font, L"abcdefghij", {0, 10}, 0, FALSE);
  EXPECT_EQ(str->pgp, nullptr);
  STROBJ_vEnumStart(str);
  ULONG total = 0, batches = 0;
  // Starts below zero so that a first glyph at x = 0 passes the strictly increasing check.
  LONG lastX = -1;
  BOOL more;
  do {
    ULONG c = 0;
    GLYPHPOS* gp = nullptr;
    more = STROBJ_bEnum(str, &c, &gp);
    for (ULONG i = 0; i < c; ++i) {
      EXPECT_GT(gp[i].ptl.x, lastX);
      lastX = gp[i].ptl.x;
    }
    total += c;
    ++batches;
  } while (more);
  EXPECT_EQ(total, 10u);
  EXPECT_GT(batches, 1u);
  // The glyph images the font gives for the string's glyphs.
  GLYPHDATA* gd = nullptr;
  HGLYPH hg = 0;
  // The loop above has used up the enumeration; it must be restarted before gp[0] can be the first
  // glyph again.
  STROBJ_vEnumStart(str);
  ULONG c = 0;
  GLYPHPOS* gp = nullptr;
  STROBJ_bEnum(str, &c, &gp);
  hg = gp[0].hg;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
  EXPECT_GT(gd->gdf.pgb->sizlBitmap.cx, 0);
  EXPECT_GT(gd->gdf.pgb->sizlBitmap.cy, 0);
  HostFreeObject(str);
  HostFreeObject(font);
}

}  // namespace

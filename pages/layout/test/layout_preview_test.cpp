// The layout preview painted into a memory picture: thumbnails for posters,
// their grid, the duplex marker by its colours, a booklet's mirrored marker
// and fold line, nothing without a paper size, the banner's sample picture.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "common/testing/window_capture.h"
#include "pages/layout/layout_ids.h"
#include "pages/layout/layout_preview.h"
#include "pages/layout/test/layout_resources.h"

namespace {

// Paints the layout preview into off-screen pictures and checks thumbnail counts and single
// pixels. The fixture holds one style, one preview and one picture: a test changes the style,
// Update takes it over, Paint draws into the picture's DC, and At or Count read the result back.
// Expected positions are worked out after painting, from the frame and the preview's m_sizeThumb.
// Tests that paint a table of styles use a new picture for each case, so that no pixels of an
// earlier case are counted.
class CPreviewTestApp : public CWinApp {};
CPreviewTestApp thePreviewTestApp;

// A pixel that still has this colour counts as not painted, so it must be one the preview does not
// draw itself.
constexpr COLORREF kBackground = RGB(1, 2, 3);
constexpr RECT kFrame = {10, 10, 250, 250};
// The markers' halves (see outside/rdl/layout/draw_pictures.py).
constexpr COLORREF kShortEdgeLeft = RGB(200, 0, 200);
constexpr COLORREF kLongEdgeLeft = RGB(0, 160, 0);
// Both markers share this right half; only the left half tells them apart.
constexpr COLORREF kMarkerRight = RGB(255, 200, 0);
constexpr int kMarkerWidth = 24, kMarkerHeight = 16;

// A 32-bit top-down picture with a DC, filled with the background colour.
class Picture {
 public:
  // The destructor frees the GDI handles, so a copy would free them twice.
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  Picture(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height puts row 0 at the top, and 32-bit rows need no padding, so pixel (x, y) is
    // at y * width + x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    // The DC's first bitmap is kept because ours cannot be deleted while it is still selected; the
    // destructor puts the old one back first.
    old_ = SelectObject(dc_, bitmap_);
    HBRUSH brush = CreateSolidBrush(kBackground);
    RECT all = {0, 0, width, height};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  ~Picture() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const {
    // GDI may hold drawing calls back in a batch; they must be in memory before the bits are read
    // directly.
    GdiFlush();
    const DWORD p = bits_[y * width_ + x];
    // The picture holds red in the third byte, a COLORREF in the lowest: the pixel 0x00010203
    // comes back as RGB(1, 2, 3), which is 0x00030201. The unused top byte is dropped.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  int Count(COLORREF colour) const {
    int n = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) n += At(x, y) == colour;
    return n;
  }
  // Copies the pixels as they lie in memory, without At's swap of red and blue.
  std::string Save(const char* name) const {
    WindowCapture capture;
    capture.width = width_;
    capture.height = height_;
    GdiFlush();
    capture.pixels.assign(bits_, bits_ + width_ * height_);
    return capture.SaveBmp(name);
  }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  // Belongs to bitmap_ and goes with it, so it is not freed by itself.
  DWORD* bits_ = nullptr;
};

class LayoutPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the library the test ends here, before its body runs.
    ASSERT_NE(resources_.library(), nullptr);
    preview_.m_rcFrame = kFrame;
    // In tenths of a millimetre: 210 by 297 mm.
    preview_.m_nPaperWidth = 2100;  // A4
    preview_.m_nPaperLength = 2970;
  }
  void Paint() {
    preview_.Update(style_);
    preview_.Paint(picture_.dc());
  }
  // The thumbnail is centred on (130, 130), and its size is halved before the subtraction: a width
  // of 169 starts at 130 - 84 = 46.
  POINT Origin() const {
    return {(kFrame.left + kFrame.right) / 2 - preview_.m_sizeThumb.cx / 2,
            (kFrame.top + kFrame.bottom) / 2 - preview_.m_sizeThumb.cy / 2};
  }
  // The colour of the marker's left or right half where the marker sits at the right.
  COLORREF MarkerHalf(const Picture& picture, bool left) {
    // The marker lies 2 pixels in from the thumbnail's right and bottom edges. Column 4 or 19 of
    // its 24 is read, halfway down, well away from the edges and the seam.
    const POINT o = Origin();
    const int x = o.x + preview_.m_sizeThumb.cx - 2 - kMarkerWidth;
    const int y = o.y + preview_.m_sizeThumb.cy - 2 - kMarkerHeight;
    return picture.At(x + (left ? 4 : kMarkerWidth - 5), y + kMarkerHeight / 2);
  }

  LayoutStyle style_;
  CLayoutPreview preview_;
  Picture picture_{260, 260};
  // Comes last, so the library becomes the resource source after the preview is constructed and is
  // released before the preview is destroyed.
  LayoutResources resources_;
};

TEST_F(LayoutPreviewTest, ThumbnailsFollowThePosterMode) {
  // In mode 5 the percentage sets the side of the grid: 120 needs 2 by 2 sheets, 250 needs 3 by 3,
  // 350 needs 4 by 4, but 401 falls back to 4 thumbnails.
  const struct {
    DWORD mode, percent;
    int thumbnails;
  } cases[] = {{0, 0, 1},     {2, 0, 4},     {3, 0, 9},     {4, 0, 16},   {5, 120, 4},  {5, 150, 4},
               {5, 250, 9},   {5, 299, 9},   {5, 350, 16},  {5, 401, 4},  {7, 0, 4}};
  for (const auto& c : cases) {
    style_.Arrangement.dwLayoutType = c.mode ? 3 : 0;
    style_.Arrangement.dwPosterMode = c.mode;
    style_.Arrangement.dwPosterPercent = c.percent;
    preview_.Update(style_);
    EXPECT_EQ(preview_.m_nThumbnails, c.thumbnails) << "mode " << c.mode << " at " << c.percent << "%";
    EXPECT_EQ((int)preview_.m_pBitmaps.size(), c.thumbnails);
  }
  // Depends on the order of the cases: 401% went from 16 to 4, and mode 7 after it must leave both
  // numbers alone.
  EXPECT_EQ(preview_.m_nPrevThumbnails, 16) << "an unknown mode keeps the number";
}

TEST_F(LayoutPreviewTest, PosterTilesAreAGridWithTwoPixelGaps) {
  style_.Arrangement.dwLayoutType = 3;
  style_.Arrangement.dwPosterMode = 3;
  Paint();
  const POINT o = Origin();
  // The gap is part of the step: with a step of 56, a tile fills columns 0 to 53 and leaves 54 and
  // 55 as background.
  const int stepX = preview_.m_sizeThumb.cx / 3, stepY = preview_.m_sizeThumb.cy / 3;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const int x = o.x + col * stepX, y = o.y + row * stepY;
      SCOPED_TRACE(testing::Message() << "tile " << row * 3 + col);
      EXPECT_NE(picture_.At(x + stepX / 2, y + stepY / 2), kBackground);
      EXPECT_NE(picture_.At(x, y), kBackground) << "each tile starts on its step";
      EXPECT_NE(picture_.At(x + stepX - 3, y + stepY / 2), kBackground);
      EXPECT_EQ(picture_.At(x + stepX - 2, y + stepY / 2), kBackground) << "gap";
      EXPECT_EQ(picture_.At(x + stepX - 1, y + stepY / 2), kBackground) << "gap";
      EXPECT_EQ(picture_.At(x + stepX / 2, y + stepY - 1), kBackground) << "gap below";
    }
  }
  EXPECT_NE(picture_.Save("poster_preview"), "");
}

TEST_F(LayoutPreviewTest, DuplexMarkerByPagesPerSheet) {
  // With 2 or 6 pages per sheet the marker is the other one than with 1, 4 or 9, for the same
  // duplex value. The booklet gets the marker of 2 pages.
  const struct {
    DWORD duplex, pages, booklet;
    COLORREF left;  // kBackground: no marker
  } cases[] = {
      {DMDUP_SIMPLEX, 1, 0, kBackground},        {DMDUP_VERTICAL, 1, 0, kShortEdgeLeft},
      {DMDUP_VERTICAL, 2, 0, kLongEdgeLeft},     {DMDUP_VERTICAL, 6, 0, kLongEdgeLeft},
      {DMDUP_VERTICAL, 9, 0, kShortEdgeLeft},    {DMDUP_HORIZONTAL, 4, 0, kLongEdgeLeft},
      {DMDUP_HORIZONTAL, 2, 0, kShortEdgeLeft},  {DMDUP_HORIZONTAL, 1, 323, kShortEdgeLeft},
  };
  for (const auto& c : cases) {
    style_.Arrangement.dwDuplex = c.duplex;
    style_.Arrangement.dwPagesPerSheet = c.pages;
    style_.Arrangement.dwBookletPaper = c.booklet;
    style_.Arrangement.dwLayoutType = c.booklet ? 1 : 0;
    Picture fresh(260, 260);
    preview_.Update(style_);
    preview_.Paint(fresh.dc());
    SCOPED_TRACE(testing::Message() << "duplex " << c.duplex << ", " << c.pages << " pages, booklet " << c.booklet);
    if (c.left == kBackground) {
      EXPECT_EQ(fresh.Count(kShortEdgeLeft) + fresh.Count(kLongEdgeLeft), 0);
    } else {
      EXPECT_EQ(MarkerHalf(fresh, true), c.left);
      EXPECT_EQ(MarkerHalf(fresh, false), kMarkerRight);
    }
  }
}

TEST_F(LayoutPreviewTest, RightToLeftBookletMirrorsTheMarkerAndShowsTheFold) {
  style_.Arrangement.dwDuplex = DMDUP_HORIZONTAL;
  style_.Arrangement.dwBookletPaper = 323;
  style_.Arrangement.dwLayoutType = 1;
  style_.Arrangement.dwOrderFlags = 2;
  Paint();
  const POINT o = Origin();
  const int y = o.y + preview_.m_sizeThumb.cy - 2 - kMarkerHeight / 2;
  // The same sample points as in MarkerHalf, measured from the left edge.
  EXPECT_EQ(picture_.At(o.x + 2 + 4, y), kMarkerRight) << "mirrored: the right half on the left";
  EXPECT_EQ(picture_.At(o.x + 2 + kMarkerWidth - 5, y), kShortEdgeLeft);
  EXPECT_NE(MarkerHalf(picture_, false), kMarkerRight) << "nothing at the right";

  // The fold: a dotted line down the frame's middle, ending 2 pixels above its bottom.
  const int x = (kFrame.left + kFrame.right) / 2;
  int black = 0, other = 0;
  // Only the rows above the thumbnail are read, where its own pixels cannot be taken for the line.
  for (int row = kFrame.top; row < o.y; ++row) (picture_.At(x, row) == RGB(0, 0, 0) ? black : other)++;
  EXPECT_GT(black, 0);
  EXPECT_GT(other, 0) << "dotted, not solid";
  EXPECT_EQ(picture_.At(x, kFrame.bottom - 1), kBackground);
  EXPECT_EQ(picture_.At(x - 1, kFrame.top + 1), kBackground);
}

TEST_F(LayoutPreviewTest, NoPaperWidthDrawsNothing) {
  preview_.m_nPaperWidth = 0;
  style_.Arrangement.dwDuplex = DMDUP_VERTICAL;
  Paint();
  EXPECT_EQ(picture_.Count(kBackground), 260 * 260);
  // With the paper width back, only the empty frame can stop the drawing. The picture is still
  // untouched, so it serves again.
  preview_.m_nPaperWidth = 2100;
  preview_.m_rcFrame = RECT{10, 10, 10, 200};  // a frame without width
  Paint();
  EXPECT_EQ(picture_.Count(kBackground), 260 * 260);
}

TEST_F(LayoutPreviewTest, SamplePictureByBannerPaper) {
  const struct {
    DWORD banner;
    COLORREF shown, absent;
  } cases[] = {{0, RGB(0, 0, 255), RGB(255, 128, 0)},
               {336, RGB(255, 128, 0), RGB(0, 0, 255)},
               {337, RGB(0, 200, 200), RGB(255, 128, 0)}};
  for (const auto& c : cases) {
    style_.Arrangement.dwBannerPaper = c.banner;
    // Banner paper goes with layout type 4, no banner with type 0.
    style_.Arrangement.dwLayoutType = c.banner ? 4 : 0;
    Picture fresh(260, 260);
    preview_.Update(style_);
    preview_.Paint(fresh.dc());
    EXPECT_GT(fresh.Count(c.shown), 20) << c.banner;
    EXPECT_EQ(fresh.Count(c.absent), 0) << c.banner;
  }
}

}  // namespace

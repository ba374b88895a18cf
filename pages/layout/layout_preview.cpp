// The layout preview: thumbnails rendered by the layout renderer, scaled
// into the owner's frame when painted.
#include "pages/layout/layout_preview.h"

#include <cmath>

#include "pages/layout/layout_ids.h"
#include "platform/classlib/classlib.h"

namespace {

constexpr int kSamplePageMargin = 100;  // 10 mm round the sample picture
constexpr int kThickBorderLines = 50;   // a 5 mm band
// Limits the page rectangles allocated for one thumbnail, whatever count the style holds.
constexpr int kMaxPagesPerSheet = 16;

// A bitmap of the current resource source, or NULL.
HBITMAP LoadPicture(UINT id) {
  // Looks for the module that holds the bitmap, so pictures can come from a separate resource
  // library. The caller owns the returned bitmap and must delete it.
  HINSTANCE source = AfxFindResourceHandle(MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_BITMAP));
  return source ? ::LoadBitmapA(source, MAKEINTRESOURCEA(id)) : nullptr;
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info = {};
  ::GetObjectA(bitmap, sizeof info, &info);
  return {info.bmWidth, info.bmHeight};
}

// Every number returned here is a square, because Paint lays the thumbnails out in a grid of equal
// rows and columns. Mode 5 goes by the percentage: 250 gives 9, while 120 or 450 falls outside the
// ranges and gives 4. An unlisted mode keeps the current number.
int ThumbnailsForPoster(const DMArrangement& a, int current) {
  switch (a.dwPosterMode) {
    case 0: return 1;
    case 2: return 4;
    case 3: return 9;
    case 4: return 16;
    case 5:
      if (a.dwPosterPercent >= 150 && a.dwPosterPercent <= 200) return 4;
      if (a.dwPosterPercent >= 201 && a.dwPosterPercent <= 299) return 9;
      if (a.dwPosterPercent >= 300 && a.dwPosterPercent <= 400) return 16;
      return 4;
    default: return current;
  }
}

}  // namespace

CLayoutPreview::~CLayoutPreview() { Release(); }

void CLayoutPreview::Release() {
  // Both vectors have the same length, and an entry is null where a thumbnail could not be made.
  // The DC goes first because a bitmap cannot be deleted while it is selected into one.
  for (size_t i = 0; i < m_pDCs.size(); ++i) {
    if (m_pDCs[i]) ::DeleteDC(m_pDCs[i]);  // the bitmap comes out with the DC
    if (m_pBitmaps[i]) ::DeleteObject(m_pBitmaps[i]);
  }
  m_pDCs.clear();
  m_pBitmaps.clear();
}

void CLayoutPreview::Update(const LayoutStyle& style) {
  const DMArrangement& a = style.Arrangement;
  const int thumbnails = ThumbnailsForPoster(a, m_nThumbnails);
  if (thumbnails != m_nThumbnails) {
    m_nPrevThumbnails = m_nThumbnails;
    m_nThumbnails = thumbnails;
  }
  // RenderPage and Paint do not receive the style, so the values they need are kept in members.
  m_nDuplex = static_cast<int>(a.dwDuplex);
  m_nPagesPerSheet = static_cast<int>(a.dwPagesPerSheet);
  m_bBooklet = a.dwBookletPaper != 0;
  m_nOrderFlags = static_cast<int>(a.dwOrderFlags);
  m_nBorder = static_cast<int>(a.dwBorderStyle);
  m_nBannerPaper = static_cast<int>(a.dwBannerPaper);

  // The old handles must be freed before assign overwrites the only copies of them.
  Release();
  m_pBitmaps.assign(m_nThumbnails, nullptr);
  m_pDCs.assign(m_nThumbnails, nullptr);
  for (int i = 0; i < m_nThumbnails; ++i) MakeThumbnail(i, style);
}

void CLayoutPreview::MakeThumbnail(int index, const LayoutStyle& style) {
  const int frameWidth = m_rcFrame.right - m_rcFrame.left;
  const int frameHeight = m_rcFrame.bottom - m_rcFrame.top;
  // An early return leaves the thumbnail's entries null, and Paint skips those.
  if (m_nPaperWidth <= 0 || m_nPaperLength <= 0 || frameWidth <= 0 || frameHeight <= 0) return;

  const RECT paper = {0, 0, m_nPaperWidth, m_nPaperLength};
  // A style's page count outside what a sheet can hold is drawn as one page.
  int pages = m_nPagesPerSheet;
  if (pages < 1 || pages > kMaxPagesPerSheet) pages = 1;
  std::vector<RECT> rects(pages, paper);
  tag_DMLayout layout;
  style.ToDMLayout(layout);
  if (ShouldRotatePage(&layout, paper, rects.data(), static_cast<UINT>(pages))) {
    // Turned paper swaps its sides: 2100 by 2970 becomes 2970 by 2100, and the thumbnail's size
    // follows from that.
    m_sizePaper = {m_nPaperLength, m_nPaperWidth};
  } else {
    m_sizePaper = {m_nPaperWidth, m_nPaperLength};
  }
  m_sizeThumb = MaximizeSize(m_sizePaper, SIZE{frameWidth, frameHeight});
  if (m_sizeThumb.cx <= 0 || m_sizeThumb.cy <= 0) return;

  HDC screen = ::GetDC(nullptr);
  // Made from the screen DC because a bitmap compatible with a new memory DC would be monochrome.
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, m_sizeThumb.cx, m_sizeThumb.cy);
  HDC dc = ::CreateCompatibleDC(screen);
  ::ReleaseDC(nullptr, screen);
  if (!bitmap || !dc) {
    if (bitmap) ::DeleteObject(bitmap);
    if (dc) ::DeleteDC(dc);
    return;
  }
  ::SelectObject(dc, bitmap);
  // From here on the vectors own both handles and Release frees them.
  m_pBitmaps[index] = bitmap;
  m_pDCs[index] = dc;

  RECT whole = {0, 0, m_sizeThumb.cx, m_sizeThumb.cy};
  ::FillRect(dc, &whole, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::FrameRect(dc, &whole, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));

  // A booklet sheet shows two pages whatever the style's page count is; other layouts use the
  // limited count.
  std::vector<RECT> pageRects(m_bBooklet ? 2 : pages, paper);
  CString jobName;
  jobName.LoadString(IDS_PREVIEW_JOB_NAME);
  CLayoutPrintParams params;
  params.SetDC(dc);
  // One pixel less on the right and at the bottom, where the black outline runs: a 100 by 140
  // thumbnail passes 0, 0, 99, 139.
  params.SetPhysicalPageRect(RECT{0, 0, m_sizeThumb.cx - 1, m_sizeThumb.cy - 1});
  params.SetPageRects(pageRects.data(), static_cast<UINT>(pageRects.size()));
  // The thumbnails are presented as the sheets of one job, so each index draws its own part of a
  // poster.
  params.SetTotalPhysicalPages(static_cast<UINT>(m_nThumbnails));
  params.SetCurrentPhysicalPage(static_cast<UINT>(index));
  params.SetJobName(jobName);
  params.SetLayout(layout);
  params.SetPageDimensions(m_sizePaper);
  // EndPhysicalPage is called only for a page that was begun.
  if (BeginPhysicalPage(params)) {
    Render();
    EndPhysicalPage();
  }
}

// Draws in paper units of a tenth of a millimetre and ignores the page number, so all sample pages
// look alike. On 2100 by 2970 paper the picture fills 100 to 2000 across and 100 to 2870 down,
// without keeping its own proportions.
BOOL CLayoutPreview::RenderPage(UINT, HDC dc) {
  HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  RECT page = {0, 0, m_nPaperWidth, m_nPaperLength};
  ::FrameRect(dc, &page, black);

  RECT inner = page;
  ::InflateRect(&inner, -kSamplePageMargin, -kSamplePageMargin);
  // Stays 0 for a banner paper not listed below, and the page is then drawn without a picture.
  UINT pictureId = 0;
  if (m_nBannerPaper == 0) {
    pictureId = IDB_PREVIEW_PAGE;
  } else if (m_nBannerPaper == 336) {
    pictureId = IDB_PREVIEW_BANNER;
  } else if (m_nBannerPaper == 337) {
    pictureId = IDB_PREVIEW_BANNER_WIDE;
  }
  if (HBITMAP picture = pictureId ? LoadPicture(pictureId) : nullptr) {
    const SIZE size = BitmapSize(picture);
    if (HDC source = ::CreateCompatibleDC(dc)) {
      HGDIOBJ old = ::SelectObject(source, picture);
      ::StretchBlt(dc, inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top, source, 0, 0,
                   size.cx, size.cy, SRCCOPY);
      ::SelectObject(source, old);
      ::DeleteDC(source);
    }
    ::DeleteObject(picture);
  }

  switch (m_nPagesPerSheet) {
    case 1: case 2: case 4: case 6: case 9: {
      // FrameRect draws lines one unit wide, so the thick border is built from 50 frames, each one
      // unit inside the last. Page counts not listed above get no border.
      const int lines = m_nBorder == 1 ? 1 : (m_nBorder == 2 ? kThickBorderLines : 0);
      RECT border = page;
      for (int i = 0; i < lines; ++i) {
        ::InflateRect(&border, -1, -1);
        ::FrameRect(dc, &border, black);
      }
      break;
    }
    default:
      break;
  }
  return TRUE;
}

void CLayoutPreview::UpdateInFrame(HWND owner, int frameId, int paperWidth, int paperLength, const LayoutStyle& style) {
  HWND frame = owner ? ::GetDlgItem(owner, frameId) : nullptr;
  if (!frame) return;
  RECT rect;
  ::GetWindowRect(frame, &rect);
  ::MapWindowPoints(nullptr, owner, reinterpret_cast<POINT*>(&rect), 2);
  // The frame and paper sizes must be set before Update, which computes the thumbnails from them.
  // The rectangle is in the owner's client coordinates, the same ones Paint draws in.
  m_rcFrame = rect;
  m_nPaperWidth = paperWidth;
  m_nPaperLength = paperLength;
  Update(style);
  ::InvalidateRect(owner, &rect, TRUE);
}

void CLayoutPreview::PaintOwner(HWND owner) {
  PAINTSTRUCT paint;
  // BeginPaint also validates the window; without it Windows would keep sending WM_PAINT.
  HDC dc = ::BeginPaint(owner, &paint);
  Paint(dc);
  ::EndPaint(owner, &paint);
}

void CLayoutPreview::Paint(CDC* pDC) {
  if (pDC) Paint(pDC->GetSafeHdc());
}

void CLayoutPreview::Paint(HDC dc) {
  bool any = false;
  for (HDC thumbnail : m_pDCs) any = any || thumbnail != nullptr;
  // One existing thumbnail also proves that m_nThumbnails is at least 1, so the divisions by n
  // below never divide by zero.
  if (!dc || !any) return;

  const POINT origin = {(m_rcFrame.left + m_rcFrame.right) / 2 - m_sizeThumb.cx / 2,
                        (m_rcFrame.top + m_rcFrame.bottom) / 2 - m_sizeThumb.cy / 2};
  // Nine thumbnails give n = 3. With a 90 by 120 thumbnail the steps are 30 and 40, so index 5
  // lands in column 2, row 1, at offset 60, 40. It is drawn 28 by 38, which leaves a gap of two
  // pixels.
  const int n = static_cast<int>(std::sqrt(static_cast<double>(m_nThumbnails)));
  const int stepX = m_sizeThumb.cx / n, stepY = m_sizeThumb.cy / n;
  // Windows requires the brush origin to be set again after choosing HALFTONE, or the brush
  // pattern is misaligned. Mode and origin are restored after the loop.
  const int oldMode = ::SetStretchBltMode(dc, HALFTONE);
  POINT oldOrigin;
  ::SetBrushOrgEx(dc, 0, 0, &oldOrigin);
  for (int i = 0; i < static_cast<int>(m_pDCs.size()); ++i) {
    if (!m_pDCs[i]) continue;
    ::StretchBlt(dc, origin.x + (i % n) * stepX, origin.y + (i / n) * stepY, stepX - 2, stepY - 2, m_pDCs[i], 0, 0,
                 m_sizeThumb.cx, m_sizeThumb.cy, SRCCOPY);
  }
  ::SetStretchBltMode(dc, oldMode);
  ::SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);

  // Comes after the thumbnails, which would otherwise cover the marker.
  PaintMarker(dc, origin);

  if (m_bBooklet) {
    const int x = (m_rcFrame.left + m_rcFrame.right) / 2;
    HPEN pen = ::CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, x, m_rcFrame.top, nullptr);
    ::LineTo(dc, x, m_rcFrame.bottom - 2);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
  }
}

void CLayoutPreview::PaintMarker(HDC dc, POINT origin) {
  // Two or six pages per sheet exchange the two flip pictures. A booklet also takes the FLIP_SHORT
  // picture under DMDUP_HORIZONTAL. One-sided printing leaves id at 0, so no marker is drawn.
  const bool twoOrSix = m_nPagesPerSheet == 2 || m_nPagesPerSheet == 6;
  UINT id = 0;
  if (m_nDuplex == DMDUP_VERTICAL) {
    id = twoOrSix ? IDB_PREVIEW_FLIP_LONG : IDB_PREVIEW_FLIP_SHORT;
  } else if (m_nDuplex == DMDUP_HORIZONTAL) {
    id = (twoOrSix || m_bBooklet) ? IDB_PREVIEW_FLIP_SHORT : IDB_PREVIEW_FLIP_LONG;
  }
  HBITMAP marker = id ? LoadPicture(id) : nullptr;
  if (!marker) return;
  const SIZE size = BitmapSize(marker);
  if (HDC source = ::CreateCompatibleDC(dc)) {
    HGDIOBJ old = ::SelectObject(source, marker);
    // Two pixels above the bottom edge: origin 10, height 140 and a marker 16 high give 132.
    const int y = origin.y + m_sizeThumb.cy - 2 - size.cy;
    // The negative width makes StretchBlt draw from right to left, so the start is the marker's
    // right column. A marker 16 wide covers offsets 17 down to 2 from the left edge.
    if (m_bBooklet && m_nOrderFlags == 2) {
      // A right-to-left booklet: mirrored, at the left edge.
      ::StretchBlt(dc, origin.x + 2 + size.cx - 1, y, -size.cx, size.cy, source, 0, 0, size.cx, size.cy, SRCCOPY);
    } else {
      ::BitBlt(dc, origin.x + m_sizeThumb.cx - 2 - size.cx, y, size.cx, size.cy, source, 0, 0, SRCCOPY);
    }
    ::SelectObject(source, old);
    ::DeleteDC(source);
  }
  ::DeleteObject(marker);
}

// The sheet description of the layout renderer.
#include "layout/layout_print_params.h"

#include <cstring>
#include <new>

namespace {

// Stores one sheet side and owns a single heap block, the page rectangle array. Copy construction
// runs the default constructor and then assignment, and assignment replaces the array through
// SetPageRects, so two objects never share it. The setters do not check the sheet as a whole;
// ValidateData judges the values together once they are set.
constexpr size_t kJobNameBytes = 255;

// Copies at most max bytes of src without splitting a double-byte character,
// then a zero byte.
void CopyCharacters(char* dest, const char* src, size_t max) {
  size_t n = 0;
  while (src[n]) {
    // A lead byte right before the zero counts as one byte, so the loop cannot step over the
    // terminator. With max 255 and n at 254, a two-byte character would make 256, so the copy
    // stops at 254. dest needs room for max + 1 bytes.
    const size_t step = (IsDBCSLeadByte(static_cast<BYTE>(src[n])) && src[n + 1]) ? 2 : 1;
    if (n + step > max) break;
    n += step;
  }
  memcpy(dest, src, n);
  dest[n] = 0;
}

}  // namespace

// Both counters start as all ones, which ValidateData reads as -1, so a sheet whose counters were
// not set is refused.
CLayoutPrintParams::CLayoutPrintParams()
    : m_hDC(nullptr),
      m_rcPhysicalPage{0, 0, 0, 0},
      m_pPageRects(nullptr),
      m_nPageRects(0),
      m_nTotalPhysicalPages(static_cast<UINT>(-1)),
      m_nCurrentPhysicalPage(static_cast<UINT>(-1)),
      m_szJobName{},
      m_Layout{},
      m_sizePageDimensions{0, 0},
      m_bPageDimensionsValid(0) {}

// The default constructor has to run first: assignment frees the old array, so m_pPageRects must
// already be null.
CLayoutPrintParams::CLayoutPrintParams(const CLayoutPrintParams& other) : CLayoutPrintParams() {
  *this = other;
}

CLayoutPrintParams::~CLayoutPrintParams() { delete[] m_pPageRects; }

int CLayoutPrintParams::operator=(const CLayoutPrintParams& other) {
  m_hDC = other.m_hDC;
  m_nTotalPhysicalPages = other.m_nTotalPhysicalPages;
  m_nCurrentPhysicalPage = other.m_nCurrentPhysicalPage;
  m_rcPhysicalPage = other.m_rcPhysicalPage;
  SetPageRects(other.m_pPageRects, other.m_nPageRects);
  // Self-assignment is skipped because memcpy must not work on overlapping memory; SetPageRects
  // copes with its own array.
  if (&other != this) CopyCharacters(m_szJobName, other.m_szJobName, kJobNameBytes);
  m_Layout = other.m_Layout;
  m_sizePageDimensions = other.m_sizePageDimensions;
  m_bPageDimensionsValid = other.m_bPageDimensionsValid ? 1 : 0;
  return 0;
}

int CLayoutPrintParams::ValidateData() {
  const int total = static_cast<int>(m_nTotalPhysicalPages);
  const int current = static_cast<int>(m_nCurrentPhysicalPage);
  // Page 0 passes, as does the last page. A mirrored rectangle fails, though GetRectSize would
  // give it a positive size.
  return m_hDC != nullptr && total >= 1 && current >= 0 && current <= total &&
         m_rcPhysicalPage.right > m_rcPhysicalPage.left &&
         m_rcPhysicalPage.bottom > m_rcPhysicalPage.top && m_nPageRects != 0;
}

void CLayoutPrintParams::SetPageRects(RECT* rects, UINT count) {
  // Copy first, then free: rects may be the array being replaced.
  RECT* copy = nullptr;
  if (count > 0 && rects) {
    copy = new (std::nothrow) RECT[count];
    if (copy) memcpy(copy, rects, sizeof(RECT) * count);
  }
  delete[] m_pPageRects;
  m_pPageRects = copy;
  // A failed allocation leaves a null array and a count of 0, so ValidateData then refuses the
  // sheet.
  m_nPageRects = copy ? count : 0;
}

RECT* CLayoutPrintParams::GetPageRects() { return m_nPageRects ? m_pPageRects : nullptr; }
UINT CLayoutPrintParams::GetNumPageRects() { return m_nPageRects; }
void CLayoutPrintParams::SetDC(HDC dc) { m_hDC = dc; }
HDC CLayoutPrintParams::GetDC() { return m_hDC; }
void CLayoutPrintParams::SetPhysicalPageRect(RECT rect) { m_rcPhysicalPage = rect; }
RECT CLayoutPrintParams::GetPhysicalPageRect() { return m_rcPhysicalPage; }
void CLayoutPrintParams::SetLayout(tag_DMLayout layout) { m_Layout = layout; }
tag_DMLayout* CLayoutPrintParams::GetLayout() { return &m_Layout; }
void CLayoutPrintParams::SetTotalPhysicalPages(UINT pages) { m_nTotalPhysicalPages = pages; }
UINT CLayoutPrintParams::GetTotalPhysicalPages() { return m_nTotalPhysicalPages; }
void CLayoutPrintParams::SetCurrentPhysicalPage(UINT page) { m_nCurrentPhysicalPage = page; }
UINT CLayoutPrintParams::GetCurrentPhysicalPage() { return m_nCurrentPhysicalPage; }

void CLayoutPrintParams::SetJobName(const char* name) {
  if (!name) name = "";
  CopyCharacters(m_szJobName, name, kJobNameBytes);
}

char* CLayoutPrintParams::GetJobName() { return m_szJobName; }

void CLayoutPrintParams::SetPageDimensions(SIZE size) {
  m_sizePageDimensions = size;
  m_bPageDimensionsValid = 1;
}

SIZE CLayoutPrintParams::GetPageDimensions() { return m_sizePageDimensions; }
int CLayoutPrintParams::IsPageDimensionsValid() { return m_bPageDimensionsValid; }

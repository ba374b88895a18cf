// CLayoutPrintParams: one sheet side as its users hand it to the layout
// renderer: the DC, the sheet's drawable rectangle, the rectangles of the
// logical pages it shows, the page counters and job name for headers and
// footers, the layout record, and optionally the paper size.
#pragma once

#include <windows.h>

#include "common/devmode.h"
#include "layout/layout_api.h"

class CVLAYOUT_API CLayoutPrintParams {
 public:
  CLayoutPrintParams();
  CLayoutPrintParams(const CLayoutPrintParams& other);
  ~CLayoutPrintParams();
  // Deep copy; the result carries no meaning.
  int operator=(const CLayoutPrintParams& other);

  // TRUE when the sheet can be drawn: a DC, at least one page in the job, the
  // current page within it, a non-empty physical rectangle and page rectangles.
  int ValidateData();

  // Copies count rectangles (none for 0); rects may be this object's own array.
  void SetPageRects(RECT* rects, UINT count);
  RECT* GetPageRects();
  UINT GetNumPageRects();

  void SetDC(HDC dc);
  HDC GetDC();
  void SetPhysicalPageRect(RECT rect);
  RECT GetPhysicalPageRect();
  void SetLayout(tag_DMLayout layout);
  tag_DMLayout* GetLayout();
  void SetTotalPhysicalPages(UINT pages);
  UINT GetTotalPhysicalPages();
  void SetCurrentPhysicalPage(UINT page);
  UINT GetCurrentPhysicalPage();
  // At most 255 bytes, never half a double-byte character, always terminated.
  void SetJobName(const char* name);
  char* GetJobName();
  // Paper size in tenths of a millimetre; setting it marks it valid.
  void SetPageDimensions(SIZE size);
  SIZE GetPageDimensions();
  int IsPageDimensionsValid();

 private:
  HDC m_hDC;
  RECT m_rcPhysicalPage;
  RECT* m_pPageRects;
  UINT m_nPageRects;
  UINT m_nTotalPhysicalPages;
  UINT m_nCurrentPhysicalPage;
  char m_szJobName[256];
  tag_DMLayout m_Layout;
  SIZE m_sizePageDimensions;
  int m_bPageDimensionsValid;
};

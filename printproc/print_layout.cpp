// Playing a sheet side's logical pages into the band.
#include "printproc/print_layout.h"

#include "printproc/print_processor.h"
#include "spool/spool_api.h"

// A booklet side pairs the current page with its partner on the sheet; other layouts count on, so
// image 2 at page 4 draws page 6. Positions past the last page stay blank and succeed.
BOOL CPrintLayoutProcessor::RenderPage(UINT image, HDC dc) {
  CPrintProcessor& p = *m_pOwner;
  if (image >= p.GetNUpImagesPerPage()) return FALSE;
  DWORD page = p.m_JobStatus.dwCurPage + image;
  if (p.IsBooklet()) page = image == 0 ? p.m_JobStatus.dwCurPage : p.GetNextLogicalPageOnSheet(p.m_JobStatus.dwCurPage);
  if (page >= p.m_JobStatus.dwNumLogicalPages || p.IsNewPhysicalPageRequired(page)) return TRUE;
  return SpoolFile_DrawBand(p.m_hSpoolFile, dc, page, &p.m_rcBandRect);
}

// CLayoutProcessor draws one sheet side: header and footer, each logical
// page the sheet shows (in its cell of the N-up grid, or the current poster
// tile), page borders and the watermark. Where page images come from is the
// subclass's business: RenderPage draws image i in its own coordinates,
// with the DC's mapping already set to land it in its cell.
//
//   BeginPhysicalPage(params); Render() once a band; EndPhysicalPage();
#pragma once

#include <windows.h>

#include "common/devmode.h"
#include "layout/layout_api.h"
#include "layout/layout_print_params.h"

namespace layout {
class CDWatermarkRenderer;
}

class CVLAYOUT_API CLayoutProcessor {
 public:
  CLayoutProcessor();
  // A copy shares neither the open sheet nor the watermark renderer.
  CLayoutProcessor(const CLayoutProcessor& other);
  CLayoutProcessor& operator=(const CLayoutProcessor& other);
  virtual ~CLayoutProcessor();

  // Draws image number `image` (from 0) of the open sheet into dc.
  virtual BOOL RenderPage(UINT image, HDC dc) = 0;

  // FALSE when a sheet is open already or params fail ValidateData.
  BOOL BeginPhysicalPage(CLayoutPrintParams& params);
  // Draws the open sheet, clipped by the DC to the current band.
  BOOL Render();
  void EndPhysicalPage();

  // TRUE when the turned sheet gives the first image more area.
  static BOOL ShouldRotatePage(tag_DMLayout* layout, RECT physicalPage, RECT* pageRects, UINT count);
  static SIZE MaximizeSize(SIZE source, SIZE target);
  // The manual-duplex instruction sheet: text and arrows showing how to put
  // the printed sheets back; upsideDown turns it half round.
  static BOOL RenderDuplexInstructionPage(HDC dc, char* text, int upsideDown);

 protected:
  void SetDPI(SIZE dpi);
  void SetDPI(CLayoutPrintParams& params);
  SIZE GetDPI();
  CLayoutPrintParams* GetPrintParams();
  layout::CDWatermarkRenderer* GetWatermarkRenderer();
  SIZE GetPageDimensions(CLayoutPrintParams& params);
  SIZE ConvertInchesToPixels(float x, float y);
  // Font sizes are given at 72 dots per inch.
  static void ScaleFontToDPI(LOGFONTA& font, SIZE dpi);
  // Expands <DATE>, <TIME>, <PAGE#>, <#PAGES> and <JOBNAME> (any case) of
  // source into buffer; a value that does not fit is dropped.
  void BuildHeaderFooterString(const char* source, char* buffer, UINT bufferSize,
                               const char* jobName, UINT currentPage, UINT totalPages);
  // Draws header and footer; each takes its room from *freeRect.
  void ProcessHeadersAndFooters(HDC dc, tag_DMLayout* layout, RECT* freeRect, UINT currentPage,
                                UINT totalPages, const char* jobName);
  void RenderHeaderFooterString(HDC dc, RECT* freeRect, const char* text, LOGFONTA font,
                                COLORREF colour, DWORD alignment, BOOL atTop);
  void RenderPageBorders(HDC dc, DWORD style, RECT rect);

 private:
  void PlaceImage(UINT image, HDC dc, RECT cell, const RECT& pageRect, DWORD borderStyle);

  SIZE m_sizeDPI;
  CLayoutPrintParams* m_pPrintParams;
  layout::CDWatermarkRenderer* m_pWatermark;
  SYSTEMTIME m_LocalTime;
};

// The suite's print processor object (see orsella_processor.h).
#include "backend/cvvjpp/orsella_processor.h"

namespace {

constexpr DWORD kCancelledFlag = 1;

}  // namespace

CDOrsellaPrintProcessor::CDOrsellaPrintProcessor(char* printerName)
    : CPrintProcessor(printerName), m_pIPC(nullptr), m_RowCounter(0) {}

CDOrsellaPrintProcessor::~CDOrsellaPrintProcessor() = default;

BOOL CDOrsellaPrintProcessor::JobStart() {
  // The object passes itself as the context of the output callback, so it has to outlive the
  // imaging job.
  m_pIPC = IPCStartJob(static_cast<int>(m_JobStatus.dwJobId), m_hDC, m_lpDM, &OutputCallback, this);
  return m_pIPC != nullptr;
}

BOOL CDOrsellaPrintProcessor::JobEnd() {
  IPCEndJob(m_pIPC, FALSE);  // the imaging job always ends without the abort flag
  m_pIPC = nullptr;
  return TRUE;
}

BOOL CDOrsellaPrintProcessor::PageStart(BOOL) {
  m_RowCounter = 0;
  if (!m_lpDM) return FALSE;
  const int offsetX = GetDeviceCaps(m_hDC, PHYSICALOFFSETX), offsetY = GetDeviceCaps(m_hDC, PHYSICALOFFSETY);
  const bool landscape = m_lpDM->dmPublic.dmOrientation == DMORIENT_LANDSCAPE;
  // In landscape the offsets change places: offsets of 10 across and 20 down give left 20 and top
  // 10.
  const int left = landscape ? offsetY : offsetX, top = landscape ? offsetX : offsetY;
  // The interface takes the row lengths from these.
  m_lpDM->dmPublic.dmBitsPerPel = GetDeviceCaps(m_hDC, PLANES) * GetDeviceCaps(m_hDC, BITSPIXEL);
  m_lpDM->dmPublic.dmPelsWidth = GetDeviceCaps(m_hDC, HORZRES);
  m_lpDM->dmPublic.dmPelsHeight = GetDeviceCaps(m_hDC, VERTRES);
  return IPCStartPage(m_pIPC, left, top);
}

BOOL CDOrsellaPrintProcessor::BandDump(BYTE* bits, RECT* band, DWORD, BOOL) {
  return IPCOutputBand(m_pIPC, band, bits, m_BandInfo.hasData);
}

BOOL CDOrsellaPrintProcessor::PageEnd() { return IPCEndPage(m_pIPC); }

// Gives 0 for a page without colour, 2 when colour pictures dominate, else 3. On 100 x 100 pixels,
// 5000 of picture is half and gives 2; 4000 gives 2 only without text and vector graphics, and 3
// with a single character.
int CDOrsellaPrintProcessor::SelectColorMode(SIZE* page, PAGE_SUMMARY* summary) {
  if (!page || !summary || summary->bColor == 0) return 0;
  const DWORD area = static_cast<DWORD>(page->cx) * static_cast<DWORD>(page->cy);
  if (summary->dwClrBitmapArea >= area / 2) return 2;
  if (summary->dwClrBitmapArea && summary->wTextChars == 0 && summary->dwVectorGraphics == 0) return 2;
  return 3;
}

DWORD IPCAPI CDOrsellaPrintProcessor::OutputCallback(void* context, const BYTE* data, DWORD size) {
  auto* self = static_cast<CDOrsellaPrintProcessor*>(context);
  if (!self) return 0;
  DWORD total = 0;
  // A write may take only part of the block, so the rest is offered again. The cancel flag is read
  // before each try.
  while (size && !(self->m_JobStatus.dwFlags & kCancelledFlag)) {
    DWORD written = 0;
    if (!self->WriteChannel(data, size, &written)) break;
    // A count above size would make the unsigned subtraction wrap and send the loop past the data.
    if (written > size) written = size;
    data += written;
    size -= written;
    total += written;
  }
  // Less than the given size tells the caller that a cancel or a failed write cut the output
  // short.
  return total;
}

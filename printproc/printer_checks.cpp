// The checks before a job prints (cartridges installed, known and usable;
// low ink) and the manual-duplex instruction page between the two passes.
#include <windows.h>
#include <winnetwk.h>

#include <utility>

#include "common/inkcart/inkcart_client.h"
#include "launcher/launcher.h"
#include "layout/layout_processor.h"
#include "printproc/print_processor.h"

namespace {

constexpr UINT kTextCartridgeEmpty = 1106;
constexpr UINT kTextDuplexTurnOver = 1122;
constexpr UINT kTextDuplexSecondSide = 1123;
constexpr int kInstructionChars = 400;
// The request bits the Control pages are started with to read the cartridges.
constexpr WORD kRequestBitsCartridgeCheck = 3;

}  // namespace

// The checks run in order and the first failure ends them: default device, ink record, changed
// cartridges, cartridge configuration. Low ink is only passed to the UI and does not stop the job.
// On success *error is 0; a caller that passes null gets just the BOOL.
BOOL CPrintProcessor::IsPrinterReady(DWORD* error) {
  DWORD ignored;
  if (!error) error = &ignored;
  CDPrintProcessorUI ui;
  if (!INKCART_SetDefaultDevice(m_JobStatus.szPrinterName)) {
    char text[MAX_PATH];
    // The error code depends on whether the message text could be loaded: cancelled once the box
    // has been put up, not ready when there was no text to show.
    if (ui.LoadText(kTextCartridgeEmpty, text, sizeof(text))) {
      ui.MessageBoxAsUser(nullptr, text, m_JobStatus.szPrinterName, MB_ICONSTOP);
      *error = ERROR_PRINT_CANCELLED;
    } else {
      *error = ERROR_NOT_READY;
    }
    return FALSE;
  }
  _INKINFO info = {};
  bool refreshed = false;
  // With no cached record the Control pages are started and the cache is read once more; a second
  // miss cancels the job. With a cached record, info is refreshed directly instead.
  if (!INKCART_GetCachedInkInfo(&info)) {
    ui.LaunchControlPages(m_hPrinter, nullptr, kRequestBitsCartridgeCheck, TRUE);
    if (!INKCART_GetCachedInkInfo(&info)) {
      *error = ERROR_PRINT_CANCELLED;
      return FALSE;
    }
  } else {
    INKCART_GetInkInfo(&info);
    refreshed = true;
  }
  if (refreshed && !IsNetworkPrinter()) {
    // The count is clamped before it indexes aCart: -1 gives 0 slots, and anything above
    // kInkSlotCount gives kInkSlotCount.
    const int slots = info.nCartridges < 0 ? 0 : (info.nCartridges > kInkSlotCount ? kInkSlotCount : info.nCartridges);
    bool changed = false;
    for (int i = 0; i < slots; ++i) changed = changed || info.aCart[i].bChanged;
    if (changed) {
      ui.LaunchControlPages(m_hPrinter, nullptr, kRequestBitsCartridgeCheck, TRUE);
      if (!INKCART_GetCachedInkInfo(&info)) {
        *error = ERROR_PRINT_CANCELLED;
        return FALSE;
      }
    }
  }
  if (!INKCART_IsCartConfigValidForPrinting(info)) {
    *error = ui.ShowCartridgeConfigError(m_hPrinter) ? ERROR_PRINT_CANCELLED : ERROR_NOT_READY;
    return FALSE;
  }
  ui.CheckLowInk(m_hPrinter, &info);
  _ALIGNINFO align = {};
  INKCART_GetAlignmentInfo(&align);
  *error = 0;
  return TRUE;
}

// A port starting with two backslashes is a network path. Otherwise Windows is asked whether the
// name is redirected; ERROR_CONNECTION_UNAVAIL also counts, as it means a remembered connection
// that is not currently connected.
BOOL CPrintProcessor::IsNetworkPrinter() {
  const char* port = m_JobStatus.szPortName;
  if (port[0] == '\\' && port[1] == '\\') return TRUE;
  char remote[260];
  DWORD size = sizeof(remote);
  const DWORD rc = WNetGetConnectionA(port, remote, &size);
  return rc == NO_ERROR || rc == ERROR_CONNECTION_UNAVAIL;
}

// Returns TRUE without printing when there is no devmode or instructions are switched off, so a
// skipped page is not a failure.
BOOL CPrintProcessor::PrintManualDuplexInstructionPage() {
  if (!m_lpDM || !m_lpDM->dmLayout.Arrangement.dwDuplexInstructions) return TRUE;
  CDPrintProcessorUI ui;
  char text[kInstructionChars + 1];
  const UINT id = m_lpDM->dmPublic.dmDuplex == 3 ? kTextDuplexTurnOver : kTextDuplexSecondSide;
  if (!ui.LoadText(id, text, sizeof(text))) return FALSE;
  BOOL restore = FALSE;
  // The instruction page is printed in portrait, so a landscape DC is reset first, and restore
  // also tells StartPhysicalPage about the reset.
  if (m_wDCOrientation == DMORIENT_LANDSCAPE) {
    std::swap(m_lpDM->dmPublic.dmPaperLength, m_lpDM->dmPublic.dmPaperWidth);
    m_lpDM->dmPublic.dmOrientation = DMORIENT_PORTRAIT;
    ResetDCA(m_hDC, reinterpret_cast<DEVMODEA*>(m_lpDM));
    m_wDCOrientation = DMORIENT_PORTRAIT;
    m_bNUpChangeOrientation = FALSE;
    restore = TRUE;
  }
  m_bUpdatePercent = FALSE;
  BOOL result = StartPhysicalPage(restore);
  if (result) {
    // The whole page is rendered again for each band. A failed band ends the loop, but the started
    // page is still closed below.
    while (PlayNextBand()) {
      if (!CLayoutProcessor::RenderDuplexInstructionPage(m_hDC, text, m_lpDM->dmPublic.dmDuplex == 2)) {
        result = FALSE;
        break;
      }
    }
    if (!EndPhysicalPage()) result = FALSE;
  }
  m_bUpdatePercent = TRUE;
  // The landscape branch edited m_lpDM in place, so the current page's devmode is fetched again.
  if (restore) GetDevmode(m_JobStatus.dwCurPage, m_lpDM);
  return result;
}

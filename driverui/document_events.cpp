// DrvDocumentEvent's work: the device mode prepared for each device context,
// its release at the matching POST event, "BandSize", the page colour
// summary, and the hand-off of the ink events.
#include <windows.h>
#include <winddiui.h>
#include <winspool.h>

#include <cstring>

#include "common/devmode.h"
#include "common/quality_word.h"
#include "common/seh_guard.h"
#include "driverui/devmode_ops.h"
#include "driverui/guarded_alloc.h"
#include "driverui/library.h"
#include "driverui/printer_info.h"
#include "driverui/spooler_events.h"
#include "platform/engine/ddi/ddi.h"

namespace driverui {

namespace {

// The device mode the application gave for the new device context.
DEVMODEW* CallerDevMode(int event, void* in) {
  if (!in) return nullptr;
  if (event == DOCUMENTEVENT_CREATEDCPRE) return static_cast<DOCEVENT_CREATEDCPRE*>(in)->pdm;
  return *static_cast<DEVMODEW**>(in);
}

int PrepareDevMode(HANDLE printer, int event, void* in, void* out) {
  const ModelData* model = Library().model;
  if (!model || !out) return DOCUMENTEVENT_FAILURE;
  event = LOWORD(event);
  std::vector<BYTE> bytes = ReadPrinterInfo2W(printer);
  const PRINTER_INFO_2W* info = Info2W(bytes);
  if (!info) return DOCUMENTEVENT_FAILURE;
  auto* q = static_cast<EXTDEVMODEW*>(GuardedAlloc(sizeof(EXTDEVMODEW)));
  if (!q) return DOCUMENTEVENT_FAILURE;
  LibraryLock lock;  // the paper list is read throughout
  InitExtDevmodeW(*model, q);
  ReadPrinterExtDevmodeW(*model, q, printer);
  if (event == DOCUMENTEVENT_CREATEDCPRE) WriteBandSize(info->pPrinterName);
  DEVMODEW* caller = CallerDevMode(event, in);
  if (caller) MergeIntoExtDevmodeW(*model, q, caller);
  const bool backEnd = !(info->Attributes & PRINTER_ATTRIBUTE_QUEUED);
  if (backEnd) ApplyBackEndBanding(q);
  if (info->pPrinterName) CopyDeviceName(q, info->pPrinterName);
  q->dmDriverAllocated = 0;

  // The caller's own record is given back only when it can be read whole
  // and written; any other gets the driver's record.
  DEVMODEW* result = nullptr;
  EXTDEVMODEW given;
  if (ReadPrivateRecord(caller, &given)) {
    EXTDEVMODEW checked = given;
    if (ValidateExtDevmodeW(*model, &checked)) {
      // Validation corrects a few fields (a duplex value outside its range,
      // the paper's sizes and name, the quality word's classes); the record
      // given back carries them, and the back-end rule.
      if (backEnd) ApplyBackEndBanding(&checked);
      if (std::memcmp(&checked, &given, sizeof given) == 0 || WriteCallerRecord(caller, checked)) result = caller;
    } else if (WriteCallerRecord(caller, *q)) {
      result = caller;
    }
  }
  if (result) {
    GuardedFree(q);
  } else {
    q->dmDriverAllocated = 1;
    result = reinterpret_cast<DEVMODEW*>(q);
  }
  *static_cast<DEVMODEW**>(out) = result;
  return DOCUMENTEVENT_SUCCESS;
}

// CREATEDCPOST, RESETDCPOST: the record prepared for the device context goes.
void ReleasePreparedDevMode(void* in) {
  if (!in) return;
  DEVMODEW* dm = *static_cast<DEVMODEW**>(in);
  if (dm && IsPrivateRecord(dm) && reinterpret_cast<EXTDEVMODEW*>(dm)->dmDriverAllocated) GuardedFree(dm);
}

bool Coloured(COLORREF color, const char* text) { return color != 0 && color != 0xFFFFFF && text[0] != 0; }

bool Describes(DWORD flags) { return (flags & ~static_cast<DWORD>(kPageFlagsDefined)) == 0; }

// Reads the caller's records; a fault ends it and leaves *result at -1.
void ApplySummary(const DOCEVENT_ESCAPE* escape, int* result) {
  if (escape->iEscape != ESCAPE_PAGE_COLOR_SUMMARY) {
    *result = DOCUMENTEVENT_UNSUPPORTED;
    return;
  }
  if (escape->cjInput < static_cast<int>(sizeof(PageColorSummary)) || !escape->pvInData) return;
  const auto* summary = static_cast<const PageColorSummary*>(escape->pvInData);
  auto* caller = static_cast<DEVMODEW*>(summary->devMode);
  const auto* layout = static_cast<const tag_DMLayout*>(summary->layout);
  // The job's record is changed in a copy and written back whole: a record
  // shorter than it claims faults while it is read, before anything is
  // written past it.
  EXTDEVMODEW record;
  if (!layout || !ReadPrivateRecord(caller, &record)) return;
  EXTDEVMODEW* dm = &record;
  const DWORD count = summary->pageCount;
  const DWORD* flags = summary->pageFlags;
  if (count && !flags) return;

  const bool extras = Coloured(layout->Footer.crColor, layout->Footer.szText) ||
                      Coloured(layout->Header.crColor, layout->Header.szText) ||
                      Coloured(layout->Watermark.crColor, layout->Watermark.szText);
  bool allBlack = count != 0, allMono = count != 0;
  for (DWORD i = 0; i < count; ++i) {
    allBlack = allBlack && (flags[i] & kPageBlackOnly);
    allMono = allMono && (flags[i] & kPageColorTypeMono) && Describes(flags[i]);
  }
  if (!extras && allBlack && Describes(flags[count - 1])) {
    dm->dmPublic.dmBitsPerPel = 1;
    dm->dmPublic.dmColor = DMCOLOR_MONOCHROME;
    auto* gdi = reinterpret_cast<GDIINFO*>(dm->dmGraphicsBlock.dgGdiInfo);
    gdi->cBitsPixel = 1;
    gdi->ulNumColors = 2;
    gdi->ulHTOutputFormat = HT_FORMAT_1BPP;
    reinterpret_cast<DEVINFO*>(dm->dmGraphicsBlock.dgDevInfo)->iDitherFormat = BMF_1BPP;
  }
  QualityWord quality = UnpackQualityWord(dm->dmColorBlock.dcQuality);
  if (allMono && quality.colorTypeIndex == 1) quality.colorTypeIndex = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (!(flags[i] & kPageColorTypePhoto) || !Describes(flags[i])) continue;
    if (quality.colorTypeIndex != 1) {
      quality.colorTypeIndex = 2;
      quality.colorFlag = false;
    }
    break;
  }
  dm->dmColorBlock.dcQuality = PackQualityWord(quality);
  if (WriteCallerRecord(caller, record)) *result = DOCUMENTEVENT_SUCCESS;
}

}  // namespace

int HandlePageColorSummary(const void* in, ULONG inSize) {
  if (!in || inSize < sizeof(DOCEVENT_ESCAPE)) return DOCUMENTEVENT_FAILURE;
  const auto* escape = static_cast<const DOCEVENT_ESCAPE*>(in);
  int result = DOCUMENTEVENT_FAILURE;
  if (!SehGuard([&] { ApplySummary(escape, &result); })) return DOCUMENTEVENT_FAILURE;
  return result;
}

int DocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, void* in, ULONG, void* out) {
  // The high word carries flags (a spooled job), not the event.
  switch (LOWORD(event)) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_RESETDCPRE:
      return PrepareDevMode(printer, event, in, out);
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPOST:
      ReleasePreparedDevMode(in);
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTDOC:
      return CheckPrinterBeforeDoc(printer) ? DOCUMENTEVENT_SUCCESS : DOCUMENTEVENT_FAILURE;
    case DOCUMENTEVENT_ENDDOC:
    case DOCUMENTEVENT_ENDDOCPOST:
      ReportInkUsage(printer, dc);
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_ABORTDOC:
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_ESCAPE:
      return HandlePageColorSummary(in, inSize);
    case DOCUMENTEVENT_STARTDOCPOST:
      SendInkDataToGraphics(printer, dc);
      return DOCUMENTEVENT_SUCCESS;
    default:
      return DOCUMENTEVENT_UNSUPPORTED;
  }
}

}  // namespace driverui

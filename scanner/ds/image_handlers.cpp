// The image requests: image information, the frame (image layout), the
// memory, native and file transfers, and the palette.
#include <algorithm>
#include <cmath>

#include "scanner/core/attributes.h"
#include "scanner/core/image_transfers.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/scan_jobs.h"
#include "scanner/core/scan_reader.h"
#include "scanner/core/session_state.h"
#include "scanner/core/tone_tables.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"
#include "scanner/ds/request_handlers.h"

namespace {

// Answers requests about the current job's image and converts between TWAIN's fixed-point inches
// and the 1200 units per inch in which the job keeps its frame. The frame can be changed only in
// state 4, image information is given in state 6, and transfers run in states 6 and 7. A memory
// transfer enters state 7 before its data is read, while native and file transfers enter it only
// when the whole image is done.
LONG& State() { return g_session.DSState; }
bool StateIn(LONG low, LONG high) { return State() >= low && State() <= high; }

constexpr LONG kUnitsPerInch = 1200;
constexpr LONG kPhotoshopCode = 1;
constexpr int kPreviewButton = 0, kScanButton = 1;

TW_FIX32 Fix32(double inches) {
  TW_FIX32 f{};
  // Rounding down keeps the fraction positive, as the unsigned Frac needs: 8.5 becomes 8 and
  // 32768, and -0.25 becomes -1 and 49152.
  const double whole = std::floor(inches);
  f.Whole = static_cast<TW_INT16>(whole);
  // A fraction just below one can round to 65536, which does not fit 16 bits, so it is held at
  // 65535.
  f.Frac = static_cast<TW_UINT16>(std::min(65535.0, std::round((inches - whole) * 65536.0)));
  return f;
}
double Inches(TW_FIX32 f) { return f.Whole + f.Frac / 65536.0; }

LONG Base() {
  const LONG base = g_store.info.caps.baseResolution;
  // Callers divide by this value, so an unset or negative resolution must not get through.
  return base > 0 ? base : kUnitsPerInch;
}

void AnswerFrame(TW_IMAGELAYOUT* layout, double left, double top, double right, double bottom) {
  layout->Frame = TW_FRAME{Fix32(left), Fix32(top), Fix32(right), Fix32(bottom)};
  // One document with one page and one frame is reported, whatever the job.
  layout->DocumentNumber = layout->PageNumber = layout->FrameNumber = 1;
}

void AnswerJobFrame(TW_IMAGELAYOUT* layout, const RECT& f) {
  AnswerFrame(layout, double(f.left) / kUnitsPerInch, double(f.top) / kUnitsPerInch, double(f.right) / kUnitsPerInch,
              double(f.bottom) / kUnitsPerInch);
}

// One axis of a new frame: the near edge kept inside 0..max, the far edge
// not beyond max and beyond the near edge. False when the far edge is not.
bool TakeEdges(double nearEdge, double farEdge, double max, bool* clamped, LONG* nearOut, LONG* farOut) {
  // With max 8.5, a near edge of -0.5 becomes 0 and is marked as clamped.
  if (nearEdge > max || nearEdge < 0) {
    nearEdge = std::clamp(nearEdge, 0.0, max);
    *clamped = true;
  }
  if (farEdge > max) {
    farEdge = max;
    *clamped = true;
  }
  // Tested after the clamping: with max 8.5, edges 9 and 10 both become 8.5 and are refused.
  if (farEdge <= nearEdge) return false;
  *nearOut = static_cast<LONG>(nearEdge * kUnitsPerInch);
  *farOut = static_cast<LONG>(farEdge * kUnitsPerInch);
  // Edges closer than a device unit make a frame of nothing.
  return *farOut > *nearOut;
}

TW_UINT16 SetFrame(TW_IMAGELAYOUT* layout, ScanJob* job) {
  // The limits are in pixels at the base resolution: 5100 at 600 per inch gives 8.5 inches.
  const double maxX = double(GetAttrInt(ATTR_MAX_WIDTH)) / Base();
  const double maxY = double(GetAttrInt(ATTR_MAX_HEIGHT)) / Base();
  const TW_FRAME& f = layout->Frame;
  bool clamped = false;
  RECT frame{};
  // Nothing is stored unless every edge passes.
  if (!TakeEdges(Inches(f.Left), Inches(f.Right), maxX, &clamped, &frame.left, &frame.right) ||
      !TakeEdges(Inches(f.Top), Inches(f.Bottom), maxY, &clamped, &frame.top, &frame.bottom)) {
    return RequestFailed(TWCC_BADVALUE);
  }
  job->frame = frame;
  // TWRC_CHECKSTATUS tells the application that its frame was altered. The record is not
  // rewritten, so the application has to get the layout to see the stored edges.
  return clamped ? TWRC_CHECKSTATUS : TWRC_SUCCESS;
}

// After a native transfer that did not finish: the window usable again and
// the transfers reset.
void NativeTransferEnded() {
  Window().UI_WatchManagerWindow(FALSE);
  for (int button : {kPreviewButton, kScanButton}) {
    // A button without a window is skipped.
    if (HWND w = g_store.layout.pushButtons[button].window) EnableWindow(w, TRUE);
  }
  UI_DisableWindows(FALSE);
  if (ScanJob* job = CurrentJob()) job->status = 5;
  ResetPendingTransfers();
}

}  // namespace

TW_UINT16 DS_ImageInfo(const DSRequest& r) {
  if (r.msg != MSG_GET) return RequestFailed(TWCC_BADPROTOCOL);
  if (State() != STATE6) return RequestFailed(TWCC_SEQERROR);
  if (r.data == nullptr) return RequestFailed(TWCC_BADVALUE);
  // For this one host the watch goes on with the image information and off again when a memory
  // transfer starts or a native one does not finish.
  if (g_session.HostAppCode == kPhotoshopCode) Window().UI_WatchManagerWindow(TRUE);
  return GetImageInfo(static_cast<TW_IMAGEINFO*>(r.data)) == 0 ? TWRC_SUCCESS : TWRC_FAILURE;
}

TW_UINT16 DS_ImageLayout(const DSRequest& r) {
  auto* layout = static_cast<TW_IMAGELAYOUT*>(r.data);
  const bool get = r.msg == MSG_GET || r.msg == MSG_GETDEFAULT;
  const bool change = r.msg == MSG_SET || r.msg == MSG_RESET;
  // Reading is allowed in states 4 to 6, changing only in state 4. A wrong state and an unknown
  // message get the same condition here, TWCC_BADPROTOCOL.
  if (!(get && StateIn(STATE4, STATE6)) && !(change && State() == STATE4)) {
    if (r.msg == MSG_SET) OutputDebugStringA("\n\nDSState != STATE4 \n\n");
    return RequestFailed(TWCC_BADPROTOCOL);
  }
  ScanJob* job = CurrentJob();
  if (layout == nullptr) return RequestFailed(TWCC_BADVALUE);
  if (job == nullptr) return RequestFailed(TWCC_OPERATIONERROR);
  const LONG width = GetAttrInt(ATTR_MAX_WIDTH), height = GetAttrInt(ATTR_MAX_HEIGHT);
  switch (r.msg) {
    case MSG_GET: AnswerJobFrame(layout, job->frame); return TWRC_SUCCESS;
    // The default is the full scan area, and the job's own frame is left alone.
    case MSG_GETDEFAULT: AnswerFrame(layout, 0, 0, double(width) / Base(), double(height) / Base()); return TWRC_SUCCESS;
    case MSG_SET: OutputDebugStringA("\n\nDSState == STATE4 \n\n"); return SetFrame(layout, job);
    default:  // MSG_RESET
      // The product is formed in 64 bits, since a width above 1789569 times 1200 would overflow a
      // LONG. A width of 5100 at base 600 gives 10200 units.
      job->frame = RECT{0, 0, static_cast<LONG>(int64_t{width} * kUnitsPerInch / Base()),
                        static_cast<LONG>(int64_t{height} * kUnitsPerInch / Base())};
      // The record receives the new frame, so the application needs no further get.
      AnswerJobFrame(layout, job->frame);
      return TWRC_SUCCESS;
  }
}

TW_UINT16 DS_ImageMemXfer(const DSRequest& r) {
  if (r.msg != MSG_GET) return RequestFailed(TWCC_BADPROTOCOL);
  if (!StateIn(STATE6, STATE7)) return RequestFailed(TWCC_SEQERROR);
  // Without a record there is no strip to fill: the image stays where it is.
  if (r.data == nullptr) return RequestFailed(TWCC_BADVALUE);
  // Later strips of the same image arrive in state 7, which is why both states are accepted above.
  // The state stays 7 here whatever the read returns.
  State() = STATE7;
  if (g_session.HostAppCode == kPhotoshopCode) Window().UI_WatchManagerWindow(FALSE);
  return ReadScanData(static_cast<TW_IMAGEMEMXFER*>(r.data));
}

TW_UINT16 DS_ImageNativeXfer(const DSRequest& r) {
  if (r.msg != MSG_GET) return RequestFailed(TWCC_BADPROTOCOL);
  if (!StateIn(STATE6, STATE7)) return RequestFailed(TWCC_SEQERROR);
  if (r.data == nullptr) return RequestFailed(TWCC_BADVALUE);
  HGLOBAL dib = nullptr;
  const TW_UINT16 rc = NativeTransfer(&dib);
  // The handle is written only for a finished transfer, and by TWAIN's rule the application then
  // frees it. With another result the record is untouched and the clean-up below runs.
  if (rc == TWRC_XFERDONE) {
    *static_cast<TW_HANDLE*>(r.data) = dib;
    State() = STATE7;
    return rc;
  }
  NativeTransferEnded();
  return rc;
}

TW_UINT16 DS_ImageFileXfer(const DSRequest& r) {
  if (r.msg != MSG_GET) return RequestFailed(TWCC_BADPROTOCOL);
  if (!StateIn(STATE6, STATE7)) return RequestFailed(TWCC_SEQERROR);
  // No record is needed, because the name comes from the file transfer set-up, or is its default.
  const TW_UINT16 rc = FileTransfer(g_session.XferFileName);
  // With another result the state stays as it was, and unlike the native transfer nothing is reset
  // here.
  if (rc == TWRC_XFERDONE) State() = STATE7;
  return rc;
}

TW_UINT16 DS_Palette8(const DSRequest& r) {
  if (r.msg != MSG_GET || !StateIn(STATE4, STATE7)) return RequestFailed(TWCC_BADPROTOCOL);
  if (r.data == nullptr) return RequestFailed(TWCC_BADVALUE);
  // The table the palette images' indexes are made with (3-3-2).
  auto* palette = static_cast<TW_PALETTE8*>(r.data);
  palette->NumColors = 256;
  palette->PaletteType = TWPA_RGB;
  // Three, three and two bits give 8 x 8 x 4 = 256 colours, so the whole table is filled. The
  // counter is an int because an 8-bit one would wrap to 0 and never end the loop.
  for (int i = 0; i < 256; ++i) {
    TW_ELEMENT8& e = palette->Colors[i];
    e.Index = static_cast<TW_UINT8>(i);
    Palette332Entry(i, &e.Channel1, &e.Channel2, &e.Channel3);
  }
  return TWRC_SUCCESS;
}

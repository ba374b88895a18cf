// The control requests: identity (open and close), user interface (enable,
// disable), status, pending transfers and the transfer set-ups.
#include <cstring>

#include "scanner/core/attributes.h"
#include "scanner/core/capabilities.h"
#include "scanner/core/device_channel.h"
#include "scanner/core/image_transfers.h"
#include "scanner/core/message_box.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/scan_jobs.h"
#include "scanner/core/scan_reader.h"
#include "scanner/core/scan_window.h"
#include "scanner/core/session_state.h"
#include "scanner/core/source_session.h"
#include "scanner/core/status_dialog.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/ds/request_handlers.h"

namespace {

// Handlers test the session state, the message and the record before they act, and a request out
// of sequence is refused through RequestFailed, which leaves the condition for a later status
// request. State is a reference into g_session, so the same helper is used to test and to move the
// state. Opening leads from state 3 to 4, enabling to 5 or towards 6, ending a transfer back to 5
// or 6, disabling to 4 and closing to 3. Scans and jobs are ended before their state is left.
LONG& State() { return g_session.DSState; }
bool StateIn(LONG low, LONG high) { return State() >= low && State() <= high; }

constexpr char kTakenCaption[] = "error";
constexpr char kTakenText[] = "appIdentity.Id != 0, please tell dravo";

// Empties the thread's queue without waiting. Dispatching runs window procedures inside this call,
// so the caller's state must already be consistent.
void PumpWaitingMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

TW_UINT16 OpenDS(const DSRequest& r) {
  if (State() != STATE3) return RequestFailed(TWCC_SEQERROR);
  // An Id of zero means that no application is connected. The dispatcher tests the same field to
  // turn other applications away.
  if (g_session.appIdentity.Id != 0) {
    ShowMessageBox(GetFocus(), kTakenText, kTakenCaption, MB_OK);
    return RequestFailed(TWCC_MAXCONNECTIONS);
  }
  g_session.appIdentity = *r.origin;
  // The record is optional: without one the identity set earlier stays in use.
  if (r.data) g_session.dsIdentity = *static_cast<TW_IDENTITY*>(r.data);
  g_session.HostAppCode = GetHostAppCode(g_session.appIdentity.ProductName);
  const TW_UINT16 rc = OpenSource();
  if (rc != TWRC_SUCCESS) {
    // A failed open forgets the application, so it (or another) may try again.
    g_session.appIdentity = TW_IDENTITY{};
    // The return code is OpenSource's own, so RequestFailed does not fit here; only the condition
    // is replaced by the general one. The state is still 3.
    g_session.ConditionCode = TWCC_OPERATIONERROR;
    return rc;
  }
  State() = STATE4;
  return TWRC_SUCCESS;
}

// Closing is accepted straight from states 5 to 7, without a disable first. The identity is
// cleared and the state set to 3 before the messages are pumped, so code run by a late message
// finds the source closed. CloseSource follows once the queue is empty.
TW_UINT16 CloseDS() {
  if (!StateIn(STATE4, STATE7)) return RequestFailed(TWCC_SEQERROR);
  if (State() == STATE7) EndDeviceScan();
  EndScanJobs();
  g_session.appIdentity = TW_IDENTITY{};
  State() = STATE3;
  PumpWaitingMessages();
  CloseSource();
  return TWRC_SUCCESS;
}

// A feeder job with another sheet waiting: one more image is pending.
bool FeederHasSheet() {
  // Without a job, or with one that does not use the feeder, the device is not asked at all.
  ScanJob* job = CurrentJob();
  if (job == nullptr || job->settings.UOrg != kOriginalFeeder) return false;
  return IsFeederReady(static_cast<DWORD>(GetAttrInt(ATTR_DEVICE_HANDLE)), &g_scannerStatus) != 0;
}

}  // namespace

TW_UINT16 DS_Identity(const DSRequest& r) {
  switch (r.msg) {
    case MSG_GET: {
      if (r.data == nullptr) return RequestFailed(TWCC_BADVALUE);
      // The suffix goes on a copy. Added to the stored identity, it would grow with each request.
      TW_IDENTITY id = g_session.dsIdentity;
      if (g_session.NetworkMode) {
        char name[kProductNameChars + 1] = {};
        // The name is cut to kProductNameChars characters before the suffix is added; the second
        // copy is bounded by the record's field and ends in a zero.
        lstrcpynA(name, id.ProductName, sizeof name);
        lstrcpynA(id.ProductName, (std::string(name) + kNetworkSuffix).c_str(), sizeof id.ProductName);
      }
      *static_cast<TW_IDENTITY*>(r.data) = id;
      return TWRC_SUCCESS;
    }
    case MSG_OPENDS: return OpenDS(r);
    case MSG_CLOSEDS: return CloseDS();
    default: return RequestFailed(TWCC_BADPROTOCOL);
  }
}

TW_UINT16 DS_UserInterface(const DSRequest& r) {
  auto* ui = static_cast<TW_USERINTERFACE*>(r.data);
  if (r.msg == MSG_ENABLEDS) {
    if (State() != STATE4) return RequestFailed(TWCC_SEQERROR);
    if (ui == nullptr) return RequestFailed(TWCC_BADVALUE);
    const TW_UINT16 rc = EnableSource(ui->ShowUI);
    // A failed enable leaves the state at 4, so the application may try again.
    if (rc != TWRC_SUCCESS) return rc;
    if (ui->ShowUI) {
      State() = STATE5;
    } else {
      // The application's own scan of the current job, not a preview.
      g_scan.acquisitionMode = kAcquireSingle;
      ParkingSeen = FALSE;
      NotifyXferReady();  // state 6
    }
    return TWRC_SUCCESS;
  }
  if (r.msg == MSG_DISABLEDS) {
    // State 4 is accepted too, so a second disable in a row also succeeds.
    if (!StateIn(STATE4, STATE7)) return RequestFailed(TWCC_SEQERROR);
    ResetPendingTransfers();
    EndScanJobs();  // a batch of saved jobs may still be running
    // A missing record counts as ShowUI being false.
    DisableSource(ui ? ui->ShowUI : FALSE);
    // Once this is set, ending a transfer in state 6 or 7 no longer calls EndTransfer.
    g_session.SourceDisabledOnce = TRUE;
    State() = STATE4;
    return TWRC_SUCCESS;
  }
  // Another message fails without a new condition, so the last one stays readable.
  return TWRC_FAILURE;
}

TW_UINT16 DS_CapabilityRequest(const DSRequest& r) {
  if (r.data == nullptr) return RequestFailed(TWCC_BADVALUE);
  return DS_Capability(static_cast<TW_CAPABILITY*>(r.data), r.msg);
}

TW_UINT16 DS_Status(const DSRequest& r) {
  if (r.msg != MSG_GET) return RequestFailed(TWCC_BADPROTOCOL);
  if (r.data == nullptr) return RequestFailed(TWCC_BADVALUE);
  auto* status = static_cast<TW_STATUS*>(r.data);
  status->ConditionCode = g_session.ConditionCode;
  status->Reserved = 0;
  // Reading the condition clears it: after a sequence error the first status request answers
  // TWCC_SEQERROR and the next TWCC_SUCCESS.
  g_session.ConditionCode = TWCC_SUCCESS;
  return TWRC_SUCCESS;
}

TW_UINT16 DS_PendingXfers(const DSRequest& r) {
  auto* pending = static_cast<TW_PENDINGXFERS*>(r.data);
  switch (r.msg) {
    case MSG_GET:
      if (!StateIn(STATE4, STATE7)) return RequestFailed(TWCC_SEQERROR);
      // With a loaded feeder the count is -1 as an unsigned 16-bit value, 65535, which in TWAIN
      // means an unknown number of further images.
      if (pending == nullptr) return RequestFailed(TWCC_BADVALUE);
      // A question only: the state stays as it is.
      pending->Count = (g_store.info.caps.features & kFeatureFeederLoaded) ? static_cast<TW_UINT16>(-1) : 1;
      return TWRC_SUCCESS;
    case MSG_ENDXFER:
      if (!StateIn(STATE5, STATE7)) return RequestFailed(TWCC_SEQERROR);
      if (pending == nullptr) return RequestFailed(TWCC_BADVALUE);
      pending->Count = 0;
      // In state 5 no image is on offer, so the state is kept and the count stays 0.
      if (State() == STATE5) {
        EndTransfer();
        return TWRC_SUCCESS;
      }
      // State 6 means that the image was announced but not read; in state 7 the device scan has to
      // be ended as well.
      if (State() == STATE6) g_progress.XferPhase = kXferEnded;
      if (State() == STATE7) EndDeviceScan();
      if (!g_session.SourceDisabledOnce) EndTransfer();
      // State 5 is set before the feeder is asked and before ContinueScanJobs runs, so both start
      // from a finished transfer. Only a waiting sheet raises the state to 6 here.
      State() = STATE5;
      if (FeederHasSheet()) {
        // The next sheet is the next image.
        pending->Count = static_cast<TW_UINT16>(-1);
        State() = STATE6;
      } else {
        // The Scan command's next job, or the end of its loop.
        ContinueScanJobs();
      }
      return TWRC_SUCCESS;
    case MSG_RESET:
      if (!StateIn(STATE6, STATE7)) return RequestFailed(TWCC_SEQERROR);
      if (pending == nullptr) return RequestFailed(TWCC_BADVALUE);
      pending->Count = 0;
      ResetPendingTransfers();
      return TWRC_SUCCESS;
    default: return RequestFailed(TWCC_BADPROTOCOL);
  }
}

TW_UINT16 DS_SetupMemXfer(const DSRequest& r) {
  if (!StateIn(STATE4, STATE6)) return RequestFailed(TWCC_SEQERROR);
  switch (r.msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT: {
      if (r.data == nullptr) return RequestFailed(TWCC_BADVALUE);
      auto* setup = static_cast<TW_SETUPMEMXFER*>(r.data);
      // Equal minimum, maximum and preferred sizes leave the application a single buffer size to
      // use.
      setup->MinBufSize = setup->MaxBufSize = setup->Preferred = kPreferredMemXferSize;
      return TWRC_SUCCESS;
    }
    // Both are accepted without storing anything, so a later get answers the same size.
    case MSG_SET:
    case MSG_RESET: return TWRC_SUCCESS;
    default: return RequestFailed(TWCC_BADPROTOCOL);
  }
}

TW_UINT16 DS_SetupFileXfer(const DSRequest& r) {
  if (!StateIn(STATE4, STATE6)) return RequestFailed(TWCC_SEQERROR);
  auto* setup = static_cast<TW_SETUPFILEXFER*>(r.data);
  // The record is required for every message, even a reset, because the default name is written
  // back into it.
  if (setup == nullptr) return RequestFailed(TWCC_BADVALUE);
  switch (r.msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
      setup->Format = TWFF_BMP;
      lstrcpynA(setup->FileName, g_session.XferFileName, sizeof setup->FileName);
      return TWRC_SUCCESS;
    case MSG_GETDEFAULT:
      // Only the name is filled in; Format keeps what the application put there.
      lstrcpynA(setup->FileName, kDefaultXferFileName, sizeof setup->FileName);
      return TWRC_SUCCESS;
    case MSG_SET: {
      // BMP only, in a mode that a bitmap can carry, and a name of 1 to 255
      // characters (the record's field need not be terminated).
      const size_t length = strnlen(setup->FileName, sizeof setup->FileName);
      constexpr LONG kBmpFormat = 0;
      if (setup->Format != TWFF_BMP || !UI_ModeAllowsFormat(GetAttrInt(ATTR_SCAN_MODE), kBmpFormat) ||
          length == 0 || length >= sizeof setup->FileName) {
        return RequestFailed(TWCC_BADVALUE);
      }
      // Nothing is stored until all checks have passed. The copy leaves out the terminator, which
      // the next line adds, and XferFileName must be at least as large as the record's field.
      std::memcpy(g_session.XferFileName, setup->FileName, length);
      g_session.XferFileName[length] = '\0';
      return TWRC_SUCCESS;
    }
    case MSG_RESET:
      lstrcpynA(g_session.XferFileName, kDefaultXferFileName, sizeof g_session.XferFileName);
      lstrcpynA(setup->FileName, kDefaultXferFileName, sizeof setup->FileName);
      return TWRC_SUCCESS;
    default: return RequestFailed(TWCC_BADPROTOCOL);
  }
}

TW_UINT16 DS_XferGroup(const DSRequest& r) {
  if (!StateIn(STATE4, STATE6)) return RequestFailed(TWCC_SEQERROR);
  switch (r.msg) {
    case MSG_GET:
    case MSG_GETCURRENT:
    case MSG_GETDEFAULT:
    case MSG_RESET:
      if (r.data == nullptr) return RequestFailed(TWCC_BADVALUE);
      *static_cast<TW_UINT32*>(r.data) = DG_IMAGE;
      return TWRC_SUCCESS;
    // A set is accepted whatever group it names, and a later get still answers DG_IMAGE.
    case MSG_SET: return TWRC_SUCCESS;
    default: return RequestFailed(TWCC_BADPROTOCOL);
  }
}

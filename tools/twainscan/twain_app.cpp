// The scan test driver's TWAIN session, step by step as an application
// drives a source.
#include "tools/twainscan/twain_app.h"

#include <cmath>
#include <cstdio>
#include <cstdarg>
#include <cstring>

#include "common/clock.h"

namespace {

constexpr char kManagerName[] = "TWAIN_32.DLL";
constexpr DWORD kPollMs = 20;

// Formats into a fixed buffer; longer results are cut at 511 characters.
std::string Text(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

}  // namespace

// Rounds to the nearest 1/65536 and splits the result. The whole part is rounded down and the
// fraction is never negative: 1.5 gives 1 and 32768, while -0.25 gives -1 and 49152, which
// FromFix32 adds up to -0.25 again.
TW_FIX32 ToFix32(double v) {
  LONG whole = static_cast<LONG>(std::floor(v * 65536.0 + 0.5));
  TW_FIX32 f;
  f.Whole = static_cast<TW_INT16>(whole >> 16);
  f.Frac = static_cast<TW_UINT16>(whole & 0xFFFF);
  return f;
}

double FromFix32(TW_FIX32 f) { return f.Whole + f.Frac / 65536.0; }

void TestAppIdentity(TW_IDENTITY* app, const char* name) {
  *app = TW_IDENTITY{};
  app->Version.MajorNum = 1;
  app->Version.Language = TWLG_USA;
  app->Version.Country = TWCY_USA;
  lstrcpynA(app->Version.Info, name, sizeof app->Version.Info);
  app->ProtocolMajor = 1;
  app->ProtocolMinor = 9;
  app->SupportedGroups = DG_CONTROL | DG_IMAGE;
  strcpy(app->Manufacturer, "Corvane");
  strcpy(app->ProductFamily, "K940 tests");
  lstrcpynA(app->ProductName, name, sizeof app->ProductName);
}

TwainApp::TwainApp() { TestAppIdentity(&app_, "twainscan"); }

// Undoes Scan in reverse order, each step only if its flag or handle shows that Scan got that far.
// The library goes last because entry_ points into it and the closing calls still need it.
TwainApp::~TwainApp() {
  if (enabled_) {
    TW_USERINTERFACE ui = {FALSE, FALSE, parent_};
    Call(&source_, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
  }
  if (sourceOpen_) Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_);
  if (managerOpen_) Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_);
  if (parent_) DestroyWindow(parent_);
  if (manager_) FreeLibrary(manager_);
}

// Every request to the manager or the source goes through here. A null dest addresses the source
// manager itself. Before Scan has found the entry point the answer is a plain failure.
TW_UINT16 TwainApp::Call(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  return entry_ ? entry_(&app_, dest, dg, dat, msg, data) : TWRC_FAILURE;
}

// The status starts zeroed, so a query that is not answered reads as condition 0.
TW_UINT16 TwainApp::Condition(TW_IDENTITY* dest) {
  TW_STATUS status = {};
  Call(dest, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
  return status.ConditionCode;
}

// Call this straight after the failing request: another request in between could replace the
// condition code it reads. It returns false so that callers can return its result directly.
bool TwainApp::Fail(const std::string& what, TW_IDENTITY* dest) {
  error_ = Text("%s failed, condition %u", what.c_str(), Condition(dest));
  return false;
}

// Sends one capability value in a movable global block, which stays owned by this method and is
// freed whatever the answer. It must be unlocked before the call, as the source locks the handle
// itself.
bool TwainApp::SetOneValue(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value) {
  HGLOBAL container = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
  auto* one = container ? static_cast<TW_ONEVALUE*>(GlobalLock(container)) : nullptr;
  if (one == nullptr) return false;
  one->ItemType = type;
  one->Item = value;
  GlobalUnlock(container);
  TW_CAPABILITY capability = {cap, TWON_ONEVALUE, container};
  TW_UINT16 rc = Call(&source_, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
  GlobalFree(container);
  // TWRC_CHECKSTATUS means that the source took the value with an adjustment, which is accepted;
  // the value actually set is not read back.
  if (rc != TWRC_SUCCESS && rc != TWRC_CHECKSTATUS) {
    return Fail(Text("capability 0x%04x", cap), &source_);
  }
  return true;
}

// Climbs the TWAIN states in order: load the manager, open it, open the source, negotiate, enable,
// then transfer. Each step records itself in a flag or handle at once, so that after an early
// return the destructor closes just what was opened. Those are released only there, so one object
// serves one scan.
bool TwainApp::Scan(const ScanRequest& request, const std::function<void(ScannedImage&)>& onImage) {
  manager_ = LoadLibraryA(kManagerName);
  if (manager_ == nullptr) return error_ = "TWAIN_32.DLL not found", false;
  // The entry point is fetched by its ordinal, 1, not by name.
  entry_ = reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(manager_, MAKEINTRESOURCEA(1))));
  if (entry_ == nullptr) return error_ = "TWAIN_32.DLL has no DSM_Entry", false;
  // Without WS_VISIBLE the window stays hidden; it exists because the manager and the source's
  // user interface need a parent handle.
  parent_ = CreateWindowA("STATIC", "twainscan", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent_) != TWRC_SUCCESS) return Fail("MSG_OPENDSM", nullptr);
  managerOpen_ = true;

  TW_IDENTITY id = {};
  bool found = false;
  for (TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id); rc == TWRC_SUCCESS;
       rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id)) {
    // Compares only as many characters as were asked for, so "Corvane K940" also accepts "Corvane
    // K940 Scanner", and an empty family takes the first source listed.
    if (strncmp(id.ProductFamily, request.family.c_str(), request.family.size()) == 0) {
      found = true;
      break;
    }
  }
  if (!found) return error_ = "no source of the family \"" + request.family + "\"", false;
  source_ = id;
  // The manager assigns the Id when it opens the source. Later calls pass this same struct, since
  // it then identifies the open source.
  source_.Id = 0;
  if (Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source_) != TWRC_SUCCESS) return Fail("MSG_OPENDS", nullptr);
  sourceOpen_ = true;
  if (!SetUp(request)) return false;

  TW_USERINTERFACE ui = {static_cast<TW_BOOL>(request.showUi), FALSE, parent_};
  if (Call(&source_, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS) {
    return Fail("MSG_ENABLEDS", &source_);
  }
  enabled_ = true;
  // Without the window one round of images; with it, rounds until enough
  // images came. A close asked by the source ends a session with its window
  // as the user meant it to.
  int taken = 0;
  for (;;) {
    // A close request counts as success only when the source's window was shown; without it the
    // same notice, like a time-out, fails the scan.
    if (!WaitForImage(request.readyTimeoutMs)) return request.showUi && closeRequested_;
    // The frame of these images: the source's window may have changed it.
    Call(&source_, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout_);
    for (;;) {
      ScannedImage image;
      // The index starts at 1 and runs on across rounds, so the file transfer's numbered names do
      // not repeat within a session.
      if (!TakeImage(request, ++taken, &image)) return false;
      onImage(image);
      TW_PENDINGXFERS pending = {};
      // MSG_ENDXFER acknowledges the image just taken and tells how many remain. It has to follow
      // each transfer before the next one can begin.
      if (Call(&source_, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS) {
        return Fail("MSG_ENDXFER", &source_);
      }
      if (pending.Count == 0) break;
    }
    // The count is tested only between rounds, so a round is always emptied: with 2 images asked
    // for and 3 in the first round, all 3 are handed out.
    if (!request.showUi || taken >= request.images) return true;
  }
}

bool TwainApp::CurrentLayout(TW_IMAGELAYOUT* layout) {
  return sourceOpen_ && Call(&source_, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, layout) == TWRC_SUCCESS;
}

// Negotiates everything before the source is enabled, as TWAIN expects. Options left at their
// defaults are not sent, so the source keeps its own values; the first refusal ends the setup.
bool TwainApp::SetUp(const ScanRequest& request) {
  TW_UINT16 mech = request.transfer == Transfer::kNative ? TWSX_NATIVE
                   : request.transfer == Transfer::kFile ? TWSX_FILE
                                                        : TWSX_MEMORY;
  if (!SetOneValue(ICAP_XFERMECH, TWTY_UINT16, mech)) return false;
  if (request.pixelType >= 0 && !SetOneValue(ICAP_PIXELTYPE, TWTY_UINT16, request.pixelType)) return false;
  // A one-value container holds 32 raw bits, so the fixed-point struct is copied bit for bit, not
  // converted to an integer. 1.5 has Whole 1 in the low half and Frac 0x8000 in the high half,
  // giving 0x80000001.
  auto fix = [](double v) {
    TW_FIX32 f = ToFix32(v);
    TW_UINT32 raw;
    memcpy(&raw, &f, sizeof raw);
    return raw;
  };
  if (request.resolution > 0) {
    if (!SetOneValue(ICAP_XRESOLUTION, TWTY_FIX32, fix(request.resolution))) return false;
    if (!SetOneValue(ICAP_YRESOLUTION, TWTY_FIX32, fix(request.resolution))) return false;
  }
  if (request.setHighlight && !SetOneValue(ICAP_HIGHLIGHT, TWTY_FIX32, fix(request.highlight))) return false;
  if (request.setShadow && !SetOneValue(ICAP_SHADOW, TWTY_FIX32, fix(request.shadow))) return false;
  if (request.setGamma && !SetOneValue(ICAP_GAMMA, TWTY_FIX32, fix(request.gamma))) return false;
  if (request.setBrightness && !SetOneValue(ICAP_BRIGHTNESS, TWTY_FIX32, fix(request.brightness))) return false;
  if (request.feeder && !SetOneValue(CAP_FEEDERENABLED, TWTY_BOOL, TRUE)) return false;
  if (request.frameGiven) {
    TW_IMAGELAYOUT layout = {};
    layout.Frame = {ToFix32(request.frame[0]), ToFix32(request.frame[1]), ToFix32(request.frame[2]),
                    ToFix32(request.frame[3])};
    TW_UINT16 rc = Call(&source_, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
    if (rc != TWRC_SUCCESS && rc != TWRC_CHECKSTATUS) return Fail("DAT_IMAGELAYOUT MSG_SET", &source_);
  }
  // Read back even when no frame was given, because the source may have adjusted the frame or be
  // using its own default, and layout() must describe what is really scanned.
  Call(&source_, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout_);
  return true;
}

// Pumps this thread's messages through the source until it reports a notice or the time runs out.
// True means an image is ready; a close request sets closeRequested_ and returns false.
bool TwainApp::WaitForImage(DWORD timeoutMs) {
  DWORD start = ClockNow();
  // Each notice is handed out once: one taken by the probe below counts as
  // much as one taken with a message.
  auto isNotice = [](TW_UINT16 m) { return m == MSG_XFERREADY || m == MSG_CLOSEDSREQ; };
  auto endWith = [&](TW_UINT16 m) {
    if (m == MSG_XFERREADY) return true;
    closeRequested_ = true;
    return error_ = "the source asked to be closed", false;
  };
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TW_EVENT event = {&msg, MSG_NULL};
      TW_UINT16 rc = Call(&source_, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
      if (isNotice(event.TWMessage)) return endWith(event.TWMessage);
      // TWRC_DSEVENT means the message belonged to the source and has been dealt with; dispatching
      // it here would handle it twice.
      if (rc != TWRC_DSEVENT) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    // The notice may have come during the enable itself: ask once more.
    MSG none = {};
    TW_EVENT probe = {&none, MSG_NULL};
    Call(&source_, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &probe);
    if (isNotice(probe.TWMessage)) return endWith(probe.TWMessage);
    // Tested after the queue and the probe, so even a time-out of 0 looks once for a notice.
    if (ClockNow() - start >= timeoutMs) return error_ = "no image-ready notice within the time-out", false;
    // Sleeps until new input arrives or 20 ms pass, so that the probe is repeated even when no
    // message comes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
  }
}

// Describes the image from the source's own report, not from the request, then fetches the pixels
// by the chosen transfer. Acknowledging the transfer is left to Scan.
bool TwainApp::TakeImage(const ScanRequest& request, int index, ScannedImage* image) {
  TW_IMAGEINFO info = {};
  if (Call(&source_, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) return Fail("DAT_IMAGEINFO", &source_);
  image->pixelType = info.PixelType;
  image->xDpi = FromFix32(info.XResolution);
  image->yDpi = FromFix32(info.YResolution);
  switch (request.transfer) {
    case Transfer::kNative: {
      TW_HANDLE dib = nullptr;
      if (Call(&source_, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib) != TWRC_XFERDONE) {
        return Fail("native transfer", &source_);
      }
      bool ok = ImageFromDibHandle(static_cast<HGLOBAL>(dib), image);
      // After a native transfer the application owns the DIB. It is freed whether or not it could
      // be read, as the image holds its own copy.
      GlobalFree(static_cast<HGLOBAL>(dib));
      return ok || (error_ = "native transfer gave no image", false);
    }
    case Transfer::kFile: {
      char name[MAX_PATH];
      snprintf(name, sizeof name, request.filePattern.c_str(), index);
      char full[MAX_PATH];
      // The source is given a full path, so the result does not depend on how it would resolve a
      // relative name, and the same path is read back below.
      GetFullPathNameA(name, MAX_PATH, full, nullptr);
      TW_SETUPFILEXFER setup = {};
      lstrcpynA(setup.FileName, full, sizeof setup.FileName);
      setup.Format = TWFF_BMP;
      if (Call(&source_, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup) != TWRC_SUCCESS) {
        return Fail("DAT_SETUPFILEXFER", &source_);
      }
      if (Call(&source_, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr) != TWRC_XFERDONE) {
        return Fail("file transfer", &source_);
      }
      return ImageFromBmpFile(full, image) || (error_ = std::string("unreadable file ") + full, false);
    }
    case Transfer::kMemory:
    case Transfer::kMemoryHandle:
      return TakeMemory(request.transfer == Transfer::kMemoryHandle, image);
  }
  return false;
}

// Collects the image strip by strip in one reused buffer and joins the rows before building the
// DIB. With handles the source receives the unlocked block and locks it itself; otherwise it
// receives a pointer that is locked for the length of the call.
bool TwainApp::TakeMemory(bool handles, ScannedImage* image) {
  TW_IMAGEINFO info = {};
  Call(&source_, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
  TW_SETUPMEMXFER setup = {};
  if (Call(&source_, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) != TWRC_SUCCESS) {
    return Fail("DAT_SETUPMEMXFER", &source_);
  }
  TW_PALETTE8 palette = {};
  // When the source gives no palette, ImageFromRows gets null and fills in a grey ramp instead.
  bool hasPalette = info.PixelType == TWPT_PALETTE &&
                    Call(&source_, DG_IMAGE, DAT_PALETTE8, MSG_GET, &palette) == TWRC_SUCCESS;
  // A source without a preferred size gets a buffer of the largest size it allows.
  DWORD size = setup.Preferred ? setup.Preferred : setup.MaxBufSize;
  HGLOBAL block = GlobalAlloc(GHND, size);
  if (block == nullptr) return error_ = "no memory for the transfer buffer", false;
  std::vector<BYTE> rows;
  int bytesPerRow = 0;
  TW_UINT16 rc;
  do {
    TW_IMAGEMEMXFER xfer = {};
    void* pointer = handles ? nullptr : GlobalLock(block);
    xfer.Memory = {TWMF_APPOWNS | (handles ? TWMF_HANDLE : TWMF_POINTER), size, handles ? block : pointer};
    rc = Call(&source_, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    if (!handles) GlobalUnlock(block);
    // TWRC_SUCCESS means that more strips follow and TWRC_XFERDONE that this was the last one.
    // Both carry data, so the strip is stored before the loop condition is tested.
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
    // The last strip's value is used for the whole image, so all strips must share one row
    // spacing.
    bytesPerRow = static_cast<int>(xfer.BytesPerRow);
    const BYTE* data = static_cast<const BYTE*>(GlobalLock(block));
    rows.insert(rows.end(), data, data + xfer.BytesWritten);
    GlobalUnlock(block);
  } while (rc == TWRC_SUCCESS);
  GlobalFree(block);
  if (rc != TWRC_XFERDONE) return Fail("memory transfer", &source_);
  if (!ImageFromRows(info, rows, bytesPerRow, hasPalette ? &palette : nullptr, image)) {
    return error_ = "memory transfer rows do not form the announced image", false;
  }
  return true;
}

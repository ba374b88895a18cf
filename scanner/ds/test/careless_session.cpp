// The careless-application tests' TWAIN session: the manager's steps of an
// application, with every request to the source left to the test.
#include "scanner/ds/test/careless_session.h"

#include <cstring>

#include "common/clock.h"
#include "common/testing/patience.h"
#include "tools/twainscan/twain_app.h"

namespace {

// Plays a TWAIN application against an installed source: the manager's entry point is looked up
// and opened, the source is found by family and opened, and a scan then runs through settings,
// enable, notice, transfer and unwinding. Requests to the source pass through one forwarding
// method that needs a successful open first. The entry point, both identities, the parent window
// and two open flags are shared by all the steps, and the flags decide what closing has to undo.
constexpr char kManagerName[] = "TWAIN_32.DLL";
constexpr char kFamily[] = "Corvane K940";
constexpr DWORD kNoticeWaitMs = 10000;
constexpr DWORD kPollMs = 20;

}  // namespace

// Copies the bits instead of converting the number. Whole lies in the low 16 bits and Frac in the
// high ones, so 100 becomes 0x00000064 and 0.5 becomes 0x80000000.
TW_UINT32 Fix32Item(double value) {
  const TW_FIX32 f = ToFix32(value);
  TW_UINT32 raw;
  std::memcpy(&raw, &f, sizeof raw);
  return raw;
}

CarelessSession::CarelessSession() { TestAppIdentity(&app_, "careless"); }

CarelessSession::~CarelessSession() { Close(); }

// Undoes Open in reverse: source, manager, window, library. The window outlives MSG_CLOSEDSM,
// which takes it as argument, and the library goes last because entry_ points into it. The flags
// and null checks allow a repeated call or one after a half-finished Open.
void CarelessSession::Close() {
  if (sourceOpen_) {
    BackToOpen();
    entry_(&app_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_);
  }
  if (managerOpen_) entry_(&app_, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent_);
  if (parent_) DestroyWindow(parent_);
  if (manager_) FreeLibrary(manager_);
  sourceOpen_ = managerOpen_ = false;
  parent_ = nullptr;
  manager_ = nullptr;
  entry_ = nullptr;
}

bool CarelessSession::Open(std::string* error) {
  Close();
  manager_ = LoadLibraryA(kManagerName);
  entry_ = manager_ ? reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(manager_, MAKEINTRESOURCEA(1))))
                    : nullptr;
  if (entry_ == nullptr) return *error = "no source manager", false;
  parent_ = CreateWindowA("STATIC", "careless", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  if (entry_(&app_, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent_) != TWRC_SUCCESS) {
    return *error = "MSG_OPENDSM failed", false;
  }
  managerOpen_ = true;
  TW_IDENTITY id = {};
  for (TW_UINT16 rc = entry_(&app_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id); rc == TWRC_SUCCESS;
       rc = entry_(&app_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id)) {
    // Leaving out the terminator makes this a prefix match, so a longer family name beginning with
    // kFamily is also accepted.
    if (strncmp(id.ProductFamily, kFamily, sizeof kFamily - 1) != 0) continue;
    source_ = id;
    source_.Id = 0;
    if (entry_(&app_, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source_) != TWRC_SUCCESS) {
      return *error = "MSG_OPENDS failed", false;
    }
    return sourceOpen_ = true;
  }
  return *error = "no K940 source", false;
}

TW_UINT16 CarelessSession::Call(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  return entry_(&app_, &source_, dg, dat, msg, data);
}

// Reading uses the code up, so call this once per failure, before any other request that could
// replace it.
TW_UINT16 CarelessSession::Condition() {
  TW_STATUS status = {};
  Call(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
  return status.ConditionCode;
}

// Messages are pumped here because the notice arrives as the answer to MSG_PROCESSEVENT. Even a
// timeout of 0 gets one full pass.
bool CarelessSession::WaitForNotice(DWORD timeoutMs) {
  for (DWORD start = ClockNow();;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TW_EVENT event = {&msg, MSG_NULL};
      if (Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT && event.TWMessage == MSG_XFERREADY) {
        return true;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    MSG none = {};
    // An empty message asks for a notice that is already waiting when the queue has nothing to
    // carry it.
    TW_EVENT probe = {&none, MSG_NULL};
    Call(DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &probe);
    if (probe.TWMessage == MSG_XFERREADY) return true;
    if (ClockNow() - start >= timeoutMs) return false;
    // New input ends the wait early; the cap keeps the probe repeating in a quiet queue.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
  }
}

bool CarelessSession::EnableForImage(std::string* error) {
  TW_USERINTERFACE ui = {FALSE, FALSE, parent_};
  if (Call(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui) != TWRC_SUCCESS) {
    return *error = "MSG_ENABLEDS failed, condition " + std::to_string(Condition()), false;
  }
  if (!WaitForNotice(Patient(kNoticeWaitMs))) return *error = "no image-ready notice", false;
  return true;
}

void CarelessSession::BackToOpen() {
  TW_PENDINGXFERS pending = {};
  // A refusal or a zero count ends the loop: with one image pending, the first call answers 0. The
  // limit of four stops a source that keeps reporting more.
  for (int i = 0; i < 4 && Call(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) == TWRC_SUCCESS; ++i) {
    if (pending.Count == 0) break;
  }
  TW_USERINTERFACE ui = {FALSE, FALSE, parent_};
  Call(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
  Condition();  // a refused step's code is not the next request's
}

// conType changes only the label; the memory is always laid out as a TW_ONEVALUE, so a test can
// make the two disagree. The container stays the caller's and is freed whatever the answer.
TW_UINT16 CarelessSession::SetOne(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item, TW_UINT16 conType) {
  HGLOBAL container = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
  auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(container));
  one->ItemType = itemType;
  one->Item = item;
  GlobalUnlock(container);
  TW_CAPABILITY capability = {cap, conType, container};
  const TW_UINT16 rc = Call(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
  GlobalFree(container);
  return rc;
}

bool CarelessSession::Layout(TW_IMAGELAYOUT* layout) {
  *layout = {};
  return Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, layout) == TWRC_SUCCESS;
}

bool CarelessSession::ScanNative(double dpi, const double frame[4], ScannedImage* image, TW_IMAGELAYOUT* layout,
                                 std::string* error) {
  const struct {
    TW_UINT16 cap, type;
    TW_UINT32 item;
  } settings[] = {
      {ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE}, {ICAP_PIXELTYPE, TWTY_UINT16, TWPT_RGB},
      {ICAP_XRESOLUTION, TWTY_FIX32, Fix32Item(dpi)}, {ICAP_YRESOLUTION, TWTY_FIX32, Fix32Item(dpi)},
      {ICAP_HIGHLIGHT, TWTY_FIX32, Fix32Item(255)}, {ICAP_SHADOW, TWTY_FIX32, Fix32Item(0)},
      {ICAP_GAMMA, TWTY_FIX32, Fix32Item(1)},
  };
  for (const auto& s : settings) {
    const TW_UINT16 rc = SetOne(s.cap, s.type, s.item);
    // TWRC_CHECKSTATUS means the source took an adjusted value, so the resolution is later read
    // back from the image info.
    if (rc != TWRC_SUCCESS && rc != TWRC_CHECKSTATUS) {
      return *error = "capability " + std::to_string(s.cap) + " refused, condition " + std::to_string(Condition()), false;
    }
  }
  TW_IMAGELAYOUT wanted = {};
  wanted.Frame = TW_FRAME{{}, {}, {}, {}};
  TW_FIX32* edges[4] = {&wanted.Frame.Left, &wanted.Frame.Top, &wanted.Frame.Right, &wanted.Frame.Bottom};
  for (int i = 0; i < 4; ++i) {
    const TW_UINT32 raw = Fix32Item(frame[i]);
    std::memcpy(edges[i], &raw, sizeof raw);
  }
  // Stricter than the capabilities: a clamped frame, answered with TWRC_CHECKSTATUS, also ends the
  // scan.
  if (Call(DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &wanted) != TWRC_SUCCESS) {
    return *error = "frame refused, condition " + std::to_string(Condition()), false;
  }
  if (!EnableForImage(error)) return false;
  Layout(layout);
  TW_IMAGEINFO info = {};
  if (Call(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) {
    *error = "DAT_IMAGEINFO failed, condition " + std::to_string(Condition());
    // Comes after the error text, because BackToOpen uses up the condition code.
    BackToOpen();
    return false;
  }
  image->pixelType = info.PixelType;
  image->xDpi = FromFix32(info.XResolution);
  image->yDpi = FromFix32(info.YResolution);
  TW_HANDLE dib = nullptr;
  const TW_UINT16 rc = Call(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &dib);
  bool ok = rc == TWRC_XFERDONE && ImageFromDibHandle(static_cast<HGLOBAL>(dib), image);
  // After TWRC_XFERDONE the handle belongs to the application, so it is freed even if decoding
  // failed.
  if (rc == TWRC_XFERDONE) GlobalFree(static_cast<HGLOBAL>(dib));
  // DamagedScanEnding matches the end of this text, for example "rc 3, condition 0" for a cancel,
  // so nothing may follow the condition.
  if (!ok) *error = "native transfer: rc " + std::to_string(rc) + ", condition " + std::to_string(Condition());
  BackToOpen();
  return ok;
}

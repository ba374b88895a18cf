// The TWAIN acquisition: the session's calls into the source manager, the
// scan mode's capabilities, the page cycle, event handling and the memory
// transfer into a packed bitmap.
#include "utility/services/twain_session.h"

#include <cmath>
#include <cstring>
#include <string>

#include "common/clock.h"
#include "utility/services/app_hooks.h"
#include "utility/services/imaging_ops.h"
#include "utility/services/registry_store.h"
#include "utility/services/trace.h"

namespace utility {

namespace {

constexpr char kManagerFile[] = "TWAIN_32.DLL";
// Only the first 12 characters of the family name are compared, just the length of "Corvane K940";
// a longer resource text is cut to that.
constexpr size_t kFamilyPrefix = 12;
// Room for the largest palette whatever the depth; a page with fewer colours starts its rows
// earlier and leaves the difference as spare room behind them.
constexpr DWORD kHeaderAndPalette = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);  // 1064
constexpr unsigned long long kLargestPage = 0x40000000ull;  // 1 GB
constexpr TW_UINT16 kDontCare16 = 0xFFFF;
constexpr TW_UINT32 kDontCare32 = 0xFFFFFFFF;

struct ModeRow {
  TW_UINT16 pixelType;
  float dpi;
  bool colourTones;  // highlight, shadow, gamma; else brightness
  bool memory;
};

// A mode outside 0 to 5 falls back to black and white at 200 dpi, so the table is never indexed
// out of range.
ModeRow ModeOf(int mode) {
  static const ModeRow rows[] = {
      {TWPT_BW, 150, false, false},  {TWPT_BW, 300, false, false},  {TWPT_GRAY, 300, false, false},
      {TWPT_RGB, 75, true, false},   {TWPT_RGB, 150, true, true},   {TWPT_RGB, 300, true, true},
  };
  if (mode >= 0 && mode < 6) return rows[mode];
  return {TWPT_BW, 200, false, false};
}

// One row per contrast step, 0 to 4. SendParameters sends either the brightness or the other
// three, depending on the mode.
struct ToneRow {
  float brightness, highlight, shadow, gamma;
};
const ToneRow kTones[] = {
    {0, 255, 100, 1.5f}, {250, 255, 50, 1.5f}, {500, 255, 0, 1.5f}, {750, 200, 0, 1.5f}, {1000, 150, 0, 1.5f},
};

// Bitmap rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) /
// 32 = 8 words, so 32 bytes for 30 bytes of pixels.
int RowBytes(int width, int bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

}  // namespace

// This identity goes along as the origin of each call. It is passed by address and not as a
// constant because the source manager writes the application's id into it on opening.
CTwainSession::CTwainSession(HWND parent) : parent_(parent) {
  app_.Version.MajorNum = 1;
  app_.Version.MinorNum = 0;
  app_.Version.Language = TWLG_USA;
  app_.Version.Country = TWCY_USA;
  lstrcpynA(app_.Version.Info, "QB310", sizeof app_.Version.Info);
  app_.ProtocolMajor = 1;
  app_.ProtocolMinor = 6;
  app_.SupportedGroups = DG_CONTROL | DG_IMAGE;
  lstrcpynA(app_.Manufacturer, "Corvane", sizeof app_.Manufacturer);
  lstrcpynA(app_.ProductFamily, "Peripherals", sizeof app_.ProductFamily);
  lstrcpynA(app_.ProductName, "QB310", sizeof app_.ProductName);
}

// Undoes the session from the inside out: source disabled, source closed, manager closed, and the
// library freed last, because entry_ points into it. This also cleans up when Acquire left early
// on a quit message.
CTwainSession::~CTwainSession() {
  if (enabled_) DisableSource();
  if (sourceOpen_) CloseSource();
  for (HGLOBAL answer : answers_) GlobalFree(answer);
  answers_.clear();
  if (managerOpen_) CloseSourceManager();
  if (manager_) FreeLibrary(manager_);
}

// A null dest addresses the source manager itself, otherwise the source. Until the library's entry
// point was found, the answer is a plain failure, so callers need no check of their own.
TW_UINT16 CTwainSession::Call(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  if (!entry_) return TWRC_FAILURE;
  return entry_(&app_, dest, dg, dat, msg, data);
}

// Rounds to the nearest 1/65536 and splits the 32 bits. 1.5 gives 98304, so Whole 1 and Frac
// 32768; -0.25 gives -16384, so Whole -1 and Frac 49152, since the fraction always counts upwards
// from Whole.
TW_FIX32 CTwainSession::FloatToFix32(float value) {
  auto whole = static_cast<TW_INT32>(std::floor(value * 65536.0 + 0.5));
  TW_FIX32 fix;
  fix.Whole = static_cast<TW_INT16>(whole >> 16);
  fix.Frac = static_cast<TW_UINT16>(whole & 0xFFFF);
  return fix;
}

float CTwainSession::Fix32ToFloat(TW_FIX32 value) { return static_cast<float>(value.Whole + value.Frac / 65536.0); }

// The library and its entry point are kept once found, so opening again after CloseSourceManager
// repeats only the MSG_OPENDSM call.
bool CTwainSession::OpenSourceManager() {
  if (managerOpen_) return true;
  if (!manager_) manager_ = LoadLibraryA(kManagerFile);
  // The entry point is fetched by its ordinal, 1, not by name.
  if (manager_ && !entry_) {
    entry_ = reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(manager_, MAKEINTRESOURCEA(1))));
  }
  HWND parent = parent_;
  managerOpen_ = entry_ && Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent) == TWRC_SUCCESS;
  if (!managerOpen_) Trace("TWAIN: the source manager did not open");
  return managerOpen_;
}

void CTwainSession::CloseSourceManager() {
  if (!managerOpen_) return;
  HWND parent = parent_;
  Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent);
  managerOpen_ = false;
}

// Only stores the values; they reach the source at the next SendParameters. Acquire's own mode
// argument does not replace mode_: it chooses just the kind of transfer.
void CTwainSession::SetParameters(int mode, int scaleKind, int contrast, float scale, bool trim) {
  mode_ = mode;
  scaleKind_ = scaleKind;
  contrast_ = contrast;
  scale_ = scale;
  trim_ = trim;
}

TW_UINT16 CTwainSession::OpenSource() {
  if (sourceOpen_) return TWRC_SUCCESS;
  std::string family = ResourceText(kIdsSourceFamily, "Corvane K940").substr(0, kFamilyPrefix);
  TW_IDENTITY found = {};
  TW_UINT16 rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &found);
  // Walks the installed sources until one's product family begins with the wanted text. When the
  // list runs out, the manager's last code is returned and source_ stays as it was.
  while (rc == TWRC_SUCCESS && std::strncmp(found.ProductFamily, family.c_str(), family.size()) != 0) {
    rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &found);
  }
  if (rc != TWRC_SUCCESS) return rc;
  source_ = found;
  rc = Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source_);
  sourceOpen_ = rc == TWRC_SUCCESS;
  return rc;
}

void CTwainSession::CloseSource() {
  if (!sourceOpen_) return;
  Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_);
  sourceOpen_ = false;
}

// The container belongs to this side: it is allocated here, unlocked before the source gets it,
// and freed after the call whatever the source answered.
TW_UINT16 CTwainSession::SetCapability(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value) {
  TW_CAPABILITY capability = {cap, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
  if (!capability.hContainer) return TWRC_FAILURE;
  auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(capability.hContainer));
  one->ItemType = type;
  one->Item = value;
  GlobalUnlock(capability.hContainer);
  TW_UINT16 rc = Call(&source_, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
  GlobalFree(capability.hContainer);
  return rc;
}

TW_UINT16 CTwainSession::SetFix32(TW_UINT16 cap, float value) {
  TW_FIX32 fix = FloatToFix32(value);
  TW_UINT32 item = 0;
  // The item carries the two halves as they lie in memory, not a converted number: 1.5 has Whole 1
  // in the low word and Frac 0x8000 in the high one, so the item is 0x80000001.
  std::memcpy(&item, &fix, sizeof fix);
  return SetCapability(cap, TWTY_FIX32, item);
}

// On failure *value is left untouched, so callers preset it with the value that shall hold when
// the source gives no usable answer.
bool CTwainSession::GetCapability(TW_UINT16 cap, TW_UINT16 msg, TW_UINT32* value) {
  TW_CAPABILITY capability = {cap, 0, nullptr};
  if (Call(&source_, DG_CONTROL, DAT_CAPABILITY, msg, &capability) != TWRC_SUCCESS || !capability.hContainer) {
    return false;
  }
  // The source allocated this container, but the application has to free it. It is noted before
  // the checks, so a refused answer is freed too, at the end of Acquire or in the destructor.
  answers_.push_back(capability.hContainer);
  auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(capability.hContainer));
  bool ok = one && capability.ConType == TWON_ONEVALUE && GlobalSize(capability.hContainer) >= sizeof(TW_ONEVALUE);
  if (ok) *value = one->Item;
  if (one) GlobalUnlock(capability.hContainer);
  return ok;
}

// The status itself is not used; fetching it clears the condition code that the failed call left
// in the source.
void CTwainSession::ReadStatus() {
  TW_STATUS status = {};
  Call(&source_, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
}

// Must run while the source is open but not yet enabled, the state in which TWAIN lets
// capabilities be set. A refused setting does not stop the acquisition.
void CTwainSession::SendParameters() {
  ModeRow row = ModeOf(mode_);
  // The pages come from the feeder: a page is only taken while the feeder
  // holds paper, so a source left on its glass would scan the glass again
  // and again while the stack stays where it is. A source without a feeder
  // refuses this, which changes nothing.
  SetCapability(CAP_FEEDERENABLED, TWTY_BOOL, TRUE);
  // The default flavour matters only for black and white; TransferMemory falls back on it when the
  // source does not tell its current one.
  if (SetCapability(ICAP_PIXELTYPE, TWTY_UINT16, row.pixelType) == TWRC_SUCCESS && row.pixelType == TWPT_BW) {
    TW_UINT32 flavour = 0;
    if (GetCapability(ICAP_PIXELFLAVOR, MSG_GETDEFAULT, &flavour)) pixelFlavour_ = static_cast<TW_UINT16>(flavour);
  }
  TW_IMAGELAYOUT layout = {};
  layout.Frame.Left = FloatToFix32(0);
  layout.Frame.Top = FloatToFix32(0);
  layout.Frame.Right = FloatToFix32(pageWidth_);
  layout.Frame.Bottom = FloatToFix32(trim_ ? pageHeight_ : 11.0f);
  layout.DocumentNumber = layout.PageNumber = layout.FrameNumber = 1;
  if (Call(&source_, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout) != TWRC_SUCCESS) ReadStatus();
  SetFix32(ICAP_XRESOLUTION, row.dpi);
  SetFix32(ICAP_YRESOLUTION, row.dpi);
  if (contrast_ < 0 || contrast_ > 4) return;  // no tone capability
  const ToneRow& tone = kTones[contrast_];
  // Mode 4 with contrast 1 sends highlight 255, shadow 50 and gamma 1.5; mode 1 with contrast 1
  // sends brightness 250. Mode 6, which has no row in ModeOf, still gets a brightness, higher
  // modes get none.
  if (row.colourTones && mode_ >= 3 && mode_ <= 5) {
    SetFix32(ICAP_HIGHLIGHT, tone.highlight);
    SetFix32(ICAP_SHADOW, tone.shadow);
    SetFix32(ICAP_GAMMA, tone.gamma);
  } else if (mode_ >= 0 && mode_ <= 6 && !row.colourTones) {
    SetFix32(ICAP_BRIGHTNESS, tone.brightness);
  }
}

// Brings the session up in the order TWAIN demands: manager, source, parameters, enabling. On
// failure the manager may stay open, for Acquire or the destructor to close.
bool CTwainSession::EnableSource() {
  enabled_ = false;
  if (!managerOpen_ && !OpenSourceManager()) return false;
  if (OpenSource() != TWRC_SUCCESS) return false;
  SendParameters();
  // The source shows no dialog of its own. The structure is a member because DisableSource passes
  // the same one again.
  ui_ = TW_USERINTERFACE{FALSE, FALSE, parent_};
  if (Call(&source_, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui_) != TWRC_SUCCESS) {
    // A source that did not enable never announces an image: waiting for
    // one would never end.
    ReadStatus();
    CloseSource();
    return false;
  }
  enabled_ = true;
  return true;
}

TW_UINT16 CTwainSession::DisableSource() {
  TW_UINT16 rc = Call(&source_, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui_);
  enabled_ = false;
  return rc;
}

CTwainSession::Pump CTwainSession::ProcessMessages() {
  MSG message;
  // The message is only looked at, not removed, so that the source can see it first and one that
  // is not the source's is still in the queue for PumpMessage.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    TW_EVENT event = {&message, MSG_NULL};
    if (Call(&source_, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) == TWRC_DSEVENT) {
      // The source's message: taken from the queue, not dispatched.
      MSG taken;
      PeekMessageA(&taken, message.hwnd, message.message, message.message, PM_REMOVE);
      if (event.TWMessage == MSG_XFERREADY) transferReady_ = true;
      if (event.TWMessage == MSG_CLOSEDSREQ) closeRequested_ = true;
      // Returns as soon as a notice came: going on could drain the queue and end in WaitMessage,
      // asleep although the page is ready.
      if (transferReady_ || closeRequested_) return Pump::kGoOn;
      continue;
    }
    // A false result means quitting. The quit is posted again so that the message loop outside
    // this one sees it as well.
    if (!Hooks().PumpMessage()) {
      Hooks().PostQuitMessage(0);
      return Pump::kQuitting;
    }
  }
  for (LONG count = 0; Hooks().OnIdle(count); ++count) {
  }
  // Nothing waits and the application is idle: sleep until a message comes
  // (the source's notice wakes the parent window) instead of spinning.
  WaitMessage();
  return Pump::kGoOn;
}

// A TWAIN boolean is 16 bits wide, so only the low word counts. A source that does not answer is
// taken as empty, which ends Acquire's loop.
bool CTwainSession::IsFeederLoaded() {
  TW_UINT32 loaded = 0;
  return GetCapability(CAP_FEEDERLOADED, MSG_GET, &loaded) && (loaded & 0xFFFF) != 0;
}

// Has to follow a transfer, failed ones included, before the source can be disabled. The number of
// pending images is not used; Acquire goes by the feeder instead.
TW_UINT16 CTwainSession::EndTransfer() {
  TW_PENDINGXFERS pending = {};
  return Call(&source_, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
}

// The source allocates the bitmap and hands it over. The handle is passed on only with
// TWRC_XFERDONE, so a cancelled or failed transfer gives null.
TW_UINT16 CTwainSession::NativeTransfer(HGLOBAL* bitmap) {
  TW_HANDLE handle = nullptr;
  TW_UINT16 rc = Call(&source_, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle);
  *bitmap = rc == TWRC_XFERDONE ? static_cast<HGLOBAL>(handle) : nullptr;
  EndTransfer();
  return rc;
}

// Builds the bitmap from the source's buffers in one block: header, palette, rows. The caller gets
// the block only with TWRC_XFERDONE; on the other ways out it is freed, *bitmap is null and the
// transfer has been ended.
TW_UINT16 CTwainSession::TransferMemory(HGLOBAL* bitmap) {
  *bitmap = nullptr;
  TW_IMAGEINFO info = {};
  TW_SETUPMEMXFER setup = {};
  if (Call(&source_, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS ||
      Call(&source_, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) != TWRC_SUCCESS) {
    EndTransfer();
    return TWRC_FAILURE;
  }
  // The source's sizes decide the block: refuse what cannot be a page.
  int bits = info.BitsPerPixel;
  bool knownDepth = bits == 1 || bits == 4 || bits == 8 || bits == 24;
  // Computed in 64 bits: 65535 x 65535 pixels of 24 bits would overflow 32 bits and slip under the
  // size limit.
  unsigned long long row = info.ImageWidth > 0 ? RowBytes(info.ImageWidth, bits > 0 ? bits : 1) : 0;
  unsigned long long image = info.ImageLength > 0 ? row * static_cast<unsigned long long>(info.ImageLength) : 0;
  unsigned long long buffer = setup.Preferred;
  if (!knownDepth || info.ImageWidth <= 0 || info.ImageLength <= 0 || info.ImageWidth > 65535 ||
      info.ImageLength > 65535 || buffer == 0 || image > kLargestPage || buffer > kLargestPage) {
    Trace("TWAIN: refused image %ld x %ld, %d bits, buffer %lu", static_cast<long>(info.ImageWidth),
          static_cast<long>(info.ImageLength), bits, static_cast<unsigned long>(setup.Preferred));
    EndTransfer();
    return TWRC_FAILURE;
  }
  // Rounds up to whole buffers, always beyond the image: 100000 bytes with buffers of 32768 give 4
  // x 32768 = 131072. The source can so be offered its preferred size for the last piece too.
  unsigned long long rounded = buffer * (image / buffer + 1);
  HGLOBAL block = GlobalAlloc(GHND, static_cast<SIZE_T>(kHeaderAndPalette + rounded));
  auto* header = block ? static_cast<BITMAPINFOHEADER*>(GlobalLock(block)) : nullptr;
  if (!header) {
    // The source is left transferring unless the transfer is ended.
    if (block) GlobalFree(block);
    EndTransfer();
    return TWRC_FAILURE;
  }
  int colours = bits <= 8 ? 1 << bits : 0;
  header->biSize = sizeof *header;
  header->biWidth = info.ImageWidth;
  header->biHeight = info.ImageLength;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bits);
  header->biCompression = BI_RGB;
  header->biSizeImage = static_cast<DWORD>(rounded);
  header->biClrUsed = colours;
  // The preset matches neither unit, so without an answer the resolution is written as 0, not as a
  // wrong figure.
  TW_UINT32 units = 0xFFFF;
  GetCapability(ICAP_UNITS, MSG_GETCURRENT, &units);
  double dpi = Fix32ToFloat(info.XResolution);
  LONG perMetre = (units & 0xFFFF) == TWUN_INCHES        ? static_cast<LONG>(dpi * 0.3937 * 100)
                  : (units & 0xFFFF) == TWUN_CENTIMETERS ? static_cast<LONG>(dpi * 100)
                                                         : 0;
  header->biXPelsPerMeter = header->biYPelsPerMeter = perMetre;

  auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
  // Spreads the levels evenly from black to white: 16 colours go in steps of 17, 256 in steps of
  // 1. With count 0, at 24 bits, the loop does not run and nothing is divided.
  auto grey = [&](int count) {
    for (int i = 0; i < count; ++i) {
      BYTE level = static_cast<BYTE>(i * 255 / (count - 1));
      table[i] = RGBQUAD{level, level, level, 0};
    }
  };
  if (info.PixelType == TWPT_BW) {
    TW_UINT32 flavour = pixelFlavour_;
    GetCapability(ICAP_PIXELFLAVOR, MSG_GETCURRENT, &flavour);
    // Chocolate means that a 0 bit is black; otherwise 0 is white. The palette expresses this, so
    // the pixels need no inverting.
    BYTE first = (flavour & 0xFFFF) == TWPF_CHOCOLATE ? 0 : 255;
    table[0] = RGBQUAD{first, first, first, 0};
    table[1] = RGBQUAD{BYTE(255 - first), BYTE(255 - first), BYTE(255 - first), 0};
  } else if (info.PixelType == TWPT_GRAY) {
    grey(colours);
  } else if (colours) {
    TW_PALETTE8 palette = {};
    if (Call(&source_, DG_IMAGE, DAT_PALETTE8, MSG_GET, &palette) == TWRC_SUCCESS && palette.NumColors <= 256) {
      for (int i = 0; i < palette.NumColors && i < colours; ++i) {
        table[i] = RGBQUAD{palette.Colors[i].Channel3, palette.Colors[i].Channel2, palette.Colors[i].Channel1, 0};
      }
    } else {
      grey(colours);
    }
  }

  // The rows follow the colours in use, not the full palette: at 1 bit they start at 40 + 2 x 4 =
  // 48, which leaves 1064 - 48 = 1016 bytes more than rounded.
  BYTE* rows = reinterpret_cast<BYTE*>(table + colours);
  unsigned long long space = kHeaderAndPalette + rounded - sizeof *header - colours * sizeof(RGBQUAD);
  unsigned long long written = 0;
  TW_UINT16 rc = TWRC_SUCCESS;
  while (rc == TWRC_SUCCESS) {
    // Each buffer is bounded by the room left in the block, and the page
    // takes no more than the rows the source announced.
    unsigned long long room = space - written;
    // The last buffer has to come with TWRC_XFERDONE. A source that still reports TWRC_SUCCESS
    // with the page full is stopped here as failed.
    if (room == 0 || written >= image) {
      rc = TWRC_FAILURE;
      break;
    }
    TW_IMAGEMEMXFER xfer = {};
    xfer.Compression = kDontCare16;
    xfer.BytesPerRow = xfer.Columns = xfer.Rows = xfer.XOffset = xfer.YOffset = xfer.BytesWritten = kDontCare32;
    // The source writes straight into the block, which therefore stays locked until the loop is
    // over.
    xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
    xfer.Memory.Length = static_cast<TW_UINT32>(room < buffer ? room : buffer);
    xfer.Memory.TheMem = rows + written;
    rc = Call(&source_, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
    // The count comes from the source; one above the length it was offered would carry the next
    // write position past the room left.
    if (xfer.BytesWritten > xfer.Memory.Length) {
      rc = TWRC_FAILURE;
      break;
    }
    written += xfer.BytesWritten;
    if (written > image) rc = TWRC_FAILURE;
  }
  if (rc != TWRC_XFERDONE) {
    Trace("TWAIN: memory transfer ended with %u after %llu of %llu bytes", rc, written, image);
    GlobalUnlock(block);
    GlobalFree(block);
    EndTransfer();
    return rc == TWRC_SUCCESS ? TWRC_FAILURE : rc;
  }
  // The rows came top first; the bitmap keeps them bottom first, and its
  // colour pixels blue first.
  int height = info.ImageLength;
  std::string swap(static_cast<size_t>(row), '\0');
  // Swaps rows in place from both ends; with 5 rows, 0 and 4, then 1 and 3 change places and row 2
  // stays.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    BYTE* a = rows + top * row;
    BYTE* b = rows + bottom * row;
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
  if (bits == 24) {
    for (int y = 0; y < height; ++y) {
      BYTE* p = rows + y * row;
      for (int x = 0; x < info.ImageWidth; ++x) std::swap(p[3 * x], p[3 * x + 2]);
    }
  }
  GlobalUnlock(block);
  EndTransfer();
  *bitmap = block;
  return TWRC_XFERDONE;
}

// Cuts away what lies above the first content row. When a step fails or nothing is to be cut, the
// page stays as it was; the old block is freed only once the new one exists.
void CTwainSession::TrimPage(HGLOBAL* bitmap) {
  KitBitmap kit;
  if (!*bitmap || !PageToKitBitmap(*bitmap, kit)) return;
  int top = ContentTop(kit, kTrimThreshold);
  int height = kit.get()->Height - top;
  if (top <= 0 || height <= 0 || !CropKitBitmap(kit, 0, top, kit.get()->Width, height)) return;
  HGLOBAL trimmed = KitBitmapToPage(kit);
  if (!trimmed) return;
  GlobalFree(*bitmap);
  *bitmap = trimmed;
}

// Takes pages one by one, opening, enabling and closing the source for each. *count comes in as
// the number wanted and goes out as the number got; *handles receives a zeroed array of
// kMaxAcquiredPages slots, which the session does not free. At least one attempt is made, even
// when none is wanted.
TW_UINT16 CTwainSession::Acquire(HGLOBAL* handles, int* count, int mode) {
  int wanted = *count < kMaxAcquiredPages ? *count : kMaxAcquiredPages;
  *count = 0;
  *handles = GlobalAlloc(GPTR, kMaxAcquiredPages * sizeof(HGLOBAL));
  if (!*handles) return TWRC_FAILURE;
  auto* slots = static_cast<HGLOBAL*>(*handles);
  int pages = 0;
  TW_UINT16 result = TWRC_SUCCESS;
  TW_UINT16 last = TWRC_XFERDONE;
  bool loaded = false;
  do {
    if (!EnableSource()) {
      result = TWRC_FAILURE;
      loaded = false;
    } else {
      transferReady_ = closeRequested_ = false;
      while (!transferReady_ && !closeRequested_) {
        // On quitting, the pages so far are reported and the source is left enabled; the
        // destructor closes it.
        if (ProcessMessages() == Pump::kQuitting) {
          *count = pages;
          return TWRC_SUCCESS;
        }
      }
      if (closeRequested_) {
        // The source asked to be closed: no page, the acquisition ends.
        DisableSource();
        CloseSource();
        result = TWRC_FAILURE;
        break;
      }
      if (IsFeederLoaded()) {
        HGLOBAL page = nullptr;
        bool memory = mode == 4 || mode == 5;
        // A failed transfer of either kind counts no page and ends the
        // loop: counted, the caller would get a page without a bitmap (and
        // name a file that is never written); not counted but looped on, a
        // source that keeps failing with paper in its feeder would be
        // asked again without end.
        last = memory ? TransferMemory(&page) : NativeTransfer(&page);
        if (page) {
          if (trim_) TrimPage(&page);
          slots[pages++] = page;
        }
      }
      // Asked while the source is still open, since the answer decides on another round.
      loaded = IsFeederLoaded();
      // The result is that of disabling the source, so a failed transfer shows in the page count
      // and not here.
      result = DisableSource();
      CloseSource();
    }
    ClockSleep(kPagePauseMs);
  } while (loaded && pages < wanted && last == TWRC_XFERDONE);
  for (HGLOBAL answer : answers_) GlobalFree(answer);
  answers_.clear();
  CloseSourceManager();
  *count = pages;
  return result;
}

}  // namespace utility

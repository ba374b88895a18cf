// A TWAIN data source for the settings utility's acquisition tests, built
// twice: K940TestSource.ds (family "Corvane K940 Test") and OtherSource.ds
// (family "Other Scanner"). source.ini in the folder K940_TWAIN_TEST_DIR
// names sets its pages and picture ([source] Pages, Width, Height,
// WhiteRows, Buffer, Fault = none / closereq / extrarows, NotifyAfter = the
// milliseconds between enabling and the notice, from a timer of the
// application's thread, 0 at once; [state] Taken, the pages already taken
// from the feeder); every request it
// gets and every value set goes to source.log there. Pixels below the white
// top rows are a function of (x, y) and, in red, of the page's place in the
// feeder. Never shipped.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/twain/twain_types.h"
#include "platform/twain/testing/source_kit.h"

#ifndef K940_TEST_SOURCE_FAMILY
// Both names hang on the family's test alone, so a build that defines its own family must define
// its own name as well.
#define K940_TEST_SOURCE_FAMILY "Corvane K940 Test"
#define K940_TEST_SOURCE_NAME "K940 Test Source"
#endif

namespace {

// Copies of the two identities taken at opening; a notice sent later, even from a timer, needs
// them when the caller's pointers are no longer at hand.
TW_IDENTITY g_app = {};
TW_IDENTITY g_self = {};

struct Settings {
  int pages = 1;
  int width = 16;
  int height = 12;
  int whiteRows = 0;
  int buffer = 1024;
  int notifyAfter = 0;
  std::string fault = "none";
};

// The state of one opening. It is replaced as a whole when the source is opened, which also
// forgets the capabilities set before; enabling resets only nextRow and transferred.
struct Scan {
  Settings settings;
  int pagesLeft = 0;
  int pixelType = TWPT_BW;
  double resolution = 100;
  int nextRow = 0;
  // Set once image data has been handed over; ending a transfer takes a page from the feeder only
  // when this is true.
  bool transferred = false;
  int page = 0;  // pages taken from the feeder before this one
} g_scan;

std::string TestFolder() {
  char folder[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableA("K940_TWAIN_TEST_DIR", folder, MAX_PATH);
  // The call returns 0 for an unset variable and the needed size for one too long; both cases fall
  // back to the current folder.
  return n > 0 && n < MAX_PATH ? std::string(folder) : std::string(".");
}

void Log(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // Opened and closed for each line, so the test can read or delete the log between requests.
  // Longer lines are cut to the buffer.
  FILE* f = fopen((TestFolder() + "\\source.log").c_str(), "a");
  if (f) {
    fprintf(f, "%s: %s\n", K940_TEST_SOURCE_NAME, line);
    fclose(f);
  }
}

Settings ReadSettings() {
  std::string ini = TestFolder() + "\\source.ini";
  Settings s;
  s.pages = GetPrivateProfileIntA("source", "Pages", s.pages, ini.c_str());
  s.width = GetPrivateProfileIntA("source", "Width", s.width, ini.c_str());
  s.height = GetPrivateProfileIntA("source", "Height", s.height, ini.c_str());
  s.whiteRows = GetPrivateProfileIntA("source", "WhiteRows", s.whiteRows, ini.c_str());
  s.buffer = GetPrivateProfileIntA("source", "Buffer", s.buffer, ini.c_str());
  s.notifyAfter = GetPrivateProfileIntA("source", "NotifyAfter", s.notifyAfter, ini.c_str());
  char fault[32] = {};
  GetPrivateProfileStringA("source", "Fault", "none", fault, sizeof fault, ini.c_str());
  s.fault = fault;
  return s;
}

// The fraction is always added, also below zero: Whole -2 with Frac 32768 is -1.5. Whole 8 with
// Frac 26214 is just under 8.4 and is logged as 8.4 after rounding to four digits.
double FromFix32(const TW_FIX32& f) { return f.Whole + f.Frac / 65536.0; }

int BitsPerPixel() { return g_scan.pixelType == TWPT_RGB ? 24 : g_scan.pixelType == TWPT_GRAY ? 8 : 1; }
// Depends on the pixel type set last: 5 pixels take 16 bytes in RGB, padding included. NativeImage
// and MemoryStrip both step by it, so their rows match what FillRow clears.
int Stride() { return sourcekit::DibStride(g_scan.settings.width, BitsPerPixel()); }
// With extrarows a 12-row picture delivers 18 rows, while the image info goes on announcing 12.
int TotalRows() { return g_scan.settings.height + (g_scan.settings.fault == "extrarows" ? 6 : 0); }

// Red, green, blue of (x, y); white above the content.
void Pixel(int x, int y, BYTE* rgb) {
  if (y < g_scan.settings.whiteRows) {
    rgb[0] = rgb[1] = rgb[2] = 255;
    return;
  }
  // The cast wraps at 256: x = 20 on the third page gives 180 + 100 = 280, stored as 24.
  rgb[0] = static_cast<BYTE>(x * 9 + g_scan.page * 50);  // each page of a stack its own red
  rgb[1] = static_cast<BYTE>(y * 7);
  rgb[2] = static_cast<BYTE>((x + y) * 3);
}

// Row `y` in the transfer's form: RGB in red, green, blue order; grey;
// 1 bit with 1 = white (chocolate flavour: 0 is black).
void FillRow(BYTE* out, int y) {
  // The 1-bit branch only sets white bits, so black has to be there already; this also zeroes the
  // padding at the row's end.
  std::memset(out, 0, Stride());
  for (int x = 0; x < g_scan.settings.width; ++x) {
    BYTE rgb[3];
    Pixel(x, y, rgb);
    // The weights add up to 1000, so white stays exactly 255.
    int grey = (rgb[0] * 299 + rgb[1] * 587 + rgb[2] * 114) / 1000;
    if (g_scan.pixelType == TWPT_RGB) {
      std::memcpy(out + 3 * x, rgb, 3);
    } else if (g_scan.pixelType == TWPT_GRAY) {
      out[x] = static_cast<BYTE>(grey);
    } else if (grey >= 128) {
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the second byte.
      out[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  }
}

TW_UINT16 Notify(TW_UINT16 msg) {
  Log("notify %04x", msg);
  return sourcekit::NotifyManager(&g_self, &g_app, msg);
}

// The notice of a late source: its timer fires on the application's thread
// while the application waits in its own loop.
TW_UINT16 g_lateNotice = MSG_NULL;

void CALLBACK LateNotice(HWND, UINT, UINT_PTR timer, DWORD) {
  // A timer set with SetTimer repeats until it is killed, and the notice must go out once.
  KillTimer(nullptr, timer);
  Notify(g_lateNotice);
}

// Answers with a container of its own, left unlocked in the capability; the application that asked
// frees it, as TWAIN has it.
TW_UINT16 OneValue(TW_CAPABILITY* cap, TW_UINT16 type, TW_UINT32 value) {
  cap->ConType = TWON_ONEVALUE;
  cap->hContainer = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
  auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
  one->ItemType = type;
  one->Item = value;
  GlobalUnlock(cap->hContainer);
  return TWRC_SUCCESS;
}

TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY* cap) {
  if (msg == MSG_SET) {
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
    if (!one || cap->ConType != TWON_ONEVALUE) {
      Log("set cap %04x: not a single value", cap->Cap);
      return TWRC_FAILURE;
    }
    TW_FIX32 fix;
    // Item is a plain 32-bit field that holds a fixed-point value as its raw bits, so they are
    // copied, not converted. The result is used only if the type says TWTY_FIX32.
    std::memcpy(&fix, &one->Item, sizeof fix);
    if (one->ItemType == TWTY_FIX32) {
      Log("set cap %04x fix32 %.4g", cap->Cap, FromFix32(fix));
      // Only the horizontal resolution is kept; the image info reports it for both directions.
      if (cap->Cap == ICAP_XRESOLUTION) g_scan.resolution = FromFix32(fix);
    } else {
      // Booleans and 16-bit numbers sit in the low half of Item, so the upper half is masked off.
      Log("set cap %04x type %u %lu", cap->Cap, one->ItemType, static_cast<unsigned long>(one->Item & 0xFFFF));
      if (cap->Cap == ICAP_PIXELTYPE) g_scan.pixelType = one->Item & 0xFFFF;
    }
    GlobalUnlock(cap->hContainer);
    return TWRC_SUCCESS;
  }
  // Any message but MSG_SET is answered with the present value. Setting accepts every capability,
  // even ones the source does nothing with, whereas asking succeeds only for those below.
  Log("get cap %04x msg %04x", cap->Cap, msg);
  switch (cap->Cap) {
    case CAP_FEEDERLOADED:
      return OneValue(cap, TWTY_BOOL, g_scan.pagesLeft > 0);
    case ICAP_PIXELFLAVOR:
      // Has to agree with FillRow, where a 0 bit is black.
      return OneValue(cap, TWTY_UINT16, TWPF_CHOCOLATE);
    case ICAP_UNITS:
      return OneValue(cap, TWTY_UINT16, TWUN_INCHES);
    default:
      return TWRC_FAILURE;
  }
}

HGLOBAL NativeImage() {
  int rows = g_scan.settings.height;
  // Two colours for 1 bit, 256 for 8 bits and none for 24. The grey ramp below divides by colours
  // - 1, which is safe from zero as its loop doesn't run without a table.
  int colours = BitsPerPixel() <= 8 ? 1 << BitsPerPixel() : 0;
  BITMAPINFOHEADER* header = nullptr;
  HGLOBAL dib = sourcekit::NewDib(g_scan.settings.width, rows, BitsPerPixel(), colours, &header);
  if (!header) return dib;
  auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
  for (int i = 0; i < colours; ++i) {
    BYTE grey = static_cast<BYTE>(i * 255 / (colours - 1));
    table[i] = RGBQUAD{grey, grey, grey, 0};
  }
  BYTE* bits = reinterpret_cast<BYTE*>(table + colours);
  for (int y = 0; y < rows; ++y) {
    // A bitmap's rows run from the bottom up, so row 0 goes to the end of the block.
    BYTE* row = bits + (rows - 1 - y) * Stride();
    FillRow(row, y);
    if (BitsPerPixel() == 24) {
      // FillRow writes red first; a 24-bit bitmap wants blue first.
      for (int x = 0; x < g_scan.settings.width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
    }
  }
  GlobalUnlock(dib);
  return dib;
}

TW_UINT16 MemoryStrip(TW_IMAGEMEMXFER* xfer) {
  if (!(xfer->Memory.Flags & TWMF_POINTER) || !xfer->Memory.TheMem) return TWRC_FAILURE;
  // Only whole rows are sent: a 64-byte buffer with 48-byte rows carries one, and 16 bytes stay
  // unused. A buffer shorter than a row is refused after it has been logged.
  int rows = static_cast<int>(xfer->Memory.Length / Stride());
  int left = TotalRows() - g_scan.nextRow;
  Log("memory buffer %lu bytes at row %d", static_cast<unsigned long>(xfer->Memory.Length), g_scan.nextRow);
  if (rows < 1) return TWRC_FAILURE;
  // The last strip may be shorter than the buffer allows.
  if (rows > left) rows = left;
  auto* out = static_cast<BYTE*>(xfer->Memory.TheMem);
  for (int r = 0; r < rows; ++r) FillRow(out + r * Stride(), g_scan.nextRow + r);
  sourcekit::DescribeStrip(xfer, Stride(), g_scan.settings.width, g_scan.nextRow, rows);
  g_scan.nextRow += rows;
  g_scan.transferred = true;
  // Only the strip with the last row reports the end. Three rows in one-row buffers give success,
  // success, done.
  return g_scan.nextRow >= TotalRows() ? TWRC_XFERDONE : TWRC_SUCCESS;
}

// Handles each request by its group, data type and message; the first match returns, and whatever
// falls through is logged as unanswered and fails. The order expected is open, set capabilities
// and frame, enable, transfer, end transfer, disable, close, though nothing here enforces it.
TW_UINT16 Entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  if (dg == DG_CONTROL && dat == DAT_IDENTITY) {
    if (msg == MSG_GET) {
      auto* id = static_cast<TW_IDENTITY*>(data);
      sourcekit::BaseIdentity(id, K940_TEST_SOURCE_FAMILY);
      strcpy(id->ProductName, K940_TEST_SOURCE_NAME);
      return TWRC_SUCCESS;
    }
    if (msg == MSG_OPENDS) {
      g_app = *origin;
      g_self = *static_cast<TW_IDENTITY*>(data);
      g_scan = Scan{};
      g_scan.settings = ReadSettings();
      // The feeder outlives the source's loading: the pages taken so far
      // are kept in source.ini ([state] Taken, the test resets it).
      g_scan.page = static_cast<int>(GetPrivateProfileIntA("state", "Taken", 0, (TestFolder() + "\\source.ini").c_str()));
      // Falls below zero when Taken exceeds Pages, which is why the feeder is tested with > 0.
      g_scan.pagesLeft = g_scan.settings.pages - g_scan.page;
      Log("open (application \"%s\", version \"%s\", protocol %u.%u)", origin->ProductName, origin->Version.Info,
          origin->ProtocolMajor, origin->ProtocolMinor);
      return TWRC_SUCCESS;
    }
    if (msg == MSG_CLOSEDS) {
      Log("close");
      return TWRC_SUCCESS;
    }
  }
  if (dg == DG_CONTROL && dat == DAT_USERINTERFACE) {
    auto* ui = static_cast<TW_USERINTERFACE*>(data);
    if (msg == MSG_ENABLEDS) {
      Log("enable showui %u modalui %u", ui->ShowUI, ui->ModalUI);
      g_scan.nextRow = 0;
      g_scan.transferred = false;
      TW_UINT16 notice = g_scan.settings.fault == "closereq" ? MSG_CLOSEDSREQ : MSG_XFERREADY;
      if (g_scan.settings.notifyAfter > 0) {
        // A timer callback gets no argument of the caller's, so the message waits in a global.
        g_lateNotice = notice;
        SetTimer(nullptr, 0, g_scan.settings.notifyAfter, &LateNotice);
      } else {
        // Goes out before the enable request has returned, so the application must be ready for it
        // by then.
        Notify(notice);
      }
      return TWRC_SUCCESS;
    }
    if (msg == MSG_DISABLEDS) {
      Log("disable");
      return TWRC_SUCCESS;
    }
  }
  if (dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT) {
    // No window message is claimed as the source's own; the application learns of a ready image
    // through Notify alone.
    static_cast<TW_EVENT*>(data)->TWMessage = MSG_NULL;
    return TWRC_NOTDSEVENT;
  }
  if (dg == DG_CONTROL && dat == DAT_CAPABILITY) return Capability(msg, static_cast<TW_CAPABILITY*>(data));
  if (dg == DG_IMAGE && dat == DAT_IMAGELAYOUT && msg == MSG_SET) {
    const TW_FRAME& f = static_cast<TW_IMAGELAYOUT*>(data)->Frame;
    Log("frame %.4g,%.4g,%.4g,%.4g", FromFix32(f.Left), FromFix32(f.Top), FromFix32(f.Right), FromFix32(f.Bottom));
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_STATUS && msg == MSG_GET) {
    *static_cast<TW_STATUS*>(data) = TW_STATUS{};
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_SETUPMEMXFER && msg == MSG_GET) {
    // Smallest, largest and preferred size are the same, so the Buffer setting alone decides how
    // many rows a strip holds.
    TW_UINT32 preferred = static_cast<TW_UINT32>(g_scan.settings.buffer);
    *static_cast<TW_SETUPMEMXFER*>(data) = TW_SETUPMEMXFER{preferred, preferred, preferred};
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS && msg == MSG_ENDXFER) {
    // A transfer that was refused or never begun leaves the page in the feeder.
    if (g_scan.transferred && g_scan.pagesLeft > 0) {
      --g_scan.pagesLeft;
      std::string ini = TestFolder() + "\\source.ini";
      int taken = static_cast<int>(GetPrivateProfileIntA("state", "Taken", 0, ini.c_str())) + 1;
      // Written to the file because the next opening starts from a fresh Scan and reads the count
      // back from there.
      WritePrivateProfileStringA("state", "Taken", std::to_string(taken).c_str(), ini.c_str());
    }
    // A second end request can't take another page.
    g_scan.transferred = false;
    // Nothing is reported as pending even with pages left; the application finds those by asking
    // CAP_FEEDERLOADED.
    static_cast<TW_PENDINGXFERS*>(data)->Count = 0;
    Log("end transfer");
    return TWRC_SUCCESS;
  }
  if (dg == DG_IMAGE && dat == DAT_IMAGEINFO && msg == MSG_GET) {
    auto* info = static_cast<TW_IMAGEINFO*>(data);
    *info = TW_IMAGEINFO{};
    info->XResolution.Whole = info->YResolution.Whole = static_cast<TW_INT16>(g_scan.resolution);
    info->ImageWidth = g_scan.settings.width;
    // The plain height, without the rows extrarows adds, so the surplus comes as a surprise to the
    // application.
    info->ImageLength = g_scan.settings.height;
    info->SamplesPerPixel = g_scan.pixelType == TWPT_RGB ? 3 : 1;
    info->BitsPerPixel = static_cast<TW_INT16>(BitsPerPixel());
    info->PixelType = static_cast<TW_INT16>(g_scan.pixelType);
    info->Compression = TWCP_NONE;
    Log("image info");
    return TWRC_SUCCESS;
  }
  if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && msg == MSG_GET) {
    Log("native transfer");
    HGLOBAL dib = NativeImage();
    // transferred stays false here, so ending this attempt takes no page.
    if (!dib) return TWRC_FAILURE;
    *static_cast<TW_HANDLE*>(data) = dib;
    g_scan.transferred = true;
    return TWRC_XFERDONE;
  }
  if (dg == DG_IMAGE && dat == DAT_IMAGEMEMXFER && msg == MSG_GET) {
    return MemoryStrip(static_cast<TW_IMAGEMEMXFER*>(data));
  }
  if (dg == DG_IMAGE && dat == DAT_PALETTE8 && msg == MSG_GET) {
    Log("palette");
    return TWRC_FAILURE;
  }
  Log("unanswered %lu %04x %04x", static_cast<unsigned long>(dg), dat, msg);
  return TWRC_FAILURE;
}

}  // namespace

// The entry point a TWAIN source manager looks up by name in the library, hence the C linkage.
extern "C" TW_UINT16 WINAPI DS_Entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                     TW_MEMREF data) {
  return Entry(origin, dg, dat, msg, data);
}

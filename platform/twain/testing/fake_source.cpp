// FakeSource.ds: a TWAIN data source of the manager's tests. It hands out
// one known 8 x 4 RGB image by native or memory transfer and announces it
// through the manager as soon as it is enabled. Its product name is its
// file name without the extension, so copies under other names are told
// apart. Never shipped.
#include <windows.h>

#include <cstring>

#include "common/twain/twain_types.h"
#include "platform/twain/testing/fake_image.h"
#include "platform/twain/testing/source_kit.h"

namespace {

// This copy's own module handle. With a null handle GetModuleFileNameA would name the test program
// instead of the .ds file.
HMODULE g_module = nullptr;
// Both identities are copied at MSG_OPENDS, with the Ids by which the manager later recognises a
// notice from this source to that application.
TW_IDENTITY g_app = {};
TW_IDENTITY g_self = {};
// Follows TWAIN's numbered states: 3 closed, 4 open, 5 enabled, 6 transfer ready, 7 transferring.
int g_state = 3;
// First row the next memory strip will carry, counted from the top; set back to 0 by each enable.
int g_nextRow = 0;

// Takes the product name from the file this copy was loaded from: a path ending in "\a\FakeA.ds"
// gives "FakeA".
void FillIdentity(TW_IDENTITY* id) {
  sourcekit::BaseIdentity(id, "Fake Source");
  id->Version.Language = TWLG_USA;
  id->Version.Country = TWCY_USA;
  strcpy(id->Version.Info, "test");
  char path[MAX_PATH] = {};
  GetModuleFileNameA(g_module, path, MAX_PATH);
  const char* name = strrchr(path, '\\');
  name = name ? name + 1 : path;
  lstrcpynA(id->ProductName, name, sizeof id->ProductName);
  if (char* dot = strrchr(id->ProductName, '.')) *dot = '\0';
}

// The source is the origin and the application the destination, the reverse of a request; the
// manager recognises a notice by that direction.
TW_UINT16 Notify(TW_UINT16 msg) { return sourcekit::NotifyManager(&g_self, &g_app, msg); }

// Builds the whole image as a bottom-up bitmap in a movable block and returns it unlocked; whoever
// receives the handle must free it.
HGLOBAL NativeImage() {
  const int stride = sourcekit::DibStride(fakeimage::kWidth, 24);
  BITMAPINFOHEADER* header = nullptr;
  HGLOBAL dib = sourcekit::NewDib(fakeimage::kWidth, fakeimage::kHeight, 24, 0, &header);
  // Without a locked header there is nothing to fill. A null block becomes TWRC_FAILURE in Entry.
  if (header == nullptr) return dib;
  // 3937 pixels per metre is 100 per inch, the resolution that DAT_IMAGEINFO reports.
  header->biXPelsPerMeter = header->biYPelsPerMeter = 3937;
  BYTE* bits = reinterpret_cast<BYTE*>(header + 1);
  for (int y = 0; y < fakeimage::kHeight; ++y) {
    BYTE* row = bits + (fakeimage::kHeight - 1 - y) * stride;  // bottom-up
    for (int x = 0; x < fakeimage::kWidth; ++x) {
      // Bitmap order is blue, green, red, whereas MemoryStrip writes red first.
      row[3 * x] = fakeimage::Blue(x, y);
      row[3 * x + 1] = fakeimage::Green(x, y);
      row[3 * x + 2] = fakeimage::Red(x, y);
    }
  }
  GlobalUnlock(dib);
  return dib;
}

// Writes as many whole rows as fit, top row first, and moves g_nextRow on, so repeated calls walk
// through the image. A 48-byte buffer takes rows 0 and 1, then rows 2 and 3.
TW_UINT16 MemoryStrip(TW_IMAGEMEMXFER* xfer) {
  const int stride = fakeimage::kWidth * 3;
  BYTE* out = nullptr;
  // The buffer comes either as a global handle, which must be locked to get an address, or as a
  // plain pointer.
  if (xfer->Memory.Flags & TWMF_HANDLE) {
    out = static_cast<BYTE*>(GlobalLock(static_cast<HGLOBAL>(xfer->Memory.TheMem)));
  } else {
    out = static_cast<BYTE*>(xfer->Memory.TheMem);
  }
  // Whole rows only: 50 bytes hold two rows of 24, and 23 bytes hold none, which fails.
  int rows = static_cast<int>(xfer->Memory.Length / stride);
  if (out == nullptr || rows < 1) return TWRC_FAILURE;
  // Stops at the last row: a 72-byte buffer gets three rows and then the remaining one.
  rows = rows < fakeimage::kHeight - g_nextRow ? rows : fakeimage::kHeight - g_nextRow;
  for (int r = 0; r < rows; ++r) {
    int y = g_nextRow + r;
    for (int x = 0; x < fakeimage::kWidth; ++x) {
      out[r * stride + 3 * x] = fakeimage::Red(x, y);
      out[r * stride + 3 * x + 1] = fakeimage::Green(x, y);
      out[r * stride + 3 * x + 2] = fakeimage::Blue(x, y);
    }
  }
  if (xfer->Memory.Flags & TWMF_HANDLE) GlobalUnlock(static_cast<HGLOBAL>(xfer->Memory.TheMem));
  // Comes before g_nextRow advances, because the strip's vertical offset is its first row.
  sourcekit::DescribeStrip(xfer, stride, fakeimage::kWidth, g_nextRow, rows);
  g_nextRow += rows;
  g_state = 7;
  // The strip that carries the last row answers TWRC_XFERDONE, which tells the caller to stop
  // asking.
  return g_nextRow >= fakeimage::kHeight ? TWRC_XFERDONE : TWRC_SUCCESS;
}

// Tests each request by group, data type and message in turn; one that matches nothing falls
// through to TWRC_FAILURE.
TW_UINT16 Entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  if (dg == DG_CONTROL && dat == DAT_IDENTITY) {
    // Has to work before any open, because discovery loads the library, asks only this and unloads
    // it.
    if (msg == MSG_GET) {
      FillIdentity(static_cast<TW_IDENTITY*>(data));
      return TWRC_SUCCESS;
    }
    if (msg == MSG_OPENDS) {
      g_app = *origin;
      // The manager has already put the source's Id into this identity by the time it calls.
      g_self = *static_cast<TW_IDENTITY*>(data);
      g_state = 4;
      return TWRC_SUCCESS;
    }
    if (msg == MSG_CLOSEDS) {
      g_state = 3;
      return TWRC_SUCCESS;
    }
  }
  if (dg == DG_CONTROL && dat == DAT_USERINTERFACE) {
    if (msg == MSG_ENABLEDS) {
      g_state = 5;
      g_nextRow = 0;
      Notify(MSG_XFERREADY);  // announced before the enable returns
      g_state = 6;
      return TWRC_SUCCESS;
    }
    if (msg == MSG_DISABLEDS) {
      g_state = 4;
      return TWRC_SUCCESS;
    }
  }
  if (dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT) {
    // The manager writes a waiting notice over this value after the call returns.
    if (data) static_cast<TW_EVENT*>(data)->TWMessage = MSG_NULL;
    return TWRC_NOTDSEVENT;
  }
  if (dg == DG_CONTROL && dat == DAT_CAPABILITY && msg == MSG_SET) return TWRC_SUCCESS;  // takes anything
  if (dg == DG_IMAGE && dat == DAT_IMAGELAYOUT && msg == MSG_GET) {
    auto* layout = static_cast<TW_IMAGELAYOUT*>(data);
    *layout = TW_IMAGELAYOUT{};
    layout->Frame.Right.Whole = layout->Frame.Bottom.Whole = 1;
    layout->DocumentNumber = layout->PageNumber = layout->FrameNumber = 1;
    return TWRC_SUCCESS;
  }
  // A zeroed status reads as TWCC_SUCCESS.
  if (dg == DG_CONTROL && dat == DAT_STATUS && msg == MSG_GET) {
    *static_cast<TW_STATUS*>(data) = TW_STATUS{};
    return TWRC_SUCCESS;
  }
  // Minimum, maximum and preferred buffer sizes: 24 bytes is one row and 48 is two, so a caller
  // using the preferred size needs two strips.
  if (dg == DG_CONTROL && dat == DAT_SETUPMEMXFER && msg == MSG_GET) {
    *static_cast<TW_SETUPMEMXFER*>(data) = TW_SETUPMEMXFER{24, 1024, 48};
    return TWRC_SUCCESS;
  }
  // A count of 0 says no further image is waiting, and the source is back to merely enabled.
  if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS && (msg == MSG_ENDXFER || msg == MSG_RESET)) {
    static_cast<TW_PENDINGXFERS*>(data)->Count = 0;
    g_state = 5;
    return TWRC_SUCCESS;
  }
  if (dg == DG_IMAGE && dat == DAT_IMAGEINFO && msg == MSG_GET) {
    auto* info = static_cast<TW_IMAGEINFO*>(data);
    *info = TW_IMAGEINFO{};
    info->XResolution.Whole = info->YResolution.Whole = 100;
    info->ImageWidth = fakeimage::kWidth;
    info->ImageLength = fakeimage::kHeight;
    info->SamplesPerPixel = 3;
    info->BitsPerSample[0] = info->BitsPerSample[1] = info->BitsPerSample[2] = 8;
    info->BitsPerPixel = 24;
    info->PixelType = TWPT_RGB;
    info->Compression = TWCP_NONE;
    return TWRC_SUCCESS;
  }
  // The handle passes to the application, and this source keeps no copy of it.
  if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && msg == MSG_GET) {
    HGLOBAL dib = NativeImage();
    if (dib == nullptr) return TWRC_FAILURE;
    *static_cast<TW_HANDLE*>(data) = dib;
    g_state = 7;
    return TWRC_XFERDONE;
  }
  if (dg == DG_IMAGE && dat == DAT_IMAGEMEMXFER && msg == MSG_GET) return MemoryStrip(static_cast<TW_IMAGEMEMXFER*>(data));
  return TWRC_FAILURE;
}

}  // namespace

// C linkage keeps the C++ name decoration off the name under which the manager looks the entry up.
extern "C" TW_UINT16 WINAPI DS_Entry(TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                                     TW_MEMREF data) {
  return Entry(origin, dg, dat, msg, data);
}

// Remembers the handle at load time, before the manager can ask for the identity that depends on
// it.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

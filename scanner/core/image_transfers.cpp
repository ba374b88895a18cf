/*
 * Carries a scan to one of four ends: the preview bitmap in the attribute store, a DIB handed to
 * the caller, a BMP file, or a file written by the image file library. Each path first asks
 * GetImageInfo for the image's shape, then calls ReadScanData strip by strip until it answers
 * TWRC_XFERDONE; any other answer but TWRC_SUCCESS ends the transfer. FileTransfer builds on
 * NativeTransfer, while SaveJobImage passes its strips straight on. The buffers are sized from
 * g_progress, failures leave conditions in g_session, and Prescan swaps the store's current job
 * for its own until it returns.
 */
#include "scanner/core/image_transfers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/scanlib/nfile32_api.h"
#include "scanner/core/attributes.h"
#include "scanner/core/bitmap_file.h"
#include "scanner/core/scan_window.h"
#include "scanner/core/window_link.h"
#include "scanner/core/message_box.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/scan_reader.h"
#include "scanner/core/session_state.h"
#include "scanner/core/status_dialog.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/tone_tables.h"

namespace {

constexpr int kMsgScanAreaTooSmall = 21030;
constexpr int kMsgError = 21002;
constexpr int kMsgUnknownImageMode = 21290;
constexpr int kMsgErrorOpenFile = 21291;
constexpr int kMsgErrorWriteFile = 21292;
constexpr DWORD kStripLimit = 60000;
constexpr int kRepaintPreview = 1;  // UI_InvalidatePreview's flag for the preview window

HWND PreviewWindow() {
  HWND preview = nullptr;
  GetAttribute(ATTR_PREVIEW_WND, &preview);
  return preview;
}

// Bytes of one device line of a pass: the least buffer the reader takes.
DWORD DeviceLineBytes() {
  // A pass count of 0 is treated as 1, and the result is at least 1, so it can serve as a size and
  // a divisor. 7650 bytes in three passes make 2550.
  return static_cast<DWORD>(std::max<LONG>(1, g_progress.deviceBytesPerLine / std::max(1, g_progress.passes)));
}

// The largest whole number of `lineBytes` rows within the strip limit, at
// least one, and never less than a device line (the rows of a turned image
// are shorter than the device lines they come from).
DWORD StripBytes(int64_t lineBytes) {
  lineBytes = std::max<int64_t>(1, lineBytes);
  // For rows of 2550 bytes, 23 fit into 60000, which gives 58650. A row of 70000 bytes fits no
  // time at all and still gets a buffer of one row.
  const int64_t rows = std::max<int64_t>(1, kStripLimit / lineBytes) * lineBytes;
  return static_cast<DWORD>(std::max<int64_t>(rows, DeviceLineBytes()));
}

// The colour table of an image of `bits` bits: palette images carry the
// 3-3-2 table their indexes are made for, grey the ramp, line art black
// and white.
DWORD ColourTable(TW_INT16 pixelType, int bits, RGBQUAD* table) {
  // Deeper images have no table: 0 is returned and `table` is not written. Otherwise up to 256
  // entries are filled, so the caller has to provide that many.
  if (bits > 8) return 0;
  const DWORD count = 1u << bits;
  for (DWORD i = 0; i < count; ++i) {
    if (pixelType == TWPT_PALETTE) {
      BYTE r, g, b;
      Palette332Entry(static_cast<int>(i), &r, &g, &b);
      table[i] = RGBQUAD{b, g, r, 0};
    } else {
      // The ramp always ends at 255, whatever the depth: entry 5 of a 4-bit table is 5 * 255 / 15
      // = 85.
      const BYTE v = bits == 1 ? static_cast<BYTE>(i ? 255 : 0) : static_cast<BYTE>(i * 255 / (count - 1));
      table[i] = RGBQUAD{v, v, v, 0};
    }
  }
  return count;
}

// The image information of a transfer; false (the box shown) for an
// empty image.
bool TransferInfo(TW_IMAGEINFO* info) {
  if (GetImageInfo(info) != TWRC_SUCCESS) return false;
  if (info->ImageWidth <= 0 || info->ImageLength <= 0) {
    g_session.ConditionCode = TWCC_OPERATIONERROR;  // the failure says why, beside the box
    MessageBeep(static_cast<UINT>(-1));
    UI_MessageBox(nullptr, kMsgScanAreaTooSmall, kMsgError, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

}  // namespace

// Scans with a temporary job made current, so that the image information and the reader follow the
// preview's settings. Returns 1 for a complete preview or one cancelled after at least an inch,
// else 0.
int Prescan() {
  g_scan.acquisitionMode = kAcquirePreview;
  ParkingSeen = FALSE;
  ScanJob* previewJob = NewFrameFromSettings();
  if (previewJob == nullptr) return 0;
  ScanJob* remembered = g_store.session.currentJob;
  const LONG dpi = GetJobResolution(previewJob);
  SetAttrInt(ATTR_PREVIEW_DPI, dpi);
  SetAttribute(ATTR_PREVIEW_RECT, &previewJob->frame);
  g_store.session.currentJob = previewJob;
  // Every exit after the swap goes through here. The remembered job returns to the store first, so
  // the display tables are built with it in place and the store no longer names the preview job
  // when that is freed.
  auto restore = [&](int result) {
    g_store.session.currentJob = remembered;
    BuildToneTables(256, GetToneFlags(TRUE), FALSE);
    FreeJob(previewJob);
    return result;
  };
  TW_IMAGEINFO info{};
  if (GetImageInfo(&info) != TWRC_SUCCESS || info.ImageWidth <= 0 || info.ImageLength <= 0) return restore(0);

  const int bits = info.BitsPerPixel >= 24 ? 24 : 8;
  const LONG width = info.ImageWidth, height = info.ImageLength;
  // DIB rows are padded to four bytes: 101 pixels of 24 bits take 303 bytes and occupy 304.
  const LONG rowBytes = (bits / 8 * width + 3) / 4 * 4;
  const DWORD table = bits == 8 ? 1024 : 0;
  HGLOBAL dib = GlobalAlloc(GHND, 40 + table + static_cast<SIZE_T>(rowBytes) * height);
  if (dib == nullptr) return restore(0);
  auto* p = static_cast<BYTE*>(GlobalLock(dib));
  const LONG perMetre = static_cast<LONG>(dpi * 39.370078740157 + 0.5);
  BITMAPINFOHEADER h{40, width, height, 1, static_cast<WORD>(bits), BI_RGB, static_cast<DWORD>(rowBytes * height),
                     perMetre, perMetre, bits == 8 ? 256u : 0u, bits == 8 ? 256u : 0u};
  std::memcpy(p, &h, sizeof h);
  for (int i = 0; bits == 8 && i < 256; ++i) {
    const RGBQUAD grey{BYTE(i), BYTE(i), BYTE(i), 0};
    std::memcpy(p + 40 + 4 * i, &grey, 4);
  }
  BYTE* pixels = p + 40 + table;
  // Lines not yet scanned show white. Planar data starts from the zeros of GHND instead, since
  // each pass fills in only one byte of a pixel.
  if (!info.Planar) std::memset(pixels, 0xFF, static_cast<size_t>(rowBytes) * height);
  GlobalUnlock(dib);
  HGLOBAL old = nullptr;
  GetAttribute(ATTR_PREVIEW_DIB, &old);
  FreePreviewDib(&old);
  // From here the store holds the DIB, so the preview window can paint it while the scan still
  // runs; it is not freed on success.
  SetAttribute(ATTR_PREVIEW_DIB, &dib);

  const DWORD stripBytes = StripBytes(DeviceLineBytes());
  BYTE* strip = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, stripBytes));
  TW_UINT16 rc = TWRC_FAILURE;
  LONG scanned = 0;
  // Planes arrive red first, and red is byte 2 of a DIB pixel; the index then counts down through
  // green and blue.
  int plane = 2;
  LONG planeRows = 0;
  // Without a strip buffer the loop is skipped and rc keeps TWRC_FAILURE, which leads to the
  // clean-up at the end.
  while (strip != nullptr) {
    TW_IMAGEMEMXFER xfer{};
    xfer.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_POINTER, stripBytes, strip};
    rc = ReadScanData(&xfer);
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
    p = static_cast<BYTE*>(GlobalLock(dib));
    pixels = p + 40 + table;
    for (TW_UINT32 r = 0; r < xfer.Rows; ++r) {
      const BYTE* from = strip + static_cast<size_t>(r) * xfer.BytesPerRow;
      // Planar rows are counted as they come; other rows are placed by the offset the reader
      // reports.
      const LONG y = info.Planar ? planeRows++ : static_cast<LONG>(xfer.YOffset + r);
      if (y >= height) continue;
      BYTE* row = pixels + static_cast<size_t>(height - 1 - y) * rowBytes;
      for (TW_UINT32 x = 0; x < xfer.Columns && x < static_cast<TW_UINT32>(width); ++x) {
        if (info.Planar) {
          row[3 * x + plane] = from[x];
        } else if (bits == 24) {
          row[3 * x] = from[3 * x + 2];
          row[3 * x + 1] = from[3 * x + 1];
          row[3 * x + 2] = from[3 * x];
        } else {
          row[x] = from[x];
        }
      }
      if (!info.Planar) scanned = std::max(scanned, y + 1);
    }
    // The plane changes only between strips, so a strip must not hold rows of two planes.
    if (info.Planar && planeRows >= height) {
      planeRows = 0;
      --plane;
    }
    if (info.Planar) scanned = std::max(scanned, planeRows);
    // Unlocked after every band, so the block is not held locked while the preview is repainted.
    GlobalUnlock(dib);
    // The new band is shown at once with the display tables, then the
    // scan's come back.
    BuildToneTables(256, GetToneFlags(TRUE), FALSE);
    Window().UI_InvalidatePreview(kRepaintPreview, FALSE);
    if (HWND preview = PreviewWindow()) UpdateWindow(preview);
    BuildToneTables(256, GetToneFlags(FALSE), FALSE);
    if (rc == TWRC_XFERDONE) break;
  }
  if (strip) GlobalFree(strip);
  bool ok = rc == TWRC_XFERDONE;
  if (rc == TWRC_CANCEL && scanned >= dpi) {
    // At least an inch: the scanned lines stay, the rest is cut away.
    p = static_cast<BYTE*>(GlobalLock(dib));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(p);
    // The scanned lines lie at the end of the bottom-up block and have to move to its start: with
    // 400 of 1000 lines, rows 600 to 999 become 0 to 399. The ranges may overlap, hence memmove.
    std::memmove(p + 40 + table, p + 40 + table + static_cast<size_t>(height - scanned) * rowBytes,
                 static_cast<size_t>(scanned) * rowBytes);
    header->biHeight = scanned;
    header->biSizeImage = static_cast<DWORD>(scanned * rowBytes);
    GlobalUnlock(dib);
    RECT rect{};
    GetAttribute(ATTR_PREVIEW_RECT, &rect);
    // The rectangle counts in 1200ths of an inch: 150 lines at 75 dpi make 2400, plus 1 for the
    // bottom edge.
    rect.bottom = rect.top + scanned * 1200 / dpi + 1;
    SetAttribute(ATTR_PREVIEW_RECT, &rect);
    ok = true;
  }
  if (!ok) {
    HGLOBAL none = dib;
    FreePreviewDib(&none);
    // The store still names the freed DIB, so its entry is written again with what FreePreviewDib
    // left in the variable.
    SetAttribute(ATTR_PREVIEW_DIB, &none);
  }
  return restore(ok ? 1 : 0);
}

// On TWRC_XFERDONE the caller owns the movable, unlocked block and has to free it. In every other
// case *dib is null and the code tells a cancel from a failure.
TW_UINT16 NativeTransfer(HGLOBAL* dib) {
  *dib = nullptr;
  TW_IMAGEINFO info{};
  if (!TransferInfo(&info)) return TWRC_FAILURE;
  // Only what a DIB can carry: 1-bit, 8-bit grey or palette, 24-bit colour.
  // 12-bit colour, 4-bit grey, CMYK and samples of 16 bits are refused
  // before the scan starts.
  const int depth = info.BitsPerPixel;
  if (info.PixelType > TWPT_PALETTE || (depth != 1 && depth != 8 && depth != 24)) {
    UI_MessageBox(nullptr, kMsgUnknownImageMode, kMsgError, MB_OK | MB_ICONSTOP);
    g_session.ConditionCode = TWCC_BADDEST;
    return TWRC_FAILURE;
  }
  const int bits = info.BitsPerPixel;
  const LONG width = info.ImageWidth, height = info.ImageLength;
  // A line of 1001 one-bit pixels takes 126 bytes and is padded to 128.
  const LONG rowBytes = static_cast<LONG>(((bits == 1 ? (int64_t{width} + 7) / 8 : int64_t{bits} / 8 * width) + 3) / 4 * 4);
  RGBQUAD table[256];
  const DWORD colours = ColourTable(info.PixelType, bits, table);
  // Summed in 64 bits, so an image beyond 2 GB is refused as out of memory instead of wrapping to
  // a small allocation.
  const int64_t total = 40 + 4 * int64_t{colours} + int64_t{rowBytes} * height;
  HGLOBAL block = total <= 0x7FFFFFFF ? GlobalAlloc(GHND, static_cast<SIZE_T>(total)) : nullptr;
  if (block == nullptr) {
    g_session.ConditionCode = TWCC_LOWMEMORY;
    return TWRC_FAILURE;
  }
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  const LONG perMetre = static_cast<LONG>(info.XResolution.Whole * 39.370078740157 + 0.5);
  BITMAPINFOHEADER h{40, width, height, 1, static_cast<WORD>(bits), BI_RGB,
                     static_cast<DWORD>(rowBytes * height), perMetre, perMetre, colours, colours};
  std::memcpy(p, &h, sizeof h);
  std::memcpy(p + 40, table, 4 * colours);
  BYTE* bitsStart = p + 40 + 4 * colours;

  // The preferred size, or one device line where a line is longer.
  const DWORD bufferBytes = std::max(kPreferredMemXferSize, DeviceLineBytes());
  BYTE* buffer = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, bufferBytes));
  if (buffer == nullptr) {
    GlobalUnlock(block);
    GlobalFree(block);
    g_session.ConditionCode = TWCC_LOWMEMORY;
    return TWRC_FAILURE;
  }
  TW_IMAGEMEMXFER xfer{};
  TW_UINT16 rc;
  int plane = 2;
  LONG planeRows = 0;
  do {
    xfer.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_POINTER, bufferBytes, buffer};
    rc = ReadScanData(&xfer);
    if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
    if (info.Planar) {
      // One plane after another: red into byte 2 of every pixel, then green, blue.
      for (TW_UINT32 r = 0; r < xfer.Rows && planeRows < height; ++r, ++planeRows) {
        BYTE* row = bitsStart + static_cast<size_t>(height - 1 - planeRows) * rowBytes;
        const BYTE* from = buffer + static_cast<size_t>(r) * xfer.BytesPerRow;
        for (TW_UINT32 x = 0; x < xfer.Columns && x < static_cast<TW_UINT32>(width); ++x) row[3 * x + plane] = from[x];
      }
      // After a full plane the row count starts again at the top and the next colour's byte is
      // filled.
      if (planeRows >= height) {
        planeRows = 0;
        --plane;
      }
      // In a do-while loop this goes to the condition, so the last planar strip still ends the
      // transfer.
      continue;
    }
    // The strip's column offset in bytes: 16 pixels are 2 bytes at one bit and 48 at 24 bits.
    const LONG xBytes = static_cast<LONG>(int64_t{xfer.XOffset} * bits / 8);
    for (TW_UINT32 r = 0; r < xfer.Rows; ++r) {
      BYTE* from = buffer + static_cast<size_t>(r) * xfer.BytesPerRow;
      if (bits == 24) {
        // The reader delivers red first and a DIB wants blue first; the swap is done in the buffer
        // so that the row can then be copied whole.
        for (TW_UINT32 x = 0; x < xfer.Columns; ++x) std::swap(from[3 * x], from[3 * x + 2]);
      }
      const LONG y = height - static_cast<LONG>(xfer.YOffset) - 1 - static_cast<LONG>(r);
      if (y < 0 || y >= height || xBytes >= rowBytes) continue;
      // Cut to what is left of the row, so padding at the end of a strip row does not run into the
      // next one.
      const LONG n = std::min<LONG>(static_cast<LONG>(xfer.BytesPerRow), rowBytes - xBytes);
      std::memcpy(bitsStart + static_cast<size_t>(y) * rowBytes + xBytes, from, n);
    }
  } while (rc == TWRC_SUCCESS);
  GlobalFree(buffer);
  GlobalUnlock(block);
  if (rc != TWRC_XFERDONE) {
    // A partial image is never handed out.
    GlobalFree(block);
    return rc;
  }
  *dib = block;
  return TWRC_XFERDONE;
}

// A BMP file is a 14-byte header followed by the DIB as it lies in memory, so the whole image is
// built first and then written in two pieces. A cancel is passed on; other failures become
// TWRC_FAILURE.
TW_UINT16 FileTransfer(const char* path) {
  HGLOBAL dib = nullptr;
  TW_UINT16 rc = NativeTransfer(&dib);
  if (rc != TWRC_XFERDONE || dib == nullptr) return rc == TWRC_CANCEL ? TWRC_CANCEL : TWRC_FAILURE;
  const auto* p = static_cast<const BYTE*>(GlobalLock(dib));
  const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(p);
  const DWORD size = static_cast<DWORD>(GlobalSize(dib));
  BYTE head[14] = {'B', 'M'};
  // The pixels follow the 14-byte file header, the 40-byte info header and the colour table: 54 +
  // 4 * 256 = 1078 for 8 bits, 54 for 24 bits.
  const DWORD fileSize = 14 + size, offset = 54 + 4 * h->biClrUsed;
  std::memcpy(head + 2, &fileSize, 4);
  std::memcpy(head + 10, &offset, 4);
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0, written2 = 0;
  // The pixels are written only after a complete header, and a short write counts as a failure.
  const bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, head, 14, &written, nullptr) && written == 14 &&
                  WriteFile(file, p, size, &written2, nullptr) && written2 == size;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  GlobalUnlock(dib);
  GlobalFree(dib);
  return ok ? TWRC_XFERDONE : TWRC_FAILURE;
}

// Feeds the library in a fixed order: start with the description, one call for each strip, then
// finish. Returns 1 only when all of them succeeded.
int SaveJobImage(const char* path) {
  HMODULE library = LoadLibraryA(WindowsFilePath(kImageFileLibraryFile).c_str());
  auto fileFormat = library ? reinterpret_cast<FileFormatProc>(
                                  reinterpret_cast<void*>(GetProcAddress(library, kImageFileEntryName)))
                            : nullptr;
  if (fileFormat == nullptr) {
    if (library) FreeLibrary(library);
    ShowMessageBox(nullptr, "Can not find the DLL for image file format process", "Error", MB_OK | MB_ICONSTOP);
    return 0;
  }
  TW_IMAGEINFO info{};
  // Asked before the file is created, because CREATE_ALWAYS would already have emptied an existing
  // file when the image turns out to be empty.
  if (!TransferInfo(&info)) {
    FreeLibrary(library);
    return 0;
  }
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    FreeLibrary(library);
    return 0;
  }
  ImageFileDescription d{};
  // The description is zeroed and one byte is held back, so a longer path is cut but still
  // terminated.
  std::strncpy(d.fileName, path, sizeof d.fileName - 1);
  d.width = static_cast<DWORD>(info.ImageWidth);
  d.height = static_cast<DWORD>(info.ImageLength);
  switch (info.PixelType) {
    case TWPT_BW: d.pixelKind = kImagePixelBw; break;
    case TWPT_GRAY: d.pixelKind = kImagePixelGray; break;
    case TWPT_RGB: d.pixelKind = kImagePixelRgb; break;
    case TWPT_PALETTE: d.pixelKind = kImagePixelPalette; break;
    case TWPT_CMYK: d.pixelKind = kImagePixelCmyk; break;
    default: d.pixelKind = kImagePixelOther; break;
  }
  d.bitsPerPixel = static_cast<WORD>(info.BitsPerPixel);
  d.xResolution = d.yResolution = static_cast<DWORD>(info.XResolution.Whole);
  RGBQUAD table[256];
  const DWORD colours = ColourTable(info.PixelType, info.BitsPerPixel, table);
  HGLOBAL tableBlock = colours ? GlobalAlloc(GHND, 4 * colours) : nullptr;
  if (tableBlock) {
    std::memcpy(GlobalLock(tableBlock), table, 4 * colours);
    GlobalUnlock(tableBlock);
    d.colours = colours;
    d.colourTable = tableBlock;
  }
  d.format = static_cast<DWORD>(GetAttrInt(ATTR_FILE_FORMAT));
  d.jpegOption = d.format == kImageFileJpg ? static_cast<DWORD>(GetAttrInt(ATTR_JPEG_OPTION)) : 0;
  const LONG orientation = GetAttrInt(ATTR_ORIENTATION);
  // Eight orientation codes come down to three rotations; a quarter turn also decides below which
  // offset positions a strip.
  d.rotation = orientation == 1 || orientation == 3 || orientation == 6 || orientation == 7 ? kImageRotationQuarter
               : orientation == 2 || orientation == 5                                      ? kImageRotationHalf
                                                                                           : kImageRotationNone;
  bool ok = fileFormat(kImageFileStart, file, &d) == 0;
  if (!ok) UI_MessageBox(nullptr, kMsgErrorOpenFile, kMsgError, MB_OK | MB_ICONSTOP);

  const int64_t lineBytes = std::max<int64_t>(1, (int64_t{info.ImageWidth} * info.BitsPerPixel + 7) / 8);
  const DWORD strip = StripBytes(lineBytes);
  // The buffer is four lines larger than the size given to the reader, which therefore never fills
  // that reserve.
  BYTE* buffer = ok ? static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, strip + 4 * lineBytes)) : nullptr;
  TW_UINT16 rc = TWRC_FAILURE;
  if (ok && buffer) {
    TW_IMAGEMEMXFER xfer{};
    do {
      xfer.Memory = TW_MEMORY{TWMF_APPOWNS | TWMF_POINTER, strip, buffer};
      rc = ReadScanData(&xfer);
      if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) break;
      // In an image turned by a quarter the strips advance along x, so the library gets XOffset as
      // the strip's position.
      ImageFileStrip s{xfer.BytesPerRow, xfer.Columns, xfer.Rows,
                       d.rotation == kImageRotationQuarter ? xfer.XOffset : xfer.YOffset, buffer};
      if (fileFormat(kImageFileStrip, file, &s) != 0) {
        UI_MessageBox(nullptr, kMsgErrorWriteFile, kMsgError, MB_OK | MB_ICONSTOP);
        // The reader reported no error here, so the device would still be scanning; the scan is
        // ended before the loop is left.
        EndDeviceScan();
        rc = TWRC_FAILURE;
        break;
      }
    } while (rc == TWRC_SUCCESS);
    DWORD zero = 0;
    // The file is finished only after the last strip has arrived; a cancel or an error skips the
    // call.
    ok = rc == TWRC_XFERDONE && fileFormat(kImageFileFinish, file, &zero) == 0;
  } else {
    ok = false;
  }
  if (buffer) GlobalFree(buffer);
  if (tableBlock) GlobalFree(tableBlock);
  // The file was opened without sharing, so it has to be closed before DeleteFileA can remove an
  // incomplete one.
  CloseHandle(file);
  if (!ok) DeleteFileA(path);
  FreeLibrary(library);
  return ok ? 1 : 0;
}

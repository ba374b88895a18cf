#include "scanner/core/scan_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scanner/core/attributes.h"
#include "scanner/core/device_channel.h"
#include "scanner/core/enhance.h"
#include "scanner/core/message_box.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/scan_window.h"
#include "scanner/core/session_state.h"
#include "scanner/core/status_dialog.h"
#include "scanner/core/tone_tables.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"

ScanProgress g_progress;
BOOL ScanEndSent = TRUE;
BYTE ScanEndByte = kEndFinal;

namespace {

constexpr DWORD kSubStripBytes = 60000;
constexpr UINT kPreviewDone = 1039;

// Error buffers of the conversions with error diffusion.
std::vector<LONG> g_errors[3];
bool g_firstStrip = true;

DWORD Handle() { return static_cast<DWORD>(GetAttrInt(ATTR_DEVICE_HANDLE)); }
DWORD OriginalUnit() { return g_scanWindow.window[dll32::window::kOriginal]; }

TW_UINT16 Fail(TW_UINT16 condition) {
  g_session.ConditionCode = condition;
  return TWRC_FAILURE;
}

int BytesPerSample() { return (g_progress.bitsPerSample + 7) / 8; }

bool AxesExchanged() {
  const int mode = g_scan.acquisitionMode;
  if (mode == kAcquireUnionToFile || mode == kAcquireJobToFile) return false;
  const LONG o = GetAttrInt(ATTR_ORIENTATION);
  return o == 1 || o == 3 || o == 6 || o == 7;
}

// Bytes of an output row of `pixels` pixels.
LONG RowBytes(LONG pixels) {
  const LONG mode = g_progress.scanMode;
  switch (g_progress.pixelCode) {
    case 0:
    case 1: return (pixels + 7) / 8;
    case 6:
      if (mode == 2087) return pixels;
      if (mode == 2096) return (pixels * 3 + 1) / 2;
      if (mode == 2082) return pixels * 4;
      return BytesPerSample() * pixels * 3;
    default: return mode == 2095 ? (pixels + 1) / 2 : BytesPerSample() * pixels;
  }
}

bool PackedMode() { return g_progress.scanMode == 2095 || g_progress.scanMode == 2096; }

// Lines of a strip of a packed image that is turned a quarter: its tiles
// start on whole bytes (two pixels, three bytes or one, share them), so every
// strip but the one at the image's right end has an even number of lines,
// and the turned rows, a byte rounded up each, fit the buffer. 0 when no
// such strip fits.
LONG TurnedPackedLines(LONG lines, bool bottomUp, TW_UINT32 bufferBytes) {
  const ScanProgress& p = g_progress;
  for (; lines > 0; --lines) {
    const LONG start = bottomUp ? p.linesRemaining - lines : p.linesPerPass - p.linesRemaining;
    const LONG end = start + lines;
    const bool aligned = start % 2 == 0 && (end % 2 == 0 || end == p.linesPerPass);
    if (aligned && int64_t{RowBytes(lines)} * p.width <= int64_t{bufferBytes}) return lines;
  }
  return 0;
}

// The bytes a CMYK strip needs a line: its output line, or the device's
// line read into the same space when that is longer (a device line that is
// not whole pixels).
LONG CmykLineSpace(LONG outBytes, LONG deviceBytes) { return std::max(outBytes, deviceBytes); }

// The three-byte pixels read behind the first quarter become four-byte CMYK.
void RgbToCmyk(BYTE* out, LONG pixels, const BYTE* in) {
  for (LONG i = 0; i < pixels; ++i) {
    const int c = 255 - in[3 * i], m = 255 - in[3 * i + 1], y = 255 - in[3 * i + 2];
    const int k = std::min({c, m, y});
    out[4 * i] = static_cast<BYTE>(c - k);
    out[4 * i + 1] = static_cast<BYTE>(m - k);
    out[4 * i + 2] = static_cast<BYTE>(y - k);
    out[4 * i + 3] = static_cast<BYTE>(k);
  }
}

// Starts a pass on the device: window, start. 0 when the device scans.
TW_UINT16 StartPass(ScanJob* job) {
  const bool firstPass = g_progress.passesRemaining == g_progress.passes;
  if (firstPass) {
    if (g_scan.acquisitionMode != kAcquirePreview && job) {
      job->status = 1;
      Window().UI_RefreshJobList(0);
    }
    ShowScanStatus(kStatusOpen);
    ShowScanStatus(g_scan.acquisitionMode == kAcquireFromUnionFile || g_scan.acquisitionMode == kAcquireFromJobFile
                       ? kStatusProcessing
                       : kStatusWarmUp);
    for (auto& e : g_errors) e.assign(static_cast<size_t>(g_progress.deviceBytesPerLine) + 3, 0);
    g_firstStrip = true;
    SetToneAcquisitionMode(g_scan.acquisitionMode);
  }
  if (g_progress.passes == 3) {
    const int pass = g_progress.passes - g_progress.passesRemaining;
    g_scan.channelSelect = static_cast<BYTE>(0x80 >> pass);
    if (!firstPass) {
      WaitDeviceReady(Handle(), OriginalUnit(), &g_scannerStatus);
      BYTE more = kEndMoreFollow;
      DeviceCommand(Handle(), NDCMD_END_SCAN, &more, nullptr, &g_scannerStatus);
    }
  }
  HGLOBAL lut = nullptr;
  BuildScanWindow(&g_scanWindow, &g_store.info, &g_store.session, job, &lut);
  if (WaitDeviceReady(Handle(), OriginalUnit(), &g_scannerStatus) != 0) {
    ReleaseDeviceLut(&g_scanWindow, &lut);
    return TWRC_FAILURE;
  }
  const DWORD windowResult = DeviceCommand(Handle(), NDCMD_SET_WINDOW, &g_scanWindow.directory, nullptr, &g_scannerStatus);
  ReleaseDeviceLut(&g_scanWindow, &lut);
  if (windowResult != 0) return TWRC_CANCEL;
  if (WaitDeviceReady(Handle(), OriginalUnit(), &g_scannerStatus) != 0) return TWRC_FAILURE;
  // Ended whatever the start answers: a start whose answer was lost may
  // have set the device scanning, and a device left scanning refuses the
  // next window.
  ScanEndSent = FALSE;
  if (DeviceCommand(Handle(), NDCMD_START_SCAN, nullptr, nullptr, &g_scannerStatus) != 0) return TWRC_FAILURE;
  g_progress.deviceBytesPerPass = g_progress.deviceBytesPerLine / g_progress.passes;
  --g_progress.passesRemaining;
  return TWRC_SUCCESS;
}

// Reads `bytes` of scan data; 0 read in full, otherwise the TWAIN result.
TW_UINT16 ReadDevice(BYTE* into, DWORD bytes) {
  if (WaitDeviceReady(Handle(), OriginalUnit(), &g_scannerStatus) != 0) return TWRC_FAILURE;
  DWORD got = 0;
  const DWORD result = DeviceRead(Handle(), into, bytes, &got, &g_scannerStatus);
  if (result != 0) return Fail(TWCC_OPERATIONERROR);
  if (got < bytes) {
    ScanJob* job = CurrentJob();
    // An empty feeder shows as a short first read.
    if (g_firstStrip && job && job->settings.UOrg == kOriginalFeeder) return TWRC_CANCEL;
    return Fail(TWCC_OPERATIONERROR);
  }
  return TWRC_SUCCESS;
}

// The channel byte of the pass being read (0x80 red, 0x40 green, 0x20
// blue) for a three-pass scan, whose planes each take their own table;
// 0 (the master table) otherwise.
BYTE ToneChannel() { return g_progress.pixelCode == 5 ? g_scan.channelSelect : 0; }

// Reads the strip's lines and converts them into `out`.
TW_UINT16 ReadStrip(BYTE* out, LONG lines, LONG outBytes) {
  const LONG deviceBytes = g_progress.deviceBytesPerPass;
  const LONG mode = g_progress.scanMode;
  const LONG pixels = g_progress.devicePixelsPerLine;
  if (mode == 2087) {
    const LONG perSub = std::max<LONG>(1, static_cast<LONG>(kSubStripBytes / deviceBytes));
    std::vector<BYTE> work(static_cast<size_t>(perSub) * deviceBytes);
    LONG* errors[3] = {g_errors[0].data(), g_errors[1].data(), g_errors[2].data()};
    for (LONG done = 0; done < lines;) {
      const LONG n = std::min(perSub, lines - done);
      if (TW_UINT16 rc = ReadDevice(work.data(), static_cast<DWORD>(n * deviceBytes))) return rc;
      if (g_scan.softwareTone) ApplyToneToLines(work.data(), deviceBytes, n, g_progress.pixelCode, ToneChannel(), FALSE);
      ConvertRgbToPalette332(out + static_cast<size_t>(done) * outBytes, pixels, n, work.data(), errors);
      done += n;
    }
    return TWRC_SUCCESS;
  }
  if (mode == 2082) {
    // Read at the end of the strip's space (behind its first quarter when
    // a device line is whole pixels), then widened in place from the front.
    // A line of one or two bytes more than its pixels must not run past it.
    const LONG space = CmykLineSpace(outBytes, deviceBytes);
    BYTE* behind = out + static_cast<size_t>(lines) * space - static_cast<size_t>(lines) * deviceBytes;
    if (TW_UINT16 rc = ReadDevice(behind, static_cast<DWORD>(lines * deviceBytes))) return rc;
    if (g_scan.softwareTone) ApplyToneToLines(behind, deviceBytes, lines, g_progress.pixelCode, 0, FALSE);
    std::vector<BYTE> line(static_cast<size_t>(deviceBytes));
    for (LONG i = 0; i < lines; ++i) {
      std::memcpy(line.data(), behind + static_cast<size_t>(i) * deviceBytes, deviceBytes);
      RgbToCmyk(out + static_cast<size_t>(i) * outBytes, pixels, line.data());
    }
    return TWRC_SUCCESS;
  }
  if (TW_UINT16 rc = ReadDevice(out, static_cast<DWORD>(lines * deviceBytes))) return rc;
  // Samples of more than 8 bits go out as the device sent them.
  if (GetAttrInt(ATTR_HIGH_BIT_SCAN)) return TWRC_SUCCESS;
  if (g_scan.softwareTone) ApplyToneToLines(out, deviceBytes, lines, g_progress.pixelCode, ToneChannel(), FALSE);
  ScanJob* job = CurrentJob();
  if (g_progress.pixelCode == 0 || g_progress.pixelCode == 1) {
    const bool invert = job && job->settings.UInv;
    if (invert != (g_session.HostAppCode == 2)) InvertBytes(out, deviceBytes, lines);
  } else if (job && job->settings.UAAdj) {
    // The automatic adjustment: the saturation boost, red first. A pass of a
    // three-pass scan holds one colour, so its pixels are one sample.
    const bool rgb = g_progress.pixelCode == 6;
    const StripDescription strip{pixels, lines, rgb ? 24 : 8, rgb ? 3 : 1, deviceBytes, 1, 100};
    int error = 0;
    if (!ApplySharpenAndHue(out, strip, StripSwitches{0, 1}, &error)) return TWRC_FAILURE;
  }
  return TWRC_SUCCESS;
}

// A strip of 12-bit colour or 16 greys: the device's lines (three bytes or
// one a pixel) are toned, cut to the image width and turned while a pixel is
// still whole bytes, then packed row by row into `out`.
TW_UINT16 ReadPackedStrip(BYTE* out, LONG lines, LONG orientation) {
  const ScanProgress& p = g_progress;
  const LONG deviceBytes = p.deviceBytesPerPass;
  const bool colour = p.scanMode == 2096;
  const LONG lineBytes = p.width * (colour ? 3 : 1);
  const LONG perSub = std::max<LONG>(1, static_cast<LONG>(kSubStripBytes / deviceBytes));
  std::vector<BYTE> work, strip, packed;
  try {
    work.resize(static_cast<size_t>(perSub) * deviceBytes);
    strip.resize(static_cast<size_t>(lines) * lineBytes);
    packed.resize(static_cast<size_t>(std::max(lines, p.width) + 1) / 2 * 3);
  } catch (...) {
    return Fail(TWCC_LOWMEMORY);
  }
  for (LONG done = 0; done < lines;) {
    const LONG n = std::min(perSub, lines - done);
    if (TW_UINT16 rc = ReadDevice(work.data(), static_cast<DWORD>(n * deviceBytes))) return rc;
    if (g_scan.softwareTone) ApplyToneToLines(work.data(), deviceBytes, n, p.pixelCode, ToneChannel(), FALSE);
    // A device line may hold more than the image's pixels (an odd grey line
    // has a byte beyond them).
    for (LONG i = 0; i < n; ++i) {
      std::memcpy(strip.data() + static_cast<size_t>(done + i) * lineBytes,
                  work.data() + static_cast<size_t>(i) * deviceBytes, lineBytes);
    }
    done += n;
  }
  if (orientation != 0 && !TransformStrip(orientation, strip.data(), lineBytes, lines, p.pixelCode)) {
    return Fail(TWCC_LOWMEMORY);
  }
  const bool exchanged = AxesExchanged();
  const LONG rows = exchanged ? p.width : lines, rowPixels = exchanged ? lines : p.width;
  const size_t rowBytes = static_cast<size_t>(RowBytes(rowPixels));
  const size_t unpackedRow = static_cast<size_t>(rowPixels) * (colour ? 3 : 1);
  for (LONG r = 0; r < rows; ++r) {
    const BYTE* from = strip.data() + r * unpackedRow;
    if (colour) PackRgb444(packed.data(), rowPixels, 1, from);
    else PackGray4(packed.data(), rowPixels, 1, from);
    std::memcpy(out + r * rowBytes, packed.data(), rowBytes);
  }
  return TWRC_SUCCESS;
}

// The end of a scan: the device told, the dialog closed, the buffers freed.
TW_UINT16 Finish(TW_UINT16 rc, DWORD deviceResult) {
  ScanJob* job = CurrentJob();
  if (rc == TWRC_FAILURE || rc == TWRC_CANCEL) {
    if (deviceResult != 0) ShowDeviceCondition(nullptr, deviceResult, &g_scannerStatus);
    g_progress.XferPhase = kXferEnded;
    if (job) job->status = 4;
    g_progress.linesRemaining = g_progress.lineCounter = 0;
  } else {
    g_progress.XferPhase = kXferFinished;
    if (job) job->status = 2;
  }
  if (g_scannerStatus.condition != dll32::kConditionBusy) {
    WaitDeviceReady(Handle(), OriginalUnit(), &g_scannerStatus);
    ShowScanStatus(kStatusParking);
    const bool more = g_scan.acquisitionMode == kAcquireBatch && job && LensChangesAfter(job);
    ScanEndByte = rc != TWRC_XFERDONE || more ? kEndFinal : kEndMoreFollow;
    if (!ScanEndSent) DeviceCommand(Handle(), NDCMD_END_SCAN, &ScanEndByte, nullptr, &g_scannerStatus);
    ScanEndSent = TRUE;
  }
  ShowScanStatus(kStatusClose);
  for (auto& e : g_errors) std::vector<LONG>().swap(e);
  return rc;
}

}  // namespace

LONG MapHighResolution(LONG dpi) {
  if (dpi <= 400) return dpi;
  if (dpi % 300 == 0) return 600;
  if (dpi % 400 == 0) return 800;
  if (dpi % 500 == 0) return 500;
  if (dpi % 700 == 0) return 700;
  if (dpi % 1100 == 0) return 550;
  if (dpi % 1300 == 0) return 650;
  return dpi / 2;
}

TW_UINT16 GetImageInfo(TW_IMAGEINFO* info) {
  ScanJob* job = CurrentJob();
  if (info == nullptr || job == nullptr) return Fail(TWCC_SEQERROR);
  const LONG mode = job->settings.UScMd;
  DeviceWindow dw;
  GetJobDeviceWindow(&dw, job);
  DeviceImageSize size{};
  g_scannerStatus.size = dll32::kStatusSize;
  const DWORD result = DeviceCommand(Handle(), NDCMD_GET_IMAGE_SIZE, &dw, &size, &g_scannerStatus);
  if (result != 0) {
    ShowDeviceCondition(nullptr, result, &g_scannerStatus);
    return Fail(TWCC_SEQERROR);
  }
  // Counts beyond a signed number are no image the device can deliver (as
  // lines, 0xFFFFFFFF read as -1 and passed every size check).
  if (size.bytesPerLine > 0x7FFFFFFFu || size.lines > 0x7FFFFFFFu) {
    g_progress.XferPhase = kXferCannotStart;
    return Fail(TWCC_OPERATIONERROR);
  }
  const int pixelCode = dw.pixelCode, bits = dw.bitsPerSample, bytesPerSample = (bits + 7) / 8;
  LONG devicePixels;
  if (pixelCode == 0 || pixelCode == 1) {
    devicePixels = static_cast<LONG>(size.bytesPerLine) * 8;
  } else if (mode == 2095) {
    devicePixels = static_cast<LONG>(size.bytesPerLine & ~1u);
  } else if (pixelCode == 2 || pixelCode == 5) {
    devicePixels = static_cast<LONG>(size.bytesPerLine) / bytesPerSample;
  } else {
    devicePixels = static_cast<LONG>(size.bytesPerLine) / bytesPerSample / 3;
  }
  const LONG maxDpi = GetAttrInt(ATTR_MAX_DPI);
  if (maxDpi > 0 && (dw.xResolution > maxDpi || dw.yResolution > maxDpi)) {
    UI_MessageBox(nullptr, 21026, 21002, MB_OK | MB_ICONSTOP);
    return Fail(TWCC_OPERATIONERROR);
  }
  const LONG resolution = GetJobResolution(job);
  info->XResolution = TW_FIX32{static_cast<TW_INT16>(resolution), 0};
  info->YResolution = info->XResolution;
  LONG width = devicePixels, length = static_cast<LONG>(size.lines);
  if (job->settings.UScaleId == kScaleCustom) {
    const float inchesWide = (job->frame.right - job->frame.left) * 0.00083333335f;
    const float inchesHigh = (job->frame.bottom - job->frame.top) * 0.00083333335f;
    const LONG scaledWidth = static_cast<LONG>(
        Unit_Convert(job->settings.UXScale, 3, job->settings.UWidthUnitId, inchesWide, static_cast<float>(resolution)));
    const LONG scaledLength = static_cast<LONG>(Unit_Convert(job->settings.UYScale, 3, job->settings.UHeightUnitId,
                                                             inchesHigh, static_cast<float>(resolution)));
    // Never more than the device sends.
    width = std::clamp<LONG>(scaledWidth, 0, devicePixels);
    length = std::clamp<LONG>(scaledLength, 0, static_cast<LONG>(size.lines));
  }

  int bitsPerPixel = pixelCode <= 1 ? 1 : pixelCode == 2 ? bytesPerSample * 8 : bytesPerSample * 24;
  if (mode == 2087) bitsPerPixel = 8;
  if (mode == 2096) bitsPerPixel = 12;
  if (mode == 2095) bitsPerPixel = 4;
  if (mode == 2082) bitsPerPixel = 32;
  info->BitsPerPixel = static_cast<TW_INT16>(bitsPerPixel);
  info->Planar = pixelCode == 5;
  info->Compression = 0;
  std::fill(std::begin(info->BitsPerSample), std::end(info->BitsPerSample), TW_INT16{0});
  if (bitsPerPixel > 23 || mode == 2096) {
    const int samples = mode == 2082 ? 4 : 3;
    info->SamplesPerPixel = static_cast<TW_INT16>(samples);
    for (int i = 0; i < samples; ++i) info->BitsPerSample[i] = static_cast<TW_INT16>(bitsPerPixel / samples);
    info->PixelType = mode == 2082 ? TWPT_CMYK : TWPT_RGB;
  } else {
    info->SamplesPerPixel = 1;
    info->BitsPerSample[0] = static_cast<TW_INT16>(bitsPerPixel);
    info->PixelType = bitsPerPixel == 1 ? TWPT_BW : mode == 2087 ? TWPT_PALETTE : TWPT_GRAY;
  }

  ScanProgress& p = g_progress;
  p = ScanProgress{};
  p.scanMode = mode;
  p.linesPerPass = p.linesRemaining = p.lineCounter = p.lineCounterStart = length;
  p.passes = p.passesRemaining = pixelCode == 5 ? 3 : 1;
  p.deviceBytesPerLine = static_cast<LONG>(size.bytesPerLine) * p.passes;
  p.devicePixelsPerLine = devicePixels;
  p.width = width;
  p.bitsPerSample = mode == 2095 ? 4 : mode == 2096 ? 12 : bits;
  p.pixelCode = pixelCode;
  p.xResolution = dw.xResolution;
  p.yResolution = dw.yResolution;
  if (pixelCode == 0 || pixelCode == 1) {
    p.outputBytesPerLine = (width + 7) / 8;
  } else if (mode == 2095) {
    p.outputBytesPerLine = (width + 1) / 2;  // a last odd pixel kept
  } else if (mode == 2096) {
    p.outputBytesPerLine = (bytesPerSample * width * 3 + 1) / 2;  // a last odd pixel kept whole
  } else if (pixelCode == 2 || pixelCode == 5) {
    p.outputBytesPerLine = bytesPerSample * width;
  } else {
    p.outputBytesPerLine = bytesPerSample * width * 3;
  }
  // An image whose bytes do not fit 32 bits cannot be handed over.
  if (int64_t{p.outputBytesPerLine} * length * 4 > 0x7FFFFFFF ||
      int64_t{p.deviceBytesPerLine} * length > 0x7FFFFFFF) {
    p.XferPhase = kXferCannotStart;
    return Fail(TWCC_OPERATIONERROR);
  }
  if (AxesExchanged()) std::swap(width, length);
  info->ImageWidth = width;
  info->ImageLength = length;
  p.XferPhase = kXferRunning;
  return TWRC_SUCCESS;
}

TW_UINT16 ReadScanData(TW_IMAGEMEMXFER* xfer) {
  ScanProgress& p = g_progress;
  if (p.XferPhase == kXferEnded) return Finish(TWRC_CANCEL, 0);
  if (p.XferPhase == kXferCannotStart || xfer == nullptr) return Finish(TWRC_FAILURE, 0);
  ScanJob* job = CurrentJob();
  g_scannerStatus.size = dll32::kStatusSize;
  g_scannerStatus.condition = 0;

  if (p.linesRemaining == p.linesPerPass) {
    TW_UINT16 rc = StartPass(job);
    // A device that would not start the scan: the failure says so.
    if (rc == TWRC_FAILURE) g_session.ConditionCode = TWCC_OPERATIONERROR;
    if (rc != TWRC_SUCCESS) return Finish(rc, g_scannerStatus.condition ? 1 : 0);
  }

  // Buffer checks.
  const LONG deviceBytes = p.deviceBytesPerPass;
  if (xfer->Memory.Length < static_cast<TW_UINT32>(deviceBytes)) {
    g_session.ConditionCode = TWCC_BADVALUE;
    return Finish(TWRC_FAILURE, 0);
  }
  // A failure says why: asked past the image's end, or memory that is not
  // the application's to hand over.
  if (p.linesRemaining <= 0 || (xfer->Memory.Flags & TWMF_DSOWNS)) {
    g_session.ConditionCode = p.linesRemaining <= 0 ? TWCC_SEQERROR : TWCC_BADVALUE;
    return Finish(TWRC_FAILURE, 0);
  }
  LONG outBytes = deviceBytes;
  if (p.scanMode == 2082) outBytes = deviceBytes / 3 * 4;
  else if (p.scanMode == 2087) outBytes = deviceBytes / 3;
  else if (p.scanMode == 2095) outBytes = deviceBytes / 2;
  else if (p.scanMode == 2096) outBytes = (deviceBytes + 1) / 2;
  const LONG lineSpace = p.scanMode == 2082 ? CmykLineSpace(outBytes, deviceBytes) : outBytes;
  LONG lines = outBytes > 0 ? static_cast<LONG>(xfer->Memory.Length / static_cast<TW_UINT32>(lineSpace)) : 0;
  if (lines == 0) {
    g_session.ConditionCode = TWCC_OPERATIONERROR;
    return Finish(TWRC_FAILURE, 0);
  }
  lines = std::min(lines, p.linesRemaining);
  const int mode = g_scan.acquisitionMode;
  const LONG orientation = mode == kAcquireUnionToFile || mode == kAcquireJobToFile ? 0 : GetAttrInt(ATTR_ORIENTATION);
  // The transforms that put a strip's first line last (at its bottom, or
  // at its right after a clockwise turn) deliver the image from its end.
  const bool bottomUp = orientation == 1 || orientation == 2 || orientation == 5 || orientation == 6;
  if (PackedMode() && AxesExchanged()) {
    lines = TurnedPackedLines(lines, bottomUp, xfer->Memory.Length);
    if (lines == 0) {
      g_session.ConditionCode = TWCC_BADVALUE;
      return Finish(TWRC_FAILURE, 0);
    }
  }
  // Orientation transforms need the strip's device lines and their turned
  // form in the buffer.
  BYTE* buffer = nullptr;
  const bool handle = xfer->Memory.Flags & TWMF_HANDLE;
  if (handle) {
    buffer = static_cast<BYTE*>(GlobalLock(static_cast<HGLOBAL>(xfer->Memory.TheMem)));
  } else if (xfer->Memory.Flags & TWMF_POINTER) {
    buffer = static_cast<BYTE*>(xfer->Memory.TheMem);
  } else {
    g_session.ConditionCode = TWCC_BADVALUE;
    return Finish(TWRC_FAILURE, 0);
  }
  auto unlock = [&]() {
    if (handle && buffer) GlobalUnlock(static_cast<HGLOBAL>(xfer->Memory.TheMem));
  };
  if (buffer == nullptr) {
    g_session.ConditionCode = TWCC_OPERATIONERROR;
    return Finish(TWRC_FAILURE, 0);
  }
  if (ShowScanStatus(kStatusPump)) {
    unlock();
    return Finish(TWRC_CANCEL, 0);
  }

  TW_UINT16 rc = PackedMode() ? ReadPackedStrip(buffer, lines, orientation) : ReadStrip(buffer, lines, outBytes);
  if (rc != TWRC_SUCCESS) {
    unlock();
    return Finish(rc, g_scannerStatus.condition ? 1 : 0);
  }
  g_firstStrip = false;
  if (!PackedMode()) {
    // Lines longer than the image are cut to it.
    if (p.devicePixelsPerLine != p.width && p.outputBytesPerLine < outBytes) {
      for (LONG i = 1; i < lines; ++i) {
        std::memmove(buffer + static_cast<size_t>(i) * p.outputBytesPerLine, buffer + static_cast<size_t>(i) * outBytes,
                     p.outputBytesPerLine);
      }
    }
    if (orientation != 0) {
      TransformStrip(orientation, buffer, p.outputBytesPerLine, lines, p.pixelCode == 5 ? 2 : p.pixelCode);
    }
  }
  const LONG delivered = p.linesPerPass - p.linesRemaining;
  const LONG offset = bottomUp ? p.linesRemaining - lines : delivered;

  xfer->Compression = 0;
  if (AxesExchanged()) {
    xfer->BytesPerRow = static_cast<TW_UINT32>(RowBytes(lines));
    xfer->Columns = static_cast<TW_UINT32>(lines);
    xfer->Rows = static_cast<TW_UINT32>(p.width);
    xfer->YOffset = 0;
    xfer->XOffset = static_cast<TW_UINT32>(offset);
  } else {
    xfer->BytesPerRow = static_cast<TW_UINT32>(RowBytes(p.width));
    xfer->Columns = static_cast<TW_UINT32>(p.width);
    xfer->Rows = static_cast<TW_UINT32>(lines);
    xfer->XOffset = 0;
    xfer->YOffset = static_cast<TW_UINT32>(offset);
  }
  xfer->BytesWritten = xfer->BytesPerRow * xfer->Rows;
  p.linesRemaining -= lines;
  p.lineCounter -= lines;
  unlock();

  const LONG percent = 100 - p.passesRemaining * 100 / p.passes -
                       static_cast<LONG>(int64_t{p.linesRemaining} * 100 / (int64_t{p.passes} * p.linesPerPass));
  ShowScanStatus(std::clamp<LONG>(percent, 0, 100));
  if (p.linesRemaining > 0) return TWRC_SUCCESS;
  if (p.passesRemaining > 0) {
    p.linesRemaining = p.lineCounter = p.linesPerPass;
    return TWRC_SUCCESS;
  }
  ShowScanStatus(100);
  return Finish(TWRC_XFERDONE, 0);
}

void EndDeviceScan() {
  if (ScanEndSent) return;
  DeviceCommand(Handle(), NDCMD_END_SCAN, &ScanEndByte, nullptr, &g_scannerStatus);
  ScanEndSent = TRUE;
}

void EndTransfer() {
  UI_DisableWindows(FALSE);
  HWND preview = nullptr;
  GetAttribute(ATTR_PREVIEW_WND, &preview);
  if (preview) SendMessageA(preview, kPreviewDone, 0, 0);
}

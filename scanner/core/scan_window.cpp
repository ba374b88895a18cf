/*
 * Settles how a scan's tone work is divided between the device and the data source, and writes the
 * blocks that tell the device. BuildScanWindow takes the geometry from GetJobDeviceWindow, fixes
 * levels, lamp, filter and acquisition mode, builds the tone tables, and last has BuildDeviceLut
 * turn them into a lookup table. The order matters, because the lookup table is made from the
 * filled window block and the finished tone tables. The result is shared through g_scan:
 * acquisitionMode and channelSelect are read, softwareTone and identityLevels are rewritten.
 * ReleaseDeviceLut ends the life of the lookup table.
 */
#include "scanner/core/scan_window.h"

#include "common/scanlib/raw_scan_file.h"

#include <algorithm>
#include <cstring>

#include "scanner/core/attributes.h"
#include "scanner/core/scan_job.h"
#include "scanner/core/session_settings.h"
#include "scanner/core/tone_tables.h"
#include "scanner/core/ui_helpers.h"

ScanDecisions g_scan;

namespace {

namespace win = dll32::window;

// The temporary-file record the mode block points to in modes 5 and 6.
TemporaryFileRecord g_temporaryFileRecord;

// A value of `from` bits at the scale of `to` bits.
DWORD ScaleBits(DWORD value, int from, int to) { return from >= to ? value >> (from - to) : value << (to - from); }

// Highlight and shadow pairs: master, red, green, blue.
struct Levels {
  LONG highlight[4];
  LONG shadow[4];
};

void AllPairs(Levels* levels, LONG highlight, LONG shadow) {
  for (int c = 0; c < 4; ++c) {
    levels->highlight[c] = highlight;
    levels->shadow[c] = shadow;
  }
}

// Maps a pass's select byte to its index in the level and tone arrays: 0x20 gives 3, 0x40 gives 2,
// and 0x80 or any other value gives 1.
int PassChannel(BYTE select) { return select == 0x20 ? 3 : select == 0x40 ? 2 : 1; }

// Frames are kept in 1/1200 inch. With 600 units an inch, 2400 becomes 2400 * 600 / 1200 = 1200;
// the division drops any fraction.
LONG ToDeviceUnits(LONG value, WORD base) { return base == 1200 ? value : value * base / 1200; }

}  // namespace

// A null job yields a window that is zero except for its size. Right and bottom are limited to the
// maximum extent less one before the lens offset comes off, so the limit applies in the frame's
// own coordinates.
void GetJobDeviceWindow(DeviceWindow* window, ScanJob* job) {
  std::memset(window, 0, sizeof *window);
  window->size = sizeof *window;
  if (job == nullptr) return;
  const ScannerCapsBlock& caps = g_store.info.caps;
  window->pixelCode = static_cast<BYTE>(UI_ModeToPixelCode(job->settings.UScMd));
  window->bitsPerSample = static_cast<BYTE>(UI_BitsPerSample(window->pixelCode));
  LONG x = 0, y = 0;
  UI_GetOutputSize(job, &x, &y, TRUE);
  window->xResolution = static_cast<WORD>(x);
  window->yResolution = static_cast<WORD>(y);
  LONG left = ToDeviceUnits(job->frame.left, caps.baseResolution);
  LONG top = ToDeviceUnits(job->frame.top, caps.baseResolution);
  LONG right = std::min(ToDeviceUnits(job->frame.right, caps.baseResolution), GetAttrInt(ATTR_MAX_WIDTH) - 1);
  LONG bottom = std::min(ToDeviceUnits(job->frame.bottom, caps.baseResolution), GetAttrInt(ATTR_MAX_HEIGHT) - 1);
  const int lens = UI_LensCode();
  // The second lens counts from its own area, so that area's offset comes off all four edges. With
  // lens2Left 1000, a left edge of 1500 is sent as 500.
  if (lens == 2 && GetAttrInt(ATTR_LENS) != 1) {
    left -= caps.lens2Left;
    right -= caps.lens2Left;
    top -= caps.lens2Top;
    bottom -= caps.lens2Top;
  }
  // An edge before the lens area is negative here; cast straight to WORD, -1 would become 65535,
  // so it is raised to 0 first.
  window->left = static_cast<WORD>(std::max<LONG>(left, 0));
  window->top = static_cast<WORD>(std::max<LONG>(top, 0));
  window->right = static_cast<WORD>(std::max<LONG>(right, 0));
  window->bottom = static_cast<WORD>(std::max<LONG>(bottom, 0));
  window->lens = static_cast<BYTE>(lens);
  if ((g_scan.acquisitionMode == kAcquireFromUnionFile || g_scan.acquisitionMode == kAcquireFromJobFile) &&
      window->pixelCode == 5) {
    // With code 6, BuildScanWindow no longer treats the job as a single-channel pass and ignores
    // channelSelect. The bits per sample were already derived from code 5 and stay.
    window->pixelCode = 6;
  }
}

// Returns 1 even for a null job, which leaves both blocks zero past their first four bytes and no
// table.
int BuildScanWindow(ScanWindowRecord* record, ScannerInfo* info, SessionSettings*, ScanJob* job,
                    HGLOBAL* lookupTable) {
  *lookupTable = nullptr;
  InitScanWindowRecord(record);
  BYTE* w = record->window;
  BYTE* m = record->mode;
  // The first four bytes of each block stay as InitScanWindowRecord left them. Fields that a later
  // step skips, such as the lamp words, go out as zero.
  std::memset(w + 4, 0, dll32::kWindowBlockSize - 4);
  std::memset(m + 4, 0, dll32::kModeBlockSize - 4);
  if (job == nullptr) return 1;
  const JobSettings& js = job->settings;
  const ScannerCapsBlock& caps = info->caps;
  const int mode = g_scan.acquisitionMode;

  // 1. The device window and the fixed values.
  DeviceWindow dw;
  GetJobDeviceWindow(&dw, job);
  w[win::kLens] = static_cast<BYTE>(UI_LensCode());
  w[win::kOriginal] = static_cast<BYTE>(UI_OriginalToCode(js.UOrg));
  w[win::kPixelCode] = js.UScMd == 2094 ? 1 : dw.pixelCode;
  w[win::kChannel] = dw.pixelCode == 5 ? g_scan.channelSelect : static_cast<BYTE>(UI_HalftoneToValue(js.UScMd));
  w[win::kBits] = dw.bitsPerSample;
  PutBlockWord(w, win::kXResolution, dw.xResolution);
  PutBlockWord(w, win::kYResolution, dw.yResolution);
  PutBlockWord(w, win::kLeft, dw.left);
  PutBlockWord(w, win::kLeft + 2, dw.top);
  PutBlockWord(w, win::kLeft + 4, dw.right);
  PutBlockWord(w, win::kLeft + 6, dw.bottom);
  w[22] = 0;
  w[23] = 1;
  PutBlockWord(w, 24, 255);
  PutBlockWord(w, win::kContrast, js.UCnt);
  const LONG brightness = UI_IsLineart() && js.UInv ? -js.UBrt : js.UBrt;
  PutBlockWord(w, win::kThreshold, UI_BrightnessToLevel(brightness));
  w[46] = 1;
  w[win::kQuality] = g_store.preferences.QualityScan ? 2 : 3;
  w[48] = 0;
  w[54] = js.UScMd == 2095 || js.UScMd == 2096 ? 4 : 8;
  PutBlockWord(w, 57, 1);

  // 2. Levels.
  Levels levels;
  // In a three-pass scan all four pairs carry the levels of the channel being scanned:
  // channelSelect 0x40 picks entry 2. Outside colour the master pair fills all four.
  if (UI_IsColorMode() && dw.pixelCode != 5) {
    for (int c = 0; c < 4; ++c) {
      levels.highlight[c] = js.UH.v[c];
      levels.shadow[c] = js.US.v[c];
    }
  } else if (dw.pixelCode == 5) {
    const int c = PassChannel(g_scan.channelSelect);
    AllPairs(&levels, js.UH.v[c], js.US.v[c]);
  } else {
    AllPairs(&levels, js.UH.v[0], js.US.v[0]);
  }

  // 3. Lamp.
  if (!js.UAutoLamp) {
    // Maps -100..100 to 0..256 and then keeps it within 1..255, so neither word of the pair
    // becomes 0. A UCalLamp of 0 gives 128 and 128, 100 gives 255 and 1.
    const LONG level = std::clamp<LONG>((js.UCalLamp + 100) * 256 / 200, 1, 255);
    PutBlockWord(w, win::kLamp, level);
    PutBlockWord(w, win::kLampLow, 256 - level);
  }

  // 4. Mode block and directory.
  const int filter = dw.bitsPerSample >= 8 ? UI_FilterToCode(js.UFlt) : 0;
  PutBlockWord(m, 8, filter);
  PutBlockWord(m, 10, filter == 6 ? js.UUSMAmt : 0);
  PutBlockWord(m, 16, dw.bitsPerSample >= 8 ? UI_DescreenToLpi(js.UDsc) : 0);
  record->directory.value = 1000;
  record->directory.lookupTable = nullptr;
  bool tableWanted = dw.bitsPerSample > 1, range = true;
  g_scan.identityLevels = FALSE;
  g_scan.softwareTone = FALSE;
  const bool negative = UI_IsNegativeOriginal();

  // 5-6. Levels left to the tables.
  // The union of a batch is scanned untouched (neutral levels, no table):
  // each job cut from it gets its own tones once, through the tables.
  if (mode == kAcquireBatch || mode == kAcquireUnionToFile || mode == kAcquireFromUnionFile ||
      mode == kAcquireFromJobFile || (js.UInv && !negative)) {
    // The neutral pair 255 and 0 keeps the device from applying levels that the tables apply as
    // well. Batch scans and inverted jobs still want a table; modes 3, 5 and 6 give it up here.
    AllPairs(&levels, 255, 0);
    g_scan.identityLevels = TRUE;
    if (mode == kAcquireUnionToFile || mode == kAcquireFromUnionFile || mode == kAcquireFromJobFile) {
      tableWanted = false;
    }
    if (mode == kAcquireFromJobFile) range = false;
    // Step 8 acts only while a table is wanted, and this mode has just dropped it, so the flag is
    // set here. Modes 3 and 6 end with it FALSE.
    if (mode == kAcquireFromUnionFile) g_scan.softwareTone = TRUE;
  } else if (negative) {
    g_scan.identityLevels = TRUE;
    // A negative outside colour moves the levels of entry 2 into the master pair. A colour
    // negative keeps the channel pairs from step 2 and only its master becomes neutral.
    if (!UI_IsColorMode()) {
      levels.highlight[0] = js.UH.v[2];
      levels.shadow[0] = js.US.v[2];
      for (int c = 1; c < 4; ++c) {
        levels.highlight[c] = 255;
        levels.shadow[c] = 0;
      }
    } else {
      levels.highlight[0] = 255;
      levels.shadow[0] = 0;
    }
  }
  for (int c = 0; c < 4; ++c) {
    PutBlockWord(w, win::kLevels + 4 * c, levels.highlight[c]);
    PutBlockWord(w, win::kLevels + 4 * c + 2, levels.shadow[c]);
  }

  // 7. By acquisition mode.
  if (mode == kAcquirePreview) {
    DeviceImageSize size{};
    ScannerStatus status = {dll32::kStatusSize, 0, {}};
    DWORD handle = static_cast<DWORD>(GetAttrInt(ATTR_DEVICE_HANDLE));
    if (DeviceCommand(handle, NDCMD_GET_IMAGE_SIZE, &dw, &size, &status) == 0) {
      const LONG dpi = std::max<LONG>(g_store.previewDisplayDpi, 20);
      // Bytes per line times dpi over 1024, rounded up: 1000 bytes at 72 dpi give 73023 / 1024 =
      // 71. If the command fails, the word stays 0.
      PutBlockWord(m, 18, static_cast<int>((int64_t{size.bytesPerLine} * dpi + 1023) / 1024));
    }
    w[win::kQuality] = 0;
    // Without a wanted table, step 8 leaves softwareTone FALSE too.
    if (!negative && !g_store.preferences.PrevCurrentParam) tableWanted = false;
  } else if (mode == kAcquireBatch) {
    w[win::kSource] = 2;
    int next = 0;
    if (ScanJob* following = NextInBatchOrder(job)) {
      // The next frame's top in device units, multiplied in 64 bits. It is 0 for the last job, or
      // when the next job uses another lens.
      next = static_cast<int>(int64_t{caps.baseResolution} * following->frame.top / 1200);
      if (caps.lensCount > 1 && following->settings.ULenId != js.ULenId) next = 0;
    }
    PutBlockWord(w, win::kNextFrame, next);
  } else if (mode == kAcquireFromUnionFile || mode == kAcquireFromJobFile) {
    // The mode block stores only the address of this record, so the record lives at namespace
    // scope and outlasts the call.
    g_temporaryFileRecord = TemporaryFileRecord{sizeof(TemporaryFileRecord), g_scan.temporaryFile, {}};
    const DWORD address = static_cast<DWORD>(reinterpret_cast<uintptr_t>(&g_temporaryFileRecord));
    std::memcpy(m + kModeTemporaryFileRecord, &address, 4);
    w[win::kSource] = 1;
  }

  // 8. A device that takes no table leaves the tones to the data source.
  if (!(caps.windowByte42 & 0x01) && tableWanted) {
    // SetDefaultDeviceInfo's windowByte42 of 14 has bit 0 clear, so with those defaults the tones
    // fall to the data source.
    tableWanted = false;
    g_scan.softwareTone = TRUE;
  }
  // 9-10. The tone tables for whichever side applies them.
  DWORD flags = GetToneFlags(FALSE);
  if (tableWanted && (caps.byte44 & 0x06) && !negative) {
    // With more than 8 index bits BuildDeviceLut folds the levels into its own level tables and
    // reads them backwards for an inverted job. Leaving these flags set would apply both twice.
    flags &= ~kToneLevels;
    if (g_scan.identityLevels) flags &= ~kToneInvert;
  }
  BuildOutputRangeTables(256, range);
  BuildToneTables(256, flags, g_scan.identityLevels);
  if (negative && w[win::kSource] != 1) BuildPreviewToneTables(TRUE);

  // 11. The lookup table.
  if (tableWanted) {
    *lookupTable = BuildDeviceLut(record, info, job, g_scan.identityLevels);
    // The block stays locked so that the directory's pointer remains valid until ReleaseDeviceLut.
    if (*lookupTable) record->directory.lookupTable = static_cast<BYTE*>(GlobalLock(*lookupTable));
  }
  return 1;
}

// Clears both the handle and the pointer, so a second call does nothing.
void ReleaseDeviceLut(ScanWindowRecord* record, HGLOBAL* lookupTable) {
  if (*lookupTable) {
    GlobalUnlock(*lookupTable);
    GlobalFree(*lookupTable);
  }
  *lookupTable = nullptr;
  record->directory.lookupTable = nullptr;
}

// Composes levels and tone curve into one table per channel sent. The block is returned unlocked,
// and a failure frees everything allocated so far.
HGLOBAL BuildDeviceLut(ScanWindowRecord* record, ScannerInfo* info, ScanJob* job, BOOL identityLevels) {
  if (job == nullptr) return nullptr;
  const ScannerCapsBlock& caps = info->caps;
  const JobSettings& js = job->settings;
  // Index width k and entry width are chosen separately: k = 10 with 12-bit entries and three
  // tables needs 1024 * 2 * 3 = 6144 bytes after the header.
  const int k = (caps.byte44 & 0x04) ? 12 : (caps.byte44 & 0x02) ? 10 : 8;
  int entryBits = 8;
  if (js.UMBit) entryBits = (caps.flags & kFlagTwelveBits) ? 12 : (caps.flags & kFlagTenBits) ? 10 : 8;
  const bool negative = UI_IsNegativeOriginal();
  const BYTE* w = record->window;
  ToneTableSet tones{};
  GetAttribute(negative && w[dll32::window::kSource] != 1 ? ATTR_PREVIEW_TONE_TABLES : ATTR_TONE_TABLES, &tones);

  const int pixelCode = w[dll32::window::kPixelCode];
  int channels[3] = {0, 0, 0}, tables = 1;
  if (pixelCode == 6) {
    tables = 3;
    channels[0] = 1, channels[1] = 2, channels[2] = 3;
  } else if (pixelCode == 5) {
    channels[0] = PassChannel(w[dll32::window::kChannel]);
  }
  const size_t entries = size_t{1} << k, entryBytes = entryBits > 8 ? 2 : 1;
  HGLOBAL block = GlobalAlloc(GHND, dll32::kLookupHeaderSize + entries * entryBytes * tables);
  if (block == nullptr) return nullptr;
  BYTE* p = static_cast<BYTE*>(GlobalLock(block));
  HGLOBAL levelTables[4] = {};
  // Frees the level tables and the block but not the tone tables, which are only borrowed; a tone
  // table that is locked must be unlocked before this is called.
  auto fail = [&]() -> HGLOBAL {
    for (HGLOBAL& t : levelTables) {
      if (t) GlobalFree(t);
    }
    if (p) GlobalUnlock(block);
    GlobalFree(block);
    return nullptr;
  };
  if (p == nullptr) return fail();
  const DWORD header = dll32::kLookupHeaderSize;
  std::memcpy(p, &header, 4);
  p[4] = static_cast<BYTE>(tables);
  p[5] = static_cast<BYTE>(tables == 1 ? channels[0] : 0);
  p[6] = static_cast<BYTE>(k);
  p[7] = static_cast<BYTE>(entryBits);

  if (k > 8) {
    // Level tables of 2^k entries from the job's levels, neutral where the
    // window or the tone tables carry them.
    LONG highlights[4], shadows[4], gammas[4];
    for (int c = 0; c < 4; ++c) {
      // With pixel code 6 and identity levels, tables 1 to 3 take the job's own values and the
      // master stays neutral. Without identity levels the channel tables are neutral.
      const bool neutral = negative || (c > 0 && !identityLevels) || (c == 0 && pixelCode == 6);
      highlights[c] = neutral ? 255 : js.UH.v[c];
      shadows[c] = neutral ? 0 : js.US.v[c];
      gammas[c] = neutral ? 100 : js.UG.v[c];
      levelTables[c] = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, entries * sizeof(WORD));
      if (levelTables[c] == nullptr) return fail();
    }
    if (!UI_BuildGammaRamps(levelTables, highlights, shadows, gammas, static_cast<int>(entries))) return fail();
  }
  const bool reversed = GetAttrInt(ATTR_INVERT) && !negative;
  for (int t = 0; t < tables; ++t) {
    const int c = channels[t];
    const WORD* tone = tones.table[c] ? static_cast<const WORD*>(GlobalLock(tones.table[c])) : nullptr;
    if (tone == nullptr) return fail();
    BYTE* out = p + header + t * entries * entryBytes;
    if (k == 8) {
      // Wider entries carry the tone at their own scale (a byte would be a
      // quarter of a 10-bit range).
      for (size_t i = 0; i < entries; ++i) {
        // A tone of 200 in a 10-bit entry becomes 800, stored as 0x03, 0x20: high byte first, the
        // reverse of PutBlockWord.
        const DWORD value = ScaleBits(tone[i] & 0xFF, 8, entryBits);
        if (entryBytes == 2) {
          out[2 * i] = static_cast<BYTE>(value >> 8);
          out[2 * i + 1] = static_cast<BYTE>(value & 0xFF);
        } else {
          out[i] = static_cast<BYTE>(value);
        }
      }
    } else {
      const WORD* level = static_cast<const WORD*>(GlobalLock(levelTables[c]));
      if (level == nullptr) {
        GlobalUnlock(tones.table[c]);
        return fail();
      }
      const int shift = k - 8;
      for (size_t i = 0; i < entries; ++i) {
        const size_t from = reversed ? entries - 1 - i : i;
        const DWORD v = level[from];
        // Splits the level into a tone index and a remainder for interpolation. For k = 10, a
        // level of 513 gives whole 128 and fraction 1; on a straight curve 129 * 1 + 128 * 3 =
        // 513, which an 8-bit entry stores as 128. The weights add up to 1 << shift, so the sum is
        // already at k bits. Index 255 serves as its own neighbour at the top.
        const DWORD whole = std::min<DWORD>(v >> shift, 255);
        const DWORD fraction = v - (whole << shift);
        // A value of k bits, turned into an entry of the entry bits.
        const DWORD value = ScaleBits(
            tone[std::min<DWORD>(whole + 1, 255)] * fraction + tone[whole] * ((1u << shift) - fraction), k, entryBits);
        if (entryBytes == 2) {
          out[2 * i] = static_cast<BYTE>(value >> 8);
          out[2 * i + 1] = static_cast<BYTE>(value & 0xFF);
        } else {
          out[i] = static_cast<BYTE>(value);
        }
      }
      GlobalUnlock(levelTables[c]);
    }
    GlobalUnlock(tones.table[c]);
  }
  for (HGLOBAL& t : levelTables) {
    if (t) GlobalFree(t);
  }
  GlobalUnlock(block);
  return block;
}

// Clip records, regions built from scans, and the scan records (ops 40 and
// 41). Clip regions are kept in device units; every pass starts with the
// band clip and the skip flag clear.
#include <algorithm>
#include <cstring>
#include <vector>

#include "spool/brush_emulation.h"
#include "spool/player_internal.h"

namespace {

// RGNDATA blocks stay within 64 KB: a 32-byte header and 4,094 rectangles.
constexpr DWORD kRectsPerBlock = 4094;
// Byte places counted from the start of the payload, so PlayScanClip goes back to a fresh copy of
// the cursor for each one.
constexpr DWORD kScansOffsetAt = 2;
constexpr DWORD kScanBoundsAt = 12;
constexpr DWORD kScanCountAt = 20;

// Makes `region` (or, when null, the band clip) the DC's clip; the player
// owns the region from now on.
void InstallClip(HDC dc, PlaybackState& state, HRGN region) {
  // SelectClipRgn copies the region, so the DC does not depend on the old handle deleted here. The
  // region passed in must not be state.bandClip itself, or the next clip record would delete the
  // band clip.
  if (state.recordClip) DeleteObject(state.recordClip);
  state.recordClip = region;
  SelectClipRgn(dc, region ? region : state.bandClip);
}

// With a band, a record clip never reaches beyond it.
HRGN WithinBand(const PlaybackState& state, HRGN region) {
  // Changes the region in place and hands the same handle back. Null passes through and makes
  // InstallClip fall back to the band clip; an empty intersection is not null and clips everything
  // away.
  if (region && state.bandClip) CombineRgn(region, region, state.bandClip, RGN_AND);
  return region;
}

HRGN MakeBlock(std::vector<BYTE>& block, DWORD count, const RECT* bounds) {
  auto* header = reinterpret_cast<RGNDATAHEADER*>(block.data());
  const RECT* rects = reinterpret_cast<const RECT*>(block.data() + sizeof(RGNDATAHEADER));
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = count;
  header->nRgnSize = count * sizeof(RECT);
  if (bounds) {
    header->rcBound = *bounds;
  } else {
    SetRectEmpty(&header->rcBound);
    for (DWORD i = 0; i < count; ++i) UnionRect(&header->rcBound, &header->rcBound, &rects[i]);
  }
  return ExtCreateRegion(nullptr, sizeof(RGNDATAHEADER) + count * sizeof(RECT),
                         reinterpret_cast<const RGNDATA*>(block.data()));
}

HRGN ClipRegionFromData(HDC dc, PayloadCursor& data) {
  DWORD size = data.Remaining();
  RGNDATAHEADER header;
  if (!data.Get(&header) || header.dwSize < sizeof header || header.dwSize > size) return nullptr;
  // Divided rather than multiplied: in a 32-bit build an nCount of 0x10000000 times 16 would wrap
  // to 0 and pass.
  if (header.nCount > (size - header.dwSize) / sizeof(RECT)) return nullptr;
  std::vector<BYTE> copy(sizeof header + header.nCount * sizeof(RECT));
  header.rcBound = ToDevice(dc, header.rcBound);
  header.dwSize = sizeof header;
  header.nRgnSize = header.nCount * sizeof(RECT);
  memcpy(copy.data(), &header, sizeof header);
  data.Take(header.dwSize - sizeof header);
  auto* rects = reinterpret_cast<RECT*>(copy.data() + sizeof header);
  for (DWORD i = 0; i < header.nCount; ++i) {
    data.Get(&rects[i]);
    rects[i] = ToDevice(dc, rects[i]);
  }
  return ExtCreateRegion(nullptr, DWORD(copy.size()), reinterpret_cast<const RGNDATA*>(copy.data()));
}

void PlayScanClip(HDC dc, PlaybackState& state, PayloadCursor& data) {
  PayloadCursor at = data;
  int scansOffset;
  RECT bounds;
  DWORD count;
  at.Take(kScansOffsetAt);
  if (!at.U16(&scansOffset)) return InstallClip(dc, state, nullptr);
  at = data;
  at.Take(kScanBoundsAt);
  if (!at.Rect(&bounds)) return InstallClip(dc, state, nullptr);
  at = data;
  at.Take(kScanCountAt);
  if (!at.Get(&count)) return InstallClip(dc, state, nullptr);
  // The clip in force stays as it was; the skip flag alone records that nothing under this clip
  // reaches the band.
  if (!MeetsBand(state, bounds)) {
    state.skip = true;
    return;
  }
  PayloadCursor scans = data;
  if (!scans.Take(DWORD(scansOffset))) return InstallClip(dc, state, nullptr);
  InstallClip(dc, state, WithinBand(state, RegionFromScans(dc, scans, count, &bounds)));
}

}  // namespace

void ResetToBandClip(HDC dc, PlaybackState& state) {
  state.skip = false;
  InstallClip(dc, state, nullptr);
}

void PlayClipRect(HDC dc, PlaybackState& state, const RECT& rect) {
  state.skip = false;
  if (!MeetsBand(state, rect)) {
    state.skip = true;
    return;
  }
  RECT device = ToDevice(dc, rect);
  InstallClip(dc, state, WithinBand(state, CreateRectRgnIndirect(&device)));
}

// Each clip record replaces the effect of the one before, so the skip flag is cleared first. The
// plain rectangle form is tested before the op because scan records can carry it too; a
// DDI_OUT_CLIPRECT without it returns to the band clip.
void PlayClipRecord(HDC dc, PlaybackState& state, const SPOOL_RECORD& header, PayloadCursor& data) {
  state.skip = false;
  if (header.op != DDI_OUT_CLIPREGION && header.flags == kClipRecordRectForm) {
    RECT rect;
    if (data.Rect(&rect)) {
      PlayClipRect(dc, state, rect);
    } else {
      InstallClip(dc, state, nullptr);
    }
    return;
  }
  if (header.op == DDI_OUT_CLIPRECT) return InstallClip(dc, state, nullptr);
  if (header.op == DDI_OUT_CLIPSCANS) return PlayScanClip(dc, state, data);
  InstallClip(dc, state, WithinBand(state, ClipRegionFromData(dc, data)));
}

// A scan is a count of x values, top, bottom, the values and a closing copy of the count. Pairs
// become rectangles in device units and are ored in by blocks: 5,000 go in as 4,094 and 906. A
// damaged scan ends the walk but keeps the rectangles already read. The caller owns the region,
// which is empty, not null, when there are no scans.
HRGN RegionFromScans(HDC dc, PayloadCursor& scans, DWORD count, const RECT* bounds) {
  RECT deviceBounds;
  if (bounds) deviceBounds = ToDevice(dc, *bounds);
  std::vector<BYTE> block(sizeof(RGNDATAHEADER) + kRectsPerBlock * sizeof(RECT));
  auto* rects = reinterpret_cast<RECT*>(block.data() + sizeof(RGNDATAHEADER));
  DWORD inBlock = 0;
  HRGN result = CreateRectRgn(0, 0, 0, 0);
  if (!result) return nullptr;
  auto flush = [&] {
    if (inBlock == 0) return;
    HRGN part = MakeBlock(block, inBlock, bounds ? &deviceBounds : nullptr);
    if (part) {
      CombineRgn(result, result, part, RGN_OR);
      DeleteObject(part);
    }
    inBlock = 0;
  };
  for (DWORD scan = 0; scan < count; ++scan) {
    int values, top, bottom;
    if (!scans.U16(&values) || !scans.S16(&top) || !scans.S16(&bottom)) break;
    bool whole = true;
    for (int pair = 0; pair + 1 < values; pair += 2) {
      int x1, x2;
      if (!scans.S16(&x1) || !scans.S16(&x2)) {
        whole = false;
        break;
      }
      rects[inBlock++] = ToDevice(dc, RECT{x1, top, x2, bottom});
      if (inBlock == kRectsPerBlock) flush();
    }
    int copy;
    // With 5 values the loop takes two pairs; the fifth is read here, then the closing copy.
    // Otherwise the next scan would be read from the wrong place.
    if (!whole || ((values & 1) && !scans.S16(&copy)) || !scans.S16(&copy)) break;
  }
  flush();
  return result;
}

void PlayScans(HDC dc, PlaybackState& state, const SPOOL_RECORD& header, PayloadCursor& data) {
  int count;
  RECT bounds;
  if (!data.U16(&count) || !data.Rect(&bounds) || !MeetsBand(state, bounds)) return;
  if (header.op == DDI_OUT_BRUSHSCANS) {
    HRGN region = RegionFromScans(dc, data, DWORD(count), &bounds);
    if (!region) return;
    SelectObject(dc, FillShapeRegion(dc, state, region, bounds));
    DeleteObject(region);
    return;
  }
  // Rows outside the clip box draw nothing: they are not walked.
  RECT box;
  bool boxed = GetClipBox(dc, &box) > NULLREGION;
  if (boxed) {
    // GetClipBox answers in logical units, so a mapping with y pointing up gives a top greater
    // than the bottom.
    if (box.top > box.bottom) std::swap(box.top, box.bottom);
  }
  for (int scan = 0; scan < count; ++scan) {
    int values, top, bottom;
    if (!data.U16(&values) || !data.S16(&top) || !data.S16(&bottom)) return;
    // Taken as one block because the same x values are walked again for each row of the scan.
    const BYTE* xs = data.Take(DWORD(values) * 2);
    int copy;
    if (!xs || !data.S16(&copy)) return;
    // One row of margin on each side covers rounding in the box: a scan from 0 to 5000 with a box
    // of 1000 to 1200 walks rows 999 to 1200.
    int first = boxed ? std::max(top, int(box.top) - 1) : top;
    int last = boxed ? std::min(bottom, int(box.bottom) + 1) : bottom;
    for (int row = first; row < last; ++row) {
      for (int pair = 0; pair + 1 < values; pair += 2) {
        short x1, x2;
        memcpy(&x1, xs + pair * 2, 2);
        memcpy(&x2, xs + pair * 2 + 2, 2);
        // LineTo leaves out its end point, so x2 is exclusive, like the right edge of the
        // rectangles in RegionFromScans.
        MoveToEx(dc, x1, row, nullptr);
        LineTo(dc, x2, row);
      }
    }
  }
}

// Block transfers and the bitmaps they use. Device bitmaps and
// device-independent bitmaps are cached by the file offset of the record they
// came from, so a bitmap that every band replays is read and made once. The
// bitmap headers come from the file: every size GDI will read behind a
// header is checked against the bytes the record really holds.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "spool/brush_emulation.h"
#include "spool/player_internal.h"
#include "spool/spool_reader.h"

namespace {

constexpr DWORD kPatPaint = 0xFB0A09;
constexpr DWORD kMergeCopy = 0xC000CA;
constexpr DWORD kPatPaintPattern = 0xFA0089;
constexpr DWORD kMergePaint = 0xBB0226;
constexpr DWORD kPatCopy = 0xF00021;
constexpr DWORD kSrcAnd = 0x8800C6;
// The largest RLE8 picture decoded (bytes of 8-bit rows): a whole A3 page at
// 600 dpi (70 MB) fits; a header claiming more is not believed.
constexpr uint64_t kMaxDecodedBytes = 80u * 1024 * 1024;

// One combined operation and the two passes that give the same pixels. With D, P and S for
// destination, pattern and source, kPatPaint is D | P | ~S: the pattern pass leaves D | P, then
// kMergePaint ors in ~S. kMergeCopy is P & S: kPatCopy leaves P, then kSrcAnd ands in S.
struct RopSplit {
  DWORD rop;
  DWORD patternPass;
  DWORD sourcePass;
};
// Operations that combine pattern and source are played as a pattern pass
// followed by a source operation.
constexpr RopSplit ROP_SPLIT[] = {{kPatPaint, kPatPaintPattern, kMergePaint}, {kMergeCopy, kPatCopy, kSrcAnd}};

// The source operation to blit with, after the pattern pass when the
// operation is split.
DWORD SplitRop(HDC dc, const PlaybackState& state, const RECT& dest, DWORD rop) {
  // The pattern pass paints at once, so callers come here after the source bitmap is ready;
  // otherwise a record with an unusable bitmap would leave the bare pattern on the page.
  for (const RopSplit& split : ROP_SPLIT) {
    if (split.rop == rop) {
      PatternPass(dc, state, dest, split.patternPass);
      return split.sourcePass;
    }
  }
  return rop;
}

// DIB rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 units, 16
// bytes.
uint64_t DibStride(int64_t width, int bitCount) { return uint64_t((width * bitCount + 31) / 32) * 4; }

// A device-independent bitmap in a payload, checked against what GDI reads.
struct DibView {
  std::vector<BYTE> info;  // BITMAPINFOHEADER, masks and colour table, aligned
  // Points into the payload, not into a copy, so the payload must outlive the view.
  const BYTE* bits = nullptr;
  DWORD bitsBytes = 0;
  BITMAPINFOHEADER& Header() { return *reinterpret_cast<BITMAPINFOHEADER*>(info.data()); }
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(info.data()); }
};

// `tableEntries` says where the bits start; GDI may read more colours than
// that, which must still lie inside the payload.
bool ViewDib(const BYTE* payload, DWORD size, DWORD tableEntries, DibView* view) {
  BITMAPINFOHEADER header;
  if (size < sizeof header) return false;
  memcpy(&header, payload, sizeof header);
  // A negative height means top-down rows and is accepted. INT32_MIN is refused because it has no
  // positive counterpart, and PlayStretchDib negates the height as an int.
  if (header.biSize < sizeof header || header.biSize > size || header.biWidth <= 0 || header.biHeight == 0 ||
      header.biHeight == INT32_MIN) {
    return false;
  }
  int bpp = header.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  DWORD masks = header.biCompression == BI_BITFIELDS && header.biSize == sizeof header ? 12 : 0;
  // GDI takes a zero biClrUsed at up to 8 bits as a full table. An 8-bit picture with biClrUsed 0
  // and tableEntries 0 has its bits at 40 (tableEnd), yet GDI reads colours up to 40 + 256 * 4 =
  // 1064 (readEnd). The sums are 64-bit so that a huge count cannot wrap and pass.
  uint64_t gdiColours = header.biClrUsed ? std::min<uint64_t>(header.biClrUsed, 256) : (bpp <= 8 ? 1u << bpp : 0);
  uint64_t tableEnd = uint64_t(header.biSize) + masks + uint64_t(tableEntries) * 4;
  uint64_t readEnd = std::max(tableEnd, uint64_t(header.biSize) + masks + gdiColours * 4);
  if (readEnd > size) return false;
  uint64_t rows = uint64_t(header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight);
  uint64_t available = size - tableEnd;
  switch (header.biCompression) {
    case BI_RGB:
    case BI_BITFIELDS:
      if (DibStride(header.biWidth, bpp) * rows > available) return false;
      break;
    case BI_RLE8:
    case BI_RLE4:
      // The size of compressed data does not follow from width and height, so biSizeImage must be
      // given and lie inside the payload.
      if (header.biSizeImage == 0 || header.biSizeImage > available) return false;
      break;
    case kSpoolRle8Compression:
      // Only the depth is tested here: DecodeRle8 stops at bitsBytes by itself and needs no size
      // from the header.
      if (bpp != 8) return false;
      break;
    default:
      return false;
  }
  view->info.assign(payload, payload + readEnd);
  view->Header().biSize = sizeof header;  // the colours follow our copy of the header directly
  if (header.biSize > sizeof header) {
    view->info.erase(view->info.begin() + sizeof header, view->info.begin() + header.biSize);
  }
  view->bits = payload + tableEnd;
  view->bitsBytes = DWORD(available);
  return true;
}

// BMP RLE8 into zero-filled 8-bit rows; writes outside the picture are dropped.
bool DecodeRle8(const BYTE* in, DWORD inBytes, int width, int rows, std::vector<BYTE>& out) {
  uint64_t stride = DibStride(width, 8);
  if (stride * uint64_t(rows) > kMaxDecodedBytes) return false;
  try {
    out.assign(size_t(stride * rows), 0);
  } catch (...) {
    return false;
  }
  // x and y may run past the picture: put drops such pixels but still advances x, so an overlong
  // run does not spill into the next row. Input that ends early leaves the remaining pixels at
  // index 0. Rows keep the file's order, and the sign of biHeight still tells GDI which way up
  // they are.
  int x = 0, y = 0;
  auto put = [&](BYTE value) {
    if (x < width && y < rows) out[size_t(y) * stride + x] = value;
    ++x;
  };
  DWORD at = 0;
  while (at + 1 < inBytes && y < rows) {
    BYTE count = in[at], value = in[at + 1];
    at += 2;
    if (count != 0) {
      for (int i = 0; i < count; ++i) put(value);
      continue;
    }
    if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (at + 1 >= inBytes) break;
      x += in[at];
      y += in[at + 1];
      at += 2;
    } else {
      for (int i = 0; i < value && at < inBytes; ++i) put(in[at++]);
      // Literal runs are padded to an even length: 3 pixels take 4 bytes. This may carry at past
      // the end, which the loop condition catches.
      if (value & 1) ++at;
    }
  }
  return true;
}

// The state owns the returned handle, which lasts until another bitmap replaces it, so callers
// must not delete it. With inlinePending set, the record is read from the reader's current place
// and the cache is not consulted; the flag is cleared first, so it is false even when the read
// fails.
HBITMAP FetchDeviceBitmap(HDC dc, PlaybackState& state, DWORD offset, bool* inlinePending) {
  SpoolFileReader& reader = *state.reader;
  SPOOL_RECORD header;
  std::vector<BYTE> payload;
  if (*inlinePending) {
    *inlinePending = false;
    if (!reader.ReadHeader(&header) || !reader.ReadPayload(header, payload)) return nullptr;
  } else {
    if (state.deviceBitmap && state.deviceBitmapOffset == offset) return state.deviceBitmap;
    if (!reader.ReadRecordAt(offset, &header, payload)) return nullptr;
  }
  if (header.op != SPOOL_OP_BITMAP) return nullptr;
  PayloadCursor data(payload.data(), header.size);
  BITMAP16 info;
  if (!data.Get(&info)) return nullptr;
  HBITMAP made = MakeBitmap16(dc, info, data.Here(), data.Remaining());
  if (!made) return nullptr;
  // The old bitmap goes only now that the new one exists: a failure above leaves the cached handle
  // and its offset usable.
  if (state.deviceBitmap) DeleteObject(state.deviceBitmap);
  state.deviceBitmap = made;
  state.deviceBitmapOffset = offset;
  return made;
}

// The payload of the SPOOL_OP_DIB record, handed to the cache without a copy.
const std::vector<BYTE>* FetchDib(PlaybackState& state, DWORD offset, bool* inlinePending) {
  SpoolFileReader& reader = *state.reader;
  SPOOL_RECORD header;
  std::vector<BYTE> payload;
  if (*inlinePending) {
    *inlinePending = false;
    if (!reader.ReadHeader(&header) || !reader.ReadPayload(header, payload)) return nullptr;
  } else {
    if (!state.dib.empty() && state.dibOffset == offset) return &state.dib;
    if (!reader.ReadRecordAt(offset, &header, payload)) return nullptr;
  }
  if (header.op != SPOOL_OP_DIB || header.size == 0) return nullptr;
  // PlayStretchDib uses the vector's size as the limit for its checks, so it must equal the
  // record's size. An empty vector means nothing is cached.
  payload.resize(header.size);
  state.dib.swap(payload);
  state.dibOffset = offset;
  return &state.dib;
}

void BlitBitmap(HDC dc, HBITMAP bitmap, const RECT& dest, int sx, int sy, int sw, int sh, DWORD rop, bool stretch) {
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  HGDIOBJ old = SelectObject(memory, bitmap);
  if (stretch) {
    StretchBlt(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, memory, sx, sy, sw, sh, rop);
  } else {
    BitBlt(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, memory, sx, sy, rop);
  }
  // The bitmap belongs to the cache, and GDI does not delete a bitmap that is still selected into
  // a DC, so it is taken out first.
  SelectObject(memory, old);
  DeleteDC(memory);
}

void PlayStretchDib(HDC dc, PlaybackState& state, PayloadCursor& data, bool* inlinePending) {
  DWORD rop, offset;
  int x, y, w, h, sx, sy, sw, sh;
  if (!data.Get(&rop) || !data.S16(&x) || !data.S16(&y) || !data.S16(&w) || !data.S16(&h) || !data.S16(&sx) ||
      !data.S16(&sy) || !data.U16(&sw) || !data.U16(&sh) || !data.Get(&offset)) {
    return;
  }
  // A negative w or h mirrors the picture: x 300 with w -100 covers 200 to 300. The band test gets
  // ordered edges, while StretchDIBits below gets the signed values.
  RECT dest{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
  if (!MeetsBand(state, dest)) return;
  const std::vector<BYTE>* payload = FetchDib(state, offset, inlinePending);
  DibView dib;
  if (!payload) return;
  BITMAPINFOHEADER header;
  memcpy(&header, payload->data(), std::min<size_t>(sizeof header, payload->size()));
  // In this record the bits follow exactly biClrUsed colours, even when that is 0 at 8 bits;
  // PlaySetDibits takes 0 as a full table. For a payload shorter than the header, biClrUsed is
  // unset and not read, and ViewDib refuses the size.
  if (!ViewDib(payload->data(), DWORD(payload->size()), payload->size() >= sizeof header ? header.biClrUsed : 0,
               &dib)) {
    return;
  }
  std::vector<BYTE> decoded;
  const BYTE* bits = dib.bits;
  if (dib.Header().biCompression == kSpoolRle8Compression) {
    int rows = dib.Header().biHeight < 0 ? -dib.Header().biHeight : dib.Header().biHeight;
    if (!DecodeRle8(dib.bits, dib.bitsBytes, dib.Header().biWidth, rows, decoded)) return;
    dib.Header().biCompression = BI_RGB;  // our copy of the header; the cached record keeps 255
    dib.Header().biSizeImage = 0;
    bits = decoded.data();
  }
  DWORD sourceRop = SplitRop(dc, state, dest, rop);
  StretchDIBits(dc, x, y, w, h, sx, sy, sw, sh, bits, dib.Info(), DIB_RGB_COLORS, sourceRop);
}

void PlaySetDibits(HDC dc, PlaybackState& state, PayloadCursor& data) {
  int x, y, w, h;
  if (!data.S16(&x) || !data.S16(&y) || !data.U16(&w) || !data.U16(&h)) return;
  if (!MeetsBand(state, RECT{x, y, x + w, y + h})) return;
  BITMAPINFOHEADER header;
  if (data.Remaining() < sizeof header) return;
  memcpy(&header, data.Here(), sizeof header);
  DWORD entries = header.biClrUsed ? header.biClrUsed : (header.biBitCount <= 8 ? 1u << header.biBitCount : 0);
  DibView dib;
  if (!ViewDib(data.Here(), data.Remaining(), entries, &dib)) return;
  POINT probe{x, y};
  LPtoDP(dc, &probe, 1);
  if (probe.x == x && probe.y == y) {
    SetDIBitsToDevice(dc, x, y, w, h, 0, 0, 0, h, dib.bits, dib.Info(), DIB_RGB_COLORS);
  } else {
    // SetDIBitsToDevice does not scale, as it counts w and h in device pixels. When the mapping
    // moves the corner, StretchDIBits is used, which takes them in logical units.
    StretchDIBits(dc, x, y, w, h, 0, 0, w, h, dib.bits, dib.Info(), DIB_RGB_COLORS, SRCCOPY);
  }
}

}  // namespace

DWORD Bitmap16Bytes(const BITMAP16& info) {
  if (info.bmWidthBytes <= 0 || info.bmHeight <= 0) return 0;
  return DWORD(info.bmPlanes) * DWORD(info.bmWidthBytes) * DWORD(info.bmHeight);
}

HBITMAP MakeBitmap16(HDC dc, const BITMAP16& info, const BYTE* bits, DWORD available) {
  int width = info.bmWidth, height = info.bmHeight;
  if (width <= 0 || height <= 0 || !bits) return nullptr;
  if (info.bmBitsPixel == 24) {
    if (DibStride(width, 24) * height > available) return nullptr;
    BITMAPINFO dib{};
    dib.bmiHeader.biSize = sizeof dib.bmiHeader;
    dib.bmiHeader.biWidth = width;
    dib.bmiHeader.biHeight = -height;  // top-down rows
    dib.bmiHeader.biPlanes = 1;
    dib.bmiHeader.biBitCount = 24;
    dib.bmiHeader.biCompression = BI_RGB;
    dib.bmiHeader.biSizeImage = DWORD(info.bmWidthBytes > 0 ? info.bmWidthBytes : 0) * DWORD(height);
    return CreateDIBitmap(dc, &dib.bmiHeader, CBM_INIT, bits, &dib, DIB_RGB_COLORS);
  }
  // CreateBitmap reads rows padded to 2 bytes: 17 pixels at 1 bit take (17 + 15) / 16 * 2 = 4
  // bytes. The check uses this width, not bmWidthBytes, because it is what GDI will read.
  uint64_t rowBytes = (uint64_t(width) * info.bmBitsPixel + 15) / 16 * 2;
  if (info.bmPlanes == 0 || info.bmBitsPixel == 0 || rowBytes * height * info.bmPlanes > available) return nullptr;
  return CreateBitmap(width, height, info.bmPlanes, info.bmBitsPixel, bits);
}

// The two DIB records leave first, with the cursor still at the start, because they read their own
// layouts. A missing value, a target outside the band or an unusable bitmap ends the record with
// nothing painted.
void PlayBlockTransfer(HDC dc, PlaybackState& state, const SPOOL_RECORD& header, PayloadCursor& data,
                       bool* inlinePending) {
  if (header.op == DDI_OUT_STRETCHDIB) return PlayStretchDib(dc, state, data, inlinePending);
  if (header.op == DDI_OUT_SETDIBITS) return PlaySetDibits(dc, state, data);
  DWORD rop;
  if (!data.Get(&rop)) return;
  if (header.op == DDI_OUT_PATBLT) {
    int x, y, w, h;
    if (!data.U16(&x) || !data.U16(&y) || !data.U16(&w) || !data.U16(&h)) return;
    RECT rect{x, y, x + w, y + h};
    if (!MeetsBand(state, rect)) return;
    if (state.emulate) {
      EmulatedPatBlt(dc, rect, rop);
    } else {
      PatBlt(dc, x, y, w, h, rop);
    }
    return;
  }
  bool stretch = header.op == DDI_OUT_STRETCHBLT;
  int x, y, w, h, sx, sy, sw = 0, sh = 0;
  DWORD offset;
  bool read = stretch ? data.S16(&x) && data.S16(&y) && data.S16(&w) && data.S16(&h) && data.S16(&sx) &&
                            data.S16(&sy) && data.S16(&sw) && data.S16(&sh)
                      : data.U16(&x) && data.U16(&y) && data.U16(&w) && data.U16(&h) && data.U16(&sx) &&
                            data.U16(&sy);
  if (!read || !data.Get(&offset)) return;
  RECT dest{x, y, x + w, y + h};
  if (!MeetsBand(state, dest)) return;
  HBITMAP bitmap = FetchDeviceBitmap(dc, state, offset, inlinePending);
  if (!bitmap) return;
  // BitBlt splits combined operations only while the brush is emulated.
  DWORD sourceRop = stretch || state.emulate ? SplitRop(dc, state, dest, rop) : rop;
  if (stretch) {
    // A mirrored source is given by its outer edge: sx 100 with sw -100 starts at column 99, the
    // last of the hundred.
    if (sw < 0) --sx;
    if (sh < 0) --sy;
  }
  BlitBitmap(dc, bitmap, dest, sx, sy, sw, sh, sourceRop, stretch);
}

/*
 * Turns an image held whole in memory into the bytes of a BMP, TIFF or JPEG file. The BMP is laid
 * out by hand: headers, colour table, then padded rows from the bottom up. The other two go
 * through WIC, for which each row is first rewritten to match the pixel format chosen for the
 * frame. Both encoders leave the image unchanged and put the result in the caller's vector;
 * writing a file is up to the caller.
 */
#include "outside/imagefile/image_encode.h"

#include <cstring>

#include "outside/wic/wic_writer.h"

namespace {

// Copies the value as it lies in memory, so at need not be aligned. Nothing here grows the vector:
// it must already reach past at + sizeof value.
template <typename T>
void Put(std::vector<BYTE>* out, size_t at, T value) {
  std::memcpy(out->data() + at, &value, sizeof value);
}

// One row as the encoder takes it: 24 bits as blue, green, red; palette
// images expanded to colour for JPEG, which has no palette.
void WicRow(const HeldImage& image, DWORD y, bool expandPalette, std::vector<BYTE>* row) {
  const BYTE* in = image.pixels.data() + static_cast<size_t>(y) * image.rowBytes;
  if (image.bits == 24 || (expandPalette && image.kind == kImagePixelPalette)) {
    row->resize(static_cast<size_t>(image.width) * 3);
    for (DWORD x = 0; x < image.width; ++x) {
      BYTE r, g, b;
      if (image.bits == 24) {
        r = in[3 * x], g = in[3 * x + 1], b = in[3 * x + 2];
      } else {
        // An index beyond the table takes entry 0, so the table must hold at least one colour.
        const RGBQUAD& c = image.colours[in[x] < image.colours.size() ? in[x] : 0];
        r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue;
      }
      (*row)[3 * x] = b;
      (*row)[3 * x + 1] = g;
      (*row)[3 * x + 2] = r;
    }
  } else if (expandPalette && image.bits == 1) {
    // One byte a pixel, leftmost pixel in the top bit: x = 10 is byte 1 shifted right by 5.
    row->resize(image.width);
    for (DWORD x = 0; x < image.width; ++x) {
      int bit = (in[x / 8] >> (7 - x % 8)) & 1;
      (*row)[x] = image.colours.size() > 1 ? image.colours[bit].rgbGreen : static_cast<BYTE>(bit ? 255 : 0);
    }
  } else {
    row->assign(in, in + image.rowBytes);
  }
}

}  // namespace

bool EncodeBmp(const HeldImage& image, std::vector<BYTE>* out) {
  const DWORD colours = image.bits <= 8 ? static_cast<DWORD>(image.colours.size()) : 0;
  // BMP rows fill whole 4-byte units: 10 pixels of 24 bits are 240 bits, giving 32 bytes.
  const DWORD padded = (image.width * image.bits + 31) / 32 * 4;
  const DWORD offset = 14 + 40 + 4 * colours;
  // Summed in 64 bits so that a huge image is refused rather than wrapping; the 32-bit sizes below
  // rely on this check.
  const uint64_t total = offset + uint64_t{padded} * image.height;
  if (total > 0x7FFFFFFF) return false;
  out->assign(static_cast<size_t>(total), 0);
  (*out)[0] = 'B';
  (*out)[1] = 'M';
  Put(out, 2, static_cast<DWORD>(total));
  Put(out, 10, offset);
  const LONG perMetre[2] = {static_cast<LONG>(image.xDpi * 39.370078740157 + 0.5),
                            static_cast<LONG>(image.yDpi * 39.370078740157 + 0.5)};
  // A positive height declares the rows bottom-up, which is why the loop below fills them in
  // reverse.
  BITMAPINFOHEADER h{40, static_cast<LONG>(image.width), static_cast<LONG>(image.height), 1, image.bits, BI_RGB,
                     padded * image.height, perMetre[0], perMetre[1], colours, colours};
  Put(out, 14, h);
  if (colours) std::memcpy(out->data() + 54, image.colours.data(), 4 * colours);
  for (DWORD y = 0; y < image.height; ++y) {
    const BYTE* in = image.pixels.data() + static_cast<size_t>(y) * image.rowBytes;
    BYTE* row = out->data() + offset + static_cast<size_t>(image.height - 1 - y) * padded;
    if (image.bits == 24) {
      for (DWORD x = 0; x < image.width; ++x) {
        row[3 * x] = in[3 * x + 2];
        row[3 * x + 1] = in[3 * x + 1];
        row[3 * x + 2] = in[3 * x];
      }
    } else {
      std::memcpy(row, in, image.rowBytes);
    }
  }
  return true;
}

bool EncodeWithWic(const HeldImage& image, std::vector<BYTE>* out) {
  const bool jpeg = image.format == kImageFileJpg;
  const GUID container = jpeg ? GUID_ContainerFormatJpeg : GUID_ContainerFormatTiff;
  // JPEG takes grey or colour only.
  const bool expand = jpeg && image.bits != 24 && image.kind != kImagePixelGray;
  WICPixelFormatGUID format;
  if (image.bits == 24 || (expand && image.kind == kImagePixelPalette)) {
    format = GUID_WICPixelFormat24bppBGR;
  } else if (image.bits == 1 && !expand) {
    format = GUID_WICPixelFormatBlackWhite;
  } else if (image.kind == kImagePixelPalette) {
    format = GUID_WICPixelFormat8bppIndexed;
  } else {
    // Also reached by line art for JPEG, which WicRow widens to a grey byte per pixel.
    format = GUID_WICPixelFormat8bppGray;
  }
  WicFrame frame;
  frame.container = container;
  frame.format = format;
  frame.width = image.width;
  frame.height = image.height;
  frame.setResolution = true;
  frame.xDpi = image.xDpi;
  frame.yDpi = image.yDpi;
  if (jpeg && image.jpegOption >= 1 && image.jpegOption <= 5) {
    static const float kQuality[5] = {0.95f, 0.85f, 0.75f, 0.6f, 0.45f};
    frame.quality = kQuality[image.jpegOption - 1];
  }
  if (IsEqualGUID(format, GUID_WICPixelFormat8bppIndexed)) {
    for (const RGBQUAD& c : image.colours) {
      // WIC palette entries carry alpha in the top byte: opaque red is 0xFFFF0000.
      frame.palette.push_back(0xFF000000u | (c.rgbRed << 16) | (c.rgbGreen << 8) | c.rgbBlue);
    }
  }
  std::vector<BYTE> rows, row;
  for (DWORD y = 0; y < image.height; ++y) {
    WicRow(image, y, expand, &row);
    rows.insert(rows.end(), row.begin(), row.end());
  }
  // Every row has the same length, so the last one gives the stride.
  frame.stride = static_cast<UINT>(row.size());
  frame.rows = rows.data();
  return WicEncode(frame, out);
}

/*
 * Reads a raw scan file into memory and answers colour queries by position on the glass. Load must
 * have succeeded before At is used, because At divides by header values and indexes the lines
 * without checking them again.
 */
#include "device/scanner/raw_file_source.h"

#include <algorithm>
#include <cstring>

namespace simdevice {

bool RawFileImage::Load(HANDLE file) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) return false;
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
  DWORD read = 0;
  if (!ReadFile(file, &header_, sizeof header_, &read, nullptr) || read != sizeof header_) return false;
  // A zero base resolution would be a divisor in At, and zero lines would turn its clamp range
  // upside down.
  if (std::memcmp(header_.magic, "NALO", 4) != 0 || header_.baseResolution == 0 || header_.xResolution == 0 ||
      header_.yResolution == 0 || header_.lines == 0 || header_.lines > 100000 || header_.bytesPerLine == 0 ||
      header_.bytesPerLine > 1000000 || header_.bitsPerSample != (header_.pixelCode == 0 ? 1u : 8u) ||
      (header_.pixelCode != 0 && header_.pixelCode != 2 && header_.pixelCode != 6)) {
    return false;
  }
  data_.resize(static_cast<size_t>(header_.bytesPerLine) * header_.lines);
  return ReadFile(file, data_.data(), static_cast<DWORD>(data_.size()), &read, nullptr) && read == data_.size();
}

chart::Rgb RawFileImage::At(int x, int y) const {
  const RawScanHeader& h = header_;
  // File pixel of a glass position: from the file window's corner at its resolution.
  auto index = [&](int units, DWORD start, DWORD dpi, long count) {
    // The window's start is in base-resolution dots, so the position is converted to those first.
    // At base 600, 1200 units are 600 dots; less a start of 100 that is 500, which at 300 dpi is
    // pixel 250.
    const long long fromCorner = static_cast<long long>(units) * h.baseResolution / chart::kUnitsPerInch - start;
    const long long i = fromCorner * static_cast<long long>(dpi) / h.baseResolution;
    return static_cast<long>(std::clamp<long long>(i, 0, count - 1));
  };
  const long pixels = h.pixelCode == 0 ? static_cast<long>(h.bytesPerLine) * 8
                      : h.pixelCode == 6  ? static_cast<long>(h.bytesPerLine / 3)
                                          : static_cast<long>(h.bytesPerLine);
  const long line = index(y, h.top, h.yResolution, static_cast<long>(h.lines));
  const long pixel = index(x, h.left, h.xResolution, pixels);
  const uint8_t* row = data_.data() + static_cast<size_t>(line) * h.bytesPerLine;
  if (h.pixelCode == 6) return {row[3 * pixel], row[3 * pixel + 1], row[3 * pixel + 2]};
  // In line art the leftmost pixel is the top bit, and a set bit is white.
  const uint8_t v = h.pixelCode == 0 ? ((row[pixel / 8] >> (7 - pixel % 8)) & 1 ? 255 : 0) : row[pixel];
  return {v, v, v};
}

}  // namespace simdevice
